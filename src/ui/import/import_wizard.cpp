/*
 * Takes a CSV file, held in memory as bytes, through four pages to a single commit. Control runs
 * through refresh(): the pages' settings are read into profile_, the bytes are parsed into
 * preview_ against what the store already holds (stored_), a mapping may be proposed, and the
 * pages are filled from the result. filling_ marks the stretches where the wizard itself changes
 * the pages, so that their signals do not start another reading. accept() commits preview_ and
 * stored_ as the last reading and the user's ticks left them, without parsing again.
 */
#include "ui/import/import_wizard.h"

#include "base/clock.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "import/sale_matching.h"
#include "store/store.h"
#include "ui/import/import_commit_page.h"
#include "ui/import/import_file_page.h"
#include "ui/import/import_mapping_page.h"
#include "ui/import/import_preview_page.h"
#include "view/holding_currencies.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

CImportWizard::CImportWizard(
    const ImportWizardContext& context, const std::string& path, std::string bytes, QWidget* parent)
    : QWizard(parent)
    , context_(context)
    , path_(path)
    , bytes_(std::move(bytes))
{
    setWindowTitle(u"Import CSV File"_s);
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    profile_.typeWords = CsvProfile::defaultTypeWords();
    filePage_ = new ImportFilePage(context_, path_);
    mappingPage_ = new ImportMappingPage(preview_);
    previewPage_ = new ImportPreviewPage(preview_);
    commitPage_ = new ImportCommitPage(context_, path_);
    // QWizard goes on to the next higher id unless a page decides otherwise, so the order of
    // PageId, not the order of these calls, is what the user walks through.
    setPage(FilePage, filePage_);
    setPage(MappingPage, mappingPage_);
    setPage(PreviewPage, previewPage_);
    setPage(CommitPage, commitPage_);
    setButtonText(QWizard::FinishButton, u"&Import"_s);
    resize(860, 560);

    // A setting of a page changed by the user: read the file again under it.
    auto reread = [this] {
        if (!filling_)
            refresh();
    };
    connect(filePage_, &ImportFilePage::settingsChanged, this, reread);
    connect(filePage_, &ImportFilePage::profileChosen, this, &CImportWizard::applyProfile);
    // An undone import changes what the store holds, so the context behind the duplicate marks has
    // to be gathered again.
    connect(filePage_, &ImportFilePage::importUndone, this, &CImportWizard::refresh);
    connect(mappingPage_, &ImportMappingPage::settingsChanged, this, reread);
    connect(mappingPage_, &ImportMappingPage::saveRequested, this, &CImportWizard::saveProfile);
    // The ticks live in the rows of preview_, which a new reading replaces, so a tick only matches
    // the sales again.
    connect(previewPage_, &ImportPreviewPage::ticksChanged, this, &CImportWizard::rematchSales);
    // The target portfolio is an input of gatherContext(), so another target needs a new reading
    // and not just a new summary.
    connect(commitPage_, &ImportCommitPage::targetChanged, this, [this] {
        if (!filling_) {
            refresh();
            updateSummary();
        }
    });
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (id == MappingPage || id == PreviewPage)
            refresh();
        // No refresh here: it would build the rows anew and lose the ticks made on the preview
        // page.
        if (id == CommitPage) {
            offerBaseCurrency();
            updateSummary();
        }
    });
    // Comes last because refresh() uses all four pages.
    refresh();
}

