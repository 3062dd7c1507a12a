// The display-keypad designer's resource list: keeping it in step with the
// document's change reports, the mouse, drag and drop, new resources, and the
// Edit actions.
#include "designer/displaykeypad/PNDDesigner.h"

#include "designer/imagetools/ImageProperties.h"
#include "designer/macroeditor/MacroEditor.h"
#include "designer/displaykeypad/PNDPageTree.h"
#include "designer/mainwindow/DeviceProperties.h"
#include "designer/mainwindow/MainForm.h"
#include "model/IRDatabase.h"
#include "model/ZDMUndo.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "platform/MessageBox.h"
#include "plugins/core/AppletClasses.h"

#include <QGuiApplication>
#include <algorithm>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace zdm {

namespace {

// Item-data role on each list entry that holds the index of its icon, compared by sync to decide
// whether the icon must be rebuilt.
constexpr int ImageIndexRole = Qt::UserRole + 4;

// Every item of a macro, those inside if-then-else items included.
void ForEachMacroItem(const TZDMObjectList& Items, const std::function<void(TTouchPanelMacroItem*)>& Visit) {
    // Depth-first: an item is visited before the items of its branches; objects that are not macro
    // items are skipped together with anything under them.
    for (TZDMObject* o : Items) {
        auto* item = qobject_cast<TTouchPanelMacroItem*>(o);
        if (!item) continue;
        Visit(item);
        if (auto* branch = qobject_cast<TTouchPanelMacroIfThenElseItem*>(item)) {
            ForEachMacroItem(branch->IfItems(), Visit);
            ForEachMacroItem(branch->ElseItems(), Visit);
        }
    }
}

// The kinds the list shows, takes from other views and pastes.
bool IsListedKind(const TZDMObject* Object) {
    // Used for drags from other views, for drag lists and for pasting into the list.
    return qobject_cast<const TPNDPage*>(Object) || qobject_cast<const TTouchPanelMacro*>(Object) ||
           qobject_cast<const TPNDApplet*>(Object) || qobject_cast<const TTouchPanelDevice*>(Object);
}

} // namespace

// --- change synchronisation ---------------------------------------------------------

int TfrmPNDDesigner::EntryImageIndex(const QListWidgetItem* Item) {
    // Gives -1 for a null entry; an entry without the role gives 0.
    return Item ? Item->data(ImageIndexRole).toInt() : -1;
}

