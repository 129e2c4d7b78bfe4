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
    // A text drawn in the middle of the list while it has no rows ("" for none).
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return placeholder_; }

signals:
    // A click on the header of a column of the view (the filler column excluded).
    void headerClicked(int columnId);
    void contextMenuAt(const QPoint& globalPos);
    // A double-click on a row, or Enter.
    void rowActivated();
    // Delete pressed in the list.
    void deleteRequested();

protected:
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fillRest();
    int textWidth(const QString& text) const;
    // The width of the widest text of a column, in `metrics`.
    int widestText(
        int section, const QFontMetrics& metrics, bool tabularDigits, QHash<char16_t, int>& charWidths) const;

    HoldingTableModel* model_; // not owned
    std::vector<int> contentWidths_;
    QString placeholder_;
};
