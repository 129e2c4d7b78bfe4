// Draws the record-editing dialogs and the finders into PNG files for the documentation:
//   dialog_screenshots <folder>
// Run it on a real X server (xvfb-run); the finders ask the local finance service started here.
#include "base/day_date.h"
#include "store/store.h"
#include "testutil/local_service.h"
#include "testutil/message_lines.h"
#include "testutil/temp_home.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/sell_dialog.h"
#include "ui/dialogs/stock_holding_page.h"
#include "ui/dialogs/stock_subpages.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/research/symbol_finder_dialog.h"
#include "ui/widgets/fields.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdio>

namespace {

// Target folder of the pictures. main() sets it from the first argument before the first save(),
// and save() reads it. Nothing here creates the folder, so one that does not exist makes every
// save() report FAILED.
QString folder;

// Grabs the widget as it looks now and writes it below the folder. The picture format follows from
// the name's suffix, since none is passed. The result is printed and also returned, so main() can
// go on with the other pictures and still fail at the end.
bool save(QWidget& w, const char* name)
{
    // Runs the event loop for a moment: tab changes, layouts and repaints asked for just before
    // are carried out by it, and the grab would otherwise catch a half-updated window.
    QTest::qWait(200);
    const QString path = folder + u'/' + QLatin1StringView(name);
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog_screenshots <folder>\n");
        // Status 2 marks a wrong call, apart from the 1 that main() returns when a picture could
        // not be written.
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    TempHome home;
    LocalFinanceService service;
    ScriptedMessageSink sink;
    bool ok = true;

    // A sold position, so the editor has something to show on its Sale tab too. Money is in cents:
    // 3412 is a price of 34.12 and 995 a commission of 9.95. The sell dialog further down uses a
    // copy with the sale taken out.
    BVStockHoldingItem position;
    position.name = "HWF";
    position.quote.edit().symbol = "HWF";
    position.quote.edit().name = "Harwell Foods Inc";
    position.qty = 150;
    position.buyPricePerShare = 3412;
    position.buyCommision = 995;
    position.purchaseDate = QDateTime(QDate(2024, 3, 5), QTime(10, 0)).toSecsSinceEpoch();
    position.perShareSellTarget = 4500;
    position.perShareStopLossTarget = 3000;
    position.marginable = true;
    position.mgnEquity = 50;
    position.mgnThreshold = 500;
    position.salePricePerShare = 4120;
    position.saleCommision = 995;
    position.saleDate = QDateTime(QDate(2025, 8, 14), QTime(10, 0)).toSecsSinceEpoch();
    position.comment = "Long-term holding";

    {
        CDlgHolding d(sink, service.settings());
        d.setItem(position);
        d.show();
        const char* names[]
            = { "editor-purchase.png", "editor-targets.png", "editor-margin.png", "editor-sale.png" };
        // The names stand in the order of the inner tabs: purchase, targets, margin, sale. The
        // fourth tab is there because the item is sold; an unsold one has three.
        for (int tab = 0; tab < 4; ++tab) {
            d.securityPage()->tabs()->setCurrentIndex(tab);
            // save() stands left of the && so that it runs whatever happened before. With the
            // operands swapped, the first failure would skip all later pictures.
            ok = save(d, names[tab]) && ok;
        }
    }
    {
        CDlgHolding d(sink, service.settings());
        d.show();
        d.securityPage()->symbolEdit()->setText(u"PMS"_qs);
        d.securityPage()->quantityEdit()->setText(u"40"_qs);
        d.securityPage()->purchasePage()->priceEdit()->setText(u"18.25"_qs);
        ok = save(d, "editor-new.png") && ok;
        d.tabs()->setCurrentIndex(1);
        d.cashPage()->amountEdit()->setText(u"2500.00"_qs);
        d.cashPage()->descriptionEdit()->setText(u"Money market"_qs);
        ok = save(d, "editor-cash.png") && ok;
    }
    {
        // The currency fields, with a store that knows a euro instrument and a rate.
        Store store;
        // The store is declared before the dialogs of this block and so outlives them;
        // dialogCurrencies() is given its address.
        store.open(home.file(Store::kFileName), StoreAccess::Create);
        store.setInstrumentCurrency("SAP", "EUR");
        store.putExchangeRate("EUR", "USD", 0, 1.0836);
        // A fixed day instead of the clock, so the rate looked up for the picture does not depend
        // on when the program runs.
        const int32_t today = static_cast<int32_t>(dayOfDate(QDate(2026, 3, 2)));
        CDlgPortfolio portfolio(sink);
        portfolio.setBaseCurrency("USD", true);
        portfolio.show();
        portfolio.nameEdit()->setText(u"Europe"_qs);
        portfolio.baseCurrencyCombo()->setEditText(u"EUR"_qs);
        portfolio.commentEdit()->setPlainText(u"Shares bought in Frankfurt"_qs);
        ok = save(portfolio, "portfolio-currency.png") && ok;

        CDlgHolding d(sink, service.settings());
        // Portfolio 0 has no base currency in this fresh store, so the dialog works with its
        // default base rather than a stored one.
        d.setCurrencies(dialogCurrencies(&store, 0, today));
        d.show();
        d.securityPage()->symbolEdit()->setText(u"SAP"_qs);
        d.securityPage()->quantityEdit()->setText(u"20"_qs);
        d.securityPage()->purchasePage()->priceEdit()->setText(u"182.40"_qs);
        ok = save(d, "editor-purchase-rate.png") && ok;
        // The picture before this one has the rate field untouched, with the known rate merely
        // offered; from here on it holds a typed rate.
        d.securityPage()->purchasePage()->rateEdit()->setText(u"1.0785"_qs);
        ok = save(d, "editor-purchase-rate-typed.png") && ok;
        // A symbol whose currency no source has told yet: the pair's long label wraps beside
        // fields that keep their width.
        d.securityPage()->symbolEdit()->setText(u"NEWCO"_qs);
        d.securityPage()->purchasePage()->priceEdit()->setText(u"11.95"_qs);
        d.securityPage()->purchasePage()->commissionEdit()->setText(u"9.95"_qs);
        d.securityPage()->purchasePage()->rateEdit()->setText(u"1.0785"_qs);
        ok = save(d, "editor-purchase-rate-unknown.png") && ok;
        d.securityPage()->symbolEdit()->setText(u"SAP"_qs);
        d.tabs()->setCurrentIndex(1);
        d.cashPage()->amountEdit()->setText(u"2500.00"_qs);
        d.cashPage()->currencyCombo()->setEditText(u"EUR"_qs);
        d.cashPage()->descriptionEdit()->setText(u"Euro account"_qs);
        ok = save(d, "editor-cash-currency.png") && ok;
    }
    {
        BVStockHoldingItem held = position;
        // Price, commission and date of the sale are all cleared, which makes the copy an open
        // position of 150 shares, of which 50 are then sold.
        held.salePricePerShare = held.saleCommision = 0;
        held.saleDate = 0;
        CDlgSellHolding d(sink, service.settings());
        d.setPosition(held);
        d.show();
        d.quantityEdit()->setText(u"50"_qs);
        d.priceEdit()->setText(u"41.20"_qs);
        // The date is optional and its picker stays hidden until the field is checked.
        d.dateField()->setChecked(true);
        ok = save(d, "sell.png") && ok;
    }
    {
        CDlgSymbolFinder d(sink, service.settings());
        // The row is selected right after find() with no wait between, so the results have to be
        // in the list when find() returns. Zero delays keep that search short.
        d.setPageDelayMs(0);
        d.setFullBarPauseMs(0);
        d.show();
        d.searchEdit()->setText(u"HOLDINGS"_qs);
        d.worldwideBox()->setChecked(true);
        d.find();
        d.resultList()->selectRow(1);
        ok = save(d, "symbol-finder.png") && ok;
    }
    {
        CDlgHistoricalPriceFinder d(sink, service.settings());
        d.setInitial(u"HWF"_qs, 11, 2026);
        // The spy is connected before the dialog is shown, so a search started by showing it is
        // observed. The wait below keeps the event loop running for the service's answer and gives
        // up after ten seconds.
        QSignalSpy done(&d, &CDlgHistoricalPriceFinder::findFinished);
        d.show();
        done.wait(10000);
        d.priceList()->selectRow(3);
        ok = save(d, "price-finder.png") && ok;
    }
    return ok ? 0 : 1;
}
