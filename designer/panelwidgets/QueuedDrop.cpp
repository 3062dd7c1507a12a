/*
 * Copies what a drop effect needs out of the drag data into a shared record, then defers the
 * effect to a zero-delay timer on this object. Pending counts the records whose effect has not
 * started yet.
 */
#include "designer/panelwidgets/QueuedDrop.h"

#include "model/widgets/ZDMDrag.h"
#include "platform/MessageBox.h"

#include <QTimer>

namespace zdm {

bool TQueuedDrop::Queue(const QMimeData* Data, TZDMObject* Target, QPoint Point, Qt::KeyboardModifiers Modifiers,
                        TEffect Effect) {
    // Shared so that the queued lambda keeps the record alive until the effect has run; when the
    // last copy goes, the record and any object it owns go with it.
    auto record = std::make_shared<TDropRecord>();
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Data)) {
        record->Object = drag->ZDMObject();
        record->Source = drag->Control();
        record->RightButton = drag->RightButtonDrag();
        // The flag is cleared before the record takes the object, so the drag object does not free
        // it too; the const_cast is needed because Data arrives const.
        if (drag->OwnsObject() && drag->ZDMObject()) {
            // The drag object goes when the drag ends: its object stays with the record.
            const_cast<TZDMDragObject*>(drag)->SetOwnsObject(false);
            record->Owned.reset(drag->ZDMObject());
        }
    } else if (auto* list = qobject_cast<const TZDMDragList*>(Data)) {
        record->IsList = true;
        record->Source = list->Control();
        for (TZDMObject* o : *list->ZDMObjects()) record->Objects << o;
    } else {
        // Other data builds no record, queues nothing, and leaves the count unchanged.
        return false;
    }
    record->Target = Target;
    record->Point = Point;
    record->Modifiers = Modifiers;
    // Raised before queuing and lowered just before the effect runs, so the count covers only
    // effects that have not started.
    ++mPending;
    QTimer::singleShot(0, this, [this, record, Effect = std::move(Effect)] {
        --mPending;
        // The record is passed by reference, so the effect may read and change it, for example by
        // taking Owned.
        platform::Guarded([&] { Effect(*record); });
    });
    return true;
}

} // namespace zdm