// Keeps the list and the open panels in step with the document's modified objects. Every entry and
// device tool window starts out stale and is struck off once its object is found; panels showing
// modified objects are refreshed, change flags are cleared, whatever stayed stale is deleted or
// closed, and the list is resorted when needed. A refresh already running or a missing document
// does nothing.
void TfrmPNDDesigner::RefreshResources() {
    if (IsUpdating() || !mPND) return;
    TUpdating updating(this);

    QList<QListWidgetItem*> staleItems = ListViewResources->ObjectItems();
    QList<TfrmDevicesToolWindow*> staleWindows = TfrmDevicesToolWindow::WindowsOf(this);
    const std::unique_ptr<TZDMObjectList> modified = mPND->GetModifiedObjects();
    bool imagesChanged = false;
    for (TZDMObject* o : *modified)
        if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(o)) imagesChanged = !graphic->Added();

    bool listUpdating = false;
    bool resort = false;
    // Painting is switched off only at the first real change and switched back on at the end.
    const auto beginListUpdate = [&] {
        if (!listUpdating) ListViewResources->setUpdatesEnabled(false);
        listUpdating = true;
    };
    // The object's position within its group, as the list shows it.
    const auto positionInGroup = [&](QListWidgetItem* Entry) {
        int position = 0;
        for (int row = 0; row < ListViewResources->row(Entry); ++row) {
            QListWidgetItem* other = ListViewResources->item(row);
            if (!TResourceList::IsHeader(other) && GetGroupID(other) == GetGroupID(Entry)) ++position;
        }
        return position;
    };
    const auto sync = [&](TTouchPanelStoredObject* Object, int Group) {
        const QString name = Object->GetName();
        const int image = GetImageIndex(Object);
        // A new object gets its entry at once, never looked up.
        QListWidgetItem* entry = Object->Added() ? nullptr : ListViewResources->FindItem(Object);
        if (entry) {
            staleItems.removeOne(entry);
            if (entry->text() != name) {
                beginListUpdate();
                entry->setText(name);
            }
            if (entry->data(ImageIndexRole).toInt() != image) {
                beginListUpdate();
                entry->setData(ImageIndexRole, image);
                entry->setIcon(mImageListObjects.Icon(image));
            }
            if (positionInGroup(entry) != Object->GetIndex()) resort = true;
        } else {
            beginListUpdate();
            entry = ListViewResources->AddItem(Object, name, mImageListObjects.Icon(image), Group);
            entry->setData(ImageIndexRole, image);
            // The settings object keeps its caption.
            if (Group == ExtrasGroup) entry->setFlags(entry->flags() & ~Qt::ItemIsEditable);
            entry->setSelected(Object == mSelectedObject);
            resort = true;
        }
    };
    // True when User references any modified object, so a page using a changed macro is shown
    // again.
    const auto referencesModified = [&](const TTouchPanelObject* User) {
        for (TZDMObject* o : *modified)
            if (auto* object = qobject_cast<TTouchPanelObject*>(o); object && User->GetReferenceCount(object) > 0)
                return true;
        return false;
    };
    // Handlers that refill panels run outside the update bracket of the list.
    const auto outside = [&](const std::function<void()>& Call) {
        // The count is lowered so IsUpdating is false while Call runs, then raised again.
        --mUpdating;
        platform::Guarded(Call);
        ++mUpdating;
    };

    // A changed item (its caption, say) is no change of its page's own
    // fields; the page tree shows the items of linked pages too.
    bool itemsModified = false;
    // Stops at the first modified item of any page.
    for (int i = 0; i < mPND->GetPageCount() && !itemsModified; ++i)
        if (auto* page = qobject_cast<TPNDPage*>(mPND->GetPage(i)))
            for (int j = 0; j < page->GetItemCount() && !itemsModified; ++j)
                itemsModified = page->GetItem(j)->GetModified();
    for (int i = 0; i < mPND->GetPageCount(); ++i) {
        auto* page = qobject_cast<TPNDPage*>(mPND->GetPage(i));
        if (!page) continue;
        sync(page, PagesGroup);
        // The page designer is refilled when the shown page itself changed, an item of any page
        // changed, or something the page references changed.
        if (mPropertiesPanel == PageDesigner && page == mSelectedObject &&
            (page->GetModified() || itemsModified || referencesModified(page)))
            outside([this] { ShowPageDesigner(); });
    }
    // Flags are cleared only after every page was checked, so no page misses a change made visible
    // by another.
    for (int i = 0; i < mPND->GetPageCount(); ++i) {
        auto* page = qobject_cast<TPNDPage*>(mPND->GetPage(i));
        if (!page) continue;
        for (int j = 0; j < page->GetItemCount(); ++j) page->GetItem(j)->ClearChangeFlags();
        page->ClearChangeFlags();
    }

    TTouchPanelMacroFlags* flags = mPND->GetMacroFlags();
    for (int i = 0; i < mPND->GetMacroCount(); ++i) {
        TTouchPanelMacro* macro = mPND->GetMacro(i);
        sync(macro, MacrosGroup);
        if (mPropertiesPanel == MacroProperties && macro == mSelectedObject) {
            // The shown macro marks which of its users changed; when the macro flags changed,
            // every control-flow item counts as modified so the editor shows them again.
            for (TZDMObject* o : *modified)
                if (auto* object = qobject_cast<TTouchPanelObject*>(o)) macro->SetUsersModified(object);
            const bool flagsModified = flags && flags->GetModified();
            bool itemsModified = false;
            ForEachMacroItem(macro->Items(), [&](TTouchPanelMacroItem* Item) {
                if (flagsModified && qobject_cast<TTouchPanelMacroControlFlowItem*>(Item)) Item->SetModified(true);
                itemsModified = itemsModified || Item->GetModified();
            });
            if (macro->GetModified() || flagsModified || itemsModified) FrameMacroEditor->UpdateDesigner();
            // The macro flags are only cleared here, while a macro is shown in the editor.
            if (flags) flags->ClearChangeFlags();
        }
        macro->ClearChangeFlags();
    }

    for (int i = 0; i < mPND->GetAppletCount(); ++i) {
        auto* applet = qobject_cast<TPNDApplet*>(mPND->GetApplet(i));
        if (!applet) continue;
        sync(applet, AppletsGroup);
        if (mPropertiesPanel == AppletProperties && mAppletPropertyEditor) mAppletPropertyEditor->Refresh();
        applet->ClearChangeFlags();
    }

    for (int i = 0; i < mPND->GetDeviceCount(); ++i) {
        TTouchPanelDevice* device = mPND->GetDevice(i);
        sync(device, DevicesGroup);
        if (mPropertiesPanel == DeviceProperties && FrameDeviceEditor->GetDevice() == device)
            FrameDeviceEditor->UpdateProperties();
        // Each device's open tool window is updated once and struck off; windows still left
        // afterwards belong to devices no longer in the document and are closed.
        const auto shown = std::find_if(staleWindows.begin(), staleWindows.end(),
                                        [&](TfrmDevicesToolWindow* Window) { return Window->GetDevice() == device; });
        if (shown != staleWindows.end()) {
            (*shown)->UpdateProperties();
            staleWindows.erase(shown);
        }
        device->ClearChangeFlags();
    }

    TTouchPanelSettings* settings = mPND->GetSettings();
    if (settings) {
        sync(settings, ExtrasGroup);
        // A changed font counts as a change of the settings, so the settings panel is refreshed
        // below.
        if (auto* pnd = qobject_cast<TPNDSettings*>(settings); pnd && pnd->GetFont() && pnd->GetFont()->GetModified())
            settings->SetModified(true);
    }

    // Its flags are cleared before the selection moves away from the removed object.
    if (mSelectedObject && mSelectedObject->Removed()) {
        mSelectedObject->ClearChangeFlags();
        outside([this] { SelectedObjectGone(); });
    }

    if (settings && settings->GetModified() && mPropertiesPanel == Settings) outside([this] { UpdateSettingsPanel(); });
    if (mPropertiesPanel == ImageProperties) {
        auto* image = qobject_cast<TTouchPanelImage*>(mSelectedObject.data());
        if (image && image->GetModified()) FrameImageProperties->UpdateProperties();
    }
    // Image changes that were not plain additions are passed to the main window.
    if (imagesChanged && TfrmMain::frmMain) TfrmMain::frmMain->ProjectImagesUpdate();

    // Flags of every reported object are cleared, so the next refresh starts from new changes
    // only.
    for (TZDMObject* o : *modified) o->ClearChangeFlags();
    if (settings) settings->ClearChangeFlags();

    for (QListWidgetItem* entry : staleItems) {
        beginListUpdate();
        // The entry's object may be gone: its address is compared, never used.
        if (mSelectedObject &&
            entry->data(ZDMObjectRole).value<QObject*>() == static_cast<QObject*>(mSelectedObject.data()))
            outside([this] { SelectedObjectGone(); });
        // Entries left over belong to objects no longer in the document.
        ListViewResources->DeleteItem(entry);
    }
    for (TfrmDevicesToolWindow* window : staleWindows) window->close();

    UpdateColumnWidth();
    // Sorting is needed after additions, removals or a changed order within a group.
    if (resort || !staleItems.isEmpty()) ListViewResources->SortItems();
    if (listUpdating) ListViewResources->setUpdatesEnabled(true);

    // Each refresh starts the timer's countdown again and records in its Tag property whether
    // images changed.
    TimerUpdate->stop();
    TimerUpdate->setProperty("Tag", imagesChanged ? 1 : 0);
    TimerUpdate->start();
}

