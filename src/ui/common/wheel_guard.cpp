#include "ui/common/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>

namespace {

QWidget* guarded(QObject* object)
{
    if (auto* combo = qobject_cast<QComboBox*>(object))
        return combo;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(object))
        return spin;
    return nullptr;
}

} // namespace

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // A wheel gives the focus to a widget that asks for it before any filter sees the
        // wheel; asked for by click and Tab only, the focus stays where the user put it.
        if (QWidget* w = guarded(watched); w && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        break;
    case QEvent::Wheel:
        if (QWidget* w = guarded(watched); w && !w->hasFocus()) {
            // Not accepted: the application hands the wheel on to the parents, so the page scrolls.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void installWheelFocusGuard(QCoreApplication& app)
{
    if (app.findChild<WheelFocusGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new WheelFocusGuard(&app));
}
