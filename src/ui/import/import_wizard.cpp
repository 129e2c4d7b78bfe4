#include "ui/import/import_wizard.h"

#include "base/clock.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "base/text.h"
#include "data/bvdatabase.h"
#include "data/lists.h"
#include "store/store.h"
#include "ui/dialogs/currency_fields.h"
#include "view/holding_currencies.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

const QColor kInvalid(255, 205, 205);
const QColor kDuplicate(255, 244, 170);
const QColor kWarned(255, 228, 196);

const char* fieldLabel(CsvField field)
{
    switch (field) {
    case CsvField::None:
        return "(not imported)";
    case CsvField::Date:
        return "Date";
    case CsvField::Symbol:
        return "Symbol";
    case CsvField::Type:
        return "Type";
    case CsvField::Quantity:
        return "Quantity";
    case CsvField::Price:
        return "Price";
    case CsvField::Commission:
        return "Commission";
    case CsvField::Amount:
        return "Amount";
    case CsvField::Currency:
        return "Currency";
    case CsvField::Description:
        return "Description";
    }
    return "";
}

const char* kindLabel(RowKind kind)
{
    switch (kind) {
    case RowKind::Buy:
        return "Buy";
    case RowKind::Sell:
        return "Sell";
    case RowKind::Deposit:
        return "Cash deposit";
    case RowKind::Withdrawal:
        return "Cash withdrawal";
    case RowKind::Dividend:
        return "Dividend";
    case RowKind::Fee:
        return "Fee";
    case RowKind::Ignore:
        return "Ignore";
    }
    return "";
}

// A page whose completeness the wizard decides.
class Page : public QWizardPage {
public:
    std::function<bool()> complete;
    bool isComplete() const override { return complete ? complete() : true; }
    void changed() { emit completeChanged(); }
};

} // namespace

// ---- the preview table

ImportPreviewModel::ImportPreviewModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ImportPreviewModel::setPreview(CsvPreview* preview)
{
    beginResetModel();
    preview_ = preview;
    endResetModel();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !preview_ ? 0 : int(preview_->rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !preview_ ? 0 : kFixedColumns + int(preview_->fields.size());
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !preview_)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return u"Line"_s;
    case 1:
        return u"Import"_s;
    case 2:
        return u"Becomes"_s;
    default:
        break;
    }
    const size_t c = size_t(section - kFixedColumns);
    const QString header = c < preview_->header.size() ? qs(preview_->header[c]) : QString();
    return header.isEmpty() ? u"Column %1"_s.arg(c + 1) : header;
}

Qt::ItemFlags ImportPreviewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 1 && preview_ && preview_->rows[size_t(index.row())].valid)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!preview_ || !index.isValid())
        return {};
    const PreviewRow& row = preview_->rows[size_t(index.row())];
    const int column = index.column();
    const int cell = column - kFixedColumns;
    // The reasons of a cell, or of the row for the fixed columns.
    auto notes = [&](int noteColumn) {
        QStringList texts;
        for (const CellNote& n : row.notes)
            if (n.column == noteColumn || (noteColumn == -1 && n.column >= 0 && column == 2))
                texts << qs(n.text);
        return texts;
    };
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return row.line;
        if (column == 2) {
            // A row that cannot be imported says why (its first reason).
            if (!row.valid && row.kind != RowKind::Ignore)
                for (const CellNote& n : row.notes)
                    if (n.error)
                        return qs(n.text);
            return qs(row.outcome.empty() ? messageText(kMsgImportRowIgnored) : row.outcome);
        }
        if (cell >= 0 && size_t(cell) < row.cells.size())
            return qs(row.cells[size_t(cell)]);
        return {};
    case Qt::CheckStateRole:
        if (column == 1 && row.kind != RowKind::Ignore)
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole: {
        // The reasons quote the cells: escaped inside a rich-text tip, so a cell's "<b>" shows
        // as typed.
        const QStringList texts = notes(cell >= 0 ? cell : -1);
        if (texts.isEmpty())
            return {};
        return QVariant(u"<p style='white-space:pre'>"_s + texts.join(u'\n').toHtmlEscaped() + u"</p>"_s);
    }
    case Qt::BackgroundRole: {
        if (cell >= 0) {
            if (const CellNote* n = row.noteFor(cell))
                return n->error ? kInvalid : kWarned;
        }
        if (row.duplicate)
            return kDuplicate;
        if (!row.valid && row.kind != RowKind::Ignore && column == 2)
            return kInvalid;
        return {};
    }
    default:
        return {};
    }
}

