#include "ui/quirelle_app.h"

#include <QWidget>

#include "platform/qt_image_converter.h"
#include "platform/widgets/desktop_shell.h"
#include "platform/widgets/qt_prompts.h"
#include "res/resource_ids.h"
#include "ui/quirelle_dlg.h"

namespace quirelle {

namespace {
CQuirelleApp theApp;
}  // namespace

CQuirelleApp* AfxGetApp() {
    return &theApp;
}

CQuirelleApp::CQuirelleApp() {
    m_commands.OnCommand(res::ID_APP_EXIT, [this] { OnAppExit(); });
}

bool CQuirelleApp::InitInstance() {
    QtPrompts prompts;
    QtImageConverter converter;
    DesktopShell shell;
    CQuirelleDlg dlg(prompts, converter, shell);
    prompts.SetParent(&dlg);
    m_pMainWnd = &dlg;
    dlg.exec();
    m_pMainWnd = nullptr;
    return false;
}

void CQuirelleApp::OnAppExit() {
    if (m_pMainWnd)
        m_pMainWnd->close();
}

}  // namespace quirelle