void TfrmPNDDesigner::SelectedObjectGone() {
    // Undoing a new page must not leave an empty page designer behind.
    TTouchPanelPageBase* home = nullptr;
    // Outside the page designer, or when not undoing or redoing, the selection is simply cleared.
    if (mPropertiesPanel == PageDesigner && (Undo->Undoing() || Redo->Undoing())) home = mPND->GetHomePage();
    SelectObject(home && home != mSelectedObject && !home->Removed() ? home : nullptr);
}

void TfrmPNDDesigner::UpdateColumnWidth() {
    // The panel keeps at least 140 pixels and grows to fit the list's column and frame.
    PanelObjects->setMinimumWidth(std::max(140, ListViewResources->ColumnWidth() + ListViewResources->frameWidth() * 2));
}

// --- mouse and keyboard ---------------------------------------------------------------

void TfrmPNDDesigner::ListViewResourcesClick() {
    // Ignored while a drag is starting; only a selected entry whose object is not already selected
    // changes the selection.
    if (ListViewResources->BeginningDrag()) return;
    QListWidgetItem* entry = ListViewResources->currentItem();
    if (!entry || !entry->isSelected()) return;
    TZDMObject* object = GetZDMObjectFromListItem(entry);
    if (!object || object == mSelectedObject) return;
    // A device with its own tool window is edited there.
    if (auto* device = qobject_cast<TTouchPanelDevice*>(object))
        for (TfrmDevicesToolWindow* window : TfrmDevicesToolWindow::WindowsOf(this))
            if (window->GetDevice() == device) return;
    SelectObject(object);
}