bool ImportPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!preview_ || !index.isValid() || role != Qt::CheckStateRole || index.column() != 1)
        return false;
    PreviewRow& row = preview_->rows[size_t(index.row())];
    if (!row.valid)
        return false;
    row.ticked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index);
    emit ticksChanged();
    return true;
}

// ---- the wizard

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
    setPage(FilePage, makeFilePage());
    setPage(MappingPage, makeMappingPage());
    setPage(PreviewPage, makePreviewPage());
    setPage(CommitPage, makeCommitPage());
    setButtonText(QWizard::FinishButton, u"&Import"_s);
    resize(860, 560);
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (id == MappingPage || id == PreviewPage)
            refresh();
        if (id == CommitPage) {
            offerBaseCurrency();
            updateSummary();
        }
    });
    refresh();
}

QWizardPage* CImportWizard::makeFilePage()
{
    auto* page = new Page;
    page->setTitle(u"File"_s);
    page->setSubTitle(
        u"How the file is written: its encoding, its delimiter and the lines before its header."_s);
    auto* form = new QFormLayout;
    auto* fileLabel = new QLabel(qs(path_));
    fileLabel->setTextFormat(Qt::PlainText);
    form->addRow(u"File:"_s, fileLabel);
    profileBox_ = new QComboBox;
    profileBox_->addItem(u"(none)"_s);
    for (const CsvProfile& preset : csvPresets())
        profileBox_->addItem(qs(preset.name));
    std::vector<std::string> saved;
    context_.store.importProfileNames(saved);
    for (const std::string& name : saved)
        if (!findPreset(name))
            profileBox_->addItem(qs(name));
    auto* profileLabel = new QLabel(u"&Profile:"_s);
    profileLabel->setBuddy(profileBox_);
    form->addRow(profileLabel, profileBox_);
    // Each list with what "Detect" found beside it.
    auto withNote = [](QWidget* field, QLabel*& note, QWidget* extra = nullptr) {
        note = new QLabel;
        note->setTextFormat(Qt::PlainText);
        auto* row = new QHBoxLayout;
        row->addWidget(field);
        if (extra)
            row->addWidget(extra);
        row->addWidget(note, 1);
        return row;
    };
    encoding_ = new QComboBox;
    encoding_->addItems({ u"Detect"_s, u"UTF-8"_s, u"UTF-16"_s, u"Windows-1252"_s });
    auto* encodingLabel = new QLabel(u"&Encoding:"_s);
    encodingLabel->setBuddy(encoding_);
    form->addRow(encodingLabel, withNote(encoding_, encodingNote_));
    delimiter_ = new QComboBox;
    delimiter_->addItems({ u"Detect"_s, u"Comma ,"_s, u"Semicolon ;"_s, u"Tab"_s, u"Pipe |"_s, u"Other:"_s });
    otherDelimiter_ = new QLineEdit;
    otherDelimiter_->setMaxLength(1);
    otherDelimiter_->setFixedWidth(otherDelimiter_->fontMetrics().horizontalAdvance(u"MMM"_s) + 12);
    otherDelimiter_->setAccessibleName(u"Other delimiter"_s);
    otherDelimiter_->setEnabled(false);
    auto* delimiterLabel = new QLabel(u"&Delimiter:"_s);
    delimiterLabel->setBuddy(delimiter_);
    form->addRow(delimiterLabel, withNote(delimiter_, delimiterNote_, otherDelimiter_));
    skip_ = new QSpinBox;
    skip_->setRange(0, 999);
    auto* skipLabel = new QLabel(u"&Lines before the header:"_s);
    skipLabel->setBuddy(skip_);
    form->addRow(skipLabel, skip_);
    header_ = new QCheckBox(u"The first line after them is the &header"_s);
    header_->setChecked(true);
    form->addRow(QString(), header_);
    fileProblem_ = new QLabel;
    fileProblem_->setTextFormat(Qt::PlainText);
    fileProblem_->setWordWrap(true);
    fileProblem_->setStyleSheet(u"color: #b00000;"_s);
    fileProblem_->setVisible(false);
    fileView_ = new QPlainTextEdit;
    fileView_->setReadOnly(true);
    fileView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* undo = new QPushButton(u"&Undo Last Import..."_s);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(fileProblem_);
    layout->addWidget(new QLabel(u"The file's first lines (the header marked >):"_s));
    layout->addWidget(fileView_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(undo);
    layout->addLayout(row);

    connect(profileBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index <= 0)
            return;
        const std::string name = profileBox_->currentText().toStdString();
        if (const CsvProfile* preset = findPreset(name)) {
            applyProfile(*preset);
        } else if (std::optional<std::string> text = context_.store.importProfile(name)) {
            std::string reason;
            if (std::optional<CsvProfile> p = profileFromText(*text, reason)) {
                p->name = name;
                applyProfile(*p);
            } else {
                context_.messages.warning(formatMessage(kMsgImportBadProfile, name, reason));
            }
        }
    });
    auto reread = [this] {
        if (!filling_)
            refresh();
    };
    connect(encoding_, &QComboBox::currentIndexChanged, this, reread);
    connect(delimiter_, &QComboBox::currentIndexChanged, this, [this, reread](int index) {
        const bool other = index == delimiter_->count() - 1;
        otherDelimiter_->setEnabled(other);
        if (other && !filling_)
            otherDelimiter_->setFocus(Qt::OtherFocusReason);
        reread();
    });
    connect(otherDelimiter_, &QLineEdit::textEdited, this, reread);
    connect(skip_, &QSpinBox::valueChanged, this, reread);
    connect(header_, &QCheckBox::toggled, this, reread);
    connect(undo, &QPushButton::clicked, this, [this] {
        StoreStatus status;
        const UndoInfo info = lastImportInfo(context_.database, context_.connection, context_.store, status);
        if (!info.found) {
            context_.messages.information(messageText(kMsgImportNothingToUndo));
            return;
        }
        if (context_.messages.question(formatMessage(kMsgImportUndoQuestion, info.record.entry.source,
                                           info.portfolioName, info.record.entry.added),
                MessageSink::Answer::No)
            != MessageSink::Answer::Yes)
            return;
        const FailureMessage failure = undoLastImport(context_.database, context_.connection, context_.store);
        if (failure.text.empty())
            context_.messages.information(
                formatMessage(kMsgImportUndone, info.record.entry.source, info.portfolioName));
        else
            context_.messages.error(failure.text, failure.reason);
        refresh();
    });
    return page;
}

