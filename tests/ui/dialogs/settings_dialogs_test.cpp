// The options dialog, the column choice and the about box, driven offscreen.
#include "testutil/scripted_message_sink.h"
#include "testutil/temp_home.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/columns_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/widgets/color_button.h"
#include "view/columns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using Answer = MessageSink::Answer;

namespace {

// Gives a braced list the type std::vector<int>, so that QCOMPARE has the same type on both sides.
std::vector<int> ids(std::initializer_list<int> list)
{
    return std::vector<int>(list);
}

// Joins the names into one string, so that a failed comparison prints readable columns instead of
// ids. The name of column 3 ends in a space, which is why the expected texts contain "Trade ,
// Change".
QString names(const std::vector<int>& columns)
{
    QStringList out;
    for (int id : columns)
        out << QString::fromStdString(ColumnCatalogue::columnName(id));
    return out.join(u", "_s);
}

} // namespace

// Drives the options dialog, the column choice and the about box, partly through their methods and
// partly through the functions that run them modally. Questions go to one scripted sink shared by
// the tests: the answers are queued before the action that asks, and the transcript is compared
// afterwards. For modal runs a zero timer is started first; it fires inside the dialog's own event
// loop, where it fills in the dialog and closes it. Whatever is written to disk goes to a
// temporary home.
class SettingsDialogsTest : public QObject {
    Q_OBJECT
    ScriptedMessageSink sink;

private slots:
    // Qt Test runs this before each test. The sink belongs to the class, so without it the
    // messages of one test would appear in the transcript of the next.
    void init() { sink.clear(); }

    // ---- options

    void optionsMarketListAndSelection()
    {
        struct Case {
            int32_t market;
            const char* shown;
        };
        // The market numbers do not follow the order of the list: 0 is the last row and 2 the
        // first. A number that no market has, here -5, falls back to the first row.
        const Case cases[] = { { 0, " United States" }, { 2, " Argentina" }, { 28, " United Kingdom" },
            { 10, " Germany" }, { -5, " Argentina" } };
        for (const Case& c : cases) {
            OptionsValues values;
            values.market = c.market;
            CDlgOptions dialog(sink, values);
            QCOMPARE(dialog.marketList()->count(), 13);
            QCOMPARE(dialog.marketList()->itemText(0), u" Argentina"_s);
            QCOMPARE(dialog.marketList()->itemText(12), u" United States"_s);
            QCOMPARE(dialog.marketList()->currentText(), QString::fromLatin1(c.shown));
        }
        QStringList texts;
        for (const auto& m : CDlgOptions::markets())
            texts << QString::fromLatin1(m.text);
        // The list is shown in the order of this table, so the table itself has to be in
        // alphabetical order. A market added at the end would fail here.
        QStringList sorted = texts;
        sorted.sort();
        QCOMPARE(texts, sorted);
    }

    void optionsColoursFromPaletteAndMoreColours()
    {
        OptionsValues values;
        values.alternateRowColor = { 1, 2, 3 };
        CDlgOptions dialog(sink, values);
        QCOMPARE(dialog.alternateColorButton()->color(), QColor(1, 2, 3));
        QCOMPARE(dialog.sortedColorButton()->color(), QColor(240, 240, 240));

        // The palette entry is looked up by its name, so that reordering the palette does not
        // break the test. It stays -1 if there is no such name.
        int red = -1;
        for (size_t i = 0; i < ColorButton::palette().size(); ++i)
            if (QLatin1StringView(ColorButton::palette()[i].name) == "Red"_L1)
                red = static_cast<int>(i);
        dialog.alternateColorButton()->choosePaletteColor(red);
        // Takes the place of the colour dialog. It returns the new colour only if it is handed the
        // button's present one, 240, 240, 240; otherwise it returns an invalid colour, and the
        // comparison below would fail.
        dialog.sortedColorButton()->setColorChooser([](const QColor& current, QWidget*) {
            return current == QColor(240, 240, 240) ? QColor(10, 20, 30) : QColor();
        });
        dialog.sortedColorButton()->chooseMoreColors();
        const OptionsValues chosen = dialog.values();
        QCOMPARE(chosen.alternateRowColor, (RgbColor { 255, 0, 0 }));
        QCOMPARE(chosen.sortedColumnColor, (RgbColor { 10, 20, 30 }));

        // An invalid QColor is how a cancelled colour dialog answers. The colour chosen before
        // must survive it.
        dialog.sortedColorButton()->setColorChooser([](const QColor&, QWidget*) { return QColor(); });
        dialog.sortedColorButton()->chooseMoreColors(); // cancelled
        QCOMPARE(dialog.values().sortedColumnColor, (RgbColor { 10, 20, 30 }));
    }

