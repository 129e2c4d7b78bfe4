#include "data/symbol_rule.h"

#include <cstdint>

namespace {

// Decodes the character at `i` and moves past it; false for a malformed sequence.
bool nextCodePoint(std::string_view text, size_t& i, char32_t& out)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        out = lead;
        ++i;
        return true;
    }
    size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        out = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        out = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        out = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() - i < length)
        return false;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80)
            return false;
        out = (out << 6) | (c & 0x3F);
    }
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF))
        return false;
    i += length;
    return true;
}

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

bool isValidUtf8(std::string_view text)
{
    char32_t c = 0;
    for (size_t i = 0; i < text.size();)
        if (!nextCodePoint(text, i, c))
            return false;
    return true;
}

bool isValidSymbol(std::string_view symbol)
{
    int count = 0;
    char32_t c = 0;
    for (size_t i = 0; i < symbol.size();) {
        if (!nextCodePoint(symbol, i, c) || isBlankOrControl(c) || ++count > kMaxSymbolLength)
            return false;
    }
    return count > 0;
}
