#include "ui/common/tool_tip.h"

using namespace Qt::StringLiterals;

QString toolTipText(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    QString body = plain.toHtmlEscaped();
    body.replace(u'\n', u"<br>"_s);
    // The paragraph marks it as rich text, so the tip wraps instead of running on one line.
    return u"<p>"_s + body + u"</p>"_s;
}

QString toolTipText(const std::string& plain)
{
    return toolTipText(QString::fromStdString(plain));
}
