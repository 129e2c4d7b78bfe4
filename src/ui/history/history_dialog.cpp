/*
 * Lists a portfolio's waiting splits and its dividends, and carries out what the user decides
 * about them. Each action takes the selected row, asks or edits where needed, writes the result,
 * and then has refreshLists() read everything again into `events_`. That call also rebuilds
 * `dividendRows_`, which links each line of the dividend table to its entry in `events_`, so
 * indexes and references into either hold only until the next refresh. A history load runs through
 * `loader_`, with `loading_` holding back buttons and closing until it ends. The second dialog
 * edits a copy of one dividend's figures, which is taken over only after OK.
 */
#include "ui/history/history_dialog.h"

#include "base/clock.h"
#include "base/day_date.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "base/money_locale.h"
#include "base/qstring_of.h"
#include "data/bvdatabase.h"
#include "store/store.h"
#include "ui/common/tool_tip.h"
#include "ui/history/history_load_report.h"
#include "view/textformat.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <span>

using namespace Qt::StringLiterals;

namespace {

QString money(int64_t cents)
{
    return localeMoneyText(Cents(cents));
}

QString day(int32_t d)
{
    return q(isoDayText(d));
}

QString number(double n, int decimals)
{
    // Up to `decimals` places, no trailing zeros: 50, 0.25, 0.123457.
    QString text = QLocale().toString(n, 'f', decimals);
    const QChar point = QLocale().decimalPoint().front();
    // Without a decimal point the zeros belong to the number itself: 50 printed with no decimals
    // must not become 5.
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}

// A position as its owner knows it: the quantity held and the day it was bought.
QString positionText(const PositionKey& p)
{
    return u"%1 bought %2"_s.arg(QLocale().toString(static_cast<qulonglong>(p.quantity)),
        p.boughtDay != 0 ? day(p.boughtDay) : u"-"_s);
}

// Uses a point and no grouping whatever the locale, as the start text of an editable field: 123456
// gives "1234.56", and 5 gives "0.05" through the two-digit padding.
QString plainCents(int64_t cents)
{
    return QString::asprintf(
        "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
}

// A column of a list: its title, and whether its texts are numbers (right-aligned).
struct Column {
    const char* title;
    bool number;
};

// The order of the columns must match the order of the texts refreshLists() puts in each row, as
// fillRows() pairs them by position only.
const Column kSplitColumns[] = {
    { "Symbol", false },
    { "Date", false },
    { "Ratio", true },
    { "Positions (quantity, bought)", false },
};

// Shares and the amount per share as held on the day (before the splits that came later); every
// amount in the currency beside it.
const Column kDividendColumns[] = {
    { "Status", false },
    { "Symbol", false },
    { "Position", false },
    { "Ex-Date", false },
    { "Shares", true },
    { "Per Share", true },
    { "Currency", false },
    { "Amount", true },
    { "Tax", true },
    { "Fee", true },
    { "Net", true },
    { "Paid", false },
};

// Makes an empty model with its headers set; `parent` owns it.
QStandardItemModel* makeModel(std::span<const Column> columns, QObject* parent)
{
    auto* model = new QStandardItemModel(0, static_cast<int>(columns.size()), parent);
    QStringList titles;
    for (const Column& c : columns)
        titles << QString::fromLatin1(c.title);
    model->setHorizontalHeaderLabels(titles);
    return model;
}

// The list's rows replaced by `rows`, a text for each column; numbers are right-aligned.
void fillRows(
    QStandardItemModel* model, std::span<const Column> columns, const std::vector<QStringList>& rows)
{
    // Dropping the rows keeps the headers, which clear() would remove as well. The view's
    // selection is lost with the rows, so refreshLists() notes it beforehand.
    model->setRowCount(0);
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (size_t c = 0; c < columns.size(); ++c) {
            // value() gives an empty text past the end, so a row with too few texts gets blank
            // cells instead of a read out of range.
            auto* item = new QStandardItem(row.value(static_cast<int>(c)));
            item->setEditable(false);
            item->setTextAlignment((columns[c].number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            items << item;
        }
        model->appendRow(items);
    }
}

// The model is set here, once, because setModel() gives the view a new selection model; the
// constructor connects to that one, and a later setModel() would leave the connection on the old
// one.
QTableView* makeList(QStandardItemModel* model, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    return view;
}

// Returns -1 when nothing is selected. Single selection makes the first row the only one.
int selectedRow(const QTableView* view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

CDlgHistory::CDlgHistory(BVDatabase& database, BVDatabaseConn* connection, Store& store,
    MessageSink& messages, const ServiceSettings& services, const Clock& clock, int32_t portfolioId,
    const std::string& portfolioName, QWidget* parent, IHttpTransport* transport)
    : QDialog(parent)
    , database_(database)
    , connection_(connection)
    , store_(store)
    , messages_(messages)
    , clock_(clock)
    , portfolioId_(portfolioId)
    , loader_(database, store, messages, services, clock, portfolioId, transport)
{
    setWindowTitle(u"Dividends and Splits - "_s + q(portfolioName));
    auto* layout = new QVBoxLayout(this);

    auto* loadRow = new QHBoxLayout;
    load_ = new QPushButton(u"&Load Price History"_s, this);
    progress_ = new QProgressBar(this);
    // A range of 0 to 1 at value 0 is an empty, idle bar; a range of 0 to 0 would show Qt's busy
    // animation.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(true);
    cancel_ = new QPushButton(u"Ca&ncel"_s, this);
    cancel_->setEnabled(false);
    loadRow->addWidget(load_);
    loadRow->addWidget(progress_, 1);
    loadRow->addWidget(cancel_);
    layout->addLayout(loadRow);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);

    auto* splitsBox = new QGroupBox(u"Splits waiting to be applied"_s, this);
    auto* splitsLayout = new QVBoxLayout(splitsBox);
    splitsModel_ = makeModel(kSplitColumns, this);
    splitsView_ = makeList(splitsModel_, splitsBox);
    // A few splits at a time; the dividends take the room.
    splitsView_->setMaximumHeight(splitsView_->verticalHeader()->defaultSectionSize() * 5 + 8);
    apply_ = new QPushButton(u"&Apply Split..."_s, splitsBox);
    auto* splitButtons = new QHBoxLayout;
    splitButtons->addStretch(1);
    splitButtons->addWidget(apply_);
    splitsLayout->addWidget(splitsView_);
    splitsLayout->addLayout(splitButtons);
    layout->addWidget(splitsBox);

    auto* dividendsBox = new QGroupBox(u"Dividends"_s, this);
    auto* dividendsLayout = new QVBoxLayout(dividendsBox);
    dividendsModel_ = makeModel(kDividendColumns, this);
    dividendsView_ = makeList(dividendsModel_, dividendsBox);
    showDismissed_ = new QCheckBox(u"Show dis&missed"_s, dividendsBox);
    confirm_ = new QPushButton(u"C&onfirm"_s, dividendsBox);
    edit_ = new QPushButton(u"&Edit..."_s, dividendsBox);
    dismiss_ = new QPushButton(u"&Dismiss"_s, dividendsBox);
    restore_ = new QPushButton(u"&Restore"_s, dividendsBox);
    restore_->setToolTip(toolTipText(u"Suggest the dismissed dividend again"_s));
    auto* dividendButtons = new QHBoxLayout;
    dividendButtons->addWidget(showDismissed_);
    dividendButtons->addStretch(1);
    dividendButtons->addWidget(confirm_);
    dividendButtons->addWidget(edit_);
    dividendButtons->addWidget(dismiss_);
    dividendButtons->addWidget(restore_);
    dividendsLayout->addWidget(dividendsView_);
    dividendsLayout->addLayout(dividendButtons);
    layout->addWidget(dividendsBox, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(u"&Close"_s);
    layout->addWidget(buttons);

    connect(load_, &QPushButton::clicked, this, [this] { loadHistory(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelLoading(); });
    connect(apply_, &QPushButton::clicked, this, [this] { applySelectedSplit(); });
    connect(confirm_, &QPushButton::clicked, this, [this] { confirmSelectedDividend(); });
    connect(edit_, &QPushButton::clicked, this, [this] { editSelectedDividend(); });
    connect(dismiss_, &QPushButton::clicked, this, [this] { dismissSelectedDividend(); });
    connect(restore_, &QPushButton::clicked, this, [this] { restoreSelectedDividend(); });
    connect(showDismissed_, &QCheckBox::toggled, this, [this](bool on) { setDismissedShown(on); });
    connect(dividendsView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { updateDividendButtons(); });
    // The Close button, Escape and the window's own close all arrive at reject(), which can then
    // put off closing during a load.
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgHistory::reject);
    connect(dividendsView_, &QTableView::doubleClicked, this, [this] { editSelectedDividend(); });

    // The editor is kept as a callable, so another can take the place of this dialog. It returns
    // false on Cancel and leaves `entry` as it was. With the store closed or the currency unknown,
    // the dialog gets an empty text and names no currency.
    editDividend = [this](QWidget* owner, const std::string& symbol, DividendEntry& entry) {
        const std::optional<std::string> currency
            = store_.isOpen() ? store_.instrumentCurrency(symbol) : std::nullopt;
        CDlgDividend dialog(messages_, symbol, entry, owner, currency.value_or(std::string()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        entry = dialog.entry();
        return true;
    };
    resize(1000, 600);
    load_->setFocus();
    // Comes last because it uses both tables, the check box and the buttons built above.
    refreshLists();
}

CDlgHistory::~CDlgHistory() = default;

void CDlgHistory::reject()
{
    // A close while loading waits for the symbol being loaded; the dialog closes after it.
    if (loading_) {
        // loadHistory() looks at this flag when the run has given its outcome, and closes the
        // dialog then.
        closeRequested_ = true;
        loader_.cancel();
        return;
    }
    QDialog::reject();
}

// The loader calls this through the callback given to run(), so the buttons and `loading_` change
// together.
void CDlgHistory::setLoading(bool loading)
{
    loading_ = loading;
    load_->setEnabled(!loading);
    cancel_->setEnabled(loading);
    for (QPushButton* b : { apply_, confirm_, edit_, dismiss_, restore_ })
        b->setEnabled(!loading);
    // The loop has enabled the buttons all alike; this narrows the dividend ones to what the
    // selected row permits.
    if (!loading)
        updateDividendButtons();
}

void CDlgHistory::cancelLoading()
{
    loader_.cancel();
}

// Runs the load, then shows what it brought, and only then reports and asks about splits, so the
// questions come from freshly read lists.
void CDlgHistory::loadHistory()
{
    const std::optional<HistoryLoadOutcome> outcome = loader_.run(
        connection_, *progress_, [this](bool loading) { setLoading(loading); },
        [this](const HistoryProgress& p) {
            // `done` counts the symbols finished before this one, so 2 done of 10 is shown as "3
            // of 10". An empty symbol clears the line.
            status_->setText(p.symbol.empty()
                    ? QString()
                    : u"%1 (%2 of %3)"_s.arg(q(p.symbol)).arg(p.done + 1).arg(p.total));
            if (onProgress)
                onProgress(p);
        });
    // Without an outcome there is nothing to list or report, and the dialog stays as it is.
    if (!outcome)
        return;
    status_->clear();
    refreshLists();
    // Checked before the report and the split questions, so that a dialog the user has asked to
    // close does not open message boxes first.
    if (closeRequested_) {
        QDialog::reject();
        return;
    }
    // When the report returns false, neither the summary nor the split questions follow.
    if (!reportHistoryLoad(messages_, *outcome))
        return;
    status_->setText(
        q(formatMessage(kMsgHistoryLoaded, outcome->symbols, outcome->requests, outcome->closes)));
    askAboutSplits();
}

void CDlgHistory::askAboutSplits()
{
    // Each split is asked about once per load; one answered No stays in the list.
    const std::vector<SplitSuggestion> splits = events_.splits;
    // The loop runs over a copy because applySplit() refreshes the lists, which replaces
    // `events_.splits` while the remaining splits are still to be asked about.
    for (const SplitSuggestion& split : splits)
        applySplit(split);
}

// `split` may refer into `events_.splits`, as it does when applySelectedSplit() calls this. The
// refresh below replaces that list, so `split` must not be read after it.
void CDlgHistory::applySplit(const SplitSuggestion& split)
{
    // One position gets a wording of its own without a number; any other count is named in the
    // question.
    const int count = static_cast<int>(split.holdingIds.size());
    const std::string question = count == 1 ? formatMessage(kMsgSplitQuestionOne, split.symbol, split.splitTo,
                                     split.splitFrom, isoDayText(split.day))
                                            : formatMessage(kMsgSplitQuestion, split.symbol, split.splitTo,
                                                split.splitFrom, isoDayText(split.day), count);
    // Anything but Yes leaves the data unchanged, and the split stays in the list.
    if (messages_.question(question, MessageSink::Answer::No) != MessageSink::Answer::Yes)
        return;
    // The leading :: picks the free function; without it the name would find this member. A split
    // listed as 2:1 passes 2 as `splitTo` and 1 as `splitFrom`.
    const SplitApplyOutcome outcome = ::applySplit(database_, connection_, store_, split.symbol, split.day,
        split.splitTo, split.splitFrom, portfolioId_, clock_.now());
    // Refreshed on success and failure alike, and before the warning, so the lists behind the
    // message box show the state as it now is.
    refreshLists();
    if (!outcome.ok)
        messages_.warning(outcome.message, outcome.reason);
}

void CDlgHistory::applySelectedSplit()
{
    if (events_.splits.empty())
        return;
    // With no row selected the first split is taken: -1 becomes index 0. Table rows and
    // `events_.splits` have the same order, so the row number serves as the index.
    const int row = selectedRow(splitsView_);
    applySplit(events_.splits[static_cast<size_t>(row < 0 ? 0 : row)]);
}

// Returns a copy, which stays usable after refreshLists() has cleared `dividendRows_`.
std::optional<CDlgHistory::DividendRow> CDlgHistory::selectedDividend() const
{
    const int row = selectedRow(dividendsView_);
    if (row < 0 || row >= static_cast<int>(dividendRows_.size()))
        return std::nullopt;
    return dividendRows_[static_cast<size_t>(row)];
}

// A suggested dividend can be confirmed, edited or dismissed, a recorded one only edited, and a
// dismissed one only restored. With no row selected, or during a load, all four buttons are
// disabled.
void CDlgHistory::updateDividendButtons()
{
    const std::optional<DividendRow> row = selectedDividend();
    const bool idle = !loading_;
    const bool suggested = row && row->kind == RowKind::Suggested;
    confirm_->setEnabled(idle && suggested);
    dismiss_->setEnabled(idle && suggested);
    edit_->setEnabled(idle && row && row->kind != RowKind::Dismissed);
    restore_->setEnabled(idle && row && row->kind == RowKind::Dismissed);
    // Dismissed rows are listed only while the box is checked, so the button is hidden when it
    // could have no use.
    restore_->setVisible(showDismissed_->isChecked());
}

// Writes the entry and refreshes the lists whatever the result. `replace` is false for a
// suggestion being recorded and true for a dividend that is recorded already.
bool CDlgHistory::recordEntry(const DividendEntry& entry, bool replace)
{
    std::string message;
    const StoreStatus status = recordDividend(database_, connection_, store_, entry, replace, message);
    refreshLists();
    if (status.ok())
        return true;
    // When the reason is the very text in `message`, it explains everything by itself and is shown
    // as a warning. Otherwise a general error text is shown with the reason beside it.
    if (status.reason == message)
        messages_.warning(message);
    else
        messages_.error(messageText(kMsgDividendRecordFailed), status.reason);
    return false;
}

void CDlgHistory::confirmSelectedDividend()
{
    const std::optional<DividendRow> row = selectedDividend();
    if (!row || row->kind != RowKind::Suggested)
        return; // recorded rows are confirmed already
    // The suggested amount is recorded with tax and fee of 0, and as a new entry rather than a
    // replacement.
    const DividendSuggestion s = events_.dividends[row->index];
    // The pay date is not known from the suggestion: it stays empty until edited.
    recordEntry({ s.holdingId, s.exDay, s.amountCents, 0, 0, 0 }, false);
}

// Turns either kind of row into the same entry, lets the user change it, and records it. OK on a
// suggestion therefore also confirms it, even with the figures unchanged.
void CDlgHistory::editSelectedDividend()
{
    const std::optional<DividendRow> row = selectedDividend();
    if (!row || row->kind == RowKind::Dismissed)
        return;
    DividendEntry entry;
    std::string symbol;
    bool replace = false;
    if (row->kind == RowKind::Suggested) {
        const DividendSuggestion& s = events_.dividends[row->index];
        entry = { s.holdingId, s.exDay, s.amountCents, 0, 0, 0 };
        symbol = s.symbol;
    } else {
        const RecordedDividend& r = events_.recordedDividends[row->index];
        // A pay day of 0 stands for "not known" in the entry, so a day not marked as known is
        // passed on as 0.
        entry = { r.holdingId, r.dividend.exDay, r.dividend.amountCents, r.dividend.taxCents,
            r.dividend.feeCents, r.dividend.payDayKnown ? r.dividend.payDay : 0 };
        symbol = r.symbol;
        // This dividend has a record already, which the edited figures are to take the place of.
        replace = true;
    }
    // Nothing is written when no editor is set or when the edit is cancelled.
    if (editDividend && editDividend(this, symbol, entry))
        recordEntry(entry, replace);
}

void CDlgHistory::dismissSelectedDividend()
{
    const std::optional<DividendRow> row = selectedDividend();
    if (!row || row->kind != RowKind::Suggested)
        return;
    // A copy, as the refresh further down replaces the list it comes from.
    const DividendSuggestion s = events_.dividends[row->index];
    if (messages_.question(formatMessage(kMsgDividendDismissQuestion, s.symbol, isoDayText(s.exDay)),
            MessageSink::Answer::No)
        != MessageSink::Answer::Yes)
        return;
    // The dismissal is stored by holding, portfolio and ex-day, without a call on the database.
    const StoreStatus status = store_.dismissDividend(s.holdingId, s.portfolioId, s.exDay);
    refreshLists();
    if (!status.ok())
        messages_.error(messageText(kMsgDividendRecordFailed), status.reason);
}

void CDlgHistory::restoreSelectedDividend()
{
    const std::optional<DividendRow> row = selectedDividend();
    if (!row || row->kind != RowKind::Dismissed)
        return;
    std::string message;
    // The row carries the holding and the ex-day itself, so `events_` need not be consulted.
    const StoreStatus status
        = restoreDividend(database_, connection_, store_, row->holdingId, row->exDay, message);
    refreshLists();
    if (status.ok())
        return;
    // The same distinction as in recordEntry(), except that the error is headed by `message`
    // instead of a general text.
    if (status.reason == message)
        messages_.warning(message);
    else
        messages_.error(message, status.reason);
}

// Serves both the check box's signal and direct calls. Called with true while the box is
// unchecked, it checks the box; the signal calls it again with the states now equal, and that
// second call refreshes, so the lists are read once.
void CDlgHistory::setDismissedShown(bool shown)
{
    if (showDismissed_->isChecked() != shown)
        showDismissed_->setChecked(shown); // comes back here through its signal
    else
        refreshLists();
}

// Reads the portfolio's events again and rebuilds both tables, the row links and the button states
// from them. Every action ends up here, so no handler patches a table by itself.
void CDlgHistory::refreshLists()
{
    // The row selected stays selected when the lists are read again, wherever its dividend
    // went (a confirmed one is recorded now, a dismissed or restored one moved).
    const std::optional<DividendRow> selected = selectedDividend();
    // Emptied first, so that with the store closed the lists come out empty instead of keeping old
    // rows.
    events_ = PortfolioEvents();
    if (store_.isOpen()) {
        // An error does not end the refresh: the tables and `dividendRows_` still have to be
        // rebuilt to agree with `events_`.
        if (StoreStatus s = portfolioEvents(database_, connection_, store_, portfolioId_, events_); !s.ok())
            messages_.error(messageText(kMsgHistoryStoreNeeded), s.reason);
    }
    std::vector<QStringList> splits;
    for (const SplitSuggestion& s : events_.splits) {
        QStringList positions;
        for (const PositionKey& p : s.positions)
            positions << positionText(p);
        splits.push_back(
            { q(s.symbol), day(s.day), u"%1:%2"_s.arg(s.splitTo).arg(s.splitFrom), positions.join(u"; "_s) });
    }
    fillRows(splitsModel_, kSplitColumns, splits);

    std::vector<QStringList> dividends;
    // Filled in step with `dividends`, one entry for each text row, so that table row n is
    // described by `dividendRows_[n]`.
    dividendRows_.clear();
    // Suggested and dismissed dividends have the same data and differ only in status. No tax or
    // fee is known for them, so those cells stay blank and the net equals the amount. `index`
    // counts within the list of that kind, not within the table.
    auto addSuggestion = [&](RowKind kind, size_t index, const DividendSuggestion& d) {
        dividends.push_back({ kind == RowKind::Suggested ? u"Suggested"_s : u"Dismissed"_s, q(d.symbol),
            positionText(d.position), day(d.exDay), number(d.sharesHeld, 6), number(d.perShareHeld, 6),
            q(d.currency), money(d.amountCents), QString(), QString(), money(d.amountCents), QString() });
        dividendRows_.push_back({ kind, index, d.holdingId, d.exDay });
    };
    for (size_t i = 0; i < events_.dividends.size(); ++i)
        addSuggestion(RowKind::Suggested, i, events_.dividends[i]);
    for (size_t i = 0; i < events_.recordedDividends.size(); ++i) {
        const RecordedDividend& r = events_.recordedDividends[i];
        // Shares and the amount per share stay blank for a recorded dividend; its row shows the
        // recorded totals, and the pay day only when it is known.
        dividends.push_back({ u"Recorded"_s, q(r.symbol), positionText(r.position), day(r.dividend.exDay),
            QString(), QString(), q(r.dividend.currency), money(r.dividend.amountCents),
            money(r.dividend.taxCents), money(r.dividend.feeCents), money(r.dividend.netCents()),
            r.dividend.payDayKnown ? day(r.dividend.payDay) : QString() });
        dividendRows_.push_back({ RowKind::Recorded, i, r.holdingId, r.dividend.exDay });
    }
    if (showDismissed_->isChecked())
        for (size_t i = 0; i < events_.dismissedDividends.size(); ++i)
            addSuggestion(RowKind::Dismissed, i, events_.dismissedDividends[i]);
    fillRows(dividendsModel_, kDividendColumns, dividends);
    // The search goes by holding and ex-day, because the row number and the kind may both have
    // changed. A dividend dismissed while dismissed ones are hidden has no row to match, and then
    // nothing is selected.
    if (selected) {
        for (size_t r = 0; r < dividendRows_.size(); ++r)
            if (dividendRows_[r].holdingId == selected->holdingId
                && dividendRows_[r].exDay == selected->exDay) {
                dividendsView_->selectRow(static_cast<int>(r));
                break;
            }
    }
    splitsView_->resizeColumnsToContents();
    dividendsView_->resizeColumnsToContents();
    // Any waiting split is enough, as applySelectedSplit() takes the first when none is selected.
    apply_->setEnabled(!loading_ && !events_.splits.empty());
    // Called outright, since without a row to select again there may be no selection signal to
    // bring the buttons up to date.
    updateDividendButtons();
}

// ---- the dividend's figures

CDlgDividend::CDlgDividend(MessageSink& messages, const std::string& symbol, const DividendEntry& entry,
    QWidget* parent, const std::string& currency)
    : QDialog(parent)
    , messages_(messages)
    , entry_(entry)
{
    // The dialog works on `entry_`, its own copy, so Cancel leaves the figures passed in
    // untouched.
    setWindowTitle(u"Dividend of "_s + q(symbol) + u" - ex-date "_s + day(entry.exDay));
    auto* form = new QFormLayout;
    amount_ = new QLineEdit(plainCents(entry.amountCents), this);
    tax_ = new QLineEdit(plainCents(entry.taxCents), this);
    fee_ = new QLineEdit(plainCents(entry.feeCents), this);
    // The pay date is not the ex-date: until the user knows it, the box stays unchecked.
    paidKnown_ = new QCheckBox(u"&Paid on:"_s, this);
    paid_ = new QDateEdit(this);
    paid_->setDisplayFormat(u"yyyy-MM-dd"_s);
    paid_->setCalendarPopup(true);
    // An unknown pay day starts the picker at the ex-date, merely as a near date to choose from;
    // accept() ignores it while the box is unchecked.
    paid_->setDate(dateOfDay(entry.payDay != 0 ? entry.payDay : entry.exDay));
    paidKnown_->setChecked(entry.payDay != 0);
    // The box was set before its signal is connected below, so the first enabled state has to be
    // set by hand.
    paid_->setEnabled(entry.payDay != 0);
    connect(paidKnown_, &QCheckBox::toggled, paid_, &QDateEdit::setEnabled);
    // Every amount is in the security's currency, named beside the fields.
    const QString unit = currency.empty() ? QString() : u" ("_s + q(currency) + u")"_s;
    form->addRow(u"&Amount"_s + unit + u":"_s, amount_);
    form->addRow(u"&Tax withheld"_s + unit + u":"_s, tax_);
    form->addRow(u"&Fee"_s + unit + u":"_s, fee_);
    // The check box takes the place of the row's label.
    form->addRow(paidKnown_, paid_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgDividend::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgDividend::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    amount_->setFocus();
    amount_->selectAll();
}

// Reads the three amounts in order and closes only when all can be read. At the first that cannot,
// it warns, selects that field and keeps the dialog open. Amounts read before it are already in
// `entry_`, but the next OK reads every field again.
void CDlgDividend::accept()
{
    const std::pair<QLineEdit*, int64_t*> fields[] = {
        { amount_, &entry_.amountCents },
        { tax_, &entry_.taxCents },
        { fee_, &entry_.feeCents },
    };
    const QLocale locale = viewLocale(); // the number form the lists show, beside the plain one
    for (const auto& [field, target] : fields) {
        int64_t cents = 0;
        if (!readTypedMoney(field->text().trimmed().toStdString(), &locale, cents)) {
            // The amount has a message of its own; tax and fee share one.
            messages_.warning(messageText(field == amount_ ? kMsgDividendAmount : kMsgDividendWithheld));
            field->setFocus();
            field->selectAll();
            return;
        }
        *target = cents;
    }
    // An unchecked box gives 0, the same mark for an unknown pay day that the constructor tests,
    // whatever date the disabled picker shows.
    entry_.payDay = paidKnown_->isChecked() ? static_cast<int32_t>(dayOfDate(paid_->date())) : 0;
    QDialog::accept();
}
