// One list of the portfolio window: several rows selectable, selection read back as holding
// ids, header clicks reported as column ids, a tip for cells that cut their text off.
#pragma once

#include <QHash>
#include <QTableView>

#include <cstdint>
#include <vector>

class HoldingTableModel;

class HoldingListView : public QTableView {
    Q_OBJECT
public:
    explicit HoldingListView(HoldingTableModel* model, QWidget* parent = nullptr);

    HoldingTableModel* holdingModel() const { return model_; }

    // The ids of the selected rows in list order.
    std::vector<int32_t> selectedIds() const;
    // Clears the selection and selects the rows with these ids that the list holds.
    void selectIds(const std::vector<int32_t>& ids);
    int selectedCount() const;

    // Every column as wide as the largest of its catalogue width, its contents and its header;
    // the filler column takes what is left.
    void updateColumnWidths();
    // Whether the cell's text needs more room than its column gives it.
    bool isCutOff(const QModelIndex& index) const;

signals:
    // A click on the header of a column of the view (the filler column excluded).
    void headerClicked(int columnId);
    void contextMenuAt(const QPoint& globalPos);
    void rowActivated();

protected:
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fillRest();
    int textWidth(const QString& text) const;
    // The width of the widest text of a column, in `metrics`.
    int widestText(
        int section, const QFontMetrics& metrics, bool tabularDigits, QHash<char16_t, int>& charWidths) const;

    HoldingTableModel* model_; // not owned
    std::vector<int> contentWidths_;
};