QWizardPage* CImportWizard::makeMappingPage()
{
    auto* page = new Page;
    page->setTitle(u"Mapping"_s);
    page->setSubTitle(
        u"What each column holds, what the type words mean, and how dates and numbers are written."_s);
    columns_ = new QTableWidget(0, 3);
    columns_->setHorizontalHeaderLabels({ u"Column"_s, u"First value"_s, u"Field"_s });
    columns_->horizontalHeader()->setStretchLastSection(true);
    columns_->verticalHeader()->hide();
    typeWords_ = new QTableWidget(0, 2);
    typeWords_->setHorizontalHeaderLabels({ u"Type word"_s, u"Means"_s });
    typeWords_->horizontalHeader()->setStretchLastSection(true);
    typeWords_->verticalHeader()->hide();
    dateOrder_ = new QComboBox;
    dateOrder_->addItems({ u"Detect"_s, u"Day-month-year"_s, u"Month-day-year"_s, u"Year-month-day"_s });
    dateOrderNote_ = new QLabel;
    dateOrderNote_->setTextFormat(Qt::PlainText);
    dateOrderNote_->setWordWrap(true);
    decimal_ = new QComboBox;
    decimal_->addItems({ u"Point  1,234.56"_s, u"Comma  1.234,56"_s });
    multiplier_ = new QLineEdit(u"1"_s);
    profileName_ = new QLineEdit;
    auto* save = new QPushButton(u"Sa&ve Profile"_s);

    auto* form = new QFormLayout;
    auto* orderLabel = new QLabel(u"Date o&rder:"_s);
    orderLabel->setBuddy(dateOrder_);
    form->addRow(orderLabel, dateOrder_);
    form->addRow(QString(), dateOrderNote_);
    auto* decimalLabel = new QLabel(u"Decimal &symbol:"_s);
    decimalLabel->setBuddy(decimal_);
    form->addRow(decimalLabel, decimal_);
    auto* multiplierLabel = new QLabel(u"Price &multiplier:"_s);
    multiplierLabel->setBuddy(multiplier_);
    form->addRow(multiplierLabel, multiplier_);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(profileName_, 1);
    saveRow->addWidget(save);
    auto* nameLabel = new QLabel(u"Profile n&ame:"_s);
    nameLabel->setBuddy(profileName_);
    form->addRow(nameLabel, saveRow);

    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* columnsLabel = new QLabel(u"&Columns:"_s);
    columnsLabel->setBuddy(columns_);
    left->addWidget(columnsLabel);
    left->addWidget(columns_, 1);
    auto* right = new QVBoxLayout;
    auto* wordsLabel = new QLabel(u"&Type words:"_s);
    wordsLabel->setBuddy(typeWords_);
    right->addWidget(wordsLabel);
    right->addWidget(typeWords_, 1);
    right->addLayout(form);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    page->complete = [this] { return !preview_.dateOrderOpen && preview_.problem.empty(); };
    auto reread = [this] {
        if (!filling_)
            refresh();
    };
    connect(dateOrder_, &QComboBox::currentIndexChanged, this, reread);
    connect(decimal_, &QComboBox::currentIndexChanged, this, reread);
    connect(multiplier_, &QLineEdit::editingFinished, this, reread);
    connect(save, &QPushButton::clicked, this, &CImportWizard::saveProfile);
    return page;
}

