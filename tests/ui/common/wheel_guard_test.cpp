// The wheel over a combo box or spin box without the focus scrolls the page instead of changing
// the value; with the focus it changes the value as before.
#include "ui/common/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

// One notch of the wheel turned towards the user over the middle of `w`; true when the widget
// took it.
bool turnWheel(QWidget* w)
{
    const QPointF middle(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(middle, w->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    return wheel.isAccepted();
}

} // namespace

class WheelGuardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installWheelFocusGuard(*QApplication::instance()); }

    void aWheelOverAnUnfocusedFieldLeavesItsValueForThePage()
    {
        QScrollArea area;
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* other = new QLineEdit;
        auto* combo = new QComboBox;
        combo->addItems({ u"Cash in"_s, u"Buy"_s, u"Sell"_s, u"Ignore"_s });
        auto* spin = new QSpinBox;
        spin->setRange(0, 99);
        spin->setValue(5);
        auto* date = new QDateEdit(QDate(2024, 1, 2));
        layout->addWidget(other);
        layout->addWidget(combo);
        layout->addWidget(spin);
        layout->addWidget(date);
        layout->addSpacing(2000);
        area.setWidget(page);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));

        struct Case {
            const char* name;
            QWidget* field;
            std::function<QString()> value;
        };
        const Case cases[] = {
            { "combo box", combo, [combo] { return combo->currentText(); } },
            { "spin box", spin, [spin] { return spin->text(); } },
            { "date field", date, [date] { return date->text(); } },
        };
        for (const Case& c : cases) {
            // Taken by click and Tab, never by the wheel.
            QCOMPARE(c.field->focusPolicy(), Qt::StrongFocus);
            other->setFocus();
            QTRY_VERIFY(other->hasFocus());
            const QString before = c.value();
            QVERIFY2(!turnWheel(c.field), c.name); // left to the page
            QCOMPARE(c.value(), before);
            QVERIFY2(other->hasFocus(), c.name);
            // Focused, the wheel changes it as it always did.
            c.field->setFocus();
            QTRY_VERIFY(c.field->hasFocus());
            turnWheel(c.field);
            QVERIFY2(c.value() != before, c.name);
        }
    }

    void theGuardIsInstalledOnce()
    {
        installWheelFocusGuard(*QApplication::instance());
        QCOMPARE(QApplication::instance()->findChildren<WheelFocusGuard*>().size(), 1);
    }
};

QTEST_MAIN(WheelGuardTest)
#include "wheel_guard_test.moc"
