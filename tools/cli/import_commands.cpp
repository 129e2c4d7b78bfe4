// Importing: an export of the program, or a CSV file through a mapping profile; the profiles,
// the import log and the undoing of the last import.
#include "cli.h"

#include "base/messages.h"
#include "base/paths.h"
#include "base/text.h"
#include "data/xml_import.h"
#include "exchange/csv_import.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string baseName(const std::string& path)
{
    std::string name
        = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string readFile(const std::string& path)
{
    std::string bytes, reason;
    if (!readWholeFile(path, bytes, reason))
        throw CommandError(FailureMessage { formatMessage(kMsgImportFileUnreadable, path), reason }.joined());
    return bytes;
}

int importXml(Cli& cli, const std::string& path)
{
    const std::string bytes = readFile(path);
    std::vector<ImportStep> steps;
    XmlImportFailure failure;
    // Checked whole before the database is even opened for writing.
    if (!readExportDocument(bytes, path, steps, failure))
        throw CommandError(failure.message);
    cli.openForWriting();
    std::vector<ImportStepResult> results;
    if (cli.db().applyImport(cli.conn(), steps, results) != BVDatabase::Ok)
        throw CommandError(cli.withReason(formatMessage(kMsgImportFailed, path)));
    QJsonArray json;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].kind != ImportStep::AddPortfolio)
            continue;
        if (cli.json())
            json.append(
                QJsonObject { { u"id"_s, results[i].id }, { u"name"_s, q(results[i].portfolioName) } });
        else
            cli.out() << results[i].id << '\t' << results[i].portfolioName << '\n';
    }
    if (cli.json())
        cli.printJson(json);
    return 0;
}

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

void printPreview(Cli& cli, const std::string& path, const CsvPreview& preview)
{
    if (cli.json()) {
        QJsonArray rows;
        for (const PreviewRow& row : preview.rows) {
            QJsonArray notes;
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
        cli.printJson(QJsonObject { { u"file"_s, q(path) },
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

CsvProfile findProfile(Store* store, const std::string& name)
{
    if (store && store->isOpen())
        if (std::optional<std::string> text = store->importProfile(name)) {
            std::string reason;
            std::optional<CsvProfile> profile = profileFromText(*text, reason);
            if (!profile)
                throw CommandError(formatMessage(kMsgImportBadProfile, name, reason));
            profile->name = name;
            return *profile;
        }
    if (const CsvProfile* preset = findPreset(name))
        return *preset;
    throw CommandError(formatMessage(kMsgImportNoProfile, name));
}

int importCsv(Cli& cli, const std::string& path, const std::string& profileName,
    const std::optional<std::string>& portfolioText, bool dryRun)
{
    const std::string bytes = readFile(path);
    Store readOnly;
    Store* store = nullptr;
    if (dryRun) {
        // Looking changes nothing: the store is read only, when there is one.
        cli.openForReading();
        if (readOnly.open(cli.dataFolder().storePath(), StoreAccess::Read).ok())
            store = &readOnly;
    } else {
        cli.openForWriting();
        if (!cli.store().isWritable())
            throw CommandError(formatMessage(kMsgImportNeedsStore,
                fileExists(cli.dataFolder().storePath())
                    ? std::string(messageText(kMsgStoreReasonNotOpen))
                    : formatMessage(kMsgCliStoreMissing, cli.dataFolder().path())));
        store = &cli.store();
    }
    const CsvProfile profile = findProfile(store, profileName);
    int32_t portfolioId = 0;
    if (portfolioText)
        portfolioId = cli.portfolio(*portfolioText).id;
    const ImportContext context = gatherContext(cli.db(), cli.conn(), store, portfolioId, fileDigest(bytes));
    const CsvPreview preview = buildPreview(bytes, profile, context);
    if (dryRun) {
        printPreview(cli, path, preview);
        return preview.problem.empty() ? 0 : 1;
    }
    if (!preview.problem.empty())
        throw CommandError(
            FailureMessage { formatMessage(kMsgImportFailed, path), preview.problem }.joined());
    if (!preview.seenBefore.empty())
        std::cerr << preview.seenBefore << '\n';
    const CsvCommitResult result = commitImport(cli.db(), cli.conn(), *store, preview, context,
        { portfolioId, baseName(path) }, path, profile.name, cli.now());
    if (!result.ok())
        throw CommandError(result.failure.joined());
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
    for (const CsvProfile& preset : csvPresets())
        print(preset.name, "preset");
    for (const std::string& name : saved)
        print(name, "saved");
    if (cli.json())
        cli.printJson(json);
    return 0;
}

int printLog(Cli& cli)
{
    cli.openForReading();
    Store store;
    const StoreStatus status = store.open(cli.dataFolder().storePath(), StoreAccess::Read);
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
        const std::string portfolio
            = cli.db().getPortfolio(cli.conn(), e.portfolioId, p) == BVDatabase::Ok ? p.name : "";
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

int undoLast(Cli& cli)
{
    cli.openForWriting();
    if (!cli.store().isWritable())
        throw CommandError(
            formatMessage(kMsgImportNeedsStore, formatMessage(kMsgCliStoreMissing, cli.dataFolder().path())));
    StoreStatus status;
    const UndoInfo info = lastImportInfo(cli.db(), cli.conn(), cli.store(), status);
    if (const FailureMessage failure = undoLastImport(cli.db(), cli.conn(), cli.store());
        !failure.text.empty())
        throw CommandError(failure.joined());
    cli.out() << formatMessage(kMsgImportUndone, info.record.entry.source, info.portfolioName) << '\n';
    return 0;
}

} // namespace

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
    const std::optional<std::string> profile = args.option("profile");
    const std::optional<std::string> portfolio = args.option("portfolio");
    const bool dryRun = args.flag("dry-run");
    args.finish();
    const std::string extension = asciiLower(fileExtension(file));
    if (extension == "xml") {
        if (profile || portfolio || dryRun)
            throw UsageError(formatMessage(kMsgCliUnexpectedArgument,
                profile         ? "--profile"
                    : portfolio ? "--portfolio"
                                : "--dry-run"));
        return importXml(cli, file);
    }
    if (extension == "csv") {
        if (!profile)
            throw UsageError(formatMessage(kMsgCliMissingArgument, "--profile NAME"));
        return importCsv(cli, file, *profile, portfolio, dryRun);
    }
    throw CommandError(formatMessage(kMsgImportUnknownFormat, file));
}
