// The position editor: its checks as the user meets them (message, sub-page, focused and
// selected field), its modes, and what the window stores after OK.
#include "tests/ui/dialogs/editor_fixture.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/stock_holding_page.h"
#include "ui/dialogs/stock_subpages.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/research/symbol_finder_dialog.h"
#include "ui/widgets/fields.h"
#include "view/textformat.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <functional>

namespace {

// Where a field of the security page lives.
QLineEdit* fieldNamed(CDlgStockHolding* s, const QString& name)
{
    // The names are the vocabulary of the data rows and of fill(). Symbol, quantity and comment
    // sit on the security page itself; the others belong to one of its inner tabs, so a check that
    // refuses them also has to bring that tab to the front.
    if (name == u"symbol")
        return s->symbolEdit();
    if (name == u"quantity")
        return s->quantityEdit();
    if (name == u"comment")
        return s->commentEdit();
    if (name == u"buyPrice")
        return s->purchasePage()->priceEdit();
    if (name == u"buyCommission")
        return s->purchasePage()->commissionEdit();
    if (name == u"buyTarget")
        return s->targetsPage()->buyEdit();
    if (name == u"equity")
        return s->marginPage()->equityEdit();
    if (name == u"threshold")
        return s->marginPage()->thresholdEdit();
    if (name == u"salePrice")
        return s->salePage()->priceEdit();
    if (name == u"saleCommission")
        return s->salePage()->commissionEdit();
    // fill() uses the result without a test, so a data row may name just the fields listed above.
    return nullptr;
}

using Fields = QList<QPair<QString, QString>>;

// Sets the texts in the order of the list. setText() keeps a text even where a validator would
// turn typed keys away, so the rows can bring any input as far as the checks behind OK. Tests
// about typing itself use key clicks instead.
void fill(CDlgStockHolding* s, const Fields& fields)
{
    for (const auto& [name, text] : fields)
        fieldNamed(s, name)->setText(text);
}

// Presses Enter in the symbol or comment field, as a user finishing the form would.
void pressEnter(CDlgHolding& d)
{
    // An edited position hides the symbol field behind its title, and the comment field then takes
    // the key. isVisible() is also false before the dialog is shown, so show it first.
    QWidget* target = d.securityPage()->symbolEdit()->isVisible() ? d.securityPage()->symbolEdit()
                                                                  : d.securityPage()->commentEdit();
    // The focus starts from a known field here. When a test later finds it elsewhere, the check
    // behind OK has moved it.
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
}

} // namespace

