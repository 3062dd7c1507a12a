// The touch-panel designer's resources list: selection by click and
// keyboard, renaming, new pages, macros and devices, device tool windows,
// and drag and drop (drops act after the drag through the queued drop).
#include "designer/touchpanel/TouchPanelFrm.h"

#include "designer/panelwidgets/ResourceListSync.h"
#include "designer/mainwindow/DeviceProperties.h"
#include "model/IRDatabase.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/TouchPanelPage.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace zdm {

namespace {

// Pages, macros and devices: the only kinds a multi-object drag may carry into the list, and among
// the kinds taken from other views.
bool IsListedKind(const TZDMObject* Object) {
    return qobject_cast<const TTouchPanelPage*>(Object) || qobject_cast<const TTouchPanelMacro*>(Object) ||
           qobject_cast<const TTouchPanelDevice*>(Object);
}

} // namespace

// The selection change is made between BeginUpdating and EndUpdating, so ListViewResourcesClick
// and ListViewResourcesSelectItem, which return while IsUpdating holds, do not treat it as a user
// selection.
void TfrmTouchPanel::SelectListItem(QListWidgetItem* Item) {
    BeginUpdating();
    ListViewResources->SelectOnly(Item);
    EndUpdating();
}

// Does nothing when the selected object has no list entry; otherwise it scrolls to the entry and
// makes it current with NoUpdate, which leaves the selection as it is, before the in-place edit
// starts.
void TfrmTouchPanel::RenameSelectedObject() {
    QListWidgetItem* entry = FindListItem(mSelectedObject);
    if (!entry) return;
    ListViewResources->scrollToItem(entry, QAbstractItemView::EnsureVisible);
    ListViewResources->setCurrentItem(entry, QItemSelectionModel::NoUpdate);
    ListViewResources->editItem(entry);
}

// Example: a column 120 wide with a frame of 2 gives 124, so the panel keeps its floor of 140.
void TfrmTouchPanel::FitResourceColumn() {
    PanelObjects->setMinimumWidth(std::max(140, ListViewResources->ColumnWidth() + ListViewResources->frameWidth() * 2));
    // The settings caption is not edited.
    if (QListWidgetItem* entry = FindListItem(GetSettings()))
        if (entry->flags() & Qt::ItemIsEditable) entry->setFlags(entry->flags() & ~Qt::ItemIsEditable);
}

// A linear search over this form's device tool windows; a null device finds none.
TfrmDevicesToolWindow* TfrmTouchPanel::FindDeviceToolWindow(const TTouchPanelDevice* Device) const {
    if (!Device) return nullptr;
    for (TfrmDevicesToolWindow* window : TfrmDevicesToolWindow::WindowsOf(this))
        if (window->GetDevice() == Device) return window;
    return nullptr;
}

// --- new objects and sorting -------------------------------------------------------------

void TfrmTouchPanel::btnNewPageClick() {
    // The new page is selected first; then, only if it differs from the home page and the home
    // page has a background, it gets a static image made from that background.
    TTouchPanelPageBase* page = mTouchPanel->AddNewPage(nullptr, false);
    SelectObject(page);
    // A new page starts with the home page's background.
    auto* added = qobject_cast<TTouchPanelPage*>(page);
    auto* home = qobject_cast<TTouchPanelPage*>(mTouchPanel->GetHomePage());
    if (added && home && added != home)
        if (TTouchPanelStaticImage* background = home->GetBackground()) added->AddNewStaticImage(background);
    // Opens the in-place caption edit on the new object, which SelectObject has just made the
    // selected one.
    RenameSelectedObject();
}

void TfrmTouchPanel::btnNewMacroClick() {
    SelectObject(mTouchPanel->AddNewMacro(nullptr, false));
    RenameSelectedObject();
}

void TfrmTouchPanel::btnNewDeviceClick() {
    SelectObject(mTouchPanel->AddNewDevice(nullptr, false));
    RenameSelectedObject();
}

void TfrmTouchPanel::mnuSortClick() {
    // The document's change report reorders the list.
    mTouchPanel->Sort();
}

// --- selection, renaming, tool windows ------------------------------------------------------

