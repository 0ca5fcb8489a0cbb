// The application object: makes the main dialog the main window, runs it
// and ends with it. Commands that no dialog handles (Exit) reach it.
#pragma once

#include <QStringList>

#include "ui/command_map.h"

class QWidget;

namespace quirelle {

class CQuirelleApp {
public:
    CQuirelleApp();

    // Runs the main dialog modally with the Qt prompts, the picture
    // converter and the desktop shell, the list filled from
    // m_startPictures when there are any; a QApplication must exist. The
    // image libraries' own warnings are kept off the terminal. Always
    // false: there is no message loop of the application's own to run.
    bool InitInstance();

    // Asks the main window to close, which ends the program as Cancel does.
    void OnAppExit();

    // The application's own command map, where the dialogs' maps end.
    const CommandMap& Commands() const { return m_commands; }

    QWidget* m_pMainWnd = nullptr;

    // The pictures and folders named on the command line, in the order
    // given; empty when none were named.
    QStringList m_startPictures;

private:
    CommandMap m_commands;
};

CQuirelleApp* AfxGetApp();

// Keeps the image libraries' warnings, as Qt passes them on, off the
// terminal from now on; the program's own messages and fatal ones still
// go through. Installing it twice does nothing more.
void InstallImageChatterFilter();

}  // namespace quirelle