    // Reset works on what the dialog shows and asks first. No leaves all the values as they were;
    // Yes brings back those of a default OptionsValues.
    void optionsResetAsksAndShowsDefaults()
    {
        OptionsValues values { 28, { 1, 2, 3 }, { 4, 5, 6 }, false };
        CDlgOptions dialog(sink, values);
        sink.script({ Answer::No });
        dialog.resetOptions();
        QCOMPARE(dialog.values(), values);
        sink.script({ Answer::Yes });
        dialog.resetOptions();
        QCOMPARE(dialog.values(), OptionsValues {});
        QVERIFY(dialog.notifyCheck()->isChecked());
        QCOMPARE(dialog.marketList()->currentText(), u" United States"_s);
        QCOMPARE(QString::fromStdString(sink.transcript()),
            u"Question: Are you sure you want to reset these options\nto Bourselle's defaults? [No]\n"
            u"Question: Are you sure you want to reset these options\nto Bourselle's defaults? [Yes]\n"_s);
        // The button offered by default is No, so pressing Enter without reading does not reset.
        // The transcript shows only the answer given, which is why the default is checked apart.
        QCOMPARE(sink.entries()[1].defaultAnswer, Answer::No);
    }

    void optionsSourceChoiceIsApartFromReset()
    {
        const ServiceSettings::Source live = ServiceSettings::Source::Live;
        CDlgOptions dialog(sink, OptionsValues {}, nullptr, &live);
        // The source is passed by pointer as the last argument, and the dialog opens on the button
        // that goes with it.
        QVERIFY(dialog.liveButton()->isChecked());
        QCOMPARE(dialog.source(), live);
        dialog.simulatedButton()->setChecked(true);
        sink.script({ Answer::Yes });
        dialog.resetOptions();
        // Reset restores the list options only; the source is a choice of its own.
        QCOMPARE(dialog.source(), ServiceSettings::Source::Simulated);
        // The ampersands fix the keyboard shortcuts, Alt+V and Alt+T. Rewording a label must keep
        // them.
        QVERIFY(dialog.liveButton()->text().contains(u"Li&ve"_s));
        QVERIFY(dialog.simulatedButton()->text().contains(u"Simula&ted"_s));
    }