void TfrmPNDDesigner::ListViewResourcesSelectItem() {
    if (IsUpdating()) return;
    // Keyboard selection changes go to the click handler; mouse presses and drags are left to the
    // click and drag handling.
    if (!ListViewResources->PressPending() && !ListViewResources->Dragging()) ListViewResourcesClick();
}

// A double-clicked device opens in a tool window unless one is already open for it.
void TfrmPNDDesigner::ListViewResourcesDblClick() {
    if (ListViewResources->BeginningDrag()) return;
    auto* device = qobject_cast<TTouchPanelDevice*>(GetZDMObjectFromListItem(ListViewResources->currentItem()));
    if (!device) return;
    for (TfrmDevicesToolWindow* window : TfrmDevicesToolWindow::WindowsOf(this))
        if (window->GetDevice() == device) return;
    // A device selected in the properties panel is deselected first, so it is not edited in two
    // places.
    if (device == mSelectedObject) SelectObject(nullptr);
    ShowDeviceToolWindow(device);
    ListViewResources->setFocus();
}

void TfrmPNDDesigner::ShowDeviceToolWindow(TTouchPanelDevice* Device) {
    if (Device) TfrmDevicesToolWindow::ShowDevice(this, Device);
}

void TfrmPNDDesigner::ListViewResourcesEdited(QListWidgetItem* Item) {
    if (IsUpdating()) return;
    TZDMObject* object = GetZDMObjectFromListItem(Item);
    // The settings object keeps its caption.
    if (!object || qobject_cast<TTouchPanelSettings*>(object)) return;
    object->SetName(Item->text());
    // The item shows the name as the document keeps it.
    TUpdating updating(this);
    // The row check skips the entry if the rename's refresh removed it.
    if (ListViewResources->row(Item) >= 0) Item->setText(object->GetName());
}

// --- drag and drop ---------------------------------------------------------------------

QMimeData* TfrmPNDDesigner::ResourceListStartDrag(TResourceList* List) {
    // Only stored objects are dragged; one gives a single drag object with drag images, several a
    // drag list.
    QList<TZDMObject*> objects;
    for (QListWidgetItem* entry : List->selectedItems())
        if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(GetZDMObjectFromListItem(entry))) objects << stored;
    if (objects.isEmpty()) return nullptr;
    if (objects.size() > 1) {
        auto* drag = new TZDMDragList(List, false);
        for (TZDMObject* o : objects) drag->ZDMObjects()->Add(o);
        return drag;
    }
    auto* drag = new TZDMDragObject(List);
    drag->SetZDMObject(objects.first());
    drag->SetAlwaysShowDragImages(true);
    return drag;
}

bool TfrmPNDDesigner::ResourceListDragOver(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) {
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Source)) {
        TZDMObject* object = drag->ZDMObject();
        // From other views: listed kinds, settings, models and command groups.
        if (drag->Control() != List)
            return IsListedKind(object) || qobject_cast<TTouchPanelSettings*>(object) || qobject_cast<TModel*>(object) ||
                   qobject_cast<TTavexCommandGroup*>(object);
        if (!qobject_cast<TTouchPanelStoredObject*>(object)) return false;
        // Within the list only reordering inside one group is allowed; empty space is accepted.
        return !Target || GetGroupID(Target) == GetGroupID(List->FindItem(object));
    }
    if (auto* drag = qobject_cast<const TZDMDragList*>(Source)) {
        if (drag->ZDMObjects()->Count() == 0) return false;
        for (TZDMObject* o : *drag->ZDMObjects())
            if (!IsListedKind(o)) return false;
        return true;
    }
    return false;
}

