// The messages a scripted sink recorded, as "warning: text" lines (questions as
// "question(default No): text"), for comparisons that show every box at once.
#pragma once

#include "testutil/scripted_message_sink.h"

#include <QStringList>

// Returns the recorded messages and forgets them (and any answers left in the script).
inline QStringList takeMessages(ScriptedMessageSink& sink)
{
    QStringList out;
    for (const ScriptedMessageSink::Entry& e : sink.entries()) {
        QString kind;
        switch (e.kind) {
        case MessageSink::Kind::Warning:
            kind = QStringLiteral("warning");
            break;
        case MessageSink::Kind::Information:
            kind = QStringLiteral("information");
            break;
        case MessageSink::Kind::Error:
            kind = QStringLiteral("error");
            break;
        case MessageSink::Kind::Question:
            kind = e.defaultAnswer == MessageSink::Answer::Yes ? QStringLiteral("question(default Yes)")
                                                               : QStringLiteral("question(default No)");
            break;
        }
        out.append(kind + QStringLiteral(": ") + QString::fromStdString(e.text));
    }
    sink.clear();
    return out;
}
