/*
 * Edits the part of a CSV profile that says how the file is read, and shows the file's first lines
 * under those settings. Data runs both ways: showProfile() writes a profile into the fields, a
 * change of a field emits settingsChanged, readSettings() copies the fields back into a profile,
 * and showPreview() puts what was detected beside them. While showing_ is set, the page is
 * changing its own fields, so the profile list does not load anything and the focus stays put. The
 * page can also undo the last import, after a question.
 */
#include "ui/import/import_file_page.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "base/qstring_of.h"
#include "import/import_undo.h"
#include "store/store.h"
#include "ui/import/import_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// The delimiters of the list before "Other:"; 0 is "Detect".
constexpr char kListedDelimiters[] = { 0, ',', ';', '\t', '|' };

} // namespace

// The signals are connected at the end, so filling the lists and setting the defaults does not
// emit settingsChanged or load a profile.
ImportFilePage::ImportFilePage(const ImportWizardContext& context, const std::string& path, QWidget* parent)
    : QWizardPage(parent)
    , context_(context)
{
    setTitle(u"File"_s);
    setSubTitle(u"How the file is written: its encoding, its delimiter and the lines before its header."_s);
    auto* form = new QFormLayout;
    auto* fileLabel = new QLabel(q(path));
    fileLabel->setTextFormat(Qt::PlainText);
    form->addRow(u"File:"_s, fileLabel);
    profileBox_ = new QComboBox;
    // Row 0 stands for no profile, and chooseProfile() passes over it.
    profileBox_->addItem(u"(none)"_s);
    for (const CsvProfile& preset : csvPresets())
        profileBox_->addItem(q(preset.name));
    std::vector<std::string> saved;
    context_.store.importProfileNames(saved);
    // A saved profile that shares a preset's name is left out: chooseProfile() looks among the
    // presets first, so its row would give the preset.
    for (const std::string& name : saved)
        if (!findPreset(name))
            profileBox_->addItem(q(name));
    auto* profileLabel = new QLabel(u"&Profile:"_s);
    profileLabel->setBuddy(profileBox_);
    form->addRow(profileLabel, profileBox_);
    // Each list with what "Detect" found beside it.
    auto withNote = [](QWidget* field, QLabel*& note, QWidget* extra = nullptr) {
        // `note` refers to the page's own member, so the label made here is the one showPreview()
        // writes to later.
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
    // The row number is used as the TextEncoding value in showProfile(), readSettings() and
    // showPreview(), so this order has to match the enum.
    encoding_->addItems({ u"Detect"_s, u"UTF-8"_s, u"UTF-16"_s, u"Windows-1252"_s });
    auto* encodingLabel = new QLabel(u"&Encoding:"_s);
    encodingLabel->setBuddy(encoding_);
    form->addRow(encodingLabel, withNote(encoding_, encodingNote_));
    delimiter_ = new QComboBox;
    // The first five rows match kListedDelimiters by position, and "Other:" is found as the last
    // row. A new delimiter therefore goes before "Other:" here and at the same position in the
    // array.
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
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fileProblem_);
    layout->addWidget(new QLabel(u"The file's first lines (the header marked >):"_s));
    layout->addWidget(fileView_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(undo);
    layout->addLayout(row);

    connect(profileBox_, &QComboBox::currentIndexChanged, this, &ImportFilePage::chooseProfile);
    connect(encoding_, &QComboBox::currentIndexChanged, this, &ImportFilePage::settingsChanged);
    connect(delimiter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool other = index == delimiter_->count() - 1;
        otherDelimiter_->setEnabled(other);
        // The focus moves only when the user picks "Other:", not when showProfile() selects that
        // row.
        if (other && !showing_)
            otherDelimiter_->setFocus(Qt::OtherFocusReason);
        emit settingsChanged();
    });
    // textEdited comes only for the user's typing, so the setText() in showProfile() does not emit
    // settingsChanged through this field.
    connect(otherDelimiter_, &QLineEdit::textEdited, this, &ImportFilePage::settingsChanged);
    connect(skip_, &QSpinBox::valueChanged, this, &ImportFilePage::settingsChanged);
    connect(header_, &QCheckBox::toggled, this, &ImportFilePage::settingsChanged);
    connect(undo, &QPushButton::clicked, this, &ImportFilePage::undoLastImportAsked);
}

void ImportFilePage::chooseProfile(int index)
{
    // Going back to "(none)" leaves the fields as they are. With showing_ set, the row was
    // selected by showSavedProfile(), and loading the profile again would be wrong.
    if (showing_ || index <= 0)
        return;
    const std::string name = profileBox_->currentText().toStdString();
    // The fields are not filled here: the profile goes out by signal. A saved text that cannot be
    // parsed gives a warning with the reason and no signal, so the current settings stay.
    if (const CsvProfile* preset = findPreset(name)) {
        emit profileChosen(*preset);
    } else if (std::optional<std::string> text = context_.store.importProfile(name)) {
        std::string reason;
        if (std::optional<CsvProfile> p = profileFromText(*text, reason)) {
            // The name in the list wins over any name that came with the stored text.
            p->name = name;
            emit profileChosen(*p);
        } else {
            context_.messages.warning(formatMessage(kMsgImportBadProfile, name, reason));
        }
    }
}

