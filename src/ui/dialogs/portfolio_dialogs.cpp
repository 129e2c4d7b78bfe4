/*
 * Runs three modal dialogs, for a portfolio's name, comment and base currency, for picking one
 * portfolio from a list, and for a replacement symbol, plus the helpers that carry results to the
 * database and the companion store. Each dialog's accept() checks the input, on a refusal warns
 * through the MessageSink and stays open, and otherwise fills its result members before closing.
 * For a new portfolio the order is offerBaseCurrency(), exec(), addPortfolioReporting(), then
 * storeBaseCurrency(), which needs the id the database gave. CDlgSelectPortfolio runs that chain
 * itself in newPortfolio() and reloads its list afterwards.
 */
#include "ui/dialogs/portfolio_dialogs.h"

#include "analysis/holding_currencies_store.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "store/store.h"
#include "ui/common/wait_cursor.h"
#include "ui/dialogs/currency_fields.h"
#include "ui/research/symbol_finder_dialog.h"
#include "ui/widgets/fields.h"
#include "view/cells.h"
#include "view/columns.h"
#include "view/forms.h"
#include "view/operation_messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QString message(int id)
{
    return QString::fromUtf8(messageText(id));
}

// accept() is a virtual slot, so OK reaches the override of the dialog passed in, and its checks
// run before the dialog can close.
QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace

// Both texts go into a single arg() call, which fills the places in one pass; chained calls would
// also replace a "%2" that happens to occur in the symbol.
QString positionTitle(const BVStockHoldingItem& position)
{
    const CellContext context = CellContext::current();
    return QStringLiteral("(%1) %2").arg(QString::fromStdString(cellText(position, ColSymbol, context)),
        QString::fromStdString(cellText(position, ColName, context)));
}

// ---- CDlgPortfolio

