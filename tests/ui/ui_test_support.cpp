/*
 * Lets a test drive the real dialog without a user: it fills a temporary folder, starts the dialog
 * there, finds its controls, answers windows that open and judges layout and colours. A
 * DialogFixture is built in stages, since Start() needs the files, converter and arguments in
 * place. It works on state of the whole process (current folder, stored settings, main window), so
 * two must not live at once. Modal windows and popups are met from timers started before the call
 * that opens them.
 */
#include "tests/ui/ui_test_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "platform/qt_paths.h"
#include "ui/quirelle_app.h"

namespace quirelle::testing {

PictureList* ListOf(CQuirelleDlg& dlg) {
    return dlg.findChild<PictureList*>("IDC_LIST_IMAGES");
}

QPushButton* OkOf(CQuirelleDlg& dlg) {
    return dlg.findChild<QPushButton*>("IDOK");
}

CDlgHelp* HelpOf(CQuirelleDlg& dlg) {
    return dlg.findChild<CDlgHelp*>();
}

int OrientationOf(const CQuirelleDlg& dlg) {
    switch (dlg.Page().layout.orientation) {
        case PageOrientation::Portrait:
            return 1;
        case PageOrientation::Landscape:
            return 0;
        case PageOrientation::Auto:
            break;
    }
    return -1;
}

bool CreatePdfAndWait(CQuirelleDlg& dlg) {
    // Set up first, so that a signal sent during OnCreatePdf() is not missed.
    QSignalSpy finished(&dlg, &CQuirelleDlg::CreatePdfFinished);
    dlg.OnCreatePdf();
    // Nothing is running, whether it ended already or never began, so true does not mean that a
    // PDF exists. The wait below gives false after 60 seconds.
    if (!dlg.CreatingPdf())
        return true;
    return finished.wait(60000);
}

// The int only tells this constructor from the other one. The dialog is not built yet, so whoever
// uses it has to call Start().
DialogFixture::DialogFixture(int) : m_oldCwd(QDir::currentPath()) {}

DialogFixture::DialogFixture(const std::vector<std::string>& pictureFolder, bool withFolder)
    : DialogFixture(0) {
    if (withFolder) {
        std::filesystem::create_directory(images());
        for (const auto& name : pictureFolder) {
            // A name such as sub/ becomes the folder sub, any other a file of one byte.
            if (!name.empty() && name.back() == '/')
                std::filesystem::create_directory(images() / name.substr(0, name.size() - 1));
            else
                std::ofstream(images() / name).put('x');
        }
    }
    Start();
}

std::unique_ptr<DialogFixture> DialogFixture::WithPictures(
    const std::vector<std::pair<std::string, Bytes>>& pictures, ImageConverter* converter) {
    std::unique_ptr<DialogFixture> fixture(new DialogFixture(0));
    // Borrowed, so it has to outlive the fixture; on null Start() takes the fixture's own
    // converter.
    fixture->m_converter = converter;
    std::filesystem::create_directory(fixture->images());
    for (const auto& [name, bytes] : pictures)
        WriteFileBytes(fixture->images() / name, bytes);
    fixture->Start();
    return fixture;
}

std::unique_ptr<DialogFixture> DialogFixture::OpenedWith(
    const std::vector<std::pair<std::string, Bytes>>& files, const QStringList& arguments) {
    std::unique_ptr<DialogFixture> fixture(new DialogFixture(0));
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path file = fixture->start() / name;
        std::filesystem::create_directories(file.parent_path());
        WriteFileBytes(file, bytes);
    }
    fixture->m_arguments = arguments;
    fixture->Start();
    return fixture;
}

void DialogFixture::Restart() {
    // Cleared while the dialog still exists, so the application never points at a destroyed one.
    AfxGetApp()->m_pMainWnd = nullptr;
    m_dlg->done(QDialog::Rejected);
    m_dlg.reset();
    // Keeps the stored settings, so the new dialog starts from what the old one left.
    Start(true);
}

void DialogFixture::Start(bool keepSettings) {
    QDir::setCurrent(FromPath(m_temp.path()));
    // Each test starts as on a machine where the program never ran.
    if (!keepSettings)
        QSettings(kSettingsOrganisation, kSettingsApplication).clear();
    m_dlg = std::make_unique<CQuirelleDlg>(prompts, m_converter ? *m_converter : converter, shell,
                                           nullptr, m_arguments);
    AfxGetApp()->m_pMainWnd = m_dlg.get();
}

