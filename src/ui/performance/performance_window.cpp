/*
 * Computes and shows a portfolio's performance over a chosen period, as figures, a chart and
 * notes. A change of period runs through periodChosen(), which sets the date fields, to refresh(),
 * which fills result_, and on to showResult(), which puts result_ on screen. Database changes and
 * the end of a price history load or of the cash flow dialog lead to refresh() as well. While the
 * loader is busy, posted recomputations are dropped and closing is put off, since loadHistory()
 * recomputes at its end and finishClosing() runs once the loader is idle.
 */
#include "ui/performance/performance_window.h"

#include "analysis/holding_currencies_store.h"
#include "analysis/performance_notes.h"
#include "base/clock.h"
#include "base/day_date.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "base/money_locale.h"
#include "base/qstring_of.h"
#include "store/store.h"
#include "ui/common/tool_tip.h"
#include "ui/common/wait_cursor.h"
#include "ui/history/history_load_report.h"
#include "ui/performance/cash_flows_dialog.h"
#include "ui/performance/performance_chart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString money(int64_t cents)
{
    return localeMoneyText(Cents(cents));
}

// Takes a fraction: 0.0534 is shown as 5.34 %, in the number form of the default locale. A missing
// rate gives n/a.
QString percent(std::optional<double> rate)
{
    return rate ? QLocale().toString(*rate * 100, 'f', 2) + u" %"_s : u"n/a"_s;
}

// The figures shown: object name, label, tip.
struct FigureRow {
    const char* name;
    const char* label;
    int tip;
};
// The object names tie this table to showResult(), which looks its labels up by them. A name
// changed here alone would leave that figure empty.
const FigureRow kFigures[] = {
    { "ttwrorValue", "True time-weighted return (TTWROR):", kMsgTipTimeWeighted },
    { "ttwrorYearlyValue", "TTWROR per year:", kMsgTipTimeWeightedYearly },
    { "irrValue", "Internal rate of return (IRR):", kMsgTipInternalRate },
    { "gainValue", "Absolute gain:", kMsgTipGain },
    { "dividendsValue", "Dividends:", kMsgTipDividends },
    { "feesValue", "Fees:", kMsgTipFees },
    { "startValue", "Value at start:", kMsgTipStartValue },
    { "endValue", "Value at end:", kMsgTipValue },
    { "investedValue", "Invested capital:", kMsgTipInvested },
};

} // namespace

