#include "designer/mainwindow/HandOverQueue.h"

namespace zdm {

void THandOverQueue::Enqueue(const QString& path) {
    if (!path.isEmpty()) mWaiting.append(path);
}

void THandOverQueue::Deliver(const std::function<bool()>& canOpen,
                             const std::function<void(const QString&)>& open) {
    if (mDelivering) return;
    mDelivering = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{mDelivering};
    while (!mWaiting.isEmpty() && canOpen()) {
        // Taken before opening: a failing or re-entering open never sees it again.
        const QString path = mWaiting.takeFirst();
        open(path);
    }
}

} // namespace zdm
