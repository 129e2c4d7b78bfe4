#include "base/money_locale.h"

#include "base/messages.h"
#include "base/text.h"

#include <QStringList>

#include <optional>

namespace {

bool isAsciiDigits(QStringView text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isBlankLike(const QString& separator)
{
    return separator.size() == 1 && separator[0].isSpace();
}

// The digits of a whole part written with the locale's grouping: either plain digits or groups
// of three after a first group of one to three. Empty when the grouping is misplaced.
QString ungroupedDigits(const QString& text, const QString& group)
{
    if (group.isEmpty() || !text.contains(group))
        return isAsciiDigits(text) ? text : QString();
    const QStringList parts = text.split(group);
    QString digits;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool sized = i == 0 ? part.size() >= 1 && part.size() <= 3 : part.size() == 3;
        if (!sized || !isAsciiDigits(part))
            return {};
        digits += part;
    }
    return digits;
}

// The trimmed text with a blank grouping separator written any of the ways users type it (a
// plain blank, a no-break or narrow no-break space) turned into the locale's own.
QString withLocaleGroups(std::string_view text, const QLocale& locale)
{
    QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    const QString group = locale.groupSeparator();
    if (isBlankLike(group))
        for (QChar blank : { QChar(u' '), QChar(u'\u00a0'), QChar(u'\u202f') })
            t.replace(blank, group[0]);
    return t;
}

// The locale's written form turned into readMoney's: "-1.234,5" in German gives "-1234.5".
std::optional<std::string> plainFromLocaleForm(std::string_view text, const QLocale& locale)
{
    QString t = withLocaleGroups(text, locale);
    QString sign;
    if (t.startsWith(u'-')) {
        sign = QStringLiteral("-");
        t.remove(0, 1);
    }
    const QString point = locale.decimalPoint();
    QString whole = t;
    QString fraction;
    bool hasPoint = false;
    if (!point.isEmpty()) {
        const qsizetype at = t.indexOf(point);
        if (at >= 0) {
            hasPoint = true;
            whole = t.left(at);
            fraction = t.mid(at + point.size());
            if (!isAsciiDigits(fraction))
                return std::nullopt;
        }
    }
    const QString digits = whole.isEmpty() ? QString() : ungroupedDigits(whole, locale.groupSeparator());
    if (!whole.isEmpty() && digits.isEmpty())
        return std::nullopt;
    if (digits.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    QString plain = sign + digits;
    if (hasPoint) {
        plain += QLatin1Char('.');
        plain += fraction;
    }
    return plain.toStdString();
}

} // namespace

bool readTypedMoney(std::string_view text, const QLocale* locale, int64_t& cents)
{
    int64_t plain = 0;
    const bool plainOk = readMoney(text, plain);
    cents = 0;
    if (!locale) {
        cents = plain;
        return plainOk;
    }
    int64_t written = 0;
    const std::optional<std::string> converted = plainFromLocaleForm(text, *locale);
    const bool writtenOk = converted && readMoney(*converted, written);
    if (plainOk && writtenOk && plain != written)
        return false; // "1.000" where "." groups: 1 or 1000? Not guessed.
    if (!plainOk && !writtenOk)
        return false;
    cents = plainOk ? plain : written;
    return true;
}

bool readWholeNumber(std::string_view text, const QLocale* locale, int64_t& value)
{
    constexpr int64_t kCap = 1'000'000'000'000'000LL;
    value = 0;
    const QString t = locale ? withLocaleGroups(text, *locale) : QString::fromStdString(trimBlanks(text));
    const QString digits = isAsciiDigits(t) ? t
        : locale                            ? ungroupedDigits(t, locale->groupSeparator())
                                            : QString();
    if (digits.isEmpty())
        return false;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value >= kCap) {
            value = kCap;
            break;
        }
    }
    return true;
}

std::string amountFormMessage(const QLocale* locale)
{
    // The plain form, and the locale's grouped form written out whatever its number options.
    const std::string grouped = locale
        ? "1" + locale->groupSeparator().toStdString() + "234" + locale->decimalPoint().toStdString() + "56"
        : std::string("0.5");
    return formatMessage(kMsgAmountForm, "1234.56", grouped);
}

// ---- shown amounts

QString localeMoneyText(const Cents& cents, const QLocale& locale)
{
    // Built from whole numbers so every digit is exact, in the pieces QLocale writes a
    // two-decimal number with: its minus sign, grouped digits, decimal point, own digits.
    const int64_t value = cents.value();
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    QString fraction = locale.toString(static_cast<qulonglong>(magnitude % 100));
    if (magnitude % 100 < 10)
        fraction.prepend(locale.zeroDigit());
    QString text
        = locale.toString(static_cast<qulonglong>(magnitude / 100)) + locale.decimalPoint() + fraction;
    if (value < 0)
        text.prepend(locale.negativeSign());
    return text;
}
