/*
 * Checks the message boxes that the sink puts up: their text, icon, buttons, default and parent,
 * and the answer a question gives back. A sink call blocks until its box is closed, so a test
 * first arranges with whenShown() for a timer to inspect the box and press a button, and then
 * makes the call. What the timer's code finds comes back through local variables captured by
 * reference.
 */
#include "ui/common/message_box_sink.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs `inspect` on the message box as soon as it is shown, then presses `button` in it.
void whenShown(QMessageBox::StandardButton button, std::function<void(QMessageBox*)> inspect)
{
    // The timer fires once the box runs its event loop, so whenShown() must be called before the
    // sink, which does not return until the box is closed.
    QTimer::singleShot(0, [button, inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QFAIL("no message box is shown");
            return;
        }
        // A failed QCOMPARE in `inspect` returns from that function alone. The button is still
        // pressed afterwards, so a failure does not leave the test hanging in an open box.
        inspect(box);
        // Escape is a flag and not a button in the box, so button() would find nothing to click.
        // It stands for closing without a choice, which reject() does.
        if (button == QMessageBox::Escape)
            box->reject();
        else
            box->button(button)->click();
    });
}

} // namespace

class MessageBoxSinkTest : public QObject {
    Q_OBJECT
private slots:
    void okBoxesShowPlainTextWithTheirIcon_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::newRow("warning") << int(MessageSink::Kind::Warning) << int(QMessageBox::Warning);
        QTest::newRow("information") << int(MessageSink::Kind::Information) << int(QMessageBox::Information);
        QTest::newRow("error") << int(MessageSink::Kind::Error) << int(QMessageBox::Critical);
    }
    void okBoxesShowPlainTextWithTheirIcon()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        MessageBoxSink sink;
        // A name a user typed, with markup in it, is shown as it is.
        const std::string text = "\"<b>Growth</b> & co\"\n\nThis portfolio already exists.";
        // Shows that the inspection really ran; without it the checks inside could be passed over
        // unnoticed.
        bool seen = false;
        whenShown(QMessageBox::Ok, [&](QMessageBox* box) {
            seen = true;
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->text(), QString::fromStdString(text));
            QCOMPARE(int(box->icon()), icon);
            QCOMPARE(box->windowTitle(), u"Bourselle"_s);
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box->detailedText(), u"Permission denied"_s);
            // The text can be selected, so a name or an address in it can be copied.
            QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        });
        // The table carries the kind as an int, cast back here. The error row takes the default
        // branch.
        switch (MessageSink::Kind(kind)) {
        case MessageSink::Kind::Warning:
            sink.warning(text, "Permission denied");
            break;
        case MessageSink::Kind::Information:
            sink.information(text, "Permission denied");
            break;
        default:
            sink.error(text, "Permission denied");
            break;
        }
        QVERIFY(seen);
    }

    void questionHasYesNoWithItsDefault_data()
    {
        QTest::addColumn<bool>("defaultYes");
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("default no, yes pressed") << false << int(QMessageBox::Yes) << true;
        QTest::newRow("default no, no pressed") << false << int(QMessageBox::No) << false;
        QTest::newRow("default yes, no pressed") << true << int(QMessageBox::No) << false;
        // Yes is the default but closing the box still answers No, so the default applies to the
        // Enter key and not to dismissal.
        QTest::newRow("default yes, closed without choice") << true << int(QMessageBox::Escape) << false;
    }
    void questionHasYesNoWithItsDefault()
    {
        QFETCH(bool, defaultYes);
        QFETCH(int, press);
        QFETCH(bool, answerYes);
        MessageBoxSink sink;
        whenShown(QMessageBox::StandardButton(press), [&](QMessageBox* box) {
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(int(box->icon()), int(QMessageBox::Question));
            QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            // The cast gives both sides the same pointer type, which QCOMPARE needs:
            // defaultButton() returns a QPushButton and button() a QAbstractButton.
            QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()),
                box->button(defaultYes ? QMessageBox::Yes : QMessageBox::No));
        });
        const auto answer
            = sink.question("Are you sure?", defaultYes ? MessageSink::Answer::Yes : MessageSink::Answer::No);
        QCOMPARE(answer == MessageSink::Answer::Yes, answerYes);
    }

    void boxBelongsToTheGivenWindow()
    {
        QWidget window;
        window.show();
        MessageBoxSink sink(&window);
        QWidget* parent = nullptr;
        // The parent is noted while the box is open, since the box may no longer exist once
        // information() returns.
        whenShown(QMessageBox::Ok, [&](QMessageBox* box) { parent = box->parentWidget(); });
        sink.information("Saved.");
        QCOMPARE(parent, &window);
    }
};

QTEST_MAIN(MessageBoxSinkTest)
#include "message_box_sink_test.moc"
