// The keyboard in every window and dialog. In each mode and with each of its tabs shown an Alt
// key reaches one control only, the menu bar's letters are not taken by a control of the window,
// and Enter on a focused push button of a dialog presses that button. In the portfolio window
// the Alt keys open their menus and the usual desktop keys run their commands.
#include "tests/ui/main/window_fixture.h"
#include "ui/chart/chart_window.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/columns_dialog.h"
#include "ui/dialogs/holding_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/portfolio_dialogs.h"
#include "ui/dialogs/sell_dialog.h"
#include "ui/main/actions.h"
#include "ui/main/holding_list_view.h"
#include "ui/main/quote_bar.h"
#include "ui/research/price_finder_dialog.h"
#include "ui/research/symbol_finder_dialog.h"
#include "view/columns.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

int depth(const QWidget* w)
{
    int n = 0;
    for (; w; w = w->parentWidget())
        ++n;
    return n;
}

void addMnemonic(QMap<QString, QStringList>& keys, const QString& text)
{
    const QString key = QKeySequence::mnemonic(text).toString();
    if (!key.isEmpty())
        keys[key].append(text);
}

// The Alt keys of what `window` shows now, each with the texts that carry it. A label counts
// only with a buddy (without one it takes no key); the menu bar's titles count with the window.
QMap<QString, QStringList> shownMnemonics(QWidget* window)
{
    QMap<QString, QStringList> keys;
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            addMnemonic(keys, button->text());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->buddy())
                addMnemonic(keys, label->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            addMnemonic(keys, group->title());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                addMnemonic(keys, tabs->tabText(i));
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (const QAction* a : bar->actions())
                addMnemonic(keys, a->text());
        }
    }
    return keys;
}

// Each key that more than one text claims, as "Alt+S: &Symbol: | &Symbol Finder...".
QStringList clashes(const QMap<QString, QStringList>& keys, const QString& where)
{
    QStringList out;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it.value().size() > 1)
            out << where + u": "_s + it.key() + u" is taken by "_s + it.value().join(u" | "_s);
    }
    return out;
}

// Runs `check` once for every combination of tabs that can be shown together, outer tabs before
// the tabs of their pages; `state` names the tabs shown.
void forEachTabState(QWidget* window, const std::function<void(const QString& state)>& check)
{
    QList<QTabWidget*> tabs = window->findChildren<QTabWidget*>();
    std::stable_sort(tabs.begin(), tabs.end(), [](QWidget* a, QWidget* b) { return depth(a) < depth(b); });
    std::function<void(qsizetype, const QString&)> walk = [&](qsizetype k, const QString& state) {
        if (k == tabs.size()) {
            check(state);
            return;
        }
        QTabWidget* t = tabs[k];
        if (!t->isVisibleTo(window)) {
            walk(k + 1, state);
            return;
        }
        for (int i = 0; i < t->count(); ++i) {
            t->setCurrentIndex(i);
            walk(k + 1, state + u" / "_s + t->tabText(i).trimmed());
        }
    };
    walk(0, QString());
}

// The faults of one window in its present mode: mnemonic clashes in every tab state, and push
// buttons of a dialog that would leave Enter to the default button while they have the focus.
QStringList faultsOf(QWidget* window, const QString& mode)
{
    QStringList out;
    const QString name = window->windowTitle() + u" ("_s + mode + u")"_s;
    forEachTabState(
        window, [&](const QString& state) { out << clashes(shownMnemonics(window), name + state); });
    if (qobject_cast<QDialog*>(window)) {
        for (const QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b->isVisibleTo(window) && !b->autoDefault() && !b->isDefault())
                out << name + u": Enter on \""_s + b->text() + u"\" does not press it"_s;
        }
    }
    return out;
}

