#pragma once
// Drag objects that carry model objects between the designer's views. They
// are the QMimeData of a QDrag (freed by Qt when the drag ends); drop targets
// recognise them with qobject_cast<const TZDMDragObject*>(event->mimeData()).
#include "model/ZDMObjectList.h"

#include <QMimeData>
#include <QPoint>
#include <QPointer>

// Drag cursors, as the designer's views show them.
enum TDragCursor : int { crDrag = -12, crNoDrop = -13, crMultiDrag = -16 };

inline const QString ZDMDragMimeType = QStringLiteral("application/x-tavex-model-object");

class TZDMDragObject : public QMimeData {
    Q_OBJECT
public:
    explicit TZDMDragObject(QObject* Control);
    ~TZDMDragObject() override;

    QObject* Control() const { return mControl.data(); }
    TZDMObject* ZDMObject() const { return mZDMObject; }
    void SetZDMObject(TZDMObject* Object) { mZDMObject = Object; }
    // The view item the drag started on (list item, tree node, page-item control).
    void* DraggedItem() const { return mDraggedItem; }
    void SetDraggedItem(void* Item) { mDraggedItem = Item; }
    QPoint ItemOffset() const { return mItemOffset; }
    void SetItemOffset(QPoint Offset) { mItemOffset = Offset; }
    // The drag object frees ZDMObject when it is destroyed (a copy made for the drag).
    bool OwnsObject() const { return mOwnsObject; }
    void SetOwnsObject(bool Value) { mOwnsObject = Value; }
    bool RightButtonDrag() const { return mRightButtonDrag; }
    void SetRightButtonDrag(bool Value) { mRightButtonDrag = Value; }
    bool AlwaysShowDragImages() const { return mAlwaysShowDragImages; }
    void SetAlwaysShowDragImages(bool Value) { mAlwaysShowDragImages = Value; }

private:
    QPointer<QObject> mControl;
    TZDMObject* mZDMObject = nullptr;
    void* mDraggedItem = nullptr;
    QPoint mItemOffset;
    bool mOwnsObject = false;
    bool mRightButtonDrag = false;
    bool mAlwaysShowDragImages = false;
};

class TZDMDragList : public QMimeData {
    Q_OBJECT
public:
    TZDMDragList(QObject* Control, bool OwnsObjects);
    ~TZDMDragList() override;

    QObject* Control() const { return mControl.data(); }
    TZDMObjectList* ZDMObjects() const { return mZDMObjects; }
    // Multi-drag cursor for an accepted drag of several objects.
    int GetDragCursor(bool Accepted, int X, int Y) const;

private:
    QPointer<QObject> mControl;
    TZDMObjectList* mZDMObjects;
};
