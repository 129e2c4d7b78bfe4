// The commands of the research and output windows: charts, printing, options, column choice
// and the about box.
#include "ui/main/main_commands.h"

#include "base/clock.h"
#include "base/message_sink.h"
#include "base/messages.h"
#include "data/bvdatabase.h"
#include "market/web_resource_provider.h"
#include "ui/chart/chart_window.h"
#include "ui/common/chart_window_list.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/columns_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main/main_texts.h"
#include "ui/main/portfolio_window.h"
#include "ui/main/window_group.h"
#include "ui/main/window_shared.h"
#include "ui/print/report_printer.h"
#include "ui/research/symbol_finder_dialog.h"
#include "view/cells.h"
#include "view/prefs.h"
#include "view/report.h"

namespace {

// The about box and the disclaimer both take their link from here, so the page follows the
// configured service hosts.
QUrl homePage(const WindowShared& shared)
{
    return QUrl(QString::fromStdString(siteHomePageUrl(shared.services)));
}

// The report of the window's shown view, made now.
ReportInput reportOfShownView(const PortfolioWindow& window, const Clock& clock)
{
    ReportInput input = window.shownReport();
    // The time comes from the shared clock, which the cell context of the same printout also gets,
    // so both work from one source of time.
    input.createdAt = clock.now();
    return input;
}

} // namespace

// Prints the shown view of the open portfolio; an id of 0 means none is open and nothing happens.
// Of the printer's results only NoPositions is answered here, with a message.
void MainCommands::print()
{
    if (window_.currentPortfolioId() == 0)
        return;
    ReportPrinter printer(shared_.messages, shared_.temporaryFolder);
    // An empty chooser is not passed on, so the printer then keeps its own way of asking for a
    // printer.
    if (shared_.choosePrinter)
        printer.setPrinterChooser(shared_.choosePrinter);
    CellContext context(CellContext::current().locale, shared_.clock);
    // The context only points at the window's currencies. It lives no longer than this call, so
    // the pointer must not be kept beyond it.
    context.currencies = &window_.shownCurrencies();
    if (printer.print(window_.widget(), shared_.database, window_.connection(),
            reportOfShownView(window_, shared_.clock), context)
        == ReportPrinter::Result::NoPositions)
        shared_.messages.error(messageText(kMsgPositionListFailed));
}

// Takes the same steps as print(), without the printer chooser. The context has to be built alike
// in both, or the preview would show other figures than the paper.
void MainCommands::printPreview()
{
    if (window_.currentPortfolioId() == 0)
        return;
    ReportPrinter printer(shared_.messages, shared_.temporaryFolder);
    CellContext context(CellContext::current().locale, shared_.clock);
    context.currencies = &window_.shownCurrencies();
    if (printer.preview(window_.widget(), shared_.database, window_.connection(),
            reportOfShownView(window_, shared_.clock), context)
        == ReportPrinter::Result::NoPositions)
        shared_.messages.error(messageText(kMsgPositionListFailed));
}

void MainCommands::chooseColumns()
{
    if (window_.currentPortfolioId() == 0)
        return;
    // Read once, before the modal dialog: the chosen columns go back to the view they were taken
    // from, even if the window's view changes meanwhile.
    const PortfolioWindow::View view = window_.view();
    CDlgChooseColumnsNew dialog(
        shared_.messages, window_.columns(view), view == PortfolioWindow::Held, window_.widget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list shows the new columns at once; Exit stores them with the window's state.
    window_.applyColumns(view, dialog.columns());
}

void MainCommands::options()
{
    // The dialog edits this copy, so an actual change can be told below by comparing it with the
    // source in use. A null pointer tells the dialog that no switch can be carried out.
    ServiceSettings::Source source = shared_.services.source;
    if (!runOptionsDialog(window_.widget(), shared_.messages, shared_.prefs.general, shared_.prefs.alerts,
            shared_.switchSource ? &source : nullptr))
        return;
    shared_.database.setMarket(window_.connection(), shared_.prefs.general.market);
    if (shared_.switchSource && source != shared_.services.source)
        shared_.switchSource(source); // tells its own failures
    // Comes last, so that the windows apply the options after the market is stored and the source
    // switch has been tried.
    window_.group().applyOptions();
}

void MainCommands::about()
{
    CDlgAbout box(homePage(shared_), window_.widget());
    // Capturing this is enough: the box is a local and its exec() returns before this method does.
    if (shared_.openUrl)
        box.setUrlOpener([this](const QUrl& url) { openPage(url.toString().toStdString()); });
    box.exec();
}

void MainCommands::disclaimer()
{
    BVGeneralPrefs& prefs = shared_.prefs.general;
    if (!prefs.showDisclaimer)
        return;
    // The answer replaces the preference. Once it is false, the check above ends every later call
    // as long as the preference stays off.
    prefs.showDisclaimer = shared_.runDisclaimer
        ? shared_.runDisclaimer(window_.widget(), prefs.showDisclaimer)
        : runDisclaimer(window_.widget(), homePage(shared_), prefs.showDisclaimer);
}

// An empty symbol gives an empty list, not a list holding one empty string, and the chart window
// still opens.
void MainCommands::quoteBarChart(const QString& symbol)
{
    std::vector<std::string> symbols;
    if (!symbol.isEmpty())
        symbols.push_back(symbol.toStdString());
    openChart(symbols);
}

void MainCommands::openChart(const std::vector<std::string>& symbols)
{
    // Owned by the main window and kept in the application's list until it closes; Exit closes
    // every one still open.
    auto* chart = new CDlgChart(
        shared_.chartProvider, shared_.messages, shared_.temporaryFolder, window_.group().mainWidget());
    chart->setQuoteSettings(shared_.services);
    MessageSink& sink = shared_.messages;
    // The picker holds its own copy of the settings, so a chart that stays open is unaffected by a
    // later change of source. Neither lambda captures this: the chart is a child of the main
    // window and may outlive the window the command came from.
    const ServiceSettings services = shared_.services;
    chart->setSymbolPicker([&sink, services](QWidget* parent, QString& symbol) {
        return CDlgSymbolFinder::pickSymbol(parent, sink, services, symbol);
    });
    ChartWindowList& list = shared_.chartWindows;
    // Connected before the chart is added and opened, so a close at any later moment takes it off
    // the list.
    QObject::connect(chart, &CDlgChart::closed, chart, [&list](CDlgChart* closed) { list.remove(closed); });
    list.add(chart);
    chart->openChart(symbols, ChartProviderParams {});
}
