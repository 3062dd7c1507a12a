#pragma once
// The resource list of the panel designer windows: a list of a document's
// resources (pages, macros, ...) in groups, each group under a header row
// that is shown while the group has entries. Entries carry their model
// object (GetZDMObjectFromListItem) and their group; the list keeps each
// group's entries in the order of their objects' indexes. A left-button press
// on an entry starts a drag of the selected entries once the pointer has moved
// past the platform's drag distance; the owning window makes the drag object
// and handles drag and drop through IResourceListHandler, each call under the
// slot guard. GUI thread.
#include "platform/MessageBox.h"

#include <QIcon>
#include <QListWidget>
#include <QPoint>
#include <QToolBar>
#include <QToolButton>

class TZDMObject;
class QMimeData;

namespace zdm {

class TResourceList;

// A button of the tool bar above a resource list: named, with its hint and
// icon; a click runs Handler of Window under the slot guard.
template <class W>
QToolButton* AddResourceToolButton(QToolBar* Bar, W* Window, const char* Name, const QString& Hint,
                                   const QIcon& Icon, void (W::*Handler)()) {
    auto* button = new QToolButton(Bar);
    button->setObjectName(QString::fromLatin1(Name));
    button->setToolTip(Hint);
    button->setIcon(Icon);
    Bar->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, Window, platform::Guard(Window, Handler));
    return button;
}

class IResourceListHandler {
public:
    virtual ~IResourceListHandler() = default;
    // The drag object for the selected entries; null cancels the drag.
    virtual QMimeData* ResourceListStartDrag(TResourceList* List) = 0;
    // Whether Source may be dropped on Target (null: no entry under the pointer).
    virtual bool ResourceListDragOver(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) = 0;
    virtual void ResourceListDragDrop(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) = 0;
};

class TResourceList : public QListWidget {
    Q_OBJECT

public:
    TResourceList(IResourceListHandler* Handler, QWidget* Parent = nullptr);

    // The group captions, in group order; the header rows are made once.
    void SetGroups(const QStringList& Captions);
    int GroupCount() const { return int(mHeaders.size()); }
    QListWidgetItem* GroupHeader(int Group) const { return mHeaders.value(Group); }
    static bool IsHeader(const QListWidgetItem* Item);

    // The entry of Object; null when it has none.
    QListWidgetItem* FindItem(const TZDMObject* Object) const;
    // A new entry of Group (the list is not re-sorted).
    QListWidgetItem* AddItem(TZDMObject* Object, const QString& Caption, const QIcon& Icon, int Group);
    // Every entry that carries an object, in list order.
    QList<QListWidgetItem*> ObjectItems() const;
    // Selects Item alone (none when null) and makes it the current entry
    // without touching the selection again.
    void SelectOnly(QListWidgetItem* Item);
    // Deletes an entry (not a header).
    void DeleteItem(QListWidgetItem* Item);
    // Deletes every entry; the headers stay.
    void ClearItems();
    // Whether the entries stand in group order and, in each group, in the
    // order of their objects' indexes.
    bool IsSorted() const;
    // Puts them so, and shows the headers of groups that have entries.
    void SortItems();
    void UpdateHeaders();
    // The entry under a viewport point; headers and empty space give null.
    QListWidgetItem* ObjectItemAt(QPoint Pos) const;
    // The widest caption plus the icon and a margin: the list's column width.
    int ColumnWidth() const;
    // True while a drag started from this list runs.
    bool Dragging() const { return mDragging; }
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    // Starts a drag of the selected entries now (the handler makes the drag object).
    void BeginDrag();
    // True from a left-button press on an entry (not while a caption is
    // edited) until the release or the start of the drag it led to.
    bool PressPending() const { return mPressPos != QPoint(-1, -1); }
    // True while the pointer's move starts a drag (BeginDrag runs).
    bool BeginningDrag() const { return mBeginningDrag; }

protected:
    void startDrag(Qt::DropActions Actions) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    IResourceListHandler* mHandler;
    QList<QListWidgetItem*> mHeaders;
    bool mDragging = false;
    QPoint mPressPos{-1, -1};
    bool mBeginningDrag = false;
};

} // namespace zdm
