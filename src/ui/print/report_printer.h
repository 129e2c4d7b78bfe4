// "Print...": the report of the shown view, written to a file of this run's private folder and
// printed through Qt's print dialog (a printer, or a PDF file).
#pragma once

#include "view/report.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <string>

class BVDatabase;
class BVDatabaseConn;
class MessageSink;
class QPrinter;
class QTextDocument;
class QWidget;

// The report as Qt's rich-text engine takes it. A copy made for rendering only: entities written
// without their closing semicolon get one, and the "middle" alignment becomes "center".
QString renderableReport(const std::string& document);

// How the report went onto the pages.
struct ReportLayout {
    bool landscape = false; // turned, as the report was too wide for an upright page
    qreal scale = 1.0; // below 1 when it was too wide even for a turned page
};

// Lays the report (already set as `doc`'s HTML) out for the printer's pages: no cell ever
// breaks, and a report too wide for the page turns the page to landscape, then scales down.
// Changes the printer's orientation when it turns the page.
ReportLayout layOutReport(QTextDocument& doc, QPrinter& printer);

// Lays the report out on the printer's pages and prints it. False when the printer cannot
// be used (no printer chosen, a PDF file that cannot be written).
bool renderReport(const std::string& document, QPrinter& printer);

class ReportPrinter {
public:
    enum class Result {
        Printed,
        Cancelled, // the user closed the print dialog
        NoPositions, // the holdings could not be read: nothing was written
        WriteFailed, // the report file could not be written
        PrintFailed, // no usable printer or file
    };

    // Lets the user choose a printer; false when cancelled. The default shows QPrintDialog.
    using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;

    // `sink` is not owned. The report file goes into `privateFolder` (this run's own folder).
    ReportPrinter(MessageSink& sink, std::string privateFolder);

    void setPrinterChooser(PrinterChooser chooser) { chooser_ = std::move(chooser); }

    // Builds the report of `input` (its holdings and summary are read here), writes it safely
    // under an unpredictable name and prints it. Write and print failures are reported through
    // the sink; NoPositions is left to the caller, who knows the window's wording.
    Result print(QWidget* parent, BVDatabase& database, BVDatabaseConn* connection, const ReportInput& input,
        const CellContext& context);
    // The same report in Qt's print preview (modal).
    Result preview(QWidget* parent, BVDatabase& database, BVDatabaseConn* connection,
        const ReportInput& input, const CellContext& context);

    // The file the last report was written to ("" before the first).
    const std::string& lastFile() const { return lastFile_; }
    // The text of the last report.
    const std::string& lastDocument() const { return lastDocument_; }

    // Test seam: the preview dialog is handed here before it runs.
    std::function<void(QWidget* dialog)> onPreviewShown;

private:
    Result build(BVDatabase& database, BVDatabaseConn* connection, const ReportInput& input,
        const CellContext& context);

    MessageSink& sink_;
    std::string privateFolder_;
    PrinterChooser chooser_;
    std::string lastFile_;
    std::string lastDocument_;
};