DialogFixture::~DialogFixture() {
    AfxGetApp()->m_pMainWnd = nullptr;
    m_dlg.reset();
    // Leaves the temporary folder before the members, m_temp among them, are destroyed.
    QDir::setCurrent(m_oldCwd);
}

QStringList DialogFixture::ListTexts() const {
    QStringList texts;
    const PictureListModel& pictures = m_dlg->Pictures();
    for (int i = 0; i < pictures.count(); ++i)
        texts << pictures.index(i).data().toString();
    return texts;
}

ModalWatcher::ModalWatcher(QString name, std::function<void(QWidget*)> inside)
    : m_name(std::move(name)), m_inside(std::move(inside)) {
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::Poll);
    m_timer.start(10);
}

void ModalWatcher::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (modal->objectName() != m_name && QString(modal->metaObject()->className()) != m_name)
        return;
    if (modal->property("seenByWatcher").toBool())
        return;
    // Marked before m_inside runs, which may run an event loop and so come back to Poll(); the
    // window is still counted once.
    modal->setProperty("seenByWatcher", true);
    ++opened;
    titles << modal->windowTitle();
    if (m_inside)
        m_inside(modal);
    // Esc, as a user without a Cancel button would close it.
    if (modal->isVisible())
        QTest::keyClick(modal, Qt::Key_Escape);
}

void OnNextPopup(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, act] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup && popup->isVisible()) {
            // Stopped before act, which may run an event loop and let the timer fire again.
            timer->stop();
            timer->deleteLater();
            act(popup);
        } else if (++*tries > 500) {
            // After more than 500 polls 10 ms apart, about five seconds, it gives up without
            // calling act.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

FontScope::FontScope(int points) : m_original(QApplication::font()) {
    if (points <= 0)
        return;
    QFont font = m_original;
    font.setPointSize(points);
    QApplication::setFont(font);
}

FontScope::~FontScope() {
    QApplication::setFont(m_original);
}

QString LayoutFault(QWidget* form) {
    QList<QWidget*> controls;
    // isHidden() leaves out only controls hidden on their own account, so a form not yet shown can
    // be checked too.
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden())
            controls << child;
    for (QWidget* control : controls) {
        if (!form->rect().contains(control->geometry()))
            return control->objectName() + " sticks out";
        if (control->width() < control->sizeHint().width() &&
            !qobject_cast<QAbstractScrollArea*>(control) && !qobject_cast<QProgressBar*>(control) &&
            !qobject_cast<QMenuBar*>(control))
            return control->objectName() + " is too narrow for its text";
        // Touching is allowed: a control at x 0, 10 wide, ends at 9 and does not meet one at x 10.
        for (QWidget* other : controls)
            if (other != control && control->geometry().intersects(other->geometry()))
                return control->objectName() + " covers " + other->objectName();
    }
    return {};
}

Seen SeenAs(QColor c) {
    // Each channel may be off by up to 69: (200, 60, 60) counts as red, (180, 0, 0) as other. No
    // colour fits two of the four, so the order of the tests does not matter.
    auto near = [&c](int r, int g, int b) {
        return std::abs(c.red() - r) < 70 && std::abs(c.green() - g) < 70 &&
               std::abs(c.blue() - b) < 70;
    };
    if (near(255, 0, 0))
        return Seen::Red;
    if (near(0, 255, 0))
        return Seen::Green;
    if (near(0, 0, 255))
        return Seen::Blue;
    if (near(255, 255, 255))
        return Seen::White;
    return Seen::Other;
}

const char* Name(Seen seen) {
    static const char* names[] = {"red", "green", "blue", "white", "other"};
    return names[int(seen)];
}

QStringList PathStrings(const std::vector<std::filesystem::path>& paths) {
    QStringList result;
    for (const auto& path : paths)
        result << FromPath(path);
    return result;
}

}  // namespace quirelle::testing

#include "tests/ui/ui_tests.h"

namespace quirelle::testing {
// Built on first use, so registrations that run before main() find it ready whichever file's
// statics come first.
std::vector<UiTestRun>& AllUiTests() {
    static std::vector<UiTestRun> tests;
    return tests;
}
}  // namespace quirelle::testing
