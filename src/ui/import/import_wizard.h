// The CSV import wizard: File (encoding, delimiter, lines before the header, the header row, and
// what detection found), Mapping (a field per column, proposed from the header's words when no
// profile gives them, the type words, the date order, the decimal symbol, the price multiplier,
// profiles), Preview (every row with what it becomes; unreadable cells red with their reason, rows
// likely stored already yellow and unticked) and Commit (into a chosen portfolio or a new one with
// its base currency, one save, recorded in the import log). Each page is its own class; the
// wizard holds the profile and the preview they show, and reads the file again when a page's
// settings change.
#pragma once

#include "import/csv_commit.h"
#include "ui/import/import_preview_model.h"

#include <QWizard>

#include <string>

class BVDatabase;
class BVDatabaseConn;
class Clock;
class ImportCommitPage;
class ImportFilePage;
class ImportMappingPage;
class ImportPreviewPage;
class MessageSink;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTableWidget;
class Store;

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
    QComboBox* profileBox() const;
    QSpinBox* skipBox() const;
    QComboBox* dateOrderBox() const;
    QComboBox* decimalBox() const;
    QComboBox* encodingBox() const;
    QComboBox* delimiterBox() const;
    // The character of "Other:" in the delimiter list.
    QLineEdit* otherDelimiterEdit() const;
    // What "Detect" found, beside the encoding and delimiter lists.
    QLabel* encodingNote() const;
    QLabel* delimiterNote() const;
    // A quote left open, said on the file page.
    QLabel* fileProblem() const;
    QTableWidget* typeWordTable() const;
    QTableWidget* columnTable() const;
    QTableView* previewView() const;
    ImportPreviewModel* previewModel() const;
    QLabel* previewSummary() const;
    QRadioButton* newPortfolioButton() const;
    QLineEdit* newPortfolioName() const;
    QComboBox* baseCurrencyBox() const;
    QComboBox* portfolioBox() const;
    QLineEdit* profileNameEdit() const;
    // Reads the file again under the page's settings and refreshes the pages after it.
    void refresh();
    // Saves the mapping under the name typed on the mapping page.
    void saveProfile();
    // The last row count the reading reported (it reports while it reads).
    int rowsRead() const { return rowsRead_; }

    void accept() override;

private:
    void applyProfile(const CsvProfile& profile);
    void readSettings();
    void rebuildPreview();
    void proposeMapping();
    void offerBaseCurrency();
    void updateSummary();
    void rematchSales();

    ImportWizardContext context_;
    std::string path_;
    std::string bytes_;
    CsvProfile profile_;
    CsvPreview preview_;
    ImportContext stored_;
    CsvCommitResult result_;
    // The pages are being filled from the preview: their changes are not the user's.
    bool filling_ = false;
    // The header the mapping was last proposed for: a mapping the user emptied stays empty.
    std::vector<std::string> proposedFor_;
    int rowsRead_ = 0;

    // owned by the wizard as its pages
    ImportFilePage* filePage_ = nullptr;
    ImportMappingPage* mappingPage_ = nullptr;
    ImportPreviewPage* previewPage_ = nullptr;
    ImportCommitPage* commitPage_ = nullptr;
};