BVStockHoldingItem position(const char* symbol, uint32_t salePrice)
{
    BVStockHoldingItem s;
    s.name = symbol;
    s.qty = 10;
    s.buyPricePerShare = 1000;
    s.purchaseDate = kMonday1030 - 86400 * 30;
    s.salePricePerShare = salePrice;
    if (salePrice != 0)
        s.saleDate = kMonday1030;
    return s;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void altKeysOpenTheirMenus()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Growth");
        CMainWindow* w = f.open(p);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The letters the check boxes held before: Alt+F and Alt+S opened no menu then.
        for (QAction* title : w->menuBar()->actions()) {
            const QKeySequence alt = QKeySequence::mnemonic(title->text());
            QVERIFY2(!alt.isEmpty(), qPrintable(title->text()));
            w->focusList();
            QTest::keyClick(shownList(w), alt[0].key(), Qt::AltModifier);
            QTRY_VERIFY2(title->menu()->isVisible(), qPrintable(title->text()));
            title->menu()->close();
            QTRY_VERIFY(!title->menu()->isVisible());
        }
    }

    void desktopKeysRunTheirCommandsAndShowInTheMenus()
    {
        WindowFixture f(true);
        const int32_t p = f.addPortfolio("Growth");
        const int32_t acme = f.addPosition(p, "ACME", 10, 1000);
        f.addPosition(p, "BETA", 5, 2000);
        CMainWindow* w = f.open(p);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        f.messages.script({ MessageSink::Answer::No, MessageSink::Answer::No });

        bool printing = false;
        f.shared->choosePrinter = [&printing](QPrinter&, QWidget*) {
            printing = true;
            return false; // the print dialog cancelled
        };
        // The position editor is noted and cancelled as soon as it shows, whether the key ran its
        // command at once or posted it.
        QString editorTitle;
        f.cancelUndrivenDialogs = false;
        QTimer editorCloser;
        editorCloser.setInterval(10);
        QObject::connect(&editorCloser, &QTimer::timeout, [&editorTitle] {
            if (auto* d = qobject_cast<CDlgHolding*>(QApplication::activeModalWidget())) {
                editorTitle = d->windowTitle();
                d->reject();
            }
        });
        editorCloser.start();
        auto editorOpens = [&editorTitle] { editorTitle.clear(); };
        HoldingListView* list = listOf(w, CMainWindow::Held);
        QLineEdit* quoteEdit = namedChild<QLineEdit>(quoteBarOf(w), "quoteSymbol");
        const struct {
            const char* name;
            Action command;
            QKeySequence key;
            const char* shown; // beside the menu item
            QWidget* focus;
            std::function<void()> before;
            std::function<bool()> done;
        } cases[] = {
            { "F5 updates", Action::Update, QKeySequence(Qt::Key_F5), "F5", list, [] {},
                [w] { return labelOf(w, "marketLine")->text().startsWith(u"Updated: "_s); } },
            { "Ctrl+P prints", Action::Print, QKeySequence(Qt::CTRL | Qt::Key_P), "Ctrl+P", list, [] {},
                [&printing] { return printing; } },
            { "Ctrl+N adds a position", Action::NewPosition, QKeySequence(Qt::CTRL | Qt::Key_N), "Ctrl+N",
                list, editorOpens, [&editorTitle] { return editorTitle == u"New Position"_s; } },
            { "Enter edits the selected row", Action::EditPosition, QKeySequence(Qt::Key_Enter), "Enter",
                list,
                [&] {
                    list->selectIds({ acme });
                    editorOpens();
                },
                [&editorTitle] { return editorTitle == u"Edit Position"_s; } },
            { "Return edits the selected row", Action::EditPosition, QKeySequence(Qt::Key_Return), "Enter",
                list,
                [&] {
                    list->selectIds({ acme });
                    editorOpens();
                },
                [&editorTitle] { return editorTitle == u"Edit Position"_s; } },
            { "Delete asks before deleting the selected rows", Action::DeletePosition,
                QKeySequence(QKeySequence::Delete), "Del", list, [&] { list->selectIds({ acme }); },
                [&f] {
                    return f.messages.lastText() == messageText(kMsgDeletePositionsConfirm)
                        && f.messages.entries().back().answer == MessageSink::Answer::No;
                } },
        };
        for (const auto& c : cases) {
            // The key shows beside the menu item, after its text.
            QVERIFY2(menuItemOf(w, c.command)->text().endsWith(u'\t' + QString::fromUtf8(c.shown))
                    || menuItemOf(w, c.command)->shortcut().toString(QKeySequence::NativeText)
                        == QString::fromUtf8(c.shown),
                c.name);
            // A dialog of the case before took the activation with it.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            c.focus->setFocus(Qt::OtherFocusReason);
            c.before();
            QTest::keyClick(c.focus, c.key[0].key(), c.key[0].keyboardModifiers());
            QTRY_VERIFY2(c.done(), c.name);
        }
        // Asked once, by the Delete above; the position is still there.
        QCOMPARE(f.messages.entries().size(), size_t(1));
        std::unique_ptr<BVHoldingItem> kept;
        QCOMPARE(f.database.getHolding(f.setup, acme, kept), int(BVDatabase::Ok));

        // In the quote bar's edit Delete and Enter keep their meaning there: a character goes,
        // nothing is asked and no editor opens.
        quoteEdit->setFocus(Qt::OtherFocusReason);
        quoteEdit->setText(u"ACMEX"_s);
        quoteEdit->setCursorPosition(4);
        QTest::keyClick(quoteEdit, Qt::Key_Delete);
        QCOMPARE(quoteEdit->text(), u"ACME"_s);
        QCOMPARE(f.messages.entries().size(), size_t(1));
    }

    // Ctrl+N with no portfolio shown did nothing and said nothing.
    void ctrlNWithoutPortfolioSaysWhy()
    {
        WindowFixture f;
        f.addPortfolio("Growth");
        CMainWindow* w = f.open(0);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        HoldingListView* list = listOf(w, CMainWindow::Held);
        list->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(f.messages.entries().size(), size_t(1));
        QCOMPARE(f.messages.lastText(), std::string(messageText(kMsgNewPositionNeedsPortfolio)));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void portfolioWindowsLeaveTheMenuLettersToTheMenus()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Growth");
        f.addPosition(p, "ACME", 10, 1000);
        CMainWindow* main = f.open(p);
        CMainWindow* secondary = newWindowOf(main);
        QSignalSpy started(secondary, &CMainWindow::started);
        QVERIFY(started.wait(5000));
        QStringList faults;
        for (CMainWindow* w : { main, secondary }) {
            const QString mode = w == main ? u"main"_s : u"secondary"_s;
            faults << faultsOf(w, mode);
            for (const QAction* a : w->menuBar()->actions()) {
                if (QKeySequence::mnemonic(a->text()).isEmpty())
                    faults << mode + u": the menu \""_s + a->text() + u"\" has no Alt key"_s;
                QMap<QString, QStringList> items;
                for (const QAction* item : a->menu()->actions())
                    addMnemonic(items, item->text());
                faults << clashes(items, mode + u" menu "_s + a->text());
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void dialogsGiveEachAltKeyToOneControl()
    {
        WindowFixture f;
        f.addPortfolio("Growth");
        f.addPortfolio("Income");
        QStringList faults;
        auto check = [&](QDialog& d, const QString& mode) {
            d.show();
            faults << faultsOf(&d, mode);
            d.reject();
        };

        CDlgHolding newPosition(f.messages, f.services);
        check(newPosition, u"new"_s);
        const BVStockHoldingItem held = position("ACME", 0);
        const BVStockHoldingItem sold = position("BETA", 1500);
        for (const BVStockHoldingItem* s : { &held, &sold }) {
            CDlgHolding edit(f.messages, f.services);
            edit.setItem(*s);
            check(edit, s == &held ? u"held position"_s : u"sold position"_s);
        }
        CDlgSellHolding sell(f.messages, f.services);
        sell.setPosition(held);
        check(sell, u"sell"_s);

        CDlgPortfolio portfolio(f.messages);
        check(portfolio, u"new"_s);
        CDlgSelectPortfolio select(f.database, f.setup, f.messages);
        check(select, u"select"_s);
        CDlgChangeSymbol change(f.messages, f.services);
        change.setPosition(held, QString());
        check(change, u"change"_s);

        CDlgOptions options(f.messages, OptionsValues {});
        check(options, u"options"_s);
        const ServiceSettings::Source source = ServiceSettings::Source::Simulated;
        CDlgOptions optionsWithSource(f.messages, OptionsValues {}, nullptr, &source);
        check(optionsWithSource, u"with the price source"_s);
        for (bool heldView : { true, false }) {
            CDlgChooseColumnsNew columns(f.messages, ColumnCatalogue::defaultColumns(heldView), heldView);
            check(columns, heldView ? u"held"_s : u"sold"_s);
        }
        for (bool disclaimer : { false, true }) {
            CDlgAbout about(QUrl(u"http://bourselle.localhost/"_s));
            about.setDisclaimerMode(disclaimer);
            check(about, disclaimer ? u"disclaimer"_s : u"about"_s);
        }

        for (bool selection : { true, false }) {
            CDlgSymbolFinder symbols(f.messages, f.services);
            symbols.setSelectionMode(selection);
            check(symbols, selection ? u"selection"_s : u"browse"_s);
            CDlgHistoricalPriceFinder prices(f.messages, f.services);
            prices.setSelectionMode(selection);
            check(prices, selection ? u"selection"_s : u"browse"_s);
        }

        auto* chart = new CDlgChart(f.chartProvider, f.messages, f.home.path());
        chart->show();
        for (int i = 0; !CDlgChart::intervalLabel(i).isEmpty(); ++i) {
            chart->chooseInterval(i);
            faults << faultsOf(chart, chart->intervalButton()->text());
        }
        delete chart;

        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The Name field of the portfolio dialog had no Alt key at all.
    void portfolioDialogFieldsEachHaveAnAltKeyApartFromTheMenuLetters()
    {
        WindowFixture f;
        const int32_t p = f.addPortfolio("Growth");
        CMainWindow* w = f.open(p);
        QStringList menuLetters;
        for (const QAction* title : w->menuBar()->actions())
            menuLetters << QKeySequence::mnemonic(title->text()).toString();
        CDlgPortfolio dialog(f.messages);
        dialog.show();
        QStringList faults;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->buddy())
                continue;
            const QString key = QKeySequence::mnemonic(label->text()).toString();
            if (key.isEmpty())
                faults << label->text() + u" has no Alt key"_s;
            else if (menuLetters.contains(key))
                faults << label->text() + u" takes the menu bar's "_s + key;
        }
        dialog.reject();
        QCOMPARE(faults.join(u'\n'), QString());
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
