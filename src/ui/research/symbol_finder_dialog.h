// The symbol finder: looks ticker symbols up by name, page by page, and hands the chosen one to
// its caller (selection mode) or only shows them (browse mode).
#pragma once

#include "market/service_settings.h"

#include <QDialog>

class MessageSink;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class SymbolFinder;

class CDlgSymbolFinder : public QDialog {
    Q_OBJECT
public:
    enum Category { Stock = 0, MutualFund = 1, Etf = 2, Futures = 3, Index = 4 };

    // `sink` is not owned and must outlive the dialog.
    CDlgSymbolFinder(MessageSink& sink, const ServiceSettings& services, QWidget* parent = nullptr);
    ~CDlgSymbolFinder() override;

    // Shows the finder modally in selection mode; on OK `symbol` gets the chosen symbol.
    static bool pickSymbol(
        QWidget* parent, MessageSink& sink, const ServiceSettings& services, QString& symbol);

    void setSelectionMode(bool selection);
    bool selectionMode() const { return selectionMode_; }
    bool isBusy() const { return busy_; }
    int category() const { return category_; }
    // The Symbol text of the row taken by Select.
    QString selectedSymbol() const { return selectedSymbol_; }

    // The pause between result pages, and the pause that lets a full bar be seen (ms).
    void setPageDelayMs(int ms) { pageDelayMs_ = ms; }
    void setFullBarPauseMs(int ms) { fullBarPauseMs_ = ms; }

    QLineEdit* searchEdit() const { return search_; }
    QCheckBox* worldwideBox() const { return worldwide_; }
    QRadioButton* categoryButton(int category) const;
    QPushButton* findButton() const { return find_; }
    QPushButton* selectButton() const { return select_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progressBar() const { return progress_; }
    QTableView* resultList() const { return list_; }
    QStatusBar* statusBar() const { return status_; }
    // The row count and one cell of the results.
    int rowCount() const;
    QString cell(int row, int column) const;

public slots:
    void find();
    void cancel();
    void select();
    void setCategory(int category);
    void reject() override;

signals:
    // After each result page, with the percentage gathered so far.
    void progressChanged(int percent);
    void lookupFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setBusy(bool busy);
    void onProgress(int percent);
    void onDoubleClick();

    MessageSink& sink_;
    ServiceSettings services_;
    bool selectionMode_ = true;
    bool busy_ = false;
    bool closeWhenIdle_ = false;
    bool sizeFixed_ = false;
    int category_ = Stock;
    int pageDelayMs_ = 500;
    int fullBarPauseMs_ = 500;
    QString selectedSymbol_;
    SymbolFinder* finder_ = nullptr; // the running lookup, on the stack of find()

    QRadioButton* categories_[5] = {};
    QLineEdit* search_;
    QPushButton* find_;
    QCheckBox* worldwide_;
    QLabel* resultsLabel_;
    QTableView* list_;
    QStandardItemModel* model_;
    QPushButton* select_;
    QPushButton* close_;
    QPushButton* cancel_;
    QWidget* progressRow_;
    QProgressBar* progress_;
    QLabel* percent_;
    QStatusBar* status_;
};
