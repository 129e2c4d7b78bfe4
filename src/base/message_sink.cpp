/*
 * Turns the enumerators of MessageSink into fixed English words held in string literals, so
 * callers have nothing to free.
 */
#include "base/message_sink.h"

const char* messageKindName(MessageSink::Kind kind)
{
    switch (kind) {
    case MessageSink::Kind::Warning:
        return "Warning";
    case MessageSink::Kind::Information:
        return "Information";
    case MessageSink::Kind::Error:
        return "Error";
    case MessageSink::Kind::Question:
        return "Question";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

const char* messageAnswerName(MessageSink::Answer answer)
{
    return answer == MessageSink::Answer::Yes ? "Yes" : "No";
}
