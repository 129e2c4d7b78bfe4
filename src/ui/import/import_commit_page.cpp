/*
 * Builds the page that picks where the imported rows go and answers the wizard's questions about
 * that target. A switch between existing and new, or another listed portfolio, emits targetChanged
 * and then completeChanged; the name field only affects completeness. The base currency follows
 * what offerBaseCurrency() passes in until its text changes in some other way, and from then on
 * offers are ignored.
 */
#include "ui/import/import_commit_page.h"

#include "data/bvdatabase.h"
#include "data/lists.h"
#include "ui/dialogs/currency_fields.h"
#include "ui/import/import_wizard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ImportCommitPage::ImportCommitPage(
    const ImportWizardContext& context, const std::string& path, QWidget* parent)
    : QWizardPage(parent)
{
    setTitle(u"Commit"_s);
    setSubTitle(u"Where the rows go. The import is saved at once and recorded in the import log, from "
                u"which it can be undone."_s);
    intoExisting_ = new QRadioButton(u"Into the p&ortfolio"_s);
    intoNew_ = new QRadioButton(u"Into a ne&w portfolio named"_s);
    portfolios_ = new QComboBox;
    newName_ = new QLineEdit;
    baseCurrency_ = newCurrencyCombo(nullptr);
    auto* baseLabel = new QLabel(u"Its base currenc&y:"_s);
    baseLabel->setBuddy(baseCurrency_);
    commitSummary_ = new QLabel;
    commitSummary_->setTextFormat(Qt::PlainText);
    commitSummary_->setWordWrap(true);
    BVPortfolioItemList list;
    context.database.getPortfolios(context.connection, list);
    for (int i = 0; i < list.count(); ++i) {
        // The id travels as the item's data, and targetPortfolio() reads it back from there, so
        // the order of the list does not matter.
        portfolios_->addItem(QString::fromStdString(list.portfolioAt(i)->name), list.portfolioAt(i)->id);
        if (list.portfolioAt(i)->id == context.currentPortfolio)
            portfolios_->setCurrentIndex(i);
    }
    // The suggested name is the file name without its last extension: "/data/trades.old.csv" gives
    // "trades.old". A dot at the very start is not taken as an extension, so ".csv" stays as it
    // is.
    std::string base
        = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (const size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    newName_->setText(QString::fromStdString(base));
    // A current portfolio of 0 means there is none to preselect, so a new one is proposed even
    // when others are listed.
    if (list.count() > 0 && context.currentPortfolio != 0)
        intoExisting_->setChecked(true);
    else
        intoNew_->setChecked(true);
    intoExisting_->setEnabled(list.count() > 0);
    auto* grid = new QFormLayout;
    grid->addRow(intoExisting_, portfolios_);
    grid->addRow(intoNew_, newName_);
    auto* baseRow = new QHBoxLayout;
    baseRow->addWidget(baseCurrency_);
    baseRow->addStretch();
    grid->addRow(baseLabel, baseRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(commitSummary_);
    layout->addStretch();
    auto changed = [this] {
        // The stored entries depend on the target: the wizard reads again against it.
        emit targetChanged();
        emit completeChanged();
    };
    // The two radio buttons exclude each other, so this one toggles whichever of them is clicked
    // and one connection is enough. Connecting after the lists and presets are filled keeps that
    // setup from emitting targetChanged.
    connect(intoExisting_, &QRadioButton::toggled, this, changed);
    connect(intoNew_, &QRadioButton::toggled, baseCurrency_, &QWidget::setEnabled);
    // toggled reports only changes, so the state the page starts with has to be set by hand.
    baseCurrency_->setEnabled(intoNew_->isChecked());
    // This signal comes for typed text, a picked item and text set by code alike; offering_ tells
    // the page's own offers from the user's choice.
    connect(baseCurrency_, &QComboBox::editTextChanged, this, [this] {
        if (!offering_)
            baseChosen_ = true;
    });
    connect(portfolios_, &QComboBox::currentIndexChanged, this, changed);
    connect(newName_, &QLineEdit::textChanged, this, &ImportCommitPage::completeChanged);
}

bool ImportCommitPage::isComplete() const
{
    // A new portfolio needs a name that is more than spaces. The base currency is not checked
    // here.
    return intoExisting_->isChecked() || !newName_->text().trimmed().isEmpty();
}

bool ImportCommitPage::intoExisting() const
{
    return intoExisting_->isChecked();
}

int32_t ImportCommitPage::targetPortfolio() const
{
    return intoExisting_->isChecked() ? portfolios_->currentData().toInt() : 0;
}

std::string ImportCommitPage::newPortfolioName() const
{
    return newName_->text().trimmed().toStdString();
}

std::string ImportCommitPage::baseCurrencyText() const
{
    return baseCurrency_->currentText().toStdString();
}

void ImportCommitPage::offerBaseCurrency(const std::string& code)
{
    if (baseChosen_)
        return;
    // The flag has to be up while the text changes. Otherwise the first offer would count as the
    // user's choice and block the later ones.
    offering_ = true;
    showCurrency(baseCurrency_, code);
    offering_ = false;
}

void ImportCommitPage::focusBaseCurrency()
{
    baseCurrency_->setFocus(Qt::OtherFocusReason);
}

void ImportCommitPage::showSummary(const QString& text)
{
    commitSummary_->setText(text);
}
