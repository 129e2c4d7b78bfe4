// The open chart windows, kept by the application object so the main window can close them
// all when the program exits. A window that is deleted drops out by itself (QPointer).
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class ChartWindowList {
public:
    // Appends the window (not owned; it usually deletes itself when closed).
    void add(QWidget* window)
    {
        prune();
        if (window && !windows_.contains(window))
            windows_.append(window);
    }
    // Removes a listed window and deletes it; a window not in the list is left alone.
    void remove(QWidget* window)
    {
        const qsizetype at = windows_.indexOf(window);
        if (at < 0)
            return;
        windows_.removeAt(at);
        if (window)
            window->deleteLater();
    }
    // Closes every listed window (each gets its close event) and empties the list.
    void closeAll()
    {
        const auto copy = windows_;
        windows_.clear();
        for (const QPointer<QWidget>& window : copy) {
            if (window)
                window->close();
        }
    }
    int count() const
    {
        int n = 0;
        for (const QPointer<QWidget>& window : windows_)
            n += window ? 1 : 0;
        return n;
    }
    QList<QWidget*> windows() const
    {
        QList<QWidget*> out;
        for (const QPointer<QWidget>& window : windows_) {
            if (window)
                out.append(window);
        }
        return out;
    }

private:
    void prune()
    {
        windows_.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    }

    QList<QPointer<QWidget>> windows_;
};
