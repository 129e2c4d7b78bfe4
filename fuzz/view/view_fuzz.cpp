// Hostile profile files, stored column lists, number texts and quote fields.
#include "base/iniprofile.h"
#include "data/holdings.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/textformat.h"

#include <QLocale>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The results below are thrown away: only a crash, a hang or a sanitizer report counts.
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    IniProfile profile;
    profile.loadText(bytes);
    for (const std::string& key : profile.keys("General"))
        (void)profile.value("General", key);
    profile.clearSection("General");
    // The value is cut to 64 bytes but otherwise raw, so it may hold line feeds, brackets or zero
    // bytes when toText writes it out.
    profile.setValue("General", "HeldColumns", bytes.substr(0, 64));
    (void)profile.toText();

    (void)ColumnCatalogue::parseColumnList(bytes, true);
    // The two locales swap the roles of point and comma, 1,234.5 against 1.234,5. Being static,
    // they are built once for all inputs.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    static const QLocale german(QLocale::German, QLocale::Germany);
    (void)formatLocaleNumber(bytes, english);
    (void)formatLocaleNumber(bytes, german);
    (void)isNumericText(bytes);

    // The input split at line feeds fills the quote fields of a position.
    BVStockHoldingItem position;
    // The input's length sets the numbers: 1,000 bytes give a quantity of 0, and 1,003 bytes give
    // 3.
    position.qty = size % 1000;
    position.buyPricePerShare = static_cast<uint32_t>(size * 37 % 100000);
    position.perShareBuyTarget = 1500;
    position.perShareSellTarget = 17000;
    // Lengths divisible by three give a position with a sale price, the others one without.
    position.salePricePerShare = size % 3 == 0 ? 1000 : 0;
    position.purchaseDate = 1262304000;
    size_t start = 0;
    // Lines go to the fields in order: "5", an empty line and "7" fill the first three with "5",
    // nothing and "7". Fields past the last line keep their defaults, and surplus lines are
    // ignored.
    for (auto member : StockInfo::fields()) {
        const size_t end = bytes.find('\n', start);
        position.quote.edit().*member
            = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Has to stop here, because npos + 1 wraps to 0 and the next field would start over at the
        // first line.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const CellContext context(english, 1299326400);
    for (int column = 0; column < ColumnCatalogue::kColumnCount; ++column) {
        (void)cellText(position, column, context);
        (void)sortValue(position, column, context);
    }
    return 0;
}
