/*
 * Lets the user compose an ordered list of column ids from a tree of categories. Tree items and
 * list rows both carry their id in the same data role, and the list widget itself is the working
 * state: adding, removing, moving and resetting edit its rows, and columns() reads the ids back in
 * row order. Questions and refusals go through the message sink, while the status bar describes
 * the tree's current column. The caller reads columns() after OK; after Cancel it simply ignores
 * the edited rows.
 */
#include "ui/dialogs/columns_dialog.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "view/columns.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kIdRole = Qt::UserRole;
// Stored on category items, so one test tells a heading from a column. It relies on no catalogue
// column having this id.
constexpr int kNoColumn = -1;

QString text(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CDlgChooseColumnsNew::CDlgChooseColumnsNew(
    MessageSink& sink, const std::vector<int>& columns, bool heldView, QWidget* parent)
    : QDialog(parent)
    , sink_(sink)
    , heldView_(heldView)
{
    setWindowTitle(u"Choose Columns"_s);
    const QIcon closedFolder = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon openFolder = style()->standardIcon(QStyle::SP_DirOpenIcon);

    auto* treeLabel = new QLabel(u"All &columns:"_s, this);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    treeLabel->setBuddy(tree_);
    // Category c becomes top-level item c; selectTreeColumn uses the category number as the item's
    // index, so this order must stay.
    for (int c = 0; c < ColumnCatalogue::kCategoryCount; ++c) {
        auto* category = new QTreeWidgetItem(tree_, QStringList { text(ColumnCatalogue::categoryName(c)) });
        category->setIcon(0, closedFolder);
        category->setData(0, kIdRole, kNoColumn);
        std::vector<int> members = ColumnCatalogue::categoryColumns(c);
        // Sorts by the displayed name under the user's locale; columns with equal names keep their
        // catalogue order.
        std::stable_sort(members.begin(), members.end(), [](int a, int b) {
            return QString::localeAwareCompare(
                       text(ColumnCatalogue::columnName(a)), text(ColumnCatalogue::columnName(b)))
                < 0;
        });
        for (int id : members) {
            auto* item = new QTreeWidgetItem(category, QStringList { text(ColumnCatalogue::columnName(id)) });
            item->setData(0, kIdRole, id);
            item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        }
    }
    connect(tree_, &QTreeWidget::itemExpanded, this,
        [openFolder](QTreeWidgetItem* i) { i->setIcon(0, openFolder); });
    connect(tree_, &QTreeWidget::itemCollapsed, this,
        [closedFolder](QTreeWidgetItem* i) { i->setIcon(0, closedFolder); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, &CDlgChooseColumnsNew::showDescription);
    // A double click on a category already expands or collapses it. Without this test it would
    // also reach addColumn, which would answer with the "select a column" message.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, kIdRole).toInt() != kNoColumn)
            addColumn();
    });

    listLabel_
        = new QLabel(text(messageText(heldView ? kMsgSelectedColumnsHeld : kMsgSelectedColumnsSold)), this);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumWidth(130);
    listLabel_->setBuddy(list_);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CDlgChooseColumnsNew::removeColumn);

    auto* add = new QPushButton(u"&Add  >"_s, this);
    auto* remove = new QPushButton(u"&Remove"_s, this);
    auto* up = new QPushButton(u"&Up"_s, this);
    auto* down = new QPushButton(u"&Down"_s, this);
    auto* reset = new QPushButton(u"Re&set"_s, this);
    auto* ok = new QPushButton(u"OK"_s, this);
    auto* cancel = new QPushButton(u"Cancel"_s, this);
    ok->setDefault(true);
    connect(add, &QPushButton::clicked, this, &CDlgChooseColumnsNew::addColumn);
    connect(remove, &QPushButton::clicked, this, &CDlgChooseColumnsNew::removeColumn);
    connect(up, &QPushButton::clicked, this, &CDlgChooseColumnsNew::moveUp);
    connect(down, &QPushButton::clicked, this, &CDlgChooseColumnsNew::moveDown);
    connect(reset, &QPushButton::clicked, this, &CDlgChooseColumnsNew::resetColumns);
    connect(ok, &QPushButton::clicked, this, &CDlgChooseColumnsNew::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(true);

    auto* grid = new QGridLayout;
    grid->addWidget(treeLabel, 0, 0);
    grid->addWidget(tree_, 1, 0, 2, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(add);
    middle->addWidget(reset);
    grid->addLayout(middle, 1, 1, 2, 1);
    grid->addWidget(listLabel_, 0, 2);
    grid->addWidget(list_, 1, 2, 2, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(remove);
    right->addWidget(up);
    right->addWidget(down);
    right->addStretch(1);
    right->addWidget(ok);
    right->addWidget(cancel);
    grid->addLayout(right, 1, 3, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(status_);
    layout->setContentsMargins(8, 8, 8, 0);

    // From here on the widgets and connections must be in place: expanding the first category
    // switches its icon through the signal, and making it current calls showDescription, which
    // writes to status_. The first category is used without a null test, so the catalogue must
    // have at least one.
    fillList(columns);
    QTreeWidgetItem* first = tree_->topLevelItem(0);
    first->setExpanded(true);
    tree_->setCurrentItem(first);
    resize(sizeHint().expandedTo(QSize(460, 340)));
    setMinimumSize(size()); // never smaller than it opens
}

// The item is created without a parent so that insertItem decides its position; the list owns it
// from then on.
void CDlgChooseColumnsNew::insertRow(int at, int id)
{
    auto* item = new QListWidgetItem(text(ColumnCatalogue::columnName(id)));
    item->setData(kIdRole, id);
    item->setToolTip(text(ColumnCatalogue::columnDescription(id)));
    item->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    list_->insertItem(at, item);
}

// Replaces all rows, keeping the order and any duplicates of `columns`. The first row is selected
// so that Remove, Up and Down have a target at once; an empty input leaves nothing selected.
void CDlgChooseColumnsNew::fillList(const std::vector<int>& columns)
{
    list_->clear();
    for (int id : columns)
        insertRow(list_->count(), id);
    if (list_->count() > 0)
        list_->setCurrentRow(0);
}

std::vector<int> CDlgChooseColumnsNew::columns() const
{
    std::vector<int> out;
    for (int i = 0; i < list_->count(); ++i)
        out.push_back(list_->item(i)->data(kIdRole).toInt());
    return out;
}

// Looks only in the given category. An index out of range yields a null item and so false. The
// category is opened before the match becomes current, so that the match is visible.
bool CDlgChooseColumnsNew::selectTreeColumn(int category, int id)
{
    QTreeWidgetItem* parent = tree_->topLevelItem(category);
    if (!parent)
        return false;
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->data(0, kIdRole).toInt() == id) {
            parent->setExpanded(true);
            tree_->setCurrentItem(parent->child(i));
            return true;
        }
    }
    return false;
}

void CDlgChooseColumnsNew::showDescription()
{
    const QTreeWidgetItem* item = tree_->currentItem();
    // There may be no current item, which is treated like a category: the status text is then a
    // single space.
    const int id = item ? item->data(0, kIdRole).toInt() : kNoColumn;
    status_->showMessage(id == kNoColumn ? u" "_s : u" "_s + text(ColumnCatalogue::columnDescription(id)));
}

void CDlgChooseColumnsNew::addColumn()
{
    const QTreeWidgetItem* item = tree_->currentItem();
    const int id = item ? item->data(0, kIdRole).toInt() : kNoColumn;
    if (id == kNoColumn) {
        sink_.information(messageText(kMsgSelectColumnToAdd));
        tree_->setFocus();
        return;
    }
    // The same column may be listed twice, but only after a Yes. The question defaults to No, and
    // any other answer leaves the list as it was.
    const std::vector<int> current = columns();
    if (std::find(current.begin(), current.end(), id) != current.end()
        && sink_.question(formatMessage(kMsgColumnAlreadySelected, ColumnCatalogue::columnName(id)),
               MessageSink::Answer::No)
            != MessageSink::Answer::Yes)
        return;
    // The new column goes right below the selected row, else at the end. With five rows and row 1
    // selected it lands at 2; with nothing selected it lands at 5. The current row can remain set
    // while its item is deselected, hence the isSelected test. Selecting the new row afterwards
    // makes repeated additions follow one another in order.
    const int row = list_->currentRow();
    const int at
        = row >= 0 && list_->currentItem() && list_->currentItem()->isSelected() ? row + 1 : list_->count();
    insertRow(at, id);
    list_->setCurrentRow(at);
    list_->setFocus();
}

void CDlgChooseColumnsNew::removeColumn()
{
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem()->isSelected())
        return;
    // takeItem only detaches the row and passes ownership to the caller, so it has to be deleted
    // here.
    delete list_->takeItem(row);
    // The row that moved up into the gap is selected, or the new last one. Of five rows, removing
    // row 1 selects row 1 again; removing row 4 leaves four rows and selects min(4, 3) = 3.
    // Repeated clicks on Remove therefore keep working until the list is empty.
    if (list_->count() > 0)
        list_->setCurrentRow(std::min(row, list_->count() - 1));
    list_->setFocus();
}