QWizardPage* CImportWizard::makePreviewPage()
{
    auto* page = new Page;
    page->setTitle(u"Preview"_s);
    page->setSubTitle(
        u"Every row and what it becomes. Red: a cell that cannot be read (its reason in the tip). "
        u"Yellow: likely stored already, so not ticked."_s);
    model_ = new ImportPreviewModel(this);
    previewView_ = new QTableView;
    previewView_->setModel(model_);
    previewView_->verticalHeader()->hide();
    previewView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    summary_ = new QLabel;
    summary_->setTextFormat(Qt::PlainText);
    seenBefore_ = new QLabel;
    seenBefore_->setTextFormat(Qt::PlainText);
    seenBefore_->setWordWrap(true);
    seenBefore_->setStyleSheet(u"color: #9a5b00;"_s);
    progress_ = new QProgressBar;
    progress_->setTextVisible(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(seenBefore_);
    layout->addWidget(previewView_, 1);
    layout->addWidget(progress_);
    layout->addWidget(summary_);
    page->complete = [this] {
        return preview_.problem.empty()
            && std::any_of(
                preview_.rows.begin(), preview_.rows.end(), [](const PreviewRow& r) { return r.ticked; });
    };
    connect(model_, &ImportPreviewModel::ticksChanged, this, [this, page] {
        // A buy unticked may leave a later sale without shares: match again.
        matchSales(preview_, stored_);
        model_->setPreview(&preview_);
        updateSummary();
        page->changed();
    });
    return page;
}

QWizardPage* CImportWizard::makeCommitPage()
{
    auto* page = new Page;
    page->setTitle(u"Commit"_s);
    page->setSubTitle(u"Where the rows go. The import is saved at once and recorded in the import log, from "
                      u"which it can be undone."_s);
    intoExisting_ = new QRadioButton(u"Into the p&ortfolio"_s);
    intoNew_ = new QRadioButton(u"Into a ne&w portfolio named"_s);
    portfolios_ = new QComboBox;
    newName_ = new QLineEdit;
    baseCurrency_ = newCurrencyCombo(nullptr);
    auto* baseLabel = new QLabel(u"Its base currenc&y:"_s);
    baseLabel->setBuddy(baseCurrency_);
    commitSummary_ = new QLabel;
    commitSummary_->setTextFormat(Qt::PlainText);
    commitSummary_->setWordWrap(true);
    BVPortfolioItemList list;
    context_.database.getPortfolios(context_.connection, list);
    for (int i = 0; i < list.count(); ++i) {
        portfolios_->addItem(qs(list.portfolioAt(i)->name), list.portfolioAt(i)->id);
        if (list.portfolioAt(i)->id == context_.currentPortfolio)
            portfolios_->setCurrentIndex(i);
    }
    std::string base
        = path_.substr(path_.find_last_of('/') == std::string::npos ? 0 : path_.find_last_of('/') + 1);
    if (const size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    newName_->setText(qs(base));
    if (list.count() > 0 && context_.currentPortfolio != 0)
        intoExisting_->setChecked(true);
    else
        intoNew_->setChecked(true);
    intoExisting_->setEnabled(list.count() > 0);
    auto* grid = new QFormLayout;
    grid->addRow(intoExisting_, portfolios_);
    grid->addRow(intoNew_, newName_);
    auto* baseRow = new QHBoxLayout;
    baseRow->addWidget(baseCurrency_);
    baseRow->addStretch();
    grid->addRow(baseLabel, baseRow);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(commitSummary_);
    layout->addStretch();
    page->complete = [this] { return intoExisting_->isChecked() || !newName_->text().trimmed().isEmpty(); };
    auto changed = [this, page] {
        // The stored entries depend on the target: read again against it.
        if (!filling_) {
            refresh();
            updateSummary();
        }
        page->changed();
    };
    connect(intoExisting_, &QRadioButton::toggled, this, changed);
    connect(intoNew_, &QRadioButton::toggled, baseCurrency_, &QWidget::setEnabled);
    baseCurrency_->setEnabled(intoNew_->isChecked());
    connect(baseCurrency_, &QComboBox::editTextChanged, this, [this] {
        if (!filling_)
            baseChosen_ = true;
    });
    connect(portfolios_, &QComboBox::currentIndexChanged, this, changed);
    connect(newName_, &QLineEdit::textChanged, page, &Page::changed);
    return page;
}

void CImportWizard::applyProfile(const CsvProfile& profile)
{
    filling_ = true;
    profile_ = profile;
    // The tables show the old mapping; emptied, they give way to the profile's.
    columns_->setRowCount(0);
    typeWords_->setRowCount(0);
    encoding_->setCurrentIndex(int(profile.encoding));
    static constexpr char listed[] = { 0, ',', ';', '\t', '|' };
    const auto at = std::find(std::begin(listed), std::end(listed), profile.delimiter);
    const bool other = at == std::end(listed);
    delimiter_->setCurrentIndex(other ? delimiter_->count() - 1 : int(at - std::begin(listed)));
    otherDelimiter_->setText(other ? QString(QChar::fromLatin1(profile.delimiter)) : QString());
    otherDelimiter_->setEnabled(other);
    skip_->setValue(profile.skipLines);
    header_->setChecked(profile.headerRow);
    dateOrder_->setCurrentIndex(int(profile.dateOrder));
    decimal_->setCurrentIndex(profile.decimalSymbol == ',' ? 1 : 0);
    multiplier_->setText(qs(profile.priceMultiplier));
    profileName_->setText(qs(profile.name));
    filling_ = false;
    refresh();
}

void CImportWizard::readFileSettings()
{
    profile_.encoding = static_cast<TextEncoding>(encoding_->currentIndex());
    static constexpr char delimiters[] = { 0, ',', ';', '\t', '|' };
    const int index = delimiter_->currentIndex();
    if (index < int(std::size(delimiters))) {
        profile_.delimiter = delimiters[index];
    } else {
        // "Other:" without a character that can separate cells is left to detection until one is typed.
        const QString typed = otherDelimiter_->text();
        const char c = typed.size() == 1 && typed[0].unicode() < 0x80 ? char(typed[0].unicode()) : 0;
        profile_.delimiter = isDelimiterAllowed(c) ? c : 0;
    }
    profile_.skipLines = skip_->value();
    profile_.headerRow = header_->isChecked();
}

void CImportWizard::readMappingSettings()
{
    // The tables show the columns and words of the file as last read; what they show replaces
    // the profile's entry of the same column or word, the others stay (a header read from the
    // wrong line, before the lines above it were skipped, must not wipe the mapping).
    for (int r = 0; r < columns_->rowCount(); ++r) {
        auto* box = qobject_cast<QComboBox*>(columns_->cellWidget(r, 2));
        if (!box || !columns_->item(r, 0))
            continue;
        const std::string key = columns_->item(r, 0)->data(Qt::UserRole).toString().toStdString();
        const CsvField field = allFields()[size_t(box->currentIndex())];
        const bool mapped
            = profile_.fieldOf(r, key.rfind('#', 0) == 0 ? std::string_view() : key) != CsvField::None;
        if (field == CsvField::None && !mapped)
            continue;
        std::erase_if(profile_.columns,
            [&](const auto& c) { return asciiEqualsNoCase(trimBlanks(c.first), trimBlanks(key)); });
        if (field != CsvField::None)
            profile_.columns.emplace_back(key, field);
    }
    for (int r = 0; r < typeWords_->rowCount(); ++r) {
        auto* box = qobject_cast<QComboBox*>(typeWords_->cellWidget(r, 1));
        const QString word = typeWords_->item(r, 0) ? typeWords_->item(r, 0)->text().trimmed() : QString();
        if (!box || word.isEmpty())
            continue;
        const std::string w = word.toStdString();
        std::erase_if(profile_.typeWords, [&](const auto& t) { return asciiEqualsNoCase(t.first, w); });
        if (box->currentIndex() > 0)
            profile_.typeWords.emplace_back(w, allKinds()[size_t(box->currentIndex() - 1)]);
    }
    profile_.dateOrder = static_cast<DateOrder>(dateOrder_->currentIndex());
    profile_.decimalSymbol = decimal_->currentIndex() == 1 ? ',' : '.';
    const std::string multiplier = multiplier_->text().trimmed().toStdString();
    profile_.priceMultiplier = parseNumberCell(multiplier, '.') ? multiplier : std::string("1");
}

void CImportWizard::refresh()
{
    if (filling_)
        return;
    readFileSettings();
    readMappingSettings();
    rebuildPreview();
    proposeMapping();
    filling_ = true;
    fillFileView();
    fillMapping();
    fillTypeWords();
    filling_ = false;
    if (auto* p = static_cast<Page*>(page(MappingPage)))
        p->changed();
    if (auto* p = static_cast<Page*>(page(PreviewPage)))
        p->changed();
}

void CImportWizard::rebuildPreview()
{
    const int32_t target
        = intoExisting_ && intoExisting_->isChecked() ? portfolios_->currentData().toInt() : 0;
    const std::string digest = fileDigest(bytes_);
    stored_ = gatherContext(context_.database, context_.connection, &context_.store, target, digest);
    model_->setPreview(nullptr);
    progress_->setVisible(true);
    // The window keeps drawing while a long file is read; input waits until it is done.
    preview_ = buildPreview(bytes_, profile_, stored_, [this](int done, int total) {
        rowsRead_ = done;
        progress_->setRange(0, std::max(total, 1));
        progress_->setValue(done);
        progress_->setFormat(u"Reading row %v of %m"_s);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    progress_->setVisible(false);
    model_->setPreview(&preview_);
    previewView_->resizeColumnsToContents();
    seenBefore_->setText(qs(preview_.seenBefore));
    seenBefore_->setVisible(!preview_.seenBefore.empty());
    updateSummary();
}

void CImportWizard::proposeMapping()
{
    // A file read without a profile gets the mapping its header's words suggest, once per
    // header: a mapping the user emptied by hand is not filled again.
    if (!profile_.columns.empty() || !profile_.headerRow || preview_.header.empty()
        || preview_.header == proposedFor_)
        return;
    proposedFor_ = preview_.header;
    profile_.columns = proposeColumns(preview_.header);
    if (!profile_.columns.empty())
        rebuildPreview();
}

void CImportWizard::offerBaseCurrency()
{
    // The file's currency until the user picks one.
    if (baseChosen_)
        return;
    filling_ = true;
    showCurrency(baseCurrency_, proposedBaseCurrency(preview_).value_or(defaultBaseCurrency(QLocale())));
    filling_ = false;
}

void CImportWizard::fillFileView()
{
    const bool detectEncoding = encoding_->currentIndex() == 0;
    encodingNote_->setText(
        detectEncoding ? u"Detected: %1"_s.arg(encoding_->itemText(int(preview_.encoding))) : QString());
    const bool other = delimiter_->currentIndex() == delimiter_->count() - 1;
    const QString typed = otherDelimiter_->text();
    if (other && !typed.isEmpty() && profile_.delimiter == 0) {
        delimiterNote_->setText(qs(formatMessage(kMsgImportBadDelimiter, typed.toStdString())));
        delimiterNote_->setStyleSheet(u"color: #b00000;"_s);
    } else {
        delimiterNote_->setText(delimiter_->currentIndex() == 0 || (other && typed.isEmpty())
                ? u"Detected: %1"_s.arg(qs(delimiterWords(preview_.delimiter)))
                : QString());
        delimiterNote_->setStyleSheet(QString());
    }
    fileProblem_->setText(preview_.quoteFault.kind != CsvQuoteFault::None ? qs(preview_.problem) : QString());
    fileProblem_->setVisible(preview_.quoteFault.kind != CsvQuoteFault::None);

    // The raw lines, so the lines before the header can be counted.
    const std::string text = decodeText(bytes_, profile_.encoding);
    QStringList lines;
    size_t at = 0;
    for (int n = 1; n <= 30 && at < text.size(); ++n) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool isHeader = profile_.headerRow && n == profile_.skipLines + 1;
        lines << u"%1%2  %3"_s.arg(n, 3).arg(isHeader ? u">"_s : u" "_s, qs(line));
        at = end + 1;
    }
    fileView_->setPlainText(lines.join(u'\n'));
}

void CImportWizard::fillMapping()
{
    columns_->setRowCount(int(preview_.fields.size()));
    for (size_t c = 0; c < preview_.fields.size(); ++c) {
        const std::string header = c < preview_.header.size() ? preview_.header[c] : std::string();
        const QString key = profile_.headerRow && !header.empty() ? qs(header) : u"#%1"_s.arg(c + 1);
        auto* name = new QTableWidgetItem(header.empty() ? u"Column %1"_s.arg(c + 1) : qs(header));
        name->setData(Qt::UserRole, key);
        name->setFlags(Qt::ItemIsEnabled);
        columns_->setItem(int(c), 0, name);
        QString first;
        for (const PreviewRow& row : preview_.rows)
            if (c < row.cells.size() && !row.cells[c].empty()) {
                first = qs(row.cells[c]);
                break;
            }
        auto* value = new QTableWidgetItem(first);
        value->setFlags(Qt::ItemIsEnabled);
        columns_->setItem(int(c), 1, value);
        auto* box = new QComboBox;
        for (CsvField f : allFields())
            box->addItem(QString::fromLatin1(fieldLabel(f)));
        const auto index
            = std::find(allFields().begin(), allFields().end(), preview_.fields[c]) - allFields().begin();
        box->setCurrentIndex(int(index));
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_)
                refresh();
        });
        columns_->setCellWidget(int(c), 2, box);
    }
    columns_->resizeColumnToContents(0);
    dateOrder_->setCurrentIndex(int(profile_.dateOrder));
    if (preview_.dateOrderOpen)
        dateOrderNote_->setText(QString::fromUtf8(messageText(kMsgImportDateOrderOpen)));
    else if (profile_.dateOrder == DateOrder::Auto)
        dateOrderNote_->setText(
            u"Detected: %1"_s.arg(QString::fromLatin1(dateOrderWords(preview_.dateOrder))));
    else
        dateOrderNote_->clear();
    dateOrderNote_->setStyleSheet(preview_.dateOrderOpen ? u"color: #b00000;"_s : QString());
}

