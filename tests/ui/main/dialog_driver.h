// Drives the modal dialogs that a window's command opens, from inside their event loops, so a
// test fills them in as a user would.
#pragma once

#include "ui/main/mainwindow.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Whether a queued driver found its dialog and left it closed.
struct Drive {
    bool ran = false;
    bool leftOpen = false;
    bool over = false; // the command returned: a driver still waiting gives up
};

// Runs `act` on the next modal dialog of type T from inside its event loop (skipping `outer`,
// the dialog that opened it). A dialog of another type is cancelled, and so is one the act left
// open, so a failing test never waits on a dialog.
template <typename T> std::shared_ptr<Drive> drive(std::function<void(T*)> act, QWidget* outer = nullptr)
{
    auto state = std::make_shared<Drive>();
    QTimer::singleShot(0, [state, act, outer] {
        if (state->over)
            return;
        T* dialog = nullptr;
        QWidget* other = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                QWidget* w = QApplication::activeModalWidget();
                other = w != outer ? w : nullptr;
                dialog = qobject_cast<T*>(other);
                return dialog != nullptr || other != nullptr;
            },
            10000);
        if (!dialog) {
            if (auto* d = qobject_cast<QDialog*>(other))
                d->reject();
            return;
        }
        state->ran = true;
        QPointer<T> alive(dialog);
        act(dialog);
        if (alive && alive->isVisible()) {
            state->leftOpen = true;
            alive->reject();
        }
    });
    return state;
}

// Runs the window's command while `act` drives the dialog of type T it opens. True when the
// dialog showed and the act closed it.
template <typename T> bool runThrough(CMainWindow* w, Action command, std::function<void(T*)> act)
{
    std::shared_ptr<Drive> state = drive<T>(std::move(act));
    w->runCommand(command);
    state->over = true;
    return state->ran && !state->leftOpen;
}
