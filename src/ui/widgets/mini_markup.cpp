/*
 * Converts markup in one pass from left to right. At each "<" readTag cuts out a tag and moves the
 * shared position past it; any other stretch up to the next "<" is text and goes through
 * escapeText. The open helpers build each start tag afresh from attribute values that passed a
 * check, so nothing of the source tag is copied unchecked. A stack of open elements decides which
 * end tags are written and closes whatever is left at the end.
 */
#include "ui/widgets/mini_markup.h"

#include <QList>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// One parsed tag with name and attribute keys in lower case and values as written. The values are
// unchecked here; the open helpers check them before use.
struct Tag {
    QString name;
    bool closing = false;
    QList<std::pair<QString, QString>> attributes;

    // The first of several equal keys wins. A missing attribute and one without a value both give
    // an empty string, which the checks below reject, so both are simply left out of the output.
    QString value(const QString& key) const
    {
        for (const auto& [k, v] : attributes) {
            if (k == key)
                return v;
        }
        return {};
    }
};

// Reads a tag starting after "<" up to the matching ">"; attribute values may be quoted.
Tag readTag(const QString& text, qsizetype& pos)
{
    Tag tag;
    // The first ">" ends the tag even when it stands inside quotes. Without one the rest of the
    // text counts as the tag and pos moves to the end, which lets the caller's loop finish.
    const qsizetype end = text.indexOf(u'>', pos);
    const QString inner = text.mid(pos, end < 0 ? -1 : end - pos).trimmed();
    pos = end < 0 ? text.size() : end + 1;
    qsizetype i = 0;
    if (inner.startsWith(u'/')) {
        tag.closing = true;
        i = 1;
    }
    // Shares i with the loops below, so each call moves the one reading position inside the tag.
    auto skipBlanks = [&] {
        while (i < inner.size() && inner[i].isSpace())
            ++i;
    };
    const qsizetype nameStart = i;
    while (i < inner.size() && !inner[i].isSpace() && inner[i] != u'/')
        ++i;
    tag.name = inner.mid(nameStart, i - nameStart).toLower();
    // Each round reads one key with an optional value. For example, font name='Arial' size=11
    // gives the name font and the pairs name, Arial and size, 11.
    while (i < inner.size()) {
        skipBlanks();
        const qsizetype keyStart = i;
        while (i < inner.size() && inner[i] != u'=' && !inner[i].isSpace())
            ++i;
        const QString key = inner.mid(keyStart, i - keyStart).toLower();
        skipBlanks();
        QString value;
        if (i < inner.size() && inner[i] == u'=') {
            ++i;
            skipBlanks();
            if (i < inner.size() && (inner[i] == u'"' || inner[i] == u'\'')) {
                const QChar quote = inner[i++];
                // A missing end quote makes the value run to the end of the tag.
                const qsizetype close = inner.indexOf(quote, i);
                value = inner.mid(i, close < 0 ? -1 : close - i);
                i = close < 0 ? inner.size() : close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < inner.size() && !inner[i].isSpace())
                    ++i;
                value = inner.mid(valueStart, i - valueStart);
            }
        }
        // A lone slash, as in a self-closing tag, is no attribute. With an empty key the position
        // still moves on, which keeps the loop from standing still.
        if (!key.isEmpty() && key != u"/"_s)
            tag.attributes.append({ key, value });
        else if (key.isEmpty())
            ++i;
    }
    return tag;
}

// Accepts one to six digits and nothing else, so "50%", "-1" and "12px" are refused. The length
// limit also keeps toInt in openTable far from overflow: the largest value is 999999.
bool isNumber(const QString& v)
{
    if (v.isEmpty() || v.size() > 6)
        return false;
    for (QChar c : v) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Colour names and #rrggbb only.
bool isColour(const QString& v)
{
    if (v.isEmpty() || v.size() > 24)
        return false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // Checks the characters, not whether the colour exists. Quotes, semicolons and blanks are
        // refused, so the value cannot end the attribute or style entry it is written into; "#"
        // passes only in first place.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !(i == 0 && c == u'#'))
            return false;
    }
    return true;
}

// The name is written between single quotes in a style, so only ASCII letters, digits, blanks and
// hyphens pass; a quote would end the string early.
bool isFontName(const QString& v)
{
    if (v.isEmpty() || v.size() > 40)
        return false;
    for (QChar c : v) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u' ' && c != u'-')
            return false;
    }
    return true;
}

// An unknown alignment gives an empty string, and the callers then write no align attribute.
QString alignValue(const QString& v)
{
    const QString lower = v.toLower();
    if (lower == u"left"_s || lower == u"right"_s || lower == u"center"_s)
        return lower;
    return {};
}