void CImportWizard::fillTypeWords()
{
    // The profile's words, then every word of the type column that none of them matches.
    std::vector<std::pair<std::string, std::optional<RowKind>>> words;
    for (const auto& [word, kind] : profile_.typeWords)
        words.emplace_back(word, kind);
    const auto typeColumn = std::find(preview_.fields.begin(), preview_.fields.end(), CsvField::Type);
    if (typeColumn != preview_.fields.end()) {
        const size_t c = size_t(typeColumn - preview_.fields.begin());
        for (const PreviewRow& row : preview_.rows) {
            if (c >= row.cells.size() || row.cells[c].empty() || profile_.kindOf(row.cells[c]))
                continue;
            if (std::none_of(
                    words.begin(), words.end(), [&](const auto& w) { return w.first == row.cells[c]; }))
                words.emplace_back(row.cells[c], std::nullopt);
        }
    }
    typeWords_->setRowCount(int(words.size()));
    for (size_t r = 0; r < words.size(); ++r) {
        typeWords_->setItem(int(r), 0, new QTableWidgetItem(qs(words[r].first)));
        auto* box = new QComboBox;
        box->addItem(u"(unknown)"_s);
        for (RowKind k : allKinds())
            box->addItem(QString::fromLatin1(kindLabel(k)));
        box->setCurrentIndex(words[r].second
                ? int(std::find(allKinds().begin(), allKinds().end(), *words[r].second) - allKinds().begin())
                    + 1
                : 0);
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_)
                refresh();
        });
        typeWords_->setCellWidget(int(r), 1, box);
    }
    typeWords_->resizeColumnToContents(0);
}

