/*
 * Shows the holdings as a table of whole rows and turns keys, clicks and the context menu into
 * signals, leaving the action to the receiver. Selections go in and out as holding ids, translated
 * to rows through the model. updateColumnWidths() measures the texts and sets the widths, so it
 * has to be called after the model's rows or columns change; a resize only runs fillRest(), which
 * gives the remaining width to a filler section behind the real columns.
 */
#include "ui/main/holding_list_view.h"

#include "ui/main/holding_table_model.h"
#include "view/columns.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Room a cell needs besides its text (margins on both sides and the grid line).
constexpr int kCellPadding = 12;
// Room of the row marker in the first column.
constexpr int kMarkerRoom = 18;
// Least width of the filler section, kept even when the real columns already overfill the view.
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
    // fillRest() sizes the last section itself; stretching would compete with it.
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMinimumSectionSize(0);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& columns = model_->columns();
        // The filler section has no column behind it: with 5 columns, sections 0 to 4 emit and a
        // click on section 5 is ignored.
        if (section >= 0 && section < static_cast<int>(columns.size()))
            emit headerClicked(columns[static_cast<size_t>(section)]);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated();
    });
}

void HoldingListView::setPlaceholderText(const QString& text)
{
    if (placeholder_ == text)
        return;
    placeholder_ = text;
    viewport()->update();
}

