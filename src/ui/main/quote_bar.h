// The quote bar at the bottom of the portfolio window: a symbol edit ("quoteSymbol"), "&Quote"
// ("quoteButton"), the research buttons "S", "C", "I", "H" and the one-line quote text
// ("quoteText").
#pragma once

#include <QWidget>

class BusyState;
class QLabel;
class QLineEdit;
class QPushButton;
struct WindowShared;

class QuoteBar : public QWidget {
    Q_OBJECT
public:
    QuoteBar(const WindowShared& shared, BusyState& busy, QWidget* parent = nullptr);

    // Fetches the quote of the typed symbol and shows its text. From the Enter key the edit
    // is emptied afterwards; from the button its text stays, selected. Ignored while the
    // window is busy with another download.
    void quote(bool fromEnterKey);
    // The trimmed text of the edit, or the last quoted symbol when the edit is empty.
    QString currentSymbol() const;
    // Puts a symbol chosen elsewhere (the symbol finder) into the edit.
    void setSymbol(const QString& symbol);
    // Enables "&Quote" and the four research buttons (while connected).
    void setConnected(bool connected);

    QString lastQuotedSymbol() const { return lastSymbol_; }

signals:
    void symbolFinderRequested();
    void chartRequested(const QString& symbol);
    void infoRequested(const QString& symbol);
    void priceFinderRequested(const QString& symbol);

private:
    void showQuoteText(const QString& text);

    const WindowShared& shared_;
    BusyState& busy_;
    QLineEdit* edit_;
    QPushButton* quoteButton_;
    QPushButton* finderButton_;
    QPushButton* chartButton_;
    QPushButton* infoButton_;
    QPushButton* priceButton_;
    QLabel* text_;
    QString lastSymbol_;
};
