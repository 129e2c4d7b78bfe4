#include "ui/common/tool_tip.h"

#include <QFontMetrics>
#include <QStringList>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A line of a tip holds about this many characters before it wraps.
constexpr int kCharsPerLine = 64;

} // namespace

QString toolTipText(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    // The width the text needs, up to a readable line: the widest of its own lines.
    const QFontMetrics metrics(QToolTip::font());
    int natural = 0;
    for (const QString& line : plain.split(u'\n'))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    const int width
        = std::min(natural + metrics.averageCharWidth(), metrics.averageCharWidth() * kCharsPerLine);
    QString body = plain.toHtmlEscaped();
    body.replace(u'\n', u"<br>"_s);
    // Rich text wraps where a plain tip runs on across the screen; left alone, Qt wraps it into
    // a narrow column, so the table sets the line's width.
    return u"<table width=\"%1\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>"_s.arg(width) + body
        + u"</td></tr></table>"_s;
}

QString toolTipText(const std::string& plain)
{
    return toolTipText(QString::fromStdString(plain));
}