void HoldingListView::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier, so that one is masked out; with Shift, Ctrl
    // or Alt the key goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)) {
        emit rowActivated();
        return;
    }
    if (plain && event->key() == Qt::Key_Delete) {
        emit deleteRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void HoldingListView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // Drawn after the base class, so that the text lies on top of the empty table's background.
    if (placeholder_.isEmpty() || model_->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QRect area = viewport()->rect().adjusted(12, 12, -12, -12);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
}

std::vector<int32_t> HoldingListView::selectedIds() const
{
    std::vector<int32_t> ids;
    if (!selectionModel())
        return ids;
    QModelIndexList rows = selectionModel()->selectedRows();
    // selectedRows() promises no order from top to bottom: rows picked as 7, then 2, are returned
    // here as the ids of 2, then 7.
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

// Ids the model does not hold are skipped; if none is left, the old selection is still cleared.
void HoldingListView::selectIds(const std::vector<int32_t>& ids)
{
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    for (int32_t id : ids) {
        const int row = model_->rowOfId(id);
        // The range spans all columns because selectedRows() reports a row only when it is
        // selected in every one of them.
        if (row >= 0)
            selection.select(model_->index(row, 0), model_->index(row, lastColumn));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the keyboard's position without touching the selection just made. It goes to
    // the first id found, in the order of the ids given, not of the rows.
    if (!selection.isEmpty())
        selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

int HoldingListView::textWidth(const QString& text) const
{
    return fontMetrics().horizontalAdvance(text);
}

namespace {

// Whether the font gives every digit the same advance, so that numbers of the same shape are
// as wide as each other and one of them can stand for all.
bool hasTabularDigits(const QFontMetrics& metrics)
{
    const int zero = metrics.horizontalAdvance(u'0');
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (metrics.horizontalAdvance(QChar(d)) != zero)
            return false;
    // Equal single digits are not enough: kerning could still change a run of them. With a digit
    // of 7 pixels the run has to be exactly 70.
    return metrics.horizontalAdvance(u"0123456789"_s) == 10 * zero;
}

} // namespace

int HoldingListView::widestText(
    int section, const QFontMetrics& metrics, bool tabularDigits, QHash<char16_t, int>& charWidths) const
{
    // Every cell is a candidate, but shaping thousands of texts costs more than the whole
    // refill. So: numbers of the same shape are measured once (with tabular digits), each text
    // gets a cheap estimate from the widths of its characters, and the texts are measured in
    // the order of their estimates until no later one can be wider than the widest measured.
    // Kerning and shaping move a text's width a few per cent from the sum of its characters;
    // the margin below is well beyond that.
    const int rows = model_->rowCount();
    QSet<QString> seen;
    std::vector<std::pair<int, QString>> candidates;
    for (int r = 0; r < rows; ++r) {
        QString text = model_->textAt(r, section);
        if (text.isEmpty())
            continue;
        // "1,234.50" and "9,876.10" both become "0,000.00", so only one of them is measured.
        if (tabularDigits)
            for (QChar& ch : text)
                if (ch.unicode() >= u'1' && ch.unicode() <= u'9')
                    ch = u'0';
        if (seen.contains(text))
            continue;
        seen.insert(text);
        int estimate = 0;
        for (QChar ch : text) {
            // The caller passes the same hash for every column, so a character is measured once
            // per update; its widths hold only for the one font in metrics.
            auto it = charWidths.find(ch.unicode());
            if (it == charWidths.end())
                it = charWidths.insert(ch.unicode(), metrics.horizontalAdvance(ch));
            estimate += *it;
        }
        candidates.emplace_back(estimate, std::move(text));
    }
    // Widest estimate first: the early stop below relies on every later estimate being no larger.
    std::sort(
        candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int widest = 0;
    for (const auto& [estimate, text] : candidates) {
        // With 200 as the widest so far, an estimate of 165 gives 165 + 33 + 4 = 202 and is still
        // measured, while 160 gives 196 and ends the search.
        if (estimate + estimate / 5 + 4 < widest)
            break;
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

void HoldingListView::updateColumnWidths()
{
    const auto& columns = model_->columns();
    const QFontMetrics metrics = fontMetrics();
    const bool tabularDigits = hasTabularDigits(metrics);
    QHash<char16_t, int> charWidths;
    const QFontMetrics headerMetrics(horizontalHeader()->font());
    contentWidths_.assign(columns.size(), 0);
    for (size_t c = 0; c < columns.size(); ++c) {
        const int section = static_cast<int>(c);
        int contents = widestText(section, metrics, tabularDigits, charWidths);
        // A column without any text stays at 0 and gets no padding, so its header or catalogue
        // width decides.
        if (contents > 0)
            contents += kCellPadding + (section == 0 ? kMarkerRoom : 0);
        const int header = headerMetrics.horizontalAdvance(model_->headerText(section)) + kCellPadding + 8;
        // The largest of three wins. In the first column a text of 80 needs 80 + 12 + 18 = 110;
        // against a header of 60 + 12 + 8 = 80 and a catalogue width of 70, the column becomes
        // 110.
        const int width = std::max({ ColumnCatalogue::columnWidth(columns[c]), contents, header });
        contentWidths_[c] = width;
        setColumnWidth(section, width);
    }
    // Has to follow the loop, since it adds up the widths set there.
    fillRest();
}

void HoldingListView::fillRest()
{
    const int filler = static_cast<int>(model_->columns().size());
    int used = 0;
    for (int c = 0; c < filler; ++c)
        used += columnWidth(c);
    // In a viewport of 800, columns using 650 leave a filler of 150; columns using 750 still get
    // one of 100, and the table scrolls sideways.
    setColumnWidth(filler, std::max(kFillerWidth, viewport()->width() - used));
}

void HoldingListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The viewport already has its new width here. A vertical scroll bar that appears or goes also
    // changes that width and comes through this method.
    fillRest();
}

bool HoldingListView::isCutOff(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const QString text = model_->textAt(index.row(), index.column());
    if (text.isEmpty())
        return false;
    // Allows 4 pixels of the padding before a text counts as cut off. A column of 100 has room for
    // 92, or 74 if it is the first, which also holds the row marker.
    const int room = columnWidth(index.column()) - kCellPadding + 4 - (index.column() == 0 ? kMarkerRoom : 0);
    return textWidth(text) > room;
}

bool HoldingListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // An invalid index, from a point outside the cells, counts as not cut off and leads to the
        // branch that hides the tip.
        if (isCutOff(index)) {
            // Whatever the cell holds is shown as text: escaped inside a rich-text tip.
            const QString text = model_->textAt(index.row(), index.column());
            // The cell's rectangle ties the tip to the cell: it disappears once the mouse leaves
            // it.
            QToolTip::showText(help->globalPos(),
                u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s, viewport(),
                visualRect(index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Handled in both cases, so the base class does not show a tip of its own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

void HoldingListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Sent in screen coordinates, as a popup menu expects them.
    emit contextMenuAt(event->globalPos());
}
