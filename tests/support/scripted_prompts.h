// A Prompts for tests: answers the file dialogs from queues and records
// every message, as data and as the text a message box would show (in
// English: no translator is installed). No test opens a real modal box.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_texts.h"
#include "platform/prompts.h"

namespace quirelle::testing {

struct RecordedMessage {
    std::string text;  // with its items, one a line after it
    MessageKind kind;
    std::string caption;
};

class ScriptedPrompts : public Prompts {
public:
    // Answers for the next dialogs; an empty optional stands for Cancel.
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    std::deque<std::optional<std::vector<std::filesystem::path>>> openAnswers;

    // Answers for the next questions; when none is left, Yes.
    std::deque<bool> confirmAnswers;
    std::vector<std::string> questions;

    std::vector<RecordedMessage> messages;
    // Every Report as it was given (Tell texts are only in `messages`).
    std::vector<Message> reports;
    std::vector<SaveDialogOptions> saveRequests;
    std::vector<OpenDialogOptions> openRequests;

    void Report(const Message& message) override {
        reports.push_back(message);
        const MessageText laid = LayOutMessage(message, MessageLayout::Box);
        std::string text = laid.text;
        for (const auto& item : laid.items)
            text += (text.empty() ? "" : "\n") + item;
        messages.push_back({text, message.kind, laid.caption});
        messageThreads.push_back(std::this_thread::get_id());
    }
    void Tell(const std::string& text, MessageKind kind, const std::string& caption) override {
        messages.push_back({text, kind, caption});
        messageThreads.push_back(std::this_thread::get_id());
    }
    // The thread each message was given on.
    std::vector<std::thread::id> messageThreads;

    std::optional<std::filesystem::path> AskSavePath(const SaveDialogOptions& options) override {
        saveRequests.push_back(options);
        if (saveAnswers.empty())
            return std::nullopt;
        auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }

    std::optional<std::vector<std::filesystem::path>> AskOpenPaths(
        const OpenDialogOptions& options) override {
        openRequests.push_back(options);
        if (openAnswers.empty())
            return std::nullopt;
        auto answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    bool Confirm(const std::string& question, const std::string&) override {
        questions.push_back(question);
        if (confirmAnswers.empty())
            return true;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages)
            texts.push_back(m.text);
        return texts;
    }
};

}  // namespace quirelle::testing
