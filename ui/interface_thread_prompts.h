// A Prompts for a job running on a worker thread: every call is carried
// out by the wrapped Prompts on the thread of `context` (the interface
// thread), and the worker waits there for the answer. Called on that
// thread itself, it passes the call straight on.
#pragma once

#include "platform/prompts.h"

class QObject;

namespace quirelle {

class InterfaceThreadPrompts : public Prompts {
public:
    // Both stay owned by the caller; `context` must live as long as a
    // worker may call (the dialog waits for its worker before it goes).
    InterfaceThreadPrompts(Prompts& target, QObject* context);

    void Report(const Message& message) override;
    void Tell(const std::string& text, MessageKind kind, const std::string& caption = {}) override;
    std::optional<std::filesystem::path> AskSavePath(const SaveDialogOptions& options) override;
    std::optional<std::vector<std::filesystem::path>> AskOpenPaths(
        const OpenDialogOptions& options) override;
    bool Confirm(const std::string& question, const std::string& caption = {}) override;

private:
    template <typename Call>
    void OnInterfaceThread(Call&& call);

    Prompts& m_target;
    QObject* m_context;
};

}  // namespace quirelle
