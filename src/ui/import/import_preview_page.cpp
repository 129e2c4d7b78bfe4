/*
 * Shows the rows of a reading and lets the user tick those to import. A reading goes through
 * startReading, showProgress and then showPreview; the table is detached from the rows in between.
 * The rows stay in the caller's CsvPreview, which the model edits and isComplete inspects.
 */
#include "ui/import/import_preview_page.h"

#include "ui/import/import_preview_model.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

ImportPreviewPage::ImportPreviewPage(CsvPreview& preview, QWidget* parent)
    : QWizardPage(parent)
    , preview_(preview)
{
    setTitle(u"Preview"_s);
    setSubTitle(u"Every row and what it becomes. Red: a cell that cannot be read (its reason in the tip). "
                u"Yellow: likely stored already, so not ticked."_s);
    // Starts without a preview, so the table is empty until showPreview. The page owns the model,
    // as a view does not.
    model_ = new ImportPreviewModel(this);
    previewView_ = new QTableView;
    previewView_->setModel(model_);
    previewView_->verticalHeader()->hide();
    previewView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    summary_ = new QLabel;
    summary_->setTextFormat(Qt::PlainText);
    seenBefore_ = new QLabel;
    seenBefore_->setTextFormat(Qt::PlainText);
    seenBefore_->setWordWrap(true);
    seenBefore_->setStyleSheet(u"color: #9a5b00;"_s);
    progress_ = new QProgressBar;
    progress_->setTextVisible(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(seenBefore_);
    layout->addWidget(previewView_, 1);
    layout->addWidget(progress_);
    layout->addWidget(summary_);
    connect(model_, &ImportPreviewModel::ticksChanged, this, &ImportPreviewPage::ticksChanged);
}

// Needs a reading without a problem and at least one ticked row; an empty file therefore cannot go
// on.
bool ImportPreviewPage::isComplete() const
{
    return preview_.problem.empty()
        && std::any_of(
            preview_.rows.begin(), preview_.rows.end(), [](const PreviewRow& r) { return r.ticked; });
}

void ImportPreviewPage::startReading()
{
    // Detached first, so the view cannot read rows while they are being replaced.
    model_->setPreview(nullptr);
    progress_->setVisible(true);
}

void ImportPreviewPage::showProgress(int done, int total)
{
    // At least 1, because a range of 0 to 0 turns a QProgressBar into a busy indicator.
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(done);
    progress_->setFormat(u"Reading row %v of %m"_s);
}

void ImportPreviewPage::showPreview()
{
    progress_->setVisible(false);
    model_->setPreview(&preview_);
    // Has to follow setPreview, since the widths come from the rows now in the model.
    previewView_->resizeColumnsToContents();
    seenBefore_->setText(QString::fromStdString(preview_.seenBefore));
    seenBefore_->setVisible(!preview_.seenBefore.empty());
}

void ImportPreviewPage::showRowsAgain()
{
    // Resets the model on the same rows, without fitting the columns again.
    model_->setPreview(&preview_);
}

void ImportPreviewPage::showSummary(const QString& text)
{
    summary_->setText(text);
}
