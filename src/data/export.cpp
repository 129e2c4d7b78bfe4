// The export elements of the records; the document itself is built by the database.
#include "data/holdings.h"
#include "data/portfolio.h"

#include <tinyxml2.h>

#include <string>
#include <string_view>

namespace {

// Dates go out as the low 32 bits of the time, unsigned.
unsigned low32(int64_t time)
{
    return static_cast<unsigned>(static_cast<uint64_t>(time) & 0xFFFFFFFFu);
}

// A stored text as the export can hold it. XML has no way to write most C0 control characters,
// nor bytes that are not UTF-8, nor U+FFFE and U+FFFF; each of them becomes U+FFFD, so the file
// always parses. Tab and line feed stay (the printer writes them as references).
std::string exportText(std::string_view text)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t' && lead != '\n')
                out += kReplacement;
            else
                out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte (which rules out overlong
        // forms, surrogates and code points beyond U+10FFFF).
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            valid = k == 1 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xBF);
        }
        // U+FFFE and U+FFFF are no characters of XML: the whole sequence is replaced.
        if (valid && length == 3 && lead == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBF
            && static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
            out += kReplacement;
            i += length;
            continue;
        }
        if (!valid) {
            out += kReplacement;
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace

tinyxml2::XMLElement* BVStockHoldingItem::toXml(tinyxml2::XMLDocument& doc) const
{
    tinyxml2::XMLElement* e = doc.NewElement("BVStock");
    e->SetAttribute("version", 6);
    e->SetAttribute("symbol", exportText(name).c_str());
    e->SetAttribute("qty", unsigned(qty));
    e->SetAttribute("buyPricePerShare", unsigned(buyPricePerShare));
    e->SetAttribute("buyCommision", unsigned(buyCommision));
    e->SetAttribute("salePricePerShare", unsigned(salePricePerShare));
    e->SetAttribute("saleCommision", unsigned(saleCommision));
    e->SetAttribute("perShareBuyTarget", unsigned(perShareBuyTarget));
    e->SetAttribute("perShareSellTarget", unsigned(perShareSellTarget));
    e->SetAttribute("perShareStopLossTarget", unsigned(perShareStopLossTarget));
    e->SetAttribute("marginable", marginable ? 1 : 0);
    e->SetAttribute("mgnEquity", int(mgnEquity));
    e->SetAttribute("mgnThreshold", unsigned(mgnThreshold));
    e->SetAttribute("purchaseDate", low32(purchaseDate));
    e->SetAttribute("saleDate", low32(saleDate));
    e->SetAttribute("comment", exportText(comment).c_str());
    return e;
}

tinyxml2::XMLElement* BVCashHoldingItem::toXml(tinyxml2::XMLDocument& doc) const
{
    tinyxml2::XMLElement* e = doc.NewElement("BVCash");
    e->SetAttribute("version", 1);
    e->SetAttribute("amount", unsigned(amount));
    e->SetAttribute("comment", exportText(name).c_str());
    return e;
}

tinyxml2::XMLElement* BVMarginHoldingItem::toXml(tinyxml2::XMLDocument& doc) const
{
    tinyxml2::XMLElement* e = doc.NewElement("BVMargin");
    e->SetAttribute("version", 1);
    e->SetAttribute("amountOwed", unsigned(amountOwed));
    e->SetAttribute("comment", exportText(name).c_str());
    return e;
}

tinyxml2::XMLElement* BVPortfolioItem::toXml(tinyxml2::XMLDocument& doc) const
{
    tinyxml2::XMLElement* e = doc.NewElement("BVPortfolio");
    e->SetAttribute("version", 1);
    e->SetAttribute("name", exportText(name).c_str());
    e->SetAttribute("create", low32(create));
    e->SetAttribute("modified", low32(modified));
    e->SetAttribute("comment", exportText(comment).c_str());
    return e;
}