PerformanceWindow::PerformanceWindow(BVDatabase& database, Store& store, MessageSink& messages,
    const ServiceSettings& services, const Clock& clock, int32_t portfolioId,
    const std::string& portfolioName, QWidget* parent, IHttpTransport* transport)
    : QDialog(parent)
    , database_(database)
    , store_(store)
    , messages_(messages)
    , clock_(clock)
    , portfolioId_(portfolioId)
    , loader_(database, store, messages, services, clock, portfolioId, transport)
{
    setWindowTitle(u"Performance - "_s + q(portfolioName));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // Its own connection: the window may outlive the portfolio window it was opened from, and
    // a change of the positions posts a new computation.
    connection_ = database_.connect(this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    period_ = new QComboBox(this);
    period_->setObjectName(u"periodCombo"_s);
    // The item index is cast to PerformancePeriod throughout, so these texts must stand in the
    // order of the enum.
    for (const char* text : { "This year", "1 year", "3 years", "5 years", "Since start", "Custom" })
        period_->addItem(QString::fromLatin1(text));
    auto* periodLabel = new QLabel(u"&Period:"_s, this);
    periodLabel->setBuddy(period_);
    from_ = new QDateEdit(this);
    from_->setObjectName(u"fromDate"_s);
    to_ = new QDateEdit(this);
    to_->setObjectName(u"toDate"_s);
    for (QDateEdit* edit : { from_, to_ }) {
        edit->setDisplayFormat(u"yyyy-MM-dd"_s);
        edit->setCalendarPopup(true);
        edit->setMaximumDate(dateOfDay(localDayOf(clock_.now())));
    }
    auto* toLabel = new QLabel(u"&to"_s, this);
    toLabel->setBuddy(to_);
    load_ = new QPushButton(u"&Load Price History"_s, this);
    load_->setObjectName(u"loadButton"_s);
    cashFlows_ = new QPushButton(u"&Deposits and Withdrawals..."_s, this);
    cashFlows_->setObjectName(u"cashFlowsButton"_s);
    top->addWidget(periodLabel);
    top->addWidget(period_);
    top->addSpacing(8);
    top->addWidget(from_);
    top->addWidget(toLabel);
    top->addWidget(to_);
    top->addStretch(1);
    top->addWidget(cashFlows_);
    top->addWidget(load_);
    layout->addLayout(top);

    auto* progressRow = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    cancel_ = new QPushButton(u"Ca&ncel"_s, this);
    cancel_->setObjectName(u"cancelButton"_s);
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(cancel_);
    layout->addLayout(progressRow);
    progress_->hide();
    cancel_->hide();

    chart_ = new PerformanceChart(this);
    chart_->setObjectName(u"performanceChart"_s);
    layout->addWidget(chart_, 1);

    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(12);
    const int perColumn = 3;
    for (size_t i = 0; i < std::size(kFigures); ++i) {
        const FigureRow& row = kFigures[i];
        const QString tip = toolTipText(std::string(messageText(row.tip)));
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(row.name));
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(90);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setToolTip(tip);
        value->setToolTip(tip);
        // Filled downwards, three figures to a column, with two grid columns for label and value.
        // Index 4, the dividends, lands in row 1 with its label in column 2 and its value in
        // column 3.
        const int r = static_cast<int>(i) % perColumn;
        const int c = static_cast<int>(i) / perColumn * 2;
        figures->addWidget(label, r, c);
        figures->addWidget(value, r, c + 1);
    }
    // Columns 1, 3 and 5 hold the values and share the spare width. Another number of figures or
    // rows per column changes this range.
    for (int c = 1; c < 6; c += 2)
        figures->setColumnStretch(c, 1);
    layout->addLayout(figures);

    status_ = new QLabel(this);
    status_->setObjectName(u"performanceStatus"_s);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(u"&Close"_s);
    layout->addWidget(buttons);

    connect(period_, &QComboBox::currentIndexChanged, this, [this] { periodChosen(); });
    // The date fields start a computation only in a custom period; for the others the combo box
    // decides.
    connect(from_, &QDateEdit::dateChanged, this, [this] {
        if (period_->currentIndex() == static_cast<int>(PerformancePeriod::Custom))
            refresh();
    });
    connect(to_, &QDateEdit::dateChanged, this, [this] {
        if (period_->currentIndex() == static_cast<int>(PerformancePeriod::Custom))
            refresh();
    });
    connect(load_, &QPushButton::clicked, this, [this] { loadHistory(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelLoading(); });
    connect(cashFlows_, &QPushButton::clicked, this, [this] { editCashFlows(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &PerformanceWindow::reject);

    // editCashFlows() shows the dialog through this function and refreshes when it returns, so a
    // replacement must not return before the dialog is finished with.
    runCashFlows = [](QDialog& dialog) { dialog.exec(); };
    resize(860, 600);
    period_->setFocus();
    {
        // With the signal blocked, the explicit periodChosen() below is the only computation at
        // opening.
        const QSignalBlocker block(period_);
        period_->setCurrentIndex(static_cast<int>(PerformancePeriod::SinceStart));
    }
    periodChosen();
}

PerformanceWindow::~PerformanceWindow()
{
    // The database was given a pointer to this window when connecting, so the connection must end
    // before the window does.
    if (connection_)
        database_.disconnect(connection_);
}

// Returns null when no label has that object name.
QLabel* PerformanceWindow::figure(const char* objectName) const
{
    return findChild<QLabel*>(QString::fromLatin1(objectName));
}

void PerformanceWindow::postCommand(int32_t)
{
    // A change of the database: computed again once the change is over.
    if (refreshPosted_)
        return;
    // Several changes before the event loop runs again share one computation. The flag is cleared
    // before refresh(), so a change arriving during the computation posts another one.
    refreshPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshPosted_ = false;
            // Nothing is lost by skipping this during a load, as loadHistory() refreshes when it
            // ends, unless the window is closing.
            if (!loader_.isBusy())
                refresh();
        },
        Qt::QueuedConnection);
}

// Works through the combo box's change signal, so choosing the period already shown computes
// nothing.
void PerformanceWindow::setPeriod(PerformancePeriod period)
{
    period_->setCurrentIndex(static_cast<int>(period));
}

void PerformanceWindow::setCustomPeriod(int32_t fromDay, int32_t toDay)
{
    {
        // All three signals are blocked so that the new dates are not computed one at a time, with
        // a half-set period in between. periodChosen() is called directly, which also covers a
        // combo box that already stood on Custom.
        const QSignalBlocker blockPeriod(period_), blockFrom(from_), blockTo(to_);
        period_->setCurrentIndex(static_cast<int>(PerformancePeriod::Custom));
        from_->setDate(dateOfDay(fromDay));
        to_->setDate(dateOfDay(toDay));
    }
    periodChosen();
}

void PerformanceWindow::periodChosen()
{
    const auto period = static_cast<PerformancePeriod>(period_->currentIndex());
    const bool custom = period == PerformancePeriod::Custom;
    // The fields can be edited only in a custom period. In the others they just display the range.
    from_->setEnabled(custom);
    to_->setEnabled(custom);
    if (!custom) {
        const QSignalBlocker blockFrom(from_), blockTo(to_);
        const int32_t today = localDayOf(clock_.now());
        to_->setDate(dateOfDay(today));
        // Since start: the first day is known once computed.
        if (const std::optional<int32_t> from = periodFromDay(period, today))
            from_->setDate(dateOfDay(*from));
    }
    refresh();
}

// Computes synchronously from the combo box and, for a custom period, the date fields. An invalid
// range or a failure replaces result_ with an empty one, so figures of an earlier period never
// stand beside the new dates.
void PerformanceWindow::refresh()
{
    const auto period = static_cast<PerformancePeriod>(period_->currentIndex());
    const int32_t today = localDayOf(clock_.now());
    int32_t to = today;
    std::optional<int32_t> from = periodFromDay(period, today);
    if (period == PerformancePeriod::Custom) {
        from = static_cast<int32_t>(dayOfDate(from_->date()));
        to = static_cast<int32_t>(dayOfDate(to_->date()));
        // Equal days are accepted; only a start after the end is refused. The message is set after
        // showResult(), which writes its own notes into the same label.
        if (*from > to) {
            result_ = PerformanceResult();
            showResult();
            status_->setText(q(formatMessage(kMsgPerformanceFromAfterTo, isoDayText(*from), isoDayText(to))));
            return;
        }
    }
    WaitCursor wait;
    HoldingCurrencies currencies;
    StoreStatus status
        = loadHoldingCurrencies(store_, portfolioId_, QLocale(), localDayOf(clock_.now()), currencies);
    // Runs only when the currencies could be read; status then holds whichever step failed.
    if (status.ok())
        status = computePerformance(
            database_, connection_, store_, portfolioId_, from, to, result_, &currencies);
    if (!status.ok()) {
        result_ = PerformanceResult();
        showResult();
        messages_.error(messageText(kMsgPerformanceFailed), status.reason);
        return;
    }
    // Here the start is a result, not an input: the first day found is written back into the
    // field.
    if (period == PerformancePeriod::SinceStart && result_.firstDay != 0) {
        const QSignalBlocker blockFrom(from_);
        from_->setDate(dateOfDay(result_.figures.fromDay));
    }
    showResult();
}

void PerformanceWindow::showResult()
{
    const PerformanceFigures& f = result_.figures;
    const bool any = !result_.series.empty();
    // The invested capital is that of the period's last day, or zero without any days.
    const int64_t invested = any ? result_.series.back().investedCents : 0;
    // Without a series the time-weighted return is shown as n/a and not as a number.
    const std::pair<const char*, QString> texts[] = {
        { "ttwrorValue", any ? percent(f.timeWeighted) : u"n/a"_s },
        { "ttwrorYearlyValue", percent(f.timeWeightedYearly) },
        { "irrValue", percent(f.internalRate) },
        { "gainValue", money(f.gainCents) },
        { "dividendsValue", money(f.dividendsCents) },
        { "feesValue", money(f.feesCents) },
        { "startValue", money(f.startValueCents) },
        { "endValue", money(f.endValueCents) },
        { "investedValue", money(invested) },
    };
    for (const auto& [name, text] : texts)
        if (QLabel* label = figure(name))
            label->setText(text);
    chart_->setSeries(result_.series);

    status_->setText(q(performanceNotes(result_).text()));
}

void PerformanceWindow::setLoadingState(bool loading)
{
    load_->setEnabled(!loading);
    cashFlows_->setEnabled(!loading);
    period_->setEnabled(!loading);
    progress_->setVisible(loading);
    cancel_->setVisible(loading);
}

void PerformanceWindow::loadHistory()
{
    // The first callback switches the controls at the start and end of the load, the second names
    // the current symbol in the progress bar. %v and %m are replaced by the bar's value and
    // maximum, as in "ABC (3 / 12)".
    const std::optional<HistoryLoadOutcome> outcome = loader_.run(
        connection_, *progress_,
        [this](bool loading) {
            // Clears the mark of an earlier close, so that the check after the load sees only one
            // made during it.
            if (loading)
                closing_ = false;
            setLoadingState(loading);
        },
        [this](const HistoryProgress& p) {
            progress_->setFormat(p.symbol.empty() ? u"%v / %m"_s : q(p.symbol) + u" (%v / %m)"_s);
            if (onProgress)
                onProgress(p);
        });
    if (!outcome)
        return;
    // A close asked for during the load has been carried out by now (the end of the load).
    if (closing_)
        return;
    // Refreshed before the report, so the new figures are already visible behind any message.
    refresh();
    reportHistoryLoad(messages_, *outcome);
}

// Refreshes after the dialog in any case, without asking whether a flow was changed. Without a
// writable store the dialog is not opened.
void PerformanceWindow::editCashFlows()
{
    if (loader_.isBusy())
        return;
    if (!store_.isWritable()) {
        messages_.warning(messageText(kMsgHistoryStoreNeeded));
        return;
    }
    CashFlowsDialog dialog(store_, messages_, portfolioId_, localDayOf(clock_.now()), this);
    runCashFlows(dialog);
    refresh();
}

// Escape, the Close button and the window's own close control all arrive here. During a load it
// returns with the window still open, having asked the loader to stop and to call finishClosing()
// when idle.
void PerformanceWindow::reject()
{
    // A close while loading waits for the symbol being loaded; the window closes after it.
    if (loader_.isBusy()) {
        loader_.cancel();
        loader_.setOnIdle([this] { finishClosing(); });
        return;
    }
    finishClosing();
}

void PerformanceWindow::finishClosing()
{
    // Set first, because loadHistory() reads it once the loader returns, to skip the refresh and
    // the report. After a load this runs before loadHistory() has ended, so a receiver of closed()
    // must not delete the window on the spot.
    closing_ = true;
    QDialog::reject();
    emit closed(this);
}
