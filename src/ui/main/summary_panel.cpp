/*
 * Shows a portfolio's totals as labels on a tinted band, or a note in their place. A refresh first
 * decides between nothing, the note and the table; for the table it fetches the totals, adds the
 * dividends through an optional callback and turns them into a view. The view last laid out is
 * kept, and labels are rebuilt when the new one differs or the table was hidden. Building labels
 * and placing them are separate steps, so a resize only places the existing labels anew.
 */
#include "ui/main/summary_panel.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "view/textformat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The band's tints: a light grey for what is held, a light green for what was sold.
const QColor kHeldBand(0xF5, 0xF5, 0xF5);
const QColor kSoldBand(0xF0, 0xFF, 0xF0);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kDarkGreen(0x00, 0x64, 0x00);

QColor toneColor(SummaryTone tone)
{
    switch (tone) {
    case SummaryTone::Red:
        return kRed;
    case SummaryTone::DarkGreen:
        return kDarkGreen;
    case SummaryTone::Plain:
        break;
    }
    // Plain figures end here, as would a value outside the enumeration.
    return Qt::black;
}

// Serves both the labels and the measuring in lineBreaks(). The two must use the same font, or
// columns would break at widths that do not match what is drawn.
QFont figureFont()
{
    QFont font(u"Tahoma"_s);
    font.setPixelSize(13);
    return font;
}

QLabel* figureLabel(const std::string& text, const QColor& color, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Plain text keeps the runs of blanks that indent the columns, which rich text would collapse,
    // and shows a "<" as it stands.
    label->setTextFormat(Qt::PlainText);
    label->setFont(figureFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setText(QString::fromStdString(text));
    return label;
}

} // namespace

// Members are initialised in the order the class declares them. band_ takes table_ as its parent
// and unpriced_ takes band_, so these declarations must keep their order.
SummaryPanel::SummaryPanel(BVDatabase& database, MessageSink& messages, QWidget* parent)
    : QWidget(parent)
    , database_(database)
    , messages_(messages)
    , table_(new QWidget(this))
    , band_(new QWidget(table_))
    , lines_(new QVBoxLayout)
    , unpriced_(new QLabel(band_))
    , note_(new QLabel(this))
    , icon_(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The band is as high as its figures; the panel's height below it stays the window's.
    auto* outer = new QVBoxLayout(table_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    band_->setObjectName(u"summaryFigures"_s);
    // Without this the tint that layOut() puts into the palette would not be painted.
    band_->setAutoFillBackground(true);
    outer->addWidget(band_);
    outer->addStretch(1);
    auto* band = new QVBoxLayout(band_);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(0);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(0);
    band->addLayout(lines_);
    unpriced_->setTextFormat(Qt::PlainText);
    unpriced_->setFont(figureFont());
    unpriced_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    band->addWidget(unpriced_);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSize, iconSize));
    icon_->setAlignment(Qt::AlignTop);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setText(QString::fromUtf8(messageText(kMsgSummarySelectionNote)));
    layout->addWidget(table_, 1);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(note_, 1, Qt::AlignTop);
    // Nothing is shown until refresh() has chosen between the table and the note.
    hideAll();
}

void SummaryPanel::hideAll()
{
    table_->hide();
    note_->hide();
    icon_->hide();
}

// Asks whether the table itself was hidden, not whether it is on the screen, so the answer also
// holds while the panel's window is not shown.
bool SummaryPanel::isTableShown() const
{
    return !table_->isHidden();
}

bool SummaryPanel::isNoteShown() const
{
    return !note_->isHidden();
}

// Built from the stored view rather than the labels, so indents and line breaks do not appear in
// it. A label "Value:" with the text "12.00" gives the line "Value: 12.00"; the note comes last.
std::string SummaryPanel::shownText() const
{
    std::string text;
    for (const auto& column : shown_.columns)
        for (const SummaryFigure& figure : column)
            text += figure.label + " " + figure.text + "\n";
    if (!shown_.note.empty())
        text += shown_.note + "\n";
    return text;
}

// Replaces all labels with those of the view. Deleting a label also takes it out of its grid; the
// emptied grids go when placeFigures() builds new ones.
void SummaryPanel::layOut(const SummaryView& view)
{
    for (const auto& column : figures_)
        for (const FigureLabels& f : column) {
            delete f.label;
            delete f.value;
        }
    figures_.clear();
    QPalette palette = band_->palette();
    palette.setColor(QPalette::Window, view.heldView ? kHeldBand : kSoldBand);
    band_->setPalette(palette);
    for (const auto& column : view.columns) {
        std::vector<FigureLabels> labels;
        for (const SummaryFigure& figure : column)
            labels.push_back({ figureLabel(figure.label, Qt::black, Qt::AlignRight, band_),
                figureLabel(figure.text, toneColor(figure.tone), Qt::AlignLeft, band_), figure.label });
        figures_.push_back(std::move(labels));
    }
    // The new labels are in no grid yet. If the old lines were kept and the new breaks came out
    // equal, say both { 0, 1 }, placeFigures() would return early and leave the labels unplaced.
    placed_.clear();
    placeFigures();
    // The two blanks line the note up with the first column's labels.
    unpriced_->setText(QString::fromStdString("  " + view.note));
    unpriced_->setVisible(!view.note.empty());
}

