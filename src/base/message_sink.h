// How windows and dialogs tell the user something or ask a yes/no question. The program shows
// modal message boxes; tests install a scripted sink that records the texts and answers from a
// script, so no test ever waits for a box.
#pragma once

#include <string>

class MessageSink {
public:
    enum class Kind { Warning, Information, Error, Question };
    enum class Answer { Yes, No };

    virtual ~MessageSink() = default;

    // Texts are UTF-8 and shown as plain text; "\n" breaks the line. `detail`, when not empty,
    // carries the system's reason (such as an error text from a failed file operation) and is
    // shown apart from the message.
    virtual void warning(const std::string& text, const std::string& detail = {}) = 0;
    virtual void information(const std::string& text, const std::string& detail = {}) = 0;
    virtual void error(const std::string& text, const std::string& detail = {}) = 0;
    // A Yes/No question; `defaultAnswer` is the button that Enter presses (No for questions
    // whose Yes loses data).
    virtual Answer question(const std::string& text, Answer defaultAnswer) = 0;
};

// "Warning", "Information", "Error", "Question": for test output and logs.
const char* messageKindName(MessageSink::Kind kind);
// "Yes" or "No".
const char* messageAnswerName(MessageSink::Answer answer);
