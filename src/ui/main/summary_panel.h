// The portfolio summary below the list: the view's figures laid out side by side on a tinted
// band, or a note when only selected rows count and none is selected.
#pragma once

#include "view/summary.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class BVDatabase;
class BVDatabaseConn;
class MessageSink;
class QLabel;
class QResizeEvent;
class QVBoxLayout;

class SummaryPanel : public QWidget {
    Q_OBJECT
public:
    SummaryPanel(BVDatabase& database, MessageSink& messages, QWidget* parent = nullptr);

    // Shows what fits the portfolio (0: none), view and selection. False when the summary could
    // not be computed (its contents are then hidden; a message said why unless the portfolio
    // has gone).
    // With `currencies`, the totals are in their base currency.
    bool refresh(BVDatabaseConn* connection, int32_t portfolioId, bool heldView, bool selectedOnly,
        const std::vector<int32_t>& selectedIds, const HoldingCurrencies* currencies = nullptr);

    // The figures last shown (none when hidden), and as text: "Label: text" lines, for tests.
    const SummaryView& shown() const { return shown_; }
    std::string shownText() const;
    bool isTableShown() const;
    bool isNoteShown() const;

    // ---- dividends
    // The net total of the dividends recorded for the portfolio in the base of `currencies`
    // (null: one currency), nullopt when none is: the summary then shows a "Dividends" line,
    // else it looks as without. Empty: never shown.
    std::function<std::optional<DividendsTotal>(
        BVDatabaseConn* connection, int32_t portfolioId, const HoldingCurrencies* currencies)>
        dividendsTotal;
    bool isDividendsShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void hideAll();
    void layOut(const SummaryView& view);
    // The columns of figures on as many lines as the panel's width needs: a column that does
    // not fit beside the ones before it starts a line of its own, so no figure overlaps another.
    void placeFigures();
    // The columns of each line for the panel's width (all on one line while it is not shown).
    std::vector<std::vector<size_t>> lineBreaks() const;

    struct FigureLabels {
        QLabel* label;
        QLabel* value;
        std::string text; // the label's words, without the blanks before them
    };

    BVDatabase& database_;
    MessageSink& messages_;
    QWidget* table_; // the band, at the top of the panel's height
    QWidget* band_; // the figures on their tint
    QVBoxLayout* lines_; // one grid for each line of columns
    std::vector<std::vector<FigureLabels>> figures_; // by column, each read from the top
    std::vector<std::vector<size_t>> placed_; // the lines the figures are placed on
    QLabel* unpriced_;
    QLabel* note_;
    QLabel* icon_;
    SummaryView shown_;
};