void TfrmPNDDesigner::ResourceListDragDrop(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) {
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Source)) {
        TZDMObject* object = drag->ZDMObject();
        if (drag->Control() == List) {
            const TZDMObject* target = GetZDMObjectFromListItem(Target);
            if (!target || target == object || !object) return;
            // Within one group only: the drag-over rule, checked again.
            if (GetGroupID(Target) != GetGroupID(List->FindItem(object))) return;
            // Example: index 2 dropped on index 5 moves to 4, since its removal shifts the later
            // ones up.
            int index = target->GetIndex();
            if (index > object->GetIndex()) --index;
            object->Move(index);
            return;
        }
        // A model becomes a new device named after it, holding the model.
        if (auto* model = qobject_cast<TModel*>(object)) {
            TTouchPanelDevice* device = mPND->AddNewDevice(nullptr, false);
            device->SetName(model->GetFullName());
            device->AddModel(model);
            SelectObject(device);
            return;
        }
        // A document keeps one settings object: dropped settings are taken
        // over into it (a copy beside it would be a second, conflicting one).
        if (auto* settings = qobject_cast<TTouchPanelSettings*>(object); settings && mPND->GetSettings()) {
            mPND->GetSettings()->Assign(settings);
            return;
        }
        // A command group (and anything else) changes nothing.
        if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(object)) mPND->CopyObject(stored);
        return;
    }
    if (auto* drag = qobject_cast<const TZDMDragList*>(Source)) {
        QList<TTouchPanelObject*> sources;
        for (TZDMObject* o : *drag->ZDMObjects())
            if (auto* object = qobject_cast<TTouchPanelObject*>(o)) sources << object;
        // A dropped list is copied object by object into the document.
        mPND->CopyObjects(sources);
    }
}

// --- new resources ------------------------------------------------------------------------

void TfrmPNDDesigner::ShowNewResource(TTouchPanelStoredObject* Object, bool EditCaption) {
    // Selects the new object, scrolls to its entry and, when asked, opens its caption for editing;
    // a null object does nothing.
    if (!Object) return;
    SelectObject(Object);
    if (QListWidgetItem* entry = ListViewResources->FindItem(Object)) {
        ListViewResources->scrollToItem(entry);
        if (EditCaption) ListViewResources->editItem(entry);
    }
}

void TfrmPNDDesigner::btnNewPageClick() {
    ShowNewResource(mPND->AddNewPage(nullptr, false), true);
}

void TfrmPNDDesigner::btnNewMacroClick() {
    ShowNewResource(mPND->AddNewMacro(nullptr, false), true);
}

void TfrmPNDDesigner::btnNewDeviceClick() {
    ShowNewResource(mPND->AddNewDevice(nullptr, false), true);
}

void TfrmPNDDesigner::btnNewAppletClick() {
    // The applet menu opens just below its button.
    NewAppletMenu->popup(btnNewApplet->mapToGlobal(QPoint(0, btnNewApplet->height())));
}

void TfrmPNDDesigner::NewAppletClick(int Tag) {
    // Tag indexes the applet classes; an out-of-range tag does nothing.
    if (Tag < 0 || Tag >= mAppletClasses.size()) return;
    TTouchPanelApplet* applet = mPND->AddNewApplet(mAppletClasses[Tag], true);
    ShowAppletInformation(applet);
    ShowNewResource(applet, true);
}

void TfrmPNDDesigner::ShowAppletInformation(TTouchPanelApplet* Applet) {
    if (!Applet) return;
    const QString info = Applet->GetSettingsInfo();
    // A new applet has no name yet: its class's name stands in.
    const QString name = Applet->GetName().isEmpty() ? Applet->GetClass()->GetClassName() : Applet->GetName();
    // Information is shown only when the applet supplies any.
    if (!info.isEmpty())
        platform::ShowMessageBox(info, name + QStringLiteral(" applet information"),
                                 platform::MsgIcon::Information, platform::MB_OK);
}

void TfrmPNDDesigner::mnuPopupSortResourcesClick() {
    mPND->Sort();
}

// --- edit actions ----------------------------------------------------------------------------

bool TfrmPNDDesigner::ListHasFocus() const {
    return HasWorkFocus(ListViewResources);
}

bool TfrmPNDDesigner::TreeHasFocus() const {
    // Tree focus counts only while the page designer is shown.
    return mPropertiesPanel == PageDesigner && HasWorkFocus(TreeViewPageItems);
}

TPNDSettings* TfrmPNDDesigner::BackgroundSettings() const {
    // Settings are given only while the Edit popup acts on the background image.
    return mEditPopupOnBackground ? mPND->GetPNDSettings() : nullptr;
}

