// The export of portfolios to an XML file.
#include "base/files.h"
#include "data/bvdatabase.h"
#include "data/bvdatabase_operation.h"

#include <tinyxml2.h>

#include <algorithm>

// ---- export

BVDatabase::Result BVDatabase::exportPortfolios(BVDatabaseConn* connection, int32_t portfolioId,
    bool includeCash, bool includeMargin, bool includeIndexes, const std::string& path, bool overwrite)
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
            element->InsertEndChild(h->toXml(doc));
        }
    }
    if (!matched)
        return NotFound;
    tinyxml2::XMLPrinter printer;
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
