// The historical price finder: the daily prices of one security for one month; in selection
// mode the chosen day's price and date go back to the caller.
#pragma once

#include "market/service_settings.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class HistoricalPrice;
class MessageSink;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

class CDlgHistoricalPriceFinder : public QDialog {
    Q_OBJECT
public:
    // `sink` is not owned and must outlive the dialog.
    CDlgHistoricalPriceFinder(MessageSink& sink, const ServiceSettings& services, QWidget* parent = nullptr);
    ~CDlgHistoricalPriceFinder() override;

    // Shows the finder modally in selection mode for the month of `referenceTime` (local time);
    // on OK `price` and `date` get the chosen day's price text and date.
    static bool pickPrice(QWidget* parent, MessageSink& sink, const ServiceSettings& services,
        const QString& symbol, int64_t referenceTime, QString& price, int64_t& date);

    // Before showing: the symbol, and the month (1..12) and year to show; -1 for the current month.
    void setInitial(const QString& symbol, int month, int year);
    void setSelectionMode(bool selection);
    bool selectionMode() const { return selectionMode_; }
    bool isBusy() const { return busy_; }

    // After OK: the chosen day's price text and its date (seconds since 1970).
    QString selectedPrice() const { return selectedPrice_; }
    int64_t selectedDate() const { return selectedDate_; }

    QLineEdit* symbolEdit() const { return symbol_; }
    QDateEdit* periodPicker() const { return period_; }
    QCheckBox* adjustBox() const { return adjust_; }
    QLabel* resultsLabel() const { return resultsLabel_; }
    QTableView* priceList() const { return list_; }
    QPushButton* selectButton() const { return select_; }
    QPushButton* symbolFinderButton() const { return symbolFinder_; }
    int rowCount() const;
    QString cell(int row, int column) const;
    QString header(int column) const;

public slots:
    void find();
    void select();
    void reject() override;

signals:
    void findFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openSymbolFinder();
    void onDoubleClick();

    MessageSink& sink_;
    ServiceSettings services_;
    bool selectionMode_ = true;
    bool busy_ = false;
    bool closeWhenIdle_ = false;
    bool opened_ = false;
    bool rowsAdjusted_ = false;
    QString initialSymbol_;
    QString selectedPrice_;
    int64_t selectedDate_ = 0;
    std::vector<std::unique_ptr<HistoricalPrice>> prices_;

    QLineEdit* symbol_;
    QPushButton* symbolFinder_;
    QDateEdit* period_;
    QPushButton* find_;
    QCheckBox* adjust_;
    QLabel* resultsLabel_;
    QTableView* list_;
    QStandardItemModel* model_;
    QPushButton* select_;
    QPushButton* close_;
};
