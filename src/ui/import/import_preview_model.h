// The rows of an import's preview as a table: the file line, the import tick, what the row
// becomes (or why it cannot be imported), then the file's cells; a cell that does not read is
// red with its reason in the tip, a row likely stored already yellow.
#pragma once

#include "import/csv_preview.h"

#include <QAbstractTableModel>

class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ImportPreviewModel(QObject* parent = nullptr);
    void setPreview(CsvPreview* preview); // not owned; null empties the table
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    static constexpr int kFixedColumns = 3; // line, import, becomes

signals:
    void ticksChanged();

private:
    CsvPreview* preview_ = nullptr;
};
