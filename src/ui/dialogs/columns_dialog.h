// "Choose Columns": the ordered column list of the held or the sold view, picked from the
// catalogue's categories.
#pragma once

#include <QDialog>

#include <vector>

class MessageSink;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgChooseColumnsNew : public QDialog {
    Q_OBJECT
public:
    // `sink` is not owned. The dialog works on a copy of `columns`.
    CDlgChooseColumnsNew(
        MessageSink& sink, const std::vector<int>& columns, bool heldView, QWidget* parent = nullptr);

    // The ids in the order of the selected list (the result after OK).
    std::vector<int> columns() const;
    bool heldView() const { return heldView_; }

    QTreeWidget* tree() const { return tree_; }
    QListWidget* list() const { return list_; }
    QLabel* listLabel() const { return listLabel_; }
    QStatusBar* statusBar() const { return status_; }
    // Selects the tree item of column `id` under category `category`; false when absent.
    bool selectTreeColumn(int category, int id);

public slots:
    void addColumn();
    void removeColumn();
    void moveUp();
    void moveDown();
    void resetColumns();
    void accept() override;

private:
    void fillList(const std::vector<int>& columns);
    void insertRow(int at, int id);
    void showDescription();
    void moveBy(int step);

    MessageSink& sink_;
    bool heldView_;
    QTreeWidget* tree_;
    QListWidget* list_;
    QLabel* listLabel_;
    QStatusBar* status_;
};
