/*
 * Shows one portfolio's deposits and withdrawals as a table and lets the user add or remove
 * entries. The constructor builds the widgets and ends with reload(), which reads the flows from
 * the store into flows_ and hands the model a copy. Adding and removing write to the store first
 * and then call reload(), so the table shows what the store returned, not what was typed. flows_
 * and the model's rows must keep the same order, because removal uses the selected row number as
 * an index into flows_.
 */
#include "ui/performance/cash_flows_dialog.h"

#include "analysis/performance.h"
#include "base/local_day.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "base/money_locale.h"
#include "view/textformat.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The flows as rows: date, amount (right-aligned, withdrawals below zero), note.
class CashFlowTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The whole list is swapped between the two reset calls, which make an attached view drop its
    // old indexes and selection. Without the pair the view would go on using the old row count.
    void reset(const std::vector<CashFlow>& flows)
    {
        beginResetModel();
        flows_ = flows;
        endResetModel();
    }
    // A flat table: a valid parent is a cell, and cells have no children, so rows are reported for
    // the root alone.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(flows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const CashFlow& flow = flows_[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0:
                return QString::fromStdString(isoDayText(flow.day));
            case 1:
                return localeMoneyText(Cents(flow.amountCents));
            default:
                return QString::fromStdString(flow.note);
            }
        }
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(
                (index.column() == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const headers[] = { "Date", "Amount", "Note" };
        return QString::fromLatin1(headers[section]);
    }

private:
    std::vector<CashFlow> flows_;
};

CashFlowsDialog::CashFlowsDialog(
    Store& store, MessageSink& messages, int32_t portfolioId, int32_t today, QWidget* parent)
    : QDialog(parent)
    , store_(store)
    , messages_(messages)
    , portfolioId_(portfolioId)
    , today_(today)
{
    setWindowTitle(u"Deposits and Withdrawals"_s);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(u"Money put into the portfolio (above zero) or taken out of it (below zero). "
                            u"With any recorded, these are the flows of its performance."_s,
        this);
    hint->setWordWrap(true);
    hint->setTextFormat(Qt::PlainText);
    layout->addWidget(hint);

    // setModel() does not take ownership of the model. Its parent, the dialog, deletes it.
    model_ = new CashFlowTableModel(this);
    list_ = new QTableView(this);
    list_->setObjectName(u"cashFlowList"_s);
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // removeSelected() looks at the first selected row alone, so the view must not allow more than
    // one.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setAlternatingRowColors(true);
    layout->addWidget(list_, 1);

    auto* form = new QFormLayout;
    date_ = new QLineEdit(QString::fromStdString(isoDayText(today)), this);
    date_->setObjectName(u"cashFlowDate"_s);
    date_->setPlaceholderText(u"YYYY-MM-DD"_s);
    amount_ = new QLineEdit(this);
    amount_->setObjectName(u"cashFlowAmount"_s);
    amount_->setPlaceholderText(u"1000.00 or -250.00"_s);
    note_ = new QLineEdit(this);
    note_->setObjectName(u"cashFlowNote"_s);
    form->addRow(u"&Date:"_s, date_);
    form->addRow(u"&Amount:"_s, amount_);
    form->addRow(u"&Note:"_s, note_);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(u"Add &Entry"_s, this);
    add_->setObjectName(u"addCashFlowButton"_s);
    remove_ = new QPushButton(u"&Remove"_s, this);
    remove_->setObjectName(u"removeCashFlowButton"_s);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(u"&Close"_s);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(add_, &QPushButton::clicked, this, [this] { addEntered(); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
    // Close has the reject role in a QDialogButtonBox, so its click arrives as rejected().
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setTabOrder(date_, amount_);
    setTabOrder(amount_, note_);
    setTabOrder(note_, add_);
    resize(520, 380);
    amount_->setFocus();
    // Comes after the model is created and attached, since reload() writes into it.
    reload();
}

// The model is reset even after a failed read, so its rows still match flows_, on which
// removeSelected() depends.
void CashFlowsDialog::reload()
{
    if (StoreStatus s = store_.cashFlows(portfolioId_, flows_); !s.ok())
        messages_.error(messageText(kMsgCashFlowSaveFailed), s.reason);
    model_->reset(flows_);
}

// Returns true only when the flow has been stored. After a refused entry or a failed save the
// fields keep their text, so the user can correct it or try again.
bool CashFlowsDialog::addEntered()
{
    const QLocale locale = viewLocale(); // the number form the lists show, beside the plain one
    // Checked against today_, the day handed to the constructor. The amount may be typed in the
    // plain form or in that of the locale.
    const CashFlowCheck check = checkCashFlow(date_->text().trimmed().toStdString(),
        amount_->text().toStdString(), note_->text().toStdString(), today_, &locale);
    if (!check.message.empty()) {
        messages_.warning(check.message);
        // Any field value other than Date and Note leads to the amount field.
        QLineEdit* field = check.field == CashFlowCheck::Date ? date_
            : check.field == CashFlowCheck::Note              ? note_
                                                              : amount_;
        field->setFocus();
        field->selectAll();
        return false;
    }
    CashFlow flow = check.flow;
    if (StoreStatus s = store_.addCashFlow(portfolioId_, flow); !s.ok()) {
        messages_.error(messageText(kMsgCashFlowSaveFailed), s.reason);
        return false;
    }
    // The date stays as typed, so several flows of the same day can be entered one after another.
    amount_->clear();
    note_->clear();
    amount_->setFocus();
    reload();
    return true;
}

void CashFlowsDialog::removeSelected()
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // A copy, not a reference into flows_, so the flow named in the question is the one whose id
    // is removed afterwards.
    const CashFlow flow = flows_[static_cast<size_t>(rows.first().row())];
    const std::string amount = localeMoneyText(Cents(flow.amountCents)).toStdString();
    // No is the default answer, and anything but an explicit Yes leaves the store untouched.
    if (messages_.question(
            formatMessage(kMsgCashFlowRemoveQuestion, amount, isoDayText(flow.day)), MessageSink::Answer::No)
        != MessageSink::Answer::Yes)
        return;
    bool removed = false;
    if (StoreStatus s = store_.removeCashFlow(flow.id, removed); !s.ok())
        messages_.error(messageText(kMsgCashFlowSaveFailed), s.reason);
    // Read again after a failure too, so the table shows the store's present state.
    reload();
}