// List focus needs a selected entry whose object is not read-only; tree focus needs an item or
// command node; otherwise the background must have an image.
bool TfrmPNDDesigner::CanProcessEditAction() {
    if (ListHasFocus()) {
        QListWidgetItem* entry = ListViewResources->currentItem();
        const TZDMObject* object = GetZDMObjectFromListItem(entry);
        return object && entry->isSelected() && !object->IsReadOnly();
    }
    if (TreeHasFocus()) {
        TPageItemNode* node = TreeViewPageItems->SelectedPageNode();
        return node && (node->GetNodeType() == ItemNode || node->GetNodeType() == CommandNode);
    }
    TPNDSettings* settings = BackgroundSettings();
    return settings && settings->GetBackgroundImage();
}

// The clipboard's object must suit whatever has focus: a listed kind for the list, a placeable
// object for the selected node, an image for the background.
bool TfrmPNDDesigner::CanProcessPasteAction() {
    TZDMObject* clip = GetClipboardObject();
    if (ListHasFocus()) return IsListedKind(clip);
    if (TreeHasFocus()) return CanPlace(clip, TreeViewPageItems->SelectedPageNode());
    return BackgroundSettings() && qobject_cast<TTouchPanelImage*>(clip);
}

bool TfrmPNDDesigner::ProcessDeleteAction() {
    // Resources of the list are deleted by the main window's own handling.
    if (ListHasFocus() || !CanProcessEditAction()) return false;
    if (TreeHasFocus()) {
        DeleteAtNode(TreeViewPageItems->SelectedPageNode());
        return true;
    }
    // CanProcessEditAction has made sure the settings exist and hold an image.
    TPNDSettings* settings = BackgroundSettings();
    settings->SetBackgroundImage(nullptr);
    return true;
}

bool TfrmPNDDesigner::ProcessCutAction() {
    if (ListHasFocus() || !CanProcessEditAction()) return false;
    if (TreeHasFocus()) {
        TPageItemNode* node = TreeViewPageItems->SelectedPageNode();
        // The command is copied before its node's object is removed.
        if (TTouchPanelStoredObject* command = node->GetCommandObject()) command->CopyToClipboard();
        DeleteAtNode(node);
        return true;
    }
    BackgroundSettings()->GetBackgroundImage()->CutToClipboard();
    return true;
}

bool TfrmPNDDesigner::ProcessCopyAction() {
    if (ListHasFocus() || !CanProcessEditAction()) return false;
    if (TreeHasFocus()) {
        // The tree branch of CanProcessEditAction has made sure a node is selected.
        if (TTouchPanelStoredObject* command = TreeViewPageItems->SelectedPageNode()->GetCommandObject())
            command->CopyToClipboard();
        return true;
    }
    BackgroundSettings()->GetBackgroundImage()->CopyToClipboard();
    return true;
}

bool TfrmPNDDesigner::ProcessPasteAction() {
    if (!CanProcessPasteAction()) return false;
    TZDMObject* clip = GetClipboardObject();
    if (ListHasFocus()) {
        TTouchPanelStoredObject* added = nullptr;
        bool editCaption = true;
        // Each listed kind is added as a copy; devices skip caption editing and applets show their
        // information.
        if (auto* page = qobject_cast<TPNDPage*>(clip)) {
            added = mPND->AddNewPage(page, false);
        } else if (auto* macro = qobject_cast<TTouchPanelMacro*>(clip)) {
            added = mPND->AddNewMacro(macro, false);
        } else if (auto* device = qobject_cast<TTouchPanelDevice*>(clip)) {
            added = mPND->AddNewDevice(device, false);
            editCaption = false;
        } else if (auto* applet = qobject_cast<TPNDApplet*>(clip)) {
            TTouchPanelApplet* copy = mPND->AddNewApplet(applet, false);
            ShowAppletInformation(copy);
            added = copy;
        }
        ShowNewResource(added, editCaption);
        return true;
    }
    if (TreeHasFocus()) {
        InsertCommand(clip, TreeViewPageItems->SelectedPageNode());
        return true;
    }
    // CanProcessPasteAction has made sure the clipboard holds an image.
    AssignBackgroundImage(qobject_cast<TTouchPanelImage*>(clip));
    return true;
}

} // namespace zdm