void TfrmTouchPanel::ListViewResourcesClick() {
    // Ignored while a drag is starting or the list is being updated by code.
    if (ListViewResources->BeginningDrag() || IsUpdating()) return;
    QListWidgetItem* entry = ListViewResources->currentItem();
    if (!entry || !entry->isSelected()) return;
    TZDMObject* object = GetZDMObjectFromListItem(entry);
    // Clicking the object that is already selected does nothing.
    if (!object || object == mSelectedObject) return;
    // Pages, macros and settings are always selected; a device only while it has no tool window of
    // its own; any other object is ignored.
    if (qobject_cast<TTouchPanelPage*>(object) || qobject_cast<TTouchPanelMacro*>(object) ||
        qobject_cast<TTouchPanelSettings*>(object))
        SelectObject(object);
    else if (auto* device = qobject_cast<TTouchPanelDevice*>(object); device && !FindDeviceToolWindow(device))
        SelectObject(object);
}

// Calls the click handler only when neither a mouse press nor a drag is pending.
void TfrmTouchPanel::ListViewResourcesSelectItem() {
    if (IsUpdating()) return;
    // Keyboard navigation selects objects; a press or a drag decides itself.
    if (!ListViewResources->PressPending() && !ListViewResources->Dragging()) ListViewResourcesClick();
}

// Only a selected device entry without a tool window opens one; the list gets the focus back
// afterwards.
void TfrmTouchPanel::ListViewResourcesDblClick() {
    if (ListViewResources->BeginningDrag() || IsUpdating()) return;
    QListWidgetItem* entry = ListViewResources->currentItem();
    auto* device = qobject_cast<TTouchPanelDevice*>(GetZDMObjectFromListItem(entry));
    if (!entry || !entry->isSelected() || !device || FindDeviceToolWindow(device)) return;
    // If the device was the selected object, the selection is cleared before its window opens, as
    // btnShowSeparateWindowClick also does.
    if (device == mSelectedObject) SelectObject(nullptr);
    TfrmDevicesToolWindow::ShowDevice(this, device);
    ListViewResources->setFocus();
}

void TfrmTouchPanel::btnShowSeparateWindowClick() {
    TTouchPanelDevice* device = FrameDeviceProperties->GetDevice();
    if (!device) return;
    SelectObject(nullptr);
    TfrmDevicesToolWindow::ShowDevice(this, device);
}

void TfrmTouchPanel::ListViewResourcesEdited(QWidget*) {
    if (IsUpdating()) return;
    QListWidgetItem* entry = ListViewResources->currentItem();
    TZDMObject* object = GetZDMObjectFromListItem(entry);
    // The settings entry is never renamed; FitResourceColumn also takes its editable flag away.
    if (!object || qobject_cast<TTouchPanelSettings*>(object)) return;
    object->SetName(entry->text());
    // The document keeps the name trimmed: the caption shows what it kept.
    BeginUpdating();
    // The entry is looked up again and its caption reset to the name the object kept, under
    // updating so no handler reacts.
    if (QListWidgetItem* again = FindListItem(object)) again->setText(object->GetName());
    EndUpdating();
}

// --- mouse and drag ------------------------------------------------------------------------------

QMimeData* TfrmTouchPanel::ResourceListStartDrag(TResourceList* List) {
    QMimeData* result = nullptr;
    const QList<QListWidgetItem*> selected = List->selectedItems();
    // With several entries selected, only stored objects go into the list drag; the rest are
    // dropped silently, and an empty list drag is later refused by ResourceListDragOver.
    if (selected.size() > 1) {
        auto* drag = new TZDMDragList(List, false);
        for (QListWidgetItem* entry : selected)
            if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(GetZDMObjectFromListItem(entry)))
                drag->ZDMObjects()->Add(stored);
        result = drag;
    } else if (QListWidgetItem* entry = List->currentItem(); entry && GetZDMObjectFromListItem(entry)) {
        auto* drag = new TZDMDragObject(List);
        drag->SetZDMObject(GetZDMObjectFromListItem(entry));
        drag->SetAlwaysShowDragImages(true);
        drag->SetDraggedItem(entry);
        result = drag;
    }
    // Starting a drag leaves the selection as it was.
    SelectListItem(FindListItem(mSelectedObject));
    return result;
}

