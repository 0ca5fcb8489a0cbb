#include "ui/quirelle_app.h"

#include <QString>
#include <QWidget>

#include "platform/qt_image_converter.h"
#include "platform/widgets/desktop_shell.h"
#include "platform/widgets/qt_prompts.h"
#include "res/resource_ids.h"
#include "ui/quirelle_dlg.h"

namespace quirelle {

namespace {

CQuirelleApp theApp;

QtMessageHandler g_nextHandler = nullptr;

// Qt's image readers pass on what libpng, libtiff and the like say about
// a picture ("libpng warning: iCCP: known incorrect sRGB profile"): noise
// for the user, who is told by the program itself when a picture cannot be
// used. Everything else, fatal messages above all, goes on as before.
void DropImageLibraryChatter(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    const QLatin1String category(context.category ? context.category : "");
    const bool imageLibrary = category.startsWith(QLatin1String("qt.gui.imageio")) ||
                              category.startsWith(QLatin1String("qt.imageformats")) ||
                              message.startsWith(QLatin1String("libpng ")) ||
                              message.startsWith(QLatin1String("libtiff"));
    if (imageLibrary && type != QtFatalMsg)
        return;
    if (g_nextHandler)
        g_nextHandler(type, context, message);
}

}  // namespace

void InstallImageChatterFilter() {
    static const bool installed = [] {
        g_nextHandler = qInstallMessageHandler(DropImageLibraryChatter);
        return true;
    }();
    (void)installed;
}

CQuirelleApp* AfxGetApp() {
    return &theApp;
}

CQuirelleApp::CQuirelleApp() {
    m_commands.OnCommand(res::ID_APP_EXIT, [this] { OnAppExit(); });
}

bool CQuirelleApp::InitInstance() {
    InstallImageChatterFilter();
    QtPrompts prompts;
    QtImageConverter converter;
    DesktopShell shell;
    CQuirelleDlg dlg(prompts, converter, shell, nullptr, m_startPictures);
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
