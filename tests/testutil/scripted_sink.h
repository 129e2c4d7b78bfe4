// A message sink for window tests: records every box as "kind: text" and answers questions
// from a script, so no test ever waits on a box.
#pragma once

#include "ui/widgets/message_sink.h"

#include <QStringList>

#include <deque>

class ScriptedSink : public MessageSink {
public:
    void warning(QWidget*, const QString& text) override { record(QStringLiteral("warning"), text); }
    void information(QWidget*, const QString& text) override { record(QStringLiteral("information"), text); }
    void error(QWidget*, const QString& text) override { record(QStringLiteral("error"), text); }
    // Answers with the next scripted answer; without one, with the default button.
    bool question(QWidget*, const QString& text, bool defaultYes) override
    {
        record(defaultYes ? QStringLiteral("question(default Yes)") : QStringLiteral("question(default No)"),
            text);
        if (answers.empty())
            return defaultYes;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Every box so far, "kind: text", and forgets them.
    QStringList take()
    {
        QStringList out;
        out.swap(boxes);
        return out;
    }

    QStringList boxes;
    std::deque<bool> answers;

private:
    void record(const QString& kind, const QString& text)
    {
        boxes.append(kind + QStringLiteral(": ") + text);
    }
};