// Example: on a 320 by 240 display, a 320 by 240 page item is taken, while a 320 by 200 one is
// refused.
bool TfrmTouchPanel::ListTakesForeignObject(const TZDMObject* Object) const {
    if (IsListedKind(Object) || qobject_cast<const TTouchPanelSettings*>(Object)) return true;
    if (qobject_cast<const TModel*>(Object) || qobject_cast<const TTavexCommandGroup*>(Object)) return true;
    // A full-screen page item becomes a page of its own.
    if (auto* item = qobject_cast<const TTouchPanelPageItem*>(Object))
        return item->GetWidth() >= mTouchPanel->GetLogicalDisplayWidth() &&
               item->GetHeight() >= mTouchPanel->GetLogicalDisplayHeight();
    return false;
}

bool TfrmTouchPanel::ResourceListDragOver(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) {
    if (auto* drag = qobject_cast<const TZDMDragList*>(Source)) {
        // An empty list drag is refused, and so is one holding even a single object that is not a
        // page, macro or device.
        if (drag->ZDMObjects()->Count() == 0) return false;
        for (TZDMObject* o : *drag->ZDMObjects())
            if (!IsListedKind(o)) return false;
        return true;
    }
    auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    if (!drag || !drag->ZDMObject()) return false;
    // Inside this list only stored objects move, and only onto a target in the dragged entry's
    // group; no target, or a dragged object with no entry, is also allowed.
    if (drag->Control() == List) {
        if (!qobject_cast<TTouchPanelStoredObject*>(drag->ZDMObject())) return false;
        QListWidgetItem* dragged = List->FindItem(drag->ZDMObject());
        return !Target || !dragged || GetGroupID(Target) == GetGroupID(dragged);
    }
    return ListTakesForeignObject(drag->ZDMObject());
}

void TfrmTouchPanel::ResourceListDragDrop(TResourceList*, const QMimeData* Source, QListWidgetItem* Target) {
    // Only the drag data, the target's object, the cursor in list coordinates and the key
    // modifiers are recorded now; ResourceListDropEffect runs later from the queue.
    mQueuedDrop->Queue(Source, GetZDMObjectFromListItem(Target), ListViewResources->mapFromGlobal(QCursor::pos()),
                       QGuiApplication::keyboardModifiers(), [this](TDropRecord& Drop) { ResourceListDropEffect(Drop); });
}

// Runs after the drag has ended, so it first checks the document; objects held through QPointer
// that were deleted meanwhile come back null and are skipped.
void TfrmTouchPanel::ResourceListDropEffect(TDropRecord& Drop) {
    if (!mTouchPanel) return;
    // A list drop always copies, even when the objects come from this list.
    if (Drop.IsList) {
        // Several objects, from this list or another view: copies.
        QList<TTouchPanelObject*> sources;
        for (const QPointer<TZDMObject>& o : Drop.Objects)
            if (auto* object = qobject_cast<TTouchPanelObject*>(o.data())) sources << object;
        if (!sources.isEmpty()) mTouchPanel->CopyObjects(sources);
        return;
    }
    TZDMObject* object = Drop.Object.data();
    if (!object) return;
    if (Drop.Source == ListViewResources && Drop.Target) {
        // A move inside the list: to the target's place.
        const int from = object->GetIndex();
        int to = Drop.Target->GetIndex();
        if (from < to) --to;
        TZDMObject* owner = object->Owner();
        // The move happens only between siblings in the same child list of the same owner.
        if (from != to && owner && owner == Drop.Target->Owner() &&
            owner->GetChildList(object) == owner->GetChildList(Drop.Target.data()))
            object->Move(to);
        return;
    }
    // A dropped model becomes a new device named after the model's full name, holding that model,
    // and is selected.
    if (auto* model = qobject_cast<TModel*>(object)) {
        TTouchPanelDevice* device = mTouchPanel->AddNewDevice(nullptr, false);
        device->SetName(model->GetFullName());
        device->AddModel(model);
        SelectObject(device);
        return;
    }
    // A full-screen item gets a new page of its own and is placed at the point (-1, -1) rather
    // than at the drop position.
    if (auto* item = qobject_cast<TTouchPanelPageItem*>(object)) {
        auto* page = qobject_cast<TTouchPanelPage*>(mTouchPanel->AddNewPage(nullptr, false));
        if (!page) return;
        SelectObject(page);
        PlaceNewItem(page->AddObject(item), QPoint(-1, -1));
        return;
    }
    // An amplifier command group is taken by the list, but makes nothing.
    if (qobject_cast<TTavexCommandGroup*>(object)) return;
    // Any other stored object is copied; this also covers a drop on empty space in this list,
    // where there is no target.
    if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(object)) mTouchPanel->CopyObject(stored);
}

} // namespace zdm
