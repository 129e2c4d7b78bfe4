/*
 * Takes an import from the choice of a file to the id of the portfolio to show. The file's
 * extension picks the path: an xml export is parsed into steps that go to the database in one
 * call, while a csv file needs a writable store and is handed, already read, to the wizard. A
 * cancel or a failure ends in 0, and a failure found here is told through the message sink first.
 */
#include "ui/import/import_command.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "import/xml_import.h"
#include "store/store.h"
#include "ui/common/wait_cursor.h"
#include "ui/import/import_wizard.h"

#include <QFileDialog>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The whole document is parsed before the database is touched, so a file that cannot be read
// changes nothing. The result is the id of the first portfolio added, and stays 0 when no step
// adds one.
int32_t importExport(const ImportCommandContext& c, const std::string& path, const std::string& bytes)
{
    std::vector<ImportStep> steps;
    XmlImportFailure failure;
    if (!readExportDocument(bytes, path, steps, failure)) {
        c.messages.warning(failure.message);
        return 0;
    }
    std::vector<ImportStepResult> results;
    BVDatabase::Result result;
    {
        WaitCursor wait;
        result = c.database.applyImport(c.connection, steps, results);
    }
    if (result != BVDatabase::Ok) {
        c.messages.error(formatMessage(kMsgImportFailed, path), c.database.lastErrorText());
        return 0;
    }
    // results[i] belongs to steps[i], so one index walks both. Portfolios A and B give the text
    // "A", "B" with each name in quotes, a count of 2 and the id of A.
    std::string names;
    int count = 0;
    int32_t first = 0;
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].kind == ImportStep::AddPortfolio) {
            names += (names.empty() ? "\"" : ", \"") + results[i].portfolioName + "\"";
            ++count;
            if (first == 0)
                first = results[i].id;
        }
    c.messages.information(formatMessage(kMsgImportXmlDone, count, path, names));
    return first;
}

} // namespace

int32_t runImportCommand(QWidget* parent, const ImportCommandContext& c)
{
    std::string path;
    if (c.chooseFile) {
        path = c.chooseFile(c.startFolder);
    } else {
        QPointer<QWidget> alive(parent);
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({ u"Bourselle Export and CSV Files (*.xml *.csv)"_s,
            u"Bourselle 0.15 Export Files (*.xml)"_s, u"CSV Files (*.csv)"_s, u"All Files (*)"_s });
        dialog.setDirectory(QString::fromStdString(c.startFolder));
        if (dialog.exec() != QDialog::Accepted || !alive || dialog.selectedFiles().isEmpty())
            return 0;
        path = dialog.selectedFiles().constFirst().toStdString();
    }
    if (path.empty())
        return 0;
    std::string bytes, reason;
    if (!readWholeFile(path, bytes, reason)) {
        c.messages.error(formatMessage(kMsgImportFileUnreadable, path), reason);
        return 0;
    }
    // Takes what follows the last dot, in lower case: "/data/old.Export.XML" gives "xml". Without
    // a dot the whole path is taken, so "/data/export" is refused below as an unknown format.
    const QString extension = QString::fromStdString(path).section(u'.', -1).toLower();
    if (extension == u"xml"_s)
        return importExport(c, path, bytes);
    if (extension != u"csv"_s) {
        c.messages.warning(formatMessage(kMsgImportUnknownFormat, path));
        return 0;
    }
    // Checked only now because an xml export, handled above, does not need the store. The wizard's
    // context below dereferences the pointer.
    if (!c.store || !c.store->isWritable()) {
        c.messages.warning(formatMessage(kMsgImportNeedsStore, messageText(kMsgStoreReasonNotOpen)));
        return 0;
    }
    CImportWizard wizard({ c.database, c.connection, *c.store, c.messages, c.clock, c.currentPortfolio },
        path, std::move(bytes), parent);
    int answer = 0;
    if (c.runWizard) {
        wizard.restart(); // as showing it does
        answer = c.runWizard(wizard);
    } else {
        answer = wizard.exec();
    }
    return answer == QDialog::Accepted ? wizard.result().portfolioId : 0;
}
