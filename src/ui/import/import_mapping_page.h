// The wizard's Mapping page: a field per column (with its first value), what each type word
// means, the date order (with what detection found), the decimal symbol, the price multiplier,
// and the name a mapping is saved under.
#pragma once

#include "import/csv_preview.h"

#include <QWizardPage>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

class ImportMappingPage : public QWizardPage {
    Q_OBJECT
public:
    // `preview` is the wizard's, read for the page's completeness (not owned).
    explicit ImportMappingPage(const CsvPreview& preview, QWidget* parent = nullptr);

    // Shows the settings of a profile chosen or loaded; the tables give way to its mapping.
    void showProfile(const CsvProfile& profile);
    // Reads what the page shows into `profile`: the tables' columns and words replace the
    // profile's entries of the same column or word, the others stay.
    void readSettings(CsvProfile& profile) const;
    // The columns and type words of the file as read, and the date order found.
    void showPreview(const CsvPreview& preview, const CsvProfile& profile);
    // The preview changed: the Next button follows.
    void previewChanged() { emit completeChanged(); }
    bool isComplete() const override;

    QComboBox* dateOrderBox() const { return dateOrder_; }
    QComboBox* decimalBox() const { return decimal_; }
    QTableWidget* typeWordTable() const { return typeWords_; }
    QTableWidget* columnTable() const { return columns_; }
    QLineEdit* profileNameEdit() const { return profileName_; }

signals:
    // A setting changed: the file wants reading again.
    void settingsChanged();
    // "Save Profile" was pressed.
    void saveRequested();

private:
    void showColumns(const CsvPreview& preview, const CsvProfile& profile);
    void showTypeWords(const CsvPreview& preview, const CsvProfile& profile);

    const CsvPreview& preview_;

    QTableWidget* columns_ = nullptr;
    QTableWidget* typeWords_ = nullptr;
    QComboBox* dateOrder_ = nullptr;
    QLabel* dateOrderNote_ = nullptr;
    QComboBox* decimal_ = nullptr;
    QLineEdit* multiplier_ = nullptr;
    QLineEdit* profileName_ = nullptr;
};
