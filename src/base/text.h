// Text helpers every folder needs: ASCII case folding (symbols, host names and profile keys
// compare without regard to ASCII case, never by the user's locale), trimming and HTML escaping.
#pragma once

#include <string>
#include <string_view>

constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);
bool asciiEqualsNoCase(std::string_view a, std::string_view b);

// The text without the white space (blanks, tabs, line ends) around it.
std::string trimBlanks(std::string_view text);

// True when the text holds a C0 control character other than tab and line feed. Such a
// character shows as nothing in a window and cannot be written to an XML file at all, so typed
// text that holds one is refused.
bool hasControlCharacter(std::string_view text);

// "&", "<", ">" and '"' as entities, for text placed into an HTML page.
std::string escapeHtml(std::string_view text);

// The UTF-8 bytes of one code point, appended.
void appendUtf8(std::string& out, char32_t c);

// Decodes the UTF-8 character at byte `i` into `out` and moves `i` past it; false for a
// malformed sequence (overlong, a surrogate, above U+10FFFF, cut short), `i` then unmoved.
bool nextUtf8CodePoint(std::string_view text, size_t& i, char32_t& out);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);
