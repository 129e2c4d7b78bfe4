// Importing: an export of the program, or a CSV file through a mapping profile; the profiles,
// the import log and the undoing of the last import.
#include "cli.h"

#include "base/messages.h"
#include "base/paths.h"
#include "base/qstring_of.h"
#include "base/text.h"
#include "import/csv_commit.h"
#include "import/import_undo.h"
#include "import/xml_import.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// The file's name without folder and last extension, which importCsv offers as the name of a new
// portfolio: "/tmp/trades.old.csv" gives "trades.old". A name whose only dot comes first, such as
// ".csv", is kept whole instead of becoming empty.
std::string baseName(const std::string& path)
{
    std::string name
        = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Returns the whole file or throws, so callers need not tell an empty file from one that could not
// be read.
std::string readFile(const std::string& path)
{
    std::string bytes, reason;
    if (!readWholeFile(path, bytes, reason))
        throw CommandError(FailureMessage { formatMessage(kMsgImportFileUnreadable, path), reason }.joined());
    return bytes;
}

// Turns an export into a list of steps and has the database apply them in one call. It prints the
// id and name of each portfolio that this added.
int importXml(Cli& cli, const std::string& path)
{
    const std::string bytes = readFile(path);
    std::vector<ImportStep> steps;
    XmlImportFailure failure;
    // Checked whole before the database is even opened for writing.
    if (!readExportDocument(bytes, path, steps, failure))
        throw CommandError(failure.message);
    cli.openForWriting();
    // Runs parallel to steps: results[i] belongs to steps[i], which the loop below relies on.
    std::vector<ImportStepResult> results;
    if (cli.db().applyImport(cli.conn(), steps, results) != BVDatabase::Ok)
        throw CommandError(cli.withReason(formatMessage(kMsgImportFailed, path)));
    QJsonArray json;
    // Only the steps that add a portfolio are reported; what was put into the portfolios is not
    // listed.
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].kind != ImportStep::AddPortfolio)
            continue;
        if (cli.json())
            json.append(
                QJsonObject { { u"id"_s, results[i].id }, { u"name"_s, q(results[i].portfolioName) } });
        else
            cli.out() << results[i].id << '\t' << results[i].portfolioName << '\n';
    }
    // The array is printed even when it is empty, so JSON output is always a complete document.
    if (cli.json())
        cli.printJson(json);
    return 0;
}

// The order of the tests matters. A row of kind Ignore without notes is not valid either, so it
// must be caught first or it would be called "invalid". A duplicate is named as such whether or
// not it is valid, and only a valid row that is not a duplicate gets to the question of being
// ticked.
const char* rowState(const PreviewRow& row)
{
    if (row.kind == RowKind::Ignore && row.valid == false && row.notes.empty())
        return "ignored";
    if (row.duplicate)
        return "duplicate";
    if (!row.valid)
        return "invalid";
    return row.ticked ? "import" : "skip";
}

// Shows what an import would do, for --dry-run, and changes nothing. The JSON form also carries
// the fields, encoding, delimiter and date order of the preview, which the plain form leaves out.
void printPreview(Cli& cli, const std::string& path, const CsvPreview& preview)
{
    if (cli.json()) {
        QJsonArray rows;
        for (const PreviewRow& row : preview.rows) {
            QJsonArray notes;
            // A note whose column number is negative or past the header belongs to no named
            // column, and its "column" is null. The range is tested before the header is indexed.
            for (const CellNote& n : row.notes)
                notes.append(QJsonObject { { u"column"_s,
                                               n.column >= 0 && size_t(n.column) < preview.header.size()
                                                   ? QJsonValue(q(preview.header[size_t(n.column)]))
                                                   : QJsonValue() },
                    { u"text"_s, q(n.text) }, { u"error"_s, n.error } });
            rows.append(
                QJsonObject { { u"line"_s, row.line }, { u"state"_s, QString::fromLatin1(rowState(row)) },
                    { u"kind"_s, QString::fromLatin1(kindName(row.kind)) }, { u"outcome"_s, q(row.outcome) },
                    { u"notes"_s, notes } });
        }
        QJsonArray fields;
        for (CsvField f : preview.fields)
            fields.append(QString::fromLatin1(fieldName(f)));
        // The tab delimiter is written as the word "tab", which --delimiter also accepts, instead
        // of as an invisible character.
        cli.printJson(QJsonObject { { u"file"_s, q(path) }, { u"fields"_s, fields },
            { u"encoding"_s, QString::fromLatin1(encodingName(preview.encoding)) },
            { u"delimiter"_s,
                preview.delimiter == '\t' ? u"tab"_s : QString(QChar::fromLatin1(preview.delimiter)) },
            { u"dateOrder"_s, QString::fromLatin1(dateOrderName(preview.dateOrder)) },
            { u"seenBefore"_s, q(preview.seenBefore) }, { u"problem"_s, q(preview.problem) },
            { u"rows"_s, rows } });
        return;
    }
    if (!preview.seenBefore.empty())
        cli.out() << preview.seenBefore << '\n';
    if (!preview.problem.empty())
        cli.out() << preview.problem << '\n';
    // Several notes of one row share the last column, as in "Price: first note; second note". A
    // note gets a column prefix only if that column has a name.
    for (const PreviewRow& row : preview.rows) {
        std::string notes;
        for (const CellNote& n : row.notes) {
            if (!notes.empty())
                notes += "; ";
            if (n.column >= 0 && size_t(n.column) < preview.header.size()
                && !preview.header[size_t(n.column)].empty())
                notes += preview.header[size_t(n.column)] + ": ";
            notes += n.text;
        }
        cli.out() << row.line << '\t' << rowState(row) << '\t' << row.outcome << '\t' << notes << '\n';
    }
}

