// The portfolio summary below the list: a small table of the view's totals, or a note when
// only selected rows count and none is selected.
#pragma once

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

class SummaryPanel : public QWidget {
    Q_OBJECT
public:
    SummaryPanel(BVDatabase& database, MessageSink& messages, QWidget* parent = nullptr);

    // Shows what fits the portfolio (0: none), view and selection. False when the summary could
    // not be computed (its contents are then hidden; a message said why unless the portfolio
    // has gone).
    bool refresh(BVDatabaseConn* connection, int32_t portfolioId, bool heldView, bool selectedOnly,
        const std::vector<int32_t>& selectedIds);

    // The markup last shown ("" when none) and what is visible, for tests and screenshots.
    const std::string& markup() const { return markup_; }
    bool isTableShown() const;
    bool isNoteShown() const;
    QLabel* tableLabel() const { return table_; }

    // ---- dividends
    // The net total of the dividends recorded for the portfolio, nullopt when none is: the
    // summary then shows a "Dividends" line, else it looks as without. Empty: never shown.
    std::function<std::optional<int64_t>(BVDatabaseConn* connection, int32_t portfolioId)> dividendsTotal;
    bool isDividendsShown() const;
    QLabel* dividendsLabel() const { return dividends_; }

private:
    void hideAll();
    void refreshDividends(BVDatabaseConn* connection, int32_t portfolioId);

    BVDatabase& database_;
    MessageSink& messages_;
    QLabel* table_;
    QLabel* note_;
    QLabel* icon_;
    QLabel* dividends_;
    std::string markup_;
};