void CDlgChooseColumnsNew::moveBy(int step)
{
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem()->isSelected())
        return;
    // Moves the selected row by one place. Row 2 with step -1 is taken out and put back at 1. At
    // either end the target falls outside 0 to count - 1 and the order stays, but the list still
    // gets the focus. Taking the item out shifts the current row, so it is set again to follow the
    // moved item.
    const int target = row + step;
    if (target >= 0 && target < list_->count()) {
        QListWidgetItem* item = list_->takeItem(row);
        list_->insertItem(target, item);
        list_->setCurrentRow(target);
    }
    list_->setFocus();
}

void CDlgChooseColumnsNew::moveUp()
{
    moveBy(-1);
}

void CDlgChooseColumnsNew::moveDown()
{
    moveBy(1);
}

void CDlgChooseColumnsNew::resetColumns()
{
    if (sink_.question(
            messageText(heldView_ ? kMsgResetHeldColumns : kMsgResetSoldColumns), MessageSink::Answer::No)
        != MessageSink::Answer::Yes)
        return;
    // Only the rows in the dialog change; the defaults reach the caller through columns() like any
    // other edit, and Cancel still discards them.
    fillList(ColumnCatalogue::defaultColumns(heldView_));
}

void CDlgChooseColumnsNew::accept()
{
    // An empty list is refused and the dialog stays open, so a caller that sees Accepted gets at
    // least one column.
    if (list_->count() == 0) {
        sink_.warning(messageText(kMsgColumnsListEmpty));
        return;
    }
    QDialog::accept();
}
