/*
 * Lets the user say how a CSV file's columns, type words, dates and numbers are read, and carries
 * those choices between a CsvProfile and the widgets. showProfile fills the form and empties the
 * two tables, showPreview fills the tables from a reading, and readSettings merges what is shown
 * back into a profile. An edit only emits settingsChanged; the tables stay as they are until
 * showPreview is called again. Combo box choices are read back by index, so the order of filling a
 * box must match the order used in readSettings.
 */
#include "ui/import/import_mapping_page.h"

#include "base/messages.h"
#include "base/qstring_of.h"
#include "base/text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Kept to ASCII, as showColumns converts the labels with fromLatin1. The switch has no default, so
// a compiler that checks enum switches can point out a new field left without a label.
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

// These texts are only shown: readSettings finds the kind by the box's index, so rewording a label
// changes no mapping.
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

} // namespace

// Keeps `preview` by reference: it must outlive the page, and isComplete sees changes to it
// without being handed it again.
ImportMappingPage::ImportMappingPage(const CsvPreview& preview, QWidget* parent)
    : QWizardPage(parent)
    , preview_(preview)
{
    setTitle(u"Mapping"_s);
    setSubTitle(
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
    // The items stand in the order of DateOrder's values, since the index is cast to the enum and
    // back; "Detect" takes the place of DateOrder::Auto.
    dateOrder_->addItems({ u"Detect"_s, u"Day-month-year"_s, u"Month-day-year"_s, u"Year-month-day"_s });
    dateOrderNote_ = new QLabel;
    dateOrderNote_->setTextFormat(Qt::PlainText);
    dateOrderNote_->setWordWrap(true);
    decimal_ = new QComboBox;
    // Index 1 means the comma; readSettings takes any other index as the point.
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

    auto* layout = new QHBoxLayout(this);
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

    // currentIndexChanged also fires when code moves the index, so showProfile can emit
    // settingsChanged too.
    connect(dateOrder_, &QComboBox::currentIndexChanged, this, &ImportMappingPage::settingsChanged);
    connect(decimal_, &QComboBox::currentIndexChanged, this, &ImportMappingPage::settingsChanged);
    // editingFinished rather than textChanged: typing "0.01" asks for one new reading when the
    // field is left or Enter is pressed, not one for each key.
    connect(multiplier_, &QLineEdit::editingFinished, this, &ImportMappingPage::settingsChanged);
    connect(save, &QPushButton::clicked, this, &ImportMappingPage::saveRequested);
}

// Holds the Next button back while the date order is undecided or the reading reported a problem.
// QWizard asks again only on completeChanged, which previewChanged emits.
bool ImportMappingPage::isComplete() const
{
    return !preview_.dateOrderOpen && preview_.problem.empty();
}

void ImportMappingPage::showProfile(const CsvProfile& profile)
{
    // The tables show the old mapping; emptied, they give way to the profile's.
    columns_->setRowCount(0);
    // Both tables are emptied before the boxes below are set, because setting those can emit
    // settingsChanged at once. A readSettings called from there then finds no rows, and the old
    // mapping cannot overwrite the new profile's.
    typeWords_->setRowCount(0);
    dateOrder_->setCurrentIndex(int(profile.dateOrder));
    decimal_->setCurrentIndex(profile.decimalSymbol == ',' ? 1 : 0);
    multiplier_->setText(q(profile.priceMultiplier));
    profileName_->setText(q(profile.name));
}

void ImportMappingPage::readSettings(CsvProfile& profile) const
{
    // The tables show the columns and words of the file as last read; what they show replaces
    // the profile's entry of the same column or word, the others stay (a header read from the
    // wrong line, before the lines above it were skipped, must not wipe the mapping).
    for (int r = 0; r < columns_->rowCount(); ++r) {
        // A row without its box or name item has nothing to read and is passed over.
        auto* box = qobject_cast<QComboBox*>(columns_->cellWidget(r, 2));
        if (!box || !columns_->item(r, 0))
            continue;
        const std::string key = columns_->item(r, 0)->data(Qt::UserRole).toString().toStdString();
        // The box was filled from allFields() in order, so its index is also the index of the
        // field.
        const CsvField field = allFields()[size_t(box->currentIndex())];
        // A key starting with '#' stands for a position, not a header text, so fieldOf gets an
        // empty name and only the column number to go by.
        const bool mapped
            = profile.fieldOf(r, key.rfind('#', 0) == 0 ? std::string_view() : key) != CsvField::None;
        // A column that is unmapped both here and in the profile leaves the profile untouched. One
        // that was mapped and is now "(not imported)" goes on, so that its old entry is erased
        // below and none is added.
        if (field == CsvField::None && !mapped)
            continue;
        // Erasing before adding keeps one entry per key. Case and outer blanks do not count:
        // "Trade Date" replaces an entry " trade date ".
        std::erase_if(profile.columns,
            [&](const auto& c) { return asciiEqualsNoCase(trimBlanks(c.first), trimBlanks(key)); });
        if (field != CsvField::None)
            profile.columns.emplace_back(key, field);
    }
    for (int r = 0; r < typeWords_->rowCount(); ++r) {
        auto* box = qobject_cast<QComboBox*>(typeWords_->cellWidget(r, 1));
        const QString word = typeWords_->item(r, 0) ? typeWords_->item(r, 0)->text().trimmed() : QString();
        if (!box || word.isEmpty())
            continue;
        const std::string w = word.toStdString();
        std::erase_if(profile.typeWords, [&](const auto& t) { return asciiEqualsNoCase(t.first, w); });
        // Index 0 is "(unknown)", so the kinds start at 1: index 3 gives allKinds()[2]. A word
        // left unknown has just lost its entry and gets no new one.
        if (box->currentIndex() > 0)
            profile.typeWords.emplace_back(w, allKinds()[size_t(box->currentIndex() - 1)]);
    }
    profile.dateOrder = static_cast<DateOrder>(dateOrder_->currentIndex());
    profile.decimalSymbol = decimal_->currentIndex() == 1 ? ',' : '.';
    const std::string multiplier = multiplier_->text().trimmed().toStdString();
    // The text itself is stored, not the parsed number. It is checked with a point as decimal
    // symbol whatever the file uses, and an empty or unreadable entry becomes "1", which leaves
    // prices as they are.
    profile.priceMultiplier = parseNumberCell(multiplier, '.') ? multiplier : std::string("1");
}

void ImportMappingPage::showPreview(const CsvPreview& preview, const CsvProfile& profile)
{
    showColumns(preview, profile);
    showTypeWords(preview, profile);
}

// Makes one row per entry of preview.fields and stores in each name item the key that readSettings
// later files the column under.
void ImportMappingPage::showColumns(const CsvPreview& preview, const CsvProfile& profile)
{
    columns_->setRowCount(int(preview.fields.size()));
    for (size_t c = 0; c < preview.fields.size(); ++c) {
        const std::string header = c < preview.header.size() ? preview.header[c] : std::string();
        // Without a header row, or with a blank header, the column is known by its position
        // counted from 1: c = 2 gives "#3". The visible name differs ("Column 3"), so the key is
        // kept apart in UserRole.
        const QString key = profile.headerRow && !header.empty() ? q(header) : u"#%1"_s.arg(c + 1);
        auto* name = new QTableWidgetItem(header.empty() ? u"Column %1"_s.arg(c + 1) : q(header));
        name->setData(Qt::UserRole, key);
        name->setFlags(Qt::ItemIsEnabled);
        columns_->setItem(int(c), 0, name);
        // Takes the first cell with text, going down the rows; short rows are skipped, and the
        // value stays blank if the whole column is empty.
        QString first;
        for (const PreviewRow& row : preview.rows)
            if (c < row.cells.size() && !row.cells[c].empty()) {
                first = q(row.cells[c]);
                break;
            }
        auto* value = new QTableWidgetItem(first);
        value->setFlags(Qt::ItemIsEnabled);
        columns_->setItem(int(c), 1, value);
        auto* box = new QComboBox;
        for (CsvField f : allFields())
            box->addItem(QString::fromLatin1(fieldLabel(f)));
        const auto index
            = std::find(allFields().begin(), allFields().end(), preview.fields[c]) - allFields().begin();
        box->setCurrentIndex(int(index));
        // Connected after the index is set, so filling the table does not itself ask for another
        // reading.
        connect(box, &QComboBox::currentIndexChanged, this, &ImportMappingPage::settingsChanged);
        columns_->setCellWidget(int(c), 2, box);
    }
    columns_->resizeColumnToContents(0);
    dateOrder_->setCurrentIndex(int(profile.dateOrder));
    if (preview.dateOrderOpen)
        dateOrderNote_->setText(QString::fromUtf8(messageText(kMsgImportDateOrderOpen)));
    else if (profile.dateOrder == DateOrder::Auto)
        dateOrderNote_->setText(
            u"Detected: %1"_s.arg(QString::fromLatin1(dateOrderWords(preview.dateOrder))));
    else
        dateOrderNote_->clear();
    // Red while the order is open, the state in which isComplete holds the Next button back.
    dateOrderNote_->setStyleSheet(preview.dateOrderOpen ? u"color: #b00000;"_s : QString());
}

// Lists known words with their kind and new ones without, so the user can give a meaning to each
// word the file brings.
void ImportMappingPage::showTypeWords(const CsvPreview& preview, const CsvProfile& profile)
{
    // The profile's words, then every word of the type column that none of them matches.
    std::vector<std::pair<std::string, std::optional<RowKind>>> words;
    for (const auto& [word, kind] : profile.typeWords)
        words.emplace_back(word, kind);
    const auto typeColumn = std::find(preview.fields.begin(), preview.fields.end(), CsvField::Type);
    if (typeColumn != preview.fields.end()) {
        const size_t c = size_t(typeColumn - preview.fields.begin());
        for (const PreviewRow& row : preview.rows) {
            // Skips short rows, blank cells and words to which the profile already gives a kind.
            if (c >= row.cells.size() || row.cells[c].empty() || profile.kindOf(row.cells[c]))
                continue;
            // A new word is listed once, however many rows repeat it; nullopt marks it as having
            // no kind yet.
            if (std::none_of(
                    words.begin(), words.end(), [&](const auto& w) { return w.first == row.cells[c]; }))
                words.emplace_back(row.cells[c], std::nullopt);
        }
    }
    typeWords_->setRowCount(int(words.size()));
    for (size_t r = 0; r < words.size(); ++r) {
        typeWords_->setItem(int(r), 0, new QTableWidgetItem(q(words[r].first)));
        auto* box = new QComboBox;
        box->addItem(u"(unknown)"_s);
        for (RowKind k : allKinds())
            box->addItem(QString::fromLatin1(kindLabel(k)));
        // The reverse of readSettings' offset: a kind at place 2 of allKinds() selects index 3,
        // and a word without a kind selects 0, "(unknown)".
        box->setCurrentIndex(words[r].second
                ? int(std::find(allKinds().begin(), allKinds().end(), *words[r].second) - allKinds().begin())
                    + 1
                : 0);
        connect(box, &QComboBox::currentIndexChanged, this, &ImportMappingPage::settingsChanged);
        typeWords_->setCellWidget(int(r), 1, box);
    }
    typeWords_->resizeColumnToContents(0);
}
