/*
 * Decodes a symbol one code point at a time and stops at the first malformed sequence, blank,
 * control character or character too many.
 */
#include "data/symbol_rule.h"

#include "base/text.h"

#include <cstdint>

namespace {

bool isBlankOrControl(char32_t c)
{
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case 0x00A0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200B;
    }
}

} // namespace

bool isValidSymbol(std::string_view symbol)
{
    int count = 0;
    char32_t c = 0;
    for (size_t i = 0; i < symbol.size();) {
        // Length counts code points, not bytes: 24 two-byte letters, 48 bytes, still pass.
        if (!nextUtf8CodePoint(symbol, i, c) || isBlankOrControl(c) || ++count > kMaxSymbolLength)
            return false;
    }
    return count > 0;
}
