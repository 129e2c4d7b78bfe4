/*
 * Turns the outcome of a price-history load into messages. A store failure or a cancel is told
 * alone and returns false at once, while unknown symbols and failed ones are independent warnings,
 * so both can appear before true is returned.
 */
#include "ui/history/history_load_report.h"

#include "base/message_sink.h"
#include "base/messages.h"

bool reportHistoryLoad(MessageSink& messages, const HistoryLoadOutcome& outcome)
{
    if (!outcome.store.ok()) {
        messages.error(messageText(kMsgHistoryStoreNeeded), outcome.store.reason);
        return false;
    }
    if (outcome.cancelled) {
        messages.information(messageText(kMsgHistoryCancelled));
        return false;
    }
    if (!outcome.unknown.empty()) {
        // Unknown symbols A and B are told in one message as "A, B".
        std::string names;
        for (const std::string& s : outcome.unknown)
            names += (names.empty() ? "" : ", ") + s;
        messages.warning(formatMessage(kMsgHistoryUnknownSymbols, names));
    }
    if (!outcome.failures.empty()) {
        std::string reasons;
        for (const std::string& f : outcome.failures)
            reasons += (reasons.empty() ? "" : "\n") + f;
        messages.warning(messageText(kMsgHistoryLoadFailed), reasons);
    }
    return true;
}
