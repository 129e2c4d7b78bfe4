/*
 * Turns the bytes of an exported XML file into the steps of one import batch. readExportDocument
 * walks the portfolios and their children, and an ElementReader checks the attributes of each
 * element and records the first failure with its line and field. Steps gather in a local list that
 * reaches the caller only when the whole document has passed, so a refused file yields none.
 * Reading the file from disk is separate: readWholeFile supplies the bytes and has its own failure
 * text.
 */
#include "import/xml_import.h"

#include "base/file_handle.h"
#include "base/messages.h"
#include "base/text.h"
#include "data/currency.h"
#include "data/symbol_rule.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstring>
#include <limits>

bool readWholeFile(const std::string& path, std::string& bytes, std::string& reason)
{
    File file;
    // Cleared before each call, so that an error number left by earlier work is not reported as
    // the reason. If the call fails without setting one, a general error stands in.
    errno = 0;
    switch (openExistingFile(path, FileAccess::Read, file)) {
    case FileOpenResult::Ok:
        break;
    case FileOpenResult::NotRegular:
        reason = messageText(kMsgNotRegularFile);
        return false;
    default:
        reason = std::strerror(errno ? errno : ENOENT);
        return false;
    }
    errno = 0;
    if (!file.readAll(bytes)) {
        reason = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

namespace {

// Reads the attributes of one element, stopping at the first that fails.
class ElementReader {
public:
    // Keeps references only: the element, the file name and the failure must outlive the reader.
    ElementReader(const tinyxml2::XMLElement& element, const std::string& file, XmlImportFailure& failure)
        : element_(element)
        , file_(file)
        , failure_(failure)
    {
    }
    bool ok() const { return ok_; }

    // A whole number from 0 to `max`: digits only, as the export writes them.
    uint32_t number(const char* field, uint32_t max = std::numeric_limits<uint32_t>::max())
    {
        // Null means that the attribute is missing or an earlier one failed; either way the
        // failure is recorded already, and 0 is just a filler.
        const char* text = value(field);
        if (!text)
            return 0;
        const std::string_view digits(text);
        uint64_t n = 0;
        // Ten digits are enough for the largest 32-bit value, 4294967295, and keep the 64-bit sum
        // from overflowing. So "4294967296" passes here and is refused by the comparison with
        // `max`, while eleven digits are refused even when they are leading zeros.
        bool valid = !digits.empty() && digits.size() <= 10;
        for (char c : digits) {
            if (!valid || c < '0' || c > '9') {
                valid = false;
                break;
            }
            n = n * 10 + uint64_t(c - '0');
        }
        if (!valid || n > max) {
            fail(field, formatMessage(kMsgImportXmlOutOfRange, file_, line(field), field, digits));
            return 0;
        }
        return static_cast<uint32_t>(n);
    }
    std::string text(const char* field, bool required = true)
    {
        // An optional attribute that is missing gives an empty text and no failure.
        const char* text = required ? value(field) : element_.Attribute(field);
        if (!text)
            return {};
        if (hasControlCharacter(text) || !isValidUtf8(text))
            fail(field, formatMessage(kMsgImportXmlControlCharacter, file_, line(field), field));
        // The text is returned even when it was just refused, so callers must ask ok() before
        // relying on it.
        return text;
    }
    void fail(const char* field, std::string message)
    {
        // The first failure wins: later ones must not replace its line, field and message.
        if (!ok_)
            return;
        ok_ = false;
        failure_.line = line(field);
        failure_.field = field;
        failure_.message = std::move(message);
    }
    int line(const char* field) const
    {
        // Points at the attribute itself, which may stand lines below the start of its element; a
        // missing attribute falls back to the element's line.
        for (const tinyxml2::XMLAttribute* a = element_.FirstAttribute(); a; a = a->Next())
            if (std::strcmp(a->Name(), field) == 0)
                return a->GetLineNum();
        return element_.GetLineNum();
    }

private:
    const char* value(const char* field)
    {
        // After a failure nothing more is looked up. This lets callers read a row of required
        // fields without a test after each and ask ok() once at the end.
        if (!ok_)
            return nullptr;
        const char* text = element_.Attribute(field);
        if (!text)
            fail(field,
                formatMessage(kMsgImportXmlMissing, file_, element_.GetLineNum(), field, element_.Name()));
        return text;
    }

    const tinyxml2::XMLElement& element_;
    const std::string& file_;
    XmlImportFailure& failure_;
    bool ok_ = true;
};

// The parser's name of an error in words: "XML_ERROR_PARSING_ELEMENT" as "parsing element".
std::string errorWords(tinyxml2::XMLError error)
{
    // The longer prefix is tried first, because "XML_" matches those names too and would leave
    // "error" in front. A name without it, such as "XML_NO_ATTRIBUTE", becomes "no attribute".
    std::string name = tinyxml2::XMLDocument::ErrorIDToName(error);
    for (std::string_view prefix : { "XML_ERROR_", "XML_" })
        if (name.rfind(prefix, 0) == 0) {
            name.erase(0, prefix.size());
            break;
        }
    for (char& c : name)
        c = c == '_' ? ' ' : asciiLower(c);
    return name;
}

bool readPosition(
    const tinyxml2::XMLElement& e, const std::string& file, ImportStep& step, XmlImportFailure& failure)
{
    ElementReader r(e, file, failure);
    // The value is not kept: the call is there to refuse a version above the one known here, or a
    // missing one.
    r.number("version", BVStockHoldingItem::kVersion);
    BVStockHoldingItem& p = step.position;
    p.name = r.text("symbol");
    if (r.ok() && !isValidSymbol(p.name))
        r.fail("symbol", formatMessage(kMsgImportXmlBadSymbol, file, r.line("symbol"), p.name));
    p.qty = r.number("qty");
    p.buyPricePerShare = r.number("buyPricePerShare");
    p.buyCommision = r.number("buyCommision");
    p.salePricePerShare = r.number("salePricePerShare");
    p.saleCommision = r.number("saleCommision");
    p.perShareBuyTarget = r.number("perShareBuyTarget");
    p.perShareSellTarget = r.number("perShareSellTarget");
    p.perShareStopLossTarget = r.number("perShareStopLossTarget");
    p.marginable = r.number("marginable", 1) != 0;
    // The limit of 100 also keeps the cast to a signed number within range.
    p.mgnEquity = static_cast<int32_t>(r.number("mgnEquity", 100));
    p.mgnThreshold = r.number("mgnThreshold");
    p.purchaseDate = r.number("purchaseDate");
    p.saleDate = r.number("saleDate");
    p.comment = r.text("comment");
    // Each field may fit its record while their product is more than any total can hold.
    if (r.ok()
        && (!fitsOnePosition(p.qty, p.buyPricePerShare, p.buyCommision)
            || !fitsOnePosition(p.qty, p.salePricePerShare)))
        r.fail(
            "qty", formatMessage(kMsgImportXmlOutOfRange, file, r.line("qty"), "qty", std::to_string(p.qty)));
    // A sale date of 0 is not compared with the purchase. A sale at the very time of the purchase
    // passes.
    if (r.ok() && p.saleDate > 0 && p.saleDate < p.purchaseDate)
        r.fail("saleDate",
            formatMessage(
                kMsgImportXmlOutOfRange, file, r.line("saleDate"), "saleDate", std::to_string(p.saleDate)));
    step.kind = ImportStep::AddStock;
    return r.ok();
}

bool readAmount(const tinyxml2::XMLElement& e, const std::string& file, bool margin, ImportStep& step,
    XmlImportFailure& failure)
{
    ElementReader r(e, file, failure);
    r.number("version", 1);
    // Cash and margin debt differ in the step's kind and in the name of the amount attribute; the
    // rest is read alike.
    step.kind = margin ? ImportStep::AddMargin : ImportStep::AddCash;
    step.amount = r.number(margin ? "amountOwed" : "amount");
    step.description = r.text("comment");
    return r.ok();
}

} // namespace

bool readExportDocument(std::string_view bytes, const std::string& name, std::vector<ImportStep>& steps,
    XmlImportFailure& failure)
{
    // Emptied at once, so that a failed call does not leave the caller with old steps or an old
    // failure.
    steps.clear();
    failure = {};
    tinyxml2::XMLDocument doc;
    if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
        failure.line = doc.ErrorLineNum();
        failure.message
            = formatMessage(kMsgImportXmlMalformed, name, failure.line, errorWords(doc.ErrorID()));
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    // Well-formed input can still lack a root, for example when it holds nothing but a comment.
    if (!root) {
        failure.message = formatMessage(kMsgImportXmlMalformed, name, 1, "no root element");
        failure.line = 1;
        return false;
    }
    if (std::strcmp(root->Name(), "BVDatabase") != 0) {
        failure.line = root->GetLineNum();
        failure.field = root->Name();
        failure.message = formatMessage(kMsgImportXmlWrongRoot, name, failure.line, root->Name());
        return false;
    }
    std::vector<ImportStep> out;
    // Returns false so that a caller can record the failure and leave in one statement.
    auto unexpected = [&](const tinyxml2::XMLElement& e) {
        failure.line = e.GetLineNum();
        failure.field = e.Name();
        failure.message = formatMessage(kMsgImportXmlUnknownElement, name, failure.line, e.Name());
        return false;
    };
    for (const tinyxml2::XMLElement* pe = root->FirstChildElement(); pe; pe = pe->NextSiblingElement()) {
        if (std::strcmp(pe->Name(), "BVPortfolio") != 0)
            return unexpected(*pe);
        ImportStep portfolioStep;
        portfolioStep.kind = ImportStep::AddPortfolio;
        ElementReader r(*pe, name, failure);
        r.number("version", 1);
        BVPortfolioItem& p = portfolioStep.newPortfolio;
        p.name = r.text("name");
        // A name of blanks alone counts as missing. Trimming serves this test only; the name is
        // stored as written.
        if (r.ok() && trimBlanks(p.name).empty())
            r.fail("name", formatMessage(kMsgImportXmlMissing, name, r.line("name"), "name", pe->Name()));
        p.create = r.number("create");
        p.modified = r.number("modified");
        p.comment = r.text("comment");
        if (!r.ok())
            return false;
        // Holdings name their portfolio by its place in the batch, as -(index + 1), because it has
        // no id yet. The first portfolio, at index 0, is -1; if three holdings follow it, the next
        // one is at index 4 and becomes -5. It must be worked out before the push, while the size
        // still equals the index the step will get.
        const int32_t ref = -static_cast<int32_t>(out.size()) - 1;
        out.push_back(std::move(portfolioStep));
        for (const tinyxml2::XMLElement* he = pe->FirstChildElement(); he; he = he->NextSiblingElement()) {
            ImportStep step;
            step.portfolio = ref;
            bool read = false;
            if (std::strcmp(he->Name(), "BVStock") == 0)
                read = readPosition(*he, name, step, failure);
            else if (std::strcmp(he->Name(), "BVCash") == 0)
                read = readAmount(*he, name, false, step, failure);
            else if (std::strcmp(he->Name(), "BVMargin") == 0)
                read = readAmount(*he, name, true, step, failure);
            else
                return unexpected(*he);
            if (!read)
                return false;
            out.push_back(std::move(step));
        }
    }
    // Reached with no steps only when the root has no child elements; a portfolio without holdings
    // is a step by itself and is accepted.
    if (out.empty()) {
        failure.line = root->GetLineNum();
        failure.message = formatMessage(kMsgImportXmlEmpty, name);
        return false;
    }
    steps = std::move(out);
    return true;
}