// Looks among the saved profiles first and then among the presets, so a saved profile hides a
// preset of the same name. The store may be null or closed, as in a dry run without a store, and
// then only presets are found.
CsvProfile findProfile(Store* store, const std::string& name)
{
    if (store && store->isOpen())
        if (std::optional<std::string> text = store->importProfile(name)) {
            std::string reason;
            std::optional<CsvProfile> profile = profileFromText(*text, reason);
            // A saved profile that cannot be read is an error. Falling back to a preset of that
            // name would import with a mapping the user did not choose.
            if (!profile)
                throw CommandError(formatMessage(kMsgImportBadProfile, name, reason));
            // The name it was asked for by is set here, because importCsv passes profile.name on
            // to the commit.
            profile->name = name;
            return *profile;
        }
    if (const CsvProfile* preset = findPreset(name))
        return *preset;
    throw CommandError(formatMessage(kMsgImportNoProfile, name));
}

// The mapping choices of a profile, given on the command line: they change the profile named
// (or, without one, make the mapping from nothing).
struct MappingOptions {
    // An option that was not given stays empty and leaves the profile's own setting alone, which
    // is different from giving "auto".
    std::optional<std::string> delimiter, encoding, skip, header, dateOrder, decimal, multiplier;
    std::vector<std::string> columns; // HEADER=FIELD or #N=FIELD
    std::vector<std::string> typeWords; // WORD=KIND
    bool any() const
    {
        return delimiter || encoding || skip || header || dateOrder || decimal || multiplier
            || !columns.empty() || !typeWords.empty();
    }
    // The first option given, for a usage error where none belongs.
    const char* first() const
    {
        // Call this only when any() is true: the last name is the answer when no other option is
        // set, even if there are no type words. Both functions must learn of an option added to
        // this struct.
        return delimiter       ? "--delimiter"
            : encoding         ? "--encoding"
            : skip             ? "--skip"
            : header           ? "--header"
            : dateOrder        ? "--date-order"
            : decimal          ? "--decimal"
            : multiplier       ? "--multiplier"
            : !columns.empty() ? "--column"
                               : "--type-word";
    }
};

// Must run before args.finish(), like every other reading of arguments. The values are kept as
// text here and checked in applyMappingOptions.
MappingOptions readMappingOptions(Args& args)
{
    MappingOptions m;
    m.delimiter = args.option("delimiter");
    m.encoding = args.option("encoding");
    m.skip = args.option("skip");
    m.header = args.option("header");
    m.dateOrder = args.option("date-order");
    m.decimal = args.option("decimal");
    m.multiplier = args.option("multiplier");
    m.columns = args.options("column");
    m.typeWords = args.options("type-word");
    return m;
}

// As it never returns, callers can use an optional right after the test that calls it.
[[noreturn]] void badOption(const char* option, const std::string& value, const std::string& expected)
{
    throw UsageError(formatMessage(kMsgImportBadMappingOption, option, value, expected));
}

