// Command routing of a dialog: which handler a command id runs and which
// update handler decides whether it may run now. Menu items and keys go
// through Route(), so a refused command never runs; menus ask IsEnabled()
// when they open and show refused commands greyed out.
#pragma once

#include <functional>
#include <map>
#include <span>

#include "res/resource_tables.h"

class QAction;
class QMenuBar;
class QWidget;

namespace quirelle {

// Handed to an update handler, which calls Enable once, and SetCheck for a
// command that is a switch.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}
    void Enable(bool on = true) { m_bEnabled = on; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetCheck(bool on) { m_check = on ? 1 : 0; }
    // -1 when the handler did not call SetCheck: the item is no switch.
    int Check() const { return m_check; }
    const int m_nID;

private:
    bool m_bEnabled = true;
    int m_check = -1;
};

class CommandMap {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI&)>;

    // Commands this map does not hold go on to `next` (the application's
    // map), as a dialog leaves Exit to the application.
    explicit CommandMap(const CommandMap* next = nullptr) : m_next(next) {}

    CommandMap& OnCommand(int id, Handler handler);
    CommandMap& OnUpdateCommandUi(int id, UpdateHandler handler);

    // True when some map on the chain has a handler for the command.
    bool Handles(int id) const;
    // Handled, and its update handler (if any) enables it.
    bool IsEnabled(int id) const;
    // What the update handler says of the command: enabled (false when no
    // map handles it) and checked.
    CCmdUI State(int id) const;
    // Runs the command when it is enabled; true when a handler ran.
    bool Route(int id) const;
    // Runs the command whatever its rule says (as the help window does);
    // true when some map handles it.
    bool Run(int id) const;

private:
    const CommandMap* Owner(int id) const;

    const CommandMap* m_next;
    std::map<int, Handler> m_handlers;
    std::map<int, UpdateHandler> m_updates;
};

// The dialog's menu bar from a menu table, with the commands' actions
// (each carries its command id as data and routes through `map`); the
// items' enabled states are refreshed from the update handlers every time
// a popup opens; an item whose handler sets a check shows it. A command
// without an action is left out.
QMenuBar* BuildMenuBar(std::span<const res::MenuLine> lines, const CommandMap& map,
                       const std::map<int, QAction*>& actions, QWidget* parent);

}  // namespace quirelle
