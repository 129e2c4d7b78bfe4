// The export of portfolios to an XML file.
#include "base/paths.h"
#include "base/safe_save.h"
#include "data/bvdatabase.h"
#include "data/bvdatabase_operation.h"
#include "data/export_currencies.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// The printer of the export. A parser turns a tab or a line break written as it is inside an
// attribute into a blank, so a comment's tabs and lines would not come back; written as
// character references they do. Values without either are printed as the library prints
// them, so the file is otherwise the library's own.
class ExportPrinter : public tinyxml2::XMLPrinter {
public:
    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override
    {
        const tinyxml2::XMLElement* parent = element.Parent() ? element.Parent()->ToElement() : nullptr;
        OpenElement(element.Name(), CompactMode(parent ? *parent : element));
        for (; attribute; attribute = attribute->Next()) {
            const std::string_view value = attribute->Value();
            if (value.find_first_of("\t\n") == std::string_view::npos) {
                PushAttribute(attribute->Name(), attribute->Value());
                continue;
            }
            Putc(' ');
            Write(attribute->Name());
            Write("=\"");
            for (char c : value) {
                switch (c) {
                case '\t':
                    Write("&#9;");
                    break;
                case '\n':
                    Write("&#10;");
                    break;
                case '&':
                    Write("&amp;");
                    break;
                case '<':
                    Write("&lt;");
                    break;
                case '>':
                    Write("&gt;");
                    break;
                case '"':
                    Write("&quot;");
                    break;
                case '\'':
                    Write("&apos;");
                    break;
                default:
                    Putc(c);
                }
            }
            Putc('"');
        }
        return true;
    }
};

} // namespace

// ---- export

namespace {

template <typename Value> const Value* lookUp(const std::map<int32_t, Value>& map, int32_t id)
{
    auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}

// A rate written with every digit that tells it apart ("0.965", not "0.96499999999999997").
std::string rateText(double rate)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", rate);
    return text;
}

} // namespace

BVDatabase::Result BVDatabase::exportPortfolios(BVDatabaseConn* connection, int32_t portfolioId,
    bool includeCash, bool includeMargin, bool includeIndexes, const std::string& path, bool overwrite,
    const ExportCurrencies* currencies)
{
    Operation op(*this, connection, false);
    if (!op.allowed())
        return Failed;
    if (fileExists(path) && !overwrite)
        return NameClash;

    tinyxml2::XMLDocument doc;
    doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\""));
    tinyxml2::XMLElement* root = doc.NewElement("BVDatabase");
    doc.InsertEndChild(root);
    bool matched = false;
    for (int i = 0; i < portfolios_.count(); ++i) {
        const BVPortfolioItem* portfolio = portfolios_.portfolioAt(i);
        if (portfolioId != 0 && portfolio->id != portfolioId)
            continue;
        matched = true;
        tinyxml2::XMLElement* element = portfolio->toXml(doc);
        if (const std::string* base
            = currencies ? lookUp(currencies->portfolioCurrency, portfolio->id) : nullptr)
            element->SetAttribute("currency", base->c_str());
        root->InsertEndChild(element);
        for (int j = 0; j < holdings_.count(); ++j) {
            const BVHoldingItem* stored = holdings_.holdingAt(j);
            if (stored->portfolioId != portfolio->id)
                continue;
            std::unique_ptr<BVHoldingItem> h = handOut(*stored);
            switch (h->kind()) {
            case BVHoldingItem::Stock:
                if (!includeIndexes
                    && static_cast<const BVStockHoldingItem*>(h.get())->quote->symbol.find('^')
                        != std::string::npos)
                    continue;
                break;
            case BVHoldingItem::Cash:
                if (!includeCash)
                    continue;
                break;
            case BVHoldingItem::Margin:
                if (!includeMargin)
                    continue;
                break;
            }
            tinyxml2::XMLElement* item = h->toXml(doc);
            if (currencies) {
                if (const std::string* code = lookUp(currencies->holdingCurrency, h->id))
                    item->SetAttribute("currency", code->c_str());
                if (const double* rate = lookUp(currencies->purchaseRate, h->id))
                    item->SetAttribute("purchaseRate", rateText(*rate).c_str());
            }
            element->InsertEndChild(item);
        }
    }
    if (!matched)
        return NotFound;
    ExportPrinter printer;
    doc.Print(&printer);
    // Written beside the target and renamed over it, so a failed write keeps the old file. An
    // export killed half-way left its temporary file in that folder: this one clears it.
    std::string folder = parentDirectory(path);
    removeSafeSaveLeftovers(folder.empty() ? std::string("./") : folder);
    std::string_view text(printer.CStr(), size_t(std::max(printer.CStrSize() - 1, 0)));
    if (!saveFileSafely(path, text, &lastError_)) {
        saveFailed_ = true;
        return Failed;
    }
    return Ok;
}
