/*
 * Lets the user fetch one month of a symbol's daily prices, lists them and hands one back as text
 * plus a time. pickPrice() fills the fields and runs the dialog; the first show then starts find()
 * by itself if a symbol was given. find() stores the prices and builds one list row per price in
 * the same order, and select() relies on that order to turn the highlighted row into a result.
 * Events can arrive while the download is on the stack, so a busy flag makes a second search, a
 * pick or a close wait or do nothing.
 */
#include "ui/research/price_finder_dialog.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "market/historical_price.h"
#include "ui/common/wait_cursor.h"
#include "ui/research/symbol_finder_dialog.h"
#include "ui/widgets/fields.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The usual width of the Date column; it grows when the font needs more.
constexpr int kDateColumnWidth = 80;

// Wide enough for the widest date the price service writes ("30-Nov-2026") in the list's font,
// with the cell's margins, so a date never wraps or is cut.
int dateColumnWidth(const QTableView* list)
{
    const QFontMetrics metrics(list->font());
    // The C locale gives English month names whatever the user's language is, as in the service's
    // dates.
    const QLocale c = QLocale::c();
    int widest = 0;
    // Month names differ in width in a proportional font, so all twelve are measured, with zeros
    // standing for the digits.
    for (int month = 1; month <= 12; ++month) {
        const QString text
            = QStringLiteral("00-") + c.monthName(month, QLocale::ShortFormat) + QStringLiteral("-0000");
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    // The margin counts on both sides, and 6 pixels are spare. With a margin of 3, a text of 60
    // needs 72 and the column stays at 80, while a text of 78 needs 90 and gets it.
    return std::max(kDateColumnWidth, widest + 2 * margin + 6);
}

} // namespace

