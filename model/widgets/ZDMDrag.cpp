/*
 * Each constructor registers the drag MIME type with empty data. The single drag object frees its
 * model object only when OwnsObject is set; the list always frees its object list.
 */
#include "model/widgets/ZDMDrag.h"

TZDMDragObject::TZDMDragObject(QObject* Control) : mControl(Control) {
    setData(ZDMDragMimeType, QByteArray());
}

TZDMDragObject::~TZDMDragObject() {
    if (mOwnsObject) delete mZDMObject;
}

TZDMDragList::TZDMDragList(QObject* Control, bool OwnsObjects)
    : mControl(Control), mZDMObjects(new TZDMObjectList(OwnsObjects, nullptr)) {
    setData(ZDMDragMimeType, QByteArray());
}

TZDMDragList::~TZDMDragList() {
    delete mZDMObjects;
}

int TZDMDragList::GetDragCursor(bool Accepted, int, int) const {
    if (!Accepted) return crNoDrop;
    // One object gives crDrag; two or more give crMultiDrag.
    return mZDMObjects->Count() > 1 ? crMultiDrag : crDrag;
}