// "NAME=VALUE" split at its last '=' (a header may hold one, a field or kind never does).
std::pair<std::string, std::string> splitPair(
    const char* option, const std::string& text, const std::string& expected)
{
    // "A=B=price" gives the column "A=B" and the field "price". Text without '=' or with nothing
    // before it, such as "=price", is refused.
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0)
        badOption(option, text, expected);
    return { text.substr(0, eq), text.substr(eq + 1) };
}

// Changes the profile in place, one setting for each option given, and throws a usage error at the
// first bad value. The settings before that one are then already changed, so a profile must not be
// used after a throw; importCsv gives it up.
void applyMappingOptions(CsvProfile& p, const MappingOptions& m)
{
    if (m.delimiter) {
        const std::string& d = *m.delimiter;
        // A delimiter of 0 stands for "auto". The words "auto" and "tab" are tried before the
        // single characters, and in any letter case.
        if (asciiEqualsNoCase(d, "auto"))
            p.delimiter = 0;
        else if (asciiEqualsNoCase(d, "tab") || d == "\t")
            p.delimiter = '\t';
        else if (d.size() == 1 && isDelimiterAllowed(d[0]))
            p.delimiter = d[0];
        else
            throw UsageError(formatMessage(kMsgImportBadDelimiter, d));
    }
    if (m.encoding) {
        const std::optional<TextEncoding> e = encodingFromName(*m.encoding);
        if (!e)
            badOption("--encoding", *m.encoding, "auto, utf-8, utf-16, windows-1252");
        p.encoding = *e;
    }
    if (m.skip) {
        const std::string& s = *m.skip;
        // Limiting the text to one to four digits keeps std::stoi from throwing: it would do so
        // for empty text, and for a number too large for an int. Signs and blanks are refused too.
        if (s.empty() || s.size() > 4
            || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            badOption("--skip", s, "0-9999");
        p.skipLines = std::stoi(s);
    }
    if (m.header) {
        if (*m.header != "yes" && *m.header != "no")
            badOption("--header", *m.header, "yes, no");
        p.headerRow = *m.header == "yes";
    }
    if (m.dateOrder) {
        const std::optional<DateOrder> o = dateOrderFromName(*m.dateOrder);
        if (!o)
            badOption("--date-order", *m.dateOrder, "auto, dmy, mdy, ymd");
        p.dateOrder = *o;
    }
    if (m.decimal) {
        if (*m.decimal != "." && *m.decimal != ",")
            badOption("--decimal", *m.decimal, ". ,");
        p.decimalSymbol = (*m.decimal)[0];
    }
    if (m.multiplier) {
        // The multiplier is read with '.' whatever --decimal says, since that option describes the
        // file and not the command line. Zero and negative values are refused. The profile keeps
        // the text itself, so "0.01" stays exactly that.
        const std::optional<Decimal> value = parseNumberCell(*m.multiplier, '.');
        if (!value || value->digits == 0 || value->negative)
            badOption("--multiplier", *m.multiplier, "0.01, 1, 100");
        p.priceMultiplier = trimBlanks(*m.multiplier);
    }
    // The names for the error text come from the same list of fields that the program knows, so a
    // new field appears in it without a change here.
    std::string fields;
    for (CsvField f : allFields())
        if (f != CsvField::None)
            fields += std::string(fields.empty() ? "" : ", ") + fieldName(f);
    // The options work in the order given, and a later one for the same column wins: after
    // "Price=none" nothing is left of an earlier mapping of "price", as letter case and outer
    // blanks do not count.
    for (const std::string& c : m.columns) {
        const std::string expected = "HEADER=FIELD or #N=FIELD, FIELD: " + fields + ", none";
        auto [column, name] = splitPair("--column", c, expected);
        std::optional<CsvField> field
            = asciiEqualsNoCase(name, "none") ? CsvField::None : fieldFromName(name);
        if (!field || trimBlanks(column).empty())
            badOption("--column", c, expected);
        // The column's entry replaces the profile's; "none" leaves it unmapped.
        std::erase_if(p.columns,
            [&](const auto& e) { return asciiEqualsNoCase(trimBlanks(e.first), trimBlanks(column)); });
        // The old entry is already gone at this point, so for "none" there is nothing more to do.
        if (*field != CsvField::None)
            p.columns.emplace_back(column, *field);
    }
    std::string kinds;
    for (RowKind k : allKinds())
        kinds += std::string(kinds.empty() ? "" : ", ") + kindName(k);
    for (const std::string& t : m.typeWords) {
        const std::string expected = "WORD=KIND, KIND: " + kinds;
        auto [word, name] = splitPair("--type-word", t, expected);
        const std::optional<RowKind> kind = kindFromName(name);
        if (!kind || trimBlanks(word).empty())
            badOption("--type-word", t, expected);
        // Replaces the profile's entry for the word instead of adding a second one, so each word
        // given here has one kind.
        std::erase_if(p.typeWords, [&](const auto& e) { return asciiEqualsNoCase(e.first, word); });
        p.typeWords.emplace_back(word, *kind);
    }
}

// The options of one CSV import as given on the command line, an empty one meaning not given.
// cmdImport rejects combinations that do not go together before it passes them on.
struct CsvChoices {
    std::optional<std::string> profileName;
    std::optional<std::string> portfolio;
    std::optional<std::string> baseCurrency;
    std::optional<std::string> saveAs;
    MappingOptions mapping;
    bool dryRun = false;
};

// Goes from file to preview to commit. The bytes are read once and previewed with the profile, and
// the same preview is either printed for a dry run or handed to commitImport, so both come from
// the same steps. Everything that throws does so before or in the commit; what fails after it is
// only a warning.
int importCsv(Cli& cli, const std::string& path, const CsvChoices& choices)
{
    const std::optional<std::string>& portfolioText = choices.portfolio;
    const bool dryRun = choices.dryRun;
    std::optional<std::string> base;
    // Checked before the file is read or the database opened, as a bad currency makes the rest
    // pointless.
    if (choices.baseCurrency) {
        base = readBaseCurrency(*choices.baseCurrency);
        if (!base)
            throw CommandError(formatMessage(kMsgImportBadBaseCurrency, *choices.baseCurrency));
    }
    if (choices.saveAs && trimBlanks(*choices.saveAs).empty())
        badOption("--save-profile", *choices.saveAs, "NAME");
    const std::string bytes = readFile(path);
    // Declared out here, not in the branch below, because `store` may point to it until the
    // function ends.
    Store readOnly;
    Store* store = nullptr;
    if (dryRun) {
        // Looking changes nothing: the store is read only, when there is one.
        cli.openForReading();
        // A store that cannot be opened is no error in a dry run: `store` stays null and the
        // preview is made without it.
        if (readOnly.open(cli.dataFolder().storePath(), StoreAccess::Read).ok())
            store = &readOnly;
    } else {
        cli.openForWriting();
        // A real import insists on a store that can be written. The message tells a store file
        // that exists but is not open from one that is not there.
        if (!cli.store().isWritable())
            throw CommandError(formatMessage(kMsgImportNeedsStore,
                fileExists(cli.dataFolder().storePath())
                    ? std::string(messageText(kMsgStoreReasonNotOpen))
                    : formatMessage(kMsgCliStoreMissing, cli.dataFolder().path())));
        store = &cli.store();
    }
    CsvProfile profile;
    if (choices.profileName) {
        profile = findProfile(store, *choices.profileName);
    } else {
        // Without a named profile the mapping starts with the default type words only, and the
        // options fill in the rest.
        profile.typeWords = CsvProfile::defaultTypeWords();
        profile.name = choices.saveAs.value_or(std::string());
    }
    applyMappingOptions(profile, choices.mapping);
    // 0 means that the import makes a new portfolio; the choice of base currency below depends on
    // it.
    int32_t portfolioId = 0;
    if (portfolioText)
        portfolioId = cli.portfolio(*portfolioText).id;
    // Gathered once and used for both previews and the commit, so they all judge the rows against
    // the same state.
    const ImportContext context = gatherContext(cli.db(), cli.conn(), store, portfolioId, fileDigest(bytes));
    CsvPreview preview = buildPreview(bytes, profile, context);
    // Proposals are made only if neither the profile nor the options gave a column and the file
    // has a header to read them from. The first preview is needed to get at that header.
    if (profile.columns.empty() && profile.headerRow && !preview.header.empty()) {
        // No column given: the header's words propose them, and the user is told how.
        profile.columns = proposeColumns(preview.header);
        if (!profile.columns.empty()) {
            std::string mapped;
            for (const auto& [column, field] : profile.columns)
                mapped += (mapped.empty() ? "" : ", ") + column + "=" + fieldName(field);
            // Goes to the error stream, so that the output, which may be JSON, holds nothing but
            // the result.
            std::cerr << formatMessage(kMsgImportProposedColumns, mapped) << '\n';
            // The first preview was made without columns, so its rows are of no use once some are
            // proposed.
            preview = buildPreview(bytes, profile, context);
        }
    }
    // The preview is printed even with a problem, and the exit code 1 lets a script notice it.
    if (dryRun) {
        printPreview(cli, path, preview);
        return preview.problem.empty() ? 0 : 1;
    }
    if (!preview.problem.empty())
        throw CommandError(
            FailureMessage { formatMessage(kMsgImportFailed, path), preview.problem }.joined());
    // A file seen before is only a warning here and does not stop the import.
    if (!preview.seenBefore.empty())
        std::cerr << preview.seenBefore << '\n';
    // A new portfolio takes the base given, else the file's currency; with neither it follows
    // the locale's default, as one made with add-portfolio.
    if (portfolioId == 0 && !base)
        base = proposedBaseCurrency(preview);
    // The base currency is passed only for a new portfolio; for an existing one it is empty. The
    // commit gets the very preview checked above.
    const CsvCommitResult result = commitImport(cli.db(), cli.conn(), *store, preview, context,
        { portfolioId, baseName(path), portfolioId == 0 ? base.value_or(std::string()) : std::string() },
        path, profile.name, cli.now());
    if (!result.ok())
        throw CommandError(result.failure.joined());
    // Saved only after the commit, so a failed import leaves no profile behind. Columns proposed
    // from the header are part of it, which spares the next import the guess. If saving fails, the
    // rows are already in, so it is a warning and the exit code stays 0.
    if (choices.saveAs) {
        const std::string name = trimBlanks(*choices.saveAs);
        profile.name = name;
        if (StoreStatus saved = store->saveImportProfile(name, profileText(profile)); !saved.ok())
            std::cerr << FailureMessage { messageText(kMsgStoreChangeFailed), saved.reason }.joined() << '\n';
    }
    // For the same reason a log that could not be written is only reported.
    if (!result.logFailure.empty())
        std::cerr << FailureMessage { messageText(kMsgImportLogFailed), result.logFailure }.joined() << '\n';
    if (cli.json())
        cli.printJson(QJsonObject { { u"portfolioId"_s, result.portfolioId },
            { u"portfolio"_s, q(result.portfolioName) }, { u"added"_s, result.added },
            { u"skipped"_s, result.skipped } });
    else
        cli.out() << formatMessage(kMsgImportDone, result.added, path, result.portfolioName, result.skipped)
                  << '\n';
    return 0;
}

// Needs no database, only the store, and without one it still lists the presets.
int listProfiles(Cli& cli)
{
    Store store;
    std::vector<std::string> saved;
    if (store.open(cli.dataFolder().storePath(), StoreAccess::Read).ok())
        store.importProfileNames(saved);
    QJsonArray json;
    auto print = [&](const std::string& name, const char* kind) {
        if (cli.json())
            json.append(QJsonObject { { u"name"_s, q(name) }, { u"kind"_s, QString::fromLatin1(kind) } });
        else
            cli.out() << name << '\t' << kind << '\n';
    };
    // A name that is both a preset and saved appears twice; findProfile then takes the saved one.
    for (const CsvProfile& preset : csvPresets())
        print(preset.name, "preset");
    for (const std::string& name : saved)
        print(name, "saved");
    if (cli.json())
        cli.printJson(json);
    return 0;
}

// Lists the recorded imports, one line or JSON object each. The store is opened here for reading
// only, and the database is needed just for the portfolio names.
int printLog(Cli& cli)
{
    cli.openForReading();
    Store store;
    const StoreStatus status = store.open(cli.dataFolder().storePath(), StoreAccess::Read);
    // A missing store gets a message naming the data folder; any other failure shows the store's
    // own reason.
    if (status.failure == StoreFailure::Missing)
        throw CommandError(formatMessage(kMsgCliStoreMissing, cli.dataFolder().path()));
    if (!status.ok())
        throw CommandError(status.reason);
    std::vector<ImportLogEntry> log;
    if (StoreStatus read = store.importLog(log); !read.ok())
        throw CommandError(read.reason);
    QJsonArray json;
    for (const ImportLogEntry& e : log) {
        BVPortfolioItem p;
        // The log outlives the portfolios it names: an entry whose portfolio cannot be read is
        // still listed, with an empty name.
        const std::string portfolio
            = cli.db().getPortfolio(cli.conn(), e.portfolioId, p) == BVDatabase::Ok ? p.name : "";
        // Qt gives local time here, in the form "2024-03-01T09:30:00".
        const std::string when = QDateTime::fromSecsSinceEpoch(e.time).toString(Qt::ISODate).toStdString();
        if (cli.json())
            json.append(QJsonObject { { u"id"_s, qint64(e.id) }, { u"time"_s, q(when) },
                { u"portfolio"_s, q(portfolio) }, { u"source"_s, q(e.source) }, { u"added"_s, e.added },
                { u"skipped"_s, e.skipped }, { u"profile"_s, q(e.note) } });
        else
            cli.out() << e.id << '\t' << when << '\t' << portfolio << '\t' << e.source << '\t' << e.added
                      << '\t' << e.skipped << '\t' << e.note << '\n';
    }
    if (cli.json())
        cli.printJson(json);
    return 0;
}

// Takes back the most recent import and names its source and portfolio. It needs the store to be
// writable, as a real import does.
int undoLast(Cli& cli)
{
    cli.openForWriting();
    if (!cli.store().isWritable())
        throw CommandError(
            formatMessage(kMsgImportNeedsStore, formatMessage(kMsgCliStoreMissing, cli.dataFolder().path())));
    StoreStatus status;
    // Read before the undo, while the import is still the last one; the closing message is made
    // from it.
    const UndoInfo info = lastImportInfo(cli.db(), cli.conn(), cli.store(), status);
    if (const FailureMessage failure = undoLastImport(cli.db(), cli.conn(), cli.store());
        !failure.text.empty())
        throw CommandError(failure.joined());
    cli.out() << formatMessage(kMsgImportUndone, info.record.entry.source, info.portfolioName) << '\n';
    return 0;
}

} // namespace

