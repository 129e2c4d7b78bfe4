// Lists and number fields take the mouse wheel only once they have the focus. In a page that
// scrolls (the import wizard's mapping, a dialog's long form) a wheel turned to move the page
// would otherwise change every combo box and spin box that passes under the pointer.
#pragma once

#include <QObject>

class QCoreApplication;

// An application-wide event filter: combo boxes and spin boxes are polished to take the focus
// by click or Tab only (not by the wheel), and a wheel over one without the focus is left to
// the widget under it, which scrolls.
class WheelFocusGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the guard on `app` once (the application owns it); a second call does nothing.
void installWheelFocusGuard(QCoreApplication& app);
