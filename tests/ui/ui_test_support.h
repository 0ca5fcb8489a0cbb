// Shared pieces of the dialog tests: a recording Shell, a main dialog
// started in a folder of the test's own, and a watcher that meets the
// About box (a real modal dialog) and closes it.
#pragma once

#include <QColor>
#include <QDir>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_image_converter.h"
#include "platform/shell.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/scripted_prompts.h"
#include "ui/dlg_help.h"
#include "ui/picture_list.h"
#include "ui/picture_list_model.h"
#include "ui/quirelle_dlg.h"

class QPushButton;

namespace quirelle::testing {

class RecordingShell : public Shell {
public:
    std::vector<std::filesystem::path> files;
    std::vector<std::string> urls;
    bool answer = true;

    bool OpenFile(const std::filesystem::path& file) override {
        files.push_back(file);
        return answer;
    }
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return answer;
    }
};

// The main dialog's controls, found by their object names.
PictureList* ListOf(CQuirelleDlg& dlg);
QPushButton* OkOf(CQuirelleDlg& dlg);
CDlgHelp* HelpOf(CQuirelleDlg& dlg);
// The orientation the buttons show: 1 portrait, 0 landscape, -1 automatic.
int OrientationOf(const CQuirelleDlg& dlg);

// Runs Create PDF as the OK button does and waits until the job (if one
// started) has ended; false when it did not end within a minute.
bool CreatePdfAndWait(CQuirelleDlg& dlg);

// A main dialog started in a fresh folder, optionally with a "PdfImages"
// holding the given (empty) files and sub-folders (names ending in '/').
// The current directory is put back when the fixture goes.
class DialogFixture {
public:
    explicit DialogFixture(const std::vector<std::string>& pictureFolder = {},
                           bool withFolder = true);
    ~DialogFixture();

    // Writes real pictures into PdfImages before the dialog starts.
    // With `converter`, the dialog uses it in place of the fixture's own.
    static std::unique_ptr<DialogFixture> WithPictures(
        const std::vector<std::pair<std::string, Bytes>>& pictures,
        ImageConverter* converter = nullptr);
    // Writes the files (names relative to the start folder, '/' making
    // sub-folders) and starts the dialog as `quirelle ARGUMENTS` would.
    static std::unique_ptr<DialogFixture> OpenedWith(
        const std::vector<std::pair<std::string, Bytes>>& files, const QStringList& arguments);

    // Closes the dialog and starts a new one in the same folder with the
    // settings the first one left, as the next run of the program would.
    void Restart();

    CQuirelleDlg& dlg() { return *m_dlg; }
    QStringList ListTexts() const;
    std::filesystem::path start() const { return m_temp.path(); }
    std::filesystem::path images() const { return m_temp.path() / "PdfImages"; }

    ScriptedPrompts prompts;
    QtImageConverter converter;
    RecordingShell shell;

private:
    DialogFixture(int);
    void Start(bool keepSettings = false);
    QStringList m_arguments;
    ImageConverter* m_converter = nullptr;

    TempDir m_temp;
    QString m_oldCwd;
    std::unique_ptr<CQuirelleDlg> m_dlg;
};

// Watches for modal boxes while alive: each one whose class or object name
// is `name` is counted, its title kept, `inside` run on it, and it is
// closed by Esc if still open.
class ModalWatcher : public QObject {
    Q_OBJECT
public:
    explicit ModalWatcher(QString name, std::function<void(QWidget*)> inside = {});
    int opened = 0;
    QStringList titles;

private:
    void Poll();
    QString m_name;
    QTimer m_timer;
    std::function<void(QWidget*)> m_inside;
};

// The About box.
class AboutWatcher : public ModalWatcher {
    Q_OBJECT
public:
    explicit AboutWatcher(std::function<void(QWidget*)> inside = {})
        : ModalWatcher("IDD_ABOUTBOX", std::move(inside)) {}
};

// The application font at the given point size while alive (0: as it is).
class FontScope {
public:
    explicit FontScope(int points);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    QFont m_original;
};

// Why the form's controls would not all show: a control outside the form,
// a button narrower than its text, two controls covering each other.
// Empty when all is well.
QString LayoutFault(QWidget* form);

// The primary colour (or white) a pixel of a drawn test picture shows.
enum class Seen { Red, Green, Blue, White, Other };
Seen SeenAs(QColor colour);
const char* Name(Seen seen);

// Runs `act` on the first popup menu that opens within a few seconds.
void OnNextPopup(std::function<void(QWidget*)> act);

// Puts the rows of a list widget's paths in the form tests compare.
QStringList PathStrings(const std::vector<std::filesystem::path>& paths);

}  // namespace quirelle::testing
