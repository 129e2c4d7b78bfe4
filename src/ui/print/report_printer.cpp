#include "ui/print/report_printer.h"

#include "base/message_sink.h"
#include "base/messages.h"
#include "base/safe_save.h"
#include "ui/common/wait_cursor.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

bool chooseWithDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// The printer has somewhere to send the pages: a named printer, or a file.
bool hasDestination(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty();
}

} // namespace

QString renderableReport(const std::string& document)
{
    QString html = QString::fromUtf8(document.data(), static_cast<qsizetype>(document.size()));
    // Browsers take "&nbsp" without its semicolon (also right before a letter, "&nbspName");
    // Qt's parser prints it as text. Text typed by the user has every "&" escaped, so only the
    // report's own markup is touched.
    static const QRegularExpression bareNbsp(u"&nbsp(?!;)"_s);
    html.replace(bareNbsp, u"&nbsp;"_s);
    // "middle" is no horizontal alignment Qt knows; browsers centre such cells.
    static const QRegularExpression middle(u"align=middle\\b"_s, QRegularExpression::CaseInsensitiveOption);
    html.replace(middle, u"align=center"_s);
    // The blank in front of a left-aligned cell's text stands in for padding in a browser; on
    // paper it only moves the text off its column's edge. An empty cell keeps it, and so does
    // the credit line, whose blank lines it up with the portfolio name below.
    static const QRegularExpression leadingBlank(
        u"(<td(?: bgcolor=#[0-9A-Fa-f]{6})? align=left>(?:<b>)?)&nbsp;(?!<)"_s);
    html.replace(leadingBlank, u"\\1"_s);
    // Real padding in its place, so that no cell's text touches its neighbour's.
    html.replace(
        u"<table cellspacing=0 cellpadding=1 border=1"_s, u"<table cellspacing=0 cellpadding=2 border=1"_s);
    return html;
}

namespace {

QSizeF paintSize(const QPrinter& printer)
{
    return printer.pageLayout().paintRectPixels(printer.resolution()).size();
}

} // namespace

ReportLayout layOutReport(QTextDocument& doc, QPrinter& printer)
{
    // Cells never wrap: every blank of a cell's text is already a non-breaking one, and a break
    // at a hyphen or anywhere else would cut a date, a number or a name in two.
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    doc.documentLayout()->setPaintDevice(&printer);
    // Laid out on a page too narrow for anything, each table keeps the width of its widest
    // cells; the tables take 95% of the page's width, which gives the width the report needs.
    doc.setTextWidth(1);
    const qreal needed = doc.size().width() / 0.95;

    ReportLayout layout;
    if (needed > paintSize(printer).width() && printer.pageLayout().orientation() == QPageLayout::Portrait
        && printer.setPageOrientation(QPageLayout::Landscape))
        layout.landscape = true;
    const QSizeF page = paintSize(printer);
    layout.scale = needed > page.width() ? page.width() / needed : 1.0;
    // Laid out at the page's width (in the document's units), so the columns share out any room
    // left over by their content.
    doc.setPageSize(page / layout.scale);
    return layout;
}

namespace {

// The pages onto any printer, the preview's included.
bool renderPages(const std::string& document, QPrinter& printer)
{
    QTextDocument doc;
    doc.setHtml(renderableReport(document));
    const ReportLayout layout = layOutReport(doc, printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.scale(layout.scale, layout.scale);
    const QRectF page(QPointF(0, 0), doc.pageSize());
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        painter.translate(0, -i * page.height());
        doc.drawContents(&painter, page.translated(0, i * page.height()));
        painter.restore();
    }
    return painter.end();
}

} // namespace

bool renderReport(const std::string& document, QPrinter& printer)
{
    return hasDestination(printer) && renderPages(document, printer);
}

ReportPrinter::ReportPrinter(MessageSink& sink, std::string privateFolder)
    : sink_(sink)
    , privateFolder_(std::move(privateFolder))
    , chooser_(chooseWithDialog)
{
    if (!privateFolder_.empty() && privateFolder_.back() != '/')
        privateFolder_ += '/';
}

ReportPrinter::Result ReportPrinter::build(
    BVDatabase& database, BVDatabaseConn* connection, const ReportInput& input, const CellContext& context)
{
    std::string document;
    {
        WaitCursor wait;
        if (makeReport(database, connection, input, context, document) != BVDatabase::Ok)
            return Result::NoPositions;
    }
    lastDocument_ = document;
    // The window number of the classic name is replaced by a random one: nobody can guess the
    // name, and two prints never share a file.
    const int64_t serial = static_cast<int64_t>(QRandomGenerator::system()->generate64() >> 2);
    lastFile_ = reportFileName(privateFolder_, serial, input.portfolioId, QDateTime::currentSecsSinceEpoch());
    std::string error;
    if (privateFolder_.empty() || !saveFileSafely(lastFile_, reportBytes(document), &error)) {
        if (privateFolder_.empty())
            error = messageText(kMsgNoPassingFolder);
        sink_.error(formatMessage(kMsgReportWriteFailed, lastFile_), error);
        return Result::WriteFailed;
    }
    return Result::Printed;
}

ReportPrinter::Result ReportPrinter::print(QWidget* parent, BVDatabase& database, BVDatabaseConn* connection,
    const ReportInput& input, const CellContext& context)
{
    const Result built = build(database, connection, input, context);
    if (built != Result::Printed)
        return built;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromUtf8(input.portfolioName.c_str()));
    if (!chooser_(printer, parent))
        return Result::Cancelled;
    bool printed = false;
    {
        WaitCursor wait;
        printed = renderReport(lastDocument_, printer);
    }
    if (!printed) {
        sink_.warning(formatMessage(kMsgPrintFailed, lastFile_));
        return Result::PrintFailed;
    }
    return Result::Printed;
}

ReportPrinter::Result ReportPrinter::preview(QWidget* parent, BVDatabase& database,
    BVDatabaseConn* connection, const ReportInput& input, const CellContext& context)
{
    const Result built = build(database, connection, input, context);
    if (built != Result::Printed)
        return built;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromUtf8(input.portfolioName.c_str()));
    QPrintPreviewDialog dialog(&printer, parent);
    const std::string document = lastDocument_;
    bool failed = false;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        if (!renderPages(document, *target))
            failed = true;
    });
    if (onPreviewShown)
        onPreviewShown(&dialog);
    dialog.exec();
    if (failed) {
        sink_.warning(formatMessage(kMsgPrintFailed, lastFile_));
        return Result::PrintFailed;
    }
    return Result::Printed;
}
