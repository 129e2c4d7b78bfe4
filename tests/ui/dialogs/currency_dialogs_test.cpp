// The currency fields of the record dialogs: the base currency of a portfolio, the currency of
// a cash or margin-debt entry and the purchase rate of a position, as the user types them and
// as the holding commands then keep them in the companion store.
#include "tests/ui/dialogs/editor_fixture.h"

#include "base/local_day.h"
#include "store/store.h"
#include "ui/common/tool_tip.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/stock_holding_page.h"
#include "ui/dialogs/stock_subpages.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>

#include <functional>

namespace {

// The day the commands take as today: a Monday of 2026.
constexpr int32_t kToday = 20454;

bool holdsFocus(QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    return focus == w || (focus && w->isAncestorOf(focus));
}

// The editor fixture with a companion store in its data folder, and commands that keep the
// currencies there.
struct CurrencyFixture {
    CurrencyFixture()
    {
        store.open(f.d.home.file(Store::kFileName), StoreAccess::Create);
        // The store knows the holdings of the database: an entry of a holding that is gone is
        // cleaned away, the others are kept.
        store.setInstrumentCurrency("SAP", "EUR");
        store.setInstrumentCurrency("AAPL", "USD");
        store.putExchangeRate("EUR", "USD", 0, 1.08);
    }

    // The name of the portfolio as the database holds it.
    std::string portfolioName(int32_t id)
    {
        BVPortfolioItem p;
        f.d.db.getPortfolio(f.d.conn, id, p);
        return p.name;
    }

    EditorFixture f;
    Store store;
    HoldingCommands commands { f.d.db, f.d.conn, f.sink, f.service.settings(), &f.window, &store, kToday };
};

// Runs `act` on the next modal dialog of type T, and closes the dialog if the act (or a failed
// check in it) left it open, so no test waits on it.
template <typename T> void driveNext(std::function<void(T*)> act)
{
    onNextModal<T>([act](T* d) {
        QPointer<T> alive(d);
        act(d);
        if (alive && alive->isVisible())
            alive->reject();
    });
}

} // namespace

class CurrencyDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // What the base-currency field takes: three letters in any case, blanks around them; what
    // it refuses is said with the text typed, the field keeps the focus and the dialog stays.
    void typedCurrencyCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen"); // "-": refused; "": accepted, nothing to store
        QTest::addColumn<QString>("refusal"); // the warning of a refused text
        const QString notACode = u" is not a currency code. Give its three letters, such as EUR."_qs;
        QTest::newRow("lower case") << u"eur"_qs << u"EUR"_qs << QString();
        QTest::newRow("blanks around") << u" gbp "_qs << u"GBP"_qs << QString();
        QTest::newRow("listed code") << u"CHF"_qs << u"CHF"_qs << QString();
        QTest::newRow("as it started") << u"USD"_qs << QString() << QString();
        QTest::newRow("two letters") << u"EU"_qs << u"-"_qs << u"\"EU\""_qs + notACode;
        QTest::newRow("four letters") << u"EURO"_qs << u"-"_qs << u"\"EURO\""_qs + notACode;
        QTest::newRow("digit") << u"US1"_qs << u"-"_qs << u"\"US1\""_qs + notACode;
        QTest::newRow("empty") << QString() << u"-"_qs << u"\"\""_qs + notACode;
        // A minor unit was taken as a base: the totals then read pence as pounds.
        QTest::newRow("pence") << u"GBX"_qs << u"-"_qs
                               << u"\"GBX\" is a hundredth of GBP, a unit prices are quoted in. Amounts are "
                                  "held in whole units: give GBP."_qs;
        QTest::newRow("cents in lower case")
            << u"zac"_qs << u"-"_qs
            << u"\"zac\" is a hundredth of ZAR, a unit prices are quoted in. "
               "Amounts are held in whole units: give ZAR."_qs;
        QTest::newRow("agorot") << u"ILA"_qs << u"-"_qs
                                << u"\"ILA\" is a hundredth of ILS, a unit prices are quoted in. Amounts are "
                                   "held in whole units: give ILS."_qs;
    }
    void typedCurrencyCodes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, refusal);
        EditorFixture f;
        for (bool cashPage : { false, true }) {
            // The same check in the portfolio dialog and on the cash page of the editor.
            CDlgPortfolio portfolio(f.sink);
            CDlgHolding editor(f.sink, f.service.settings());
            DialogCurrencies currencies;
            currencies.available = true;
            editor.setCurrencies(currencies);
            portfolio.setBaseCurrency("USD", true);
            QDialog* d = cashPage ? static_cast<QDialog*>(&editor) : &portfolio;
            QComboBox* combo = cashPage ? editor.cashPage()->currencyCombo() : portfolio.baseCurrencyCombo();
            if (cashPage) {
                editor.tabs()->setCurrentIndex(BVHoldingItem::Cash);
                editor.cashPage()->amountEdit()->setText(u"100"_qs);
                editor.cashPage()->descriptionEdit()->setText(u"Broker"_qs);
            } else {
                portfolio.nameEdit()->setText(u"Growth"_qs);
            }
            QVERIFY(showActive(d));
            combo->setEditText(typed);
            d->accept();
            const std::optional<std::string> got
                = cashPage ? editor.chosenCurrency() : portfolio.chosenBaseCurrency();
            if (chosen == u"-") {
                QCOMPARE(takeMessages(f.sink), QStringList { u"warning: "_qs + refusal });
                QVERIFY(holdsFocus(combo));
                QVERIFY(d->isVisible());
                QVERIFY(!got);
            } else {
                QCOMPARE(takeMessages(f.sink), QStringList());
                QCOMPARE(d->result(), int(QDialog::Accepted));
                QCOMPARE(got.value_or(""), chosen.toStdString());
            }
        }
    }

    // What the exchange-rate field takes: a decimal number with a point, above zero; an empty
    // field is the rate of the purchase day and stores nothing.
    void typedExchangeRates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("rate"); // 0: nothing to store; -1: refused
        QTest::newRow("decimal") << u"0.965"_qs << 0.965;
        QTest::newRow("whole") << u"2"_qs << 2.0;
        QTest::newRow("blanks around") << u" 1.25 "_qs << 1.25;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("zero") << u"0"_qs << -1.0;
        QTest::newRow("negative") << u"-1.1"_qs << -1.0;
        QTest::newRow("decimal comma") << u"1,5"_qs << -1.0;
        QTest::newRow("letters") << u"abc"_qs << -1.0;
        QTest::newRow("exponent") << u"1e3"_qs << -1.0;
    }
    void typedExchangeRates()
    {
        QFETCH(QString, typed);
        QFETCH(double, rate);
        CurrencyFixture c;
        CDlgHolding d(c.f.sink, c.f.service.settings());
        d.setCurrencies(dialogCurrencies(&c.store, c.f.folio, kToday));
        CDlgStockHolding* s = d.securityPage();
        s->symbolEdit()->setText(u"SAP"_qs);
        s->quantityEdit()->setText(u"10"_qs);
        s->purchasePage()->priceEdit()->setText(u"120"_qs);
        s->tabs()->setCurrentIndex(CDlgStockHolding::Targets);
        QVERIFY(showActive(&d));
        s->purchasePage()->rateEdit()->setText(typed);
        d.accept();
        if (rate < 0) {
            QCOMPARE(takeMessages(c.f.sink),
                QStringList { u"warning: \""_qs + typed
                    + u"\" is not an exchange rate. Give a number above zero, such as 0.965."_qs });
            QCOMPARE(s->tabs()->currentIndex(), int(CDlgStockHolding::Purchase));
            QVERIFY(holdsFocus(s->purchasePage()->rateEdit()));
            QVERIFY(d.isVisible());
        } else {
            QCOMPARE(takeMessages(c.f.sink), QStringList());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(d.chosenRate().has_value(), rate > 0);
            if (rate > 0) {
                QCOMPARE(d.chosenRate()->currency, std::string("EUR"));
                QCOMPARE(d.chosenRate()->rate, rate);
            }
        }
    }

    // A new portfolio in EUR keeps EUR; one whose field was left alone stores nothing and goes
    // on following the locale. Edit starts from the stored base; a bad code is refused with
    // its message and changes neither the name nor the base.
    void portfolioBaseCurrencyFromNewToEdit()
    {
        CurrencyFixture c;
        driveNext<CDlgPortfolio>([](CDlgPortfolio* d) {
            QVERIFY(d->baseCurrencyCombo()->isEnabled());
            QCOMPARE(d->baseCurrencyCombo()->currentText(), u"USD"_qs);
            d->nameEdit()->setText(u"Euro"_qs);
            d->baseCurrencyCombo()->setEditText(u"eur"_qs);
            d->accept();
        });
        const int32_t euro = c.commands.newPortfolio();
        QVERIFY(euro != 0);
        QCOMPARE(c.store.portfolioCurrency(euro), std::optional<std::string>("EUR"));

        driveNext<CDlgPortfolio>([](CDlgPortfolio* d) {
            d->nameEdit()->setText(u"Plain"_qs);
            d->accept();
        });
        const int32_t plain = c.commands.newPortfolio();
        QVERIFY(plain != 0);
        QVERIFY(!c.store.portfolioCurrency(plain));

        driveNext<CDlgPortfolio>([](CDlgPortfolio* d) {
            QCOMPARE(d->baseCurrencyCombo()->currentText(), u"EUR"_qs);
            d->nameEdit()->setText(u"Renamed"_qs);
            d->baseCurrencyCombo()->setEditText(u"EURO"_qs);
            d->accept();
            QVERIFY(d->isVisible());
            // The dialog driven from its own event loop need not be the active window: the field
            // it gave the focus to is the one it will show with the focus.
            QWidget* focus = d->focusWidget();
            QVERIFY(focus == d->baseCurrencyCombo() || d->baseCurrencyCombo()->isAncestorOf(focus));
            d->reject();
        });
        QVERIFY(!c.commands.editPortfolio(euro));
        QCOMPARE(takeMessages(c.f.sink),
            QStringList {
                u"warning: \"EURO\" is not a currency code. Give its three letters, such as EUR."_qs });
        QCOMPARE(c.portfolioName(euro), std::string("Euro"));
        QCOMPARE(c.store.portfolioCurrency(euro), std::optional<std::string>("EUR"));

        driveNext<CDlgPortfolio>([](CDlgPortfolio* d) {
            d->baseCurrencyCombo()->setEditText(u"CHF"_qs);
            d->accept();
        });
        QVERIFY(c.commands.editPortfolio(euro));
        QCOMPARE(c.store.portfolioCurrency(euro), std::optional<std::string>("CHF"));
        QCOMPARE(takeMessages(c.f.sink), QStringList());
    }

    // A store that fails after the dialog opened: the portfolio is made all the same, and the
    // warning carries the store's reason.
    void baseCurrencyTheStoreRefuses()
    {
        CurrencyFixture c;
        driveNext<CDlgPortfolio>([&c](CDlgPortfolio* d) {
            d->nameEdit()->setText(u"Euro"_qs);
            d->baseCurrencyCombo()->setEditText(u"EUR"_qs);
            c.store.close();
            d->accept();
        });
        const int32_t id = c.commands.newPortfolio();
        QVERIFY(id != 0);
        QCOMPARE(c.portfolioName(id), std::string("Euro"));
        QCOMPARE(takeMessages(c.f.sink),
            QStringList {
                u"warning: The portfolio was saved, but its base currency could not be stored."_qs });
    }

    // A cash entry in USD in a portfolio whose base is EUR: the page starts at the base, the
    // chosen currency is stored and shown again in edit; an entry left at the base stores none.
    void cashAndMarginCurrencies()
    {
        CurrencyFixture c;
        QVERIFY(c.store.setPortfolioCurrency(c.f.folio, "EUR").ok());
        driveNext<CDlgHolding>([](CDlgHolding* d) {
            d->tabs()->setCurrentIndex(BVHoldingItem::Cash);
            QCOMPARE(d->cashPage()->currencyCombo()->currentText(), u"EUR"_qs);
            d->cashPage()->amountEdit()->setText(u"250"_qs);
            d->cashPage()->descriptionEdit()->setText(u"Dollars"_qs);
            d->cashPage()->currencyCombo()->setEditText(u"USD"_qs);
            d->accept();
        });
        QVERIFY(c.commands.newPosition(c.f.folio));
        driveNext<CDlgHolding>([](CDlgHolding* d) {
            d->tabs()->setCurrentIndex(BVHoldingItem::Margin);
            d->marginPage()->amountEdit()->setText(u"40"_qs);
            d->marginPage()->descriptionEdit()->setText(u"Loan"_qs);
            d->accept();
        });
        QVERIFY(c.commands.newPosition(c.f.folio));
        BVHoldingItemList held;
        c.f.d.db.getHoldings(c.f.d.conn, c.f.folio, true, false, held);
        QCOMPARE(held.count(), 2);
        int32_t cash = 0;
        int32_t margin = 0;
        for (int i = 0; i < held.count(); ++i)
            (held.holdingAt(i)->kind() == BVHoldingItem::Cash ? cash : margin) = held.holdingAt(i)->id;
        QCOMPARE(c.store.cashCurrency(cash), std::optional<std::string>("USD"));
        QVERIFY(!c.store.cashCurrency(margin));

        driveNext<CDlgHolding>([](CDlgHolding* d) {
            QCOMPARE(d->cashPage()->currencyCombo()->currentText(), u"USD"_qs);
            d->accept();
        });
        QVERIFY(c.commands.editPosition({ cash }));
        driveNext<CDlgHolding>([](CDlgHolding* d) {
            QCOMPARE(d->marginPage()->currencyCombo()->currentText(), u"EUR"_qs);
            d->marginPage()->currencyCombo()->setEditText(u"gbp"_qs);
            d->accept();
        });
        QVERIFY(c.commands.editPosition({ margin }));
        QCOMPARE(c.store.cashCurrency(cash), std::optional<std::string>("USD"));
        QCOMPARE(c.store.cashCurrency(margin), std::optional<std::string>("GBP"));
        QCOMPARE(takeMessages(c.f.sink), QStringList());
    }

    // The rate field names its pair, offers the rate of the purchase day, is shut for a
    // security in the base, and keeps a typed rate that edit shows again.
    void purchaseRateOfAPosition()
    {
        CurrencyFixture c;
        driveNext<CDlgHolding>([](CDlgHolding* d) {
            CDlgStockHolding* s = d->securityPage();
            CDlgStockHoldingPurchase* p = s->purchasePage();
            s->symbolEdit()->setText(u"AAPL"_qs);
            QVERIFY(!p->rateEdit()->isEnabled());
            QCOMPARE(p->ratePairLabel()->text(), u"None needed: the security is in USD"_qs);
            s->symbolEdit()->setText(u"NEWCO"_qs);
            QVERIFY(p->rateEdit()->isEnabled());
            QCOMPARE(p->ratePairLabel()->text(),
                u"USD per unit of the security's currency, which is not known yet"_qs);
            s->symbolEdit()->setText(u"SAP"_qs);
            QCOMPARE(p->ratePairLabel()->text(), u"USD per EUR"_qs);
            QCOMPARE(p->rateEdit()->placeholderText(), u"1.08"_qs);
            s->quantityEdit()->setText(u"10"_qs);
            p->priceEdit()->setText(u"120"_qs);
            p->rateEdit()->setText(u"0.965"_qs);
            d->accept();
        });
        QVERIFY(c.commands.newPosition(c.f.folio));
        BVHoldingItemList held;
        c.f.d.db.getHoldings(c.f.d.conn, c.f.folio, true, false, held);
        QCOMPARE(held.count(), 1);
        const int32_t id = held.holdingAt(0)->id;
        QCOMPARE(c.store.purchaseRate(id), std::optional<PurchaseRate>(PurchaseRate { "EUR", 0.965, "USD" }));

        driveNext<CDlgHolding>([](CDlgHolding* d) {
            QCOMPARE(d->securityPage()->purchasePage()->rateEdit()->text(), u"0.965"_qs);
            d->securityPage()->purchasePage()->rateEdit()->setText(u"0.97"_qs);
            d->accept();
        });
        QVERIFY(c.commands.editPosition({ id }));
        QCOMPARE(c.store.purchaseRate(id), std::optional<PurchaseRate>(PurchaseRate { "EUR", 0.97, "USD" }));

        // A bad rate in edit: refused with its message, nothing changed.
        driveNext<CDlgHolding>([](CDlgHolding* d) {
            d->securityPage()->purchasePage()->rateEdit()->setText(u"0,5"_qs);
            d->accept();
            QVERIFY(d->isVisible());
            d->reject();
        });
        QVERIFY(!c.commands.editPosition({ id }));
        QCOMPARE(takeMessages(c.f.sink),
            QStringList {
                u"warning: \"0,5\" is not an exchange rate. Give a number above zero, such as 0.965."_qs });
        QCOMPARE(c.store.purchaseRate(id), std::optional<PurchaseRate>(PurchaseRate { "EUR", 0.97, "USD" }));

        // The base became CHF: dollars per euro are not shown as francs per euro. Without a
        // dollar's rate in francs the field is left empty, and the rate kept stays as typed.
        QVERIFY(c.store.setPortfolioCurrency(c.f.folio, "CHF").ok());
        driveNext<CDlgHolding>([](CDlgHolding* d) {
            QCOMPARE(d->securityPage()->purchasePage()->ratePairLabel()->text(), u"CHF per EUR"_qs);
            QCOMPARE(d->securityPage()->purchasePage()->rateEdit()->text(), QString());
            d->accept();
        });
        QVERIFY(c.commands.editPosition({ id }));
        QCOMPARE(c.store.purchaseRate(id), std::optional<PurchaseRate>(PurchaseRate { "EUR", 0.97, "USD" }));
    }

    // While the symbol's currency was not known the rate's long label took the row's width and
    // squeezed the price, commission and rate fields to two characters ("11.95" showed "1.95").
    void unknownCurrencyLabelLeavesTheFieldsTheirWidth()
    {
        CurrencyFixture c;
        QStringList faults;
        driveNext<CDlgHolding>([&faults](CDlgHolding* d) {
            CDlgStockHolding* s = d->securityPage();
            CDlgStockHoldingPurchase* p = s->purchasePage();
            s->symbolEdit()->setText(u"NEWCO"_qs);
            QCOMPARE(p->ratePairLabel()->text(),
                u"USD per unit of the security's currency, which is not known yet"_qs);
            const std::pair<const char*, QLineEdit*> fields[] = {
                { "price", p->priceEdit() },
                { "commission", p->commissionEdit() },
                { "rate", p->rateEdit() },
            };
            for (const auto& [name, field] : fields)
                field->setText(u"11.95"_qs);
            for (const QSize size : { d->size(), d->sizeHint() }) {
                d->resize(size);
                d->layout()->activate();
                p->layout()->activate();
                for (const auto& [name, field] : fields) {
                    // The text, the frame and the margins on both sides.
                    const int needed = field->fontMetrics().horizontalAdvance(field->text()) + 12;
                    if (field->width() < needed)
                        faults << u"%1 at %2x%3: %4 pixels for %5"_qs.arg(QString::fromLatin1(name))
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(field->width())
                                      .arg(needed);
                }
            }
            d->reject();
        });
        QVERIFY(!c.commands.newPosition(c.f.folio));
        QCOMPARE(faults.join(u'\n'), QString());
    }

    // Without the store every currency field is shut with its reason, the dialogs work as they
    // always did and nothing is kept.
    void withoutTheStoreTheFieldsAreShut()
    {
        EditorFixture f;
        driveNext<CDlgPortfolio>([](CDlgPortfolio* d) {
            QVERIFY(!d->baseCurrencyCombo()->isEnabled());
            QCOMPARE(d->baseCurrencyCombo()->toolTip(),
                toolTipText(u"Currencies and exchange rates are kept in the companion store, which is not "
                            u"available."_qs));
            d->nameEdit()->setText(u"Plain"_qs);
            d->accept();
        });
        QVERIFY(f.commands.newPortfolio() != 0);
        driveNext<CDlgHolding>([](CDlgHolding* d) {
            QVERIFY(!d->cashPage()->currencyCombo()->isEnabled());
            QVERIFY(!d->marginPage()->currencyCombo()->isEnabled());
            QLineEdit* rate = d->securityPage()->purchasePage()->rateEdit();
            QVERIFY(!rate->isEnabled());
            QVERIFY(!rate->toolTip().isEmpty());
            d->securityPage()->symbolEdit()->setText(u"SAP"_qs);
            d->securityPage()->quantityEdit()->setText(u"1"_qs);
            d->securityPage()->purchasePage()->priceEdit()->setText(u"10"_qs);
            d->accept();
        });
        QVERIFY(f.commands.newPosition(f.folio));
        QCOMPARE(takeMessages(f.sink), QStringList());
        QCOMPARE(f.holdingCount(false), 1);
    }
};

QTEST_MAIN(CurrencyDialogsTest)
#include "currency_dialogs_test.moc"