void ImportFilePage::undoLastImportAsked()
{
    StoreStatus status;
    // Read before the undo, because the question and the closing message both need the source and
    // the portfolio's name.
    const UndoInfo info = lastImportInfo(context_.database, context_.connection, context_.store, status);
    if (!info.found) {
        context_.messages.information(messageText(kMsgImportNothingToUndo));
        return;
    }
    // Any answer but Yes leaves the import in place.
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
    // Emitted after a failed undo as well, so a receiver cannot take it as proof that the import
    // is gone.
    emit importUndone();
}

void ImportFilePage::showProfile(const CsvProfile& profile)
{
    // showing_ does not hold back settingsChanged: it can be emitted at several of the steps
    // below, while some fields still have their earlier values.
    showing_ = true;
    encoding_->setCurrentIndex(int(profile.encoding));
    // The position in the array is the row: ';' is at 2 and selects "Semicolon", and 0 is at 0 and
    // selects "Detect". A ':' is not listed, so the search reaches the end, the last row is
    // selected and ':' goes into the field beside it.
    const auto at = std::find(std::begin(kListedDelimiters), std::end(kListedDelimiters), profile.delimiter);
    const bool other = at == std::end(kListedDelimiters);
    delimiter_->setCurrentIndex(other ? delimiter_->count() - 1 : int(at - std::begin(kListedDelimiters)));
    otherDelimiter_->setText(other ? QString(QChar::fromLatin1(profile.delimiter)) : QString());
    otherDelimiter_->setEnabled(other);
    skip_->setValue(profile.skipLines);
    header_->setChecked(profile.headerRow);
    showing_ = false;
}

void ImportFilePage::readSettings(CsvProfile& profile) const
{
    profile.encoding = static_cast<TextEncoding>(encoding_->currentIndex());
    const int index = delimiter_->currentIndex();
    // The array has five entries, so rows 0 to 4 are looked up in it and row 5 is "Other:".
    if (index < int(std::size(kListedDelimiters))) {
        profile.delimiter = kListedDelimiters[index];
    } else {
        // "Other:" without a character that can separate cells is left to detection until one is typed.
        const QString typed = otherDelimiter_->text();
        // A delimiter is a single byte, so only one ASCII character is accepted. A typed "é" gives
        // 0, the same as an empty field, and showPreview() tells the two apart by looking at the
        // typed text.
        const char c = typed.size() == 1 && typed[0].unicode() < 0x80 ? char(typed[0].unicode()) : 0;
        profile.delimiter = isDelimiterAllowed(c) ? c : 0;
    }
    profile.skipLines = skip_->value();
    profile.headerRow = header_->isChecked();
}

void ImportFilePage::showPreview(
    const CsvPreview& preview, const CsvProfile& profile, const std::string& bytes)
{
    const bool detectEncoding = encoding_->currentIndex() == 0;
    // The encoding found is itself a row of the list, so its label is reused: a value of 1 reads
    // "Detected: UTF-8".
    encodingNote_->setText(
        detectEncoding ? u"Detected: %1"_s.arg(encoding_->itemText(int(preview.encoding))) : QString());
    const bool other = delimiter_->currentIndex() == delimiter_->count() - 1;
    const QString typed = otherDelimiter_->text();
    // A character was typed but the profile has no delimiter, which is how readSettings() leaves
    // one it refused. This relies on `profile` having been filled from the current fields.
    if (other && !typed.isEmpty() && profile.delimiter == 0) {
        delimiterNote_->setText(q(formatMessage(kMsgImportBadDelimiter, typed.toStdString())));
        delimiterNote_->setStyleSheet(u"color: #b00000;"_s);
    } else {
        // An empty "Other:" field counts as detection too, so the delimiter found is shown for it
        // as well.
        delimiterNote_->setText(delimiter_->currentIndex() == 0 || (other && typed.isEmpty())
                ? u"Detected: %1"_s.arg(q(delimiterWords(preview.delimiter)))
                : QString());
        // The same label serves both cases, so the red of an earlier refusal has to be taken off.
        delimiterNote_->setStyleSheet(QString());
    }
    fileProblem_->setText(preview.quoteFault.kind != CsvQuoteFault::None ? q(preview.problem) : QString());
    fileProblem_->setVisible(preview.quoteFault.kind != CsvQuoteFault::None);

    // The raw lines, so the lines before the header can be counted.
    const std::string text = decodeText(bytes, profile.encoding);
    QStringList lines;
    size_t at = 0;
    for (int n = 1; n <= 30 && at < text.size(); ++n) {
        size_t end = text.find('\n', at);
        // The last line may lack a line feed. Its end is then the size of the text, and the step
        // past it ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // Lines ending in CR LF would otherwise keep the CR in the view.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool isHeader = profile.headerRow && n == profile.skipLines + 1;
        // The mark and the line go in through one arg() call, which replaces both places at once.
        // In a chain of calls, a "%3" within the file's own text could be taken for a place to
        // fill.
        lines << u"%1%2  %3"_s.arg(n, 3).arg(isHeader ? u">"_s : u" "_s, q(line));
        at = end + 1;
    }
    fileView_->setPlainText(lines.join(u'\n'));
}

void ImportFilePage::showSavedProfile(const QString& name)
{
    // Selecting the row would otherwise run chooseProfile() and load the profile again. The name
    // is added only when it is not listed yet, so saving under a known name makes no second row.
    showing_ = true;
    if (profileBox_->findText(name) < 0)
        profileBox_->addItem(name);
    profileBox_->setCurrentIndex(profileBox_->findText(name));
    showing_ = false;
}