QComboBox* CImportWizard::profileBox() const
{
    return filePage_->profileBox();
}
QSpinBox* CImportWizard::skipBox() const
{
    return filePage_->skipBox();
}
QComboBox* CImportWizard::dateOrderBox() const
{
    return mappingPage_->dateOrderBox();
}
QComboBox* CImportWizard::decimalBox() const
{
    return mappingPage_->decimalBox();
}
QComboBox* CImportWizard::encodingBox() const
{
    return filePage_->encodingBox();
}
QComboBox* CImportWizard::delimiterBox() const
{
    return filePage_->delimiterBox();
}
QLineEdit* CImportWizard::otherDelimiterEdit() const
{
    return filePage_->otherDelimiterEdit();
}
QLabel* CImportWizard::encodingNote() const
{
    return filePage_->encodingNote();
}
QLabel* CImportWizard::delimiterNote() const
{
    return filePage_->delimiterNote();
}
QLabel* CImportWizard::fileProblem() const
{
    return filePage_->fileProblem();
}
QTableWidget* CImportWizard::typeWordTable() const
{
    return mappingPage_->typeWordTable();
}
QTableWidget* CImportWizard::columnTable() const
{
    return mappingPage_->columnTable();
}
QTableView* CImportWizard::previewView() const
{
    return previewPage_->previewView();
}
ImportPreviewModel* CImportWizard::previewModel() const
{
    return previewPage_->previewModel();
}
QLabel* CImportWizard::previewSummary() const
{
    return previewPage_->previewSummary();
}
QRadioButton* CImportWizard::newPortfolioButton() const
{
    return commitPage_->newPortfolioButton();
}
QLineEdit* CImportWizard::newPortfolioName() const
{
    return commitPage_->newPortfolioNameEdit();
}
QComboBox* CImportWizard::baseCurrencyBox() const
{
    return commitPage_->baseCurrencyBox();
}
QComboBox* CImportWizard::portfolioBox() const
{
    return commitPage_->portfolioBox();
}
QLineEdit* CImportWizard::profileNameEdit() const
{
    return mappingPage_->profileNameEdit();
}

// Both pages must show the profile before refresh(), which reads the pages back into profile_:
// otherwise their old settings would overwrite the chosen profile. filling_ covers both calls, so
// no reading starts while one page shows the new profile and the other still the old one.
void CImportWizard::applyProfile(const CsvProfile& profile)
{
    filling_ = true;
    profile_ = profile;
    filePage_->showProfile(profile);
    mappingPage_->showProfile(profile);
    filling_ = false;
    refresh();
}

void CImportWizard::readSettings()
{
    filePage_->readSettings(profile_);
    mappingPage_->readSettings(profile_);
}

void CImportWizard::refresh()
{
    if (filling_)
        return;
    readSettings();
    rebuildPreview();
    // Needs the header that the reading above found, and must come before the pages are filled, so
    // that they show the proposed columns.
    proposeMapping();
    filling_ = true;
    filePage_->showPreview(preview_, profile_, bytes_);
    mappingPage_->showPreview(preview_, profile_);
    filling_ = false;
    mappingPage_->previewChanged();
    previewPage_->previewChanged();
}

