/*
 * Provides the text tools for reading downloaded pages: scanners that move a position through a
 * text, and clean-up functions that edit a string in place. The scanners leave the position and
 * the output untouched when they fail, so a caller can try something else from the same place.
 * They share one search helper with replaceNoCase(), which does the matching with or without
 * regard to case.
 */
#include "market/text_scan.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>

namespace {

// std::isspace is undefined for negative values, which a plain char can have for bytes above 127;
// hence the cast.
bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Index of the first occurrence of `marker` at or after `from`, or npos.
size_t findFrom(std::string_view text, size_t from, std::string_view marker, bool noCase)
{
    // A start equal to the size is allowed and finds nothing but an empty marker.
    if (from > text.size())
        return std::string_view::npos;
    if (!noCase)
        return text.find(marker, from);
    auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), marker.begin(),
        marker.end(), [](char a, char b) { return asciiLower(a) == asciiLower(b); });
    // An empty marker at the end of the text also yields end(), but that is a hit, so it must not
    // be reported as missing.
    if (it == text.end() && !marker.empty())
        return std::string_view::npos;
    return static_cast<size_t>(it - text.begin());
}

} // namespace

namespace textscan {

bool atMarker(std::string_view text, int position, std::string_view marker)
{
    if (position < 0 || static_cast<size_t>(position) > text.size())
        return false;
    // The first hit has to lie exactly at the position; a marker further on does not count.
    return findFrom(text, static_cast<size_t>(position), marker, false) == static_cast<size_t>(position);
}

// Finds the marker anywhere ahead, not just at the position, and drops the text in between: in
// "ab,cd" a skip past "," from 0 ends at 3.
bool skipPast(std::string_view text, int& position, std::string_view marker, bool noCase)
{
    if (position < 0 || static_cast<size_t>(position) > text.size())
        return false;
    size_t at = findFrom(text, static_cast<size_t>(position), marker, noCase);
    if (at == std::string_view::npos)
        return false;
    position = static_cast<int>(at + marker.size());
    return true;
}

// Reading "ab,cd" up to "," from 0 gives "ab" and moves the position to 3, past the marker. The
// length is compared as a signed number, so that an empty text gives -1 instead of wrapping round.
bool readUntil(std::string_view text, int& position, std::string_view marker, std::string& out, bool noCase)
{
    // Only when at least two bytes remain: a read from the last byte fails.
    if (position < 0 || static_cast<long long>(position) >= static_cast<long long>(text.size()) - 1)
        return false;
    size_t at = findFrom(text, static_cast<size_t>(position), marker, noCase);
    if (at == std::string_view::npos)
        return false;
    out.assign(text.substr(static_cast<size_t>(position), at - static_cast<size_t>(position)));
    position = static_cast<int>(at + marker.size());
    return true;
}

// The position is passed by value, so the caller's scan does not move. As in readUntil(), a single
// remaining byte is not delivered.
bool readRest(std::string_view text, int position, std::string& out)
{
    if (position < 0 || static_cast<long long>(position) >= static_cast<long long>(text.size()) - 1)
        return false;
    out.assign(text.substr(static_cast<size_t>(position)));
    return true;
}

} // namespace textscan

// Removes tags first and then replaces entities: "A<b>B</b> &amp; C" becomes "AB & C".
void toPlainText(std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('<', i);
        if (open == std::string::npos) {
            plain.append(text, i, std::string::npos);
            break;
        }
        plain.append(text, i, open - i);
        size_t close = text.find('>', open + 1);
        if (close == std::string::npos) {
            // An unclosed '<' is dropped; the text after it stays.
            plain.append(text, open + 1, std::string::npos);
            break;
        }
        i = close + 1;
    }
    // Worked through from top to bottom, so what "&amp;" uncovers can match a later entry but not
    // an earlier one: "&amp;ouml;" turns into "&ouml;" and is then replaced, while "&amp;nbsp;"
    // ends as "&nbsp;".
    static const std::pair<std::string_view, std::string_view> entities[] = {
        { "&nbsp;", " " },
        { "&amp;", "&" },
        { "&aring;", "" },
        { "&auml;", "" },
        { "&eacute;", "" },
        { "&iacute;", "" },
        { "&igrave;", "" },
        { "&ograve;", "" },
        { "&ouml;", "" },
        { "&szlig;", "" },
    };
    for (const auto& [entity, replacement] : entities) {
        if (plain.find(entity) != std::string::npos)
            replaceNoCase(plain, entity, replacement);
    }
    text = std::move(plain);
}

void replaceNoCase(std::string& text, std::string_view find, std::string_view replacement)
{
    // An empty search text would match at every place and the loop would not end.
    if (find.empty())
        return;
    size_t from = 0;
    while (true) {
        size_t at = findFrom(text, from, find, true);
        if (at == std::string::npos)
            break;
        text.replace(at, find.size(), replacement);
        // Goes on after the inserted text, so a replacement that contains the search text is not
        // replaced again.
        from = at + replacement.size();
    }
}

void replaceAll(std::string& text, std::string_view find, std::string_view replacement)
{
    if (find.empty())
        return;
    size_t from = 0;
    while ((from = text.find(find, from)) != std::string::npos) {
        text.replace(from, find.size(), replacement);
        // Inserted text is not searched again: replacing "&amp;" by "&" turns "&amp;amp;" into
        // "&amp;" and stops there.
        from += replacement.size();
    }
}

// Removes one pair of quotes only. A lone quote is both first and last character and becomes an
// empty string.
void unquote(std::string& text)
{
    if (!text.empty() && text.front() == '"' && text.back() == '"')
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
}

void trimText(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    // Stops at `end`, so a text of blanks only becomes empty.
    size_t begin = 0;
    while (begin < end && isSpace(text[begin]))
        ++begin;
    text = text.substr(begin, end - begin);
}

// Trimming comes first, so line breaks at the ends vanish and only inner ones turn into spaces.
void flattenLines(std::string& text)
{
    trimText(text);
    std::replace(text.begin(), text.end(), '\n', ' ');
}

void truncateDecimals(std::string& text)
{
    size_t dot = text.rfind('.');
    if (dot == std::string::npos)
        return;
    // Blanks everything after the second decimal, a unit or percent sign included, and the blanks
    // are then cut off: "1.2345%" becomes "1.23". A text such as "12.5" has nothing there and
    // keeps its digits.
    for (size_t i = dot + 3; i < text.size(); ++i)
        text[i] = ' ';
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    text.resize(end);
}

// Digits, dots and blanks pass; a sign, a comma or a letter turns the whole value into "N/A". An
// empty text stays empty.
void numericOrNA(std::string& text)
{
    for (char c : text) {
        if (!(c >= '0' && c <= '9') && c != '.' && !isSpace(c)) {
            text = "N/A";
            return;
        }
    }
}

bool containsText(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}
