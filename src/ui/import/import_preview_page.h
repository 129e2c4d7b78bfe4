// The wizard's Preview page: every row and what it becomes, the progress of a long reading, a
// note when the file was imported before, and the counts of the rows.
#pragma once

#include "import/csv_preview.h"

#include <QWizardPage>

class ImportPreviewModel;
class QLabel;
class QProgressBar;
class QTableView;

class ImportPreviewPage : public QWizardPage {
    Q_OBJECT
public:
    // `preview` is the wizard's, shown by the table and read for the page's completeness (not
    // owned).
    explicit ImportPreviewPage(CsvPreview& preview, QWidget* parent = nullptr);

    // A reading starts: the table lets go of the rows and the progress shows.
    void startReading();
    // The rows read so far of `total`.
    void showProgress(int done, int total);
    // The reading is done: the rows and the note of an earlier import of the file.
    void showPreview();
    // The rows changed in place (sales matched again): the table reads them again.
    void showRowsAgain();
    void showSummary(const QString& text);
    // The preview changed: the Next button follows.
    void previewChanged() { emit completeChanged(); }
    bool isComplete() const override;

    QTableView* previewView() const { return previewView_; }
    ImportPreviewModel* previewModel() const { return model_; }
    QLabel* previewSummary() const { return summary_; }

signals:
    // The user ticked or unticked a row.
    void ticksChanged();

private:
    CsvPreview& preview_;

    QTableView* previewView_ = nullptr;
    ImportPreviewModel* model_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* seenBefore_ = nullptr;
    QProgressBar* progress_ = nullptr;
};
