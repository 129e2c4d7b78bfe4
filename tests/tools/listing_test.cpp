// The command line's Qt-free formats agree with the Qt formats they replace.
#include "listing.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

namespace {

// How the portfolio times were always written, with Qt.
std::string asQtWritesIt(int64_t seconds)
{
    if (seconds == 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
        .toStdString();
}

} // namespace

TEST(ListingTest, TimesAreWrittenAsQtWritesThem)
{
    const int64_t limit = INT64_MAX / 1000;
    std::vector<int64_t> cases = { 0, 1, -1, 59, 60, 86399, 86400, -86400, -86401, 951782400 /* 2000-02-29 */,
        4107542399 /* 2100-02-28T23:59:59 */, 4107542400, 1765000000, -62135596800 /* 0001-01-01 */,
        -62135596801, -62167219200, -62167219201, 253402300799, 253402300800, limit, limit + 1, -limit,
        -limit - 1, INT64_MAX, INT64_MIN, 100000000000000, -100000000000000 };
    std::mt19937_64 random(11);
    for (int n = 0; n < 20000; ++n) {
        // Whole range, and the range of real dates.
        cases.push_back(static_cast<int64_t>(random() % (2 * static_cast<uint64_t>(limit) + 3)) - limit - 1);
        cases.push_back(static_cast<int64_t>(random() % 8000000000ULL) - 4000000000LL);
    }
    for (int64_t seconds : cases)
        ASSERT_EQ(isoTime(seconds), asQtWritesIt(seconds)) << seconds;
}

TEST(ListingTest, FieldsKeepTheirRecordOnOneLine)
{
    EXPECT_EQ(field("a\tb\nc\rd"), "a b c d");
    EXPECT_EQ(field("Épargne €"), "Épargne €");
}
