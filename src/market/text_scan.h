// Scanning a downloaded text: markers, fields, markup removal. Shared by every parser.
#pragma once

#include <string>
#include <string_view>

namespace textscan {

// The scanning operations on (text, position). The NoCase forms compare ASCII letters
// without regard to case. They never move `position` on failure.
bool atMarker(std::string_view text, int position, std::string_view marker);
bool skipPast(std::string_view text, int& position, std::string_view marker, bool noCase = false);
bool readUntil(
    std::string_view text, int& position, std::string_view marker, std::string& out, bool noCase = false);
bool readRest(std::string_view text, int position, std::string& out);

} // namespace textscan

// Text helpers that change their argument in place.
void toPlainText(std::string& text);
void replaceNoCase(std::string& text, std::string_view find, std::string_view replacement);
// Replaces every exact occurrence, one pass.
void replaceAll(std::string& text, std::string_view find, std::string_view replacement);
void unquote(std::string& text);
void flattenLines(std::string& text);
void trimText(std::string& text);
void truncateDecimals(std::string& text);
void numericOrNA(std::string& text);
bool containsText(std::string_view text, std::string_view part);

// A text with a scan position, for scanning a piece cut out of a page.
class TextScanner {
public:
    explicit TextScanner(std::string text)
        : text_(std::move(text))
    {
    }

    bool skipPast(std::string_view marker) { return textscan::skipPast(text_, position_, marker); }
    bool readUntilNoCase(std::string_view marker, std::string& out)
    {
        return textscan::readUntil(text_, position_, marker, out, true);
    }
    static void toPlainText(std::string& text) { ::toPlainText(text); }
    static void replaceNoCase(std::string& text, std::string_view find, std::string_view replacement)
    {
        ::replaceNoCase(text, find, replacement);
    }

    const std::string& text() const { return text_; }
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }

private:
    std::string text_;
    int position_ = 0;
};