// Fills lines greedily. Take a width of 400 and columns needing 120, 170 and 150 at the start of a
// line, or 180, 230 and 210 beside others. Column 0 opens a line (120 used); column 1 fits, as 120
// <= 400 - 230 (350 used); column 2 does not, as 350 > 400 - 210, and opens the next. The result
// is { 0, 1 }, { 2 }.
std::vector<std::vector<size_t>> SummaryPanel::lineBreaks() const
{
    // The first column of a line sits two blanks from the edge, the others eleven blanks from
    // the figure before them; two blanks follow every label.
    const QFontMetrics metrics(figureFont());
    // The indent and the trailing blanks must match those placeFigures() writes; a change to one
    // needs the same change in the other.
    auto widthOf = [&](const std::vector<FigureLabels>& column, bool first) {
        int labels = 0, values = 0;
        for (const FigureLabels& f : column) {
            const QString label = QString::fromStdString(std::string(first ? 2 : 11, ' ') + f.text + "  ");
            labels = std::max(labels, metrics.horizontalAdvance(label) + 2);
            values = std::max(values, f.value->sizeHint().width());
        }
        return labels + values;
    };
    // Until the panel is shown its width means nothing: every column on one line.
    const int room = isVisible() ? width() : std::numeric_limits<int>::max();
    std::vector<std::vector<size_t>> lines;
    int used = 0;
    for (size_t c = 0; c < figures_.size(); ++c) {
        const int beside = widthOf(figures_[c], false);
        // Written as a subtraction because room may be the largest int, where used + beside would
        // overflow.
        if (!lines.empty() && used <= room - beside) {
            lines.back().push_back(c);
            used += beside;
        } else {
            // A column wider than the whole panel also lands here and gets a line to itself, so no
            // column is dropped.
            lines.push_back({ c });
            used = widthOf(figures_[c], true);
        }
    }
    return lines;
}

void SummaryPanel::placeFigures()
{
    std::vector<std::vector<size_t>> lines = lineBreaks();
    // Resizing calls this often; as long as the breaks stay the same the grids are left alone.
    if (lines == placed_)
        return;
    // The grids go; the labels stay children of the band and go into the new grids.
    while (QLayoutItem* item = lines_->takeAt(0))
        delete item;
    for (const std::vector<size_t>& line : lines) {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        int gridColumn = 0;
        for (size_t c : line) {
            const std::string indent(c == line.front() ? 2 : 11, ' ');
            const std::vector<FigureLabels>& column = figures_[c];
            for (size_t r = 0; r < column.size(); ++r) {
                // Written anew from the bare words each time, because a column that moves to or
                // from the start of a line changes its indent.
                column[r].label->setText(QString::fromStdString(indent + column[r].text + "  "));
                grid->addWidget(column[r].label, static_cast<int>(r), gridColumn);
                grid->addWidget(column[r].value, static_cast<int>(r), gridColumn + 1);
            }
            // Each column of figures takes two grid columns, labels then values. A line of two
            // uses 0 to 3, and the stretch below goes to 4.
            gridColumn += 2;
        }
        // What is left of the band's width stays empty, to the right of the figures.
        grid->setColumnStretch(gridColumn, 1);
        lines_->addLayout(grid);
    }
    placed_ = std::move(lines);
}

void SummaryPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!figures_.empty())
        placeFigures();
}

// Returns true also when nothing or only the note is shown; false is kept for totals that could
// not be fetched.
bool SummaryPanel::refresh(BVDatabaseConn* connection, int32_t portfolioId, bool heldView, bool selectedOnly,
    const std::vector<int32_t>& selectedIds, const HoldingCurrencies* currencies)
{
    switch (summaryPanelState(portfolioId != 0, selectedOnly, static_cast<int>(selectedIds.size()))) {
    case SummaryPanelState::Hidden:
        hideAll();
        return true;
    case SummaryPanelState::Note:
        table_->hide();
        icon_->show();
        note_->show();
        return true;
    case SummaryPanelState::Table:
        break;
    }
    note_->hide();
    icon_->hide();
    PortfolioTotals totals;
    // A null list of ids asks for the whole view; the selection is passed only when just the
    // selected rows count.
    const BVDatabase::Result result = getPortfolioTotals(database_, connection, portfolioId, heldView,
        selectedOnly ? &selectedIds : nullptr, totals, currencies);
    if (result != BVDatabase::Ok) {
        hideAll();
        // Emptied so that shown() and shownText() give no figures of an earlier refresh after a
        // failure.
        shown_ = SummaryView {};
        if (result != BVDatabase::NotFound)
            messages_.error(messageText(kMsgSummaryFailed));
        return false;
    }
    if (dividendsTotal)
        totals.dividends = dividendsTotal(connection, portfolioId, currencies);
    const SummaryView view = summaryView(totals, heldView, QLocale());
    // The hidden test matters after a failure: the stored view is then empty while the old labels
    // still exist, and a new view equal to the empty one would otherwise bring the old labels
    // back.
    if (!(view == shown_) || table_->isHidden()) {
        // Laid out again only when it changed, so an unchanged summary does not flicker.
        shown_ = view;
        layOut(view);
    }
    table_->show();
    return true;
}

bool SummaryPanel::isDividendsShown() const
{
    // Relies on summaryView() putting the dividends first in the last column. The checks before it
    // keep back() and front() off empty vectors.
    return !table_->isHidden() && shown_.columns.size() > 0 && !shown_.columns.back().empty()
        && shown_.columns.back().front().label == kDividendsLabel;
}
