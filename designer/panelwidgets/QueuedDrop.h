#pragma once
// Drops that act after the drag has ended. A drop handler records the drop
// (the dragged object or objects under guarded pointers, the target object,
// the point, the right-button flag and the modifiers) and returns; the
// effect runs in a queued call once the event loop has run again, so no
// menu, box or dialog opens inside the drag's own event loop. An owning drag
// object hands its object over to the record, which frees it after the
// effect. Objects freed meanwhile read as null. GUI thread.
#include "model/ZDMObject.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

class QMimeData;

namespace zdm {

struct TDropRecord {
    // The dragged object of a TZDMDragObject, or null.
    QPointer<TZDMObject> Object;
    // The objects of a TZDMDragList (empty otherwise).
    QList<QPointer<TZDMObject>> Objects;
    bool IsList = false;
    // The control the drag started on.
    QPointer<QObject> Source;
    // The object the drop landed on (null: none).
    QPointer<TZDMObject> Target;
    QPoint Point{-1, -1};
    bool RightButton = false;
    Qt::KeyboardModifiers Modifiers;
    // An object handed over by an owning drag object.
    std::unique_ptr<TZDMObject> Owned;
};

class TQueuedDrop : public QObject {
    Q_OBJECT
public:
    using TEffect = std::function<void(TDropRecord& Drop)>;
    explicit TQueuedDrop(QObject* Parent) : QObject(Parent) {}

    // Records the drop of Data (a TZDMDragObject or TZDMDragList; other
    // data is ignored and false returned) and queues Effect, which runs
    // under the slot guard.
    bool Queue(const QMimeData* Data, TZDMObject* Target, QPoint Point, Qt::KeyboardModifiers Modifiers,
               TEffect Effect);
    // Drops recorded whose effect has not run yet.
    int Pending() const { return mPending; }

private:
    int mPending = 0;
};

} // namespace zdm