CDlgPortfolio::CDlgPortfolio(MessageSink& sink, QWidget* parent)
    : QDialog(parent)
    , sink_(sink)
{
    setWindowTitle(QStringLiteral("New Portfolio"));
    setWindowModality(Qt::ApplicationModal);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    name_ = new QLineEdit(this);
    nameLabel->setBuddy(name_);
    auto* baseLabel = new QLabel(QStringLiteral("&Base currency:"), this);
    base_ = newCurrencyCombo(this);
    base_->setObjectName(QStringLiteral("baseCurrencyCombo"));
    baseLabel->setBuddy(base_);
    // Disabled at first, so a caller that never offers a currency gets no chosenBaseCurrency()
    // after OK.
    setBaseCurrency(defaultBaseCurrency(QLocale()), false);
    auto* commentLabel = new QLabel(QStringLiteral("&Comment:"), this);
    comment_ = new QPlainTextEdit(this);
    comment_->setTabChangesFocus(true);
    // Room for four lines of text plus 12 pixels, so the dialog's height hint below does not
    // depend on the comment's length.
    comment_->setFixedHeight(comment_->fontMetrics().lineSpacing() * 4 + 12);
    commentLabel->setBuddy(comment_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(baseLabel, 1, 0);
    grid->addWidget(base_, 1, 1, Qt::AlignLeft);
    grid->addWidget(commentLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(comment_, 2, 1);
    grid->addWidget(okCancel(this), 3, 0, 1, 2);
    setTabOrder(name_, base_);
    setTabOrder(base_, comment_);
    resize(360, sizeHint().height());
}

// The whole record is copied first because accept() replaces just its name and comment; the caller
// gets the rest back through record().
void CDlgPortfolio::setRecord(const BVPortfolioItem& portfolio)
{
    portfolio.copyPortfolioTo(&record_);
    name_->setText(QString::fromStdString(portfolio.name));
    comment_->setPlainText(QString::fromStdString(portfolio.comment));
    setWindowTitle(message(kMsgEditPortfolioCaption));
}

// The code given here is what accept() compares the typed one with. Started at "USD", a typed
// "USD" leaves chosenBase_ empty, while "EUR" is stored in it.
void CDlgPortfolio::setBaseCurrency(const std::string& code, bool available)
{
    startBase_ = code;
    showCurrency(base_, code);
    offerCurrencyField(base_, available);
}

// Name and comment are checked first, then the currency, and record_ is written after both have
// passed. A refusal returns without calling QDialog::accept(), so the dialog stays open with the
// typed text in place.
void CDlgPortfolio::accept()
{
    std::string name;
    std::string comment;
    if (auto failure = validatePortfolioFields(
            name_->text().toStdString(), comment_->toPlainText().toStdString(), name, comment)) {
        sink_.warning(failure->message);
        if (failure->field == FormField::Comment)
            comment_->setFocus(Qt::OtherFocusReason);
        else
            selectField(name_, true);
        return;
    }
    // Drops the choice of an earlier OK, so that a dialog used again with the field disabled or
    // unchanged does not report an old currency.
    chosenBase_.reset();
    if (base_->isEnabled()) {
        const std::string typed = base_->currentText().toStdString();
        const std::optional<std::string> code = typedCurrencyCode(typed);
        if (std::string problem = typedCurrencyProblem(typed); !problem.empty()) {
            sink_.warning(problem);
            base_->lineEdit()->selectAll();
            base_->setFocus(Qt::OtherFocusReason);
            return;
        }
        // A base left as it started is not stored: a portfolio whose base was never chosen
        // keeps following the locale, as it always did.
        if (*code != startBase_)
            chosenBase_ = code;
    }
    record_.name = name;
    record_.comment = comment;
    QDialog::accept();
}

// The record is taken by value: the new id is read from this local copy, and the caller's own
// record does not receive it. On failure id is left as it was.
bool addPortfolioReporting(
    BVDatabase& db, BVDatabaseConn* connection, MessageSink& sink, BVPortfolioItem portfolio, int32_t& id)
{
    BVDatabase::Result result;
    {
        // The inner block ends the wait cursor before a warning can open.
        WaitCursor wait;
        result = db.addPortfolio(connection, portfolio);
    }
    if (result != BVDatabase::Ok) {
        sink.warning(
            operationFailureMessage(UserOperation::AddPortfolio, result, portfolio.name), db.lastErrorText());
        return false;
    }
    id = portfolio.id;
    return true;
}

// Without a writable store, or for id 0, the field shows the locale's default; otherwise it shows
// the base of that portfolio. Call it before exec(), since it also sets the value that counts as
// unchanged.
void offerBaseCurrency(CDlgPortfolio& dialog, Store* store, int32_t portfolioId)
{
    const bool available = store && store->isWritable();
    const std::string base = available && portfolioId != 0
        ? portfolioBaseCurrency(*store, portfolioId, QLocale())
        : defaultBaseCurrency(QLocale());
    dialog.setBaseCurrency(base, available);
}

// An empty choice means the field was disabled or left as it started, and then nothing is written.
// For a new portfolio the id must be the one addPortfolioReporting() returned.
void storeBaseCurrency(const CDlgPortfolio& dialog, Store* store, MessageSink& sink, int32_t portfolioId)
{
    if (!dialog.chosenBaseCurrency() || !store)
        return;
    const StoreStatus status = store->setPortfolioCurrency(portfolioId, *dialog.chosenBaseCurrency());
    if (!status.ok())
        sink.warning(messageText(kMsgBaseCurrencyNotStored), status.reason);
}

// ---- CDlgSelectPortfolio

CDlgSelectPortfolio::CDlgSelectPortfolio(
    BVDatabase& db, BVDatabaseConn* connection, MessageSink& sink, QWidget* parent)
    : QDialog(parent)
    , db_(db)
    , connection_(connection)
    , sink_(sink)
{
    setWindowTitle(QStringLiteral("Select Portfolio"));
    setWindowModality(Qt::ApplicationModal);
    model_ = new QStandardItemModel(0, 1, this);
    model_->setHorizontalHeaderLabels({ QStringLiteral("Portfolio") });
    list_ = new QTableView(this);
    // The model has to be set before the selection signal is connected below, because setModel()
    // gives the view a new selection model.
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setShowGrid(false);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setColumnWidth(0, 307);
    connect(list_, &QTableView::doubleClicked, this, &CDlgSelectPortfolio::accept);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CDlgSelectPortfolio::updateStatus);

    new_ = new QPushButton(QStringLiteral("New..."), this);
    connect(new_, &QPushButton::clicked, this, &CDlgSelectPortfolio::newPortfolio);
    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new_);
    buttons->addStretch();
    buttons->addWidget(okCancel(this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 0);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    resize(340, 300);
}

// The list is read on the first show, so the excluded and preselected ids must be set before
// exec(). Later shows keep the rows, and the first size becomes the minimum.
void CDlgSelectPortfolio::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!sizeFixed_) {
        sizeFixed_ = true;
        setMinimumSize(size());
        // The rejection is queued so that it runs once the dialog's event loop is going, not in
        // the middle of being shown.
        if (!fill())
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

void CDlgSelectPortfolio::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    list_->setColumnWidth(0, list_->viewport()->width());
}

// Rebuilds the rows from the database, and on a read failure leaves the list empty. Selecting a
// row at the end triggers updateStatus() through the selection signal.
bool CDlgSelectPortfolio::fill()
{
    model_->removeRows(0, model_->rowCount());
    status_->clearMessage();
    BVPortfolioItemList portfolios;
    if (db_.getPortfolios(connection_, portfolios) != BVDatabase::Ok)
        return false;
    for (int i = 0; i < portfolios.count(); ++i) {
        const BVPortfolioItem* p = portfolios.portfolioAt(i);
        if (p->id == excludedId_)
            continue;
        auto* item = new QStandardItem(QString::fromStdString(p->name));
        // The id travels with the row, so selection and lookup do not depend on the text and two
        // portfolios may share a name.
        item->setData(p->id, Qt::UserRole);
        model_->appendRow(item);
    }
    // An id that is not listed, such as the excluded one, simply leaves no row selected.
    if (selectedId_ != 0)
        selectPortfolio(selectedId_);
    return true;
}