// Tests the editor on two levels. Some build a CDlgHolding directly, fill it, press Enter and look
// at the messages, the tab, the focus and the result; others run newPosition() or editPosition()
// and then read the database and its listener. Each run of a test has its own EditorFixture where
// it needs one, so ids start afresh and no message is left from another row. A modal dialog blocks
// the call that opens it, so its handler is always registered with onNextModal() beforehand.
class HoldingDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Amounts are typed as an English list writes them, whatever the machine's locale.
    void initTestCase() { setViewLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The view locale is set for the whole process, not for one dialog, so it is given back at the
    // end.
    void cleanupTestCase() { resetViewLocale(); }

    // One row is one attempt to leave a new-position dialog with OK. A refused row names its
    // message, the inner tab brought forward and the field to correct; an accepted one has no
    // message, tab -1 and no field.
    void newPositionChecks_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<bool>("marginable");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("tab"); // inner tab shown afterwards; -1 unchanged
        QTest::addColumn<QString>("focused"); // field with the focus and all its text selected
        QTest::addColumn<bool>("accepted");

        const QString warn = QStringLiteral("warning: ");
        // Blanks alone count as no symbol. The symbol field is outside the inner tabs, so the tab
        // stays where it was.
        QTest::newRow("no symbol") << Fields { { u"symbol"_qs, u"   "_qs } } << false
                                   << QStringList { warn + u"Please specify the position's symbol."_qs } << -1
                                   << u"symbol"_qs << false;
        // The price is wrong as well, yet one message is expected: the checks stop at the first
        // fault, and the quantity comes before the price.
        QTest::newRow("1000001 shares")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"quantity"_qs, u"1000001"_qs },
                   { u"buyPrice"_qs, u"-3"_qs } }
            << false << QStringList { warn + u"The number of shares cannot exceed 1,000,000."_qs } << -1
            << u"quantity"_qs << false;
        QTest::newRow("negative price")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"quantity"_qs, u"10"_qs },
                   { u"buyPrice"_qs, u"-3"_qs } }
            << false << QStringList { warn + u"The price paid cannot be negative."_qs }
            << int(CDlgStockHolding::Purchase) << u"buyPrice"_qs << false;
        QTest::newRow("negative commission")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"quantity"_qs, u"10"_qs },
                   { u"buyPrice"_qs, u"5"_qs }, { u"buyCommission"_qs, u"-1"_qs } }
            << false << QStringList { warn + u"The buy commission cannot be a negative amount."_qs }
            << int(CDlgStockHolding::Purchase) << u"buyCommission"_qs << false;
        const QString amountForm = warn + u"Please write the amount as 1234.56 or 1,234.56."_qs;
        QTest::newRow("price abc is in no amount form")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"quantity"_qs, u"10"_qs },
                   { u"buyPrice"_qs, u"abc"_qs } }
            << false << QStringList { amountForm } << int(CDlgStockHolding::Purchase) << u"buyPrice"_qs
            << false;
        // The price 5 is valid, so the refusal can come from the quantity alone. A fraction is
        // refused, neither rounded nor cut to 1.
        QTest::newRow("quantity 1.5") << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"quantity"_qs, u"1.5"_qs },
            { u"buyPrice"_qs, u"5"_qs } }
                                      << false << QStringList { warn + u"Quantities are whole shares."_qs }
                                      << -1 << u"quantity"_qs << false;
        QTest::newRow("quantity and price grouped as the list writes them") << Fields {
            { u"symbol"_qs, u"MSFT"_qs }, { u"quantity"_qs, u"1,000"_qs }, { u"buyPrice"_qs, u"1,234.50"_qs }
        } << false << QStringList() << -1 << QString() << true;
        // A comma is taken as a separator of thousands only with three digits after it. "1,00" is
        // refused instead of being read as 1 or as 100.
        QTest::newRow("target in no amount form")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"buyTarget"_qs, u"1,00"_qs } } << false
            << QStringList { amountForm } << int(CDlgStockHolding::Targets) << u"buyTarget"_qs << false;
        // A price makes this a purchase, and a purchase needs shares. The Purchase tab comes
        // forward although the focus goes to the quantity field, which is not on it.
        QTest::newRow("price without shares")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"buyPrice"_qs, u"5"_qs } } << false
            << QStringList { warn + u"Please specify the number of shares purchased."_qs }
            << int(CDlgStockHolding::Purchase) << u"quantity"_qs << false;
        QTest::newRow("equity 0, marginable")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"equity"_qs, u"0"_qs } } << true
            << QStringList { warn + u"Please specify a margin equity between\n1% and 100%."_qs }
            << int(CDlgStockHolding::Margin) << u"equity"_qs << false;
        // With the box checked, an empty equity is refused with the same words as a typed 0.
        QTest::newRow("marginable without equity")
            << Fields { { u"symbol"_qs, u"MSFT"_qs } } << true
            << QStringList { warn + u"Please specify a margin equity between\n1% and 100%."_qs }
            << int(CDlgStockHolding::Margin) << u"equity"_qs << false;
        QTest::newRow("threshold 1,000 is taken")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"threshold"_qs, u"1,000"_qs } } << false
            << QStringList() << -1 << QString() << true;
        // The box is unchecked here, so the form of the threshold is checked for a non-marginable
        // security too. Point and comma are swapped against the view locale, and the text is
        // refused rather than reinterpreted.
        QTest::newRow("threshold 1.000,00 is in no amount form")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"threshold"_qs, u"1.000,00"_qs } } << false
            << QStringList { amountForm } << int(CDlgStockHolding::Margin) << u"threshold"_qs << false;
        // A fraction inside the permitted range gets its own message, so the user learns that the
        // form is wrong and not the size.
        QTest::newRow("equity 12.5")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"equity"_qs, u"12.5"_qs } } << true
            << QStringList { warn + u"The margin equity is a whole percentage between\n1% and 100%."_qs }
            << int(CDlgStockHolding::Margin) << u"equity"_qs << false;
        // Neither quantity nor price is an entry to watch and needs just a symbol, here in lower
        // case with blanks around it. Compare the row with a price but no shares.
        QTest::newRow("watch only") << Fields { { u"symbol"_qs, u" msft "_qs } } << false << QStringList()
                                    << -1 << QString() << true;
        // The escape character is what is refused. The next row shows that a tab, though a control
        // character as well, is let through.
        QTest::newRow("escape in the comment")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"comment"_qs, u"red \x1b[31m"_qs } } << false
            << QStringList { warn + u"The comment contains a control character.\nPlease remove it."_qs } << -1
            << u"comment"_qs << false;
        QTest::newRow("tab in the comment")
            << Fields { { u"symbol"_qs, u"MSFT"_qs }, { u"comment"_qs, u"a\tb"_qs } } << false
            << QStringList() << -1 << QString() << true;
        // The limit is inclusive: 1,000,000 passes and 1,000,001 is refused in an earlier row. A
        // price below one is fine.
        QTest::newRow("1000000 shares") << Fields { { u"symbol"_qs, u"MSFT"_qs },
            { u"quantity"_qs, u"1000000"_qs }, { u"buyPrice"_qs, u"0.5"_qs } }
                                        << false << QStringList() << -1 << QString() << true;
    }
    // Enters one row's fields, sends Enter and compares everything the user would notice.
    void newPositionChecks()
    {
        QFETCH(Fields, fields);
        QFETCH(bool, marginable);
        QFETCH(QStringList, boxes);
        QFETCH(int, tab);
        QFETCH(QString, focused);
        QFETCH(bool, accepted);

        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        CDlgStockHolding* s = d.securityPage();
        // Start from another inner tab, so the tab shown afterwards is the check's doing.
        s->tabs()->setCurrentIndex(CDlgStockHolding::Targets);
        fill(s, fields);
        s->marginPage()->marginableBox()->setChecked(marginable);
        pressEnter(d);

        // Taking the messages also empties the sink, so a later call in a test sees only what came
        // after. Text and order must match exactly, and an empty list means silence.
        QCOMPARE(takeMessages(f.sink), boxes);
        QCOMPARE(d.result() == QDialog::Accepted, accepted);
        QCOMPARE(d.isVisible(), !accepted);
        // -1 stands for the Targets tab chosen above, that is, no check switched tabs.
        QCOMPARE(s->tabs()->currentIndex(), tab < 0 ? int(CDlgStockHolding::Targets) : tab);
        if (!focused.isEmpty()) {
            QLineEdit* field = fieldNamed(s, focused);
            QCOMPARE(QApplication::focusWidget(), field);
            // With the whole text selected, the next key typed replaces the refused value.
            QCOMPARE(field->selectedText(), field->text());
        }
    }

    // A negative threshold is refused without a message. What the user sees is the Margin tab
    // coming forward with the value selected in it, while the dialog stays open.
    void silentThresholdFailureKeepsTheFocus()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        CDlgStockHolding* s = d.securityPage();
        fill(s, { { u"symbol"_qs, u"MSFT"_qs }, { u"threshold"_qs, u"-1"_qs } });
        pressEnter(d);
        QCOMPARE(takeMessages(f.sink), QStringList());
        QVERIFY(d.isVisible());
        QCOMPARE(s->tabs()->currentIndex(), int(CDlgStockHolding::Margin));
        QCOMPARE(s->marginPage()->thresholdEdit()->selectedText(), u"-1"_qs);
        // Pins the difference from the refusals in newPositionChecks, which move the focus to the
        // field at fault.
        QVERIFY(QApplication::focusWidget() != s->marginPage()->thresholdEdit());
    }

    void equityOfANonMarginableSecurity_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    // An equity of 50 with the box unchecked is legal but odd, so the editor asks. Yes accepts the
    // dialog, No leaves it open.
    void equityOfANonMarginableSecurity()
    {
        QFETCH(bool, answer);
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        fill(d.securityPage(), { { u"symbol"_qs, u"MSFT"_qs }, { u"equity"_qs, u"50"_qs } });
        // The question is asked and answered inside the key press, so the answer has to be queued
        // before it.
        f.sink.answerNext(answer ? MessageSink::Answer::Yes : MessageSink::Answer::No);
        pressEnter(d);
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"question(default Yes): You have specified a margin equity for a\n"
                          u"non-marginable security.  Is this OK?"_qs });
        QCOMPARE(d.result() == QDialog::Accepted, answer);
        if (answer) {
            // The item is read only after acceptance, and the cast holds because a new dialog
            // starts on the security tab. Yes keeps the entry as typed: the equity stays 50 and
            // the security is not turned into a marginable one.
            const auto& p = static_cast<const BVStockHoldingItem&>(d.item());
            QCOMPARE(p.marginable, false);
            QCOMPARE(p.mgnEquity, 50);
        }
    }

    void symbolIsUpperCase()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        d.show();
        CDlgStockHolding* s = d.securityPage();
        // insert() drops text that the field's validator refuses, as typing does, whereas
        // setText() would keep it. The point must survive as well, since it is part of the symbol.
        s->symbolEdit()->insert(u"brk.b"_qs);
        QCOMPARE(s->symbolEdit()->text(), u"BRK.B"_qs);
    }

    // The quantity field once dropped a typed "." without a word, so "1.5" became 15 shares.
    // Every typed character now stays, and OK says what is wrong with it.
    void quantityKeepsEveryTypedCharacter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("a point") << u"1.5"_qs << u"warning: Quantities are whole shares."_qs;
        QTest::newRow("a letter") << u"12a"_qs << u"warning: Quantities are whole shares."_qs;
        // Nine digits, more than any permitted quantity has. They must all stay in the field, so
        // that the limit is reported instead of a shortened number being taken.
        QTest::newRow("a long paste")
            << u"123456789"_qs << u"warning: The number of shares cannot exceed 1,000,000."_qs;
    }
    void quantityKeepsEveryTypedCharacter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        CDlgStockHolding* s = d.securityPage();
        s->symbolEdit()->setText(u"MSFT"_qs);
        // A valid price leaves the quantity as the only thing OK can complain about.
        s->purchasePage()->priceEdit()->setText(u"5"_qs);
        s->quantityEdit()->setFocus();
        // Real key events, one for each character, since setText() would go past any filter on
        // typed keys.
        QTest::keyClicks(s->quantityEdit(), typed);
        // Compared before Enter, so a character lost in typing is told apart from a wrong check.
        QCOMPARE(s->quantityEdit()->text(), typed);
        pressEnter(d);
        QCOMPARE(takeMessages(f.sink), QStringList { warning });
        QVERIFY(d.isVisible());
        QCOMPARE(QApplication::focusWidget(), s->quantityEdit());
        QCOMPARE(s->quantityEdit()->selectedText(), typed);
    }

    void equityKeepsEveryTypedCharacter()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        CDlgStockHolding* s = d.securityPage();
        // The tab comes first: a field on a page that is not shown cannot take the focus yet. The
        // message for this text belongs to the "equity 12.5" row of newPositionChecks.
        s->tabs()->setCurrentIndex(CDlgStockHolding::Margin);
        s->marginPage()->equityEdit()->setFocus();
        QTest::keyClicks(s->marginPage()->equityEdit(), u"12.5"_qs);
        QCOMPARE(s->marginPage()->equityEdit()->text(), u"12.5"_qs);
    }

    // A new entry offers all three kinds, and kind() follows the outer tab: 0 security, 1 cash, 2
    // margin debt. Other tests rely on these numbers when they pass a kind as a tab index. The
    // security page has three inner tabs, as there is no sale yet.
    void newModeTabsFollowTheKind()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        d.show();
        QCOMPARE(d.windowTitle(), u"New Position"_qs);
        QCOMPARE(d.tabs()->count(), 3);
        QCOMPARE(d.tabs()->tabText(0), u" Security "_qs);
        QCOMPARE(d.tabs()->tabText(1), u" Cash "_qs);
        QCOMPARE(d.tabs()->tabText(2), u" Margin Debt "_qs);
        QCOMPARE(d.securityPage()->tabs()->count(), 3);
        QCOMPARE(d.securityPage()->tabs()->tabText(2), u" Margin Equity "_qs);
        d.tabs()->setCurrentIndex(2);
        QCOMPARE(d.kind(), 2);
        d.tabs()->setCurrentIndex(1);
        QCOMPARE(d.kind(), 1);
    }

    // The key goes to a field inside a tab page inside another tab page, and it is the whole
    // editor that must close, as rejected.
    void escapeInsideAPageCancels()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        QLineEdit* target = d.securityPage()->targetsPage()->buyEdit();
        d.securityPage()->tabs()->setCurrentIndex(CDlgStockHolding::Targets);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void enterInADatePickerActsAsOk()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        d.securityPage()->symbolEdit()->setText(u"MSFT"_qs);
        DateField* date = d.securityPage()->purchasePage()->dateField();
        // The picker is hidden until the date is checked, and a hidden widget cannot take the
        // focus.
        date->setChecked(true);
        date->picker()->setFocus();
        QTest::keyClick(date->picker(), Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // Walks the form by keyboard alone. The keys go to whichever widget has the focus, not to
    // named fields, so a wrong tab order shows up as text in the wrong field.
    void tabAfterTheSymbolGoesToTheQuantity()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        CDlgStockHolding* s = d.securityPage();
        // The symbol field has the focus as soon as the window is active, without a click.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->symbolEdit()));
        QTest::keyClicks(QApplication::focusWidget(), u"ACME"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), u"100"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), u"core"_qs);
        QCOMPARE(s->symbolEdit()->text(), u"ACME"_qs);
        QCOMPARE(s->quantityEdit()->text(), u"100"_qs);
        QCOMPARE(s->commentEdit()->text(), u"core"_qs);
        // The finder comes after the fields it helps with.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->symbolFinderButton()));
    }

    // Enter on a focused finder button used to close the editor with OK and store the position.
    void enterOnAFocusedButtonPressesIt()
    {
        EditorFixture f;
        BVStockHoldingItem held;
        held.name = "ACME";
        held.qty = 10;
        held.buyPricePerShare = 1000;
        // One case for each button that opens a dialog of its own. The button is fetched through a
        // function because every case builds a new editor. Changing a symbol needs an existing
        // position, hence the edit flag.
        const struct {
            const char* name;
            bool edit;
            std::function<QPushButton*(CDlgHolding&)> button;
            std::function<void(CDlgHolding&)> expectOpened; // closes what the button opened
        } cases[] = {
            { "Symbol Finder", false, [](CDlgHolding& d) { return d.securityPage()->symbolFinderButton(); },
                [](CDlgHolding& d) {
                    onNextModal<CDlgSymbolFinder>([](CDlgSymbolFinder* x) { x->reject(); }, &d);
                } },
            { "Price Finder", false,
                [](CDlgHolding& d) { return d.securityPage()->purchasePage()->priceFinderButton(); },
                [](CDlgHolding& d) {
                    onNextModal<CDlgHistoricalPriceFinder>(
                        [](CDlgHistoricalPriceFinder* x) { x->reject(); }, &d);
                } },
            { "Change symbol", true, [](CDlgHolding& d) { return d.securityPage()->changeSymbolButton(); },
                [](CDlgHolding& d) {
                    onNextModal<CDlgChangeSymbol>([](CDlgChangeSymbol* x) { x->reject(); }, &d);
                } },
        };
        for (const auto& c : cases) {
            CDlgHolding d(f.sink, f.service.settings());
            if (c.edit)
                d.setItem(held);
            QVERIFY(showActive(&d));
            QPushButton* button = c.button(d);
            // The focus arrives as it would by the Tab key, with the button then the target of
            // Enter.
            button->setFocus(Qt::TabFocusReason);
            bool opened = false;
            QObject::connect(button, &QPushButton::clicked, &d, [&opened] { opened = true; });
            // Registered before the key press, which does not return until the opened dialog is
            // closed again.
            c.expectOpened(d);
            QTest::keyClick(button, Qt::Key_Return);
            QVERIFY2(opened, c.name);
            QVERIFY2(d.isVisible(), c.name);
            // The button's dialog was cancelled, and neither that nor the Enter may count as an OK
            // of the editor.
            QVERIFY2(d.result() != QDialog::Accepted, c.name);
            // Enter in a field is OK again once the button has lost the focus.
            d.securityPage()->symbolEdit()->setText(u"MSFT"_qs);
            // The comment field is shown for a new and for an edited position alike, so it serves
            // all the cases.
            QLineEdit* comment = d.securityPage()->commentEdit();
            comment->setFocus(Qt::TabFocusReason);
            QTest::keyClick(comment, Qt::Key_Return);
            QVERIFY2(d.result() == QDialog::Accepted, c.name);
        }
    }

    // Typing into a date part replaced nothing when the cursor stood inside it: 03 typed with the
    // cursor after "15" was refused.
    void typedTextReplacesADatePart_data()
    {
        // The cursor is counted in characters. In "15 Mar 2024" the day spans 0 to 2, the month 3
        // to 6 and the year 7 to 11, so 2 is just after the day, 6 just after "Mar", and 9 between
        // "20" and "24".
        QTest::addColumn<int>("cursor"); // in "15 Mar 2024"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("day, cursor after it") << 2 << u"03"_qs << QDate(2024, 3, 3);
        QTest::newRow("day, cursor before it") << 0 << u"03"_qs << QDate(2024, 3, 3);
        QTest::newRow("day, cursor inside it") << 1 << u"28"_qs << QDate(2024, 3, 28);
        QTest::newRow("month by name") << 6 << u"jun"_qs << QDate(2024, 6, 15);
        QTest::newRow("year, cursor after it") << 11 << u"2019"_qs << QDate(2019, 3, 15);
        QTest::newRow("year, cursor inside it") << 9 << u"2019"_qs << QDate(2019, 3, 15);
        // A complete part moves the cursor on to the next one.
        QTest::newRow("day, then the month after it") << 2 << u"03jun"_qs << QDate(2024, 6, 3);
    }
    void typedTextReplacesADatePart()
    {
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        // A default-constructed QLocale is the current default, kept here to be put back. The
        // field has to be created while English is the default, as the rows expect "Mar" and type
        // "jun". Restoring it straight afterwards means a failing check below cannot leave the
        // changed default behind.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DateField field(u"Buy &date:"_qs);
        QLocale::setDefault(before);
        field.setStoredDate(QDateTime(QDate(2024, 3, 15), QTime(10, 0)).toSecsSinceEpoch());
        QVERIFY(showActive(&field));
        QDateEdit* picker = field.picker();
        QCOMPARE(picker->text(), u"15 Mar 2024"_qs);
        // With the mouse as the reason, the date edit does not select a part by itself as it does
        // when entered with Tab. The cursor is placed after the focus so that it stays where the
        // row wants it.
        picker->setFocus(Qt::MouseFocusReason);
        picker->findChild<QLineEdit*>()->setCursorPosition(cursor);
        QTest::keyClicks(picker, typed);
        QCOMPARE(picker->date(), expected);
    }

    // The cash and margin pages must behave alike, so every row is made once for each. The kind is
    // also the index of the outer tab.
    void cashAndMarginChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("box");
        // Whether the amount is left selected. A text that cannot be read as an amount is; 0 and
        // -5 can be read, are refused for their value, and get the focus without a selection.
        QTest::addColumn<bool>("amountSelected");
        for (int kind : { 1, 2 }) {
            const char* k = kind == 1 ? "cash" : "margin";
            const QString amount = u"warning: Please specify an amount."_qs;
            QTest::addRow("%s amount 0", k) << kind << u"0"_qs << u"x"_qs << amount << false;
            // The row says selected, but an empty field has nothing to select, and the comparison
            // at the end allows for that.
            QTest::addRow("%s empty amount", k) << kind << QString() << u"x"_qs << amount << true;
            QTest::addRow("%s negative amount", k) << kind << u"-5"_qs << u"x"_qs << amount << false;
            const QString form = u"warning: Please write the amount as 1234.56 or 1,234.56."_qs;
            QTest::addRow("%s amount 12a", k) << kind << u"12a"_qs << u"x"_qs << form << true;
            QTest::addRow("%s amount 1,00", k) << kind << u"1,00"_qs << u"x"_qs << form << true;
            QTest::addRow("%s blank description", k)
                << kind << u"1"_qs << u"   "_qs << u"warning: Please specify a description."_qs << false;
            QTest::addRow("%s control character in the description", k)
                << kind << u"1"_qs << u"a\x01b"_qs
                << u"warning: The description contains a control character.\nPlease remove it."_qs << false;
        }
    }
    void cashAndMarginChecks()
    {
        QFETCH(int, kind);
        QFETCH(QString, amount);
        QFETCH(QString, description);
        QFETCH(QString, box);
        QFETCH(bool, amountSelected);
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        d.tabs()->setCurrentIndex(kind);
        // The cast gives both branches of the conditional one common type, so the rest of the test
        // does not care which page it drives.
        CDlgAmountHolding* page = kind == 1 ? static_cast<CDlgAmountHolding*>(d.cashPage()) : d.marginPage();
        page->amountEdit()->setText(amount);
        page->descriptionEdit()->setText(description);
        // Starting in the description means that a focus found in the amount field was put there
        // by the check.
        page->descriptionEdit()->setFocus();
        QTest::keyClick(page->descriptionEdit(), Qt::Key_Return);
        QCOMPARE(takeMessages(f.sink), QStringList { box });
        QVERIFY(d.isVisible());
        // The message decides which field to expect: those about the amount contain the word,
        // those about the description do not.
        QLineEdit* focused = box.contains(u"amount") ? page->amountEdit() : page->descriptionEdit();
        QCOMPARE(QApplication::focusWidget(), focused);
        if (focused == page->amountEdit())
            QCOMPARE(page->amountEdit()->hasSelectedText(), amountSelected && !amount.isEmpty());
        else
            QCOMPARE(focused->selectedText(), description);
    }

    // "1,000" was refused with "Please specify an amount." while the list writes 1,000.00.
    void amountWithThousandsSeparatorIsTaken()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        QVERIFY(showActive(&d));
        d.tabs()->setCurrentIndex(1);
        d.cashPage()->amountEdit()->setText(u"1,000"_qs);
        d.cashPage()->descriptionEdit()->setText(u"Savings"_qs);
        d.cashPage()->descriptionEdit()->setFocus();
        QTest::keyClick(d.cashPage()->descriptionEdit(), Qt::Key_Return);
        QCOMPARE(takeMessages(f.sink), QStringList());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // 1,000 is one thousand, kept as 100000 cents. Reading the comma as a decimal point would
        // give 100.
        QCOMPARE(static_cast<const BVAmountHoldingItem&>(d.item()).amountCents(), 100000u);
    }

    // ---- the window's flows

    void newEntriesAreStored_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("security") << 0;
        QTest::newRow("cash") << 1;
        QTest::newRow("margin debt") << 2;
    }
    // Runs the whole way for each kind: command, dialog, database, listener. The texts carry
    // surplus blanks and decimals to show what is tidied up before storing.
    void newEntriesAreStored()
    {
        QFETCH(int, kind);
        EditorFixture f;
        onNextModal<CDlgHolding>([kind](CDlgHolding* d) {
            d->tabs()->setCurrentIndex(kind);
            if (kind == 0) {
                fill(d->securityPage(),
                    { { u"symbol"_qs, u" hwf "_qs }, { u"quantity"_qs, u"10"_qs },
                        { u"buyPrice"_qs, u"12.345"_qs }, { u"comment"_qs, u" as typed "_qs },
                        { u"buyTarget"_qs, u"20"_qs } });
            } else {
                CDlgAmountHolding* page
                    = kind == 1 ? static_cast<CDlgAmountHolding*>(d->cashPage()) : d->marginPage();
                page->amountEdit()->setText(u"0.01"_qs);
                page->descriptionEdit()->setText(u"  broker  "_qs);
            }
            // Clicks the real OK button instead of calling accept(), so the wiring of the button
            // is covered too.
            d->buttons()->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(f.commands.newPosition(f.folio));
        QCOMPARE(takeMessages(f.sink), QStringList());
        // Exactly one event, with the portfolio's id and then the new entry's. Both are 1 in a
        // fresh database.
        QCOMPARE(f.d.listener.events, (std::vector<std::string> { "HoldingAdded:1:1" }));
        auto h = f.stored(1);
        QVERIFY(h);
        QCOMPARE(int(h->kind()), kind);
        if (kind == 0) {
            auto* p = static_cast<BVStockHoldingItem*>(h.get());
            // The symbol " hwf " was trimmed and put in upper case, while the comment compared
            // below keeps its blanks as typed.
            QCOMPARE(p->name, std::string("HWF"));
            QCOMPARE(p->qty, 10u);
            // Prices are whole cents: 12.345 becomes 1234, so the half cent is not rounded up.
            QCOMPARE(p->buyPricePerShare, 1234u);
            QCOMPARE(p->perShareBuyTarget, 2000u);
            QCOMPARE(p->comment, std::string(" as typed "));
        } else {
            auto* a = static_cast<BVAmountHoldingItem*>(h.get());
            // 0.01 is one cent, the smallest amount above zero. The description is trimmed and
            // kept as the entry's name.
            QCOMPARE(a->amountCents(), 1u);
            QCOMPARE(a->name, std::string("broker"));
        }
    }

    void addFailureNamesTheSymbol()
    {
        EditorFixture f;
        onNextModal<CDlgHolding>([](CDlgHolding* d) {
            d->securityPage()->symbolEdit()->setText(u"HWF"_qs);
            d->accept();
        });
        // The dialog itself accepts, as a symbol alone is enough. The database then refuses, and
        // the command reports that with the symbol the user typed.
        QVERIFY(!f.commands.newPosition(99)); // no such portfolio
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: \"HWF\"\n\nBourselle was unable to add this position."_qs });
        // A failed add must not tell the listeners of an entry that does not exist.
        QVERIFY(f.d.listener.events.empty());
    }

    // No dialog handler is registered, because each of the three calls has to give up before
    // opening the editor: nothing selected, two selected, and an id that is not in the database.
    void editNeedsOneExistingPosition()
    {
        EditorFixture f;
        const int32_t a = f.d.addPosition(f.folio, "HWF");
        const int32_t b = f.d.addPosition(f.folio, "PMS");
        QVERIFY(!f.commands.editPosition({}));
        QVERIFY(!f.commands.editPosition({ a, b }));
        QVERIFY(!f.commands.editPosition({ 77 }));
        // The outer parentheses make the list one macro argument; braces alone do not protect its
        // commas from the preprocessor.
        QCOMPARE(takeMessages(f.sink),
            (QStringList { u"information: Please select the position you want to edit."_qs,
                u"warning: Please select a single position."_qs,
                u"warning: That position no longer exists."_qs }));
    }

    void editModeShowsOnlyTheKind()
    {
        EditorFixture f;
        int32_t cash = 0;
        f.d.db.addCashHolding(f.d.conn, f.folio, 1250, "float", cash);
        // Forgets the event of adding the entry, so the comparison below sees the edit alone.
        f.d.clearRecords();
        onNextModal<CDlgHolding>([](CDlgHolding* d) {
            QCOMPARE(d->windowTitle(), u"Edit Position"_qs);
            // In edit mode just the page of the entry's kind is there. kind() still answers 1 for
            // cash although that page is now tab 0, so here it is not the tab index.
            QCOMPARE(d->tabs()->count(), 1);
            QCOMPARE(d->tabs()->tabText(0), u" Cash "_qs);
            QCOMPARE(d->kind(), 1);
            QCOMPARE(d->cashPage()->amountEdit()->text(), u"12.50"_qs);
            d->cashPage()->amountEdit()->setText(u"13"_qs);
            d->accept();
        });
        QVERIFY(f.commands.editPosition({ cash }));
        QCOMPARE(
            f.d.listener.events, (std::vector<std::string> { "HoldingChanged:1:" + std::to_string(cash) }));
        QCOMPARE(static_cast<BVAmountHoldingItem*>(f.stored(cash).get())->amountCents(), 1300u);
    }

    // Shows first how the editor looks for a sold position, then goes through three refusals in
    // one dialog. Each fault is mended before the next is made, since the checks stop at the first
    // one.
    void editingASoldPosition()
    {
        EditorFixture f;
        const int32_t id = f.d.addPosition(f.folio, "HWF", 100);
        int32_t rest = 0;
        // The pointer from storedPosition() is good only until its next call, which replaces the
        // entry behind it, so the date is copied out at once.
        const int64_t purchase = f.storedPosition(id)->purchaseDate;
        // Sells all 100 shares at 25.00 without commission, three days after the purchase. Selling
        // the full quantity turns this same id into the sold position.
        QCOMPARE(f.d.db.sellHolding(f.d.conn, id, 100, 2500, 0, purchase + 3 * 86400, rest), BVDatabase::Ok);

        std::unique_ptr<BVHoldingItem> h = f.stored(id);
        CDlgHolding d(f.sink, f.service.settings());
        d.setItem(*h);
        QVERIFY(showActive(&d));
        CDlgStockHolding* s = d.securityPage();
        // A sold position has its quantity as a label and its symbol in the title, to be changed
        // through the button only. The fourth inner tab is the sale.
        QVERIFY(s->isSold());
        QVERIFY(!s->quantityEdit()->isVisible());
        QVERIFY(s->soldQuantityLabel()->isVisible());
        QCOMPARE(s->soldQuantityLabel()->text(), u"100"_qs);
        QVERIFY(!s->symbolEdit()->isVisible());
        QVERIFY(s->changeSymbolButton()->isVisible());
        QVERIFY(!s->symbolFinderButton()->isVisible());
        QVERIFY(s->titleField()->text().startsWith(u"(HWF) "_qs));
        QCOMPARE(s->tabs()->count(), 4);
        QCOMPARE(s->tabs()->tabText(3), u" Sale "_qs);

        // An open position may lack its figures, a sold one may not. The empty sale price brings
        // the Sale tab forward.
        s->salePage()->priceEdit()->clear();
        pressEnter(d);
        QCOMPARE(takeMessages(f.sink),
            QStringList {
                u"warning: A sold position's quantity, purchase price and\nsale price must be specified."_qs });
        QCOMPARE(s->tabs()->currentIndex(), int(CDlgStockHolding::Sale));
        QCOMPARE(QApplication::focusWidget(), s->salePage()->priceEdit());

        // The price is valid again, so the check gets as far as the dates. The sale is now one
        // day, 86400 seconds, before the purchase.
        s->salePage()->priceEdit()->setText(u"25"_qs);
        s->salePage()->dateField()->pick(purchase - 86400);
        pressEnter(d);
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: The position's sale date cannot precede its purchase date."_qs });
        // For dates in the wrong order the editor turns to the purchase date, not to the sale date
        // changed here.
        QCOMPARE(s->tabs()->currentIndex(), int(CDlgStockHolding::Purchase));
        QWidget* purchaseDate = s->purchasePage()->dateField();
        // The date field is made of several widgets, and the one with the focus may be a child of
        // it.
        QVERIFY(QApplication::focusWidget() == purchaseDate
            || purchaseDate->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(d.isVisible());

        // Back on the sale page for its commission, from the purchase page.
        s->salePage()->dateField()->pick(purchase + 86400);
        s->salePage()->commissionEdit()->setText(u"-2"_qs);
        pressEnter(d);
        QCOMPARE(takeMessages(f.sink),
            QStringList { u"warning: The sale commission cannot be a negative amount."_qs });
        QCOMPARE(s->tabs()->currentIndex(), int(CDlgStockHolding::Sale));
        QCOMPARE(QApplication::focusWidget(), s->salePage()->commissionEdit());
        QCOMPARE(s->salePage()->commissionEdit()->selectedText(), u"-2"_qs);
        QVERIFY(d.isVisible());
    }

    // The sale page exists for an open position too, but has no tab. A negative commission on it,
    // refused for a sold position, must not block OK with an error on a page the user cannot
    // reach.
    void editingAnUnsoldPositionIgnoresTheSalePage()
    {
        EditorFixture f;
        const int32_t id = f.d.addPosition(f.folio, "HWF", 100);
        CDlgHolding d(f.sink, f.service.settings());
        d.setItem(*f.stored(id));
        d.show();
        QCOMPARE(d.securityPage()->tabs()->count(), 3);
        d.securityPage()->salePage()->commissionEdit()->setText(u"-5"_qs);
        d.accept();
        QCOMPARE(takeMessages(f.sink), QStringList());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void changeSymbol()
    {
        EditorFixture f;
        const int32_t id = f.d.addPosition(f.folio, "HWF", 100);
        f.d.clearRecords();
        // Dialogs nest here: this handler runs while the editor is open, and within it each
        // changeSymbol() opens a further one. The inner handlers are therefore registered just
        // before each call.
        onNextModal<CDlgHolding>([&f](CDlgHolding* d) {
            CDlgStockHolding* s = d->securityPage();
            // Blank first, then the current symbol again, then a new one.
            onNextModal<CDlgChangeSymbol>(
                [&f](CDlgChangeSymbol* c) {
                    QVERIFY(c->originalField()->text().startsWith(u"(HWF) "_qs));
                    c->newSymbolEdit()->setText(u"   "_qs);
                    c->accept();
                    QCOMPARE(takeMessages(f.sink),
                        QStringList {
                            u"warning: Please specify the new symbol or click Cancel to quit."_qs });
                    QCOMPARE(c->newSymbolEdit()->selectedText(), u"   "_qs);
                    c->newSymbolEdit()->setText(u"HWF"_qs);
                    // The current symbol is accepted but counts as no change: newSymbol() stays
                    // empty and the title is as before.
                    c->accept();
                },
                d);
            s->changeSymbol();
            QCOMPARE(s->newSymbol(), QString());
            QVERIFY(s->titleField()->text().startsWith(u"(HWF) "_qs));
            onNextModal<CDlgChangeSymbol>(
                [](CDlgChangeSymbol* c) {
                    c->newSymbolEdit()->clear();
                    // Inserted, not set, so that the text passes the field's validator as typed
                    // text would. Lower case and blanks are gone by the time newSymbol() is read.
                    c->newSymbolEdit()->insert(u" pms "_qs);
                    c->accept();
                },
                d);
            s->changeSymbol();
            QCOMPARE(s->newSymbol(), u"PMS"_qs);
            QCOMPARE(s->titleField()->text(), u"Symbol changed from HWF to PMS"_qs);
            d->accept();
        });
        // The new symbol reaches the database only here, once the editor is accepted. Until then
        // it lives in the security page.
        QVERIFY(f.commands.editPosition({ id }));
        QCOMPARE(f.storedPosition(id)->name, std::string("PMS"));
    }

    void priceFinderFillsThePurchasePage()
    {
        EditorFixture f;
        // A date in the middle of a month. The finder works by month, so its period picker is
        // expected at February 1.
        const int64_t feb2008 = QDateTime(QDate(2008, 2, 15), QTime(10, 0)).toSecsSinceEpoch();
        CDlgHolding d(f.sink, f.service.settings());
        d.show();
        CDlgStockHolding* s = d.securityPage();
        s->symbolEdit()->setText(u" hwf"_qs);
        s->purchasePage()->dateField()->pick(feb2008);
        QString shown;
        int64_t shownDate = 0;
        onNextModal<CDlgHistoricalPriceFinder>(
            [&](CDlgHistoricalPriceFinder* p) {
                // The prices come from the local service and arrive through the event loop. A
                // failed QVERIFY leaves just this lambda, with the shown price still empty, which
                // the check after the click then catches.
                QVERIFY(QTest::qWaitFor([p] { return p->rowCount() > 0; }, 10000));
                QCOMPARE(p->periodPicker()->date(), QDate(2008, 2, 1));
                p->priceList()->selectRow(2);
                // The price text is taken from the third column before select(), and the date
                // after it. Both are then compared with what the purchase page received.
                shown = p->cell(2, 2);
                p->select();
                shownDate = p->selectedDate();
            },
            &d);
        s->purchasePage()->priceFinderButton()->click();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(s->purchasePage()->priceEdit()->text(), shown);
        // The date on the page was that of the month searched; choosing a row replaces it with the
        // day of that row.
        QVERIFY(s->purchasePage()->dateField()->isChecked());
        QCOMPARE(s->purchasePage()->dateField()->pickerValue(), shownDate);
    }

    void symbolFinderFillsTheSymbol()
    {
        EditorFixture f;
        CDlgHolding d(f.sink, f.service.settings());
        d.show();
        QString chosen;
        onNextModal<CDlgSymbolFinder>(
            [&](CDlgSymbolFinder* finder) {
                finder->setPageDelayMs(0);
                finder->searchEdit()->setText(u"HOLDINGS"_qs);
                finder->worldwideBox()->setChecked(true);
                finder->find();
                finder->resultList()->selectRow(0);
                // Read before select(), which ends the search, so the comparison uses what the
                // list showed in its first column.
                chosen = finder->cell(0, 0);
                finder->select();
            },
            &d);
        d.securityPage()->symbolFinderButton()->click();
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(d.securityPage()->symbolEdit()->text(), chosen);
    }

    // The picker ends at today, so it cannot show a stored date 40 days ahead. The field must hand
    // that date back unchanged instead of cutting it to the picker's range.
    void dateFieldKeepsALaterStoredDate()
    {
        DateField field(u"&Buy date:"_qs);
        const int64_t later = QDateTime::currentDateTime().addDays(40).toSecsSinceEpoch();
        field.setStoredDate(later);
        QCOMPARE(field.storedDate(), later);
        // 0 means no date: the field is unchecked and a hint takes the picker's place.
        field.setStoredDate(0);
        QVERIFY(!field.isChecked());
        // isHidden() and not isVisible(): the field itself is never shown in this test, and
        // isVisible() would be false for all its children.
        QVERIFY(field.picker()->isHidden());
        QVERIFY(!field.hint()->isHidden());
        QCOMPARE(field.hint()->text(), u"(Check to select )"_qs);
        QCOMPARE(field.picker()->displayFormat(), u"dd MMM yyyy"_qs);
        QCOMPARE(field.picker()->maximumDate(), QDate::currentDate());
        QCOMPARE(field.picker()->minimumDate(), QDate(1970, 1, 1));
        field.setChecked(true);
        QVERIFY(!field.picker()->isHidden());
        QVERIFY(field.hint()->isHidden());
    }
};

QTEST_MAIN(HoldingDialogTest)
#include "holding_dialog_test.moc"
