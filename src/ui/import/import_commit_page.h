// The wizard's Commit page: the portfolio the rows go into, or a new one with its name and base
// currency, and the counts of the rows.
#pragma once

#include <QWizardPage>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
struct ImportWizardContext;

class ImportCommitPage : public QWizardPage {
    Q_OBJECT
public:
    // The portfolios of the database are listed, the context's current one preselected; a new
    // portfolio is named after the file at `path`.
    ImportCommitPage(const ImportWizardContext& context, const std::string& path, QWidget* parent = nullptr);

    // Into a stored portfolio rather than a new one.
    bool intoExisting() const;
    // The portfolio chosen, 0 for a new one.
    int32_t targetPortfolio() const;
    std::string newPortfolioName() const;
    std::string baseCurrencyText() const;
    // Offers `code` as the new portfolio's base currency until the user picks one.
    void offerBaseCurrency(const std::string& code);
    void focusBaseCurrency();
    void showSummary(const QString& text);
    bool isComplete() const override;

    QRadioButton* newPortfolioButton() const { return intoNew_; }
    QLineEdit* newPortfolioNameEdit() const { return newName_; }
    QComboBox* baseCurrencyBox() const { return baseCurrency_; }
    QComboBox* portfolioBox() const { return portfolios_; }

signals:
    // Another portfolio was chosen: what counts as stored already changes.
    void targetChanged();

private:
    // The user changed the base currency: it no longer follows the file.
    bool baseChosen_ = false;
    bool offering_ = false;

    QRadioButton* intoExisting_ = nullptr;
    QRadioButton* intoNew_ = nullptr;
    QComboBox* portfolios_ = nullptr;
    QLineEdit* newName_ = nullptr;
    QComboBox* baseCurrency_ = nullptr;
    QLabel* commitSummary_ = nullptr;
};
