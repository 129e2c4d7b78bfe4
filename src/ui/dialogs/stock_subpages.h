// The four sub-pages of the position editor's security page: purchase, targets, margin equity
// and sale. Each shows the fields of the working record it is bound to; the security page reads
// them back through the shared checks.
#pragma once

#include <QWidget>

class BVStockHoldingItem;
class DateField;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Purchase (" Purchase ") and sale (" Sale ") look alike: a price with its finder button, a
// date, a commission.
class CDlgStockHoldingTrade : public QWidget {
    Q_OBJECT
public:
    CDlgStockHoldingTrade(const QString& priceLabel, const QString& dateLabel, const QString& commissionLabel,
        QWidget* parent = nullptr);
    QLineEdit* priceEdit() const { return price_; }
    QPushButton* priceFinderButton() const { return finder_; }
    DateField* dateField() const { return date_; }
    QLineEdit* commissionEdit() const { return commission_; }

protected:
    void show(uint32_t price, int64_t date, uint32_t commission);

private:
    QLineEdit* price_;
    QPushButton* finder_;
    DateField* date_;
    QLineEdit* commission_;
};

// The purchase page adds the exchange rate the position was bought at, with the pair it is
// written in beside it.
class CDlgStockHoldingPurchase : public CDlgStockHoldingTrade {
    Q_OBJECT
public:
    explicit CDlgStockHoldingPurchase(QWidget* parent = nullptr);
    void load(const BVStockHoldingItem& record);
    QLineEdit* rateEdit() const { return rate_; }
    QLabel* ratePairLabel() const { return pair_; }

private:
    QLineEdit* rate_;
    QLabel* pair_;
};

class CDlgStockHoldingSale : public CDlgStockHoldingTrade {
    Q_OBJECT
public:
    explicit CDlgStockHoldingSale(QWidget* parent = nullptr);
    void load(const BVStockHoldingItem& record);
};

class CDlgStockHoldingTargets : public QWidget {
    Q_OBJECT
public:
    explicit CDlgStockHoldingTargets(QWidget* parent = nullptr);
    void load(const BVStockHoldingItem& record);
    QLineEdit* buyEdit() const { return buy_; }
    QLineEdit* sellEdit() const { return sell_; }
    QLineEdit* stopLossEdit() const { return stopLoss_; }

private:
    QLineEdit* buy_;
    QLineEdit* sell_;
    QLineEdit* stopLoss_;
};

class CDlgStockHoldingMargin : public QWidget {
    Q_OBJECT
public:
    explicit CDlgStockHoldingMargin(QWidget* parent = nullptr);
    void load(const BVStockHoldingItem& record);
    QCheckBox* marginableBox() const { return marginable_; }
    QLineEdit* equityEdit() const { return equity_; }
    QLineEdit* thresholdEdit() const { return threshold_; }

private:
    QCheckBox* marginable_;
    QLineEdit* equity_;
    QLineEdit* threshold_;
};