void CImportWizard::updateSummary()
{
    const int rows = int(preview_.rows.size());
    const int ticked = preview_.count([](const PreviewRow& r) { return r.ticked; });
    const int invalid
        = preview_.count([](const PreviewRow& r) { return !r.valid && r.kind != RowKind::Ignore; });
    const int storedRows = preview_.count([](const PreviewRow& r) { return r.duplicate; });
    const QString text = preview_.problem.empty()
        ? u"%1 rows: %2 to import, %3 that cannot be read, %4 likely stored already."_s.arg(rows)
              .arg(ticked)
              .arg(invalid)
              .arg(storedRows)
        : qs(preview_.problem);
    if (summary_)
        summary_->setText(text);
    if (commitSummary_)
        commitSummary_->setText(text);
}

void CImportWizard::saveProfile()
{
    readFileSettings();
    readMappingSettings();
    const std::string name = profileName_->text().trimmed().toStdString();
    if (name.empty())
        return;
    const StoreStatus status = context_.store.saveImportProfile(name, profileText(profile_));
    if (!status.ok()) {
        context_.messages.error(messageText(kMsgStoreChangeFailed), status.reason);
        return;
    }
    profile_.name = name;
    filling_ = true;
    if (profileBox_->findText(qs(name)) < 0)
        profileBox_->addItem(qs(name));
    profileBox_->setCurrentIndex(profileBox_->findText(qs(name)));
    filling_ = false;
    context_.messages.information(formatMessage(kMsgImportProfileSaved, name));
}

