// The CSV import wizard: File (encoding, delimiter, lines before the header, the header row, and
// what detection found), Mapping (a field per column, proposed from the header's words when no
// profile gives them, the type words, the date order, the decimal symbol, the price multiplier,
// profiles), Preview (every row with what it becomes; unreadable cells red with their reason, rows
// likely stored already yellow and unticked) and Commit (into a chosen portfolio or a new one with
// its base currency, one save, recorded in the import log).
#pragma once

#include "import/csv_import.h"

#include <QAbstractTableModel>
#include <QWizard>

#include <string>

class BVDatabase;
class BVDatabaseConn;
class Clock;
class MessageSink;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class Store;

// The rows of a preview as a table: line, import tick, what the row becomes, then the cells.
class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ImportPreviewModel(QObject* parent = nullptr);
    void setPreview(CsvPreview* preview); // not owned; null empties the table
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    static constexpr int kFixedColumns = 3; // line, import, becomes

signals:
    void ticksChanged();

private:
    CsvPreview* preview_ = nullptr;
};

struct ImportWizardContext {
    BVDatabase& database;
    BVDatabaseConn* connection;
    Store& store; // open and writable
    MessageSink& messages;
    const Clock& clock;
    int32_t currentPortfolio = 0; // preselected as the target; 0 for none
};

class CImportWizard : public QWizard {
    Q_OBJECT
public:
    enum PageId { FilePage, MappingPage, PreviewPage, CommitPage };

    // `path` names the file, `bytes` are its contents.
    CImportWizard(const ImportWizardContext& context, const std::string& path, std::string bytes,
        QWidget* parent = nullptr);

    // ---- what the pages hold, for the tests
    const CsvProfile& profile() const { return profile_; }
    const CsvPreview& preview() const { return preview_; }
    const CsvCommitResult& result() const { return result_; }
    QComboBox* profileBox() const { return profileBox_; }
    QSpinBox* skipBox() const { return skip_; }
    QComboBox* dateOrderBox() const { return dateOrder_; }
    QComboBox* decimalBox() const { return decimal_; }
    QComboBox* encodingBox() const { return encoding_; }
    QComboBox* delimiterBox() const { return delimiter_; }
    // The character of "Other:" in the delimiter list.
    QLineEdit* otherDelimiterEdit() const { return otherDelimiter_; }
    // What "Detect" found, beside the encoding and delimiter lists.
    QLabel* encodingNote() const { return encodingNote_; }
    QLabel* delimiterNote() const { return delimiterNote_; }
    // A quote left open, said on the file page.
    QLabel* fileProblem() const { return fileProblem_; }
    QTableWidget* typeWordTable() const { return typeWords_; }
    QTableWidget* columnTable() const { return columns_; }
    QTableView* previewView() const { return previewView_; }
    ImportPreviewModel* previewModel() const { return model_; }
    QLabel* previewSummary() const { return summary_; }
    QRadioButton* newPortfolioButton() const { return intoNew_; }
    QLineEdit* newPortfolioName() const { return newName_; }
    QComboBox* baseCurrencyBox() const { return baseCurrency_; }
    QComboBox* portfolioBox() const { return portfolios_; }
    QLineEdit* profileNameEdit() const { return profileName_; }
    // Reads the file again under the page's settings and refreshes the pages after it.
    void refresh();
    // Saves the mapping under the name typed on the mapping page.
    void saveProfile();
    // The last row count the reading reported (it reports while it reads).
    int rowsRead() const { return rowsRead_; }

    void accept() override;

private:
    QWizardPage* makeFilePage();
    QWizardPage* makeMappingPage();
    QWizardPage* makePreviewPage();
    QWizardPage* makeCommitPage();
    void applyProfile(const CsvProfile& profile);
    void readFileSettings();
    void readMappingSettings();
    void fillFileView();
    void fillMapping();
    void fillTypeWords();
    void updateSummary();
    void rebuildPreview();
    void proposeMapping();
    void offerBaseCurrency();

    ImportWizardContext context_;
    std::string path_;
    std::string bytes_;
    CsvProfile profile_;
    CsvPreview preview_;
    ImportContext stored_;
    CsvCommitResult result_;
    bool filling_ = false;
    // The header the mapping was last proposed for: a mapping the user emptied stays empty.
    std::vector<std::string> proposedFor_;
    // The user changed the base currency: it no longer follows the file.
    bool baseChosen_ = false;
    int rowsRead_ = 0;

    QComboBox* profileBox_ = nullptr;
    QComboBox* encoding_ = nullptr;
    QComboBox* delimiter_ = nullptr;
    QLineEdit* otherDelimiter_ = nullptr;
    QLabel* encodingNote_ = nullptr;
    QLabel* delimiterNote_ = nullptr;
    QLabel* fileProblem_ = nullptr;
    QSpinBox* skip_ = nullptr;
    QCheckBox* header_ = nullptr;
    QPlainTextEdit* fileView_ = nullptr;
    QTableWidget* columns_ = nullptr;
    QTableWidget* typeWords_ = nullptr;
    QComboBox* dateOrder_ = nullptr;
    QLabel* dateOrderNote_ = nullptr;
    QComboBox* decimal_ = nullptr;
    QLineEdit* multiplier_ = nullptr;
    QLineEdit* profileName_ = nullptr;
    QTableView* previewView_ = nullptr;
    ImportPreviewModel* model_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* seenBefore_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QRadioButton* intoExisting_ = nullptr;
    QRadioButton* intoNew_ = nullptr;
    QComboBox* portfolios_ = nullptr;
    QLineEdit* newName_ = nullptr;
    QComboBox* baseCurrency_ = nullptr;
    QLabel* commitSummary_ = nullptr;
};
