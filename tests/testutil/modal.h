// Drives the next modal dialog of a test: once a dialog of type T is the active modal widget,
// `act` runs on it (from inside that dialog's event loop).
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename T> void onNextModal(std::function<void(T*)> act, QWidget* outer = nullptr)
{
    QTimer::singleShot(0, [act, outer] {
        T* dialog = nullptr;
        const bool found = QTest::qWaitFor(
            [&] {
                QWidget* w = QApplication::activeModalWidget();
                dialog = w != outer ? qobject_cast<T*>(w) : nullptr;
                return dialog != nullptr;
            },
            10000);
        if (found && dialog)
            act(dialog);
    });
}
