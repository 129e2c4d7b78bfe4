/*
 * Turns the raw bytes of a CSV file into a table of rows, each judged on its own. The text is
 * decoded and split, the columns are matched to fields, the date order is settled, and only then
 * does readRow fill the rows, so each stage rests on the one before. The first problem of the
 * whole file stays in `problem`; once it is set, rows are still listed but not read. Rows without
 * errors get a fingerprint, which is compared with the stored ones to decide the ticks. matchSales
 * comes last, on the finished rows.
 */
#include "import/csv_preview.h"

#include "base/messages.h"
#include "base/text.h"
#include "import/sale_matching.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <unordered_map>

// Hashes the bytes before any decoding, so the same data saved in another encoding gets another
// digest.
std::string fileDigest(std::string_view bytes)
{
    return QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

int CsvPreview::count(bool (*predicate)(const PreviewRow&)) const
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), predicate));
}

// Returns early, with no rows and no call of `progress`, when a header is expected and no record
// was found.
CsvPreview buildPreview(std::string_view bytes, const CsvProfile& profile, const ImportContext& context,
    const std::function<void(int done, int total)>& progress)
{
    CsvPreview preview;
    preview.fileDigest = fileDigest(bytes);
    const std::string text = decodeText(bytes, profile.encoding, &preview.encoding);
    preview.delimiter = profile.delimiter ? profile.delimiter : detectDelimiter(text, profile.skipLines);
    CsvQuoteFault& fault = preview.quoteFault;
    std::vector<CsvRecord> records = splitRecords(text, preview.delimiter, profile.skipLines, &fault);
    // The rows before an open quote are still shown; nothing imports until it is closed.
    if (fault.kind == CsvQuoteFault::Unclosed)
        preview.problem = formatMessage(kMsgImportQuoteUnclosed, fault.line);
    else if (fault.kind == CsvQuoteFault::TooManyLines)
        preview.problem = formatMessage(kMsgImportQuoteTooLong, fault.line, kMaxQuotedLineBreaks);
    size_t first = 0;
    if (profile.headerRow) {
        if (records.empty()) {
            // An open quote can be the reason that no record came out, so its message is kept.
            if (preview.problem.empty())
                preview.problem = formatMessage(kMsgImportHeaderMissing, profile.skipLines + 1);
            return preview;
        }
        preview.header = records.front().fields;
        first = 1;
    }
    // The widest record sets the column count. A header of 3 cells and a row of 5 give a width of
    // 5, so the long row loses nothing.
    size_t width = preview.header.size();
    for (size_t i = first; i < records.size(); ++i)
        width = std::max(width, records[i].fields.size());
    if (!profile.headerRow)
        preview.header.assign(width, std::string());

    ColumnMap map;
    preview.fields.assign(width, CsvField::None);
    for (size_t c = 0; c < width; ++c) {
        // A column beyond the end of the header has no text, so only a "#N" key can map it.
        const std::string header = c < preview.header.size() ? preview.header[c] : std::string();
        const CsvField field = profile.fieldOf(int(c), header);
        preview.fields[c] = field;
        if (field != CsvField::None)
            map.columns[field].push_back(int(c));
    }
    for (CsvField required : { CsvField::Date, CsvField::Type })
        if (map.first(required) < 0 && preview.problem.empty())
            preview.problem = formatMessage(kMsgImportUnmapped, fieldName(required));

    // Rows: blank records go; a record of one cell under a header of several is a note or a
    // trailer of the export, shown and ignored.
    for (size_t i = first; i < records.size(); ++i) {
        CsvRecord& record = records[i];
        if (std::all_of(record.fields.begin(), record.fields.end(),
                [](const std::string& f) { return trimBlanks(f).empty(); }))
            continue;
        PreviewRow row;
        row.line = record.line;
        row.cells = std::move(record.fields);
        // Every row gets exactly `width` cells, which lets the code below index them by column
        // without a check.
        row.cells.resize(width);
        preview.rows.push_back(std::move(row));
    }
    if (preview.rows.empty() && preview.problem.empty())
        preview.problem = messageText(kMsgImportNoRows);

    // The date order: the profile's, else what the cells settle.
    preview.dateOrder = profile.dateOrder;
    const int dateColumn = map.first(CsvField::Date);
    if (preview.dateOrder == DateOrder::Auto && dateColumn >= 0) {
        std::vector<std::string_view> cells;
        cells.reserve(preview.rows.size());
        for (const PreviewRow& row : preview.rows)
            cells.push_back(row.cells[size_t(dateColumn)]);
        preview.dateOrder = detectDateOrder(cells);
        if (preview.dateOrder == DateOrder::Auto) {
            // Set even when another problem was recorded first.
            preview.dateOrderOpen = true;
            if (preview.problem.empty())
                preview.problem = messageText(kMsgImportDateOrderOpen);
        }
    }

    // Read with '.' whatever the profile's decimal symbol is. Text that does not read, or a zero,
    // counts as 1, so prices are never multiplied away.
    std::optional<Decimal> multiplier = parseNumberCell(profile.priceMultiplier, '.');
    if (!multiplier || multiplier->digits == 0)
        multiplier = Decimal { false, 1, 0 };
    const int total = int(preview.rows.size());
    const bool usable = preview.problem.empty();
    for (int i = 0; i < total; ++i) {
        PreviewRow& row = preview.rows[size_t(i)];
        if (progress && i % 500 == 0)
            progress(i, total);
        const size_t filled = size_t(std::count_if(
            row.cells.begin(), row.cells.end(), [](const std::string& c) { return !trimBlanks(c).empty(); }));
        // A lone first cell that reads as a date in the date column is not a note; it goes on as a
        // row with missing cells.
        if (width > 1 && filled == 1 && !trimBlanks(row.cells.front()).empty()
            && (dateColumn < 0 || !parseDateCell(row.cells[size_t(dateColumn)], preview.dateOrder))) {
            row.kind = RowKind::Ignore;
            row.outcome = messageText(kMsgImportRowIgnored);
            continue;
        }
        if (!usable)
            continue;
        readRow(profile, map, preview.dateOrder, *multiplier, row);
        // An unknown type word leaves an error, and such a row must not pass as one ignored on
        // purpose.
        if (row.kind == RowKind::Ignore && !hasError(row)) {
            row.outcome = messageText(kMsgImportRowIgnored);
            continue;
        }
        row.valid = !hasError(row);
        if (row.valid)
            row.fingerprint = fingerprintOf(row);
    }
    if (progress)
        progress(total, total);

    // Rows likely stored already: each stored entry matches one row of the file at most, so k equal
    // rows of the file are taken as stored only as far as k equal entries are stored.
    std::unordered_map<std::string, int> stored;
    for (const std::string& f : context.storedFingerprints)
        ++stored[f];
    for (PreviewRow& row : preview.rows) {
        if (!row.valid)
            continue;
        auto it = stored.find(row.fingerprint);
        // With two equal entries stored and three equal rows in the file, the first two rows are
        // marked and left unticked, and the third is ticked.
        if (it != stored.end() && it->second > 0) {
            --it->second;
            row.duplicate = true;
            // Column -1 stands for the whole row. The note is no error, so the row stays valid.
            row.notes.push_back({ -1, messageText(kMsgImportCellDuplicate), false });
        }
        row.ticked = !row.duplicate;
    }
    if (!context.earlierImports.empty()) {
        const ImportLogEntry& last = context.earlierImports.back();
        const std::string when = QDateTime::fromSecsSinceEpoch(last.time).toString(Qt::ISODate).toStdString();
        preview.seenBefore = formatMessage(kMsgImportFileSeen, when,
            context.earlierPortfolioNames.empty() ? std::string() : context.earlierPortfolioNames.back());
    }
    matchSales(preview, context);
    return preview;
}
