// What a window says after a price-history load, the same in every window that loads one.
#pragma once

#include "analysis/history_load.h"

class MessageSink;

// Tells the store's failure, a cancel, the symbols the service does not know and the symbols
// that failed. False when the load stopped (the store failed or it was cancelled): then there is
// nothing more to do with its result.
bool reportHistoryLoad(MessageSink& messages, const HistoryLoadOutcome& outcome);
