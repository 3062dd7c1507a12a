#pragma once
// Shows the wait cursor for the lifetime of the object, where there is a GUI.
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

class TWaitCursor {
public:
    TWaitCursor() : mActive(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (mActive) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor() {
        if (mActive) QGuiApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool mActive;
};