// Each of the three flags is a command of its own and is tried before FILE is asked for, so none
// of them needs a file. Calling finish() in each branch, before the work starts, leaves that
// branch's other arguments unread. For a file, the extension alone chooses the importer.
int cmdImport(Cli& cli, Args& args)
{
    if (args.flag("profiles")) {
        args.finish();
        return listProfiles(cli);
    }
    if (args.flag("log")) {
        args.finish();
        return printLog(cli);
    }
    if (args.flag("undo-last")) {
        args.finish();
        return undoLast(cli);
    }
    const std::string file = args.positionalPath("FILE");
    CsvChoices c;
    c.profileName = args.option("profile");
    c.portfolio = args.option("portfolio");
    c.baseCurrency = args.option("base-currency");
    c.saveAs = args.option("save-profile");
    c.mapping = readMappingOptions(args);
    c.dryRun = args.flag("dry-run");
    args.finish();
    // Lowered, so "Trades.CSV" is taken as a CSV file.
    const std::string extension = asciiLower(fileExtension(file));
    if (extension == "xml") {
        // An export says by itself where everything goes, so the CSV options are refused, not
        // ignored. The message names the first one found; mapping.first() is reached only when the
        // others are absent, which means that mapping.any() was true.
        if (c.profileName || c.portfolio || c.dryRun || c.baseCurrency || c.saveAs || c.mapping.any())
            throw UsageError(formatMessage(kMsgCliUnexpectedArgument,
                c.profileName        ? "--profile"
                    : c.portfolio    ? "--portfolio"
                    : c.dryRun       ? "--dry-run"
                    : c.baseCurrency ? "--base-currency"
                    : c.saveAs       ? "--save-profile"
                                     : c.mapping.first()));
        return importXml(cli, file);
    }
    if (extension == "csv") {
        // A mapping comes from a profile, from the mapping options, or both.
        if (!c.profileName && !c.mapping.any())
            throw UsageError(formatMessage(kMsgCliMissingArgument, "--profile NAME (or mapping options)"));
        // An existing portfolio has its base currency already, so the option goes only with a new
        // one.
        if (c.baseCurrency && c.portfolio)
            throw UsageError(messageText(kMsgImportBaseForNewOnly));
        // A dry run has the store open for reading only, so it could not save the profile.
        if (c.saveAs && c.dryRun)
            throw UsageError(formatMessage(kMsgCliUnexpectedArgument, "--save-profile"));
        return importCsv(cli, file, c);
    }
    throw CommandError(formatMessage(kMsgImportUnknownFormat, file));
}
