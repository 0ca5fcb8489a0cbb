// The message map: a command runs only when its rule allows it, a command
// the dialog does not hold goes on to the application, menus grey out what
// is refused.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <memory>

#include "tests/ui/ui_tests.h"
#include "ui/command_map.h"

namespace quirelle::testing {

class CommandMapTest : public QObject {
    Q_OBJECT

private slots:
    void runsOnlyWhenEnabled() {
        bool allowed = false;
        int runs = 0;
        CommandMap map;
        map.OnCommand(7, [&] { ++runs; }).OnUpdateCommandUi(7, [&](CCmdUI& ui) {
            ui.Enable(allowed);
        });
        QVERIFY(!map.Route(7));
        QCOMPARE(runs, 0);
        allowed = true;
        QVERIFY(map.Route(7));
        QCOMPARE(runs, 1);
        QVERIFY(!map.Route(8));  // nobody handles it
    }

    void unhandledCommandsReachTheNextMap() {
        int appRuns = 0, dlgRuns = 0;
        CommandMap app;
        app.OnCommand(9, [&] { ++appRuns; });
        CommandMap dlg(&app);
        dlg.OnCommand(7, [&] { ++dlgRuns; });
        QVERIFY(dlg.Handles(9));
        QVERIFY(dlg.Route(9));
        QVERIFY(dlg.Route(7));
        QCOMPARE(appRuns, 1);
        QCOMPARE(dlgRuns, 1);
    }

    void menuGreysRefusedItemsWhenItOpens() {
        bool allowed = false;
        int runs = 0;
        CommandMap map;
        map.OnCommand(7, [&] { ++runs; })
            .OnUpdateCommandUi(7, [&](CCmdUI& ui) { ui.Enable(allowed); })
            .OnCommand(8, [] {});
        const res::MenuLine lines[] = {
            {true, 0, "&File"}, {false, 7, {}}, {false, 0, {}}, {false, 8, {}}, {false, 9, {}}};
        QWidget owner;
        // The actions as the dialog makes them from its command table; 9
        // has none and is left out.
        std::map<int, QAction*> actions;
        for (const auto& [id, text] : {std::pair{7, "&Seven"}, {8, "&Eight\tF8"}}) {
            auto* action = new QAction(text, &owner);
            action->setObjectName(QString("command_%1").arg(id));
            action->setData(id);
            QObject::connect(action, &QAction::triggered, &owner,
                             [&map, id = id] { map.Route(id); });
            actions[id] = action;
        }
        QMenuBar* bar = BuildMenuBar(lines, map, actions, &owner);
        QMenu* file = bar->actions().at(0)->menu();
        QVERIFY(file);
        QAction* seven = actions[7];
        QAction* eight = actions[8];
        QCOMPARE(file->actions().size(), 3);  // seven, the separator, eight
        QCOMPARE(file->actions().at(0), seven);
        QVERIFY(seven && eight);
        QCOMPARE(eight->text(), QString("&Eight\tF8"));

        emit file->aboutToShow();
        QVERIFY(!seven->isEnabled());
        QVERIFY(eight->isEnabled());
        seven->trigger();
        QCOMPARE(runs, 0);

        allowed = true;
        emit file->aboutToShow();
        QVERIFY(seven->isEnabled());
        seven->trigger();
        QCOMPARE(runs, 1);

        // A stale menu item still goes through the rule.
        allowed = false;
        seven->trigger();
        QCOMPARE(runs, 1);
    }
};

static RegisterUiTest<CommandMapTest> registered;

}  // namespace quirelle::testing

#include "command_map_test.moc"