CDlgHistoricalPriceFinder::CDlgHistoricalPriceFinder(
    MessageSink& sink, const ServiceSettings& services, QWidget* parent)
    : QDialog(parent)
    , sink_(sink)
    , services_(services)
{
    setWindowTitle(QStringLiteral("Historical Price Finder"));
    setWindowModality(Qt::ApplicationModal);

    auto* symbolLabel = new QLabel(QStringLiteral("&Symbol:"), this);
    symbol_ = new QLineEdit(this);
    makeUpperCase(symbol_);
    symbolLabel->setBuddy(symbol_);
    // No mnemonic of its own: Alt+S is the symbol field's. It follows the field in the Tab order.
    symbolFinder_ = new QPushButton(QStringLiteral("S"), this);
    symbolFinder_->setToolTip(QStringLiteral("Symbol Finder"));
    symbolFinder_->setFixedWidth(symbolFinder_->sizeHint().height() + 6);
    auto* periodLabel = new QLabel(QStringLiteral("&Period:"), this);
    period_ = new DateEdit(this);
    // Only month and year are shown, and find() passes on nothing else, so the day held in the
    // field has no effect.
    period_->setDisplayFormat(QStringLiteral("MMM yyyy"));
    period_->setCalendarPopup(true);
    period_->setDateRange(QDate(1970, 1, 1), QDate::currentDate());
    periodLabel->setBuddy(period_);
    find_ = new QPushButton(QStringLiteral("&Find"), this);
    find_->setDefault(true);
    adjust_ = new QCheckBox(QStringLiteral("&Adjust price for splits"), this);

    resultsLabel_ = new QLabel(QStringLiteral("&Results:"), this);
    resultsLabel_->setTextFormat(Qt::PlainText);
    model_ = new QStandardItemModel(0, 5, this);
    model_->setHorizontalHeaderLabels({ QString(), QStringLiteral("Date"), QStringLiteral("Close"),
        QStringLiteral("Low"), QStringLiteral("High") });
    list_ = new QTableView(this);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setShowGrid(false);
    // One line per price, as compact as the position lists: a text too long for its column is
    // cut, never wrapped.
    list_->setWordWrap(false);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Column 0 stays in the model but out of sight, which is why the visible columns are counted
    // from 1 here and in the width sums.
    list_->setColumnHidden(0, true);
    const int widths[] = { 0, dateColumnWidth(list_), 65, 60, 60 };
    for (int c = 1; c < 5; ++c)
        list_->setColumnWidth(c, widths[c]);
    // The price column is made wide enough for "Adj. Close" from the start, so the header of an
    // adjusted request fits and the list keeps its width.
    model_->setHeaderData(2, Qt::Horizontal, QStringLiteral("Adj. Close"));
    fitColumnsToHeaders(list_);
    model_->setHeaderData(2, Qt::Horizontal, QStringLiteral("Close"));
    resultsLabel_->setBuddy(list_);
    connect(list_, &QTableView::doubleClicked, this, &CDlgHistoricalPriceFinder::onDoubleClick);

    select_ = new QPushButton(QStringLiteral("Selec&t"), this);
    select_->setEnabled(false);
    close_ = new QPushButton(QStringLiteral("&Close"), this);
    connect(symbolFinder_, &QPushButton::clicked, this, &CDlgHistoricalPriceFinder::openSymbolFinder);
    connect(find_, &QPushButton::clicked, this, &CDlgHistoricalPriceFinder::find);
    connect(select_, &QPushButton::clicked, this, &CDlgHistoricalPriceFinder::select);
    connect(close_, &QPushButton::clicked, this, &CDlgHistoricalPriceFinder::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(symbolLabel, 0, 0);
    auto* symbolRow = new QHBoxLayout;
    symbolRow->addWidget(symbol_, 1);
    symbolRow->addWidget(symbolFinder_);
    grid->addLayout(symbolRow, 0, 1);
    grid->addWidget(find_, 0, 2);
    grid->addWidget(periodLabel, 1, 0);
    grid->addWidget(period_, 1, 1);
    grid->addWidget(adjust_, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(select_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(resultsLabel_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    // An empty symbol means no search starts on the first show, and -1 is no valid month, so the
    // period becomes today's. Callers may set other values before showing the dialog.
    setInitial(QString(), -1, -1);
    // Wide enough to show the four columns beside the scroll bar.
    int listWidth = 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
    for (int c = 1; c < 5; ++c)
        listWidth += list_->columnWidth(c);
    const QMargins margins = layout->contentsMargins();
    // If the columns were 80, 65, 60 and 60 wide, with 19 for frame and scroll bar and 22 for
    // margins, the sum would be 306 and the minimum of 330 would win.
    resize(std::max(330, listWidth + margins.left() + margins.right()), 420);
}

CDlgHistoricalPriceFinder::~CDlgHistoricalPriceFinder() = default;

// Returns false and leaves `price` and `date` untouched unless a row was accepted. The reference
// time is read in local time and only picks the month: any moment in March 2024 opens the dialog
// on March 2024.
bool CDlgHistoricalPriceFinder::pickPrice(QWidget* parent, MessageSink& sink, const ServiceSettings& services,
    const QString& symbol, int64_t referenceTime, QString& price, int64_t& date)
{
    const QDate month = QDateTime::fromSecsSinceEpoch(referenceTime).date();
    CDlgHistoricalPriceFinder dialog(sink, services, parent);
    dialog.setInitial(symbol.trimmed(), month.month(), month.year());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    price = dialog.selectedPrice();
    date = dialog.selectedDate();
    return true;
}

// Must run before the dialog is first shown to have its symbol searched for at once, since
// showEvent() looks at it only then. A month outside 1 to 12 or a year before 1970 drops both
// values and takes today's date.
void CDlgHistoricalPriceFinder::setInitial(const QString& symbol, int month, int year)
{
    initialSymbol_ = symbol;
    symbol_->setText(symbol);
    if (month >= 1 && month <= 12 && year >= 1970)
        period_->setDate(QDate(year, month, 1));
    else
        period_->setDate(QDate::currentDate());
}

// Without selection the dialog only shows prices: the button is hidden, find() leaves it disabled
// and a double click does nothing.
void CDlgHistoricalPriceFinder::setSelectionMode(bool selection)
{
    selectionMode_ = selection;
    select_->setVisible(selection);
}

int CDlgHistoricalPriceFinder::rowCount() const
{
    return model_->rowCount();
}

// A row or column outside the list gives an empty string, as the model then returns an invalid
// index.
QString CDlgHistoricalPriceFinder::cell(int row, int column) const
{
    return model_->index(row, column).data().toString();
}

QString CDlgHistoricalPriceFinder::header(int column) const
{
    return model_->headerData(column, Qt::Horizontal).toString();
}

void CDlgHistoricalPriceFinder::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (opened_)
        return;
    opened_ = true;
    // Queued, so that the show event finishes first and the download does not run inside it. Later
    // shows, such as after hiding, never get this far.
    if (!initialSymbol_.trimmed().isEmpty())
        QMetaObject::invokeMethod(this, &CDlgHistoricalPriceFinder::find, Qt::QueuedConnection);
}

void CDlgHistoricalPriceFinder::find()
{
    // The download can let events through, so Find or the queued first search could come in again
    // while `prices_` is being filled.
    if (busy_)
        return;
    QString symbol = symbol_->text().trimmed();
    if (symbol.isEmpty()) {
        sink_.warning(messageText(kMsgSymbolMissing));
        selectField(symbol_, true);
        return;
    }
    // The box and the period are read before the download, because these fields stay usable during
    // it and the rows must match what was asked for.
    const bool adjusted = adjust_->isChecked();
    // Old rows go together with the old prices, so no row is left that points at a price no longer
    // held.
    model_->removeRows(0, model_->rowCount());
    resultsLabel_->setText(QStringLiteral("&Results:"));
    select_->setEnabled(false);
    const QDate period = period_->date();

    prices_.clear();
    bool failed = false;
    std::string reason; // the live service's line or the network's words, as the box's detail
    busy_ = true;
    find_->setEnabled(false);
    {
        WaitCursor wait;
        // The provider and the wait cursor live only in this block: the failure reason is taken
        // while the provider exists, and the normal cursor is back before a warning appears.
        HistoricalPriceProvider provider;
        provider.setSettings(services_);
        // The same month is both start and end, so March 2024 is asked for as 3, 2024 to 3, 2024.
        provider.getPrices(
            symbol.toStdString(), period.month(), period.year(), period.month(), period.year(), prices_);
        failed = provider.isError();
        if (failed)
            reason = failureReasonOf(provider);
    }
    busy_ = false;
    find_->setEnabled(true);

    if (failed) {
        // Anything received before the failure is dropped, which keeps the prices as empty as the
        // list.
        prices_.clear();
        sink_.warning(formatMessage(kMsgHistoryFetchFailed, symbol.toStdString()), reason);
    } else {
        symbol = symbol.toUpper();
        // Remembered for select(), as the box may be ticked or cleared after these rows were
        // filled.
        rowsAdjusted_ = adjusted;
        resultsLabel_->setText(adjusted ? QStringLiteral("Adjusted &historical prices for %1:").arg(symbol)
                                        : QStringLiteral("&Historical prices for %1:").arg(symbol));
        model_->setHeaderData(
            2, Qt::Horizontal, adjusted ? QStringLiteral("Adj. Close") : QStringLiteral("Close"));
        // Row n of the list is entry n of `prices_`. Sorting or filtering the rows would break
        // select(), which uses the row number as the index.
        for (const auto& price : prices_) {
            QList<QStandardItem*> row;
            for (const std::string* text : { &price->symbol, &price->dateText,
                     adjusted ? &price->adjClose : &price->close, &price->low, &price->high }) {
                auto* item = new QStandardItem(QString::fromStdString(*text));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                row.append(item);
            }
            // The symbol only fills the hidden first column and is blanked again, so cell()
            // returns an empty string there.
            row.first()->setText(QString());
            // The model takes ownership of the row's items and deletes them when the rows are
            // removed.
            model_->appendRow(row);
        }
        // A date written in a form wider than the usual one widens its column.
        list_->setColumnWidth(1,
            std::max(
                dateColumnWidth(list_), static_cast<const QAbstractItemView*>(list_)->sizeHintForColumn(1)));
        // A month without prices is no failure, but it leaves nothing to pick, so the button stays
        // disabled.
        if (selectionMode_)
            select_->setEnabled(model_->rowCount() > 0);
    }
    // Sent after success and failure alike, once the list is final; a call that returned early for
    // a missing symbol or a running search sends nothing.
    emit findFinished();
    // Queued, so find() has returned before the dialog closes. The call is virtual and reaches
    // this class's reject(), which now finds the dialog idle and lets it close.
    if (closeWhenIdle_)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void CDlgHistoricalPriceFinder::select()
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        sink_.warning(messageText(kMsgHighlightHistoricalPrice));
        return;
    }
    const size_t row = static_cast<size_t>(rows.first().row());
    // Guards the index in case the list and the prices ever differ in length; the dialog then
    // stays open.
    if (row >= prices_.size())
        return;
    const HistoricalPrice& price = *prices_[row];
    // The kind of close the rows show, not the box's state now: the user takes the price seen.
    selectedPrice_ = QString::fromStdString(rowsAdjusted_ ? price.adjClose : price.close);
    selectedDate_ = price.time;
    // Both results are set before this call, since it ends the exec() in pickPrice(), which reads
    // them next.
    accept();
}

void CDlgHistoricalPriceFinder::onDoubleClick()
{
    if (selectionMode_ && !busy_)
        select();
}

// A picked symbol only replaces the field's text; the search still has to be started. Cancelling
// keeps the old text.
void CDlgHistoricalPriceFinder::openSymbolFinder()
{
    if (busy_)
        return;
    QString symbol;
    if (CDlgSymbolFinder::pickSymbol(this, sink_, services_, symbol))
        symbol_->setText(symbol);
}

// The Close button, Escape and the title bar all arrive here, so this one check covers every way
// to dismiss the dialog.
void CDlgHistoricalPriceFinder::reject()
{
    // The download runs below this call on the stack: close once it has returned.
    if (busy_) {
        // find() looks at this flag as its last step and then asks for the close again.
        closeWhenIdle_ = true;
        return;
    }
    QDialog::reject();
}