QStringList CDlgSelectPortfolio::names() const
{
    QStringList out;
    for (int r = 0; r < model_->rowCount(); ++r)
        out.append(model_->item(r)->text());
    return out;
}

bool CDlgSelectPortfolio::selectPortfolio(int32_t id)
{
    for (int r = 0; r < model_->rowCount(); ++r) {
        if (model_->item(r)->data(Qt::UserRole).toInt() == id) {
            list_->selectRow(r);
            list_->scrollTo(model_->index(r, 0));
            return true;
        }
    }
    return false;
}

// Runs two queries with opposite flags, one for held and one for sold entries; if either fails,
// the bar stays blank. With 3 held and 2 sold it reads " Held: 3 item(s),  Sold: 2 item(s)".
void CDlgSelectPortfolio::updateStatus()
{
    status_->clearMessage();
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int32_t id = rows.first().data(Qt::UserRole).toInt();
    BVHoldingItemList held;
    BVHoldingItemList sold;
    if (db_.getHoldings(connection_, id, true, false, held) != BVDatabase::Ok
        || db_.getHoldings(connection_, id, false, true, sold) != BVDatabase::Ok)
        return;
    // Cash and margin-debt entries come with the held ones and count as held items.
    if (held.count() == 0 && sold.count() == 0)
        status_->showMessage(QStringLiteral(" No items"));
    else
        status_->showMessage(
            QStringLiteral(" Held: %1 item(s),  Sold: %2 item(s)").arg(held.count()).arg(sold.count()));
}

// Cancel leaves selectedId_ at the preselected or newly created id, so callers must look at the
// result of exec() before using selectedId().
void CDlgSelectPortfolio::accept()
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        sink_.warning(messageText(kMsgSelectPortfolio));
        list_->setFocus(Qt::OtherFocusReason);
        return;
    }
    selectedId_ = rows.first().data(Qt::UserRole).toInt();
    QDialog::accept();
}

void CDlgSelectPortfolio::newPortfolio()
{
    CDlgPortfolio dialog(sink_, this);
    offerBaseCurrency(dialog, store_, 0);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int32_t id = 0;
    if (!addPortfolioReporting(db_, connection_, sink_, dialog.record(), id)) {
        new_->setFocus(Qt::OtherFocusReason);
        return;
    }
    storeBaseCurrency(dialog, store_, sink_, id);
    // Set before fill() so that the reload selects the new row. The dialog stays open, and the
    // user still confirms the choice with OK.
    selectedId_ = id;
    fill();
    list_->setFocus(Qt::OtherFocusReason);
}

// ---- CDlgChangeSymbol

CDlgChangeSymbol::CDlgChangeSymbol(MessageSink& sink, const ServiceSettings& services, QWidget* parent)
    : QDialog(parent)
    , sink_(sink)
    , services_(services)
{
    setWindowTitle(QStringLiteral("Change Symbol"));
    setWindowModality(Qt::ApplicationModal);
    auto* originalLabel = new QLabel(QStringLiteral("Original symbol:"), this);
    original_ = new QLineEdit(this);
    original_->setReadOnly(true);
    original_->setFocusPolicy(Qt::NoFocus);
    auto* newLabel = new QLabel(QStringLiteral("&New symbol:"), this);
    edit_ = new QLineEdit(this);
    makeUpperCase(edit_);
    newLabel->setBuddy(edit_);
    finder_ = new QPushButton(QStringLiteral("Symbol &Finder..."), this);
    // The edit is overwritten only when a symbol was picked; leaving the finder without one keeps
    // what was typed.
    connect(finder_, &QPushButton::clicked, this, [this] {
        QString symbol;
        if (CDlgSymbolFinder::pickSymbol(this, sink_, services_, symbol))
            edit_->setText(symbol);
    });
    auto* grid = new QGridLayout(this);
    grid->addWidget(originalLabel, 0, 0);
    grid->addWidget(original_, 0, 1, 1, 2);
    grid->addWidget(newLabel, 1, 0);
    grid->addWidget(edit_, 1, 1);
    grid->addWidget(finder_, 1, 2);
    grid->addWidget(okCancel(this), 2, 0, 1, 3);
    resize(380, sizeHint().height());
}

void CDlgChangeSymbol::setPosition(const BVStockHoldingItem& position, const QString& newSymbol)
{
    original_->setText(positionTitle(position));
    edit_->setText(newSymbol);
}

// newSymbol_ takes the text that validateNewSymbol() put in symbol, not the raw edit text, and a
// refusal leaves it unchanged.
void CDlgChangeSymbol::accept()
{
    std::string symbol;
    if (auto failure = validateNewSymbol(edit_->text().toStdString(), symbol)) {
        sink_.warning(failure->message);
        selectField(edit_, true);
        return;
    }
    newSymbol_ = QString::fromStdString(symbol);
    QDialog::accept();
}
