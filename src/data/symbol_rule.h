// The rule every stored symbol follows.
#pragma once

#include <string_view>

// A symbol is 1 to 24 characters long.
constexpr int kMaxSymbolLength = 24;

// True for a symbol of 1 to kMaxSymbolLength characters of valid UTF-8 with no blank (space,
// no-break space or another Unicode space) and no control character. A symbol that breaks it
// cannot be sent to a quote service in a batch without spoiling the batch.
bool isValidSymbol(std::string_view symbol);
