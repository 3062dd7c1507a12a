#pragma once
// A list of large icons in groups: group 0 without a header, then groups
// with collapsible headers. Qt's list views have no groups, so each group is
// a list section of its own (icon mode, a fixed grid), stacked in one
// scrolling area; the headers are buttons that fold their section, and
// sections without entries are hidden with their headers. The sections
// share one selection: selecting in one clears the others. Entries carry
// their model object (GetZDMObjectFromListItem) and keep the order of the
// objects' indexes. The owner draws the entries and handles drag and drop
// through ICommandIconListHandler; the space around and below the sections
// (all of the list while it is empty) takes drops as well, with no entry as
// the target. GUI thread.
#include <QListWidget>
#include <QScrollArea>

class QMimeData;
class QPainter;
class QStyleOptionViewItem;
class QToolButton;
class TZDMObject;

namespace zdm {

class TCommandIconList;

class ICommandIconListHandler {
public:
    virtual ~ICommandIconListHandler() = default;
    // The drag object for the selected entry; null cancels the drag.
    virtual QMimeData* CommandListStartDrag(TCommandIconList* List) = 0;
    // Whether Source may be dropped on Target (null: no entry under the pointer).
    virtual bool CommandListDragOver(TCommandIconList* List, const QMimeData* Source, QListWidgetItem* Target) = 0;
    virtual void CommandListDragDrop(TCommandIconList* List, const QMimeData* Source, QListWidgetItem* Target) = 0;
    // Why Source may not be dropped on Target, for a drop CommandListDragOver
    // refuses; empty when there is nothing to tell (the drag is then refused
    // as it stands). A drag with a reason is let through, and its drop shows
    // the reason instead of doing nothing in silence.
    virtual QString CommandListRefusal(TCommandIconList*, const QMimeData*, QListWidgetItem*) { return {}; }
    // Draws one entry (the list draws nothing of its own).
    virtual void CommandListDrawItem(TCommandIconList* List, QPainter* Painter, const QStyleOptionViewItem& Option,
                                     QListWidgetItem* Item) = 0;
};

// One group's section of the list.
class TCommandListSection : public QListWidget {
    Q_OBJECT
public:
    TCommandListSection(TCommandIconList* Owner, int Group, QWidget* Parent);
    int Group() const { return mGroup; }
    // The entry that is the drop target while a drag is over the section.
    QListWidgetItem* DropTarget() const { return mDropTarget; }
    // Height for all entries at the present width.
    void FitHeight();
    // A caption is being edited.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void startDrag(Qt::DropActions Actions) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    bool DragOver(QDropEvent* Event);

    TCommandIconList* mOwner;
    int mGroup;
    QListWidgetItem* mDropTarget = nullptr;
};

class TCommandIconList : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int IconSize = 64;
    // The grid: icon width + 32 by icon height + 40.
    static constexpr int GridWidth = IconSize + 32, GridHeight = IconSize + 40;

    TCommandIconList(ICommandIconListHandler* Handler, const QStringList& GroupHeaders, QWidget* Parent = nullptr);

    ICommandIconListHandler* Handler() const { return mHandler; }
    int SectionCount() const { return int(mSections.size()); }
    TCommandListSection* Section(int Group) const { return mSections.value(Group); }
    // The header button of a group (null for group 0).
    QToolButton* Header(int Group) const { return mHeaders.value(Group); }

    // Every entry, section by section.
    QList<QListWidgetItem*> Items() const;
    int Count() const;
    QListWidgetItem* FindItem(const TZDMObject* Object) const;
    QListWidgetItem* AddItem(TZDMObject* Object, const QString& Caption, int Group);
    // Moves an entry into another group's section (selection kept).
    QListWidgetItem* MoveToGroup(QListWidgetItem* Item, int Group);
    void DeleteItem(QListWidgetItem* Item);
    static int GroupOf(const QListWidgetItem* Item);
    static TCommandListSection* SectionOf(const QListWidgetItem* Item);
    // Whether every section stands in the order of its objects' indexes; Sort puts them so.
    bool IsSorted() const;
    void Sort();

    QListWidgetItem* SelectedItem() const;
    // Selects Item alone (null: nothing) and makes it current.
    void SelectItem(QListWidgetItem* Item);
    void ScrollToItem(QListWidgetItem* Item);
    void EditItem(QListWidgetItem* Item);
    // A section is where the user works (the work focus, MenuBarKeys.h).
    bool HasWorkFocus() const;
    // A caption is being edited.
    bool Editing() const;
    // A drag started from this list runs.
    bool Dragging() const { return mDragging; }
    // Shows the sections that have entries, fits their heights.
    void UpdateLayout();

signals:
    // The shared selection changed (by the user or by SelectItem).
    void SelectionChanged();
    // An entry was clicked.
    void ItemClicked(QListWidgetItem* Item);
    // The user edited an entry's caption.
    void ItemEdited(QListWidgetItem* Item, const QString& Text);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    friend class TCommandListSection;
    friend class TCommandListArea;
    void SectionSelectionChanged(TCommandListSection* Section);
    // A drag over Target (null: no entry): whether it is let through, and
    // whether the handler takes it.
    bool DragOver(const QMimeData* Source, QListWidgetItem* Target, bool* Takes = nullptr);
    // The drop: the handler's, or the reason it is refused.
    void Drop(const QMimeData* Source, QListWidgetItem* Target);

    ICommandIconListHandler* mHandler;
    QList<TCommandListSection*> mSections;
    QList<QToolButton*> mHeaders;
    bool mDragging = false;
    bool mSyncingSelection = false;
};

} // namespace zdm
