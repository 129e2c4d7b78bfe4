// One list of the portfolio window as a table model: the rows of a view, their cell texts,
// alignment, colours, backgrounds and row markers, all computed by the view model at refill.
#pragma once

#include "view/displayrules.h"
#include "view/prefs.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <vector>

class BVHoldingItemList;
struct CellContext;

class HoldingTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Item data role that carries a row's holding id.
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit HoldingTableModel(QObject* parent = nullptr);

    // The view's column ids; a filler column with an empty header follows them.
    void setColumns(const std::vector<int>& columns);
    const std::vector<int>& columns() const { return columns_; }
    void setSort(int sortColumn, bool ascending);
    int sortColumn() const { return sortColumn_; }
    bool sortAscending() const { return ascending_; }
    void setAlternateRows(bool on);
    void setColors(const RgbColor& alternateRow, const RgbColor& sortedColumn);

    // Takes the holdings in the order given (already sorted) and resets the model.
    void refill(const BVHoldingItemList& holdings, const CellContext& context);
    void clear();

    int32_t idAt(int row) const;
    // -1 when no row has that id.
    int rowOfId(int32_t id) const;
    // The cell text as shown; "" outside the table and for the filler column.
    QString textAt(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The header text of a column: its short name and "  ^"/"  v" on the sort column.
    QString headerText(int section) const;

private:
    struct Row {
        int32_t id = 0;
        RowMarker marker = RowMarker::None;
        std::vector<QString> cells;
        std::vector<CellColor> colors;
    };

    std::vector<int> columns_;
    std::vector<Row> rows_;
    std::vector<QString> names_;
    int sortColumn_ = 0;
    bool ascending_ = true;
    bool alternateRows_ = true;
    QColor alternateColor_ { 232, 248, 232 };
    QColor sortedColor_ { 240, 240, 240 };
    QIcon upIcon_;
    QIcon downIcon_;
};
