// A message sink for tests: records every message and answers questions from a script, so a
// test never waits for a box and can check exactly what the user would have been told.
#pragma once

#include "base/message_sink.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

class ScriptedMessageSink : public MessageSink {
public:
    struct Entry {
        Kind kind;
        std::string text;
        std::string detail;
        Answer defaultAnswer = Answer::No; // questions only
        Answer answer = Answer::No; // questions only
    };

    // The answers to the next questions, in order.
    void script(std::initializer_list<Answer> answers) { answers_.insert(answers_.end(), answers); }
    void answerNext(Answer answer) { answers_.push_back(answer); }

    void warning(const std::string& text, const std::string& detail = {}) override
    {
        entries_.push_back({ Kind::Warning, text, detail });
    }
    void information(const std::string& text, const std::string& detail = {}) override
    {
        entries_.push_back({ Kind::Information, text, detail });
    }
    void error(const std::string& text, const std::string& detail = {}) override
    {
        entries_.push_back({ Kind::Error, text, detail });
    }
    // A question beyond the script takes its default answer and is counted as unscripted.
    Answer question(const std::string& text, Answer defaultAnswer) override
    {
        Answer answer = defaultAnswer;
        if (answers_.empty()) {
            ++unscripted_;
        } else {
            answer = answers_.front();
            answers_.pop_front();
        }
        entries_.push_back({ Kind::Question, text, {}, defaultAnswer, answer });
        return answer;
    }

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& e : entries_)
            out.push_back(e.text);
        return out;
    }
    // The last message's text, or "" when none was shown.
    std::string lastText() const { return entries_.empty() ? std::string() : entries_.back().text; }
    // "Warning: text" lines, one per message, for readable comparisons.
    std::string transcript() const
    {
        std::string out;
        for (const auto& e : entries_) {
            out += messageKindName(e.kind);
            out += ": ";
            out += e.text;
            if (e.kind == Kind::Question) {
                out += " [";
                out += messageAnswerName(e.answer);
                out += "]";
            }
            out += '\n';
        }
        return out;
    }
    // Questions asked after the script ran out.
    int unscripted() const { return unscripted_; }
    // Answers the script still holds.
    size_t unusedAnswers() const { return answers_.size(); }
    void clear()
    {
        entries_.clear();
        answers_.clear();
        unscripted_ = 0;
    }

private:
    std::vector<Entry> entries_;
    std::deque<Answer> answers_;
    int unscripted_ = 0;
};
