// Prompts on Qt Widgets: QMessageBox for messages, QFileDialog for the open
// and Save As dialogs. Every box is modal and owned by the parent window
// (the main dialog), or by the active window when none was given.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/prompts.h"

namespace quirelle {

// The caption of a message box given no caption of its own.
inline constexpr const char* kProgramName = "Quirelle";
// How many items of a list message the box itself shows.
inline constexpr std::size_t kListShown = 10;

class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr);
    void SetParent(QWidget* parent);

    // The message and the first kListShown of its items in the box; with
    // more, a line says how many more and the whole list is in the box's
    // details. Details (MessageKind::Detail) are not shown.
    void Report(const Message& message) override;
    void Tell(const std::string& text, MessageKind kind, const std::string& caption = {}) override;
    std::optional<std::filesystem::path> AskSavePath(const SaveDialogOptions& options) override;
    std::optional<std::vector<std::filesystem::path>> AskOpenPaths(
        const OpenDialogOptions& options) override;
    bool Confirm(const std::string& question, const std::string& caption = {}) override;

private:
    QWidget* Owner() const;
    void Show(const std::string& text, const std::vector<std::string>& items, MessageKind kind,
              const std::string& caption);
    QPointer<QWidget> m_parent;
};

// "pdf Files (*.pdf)": one QFileDialog name filter per FileFilter.
QStringList NameFilters(const std::vector<FileFilter>& filters);

}  // namespace quirelle
