#include "ui/main/holding_list_view.h"

#include "ui/main/holding_table_model.h"
#include "view/columns.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Room a cell needs besides its text (margins on both sides and the grid line).
constexpr int kCellPadding = 12;
// Room of the row marker in the first column.
constexpr int kMarkerRoom = 18;
constexpr int kFillerWidth = 100;

} // namespace

HoldingListView::HoldingListView(HoldingTableModel* model, QWidget* parent)
    : QTableView(parent)
    , model_(model)
{
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(12, 12));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(0);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& columns = model_->columns();
        if (section >= 0 && section < static_cast<int>(columns.size()))
            emit headerClicked(columns[static_cast<size_t>(section)]);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated();
    });
}

std::vector<int32_t> HoldingListView::selectedIds() const
{
    std::vector<int32_t> ids;
    if (!selectionModel())
        return ids;
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    ids.reserve(static_cast<size_t>(rows.size()));
    for (const QModelIndex& index : rows)
        ids.push_back(model_->idAt(index.row()));
    return ids;
}

int HoldingListView::selectedCount() const
{
    return selectionModel() ? static_cast<int>(selectionModel()->selectedRows().size()) : 0;
}

void HoldingListView::selectIds(const std::vector<int32_t>& ids)
{
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    for (int32_t id : ids) {
        const int row = model_->rowOfId(id);
        if (row >= 0)
            selection.select(model_->index(row, 0), model_->index(row, lastColumn));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty())
        selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

int HoldingListView::textWidth(const QString& text) const
{
    return fontMetrics().horizontalAdvance(text);
}

void HoldingListView::updateColumnWidths()
{
    const auto& columns = model_->columns();
    const int rows = model_->rowCount();
    const QFontMetrics headerMetrics(horizontalHeader()->font());
    contentWidths_.assign(columns.size(), 0);
    for (size_t c = 0; c < columns.size(); ++c) {
        const int section = static_cast<int>(c);
        // Measure only the texts that can be the widest: with thousands of rows measuring every
        // cell would cost more than the whole refill.
        int longest = 0;
        for (int r = 0; r < rows; ++r)
            longest = std::max(longest, static_cast<int>(model_->textAt(r, section).size()));
        int contents = 0;
        if (longest > 0) {
            for (int r = 0; r < rows; ++r) {
                const QString text = model_->textAt(r, section);
                if (text.size() + 2 >= longest)
                    contents = std::max(contents, textWidth(text));
            }
            contents += kCellPadding + (section == 0 ? kMarkerRoom : 0);
        }
        const int header = headerMetrics.horizontalAdvance(model_->headerText(section)) + kCellPadding + 8;
        const int width = std::max({ ColumnCatalogue::columnWidth(columns[c]), contents, header });
        contentWidths_[c] = width;
        setColumnWidth(section, width);
    }
    fillRest();
}

void HoldingListView::fillRest()
{
    const int filler = static_cast<int>(model_->columns().size());
    int used = 0;
    for (int c = 0; c < filler; ++c)
        used += columnWidth(c);
    setColumnWidth(filler, std::max(kFillerWidth, viewport()->width() - used));
}

void HoldingListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fillRest();
}

bool HoldingListView::isCutOff(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const QString text = model_->textAt(index.row(), index.column());
    if (text.isEmpty())
        return false;
    const int room = columnWidth(index.column()) - kCellPadding + 4 - (index.column() == 0 ? kMarkerRoom : 0);
    return textWidth(text) > room;
}

bool HoldingListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (isCutOff(index)) {
            // Whatever the cell holds is shown as text: escaped inside a rich-text tip.
            const QString text = model_->textAt(index.row(), index.column());
            QToolTip::showText(help->globalPos(),
                u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s, viewport(),
                visualRect(index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

void HoldingListView::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuAt(event->globalPos());
}