// Works character by character, so an entity in the source is shown as typed: "&lt;" becomes
// "&amp;lt;". Blanks become non-breaking ones so that runs of them are neither collapsed nor
// wrapped.
QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else if (c == u' ')
            out += u"&nbsp;"_s;
        else
            out += c;
    }
    return out;
}

// With width 300 an outer table gets width="300" and a nested one gets none; with 4096 either gets
// 100%.
QString openTable(const Tag& tag, bool nested)
{
    QString out = u"<table"_s;
    const QString align = alignValue(tag.value(u"align"_s));
    if (!align.isEmpty())
        out += u" align=\""_s + align + u'"';
    const QString width = tag.value(u"width"_s);
    // A nested table narrower than its contents grows to fit them in the summary; Qt
    // would spread its columns over the whole width instead, so such a width is left out.
    if (isNumber(width) && width.toInt() >= 4096)
        out += u" width=\"100%\""_s;
    else if (isNumber(width) && !nested)
        out += u" width=\""_s + width + u'"';
    for (const QString& key : { u"border"_s, u"cellspacing"_s, u"cellpadding"_s }) {
        const QString v = tag.value(key);
        if (isNumber(v))
            out += u' ' + key + u"=\""_s + v + u'"';
    }
    // A vertical gradient between two equal colours is a flat fill; with two different colours
    // the first one stands for the whole area.
    const QString colour = tag.value(u"bgcolor"_s);
    if (isColour(colour))
        out += u" bgcolor=\""_s + colour + u'"';
    return out + u'>';
}

// The pre style keeps line breaks and tabs in the cell's text, which escapeText passes through
// unchanged.
QString openCell(const Tag& tag)
{
    QString out = u"<td"_s;
    const QString width = tag.value(u"width"_s);
    if (isNumber(width))
        out += u" width=\""_s + width + u'"';
    const QString align = alignValue(tag.value(u"align"_s));
    if (!align.isEmpty())
        out += u" align=\""_s + align + u'"';
    return out + u" style=\"white-space:pre\">"_s;
}

// Becomes a span because the size is in pixels, which a style can express. When no attribute
// passes, the span is still written with an empty style, so the end tag finds its partner on the
// stack.
QString openFont(const Tag& tag)
{
    QStringList style;
    const QString name = tag.value(u"name"_s);
    if (isFontName(name))
        style << u"font-family:'"_s + name + u'\'';
    const QString size = tag.value(u"size"_s);
    if (isNumber(size))
        style << u"font-size:"_s + size + u"px"_s;
    const QString colour = tag.value(u"color"_s);
    if (isColour(colour))
        style << u"color:"_s + colour;
    return u"<span style=\""_s + style.join(u"; "_s) + u"\">"_s;
}

} // namespace

QString miniMarkupToRichText(const QString& markup)
{
    QString out = u"<html><head><style>td { font-size:8pt; font-family:Tahoma; }</style></head><body>"_s;
    qsizetype pos = 0;
    // Closing tags are written only for elements that were opened, so the result stays balanced.
    QStringList open;
    while (pos < markup.size()) {
        if (markup[pos] == u'<') {
            ++pos;
            const Tag tag = readTag(markup, pos);
            // Unknown tags vanish, but the text between them is still shown.
            static const QStringList known = { u"table"_s, u"tr"_s, u"td"_s, u"font"_s };
            if (!known.contains(tag.name))
                continue;
            const QString element = tag.name == u"font"_s ? u"span"_s : tag.name;
            if (tag.closing) {
                // Closes everything opened inside the element first. With table, tr and td open, a
                // closing table tag writes the ends of td, tr and table in that order; an end tag
                // without a partner is dropped.
                const qsizetype at = open.lastIndexOf(element);
                if (at < 0)
                    continue;
                while (open.size() > at)
                    out += u"</"_s + open.takeLast() + u'>';
                continue;
            }
            if (tag.name == u"table"_s)
                out += openTable(tag, open.contains(u"table"_s));
            else if (tag.name == u"tr"_s)
                out += u"<tr>"_s;
            else if (tag.name == u"td"_s)
                out += openCell(tag);
            else
                out += openFont(tag);
            // The name written to the output goes on the stack, span rather than font, because the
            // end tags are written from it.
            open.append(element);
        } else {
            const qsizetype next = markup.indexOf(u'<', pos);
            const QString text = markup.mid(pos, next < 0 ? -1 : next - pos);
            pos = next < 0 ? markup.size() : next;
            // Blanks between tags only lay out the source; blanks inside a cell are kept.
            if (text.trimmed().isEmpty() && (open.isEmpty() || open.last() != u"span"_s))
                continue;
            out += escapeText(text);
        }
    }
    while (!open.isEmpty())
        out += u"</"_s + open.takeLast() + u'>';
    return out + u"</body></html>"_s;
}