    // The settings are changed only when the dialog is closed with OK. The first run resets and
    // cancels, the second changes and accepts, both on the same prefs and alerts, so the second
    // also starts from what the first left behind.
    void optionsStoredOnlyOnOk()
    {
        TempHome home;
        BVGeneralPrefs prefs;
        // The profile is placed in the temporary home before it is loaded, so the test neither
        // reads nor writes the user's own settings.
        prefs.setFile(home.file("Bourselle.ini"));
        prefs.load();
        prefs.market = 28;
        prefs.alternateRowColor = { 1, 2, 3 };
        AlertSettings alerts;
        alerts.notify = false;

        // Reset, then Cancel: nothing changes.
        sink.script({ Answer::Yes });
        // Has to be queued before runOptionsDialog(), which does not return until the dialog is
        // closed. With no delay it fires as soon as the dialog's event loop runs, and finds the
        // dialog as the active modal widget.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<CDlgOptions*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->resetOptions();
            d->reject();
        });
        QVERIFY(!runOptionsDialog(nullptr, sink, prefs, alerts));
        QCOMPARE(prefs.market, 28);
        QCOMPARE(prefs.alternateRowColor, (RgbColor { 1, 2, 3 }));
        QVERIFY(!alerts.notify);

        // Another market and OK: stored, and saved with the profile.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<CDlgOptions*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->marketList()->setCurrentIndex(d->marketList()->findText(u" France"_s));
            d->sortedColorButton()->setColor(QColor(200, 100, 50));
            // The box opens unchecked because alerts.notify is false, so a single click switches
            // it on.
            QVERIFY(!d->notifyCheck()->isChecked());
            d->notifyCheck()->click();
            d->accept();
        });
        QVERIFY(runOptionsDialog(nullptr, sink, prefs, alerts));
        QVERIFY(alerts.notify);
        QCOMPARE(prefs.market, 9);
        QCOMPARE(prefs.sortedColumnColor, (RgbColor { 200, 100, 50 }));
        prefs.save();
        // A second object reads the file back, so the values compared are those on disk and not
        // those still in memory. The alternate row colour was not touched in the dialog and keeps
        // its 1, 2, 3.
        BVGeneralPrefs again;
        again.setFile(home.file("Bourselle.ini"));
        again.load();
        QCOMPARE(again.market, 9);
        QCOMPARE(again.sortedColumnColor, (RgbColor { 200, 100, 50 }));
        QCOMPARE(again.alternateRowColor, (RgbColor { 1, 2, 3 }));
    }

    // ---- column choice

    void columnsOpening()
    {
        CDlgChooseColumnsNew dialog(sink, ids({ 0, 1, 3 }), true);
        QCOMPARE(dialog.windowTitle(), u"Choose Columns"_s);
        QCOMPARE(dialog.listLabel()->text(), u"Selected columns [Held]:"_s);
        QCOMPARE(dialog.tree()->topLevelItemCount(), 8);
        QCOMPARE(dialog.tree()->topLevelItem(7)->text(0), u"All Columns"_s);
        // The last category repeats the columns of the others in one list of 78. Adding a column
        // to the catalogue changes this number.
        QCOMPARE(dialog.tree()->topLevelItem(7)->childCount(), 78);
        QCOMPARE(dialog.tree()->currentItem(), dialog.tree()->topLevelItem(0));
        QVERIFY(dialog.tree()->topLevelItem(0)->isExpanded());
        QStringList basics;
        for (int i = 0; i < dialog.tree()->topLevelItem(0)->childCount(); ++i)
            basics << dialog.tree()->topLevelItem(0)->child(i)->text(0);
        QCOMPARE(
            basics, (QStringList { u"Currency"_s, u"Exchange"_s, u"Name"_s, u"Symbol"_s })); // sorted by name
        // The chosen columns keep the order they were passed in, which is the order they will have
        // in the table. Only the tree is sorted by name.
        QCOMPARE(names(dialog.columns()), u"Symbol, Name, Trade "_s);
        QCOMPARE(dialog.list()->currentRow(), 0);
        QCOMPARE(dialog.list()->item(1)->toolTip(), u"Name of security"_s);
        QCOMPARE(dialog.statusBar()->currentMessage(), u" "_s);
        // The first number is the category, the second the id of the column, not its row. Id 5 is
        // P/E, and its description replaces the blank shown while a category is current.
        QVERIFY(dialog.selectTreeColumn(1, 5));
        QCOMPARE(dialog.statusBar()->currentMessage(), u" Price to earnings ratio"_s);

        CDlgChooseColumnsNew sold(sink, ids({ 0 }), false);
        QCOMPARE(sold.listLabel()->text(), u"Selected columns [Sold]:"_s);
    }

    void columnsAddAsksForDuplicates()
    {
        CDlgChooseColumnsNew dialog(sink, ids({ 0, 1, 3 }), true);
        // The dialog opens with the first category current, and a category cannot be added, so
        // this gives a hint and no question.
        dialog.addColumn(); // a category is selected
        QCOMPARE(QString::fromStdString(sink.transcript()),
            u"Information: Please select the column you want to add.\n"_s);
        sink.clear();

        QVERIFY(dialog.selectTreeColumn(0, 0));
        // The answers are used up in order, No for the first attempt and Yes for the second. Both
        // concern Symbol, which is already in the list.
        sink.script({ Answer::No, Answer::Yes });
        dialog.addColumn();
        QCOMPARE(names(dialog.columns()), u"Symbol, Name, Trade "_s);
        dialog.list()->setCurrentRow(1);
        // Row 1 is selected, so the new entry goes in at row 2 and becomes the current one. With
        // Yes the same column may appear twice.
        dialog.addColumn();
        QCOMPARE(names(dialog.columns()), u"Symbol, Name, Symbol, Trade "_s); // after the selected row
        QCOMPARE(dialog.list()->currentRow(), 2);
        QCOMPARE(sink.entries().size(), size_t(2));
        QCOMPARE(QString::fromStdString(sink.entries()[0].text),
            u"[ Symbol ]\n\nThis column is already selected.  Do you want to\nadd it anyway?"_s);
        QCOMPARE(sink.entries()[0].defaultAnswer, Answer::No);

        QVERIFY(dialog.selectTreeColumn(2, 24));
        // Clearing the selection leaves the current row at 2. The column still goes to the end, so
        // it is the selection and not the current row that decides the place.
        dialog.list()->clearSelection();
        dialog.addColumn(); // nothing selected: at the end, no question for a new column
        QCOMPARE(names(dialog.columns()), u"Symbol, Name, Symbol, Trade , 52-wk Range"_s);
        QCOMPARE(dialog.list()->currentRow(), 4);
        QCOMPARE(sink.entries().size(), size_t(2));
    }

    // After each step the right row must be current, because the next Remove or Move acts on it.
    // From Symbol, Name, Trade, Change, removing row 1 leaves row 1 current; removing the last row
    // steps back by one. A move takes the current row along with the column.
    void columnsRemoveAndReorder()
    {
        CDlgChooseColumnsNew dialog(sink, ids({ 0, 1, 3, 4 }), true);
        dialog.list()->setCurrentRow(1);
        dialog.removeColumn();
        QCOMPARE(names(dialog.columns()), u"Symbol, Trade , Change"_s);
        QCOMPARE(dialog.list()->currentRow(), 1); // the row now at its place
        dialog.list()->setCurrentRow(2);
        dialog.removeColumn();
        QCOMPARE(dialog.list()->currentRow(), 1); // the new last row
        dialog.moveUp();
        QCOMPARE(names(dialog.columns()), u"Trade , Symbol"_s);
        QCOMPARE(dialog.list()->currentRow(), 0);
        dialog.moveUp(); // at the top: nothing
        QCOMPARE(names(dialog.columns()), u"Trade , Symbol"_s);
        dialog.moveDown();
        QCOMPARE(names(dialog.columns()), u"Symbol, Trade "_s);
        QCOMPARE(dialog.list()->currentRow(), 1);
        dialog.moveDown(); // at the bottom: nothing
        QCOMPARE(names(dialog.columns()), u"Symbol, Trade "_s);
    }

    void columnsEmptyListIsRefused()
    {
        CDlgChooseColumnsNew dialog(sink, ids({ 0, 1 }), true);
        dialog.show();
        dialog.list()->setCurrentRow(0);
        dialog.removeColumn();
        // No row is selected anew between the calls. The second removal works because the first
        // one left the next column selected.
        dialog.removeColumn();
        dialog.removeColumn(); // nothing left: nothing happens
        QCOMPARE(dialog.columns(), std::vector<int>());
        dialog.accept();
        QCOMPARE(QString::fromStdString(sink.transcript()),
            u"Warning: The selected columns list must contain at least\none column.\n"_s);
        QVERIFY(dialog.isVisible());
        // Rejected is also what a dialog reports before it has been closed, so this alone proves
        // little. That the dialog is still visible is what shows that OK was refused.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The held and the sold view have default columns of their own, and the question names the
    // view. The list starts with P/E alone, which is in neither set, so a reset that did nothing
    // would be noticed.
    void columnsResetRestoresTheViewsDefaults()
    {
        struct Case {
            bool held;
            const char* question;
            const char* defaults;
        };
        const Case cases[] = {
            { true, "Are you sure you want to reset this portfolio's\nheld columns to Bourselle's defaults?",
                "Symbol, Name, Trade , Change, Qty, Curr Value, Total Paid, Gain" },
            { false, "Are you sure you want to reset this portfolio's\nsold columns to Bourselle's defaults?",
                "Symbol, Name, Qty, Total Paid, Date Bought, Sale Value, Date Sold, Gain, Held" },
        };
        for (const Case& c : cases) {
            // Both cases run within one test, so init() does not clear the sink between them.
            // Without this, entries()[0] would still be the question about the held columns in the
            // second case.
            sink.clear();
            CDlgChooseColumnsNew dialog(sink, ids({ 5 }), c.held);
            sink.script({ Answer::No, Answer::Yes });
            dialog.resetColumns();
            QCOMPARE(names(dialog.columns()), u"P/E"_s);
            dialog.resetColumns();
            QCOMPARE(names(dialog.columns()), QString::fromLatin1(c.defaults));
            QCOMPARE(QString::fromStdString(sink.entries()[0].text), QString::fromLatin1(c.question));
        }
    }

    void columnsResultAfterOk()
    {
        CDlgChooseColumnsNew dialog(sink, ids({ 0, 1 }), true);
        QVERIFY(dialog.selectTreeColumn(6, 9));
        // Runs once exec() has started. Column 9 was chosen in the tree beforehand and is added
        // after the selected row 0, so { 0, 1 } becomes { 0, 9, 1 }, and the result can still be
        // read after the dialog has closed.
        QTimer::singleShot(0, &dialog, [&dialog] {
            dialog.list()->setCurrentRow(0);
            dialog.addColumn();
            dialog.accept();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.columns(), ids({ 0, 9, 1 }));
    }

    // ---- about box

    void aboutModes()
    {
        // The same dialog serves as about box and as disclaimer. It starts as the about box with
        // the link visible, and the mode can be switched while it is on screen.
        CDlgAbout about(QUrl(u"http://bourselle.localhost:47811/"_s));
        about.show();
        QVERIFY(about.linkButton()->isVisible());
        QVERIFY(!about.dontShowBox()->isVisible());
        QCOMPARE(about.linkButton()->text(), u"http://bourselle.localhost:47811/"_s);
        QList<QUrl> opened;
        // Takes the place of the system's browser, so the click only records the address and
        // nothing is opened.
        about.setUrlOpener([&opened](const QUrl& url) { opened << url; });
        about.linkButton()->click();
        QCOMPARE(opened, (QList<QUrl> { QUrl(u"http://bourselle.localhost:47811/"_s) }));

        about.setDisclaimerMode(true);
        QVERIFY(!about.linkButton()->isVisible());
        QVERIFY(about.dontShowBox()->isVisible());
        QCOMPARE(about.dontShowBox()->text(), u"&Don't show this message again"_s);
        const QString text = CDlgAbout::disclaimerText();
        QVERIFY(
            text.startsWith(u"This program is provided without any guarantee of reliability, accuracy"_s));
        QVERIFY(text.endsWith(u"Use this program entirely at your own risk."_s));
    }

    // The function returns whether the disclaimer is to be shown again. The box starts from true
    // in all three cases, and only OK with the check mark set turns it off.
    void disclaimerAnswers()
    {
        const QUrl home(u"http://bourselle.localhost/"_s);
        struct Case {
            const char* name;
            bool before;
            bool check;
            bool ok;
            bool after;
        };
        const Case cases[] = {
            { "OK unchecked keeps it on", true, false, true, true },
            { "OK checked turns it off", true, true, true, false },
            { "closed otherwise leaves the flag", true, true, false, true },
        };
        for (const Case& c : cases) {
            // The case is captured by copy and the timer is queued before runDisclaimer(), which
            // blocks until the box has been accepted or rejected.
            QTimer::singleShot(0, [c] {
                auto* box = qobject_cast<CDlgAbout*>(QApplication::activeModalWidget());
                QVERIFY(box);
                box->dontShowBox()->setChecked(c.check);
                c.ok ? box->accept() : box->reject();
            });
            // QVERIFY2 prints the name of the case, since a failure inside the loop would
            // otherwise not tell which of the three it was.
            QVERIFY2(runDisclaimer(nullptr, home, c.before) == c.after, c.name);
        }
    }
};

QTEST_MAIN(SettingsDialogsTest)
#include "settings_dialogs_test.moc"
