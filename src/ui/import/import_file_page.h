// The wizard's File page: the profile, the encoding and the delimiter (each with what "Detect"
// found), the lines before the header, the header row, a quote left open, the file's first
// lines, and the undoing of the last import.
#pragma once

#include "import/csv_preview.h"

#include <QWizardPage>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
struct ImportWizardContext;

class ImportFilePage : public QWizardPage {
    Q_OBJECT
public:
    ImportFilePage(const ImportWizardContext& context, const std::string& path, QWidget* parent = nullptr);

    // Shows the settings of a profile chosen or loaded.
    void showProfile(const CsvProfile& profile);
    // Reads the page's settings into `profile` (encoding, delimiter, skip count, header row).
    void readSettings(CsvProfile& profile) const;
    // What the reading found (detections, a quote left open) and the first lines of `bytes`
    // decoded as `profile` reads them, the header marked.
    void showPreview(const CsvPreview& preview, const CsvProfile& profile, const std::string& bytes);
    // Lists a profile saved under `name` and selects it, without loading it again.
    void showSavedProfile(const QString& name);

    QComboBox* profileBox() const { return profileBox_; }
    QComboBox* encodingBox() const { return encoding_; }
    QComboBox* delimiterBox() const { return delimiter_; }
    QLineEdit* otherDelimiterEdit() const { return otherDelimiter_; }
    QLabel* encodingNote() const { return encodingNote_; }
    QLabel* delimiterNote() const { return delimiterNote_; }
    QLabel* fileProblem() const { return fileProblem_; }
    QSpinBox* skipBox() const { return skip_; }

signals:
    // A setting changed: the file wants reading again.
    void settingsChanged();
    // A profile was chosen in the list and read.
    void profileChosen(const CsvProfile& profile);
    // The last import was undone: what is stored has changed.
    void importUndone();

private:
    void chooseProfile(int index);
    void undoLastImportAsked();

    const ImportWizardContext& context_;
    // The page sets its own lists: no profile is loaded and no field focused for that.
    bool showing_ = false;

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
};
