/*
 * Presents a CsvPreview as a flat table of three fixed columns followed by the file's own. The
 * model holds only a pointer: data reads the rows in place, and setData writes ticks straight into
 * them. Whoever rebuilds the rows must therefore detach the preview with setPreview(nullptr) first
 * and set it again afterwards.
 */
#include "ui/import/import_preview_model.h"

#include "base/messages.h"
#include "base/qstring_of.h"

#include <QColor>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QColor kInvalid(255, 205, 205);
const QColor kDuplicate(255, 244, 170);
const QColor kWarned(255, 228, 196);

} // namespace

ImportPreviewModel::ImportPreviewModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// The full reset makes views drop their indexes and counts, so passing the same pointer again is
// how rows changed in place get shown.
void ImportPreviewModel::setPreview(CsvPreview* preview)
{
    beginResetModel();
    preview_ = preview;
    endResetModel();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell is asked for children; a table has none.
    return parent.isValid() || !preview_ ? 0 : int(preview_->rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !preview_ ? 0 : kFixedColumns + int(preview_->fields.size());
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !preview_)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return u"Line"_s;
    case 1:
        return u"Import"_s;
    case 2:
        return u"Becomes"_s;
    default:
        break;
    }
    // Sections after the fixed ones map to file columns: section 3 is c = 0, titled "Column 1" if
    // its header is blank or absent.
    const size_t c = size_t(section - kFixedColumns);
    const QString header = c < preview_->header.size() ? q(preview_->header[c]) : QString();
    return header.isEmpty() ? u"Column %1"_s.arg(c + 1) : header;
}

Qt::ItemFlags ImportPreviewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only valid rows can be ticked, the same rule setData applies.
    if (index.isValid() && index.column() == 1 && preview_ && preview_->rows[size_t(index.row())].valid)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!preview_ || !index.isValid())
        return {};
    const PreviewRow& row = preview_->rows[size_t(index.row())];
    const int column = index.column();
    // Negative in the fixed columns: column 5 is cell 2, column 2 is -1.
    const int cell = column - kFixedColumns;
    // The reasons of a cell, or of the row for the fixed columns.
    auto notes = [&](int noteColumn) {
        // Column -1 stands for notes on the whole row. "Becomes" gathers the notes of the row's
        // cells as well.
        QStringList texts;
        for (const CellNote& n : row.notes)
            if (n.column == noteColumn || (noteColumn == -1 && n.column >= 0 && column == 2))
                texts << q(n.text);
        return texts;
    };
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return row.line;
        if (column == 2) {
            // A row that cannot be imported says why (its first reason).
            if (!row.valid && row.kind != RowKind::Ignore)
                for (const CellNote& n : row.notes)
                    if (n.error)
                        return q(n.text);
            return q(row.outcome.empty() ? messageText(kMsgImportRowIgnored) : row.outcome);
        }
        if (cell >= 0 && size_t(cell) < row.cells.size())
            return q(row.cells[size_t(cell)]);
        return {};
    case Qt::CheckStateRole:
        // An ignored row shows no box at all; an invalid one shows a box that cannot be changed.
        if (column == 1 && row.kind != RowKind::Ignore)
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole: {
        // The reasons quote the cells: escaped inside a rich-text tip, so a cell's "<b>" shows
        // as typed.
        const QStringList texts = notes(cell >= 0 ? cell : -1);
        if (texts.isEmpty())
            return {};
        return QVariant(u"<p style='white-space:pre'>"_s + texts.join(u'\n').toHtmlEscaped() + u"</p>"_s);
    }
    case Qt::BackgroundRole: {
        // A cell's own note wins over the row's colour, so an unreadable cell stays red in a
        // yellow duplicate row.
        if (cell >= 0) {
            if (const CellNote* n = row.noteFor(cell))
                return n->error ? kInvalid : kWarned;
        }
        if (row.duplicate)
            return kDuplicate;
        if (!row.valid && row.kind != RowKind::Ignore && column == 2)
            return kInvalid;
        return {};
    }
    default:
        return {};
    }
}

bool ImportPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!preview_ || !index.isValid() || role != Qt::CheckStateRole || index.column() != 1)
        return false;
    PreviewRow& row = preview_->rows[size_t(index.row())];
    if (!row.valid)
        return false;
    row.ticked = value.toInt() == Qt::Checked;
    // Both signals go out after the tick is stored, so a slot that counts ticks sees the new
    // state.
    emit dataChanged(index, index);
    emit ticksChanged();
    return true;
}
