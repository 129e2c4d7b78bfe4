/*
 * Turns a sorted list of holdings into ready cells for a table view: refill computes each row's
 * texts, colours and marker once, and data only looks them up. The rows keep no pointer to the
 * holdings, so that list may go away afterwards. Cells are found by their position in columns_, so
 * setColumns has to run before refill, and it empties the rows. One filler section follows the
 * real columns and is treated apart, as it has no column id and no cells.
 */
#include "ui/main/holding_table_model.h"

#include "data/holdings.h"
#include "data/lists.h"
#include "view/cells.h"
#include "view/columns.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

using namespace Qt::StringLiterals;

namespace {

// The row markers: a small green triangle up, a red one down.
QIcon markerIcon(bool up)
{
    // QPixmap needs a QGuiApplication, so a model can be constructed only once there is one. As y
    // grows downwards, the tip at (6, 2) points up and the one at (6, 10) points down.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(up ? QColor(0, 128, 0) : QColor(204, 0, 0));
    QPolygonF shape;
    if (up)
        shape << QPointF(6, 2) << QPointF(11, 10) << QPointF(1, 10);
    else
        shape << QPointF(1, 2) << QPointF(11, 2) << QPointF(6, 10);
    painter.drawPolygon(shape);
    return QIcon(pixmap);
}

Qt::Alignment qtAlignment(int column)
{
    switch (ColumnCatalogue::columnAlignment(column)) {
    case ColumnAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlignment::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QColor toQColor(const RgbColor& c)
{
    return QColor(c.red, c.green, c.blue);
}

} // namespace

HoldingTableModel::HoldingTableModel(QObject* parent)
    : QAbstractTableModel(parent)
    , upIcon_(markerIcon(true))
    , downIcon_(markerIcon(false))
{
}

void HoldingTableModel::setColumns(const std::vector<int>& columns)
{
    beginResetModel();
    columns_ = columns;
    // The old rows hold one cell per old column; if kept, data would index them by the new
    // columns, past their end when there are more of these. A refill has to follow to show rows
    // again.
    rows_.clear();
    names_.clear();
    for (int id : columns_)
        names_.push_back(QString::fromStdString(ColumnCatalogue::columnName(id)));
    endResetModel();
}

// Announces just the header, whose text carries the sort mark; the rows keep their order until a
// refill. Without columns the last section would be -1, so nothing is announced.
void HoldingTableModel::setSort(int sortColumn, bool ascending)
{
    sortColumn_ = sortColumn;
    ascending_ = ascending;
    if (!columns_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
}

void HoldingTableModel::setAlternateRows(bool on)
{
    alternateRows_ = on;
    // In an empty table rowCount() - 1 is -1 and would give an invalid index, hence the test.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), { Qt::BackgroundRole });
}

void HoldingTableModel::setColors(const RgbColor& alternateRow, const RgbColor& sortedColumn)
{
    alternateColor_ = toQColor(alternateRow);
    sortedColor_ = toQColor(sortedColumn);
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), { Qt::BackgroundRole });
}

void HoldingTableModel::refill(const BVHoldingItemList& holdings, const CellContext& context)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(static_cast<size_t>(holdings.count()));
    for (int i = 0; i < holdings.count(); ++i) {
        const BVHoldingItem* holding = holdings.holdingAt(i);
        // A null entry is skipped, so there can be fewer rows than holdings.count(), and a row
        // number need not match a position in that list.
        if (!holding)
            continue;
        Row row;
        row.id = holding->id;
        row.cells.reserve(columns_.size());
        row.colors.reserve(columns_.size());
        for (int column : columns_) {
            // The Trade column shows the previous close when there has been no trade yet.
            const std::string text = column == ColTrade ? tradeDisplayText(*holding, context)
                                                        : cellText(*holding, column, context);
            // Colours and cells get one entry each per column, because data indexes both with the
            // same section. An empty text or an untinted column takes the default without its
            // value being computed.
            row.colors.push_back(text.empty() || !isTintedColumn(column)
                    ? CellColor::Default
                    : cellColor(column, cellValue(*holding, column, context)));
            row.cells.push_back(QString::fromStdString(text));
        }
        row.marker = rowMarker(*holding, context);
        rows_.push_back(std::move(row));
    }
    endResetModel();
}

void HoldingTableModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int32_t HoldingTableModel::idAt(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(row)].id : 0;
}

int HoldingTableModel::rowOfId(int32_t id) const
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

QString HoldingTableModel::textAt(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0
        || column >= static_cast<int>(columns_.size()))
        return {};
    return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

int HoldingTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HoldingTableModel::columnCount(const QModelIndex& parent) const
{
    // The extra one is the filler: five columns give six sections, 0 to 4 with ids and 5 as the
    // filler.
    return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + 1;
}

QVariant HoldingTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const int section = index.column();
    const bool filler = section >= static_cast<int>(columns_.size());
    const int column = filler ? -1 : columns_[static_cast<size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return filler ? QString() : row.cells[static_cast<size_t>(section)];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            filler ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) : qtAlignment(column));
    case Qt::ForegroundRole: {
        if (filler)
            return {};
        // A negative value means no colour of its own, which leaves the choice to the view.
        // fromRgb ignores the alpha byte, so other values are drawn opaque.
        const int rgb = cellColorRgb(row.colors[static_cast<size_t>(section)]);
        if (rgb < 0)
            return {};
        return QColor::fromRgb(static_cast<QRgb>(rgb));
    }
    case Qt::BackgroundRole: {
        // The filler has no id to hand to cellBackground, so its stripes are decided here: rows 0,
        // 2 and 4 are shaded, 1 and 3 are not.
        if (filler)
            return alternateRows_ && index.row() % 2 == 0 ? QVariant(alternateColor_) : QVariant();
        switch (cellBackground(index.row(), column, sortColumn_, alternateRows_)) {
        case CellBackground::SortedColumn:
            return sortedColor_;
        case CellBackground::AlternateRow:
            return alternateColor_;
        case CellBackground::Window:
            break;
        }
        return {};
    }
    case Qt::DecorationRole:
        // The marker belongs to the whole row but is drawn in its first column, whichever column
        // that is.
        if (section != 0 || row.marker == RowMarker::None)
            return {};
        return row.marker == RowMarker::Up ? upIcon_ : downIcon_;
    case IdRole:
        // Answered for the filler too, so the id can be read from any cell of the row.
        return row.id;
    default:
        return {};
    }
}

QString HoldingTableModel::headerText(int section) const
{
    if (section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    const QString& name = names_[static_cast<size_t>(section)];
    if (name.isEmpty() || columns_[static_cast<size_t>(section)] != sortColumn_)
        return name;
    return name + (ascending_ ? u"  ^"_s : u"  v"_s);
}

QVariant HoldingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return headerText(section);
    if (role == Qt::TextAlignmentRole) {
        if (section >= static_cast<int>(columns_.size()))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant::fromValue(qtAlignment(columns_[static_cast<size_t>(section)]));
    }
    return {};
}
