/*
 * Runs a security lookup from a modal dialog and lists the matches as symbol, name and exchange.
 * find() checks the search text, locks the inputs through setBusy() and calls a SymbolFinder that
 * lives on its own stack frame, so it returns only when the lookup is over. Meanwhile onProgress()
 * receives percentages, and cancel() reaches the running lookup through finder_. The shared guard
 * is busy_: find(), setCategory(), reject(), closeEvent() and double clicks test it, because
 * events can arrive while find() is still on the stack.
 */
#include "ui/research/symbol_finder_dialog.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "market/symbol_finder.h"
#include "ui/common/wait_cursor.h"
#include "ui/widgets/fields.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Texts whose search takes the service through very many result pages.
const char* const kCommonPhrases[]
    = { "AMERICA", "BANK", "COMPANY", "CORP", "FUND", "INC", "LTD", "NATIONAL", "NEW" };

} // namespace

CDlgSymbolFinder::CDlgSymbolFinder(MessageSink& sink, const ServiceSettings& services, QWidget* parent)
    : QDialog(parent)
    , sink_(sink)
    , services_(services)
{
    setWindowTitle(QStringLiteral("Symbol Finder"));
    setWindowModality(Qt::ApplicationModal);

    auto* group = new QGroupBox(QStringLiteral("Find"), this);
    auto* radios = new QHBoxLayout;
    const QString names[] = { QStringLiteral("Stock"), QStringLiteral("Mutual fund"), QStringLiteral("ETF"),
        QStringLiteral("Futures"), QStringLiteral("Index") };
    for (int i = 0; i < 5; ++i) {
        categories_[i] = new QRadioButton(names[i], group);
        radios->addWidget(categories_[i]);
        connect(categories_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                setCategory(i);
        });
    }
    radios->addStretch();
    auto* searchLabel = new QLabel(QStringLiteral("&Search for:"), group);
    search_ = new QLineEdit(group);
    makeUpperCase(search_);
    searchLabel->setBuddy(search_);
    find_ = new QPushButton(QStringLiteral("&Find"), group);
    find_->setDefault(true);
    worldwide_ = new QCheckBox(QStringLiteral("Search &worldwide markets"), group);
    auto* groupGrid = new QGridLayout(group);
    groupGrid->addLayout(radios, 0, 0, 1, 3);
    groupGrid->addWidget(searchLabel, 1, 0);
    groupGrid->addWidget(search_, 1, 1);
    groupGrid->addWidget(find_, 1, 2);
    groupGrid->addWidget(worldwide_, 2, 1);

    resultsLabel_ = new QLabel(QStringLiteral("&Results:"), this);
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels(
        { QStringLiteral("Symbol"), QStringLiteral("Name"), QStringLiteral("Exchange") });
    list_ = new QTableView(this);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setShowGrid(false);
    // One line per security, as compact as the position lists.
    list_->setWordWrap(false);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->setColumnWidth(0, 65);
    list_->setColumnWidth(1, 135);
    list_->setColumnWidth(2, 65);
    fitColumnsToHeaders(list_);
    resultsLabel_->setBuddy(list_);
    connect(list_, &QTableView::doubleClicked, this, &CDlgSymbolFinder::onDoubleClick);

    progressRow_ = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(new QLabel(QStringLiteral("Progress:"), progressRow_));
    progress_ = new QProgressBar(progressRow_);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progressLayout->addWidget(progress_, 1);
    percent_ = new QLabel(QStringLiteral("0%"), progressRow_);
    progressLayout->addWidget(percent_);
    progressRow_->hide();

    select_ = new QPushButton(QStringLiteral("Selec&t"), this);
    select_->setEnabled(false);
    close_ = new QPushButton(QStringLiteral("&Close"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->hide();
    connect(find_, &QPushButton::clicked, this, &CDlgSymbolFinder::find);
    connect(select_, &QPushButton::clicked, this, &CDlgSymbolFinder::select);
    connect(close_, &QPushButton::clicked, this, &CDlgSymbolFinder::reject);
    connect(cancel_, &QPushButton::clicked, this, &CDlgSymbolFinder::cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progressRow_, 1);
    buttons->addWidget(select_);
    buttons->addWidget(close_);
    buttons->addWidget(cancel_);

    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(resultsLabel_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->setContentsMargins(9, 9, 9, 0);

    // Comes last because checking the button fires toggled and so runs setCategory(), which uses
    // search_, worldwide_ and find_; earlier it would follow pointers that are not set yet.
    categories_[Stock]->setChecked(true);
    setCategory(Stock);
    resize(420, 400);
}

CDlgSymbolFinder::~CDlgSymbolFinder() = default;

// The dialog lives on this stack frame, so the symbol is copied out before it is destroyed. On
// Close or Escape `symbol` keeps the value the caller gave it.
bool CDlgSymbolFinder::pickSymbol(
    QWidget* parent, MessageSink& sink, const ServiceSettings& services, QString& symbol)
{
    CDlgSymbolFinder dialog(sink, services, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    symbol = dialog.selectedSymbol();
    return true;
}

void CDlgSymbolFinder::setSelectionMode(bool selection)
{
    selectionMode_ = selection;
    select_->setVisible(selection && !busy_);
}

QRadioButton* CDlgSymbolFinder::categoryButton(int category) const
{
    return category >= 0 && category < 5 ? categories_[category] : nullptr;
}

int CDlgSymbolFinder::rowCount() const
{
    return model_->rowCount();
}

QString CDlgSymbolFinder::cell(int row, int column) const
{
    return model_->index(row, column).data().toString();
}

void CDlgSymbolFinder::setCategory(int category)
{
    if (busy_ || category < Stock || category > Index)
        return;
    // Kept in a local because setChecked() below can re-enter this method through toggled. The
    // inner call finds category_ already changed and the button checked, so the nesting ends
    // there; only this outer call still knows that Index was left.
    const int previous = category_;
    category_ = category;
    if (!categories_[category]->isChecked())
        categories_[category]->setChecked(true);
    // Leaving is handled before entering: when Index is chosen again, the box is cleared and then
    // set, so it ends checked.
    if (previous == Index)
        worldwide_->setChecked(false);
    if (category == Index) {
        search_->clear();
        worldwide_->setChecked(true);
    }
    search_->setEnabled(category != Index);
    worldwide_->setEnabled(category != Index);
    find_->setText(category == Index ? QStringLiteral("Find All") : QStringLiteral("&Find"));
}

void CDlgSymbolFinder::find()
{
    if (busy_)
        return;
    const QString text = search_->text().trimmed();
    // Index is searched without a text, so its empty, disabled search box must not be held to the
    // three-character minimum. For the others the trimmed length counts: AB between spaces has two
    // characters and is refused.
    if (category_ != Index) {
        if (text.size() < 3) {
            sink_.warning(messageText(kMsgLookupTextTooShort));
            selectField(search_, true);
            return;
        }
        // The comparison is case-sensitive and relies on the upper-case search box. It matches
        // inside words too: INCOME contains INC and asks. The break after the first hit keeps NEW
        // BANK, which holds two of the phrases, from asking twice.
        for (const char* phrase : kCommonPhrases) {
            if (text.contains(QLatin1StringView(phrase))) {
                if (sink_.question(messageText(kMsgLookupCommonPhrase), MessageSink::Answer::No)
                    != MessageSink::Answer::Yes)
                    return;
                break;
            }
        }
    }
    const bool worldwide = worldwide_->isChecked();
    // Everything that can still call the search off lies above, so declining the question leaves
    // the previous results in the list.
    model_->removeRows(0, model_->rowCount());
    status_->showMessage(QStringLiteral(" Searching..."));
    progress_->setValue(0);
    percent_->setText(QStringLiteral("0%"));
    select_->setEnabled(false);

    setBusy(true);
    SymbolFinder::Results results;
    bool failed = false;
    {
        WaitCursor wait;
        SymbolFinder finder;
        finder.setSettings(services_);
        finder.setPageDelayMs(pageDelayMs_);
        // Publishes the stack object so that cancel() can reach it. The pointer must be cleared
        // before this block ends, or a later cancel() would write into a destroyed finder.
        finder_ = &finder;
        finder.find(
            text.toStdString(), category_, worldwide, results, [this](int percent) { onProgress(percent); });
        finder_ = nullptr;
        failed = finder.isError();
    }
    setBusy(false);

    if (!failed) {
        for (const auto& info : results) {
            QList<QStandardItem*> row;
            for (const std::string* field : { &info->symbol, &info->name, &info->exchange }) {
                auto* item = new QStandardItem(QString::fromStdString(*field));
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                row.append(item);
            }
            model_->appendRow(row);
        }
        // The wider of contents and header, for every column.
        for (int c = 0; c < 3; ++c)
            list_->resizeColumnToContents(c);
        // The wording can rely on category_ still being the one searched, since setCategory() does
        // nothing while busy.
        const int count = static_cast<int>(results.size());
        QString line;
        if (category_ == Index)
            line = QStringLiteral(" %1 items found").arg(count);
        else if (count == 0)
            line = QString::fromStdString(formatMessage(kMsgLookupNoMatch, text.toStdString()));
        else if (count == 1)
            line = QString::fromStdString(formatMessage(kMsgLookupOneMatch, text.toStdString()));
        else
            line = QString::fromStdString(formatMessage(kMsgLookupMatches, count, text.toStdString()));
        status_->showMessage(line);
    }
    select_->setEnabled(model_->rowCount() > 0);
    // The box stays disabled after an Index lookup. Otherwise its whole text is selected, so the
    // next typed character replaces it.
    if (search_->isEnabled())
        selectField(search_, true);
    emit lookupFinished();
    // Queued, so that the dialog is rejected from the event loop after find() has returned, not
    // from within it. By then busy_ is false, so reject() closes the dialog instead of cancelling
    // a lookup.
    if (closeWhenIdle_)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Swaps the dialog between two states: Cancel and the progress row show during a lookup, Close
// and, in selection mode, Select at other times. Going idle leaves the search inputs disabled for
// Index, in line with setCategory().
void CDlgSymbolFinder::setBusy(bool busy)
{
    busy_ = busy;
    const bool inputs = !busy && category_ != Index;
    search_->setEnabled(inputs);
    worldwide_->setEnabled(inputs);
    // Every category button, not only some: a category changed under a running lookup would
    // clear the search text and the worldwide box that the lookup is using.
    for (QRadioButton* r : categories_)
        r->setEnabled(!busy);
    find_->setEnabled(!busy);
    select_->setVisible(selectionMode_ && !busy);
    close_->setVisible(!busy);
    cancel_->setVisible(busy);
    progressRow_->setVisible(busy);
    if (busy)
        cancel_->setFocus(Qt::OtherFocusReason);
}

void CDlgSymbolFinder::onProgress(int percent)
{
    progress_->setValue(percent);
    percent_->setText(QStringLiteral("%1%").arg(percent));
    emit progressChanged(percent);
    // setBusy(false) hides the bar once the lookup returns, so a full bar would hardly be seen.
    // The nested event loop keeps the window painting during the pause and also delivers clicks
    // and Escape; busy_ is still set, so they cannot start a second lookup. A pause of 0 skips the
    // wait.
    if (percent >= 100 && fullBarPauseMs_ > 0) {
        QEventLoop pause;
        QTimer::singleShot(fullBarPauseMs_, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// Only raises a flag and returns; the lookup has to end by itself, and find() then restores the
// controls. Without a running lookup this does nothing.
void CDlgSymbolFinder::cancel()
{
    if (finder_)
        finder_->cancelRequested = true;
}

void CDlgSymbolFinder::select()
{
    // The view shows model_ directly, with no sorting proxy between them, so a selected row number
    // is also the model's row number.
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        sink_.warning(messageText(kMsgHighlightPosition));
        return;
    }
    selectedSymbol_ = model_->index(rows.first().row(), 0).data().toString();
    accept();
}

void CDlgSymbolFinder::onDoubleClick()
{
    if (!busy_)
        select();
}

void CDlgSymbolFinder::reject()
{
    // Escape while a lookup runs stops the lookup; the dialog stays, with what was found.
    if (busy_) {
        cancel();
        return;
    }
    QDialog::reject();
}

void CDlgSymbolFinder::closeEvent(QCloseEvent* event)
{
    // The lookup runs below this call on the stack: the window must not go away under it.
    // Closing stops the lookup and closes once it has returned.
    if (busy_) {
        event->ignore();
        closeWhenIdle_ = true;
        cancel();
        return;
    }
    QDialog::closeEvent(event);
}

void CDlgSymbolFinder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing fixes the size: the size reached then becomes the minimum, so the
    // user can enlarge the window but not shrink it below that.
    if (!sizeFixed_) {
        sizeFixed_ = true;
        setMinimumSize(size());
        // The text to search for is what a user types first; the categories come before it only
        // in reading order.
        search_->setFocus(Qt::OtherFocusReason);
    }
}