void CImportWizard::accept()
{
    // A problem of the whole file is reported as the import's failure, below.
    if (preview_.problem.empty()
        && !std::any_of(
            preview_.rows.begin(), preview_.rows.end(), [](const PreviewRow& r) { return r.ticked; })) {
        context_.messages.warning(messageText(kMsgImportNothingChosen));
        return;
    }
    ImportTarget target;
    if (intoExisting_->isChecked()) {
        target.portfolioId = portfolios_->currentData().toInt();
    } else {
        target.newPortfolioName = newName_->text().trimmed().toStdString();
        offerBaseCurrency();
        const std::string typed = baseCurrency_->currentText().toStdString();
        const std::optional<std::string> base = readBaseCurrency(typed);
        if (!base) {
            context_.messages.warning(formatMessage(kMsgImportBadBaseCurrency, typed));
            baseCurrency_->setFocus(Qt::OtherFocusReason);
            return;
        }
        target.baseCurrency = *base;
    }
    result_ = commitImport(context_.database, context_.connection, context_.store, preview_, stored_, target,
        path_, profile_.name, context_.clock.now());
    if (!result_.ok()) {
        context_.messages.error(result_.failure.text, result_.failure.reason);
        return;
    }
    if (!result_.logFailure.empty())
        context_.messages.warning(messageText(kMsgImportLogFailed), result_.logFailure);
    context_.messages.information(
        formatMessage(kMsgImportDone, result_.added, path_, result_.portfolioName, result_.skipped));
    QWizard::accept();
}
