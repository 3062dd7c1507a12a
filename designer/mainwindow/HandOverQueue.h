#pragma once
// Files handed over by later starts of the designer, waiting to be opened.
// A path that arrives before the main window has finished its first
// activation, or while a transfer runs, waits here; paths are opened in
// arrival order, each once, and never inside a transfer or inside the
// opening of another path (an open that runs the event loop may receive the
// next hand-over meanwhile). Headless; GUI thread.
#include <QString>
#include <QStringList>
#include <functional>

namespace zdm {

class THandOverQueue {
public:
    // Adds a path (already absolute); an empty one only raises the window
    // and is not queued.
    void Enqueue(const QString& path);

    // Opens the waiting paths in order while `canOpen` holds. Returns at once
    // when called from inside an `open` (the outer call goes on with the rest).
    void Deliver(const std::function<bool()>& canOpen, const std::function<void(const QString&)>& open);

    const QStringList& Waiting() const { return mWaiting; }

private:
    QStringList mWaiting;
    bool mDelivering = false;
};

} // namespace zdm