void CImportWizard::rebuildPreview()
{
    const int32_t target = commitPage_->targetPortfolio();
    // Taken from the raw bytes, so it stays the same whatever encoding, delimiter or mapping is
    // set.
    const std::string digest = fileDigest(bytes_);
    // Kept beside preview_ because rematchSales() and accept() use the two together: both must
    // come from the same reading.
    stored_ = gatherContext(context_.database, context_.connection, &context_.store, target, digest);
    previewPage_->startReading();
    // The window keeps drawing while a long file is read; input waits until it is done.
    preview_ = buildPreview(bytes_, profile_, stored_, [this](int done, int total) {
        // preview_ is assigned only when buildPreview() returns, so anything drawn from these
        // calls still finds the previous preview in it.
        rowsRead_ = done;
        previewPage_->showProgress(done, total);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    previewPage_->showPreview();
    updateSummary();
}

void CImportWizard::proposeMapping()
{
    // A file read without a profile gets the mapping its header's words suggest, once per
    // header: a mapping the user emptied by hand is not filled again.
    if (!profile_.columns.empty() || !profile_.headerRow || preview_.header.empty()
        || preview_.header == proposedFor_)
        return;
    // Noted before the proposal, so a header whose words suggest nothing is not tried at every
    // refresh. Only the last header is kept: with the mapping still empty, going from header A to
    // B and back to A proposes for A again.
    proposedFor_ = preview_.header;
    profile_.columns = proposeColumns(preview_.header);
    // The rows were read without columns, so they are read a second time under the proposed ones.
    if (!profile_.columns.empty())
        rebuildPreview();
}

void CImportWizard::rematchSales()
{
    // A buy unticked may leave a later sale without shares: match again.
    matchSales(preview_, stored_);
    previewPage_->showRowsAgain();
    updateSummary();
    previewPage_->previewChanged();
}

void CImportWizard::offerBaseCurrency()
{
    // The file's currency until the user picks one.
    commitPage_->offerBaseCurrency(proposedBaseCurrency(preview_).value_or(defaultBaseCurrency(QLocale())));
}

// The counts overlap and need not add up to the total. Of 10 rows with 6 ticked, 1 unreadable, 2
// duplicates and 1 ignored, the text gives 6, 1 and 2; ticking one duplicate makes it 7, 1 and 2,
// as that row then counts twice.
void CImportWizard::updateSummary()
{
    const int rows = int(preview_.rows.size());
    const int ticked = preview_.count([](const PreviewRow& r) { return r.ticked; });
    const int invalid
        = preview_.count([](const PreviewRow& r) { return !r.valid && r.kind != RowKind::Ignore; });
    const int storedRows = preview_.count([](const PreviewRow& r) { return r.duplicate; });
    // A problem of the whole file replaces the counts. Each arg() fills the lowest-numbered place
    // left, so the calls must keep the order of %1 to %4.
    const QString text = preview_.problem.empty()
        ? u"%1 rows: %2 to import, %3 that cannot be read, %4 likely stored already."_s.arg(rows)
              .arg(ticked)
              .arg(invalid)
              .arg(storedRows)
        : QString::fromStdString(preview_.problem);
    previewPage_->showSummary(text);
    commitPage_->showSummary(text);
}

void CImportWizard::saveProfile()
{
    // The pages may hold changes that profile_ does not have yet; what gets saved is what they
    // show now.
    readSettings();
    const std::string name = mappingPage_->profileNameEdit()->text().trimmed().toStdString();
    if (name.empty())
        return;
    const StoreStatus status = context_.store.saveImportProfile(name, profileText(profile_));
    if (!status.ok()) {
        context_.messages.error(messageText(kMsgStoreChangeFailed), status.reason);
        return;
    }
    // Set only once the store has accepted the profile, since accept() hands this name to
    // commitImport().
    profile_.name = name;
    filling_ = true;
    filePage_->showSavedProfile(QString::fromStdString(name));
    filling_ = false;
    context_.messages.information(formatMessage(kMsgImportProfileSaved, name));
}

// Each early return leaves the wizard open so that the user can correct the input; only
// QWizard::accept() at the end closes it.
void CImportWizard::accept()
{
    // A problem of the whole file is reported as the import's failure, below.
    if (preview_.problem.empty()
        && !std::any_of(
            preview_.rows.begin(), preview_.rows.end(), [](const PreviewRow& r) { return r.ticked; })) {
        context_.messages.warning(messageText(kMsgImportNothingChosen));
        return;
    }
    // Either the id of an existing portfolio is filled in, or a name and base currency for a new
    // one.
    ImportTarget target;
    if (commitPage_->intoExisting()) {
        target.portfolioId = commitPage_->targetPortfolio();
    } else {
        target.newPortfolioName = commitPage_->newPortfolioName();
        // Offered again before the text is read, so that the proposal rests on the current
        // preview.
        offerBaseCurrency();
        const std::string typed = commitPage_->baseCurrencyText();
        const std::optional<std::string> base = readBaseCurrency(typed);
        if (!base) {
            context_.messages.warning(formatMessage(kMsgImportBadBaseCurrency, typed));
            commitPage_->focusBaseCurrency();
            return;
        }
        target.baseCurrency = *base;
    }
    // Kept in a member even when the commit fails, so result() can be asked for the failure
    // afterwards.
    result_ = commitImport(context_.database, context_.connection, context_.store, preview_, stored_, target,
        path_, profile_.name, context_.clock.now());
    if (!result_.ok()) {
        context_.messages.error(result_.failure.text, result_.failure.reason);
        return;
    }
    // A failed log entry does not make the import a failure: the warning comes first, then the
    // usual report, and the wizard closes.
    if (!result_.logFailure.empty())
        context_.messages.warning(messageText(kMsgImportLogFailed), result_.logFailure);
    context_.messages.information(
        formatMessage(kMsgImportDone, result_.added, path_, result_.portfolioName, result_.skipped));
    QWizard::accept();
}
