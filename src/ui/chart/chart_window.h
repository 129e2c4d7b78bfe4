// The chart window: a price chart for one or more symbols with interval, moving averages and
// index comparisons, and a one-line quote under the chart of a single symbol. Modeless; the
// application keeps every open one in its list and closes them all when the program exits.
#pragma once

#include "market/chart_provider.h"
#include "market/service_settings.h"
#include "view/chart_page.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class MessageSink;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTextBrowser;
class QToolButton;

class CDlgChart : public QDialog {
    Q_OBJECT
public:
    // Asks the user for a symbol (the symbol finder); true with `symbol` set on OK.
    using SymbolPicker = std::function<bool(QWidget* parent, QString& symbol)>;

    // `charts` and `sink` are not owned and outlive the window. Chart images pass through
    // `privateFolder` (this run's folder, readable by the user only) under unpredictable names
    // and are shown from memory.
    CDlgChart(ChartProvider& charts, MessageSink& sink, std::string privateFolder, QWidget* owner = nullptr);
    ~CDlgChart() override;

    // Called once after creation: the symbols (as Add Symbol takes them) and the parameters;
    // shows the window centred and posts the first Update.
    void openChart(const std::vector<std::string>& symbols, const ChartProviderParams& params);

    void setSymbolPicker(SymbolPicker picker) { picker_ = std::move(picker); }
    // Where the quote line's quote comes from; the chart provider's services until set.
    void setQuoteSettings(const ServiceSettings& settings) { quoteSettings_ = settings; }

    const ChartSymbolList& symbols() const { return symbols_; }
    const ChartProviderParams& params() const { return params_; }
    QString quoteLine() const;
    // The page last shown ("" while it shows nothing) and whether it carries a chart image.
    QString page() const { return page_; }
    bool showsImage() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }
    bool isBusy() const { return busy_; }
    int updateCount() const { return updates_; }

    // The controls, for tests and screenshots.
    QLineEdit* symbolEdit() const { return symbolEdit_; }
    QLineEdit* symbolsField() const { return symbolsField_; }
    QPushButton* removeButton() const { return remove_; }
    QToolButton* intervalButton() const { return interval_; }
    QMenu* intervalMenu() const { return intervalMenu_; }
    QToolButton* finderButton() const { return finder_; }
    QCheckBox* optionBox(int index) const { return options_[index]; } // 50, 200, DJIA, Nasdaq, S&P
    QTextBrowser* browser() const { return browser_; }

    // The interval labels, index 0 to 8 ("&Intraday" ... "&10 Years").
    static QString intervalLabel(int interval);

public slots:
    void addSymbol();
    // Enter: the typed symbol replaces the charted ones.
    void enterSymbol();
    void removeSymbols();
    void chooseInterval(int interval);
    // Reads the five check boxes and redraws.
    void readOptions();
    void updateChart();
    void findSymbol();
    // Escape runs Update, as in a dialog whose cancel button is Update.
    void reject() override;

signals:
    // After each completed Update.
    void chartUpdated();
    // The window has closed; the owner of the list drops and deletes it.
    void closed(CDlgChart* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showSymbols();
    void fetchChart();
    void fetchQuote();
    void showPage(const std::string& html);

    ChartProvider& charts_;
    MessageSink& sink_;
    std::string privateFolder_;
    ServiceSettings quoteSettings_;
    SymbolPicker picker_;
    ChartSymbolList symbols_;
    ChartProviderParams params_;
    QImage image_;
    QString page_;
    bool busy_ = false;
    bool updateAgain_ = false;
    bool closeWhenIdle_ = false;
    bool closedOnce_ = false;
    int updates_ = 0;
    int imageSerial_ = 0; // a new image name per page, so no stale image is shown

    QTextBrowser* browser_;
    QLabel* quote_;
    QLineEdit* symbolEdit_;
    QPushButton* add_;
    QToolButton* finder_;
    QLineEdit* symbolsField_;
    QPushButton* remove_;
    QToolButton* interval_;
    QMenu* intervalMenu_;
    QCheckBox* options_[5] = {};
    QPushButton* update_;
    QPushButton* close_;
};
