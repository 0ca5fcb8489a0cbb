/*
 * Shows messages and questions as modal Qt boxes and turns the user's answers into plain values.
 * Report() and Tell() both end in Show(), which shortens long lists; the two file dialogs and
 * Confirm() run boxes of their own. Each box finds its parent through Owner() and puts an arrow
 * cursor over a wait cursor while it is open. A cancelled file dialog comes back as an empty
 * optional.
 */
#include "platform/widgets/qt_prompts.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/message_texts.h"
#include "platform/qt_paths.h"

namespace quirelle {

namespace {

// A box asks for the user's attention: show the normal arrow over it even
// while a long job keeps the wait cursor up.
class ArrowCursorWhileAsking {
public:
    // Qt keeps override cursors on a stack. With none set there is nothing to cover, and the
    // widgets' own cursors stay in use.
    ArrowCursorWhileAsking() : m_active(QApplication::overrideCursor() != nullptr) {
        if (m_active)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursorWhileAsking() {
        // Pops only the arrow pushed above, which brings the job's wait cursor back. The flag
        // keeps this from popping a cursor that was not pushed here.
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    ArrowCursorWhileAsking(const ArrowCursorWhileAsking&) = delete;
    ArrowCursorWhileAsking& operator=(const ArrowCursorWhileAsking&) = delete;

private:
    bool m_active;
};

QMessageBox::Icon IconFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
        case MessageKind::Detail:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
    }
    // A value without a case above still gets a box, with the warning icon.
    return QMessageBox::Warning;
}

}  // namespace

QStringList NameFilters(const std::vector<FileFilter>& filters) {
    QStringList result;
    for (const auto& filter : filters) {
        QStringList patterns;
        for (const auto& pattern : filter.patterns)
            patterns << FromUtf8(pattern);
        // The description "Pictures" with the patterns *.png and *.jpg becomes "Pictures (*.png
        // *.jpg)"; QFileDialog takes the patterns from the brackets, parted by spaces.
        result << FromUtf8(filter.description) + " (" + patterns.join(' ') + ")";
    }
    return result;
}

QtPrompts::QtPrompts(QWidget* parent) : m_parent(parent) {}

void QtPrompts::SetParent(QWidget* parent) {
    m_parent = parent;
}

QWidget* QtPrompts::Owner() const {
    // The QPointer turns null when its widget is destroyed, so a parent that has gone leads to the
    // active window instead of a dangling pointer. That window may be null too, and the box then
    // has no parent.
    if (m_parent)
        return m_parent.data();
    return QApplication::activeWindow();
}

void QtPrompts::Report(const Message& message) {
    if (message.kind == MessageKind::Detail)
        return;
    const MessageText laid = LayOutMessage(message, MessageLayout::Box);
    Show(laid.text, laid.items, message.kind, laid.caption);
}

void QtPrompts::Tell(const std::string& text, MessageKind kind, const std::string& caption) {
    Show(text, {}, kind, caption);
}

void QtPrompts::Show(const std::string& text, const std::vector<std::string>& items,
                     MessageKind kind, const std::string& caption) {
    ArrowCursorWhileAsking arrow;
    // A box as tall as 300 file names fits no screen: the first ones tell
    // what kind of trouble it is, the details hold the rest to read or copy.
    QStringList shown;
    for (std::size_t i = 0; i < items.size() && i < kListShown; ++i)
        shown << FromUtf8(items[i]);
    QString boxText = FromUtf8(text);
    // The line break goes in only after a text, so a message made of items alone does not start
    // with an empty line.
    if (!shown.isEmpty())
        boxText += (boxText.isEmpty() ? "" : "\n") + shown.join('\n');
    // With 12 items the box lists ten and adds "... and 2 more"; with exactly ten it adds nothing.
    if (items.size() > kListShown) {
        boxText +=
            "\n" +
            QString::fromStdString(TranslateCount(
                "QtPrompts", QT_TRANSLATE_N_NOOP("QtPrompts", "... and %n more (see Show Details)"),
                "... and %n more (see Show Details)",
                static_cast<long long>(items.size() - kListShown)));
    }
    QMessageBox box(IconFor(kind), caption.empty() ? QString(kProgramName) : FromUtf8(caption),
                    boxText, QMessageBox::Ok, Owner());
    if (items.size() > kListShown) {
        // The details repeat the first ten as well, so that the whole list can be copied from one
        // place.
        QStringList all;
        for (const auto& item : items)
            all << FromUtf8(item);
        box.setDetailedText(all.join('\n'));
    }
    box.exec();
}

std::optional<std::filesystem::path> QtPrompts::AskSavePath(const SaveDialogOptions& options) {
    ArrowCursorWhileAsking arrow;
    QFileDialog dialog(Owner(), QCoreApplication::translate("QtPrompts", "Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(options.filters));
    // The dialog adds this suffix to a typed name that has none.
    dialog.setDefaultSuffix(FromUtf8(options.defaultSuffix));
    if (!options.initialPath.empty()) {
        // Folder and name are set apart: the dialog opens in the folder with the name filled in. A
        // bare name such as "out.pdf" gives the current folder.
        const QFileInfo initial(FromPath(options.initialPath));
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return ToPath(chosen.front());
}

std::optional<std::vector<std::filesystem::path>> QtPrompts::AskOpenPaths(
    const OpenDialogOptions& options) {
    ArrowCursorWhileAsking arrow;
    QFileDialog dialog(Owner(), QCoreApplication::translate("QtPrompts", "Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles lets the user pick several files at once, but none that does not exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(NameFilters(options.filters));
    if (!options.folder.empty())
        dialog.setDirectory(FromPath(options.folder));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::filesystem::path> paths;
    for (const QString& file : dialog.selectedFiles())
        paths.push_back(ToPath(file));
    // Callers get either no value or at least one path, not an empty list.
    if (paths.empty())
        return std::nullopt;
    return paths;
}

bool QtPrompts::Confirm(const std::string& question, const std::string& caption) {
    ArrowCursorWhileAsking arrow;
    QMessageBox box(QMessageBox::Question,
                    caption.empty() ? QString(kProgramName) : FromUtf8(caption), FromUtf8(question),
                    QMessageBox::Yes | QMessageBox::No, Owner());
    // Enter then answers No, and so does closing the box with Escape; only a deliberate Yes gives
    // true.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace quirelle
