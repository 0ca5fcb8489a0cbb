/*
 * Passes prompts raised on any thread to the target on the thread of m_context, and brings the
 * answers back. Each method wraps its call in a lambda for OnInterfaceThread, which waits until
 * the lambda has run. That wait is what allows the lambdas to capture arguments and local answers
 * by reference.
 */
#include "ui/interface_thread_prompts.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace quirelle {

// The context also receives the posted calls. CreatePdfRun passes itself, and its StopAndWait
// delivers only calls posted to that object.
InterfaceThreadPrompts::InterfaceThreadPrompts(Prompts& target, QObject* context)
    : m_target(target), m_context(context) {}

template <typename Call>
void InterfaceThreadPrompts::OnInterfaceThread(Call&& call) {
    // A blocking queued call to the caller's own thread would deadlock, so the call is made
    // directly.
    if (QThread::currentThread() == m_context->thread()) {
        call();
        return;
    }
    // Blocking: the answer (and the user's reading of a message) comes
    // before the job goes on, as when it runs on the interface thread.
    QMetaObject::invokeMethod(m_context, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}

void InterfaceThreadPrompts::Report(const Message& message) {
    OnInterfaceThread([&] { m_target.Report(message); });
}

void InterfaceThreadPrompts::Tell(const std::string& text, MessageKind kind,
                                  const std::string& caption) {
    OnInterfaceThread([&] { m_target.Tell(text, kind, caption); });
}

std::optional<std::filesystem::path> InterfaceThreadPrompts::AskSavePath(
    const SaveDialogOptions& options) {
    // Filled in on the interface thread and read here only after the blocking call returns.
    std::optional<std::filesystem::path> answer;
    OnInterfaceThread([&] { answer = m_target.AskSavePath(options); });
    return answer;
}

std::optional<std::vector<std::filesystem::path>> InterfaceThreadPrompts::AskOpenPaths(
    const OpenDialogOptions& options) {
    std::optional<std::vector<std::filesystem::path>> answer;
    OnInterfaceThread([&] { answer = m_target.AskOpenPaths(options); });
    return answer;
}

bool InterfaceThreadPrompts::Confirm(const std::string& question, const std::string& caption) {
    bool answer = false;
    OnInterfaceThread([&] { answer = m_target.Confirm(question, caption); });
    return answer;
}

}  // namespace quirelle
