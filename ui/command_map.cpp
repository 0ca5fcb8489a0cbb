/*
 * Routes command ids along a chain of maps and builds a menu bar that follows the same rules.
 * Owner finds the map that runs a command, State asks the update handlers, and Route joins the
 * two. Menu popups call State each time they open, so they show the current state.
 */
#include "ui/command_map.h"
#include "platform/qt_paths.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

namespace quirelle {

CommandMap& CommandMap::OnCommand(int id, Handler handler) {
    // A second registration for the same id replaces the first.
    m_handlers[id] = std::move(handler);
    return *this;
}

CommandMap& CommandMap::OnUpdateCommandUi(int id, UpdateHandler handler) {
    m_updates[id] = std::move(handler);
    return *this;
}

// Searches from this map onwards, so a nearer map's handler hides one for the same id further
// along.
const CommandMap* CommandMap::Owner(int id) const {
    for (const CommandMap* map = this; map; map = map->m_next)
        if (map->m_handlers.count(id))
            return map;
    return nullptr;
}

bool CommandMap::Handles(int id) const {
    return Owner(id) != nullptr;
}

CCmdUI CommandMap::State(int id) const {
    CCmdUI cmdUi(id);
    const CommandMap* owner = Owner(id);
    if (!owner) {
        cmdUi.Enable(false);
        return cmdUi;
    }
    // The update handler of the map that receives the command decides,
    // as the first map on the chain with a rule for it.
    for (const CommandMap* map = this; map; map = map->m_next) {
        // If the second map owns the command, a rule in the first still decides, and one in a
        // third is not asked. With no rule found, the command stays enabled.
        auto rule = map->m_updates.find(id);
        if (rule != map->m_updates.end()) {
            rule->second(cmdUi);
            break;
        }
        if (map == owner)
            break;
    }
    return cmdUi;
}

bool CommandMap::IsEnabled(int id) const {
    return State(id).IsEnabled();
}

bool CommandMap::Route(int id) const {
    // State disables a command without an owner, so past this test Owner cannot return null.
    if (!IsEnabled(id))
        return false;
    Owner(id)->m_handlers.at(id)();
    return true;
}

bool CommandMap::Run(int id) const {
    const CommandMap* owner = Owner(id);
    if (!owner)
        return false;
    owner->m_handlers.at(id)();
    return true;
}

QMenuBar* BuildMenuBar(std::span<const res::MenuLine> lines, const CommandMap& map,
                       const std::map<int, QAction*>& actions, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    bar->setObjectName("IDR_MENU_MAIN");
    QMenu* popup = nullptr;
    for (const auto& line : lines) {
        if (line.popup) {
            popup = bar->addMenu(
                QCoreApplication::translate("CQuirelleDlg", std::string(line.text).c_str()));
            // The map is captured by reference and read at every opening, so it must outlive the
            // menu bar.
            QObject::connect(popup, &QMenu::aboutToShow, popup, [popup, &map] {
                for (QAction* action : popup->actions()) {
                    if (action->isSeparator())
                        continue;
                    const CCmdUI state = map.State(action->data().toInt());
                    action->setEnabled(state.IsEnabled());
                    // Set before the check mark, because QAction ignores setChecked while it is
                    // not checkable.
                    action->setCheckable(state.Check() >= 0);
                    if (state.Check() >= 0)
                        action->setChecked(state.Check() == 1);
                }
            });
            continue;
        }
        // Lines ahead of the first popup line have no menu to go into and are dropped.
        if (!popup)
            continue;
        if (line.command == 0) {
            popup->addSeparator();
            continue;
        }
        const auto action = actions.find(line.command);
        if (action != actions.end())
            popup->addAction(action->second);
    }
    return bar;
}

}  // namespace quirelle
