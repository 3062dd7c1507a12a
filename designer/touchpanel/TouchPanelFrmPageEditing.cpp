// The touch-panel designer window's page editing: selecting items, moving
// and resizing them on the grid with the mouse (the focus frame is the
// rubber band; the model changes at the release), moving the selection with
// the arrow keys, placing new items, the context menu's entries that add
// items, and deleting, copying and cutting page items.
#include "designer/imagetools/TextImageFrm.h"
#include "designer/touchpanel/TouchPanelFrm.h"

#include "model/Exceptions.h"
#include "model/ZDMUndo.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace zdm {

namespace {

const QPoint NoPoint(-1, -1);

// Every applet container of the configuration's pages.
QList<TTouchPanelAppletContainer*> AllAppletContainers(TTouchPanel* Panel) {
    QList<TTouchPanelAppletContainer*> result;
    for (int i = 0; i < Panel->GetPageCount(); ++i)
        if (auto* page = qobject_cast<TTouchPanelPage*>(Panel->GetPage(i))) {
            QList<TTouchPanelPageItem*> items;
            page->GetAllItemsByClass(&TTouchPanelAppletContainer::staticMetaObject, items);
            for (TTouchPanelPageItem* item : items) result << static_cast<TTouchPanelAppletContainer*>(item);
        }
    return result;
}

} // namespace

// --- grid ----------------------------------------------------------------------------------------

int TfrmTouchPanel::GetGridSize() const { return GridSizeFromText(txtGridSize->text()); }

// The grid size is parsed from the text box on every call, so an edit to the box takes effect at
// the next snap.
int TfrmTouchPanel::SnapToGrid(int Value) const { return SnapToGridValue(Value, GetGridSize()); }

// --- mouse -------------------------------------------------------------------------------------

void TfrmTouchPanel::PageItemMouseDown(QWidget* Control, QMouseEvent* Event) {
    // 1
    const QPoint origin = PageBox->mapToGlobal(QPoint(0, 0));
    // This is read before FocusDesignerControl changes the focused item, so that a shift-click can
    // still add the item that was focused before it.
    TTouchPanelPageItem* previous = GetFocusedItem();
    // 2
    FocusDesignerControl(Control);
    PageBox->setFocus(Qt::MouseFocusReason);
    // 3: the focusing may have scrolled the page box.
    QPoint pos = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        // The focusing may have moved the page box, so the press is shifted by how far its global
        // origin moved. For example, an origin at y=100 before and y=80 after gives -20, so a
        // press at y=15 becomes y=35.
        pos -= PageBox->mapToGlobal(QPoint(0, 0)) - origin;
        // Setting mPageClickPos marks a pending press, which PageItemMouseMove and PageItemMouseUp
        // act on. Only the left button sets it.
        mPageClickPos = pos;
        // Escape aborts the gesture only while a press is pending. EndPendingPress takes the
        // shortcut off again.
        ActionAbortDrag->setShortcut(QKeySequence(Qt::Key_Escape));
    }
    TTouchPanelPageItem* item = GetPageItemOfControl(Control);
    if (Event->modifiers() & Qt::ShiftModifier) {
        // 4
        if (!item) return;
        // With nothing selected and another item focused, a shift-click turns the two into a
        // selection: the old focused item plus the clicked one.
        if (SelectedItems().isEmpty() && previous && previous != item) {
            mSelectedItems << previous;
            if (QWidget* control = GetDesignerControl(previous)) control->update();
        }
        if (!IsItemSelected(item)) {
            mSelectedItems << item;
        } else {
            // Deselecting also drops any pointers that have gone null. The focus frame is then
            // removed, because the clicked item is no longer selected.
            mSelectedItems.removeIf([&](const QPointer<TTouchPanelPageItem>& p) { return !p || p.data() == item; });
            FocusDesignerControl(nullptr);
        }
        Control->update();
    } else if ((!item || !IsItemSelected(item)) && !mSelectedItems.isEmpty()) {
        // 5: a plain press on a selected item keeps the selection to move it.
        mSelectedItems.clear();
        // The repaint clears the selection marks from every item, not just the clicked one.
        PageBox->update();
    }
}

// This handles a press on the empty page area. A plain left press clears both the focus and the
// selection; a shift press keeps them.
void TfrmTouchPanel::PageBoxMouseDown(QMouseEvent* Event) {
    activateWindow();
    PageBox->setFocus(Qt::MouseFocusReason);
    if (Event->button() == Qt::LeftButton && !(Event->modifiers() & Qt::ShiftModifier)) {
        FocusDesignerControl(nullptr);
        mSelectedItems.clear();
        PageBox->update();
    }
}

void TfrmTouchPanel::PageItemMouseMove(QWidget* Control, QMouseEvent* Event) {
    TTouchPanelPageItem* item = GetPageItemOfControl(Control);
    if (!item) return;
    const QPoint pos = Event->position().toPoint();
    // A pending press means the left button went down on an item, and this move continues that
    // gesture.
    if (mPageClickPos != NoPoint) {
        // Lock or Ctrl: the item is dragged onto other views instead.
        if (btnLock->isChecked() || (Event->modifiers() & Qt::ControlModifier)) {
            const QPoint d = pos - mPageClickPos;
            const int threshold = QApplication::startDragDistance();
            // Squared distances avoid a square root. With a threshold of 10, a move of (6,8) gives
            // 100, which is not above 100, so no drag starts yet.
            if (d.x() * d.x() + d.y() * d.y() > threshold * threshold) StartPageItemDrag(Control);
            return;
        }
        // Each move rebuilds the frame from the item's model bounds and the total mouse offset
        // since the press, so the offsets never pile up.
        QRect frame = ShapeFocus->FrameRect();
        const Qt::CursorShape cursor = Control->cursor().shape();
        if (CursorSizesHorizontally(cursor) || CursorSizesVertically(cursor)) {
            // Resize mode: the half the press lay in decides the edge.
            const QRect bounds = item->GetBounds();
            if (CursorSizesHorizontally(cursor)) {
                // The press point is in item coordinates. With width 100 and a press at x=60, the
                // right edge follows the mouse, and the width becomes the snapped value of 100
                // plus the offset, at least 4.
                if (bounds.width() / 2 <= mPageClickPos.x()) {
                    frame.setWidth(std::max(SnapToGrid(bounds.width() + pos.x() - mPageClickPos.x()), 4));
                } else {
                    // The left edge moves while the right edge stays put. For example, left 40,
                    // width 100 and grid 10: a press at x=10 dragged to x=-10 gives left 20 and
                    // width 140-20=120. The left edge never goes below 0.
                    const int left = std::max(SnapToGrid(bounds.left() - (mPageClickPos.x() - pos.x())), 0);
                    frame = QRect(left, frame.top(), bounds.left() + bounds.width() - left, frame.height());
                }
            }
            if (CursorSizesVertically(cursor)) {
                if (bounds.height() / 2 <= mPageClickPos.y()) {
                    frame.setHeight(std::max(SnapToGrid(bounds.height() + pos.y() - mPageClickPos.y()), 4));
                } else {
                    const int top = std::max(SnapToGrid(bounds.top() - (mPageClickPos.y() - pos.y())), 0);
                    frame = QRect(frame.left(), top, frame.width(), bounds.top() + bounds.height() - top);
                }
            }
        } else if (pos != mPageClickPos) {
            // Move mode.
            const QPoint at = item->GetPosition();
            // The new top-left is the model position plus the mouse offset, with each coordinate
            // snapped.
            frame.moveTo(SnapToGrid(at.x() + pos.x() - mPageClickPos.x()), SnapToGrid(at.y() + pos.y() - mPageClickPos.y()));
        }
        // Only the frame shows the gesture; the model changes at the release.
        ShapeFocus->SetFrameRect(frame);
        return;
    }
    // No press pending: an applet container shows which edge a press would resize.
    if (qobject_cast<TTouchPanelAppletContainer*>(item)) {
        // The shape is chosen from the pointer's place within the control's size. The cursor is
        // set only when the shape changes. At press and release this shape decides between
        // resizing and moving.
        const Qt::CursorShape shape = PageItemSizingCursor(pos.x(), pos.y(), Control->width(), Control->height());
        if (Control->cursor().shape() != shape) Control->setCursor(shape);
    }
}

void TfrmTouchPanel::PageItemMouseUp(QWidget* Control, QMouseEvent* Event) {
    // This guard lets the control's final move be skipped if the control is gone after the model
    // change.
    QPointer<QWidget> control(Control);
    TTouchPanelPageItem* item = GetPageItemOfControl(Control);
    if (Event->button() == Qt::LeftButton && mPageClickPos != NoPoint && item) {
        QPointer<TTouchPanelPageItem> guard(item);
        QRect frame = ShapeFocus->FrameRect();
        // An arrow cursor means the frame was moved; any other shape is taken as a resize.
        if (Control->cursor().shape() == Qt::ArrowCursor) {
            // 1: move mode.
            const QPoint delta = frame.topLeft() - item->GetPosition();
            // A click without any movement gives a zero delta and leaves the model untouched.
            if (!delta.isNull()) {
                // With several items selected, the whole selection moves by the offset it can take
                // as a group.
                if (SelectedItems().size() > 1)
                    MoveSelection(delta);
                else
                    item->SetPosition(item->GetPosition() + delta);
            }
            if (guard) frame.moveTo(guard->GetPosition()); // the model may have corrected it
        } else {
            // 2: resize mode.
            item->SetBounds(frame);
            // The frame takes the bounds the item actually ended with, so the band matches the
            // item.
            if (guard) frame = guard->GetBounds();
        }
        ShapeFocus->SetFrameRect(frame);
        // 3
        if (control) control->move(frame.topLeft());
    }
    // 4
    EndPendingPress();
}

// This runs on every release, whatever the button, and also when a drag starts or is aborted. It
// clears the pending press so that later moves only update the cursor.
void TfrmTouchPanel::EndPendingPress() {
    mPageClickPos = NoPoint;
    ActionAbortDrag->setShortcut(QKeySequence());
}

// Escape runs this while a press is pending.
void TfrmTouchPanel::ActionAbortDragExecute() {
    EndPendingPress();
    // The rubber band is dropped: the frame goes back around the item.
    FocusDesignerControl(mFocusedCtrl);
}

void TfrmTouchPanel::PageItemDblClick(QWidget* Control) {
    // After the mouse handling: the item, if it is still shown then.
    QPointer<TTouchPanelPageItem> item(GetPageItemOfControl(Control));
    if (!item) return;
    QMetaObject::invokeMethod(
        this,
        [this, item] {
            // The QPointer is captured by value, so this check sees a deletion that happened while
            // the call was queued.
            platform::Guarded([&] {
                if (item && GetDesignerControl(item)) EditStaticImageText(item);
            });
        },
        Qt::QueuedConnection);
}

void TfrmTouchPanel::EditStaticImageText(TTouchPanelPageItem* Item) {
    auto* image = qobject_cast<TTouchPanelStaticImage*>(Item);
    // Only static images whose image is a text image are edited; every other item is ignored.
    if (!image || !qobject_cast<TTouchPanelTextImage*>(image->GetImage())) return;
    // The item is checked again after Edit returns, before its image is replaced.
    QPointer<TTouchPanelStaticImage> guard(image);
    TfrmTextImage& dialog = TextImageDialog(this);
    TTouchPanelGraphic* result = dialog.Edit(image->GetImage(), mTouchPanel.get(), QString(), false);
    if (guard) guard->SetImage(qobject_cast<TTouchPanelImage*>(result));
}

// --- drag-and-drop from the page ----------------------------------------------------------------

void TfrmTouchPanel::StartPageItemDrag(QWidget* Control) {
    TTouchPanelPageItem* item = GetPageItemOfControl(Control);
    // Clearing the press first keeps later move events from starting a second drag.
    EndPendingPress();
    if (!item) return; // no drag object: the drag is cancelled
    // The dragged object and its control travel in the mime data, which QDrag takes ownership of.
    auto* data = new TZDMDragObject(Control);
    data->SetZDMObject(item);
    data->SetDraggedItem(Control);
    auto* drag = new QDrag(Control);
    drag->setMimeData(data);
    ExecPageItemDrag(drag);
    // The frame goes back around the item.
    FocusDesignerControl(mFocusedCtrl);
}

void TfrmTouchPanel::ExecPageItemDrag(QDrag* Drag) {
    // QDrag::exec blocks until the drop ends, so the focus frame is restored only after the drop.
    Drag->exec(Qt::CopyAction | Qt::MoveAction);
}

// --- moving -------------------------------------------------------------------------------------

void TfrmTouchPanel::MoveSelection(QPoint Delta) {
    TTouchPanelPage* page = GetSelectedPage();
    const QList<TTouchPanelPageItem*> items = SelectedItems();
    if (!page || items.isEmpty()) return;
    {
        // The offset all items can take: a temporary group of their copies,
        // moved without undo or report, then deleted even after an error.
        TUpdateScope update(mTouchPanel.get(), false);
        TTransientChanges undo; // gone again before the scope ends: no change to save
        // The destructor deletes the group however the scope is left, and an error from the delete
        // is logged instead of thrown out of the destructor.
        struct TTemporaryGroup {
            TTouchPanelPageItemGroup* Group = nullptr;
            ~TTemporaryGroup() {
                if (!Group) return;
                try {
                    Group->Delete();
                } catch (const std::exception& e) {
                    platform::OutputDebugString(ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e));
                }
            }
        } temporary;
        temporary.Group = page->AddNewGroup(nullptr);
        for (TTouchPanelPageItem* item : items) temporary.Group->Group(item, false);
        const QPoint p = temporary.Group->GetPosition();
        temporary.Group->SetPosition(p + Delta);
        // Delta becomes the offset the group actually took. For example, a group at x=10 given
        // Delta (-30,0) that SetPosition left at x=0 gives Delta (-10,0).
        Delta = temporary.Group->GetPosition() - p;
    }
    // Only these moves are recorded.
    for (TTouchPanelPageItem* item : items) item->SetPosition(item->GetPosition() + Delta);
}

void TfrmTouchPanel::ActionMoveExecute(QAction* Action) {
    // Arrow-key moves work only in the page designer and only when the lock is off.
    if (mPropertiesPanel != PageDesigner || btnLock->isChecked()) return;
    TTouchPanelPageItem* item = GetFocusedItem();
    const QList<TTouchPanelPageItem*> selected = SelectedItems();
    // The anchor is the focused item, or else the first selected item.
    if (!item && !selected.isEmpty()) item = selected.first();
    if (!item) return;
    const int g = GetGridSize();
    QPoint p = item->GetPosition();
    // Each action shifts one coordinate by one grid size before snapping. Any other action leaves
    // p unchanged, so the move has a zero offset.
    if (Action == ActionMoveLeft) p.setX(SnapToGrid(p.x() - g));
    if (Action == ActionMoveRight) p.setX(SnapToGrid(p.x() + g));
    if (Action == ActionMoveUp) p.setY(SnapToGrid(p.y() - g));
    if (Action == ActionMoveDown) p.setY(SnapToGrid(p.y() + g));
    QPointer<TTouchPanelPageItem> guard(item);
    // The offset worked out for the anchor is applied to the whole selection.
    if (selected.size() > 1)
        MoveSelection(p - item->GetPosition());
    else
        item->SetPosition(p);
    // The frame is redrawn around the anchor, if it still exists.
    if (guard) ShapeFocus->SetFrameRect(guard->GetBounds());
}

// --- placing ------------------------------------------------------------------------------------

void TfrmTouchPanel::PlaceNewItem(TTouchPanelPageItem* Item, QPoint ScreenPoint) {
    if (!Item) return;
    TTouchPanelPage* page = GetSelectedPage();
    if (ScreenPoint != NoPoint) {
        // 1: centred on the point.
        const QPoint p = PageBox->mapFromGlobal(ScreenPoint);
        // The item is centred on the point. For example, a point at (200,150) in the page box with
        // an 80x40 item gives the snapped values of 160 and 130.
        Item->SetPosition(QPoint(SnapToGrid(p.x() - Item->GetWidth() / 2), SnapToGrid(p.y() - Item->GetHeight() / 2)));
    } else if (page) {
        // 2: off any item with the very same bounds, a grid step at a time.
        const int g = GetGridSize();
        const auto coincides = [&] {
            for (int i = 0; i < page->GetItemCount(); ++i)
                if (page->GetItem(i) != Item && page->GetItem(i)->GetBounds() == Item->GetBounds()) return true;
            return false;
        };
        // The item steps diagonally by one grid size until no other item has exactly its bounds.
        // The loop stops if SetPosition leaves it in place, for example with a grid size of 0, so
        // it cannot spin forever.
        while (coincides()) {
            const QPoint before = Item->GetPosition();
            Item->SetPosition(before + QPoint(g, g));
            if (Item->GetPosition() == before) break;
        }
    }
    // 3
    auto* group = qobject_cast<TTouchPanelPageItemGroup*>(Item);
    if (!group) return;
    // A page without a name takes the name of the group placed on it.
    if (page && page->GetName().isEmpty() && !group->GetName().isEmpty()) page->SetName(group->GetName());
    // Only temporary groups are unpacked. Their items become the new selection, and each applet
    // among them gets its information shown and a warning if the same applet object sits in
    // another container.
    if (!group->GetTemporary()) return;
    QList<TTouchPanelPageItem*> items;
    group->Ungroup(items);
    mSelectedItems.clear();
    for (TTouchPanelPageItem* item : items) mSelectedItems << item;
    PageBox->update();
    for (TTouchPanelPageItem* item : items) {
        auto* container = qobject_cast<TTouchPanelAppletContainer*>(item);
        TTouchPanelApplet* applet = container ? container->GetApplet() : nullptr;
        if (!applet) continue;
        ShowAppletSettingsInfo(applet);
        if (AppletUsedElsewhere(applet, container))
            platform::ShowMessageBox(
                QStringLiteral("Note: this applet is already used elsewhere. If you require a new applet of the same "
                               "type, for example with a device selection that differs from the existing applet, "
                               "select 'Convert applet to new instance' from the applet's context menu."),
                QStringLiteral("Applet already exists"), platform::MsgIcon::Information, platform::MB_OK);
    }
}

// This compares applet identity across the containers of all pages. The given container is
// excluded, so a newly placed container does not count itself.
bool TfrmTouchPanel::AppletUsedElsewhere(const TTouchPanelApplet* Applet, const TTouchPanelPageItem* Container) const {
    for (TTouchPanelAppletContainer* other : AllAppletContainers(mTouchPanel.get()))
        if (other != Container && other->GetApplet() == Applet) return true;
    return false;
}

// Nothing is shown when the applet has no settings information.
void TfrmTouchPanel::ShowAppletSettingsInfo(const TTouchPanelApplet* Applet) {
    const QString info = Applet->GetSettingsInfo();
    if (info.isEmpty()) return;
    // A new applet has no name yet: its class's name stands in.
    const QString name = Applet->GetName().isEmpty() ? Applet->GetClass()->GetClassName() : Applet->GetName();
    platform::ShowMessageBox(info, name + QStringLiteral(" applet information"), platform::MsgIcon::Information,
                             platform::MB_OK);
}

void TfrmTouchPanel::PageContextMenu(QPoint ScreenPos) {
    // The click's screen position is kept so that the menu's create entries place the new item
    // there.
    mPopupMenuPoint = ScreenPos;
    PopupMenuEdit->popup(ScreenPos);
}

void TfrmTouchPanel::mnuPopupCreateButtonClick() {
    if (TTouchPanelPage* page = GetSelectedPage()) PlaceNewItem(page->AddNewButton(nullptr), mPopupMenuPoint);
}

void TfrmTouchPanel::mnuPopupCreateVolumeCtrlClick() {
    if (TTouchPanelPage* page = GetSelectedPage()) PlaceNewItem(page->AddNewVolumeCtrl(nullptr), mPopupMenuPoint);
}

void TfrmTouchPanel::mnuPopupCreateTextImageClick() {
    if (!GetSelectedPage()) return;
    TfrmTextImage& dialog = TextImageDialog(this);
    auto* text = qobject_cast<TTouchPanelTextImage*>(dialog.Edit(nullptr, mTouchPanel.get(), QString(), false));
    // The page is fetched again after the dialog, and an item is placed only if the dialog
    // returned a text image and a page is still selected.
    if (TTouchPanelPage* page = GetSelectedPage(); text && page)
        PlaceNewItem(page->AddNewStaticImage(text), mPopupMenuPoint);
}

void TfrmTouchPanel::mnuPopupApplyPropertiesClick() {
    TTouchPanelPageItem* item = GetFocusedItem();
    auto* source = qobject_cast<TTouchPanelPageItem*>(GetClipboardObject());
    // The focused item takes the properties of the page item on the clipboard. This is skipped
    // when the clipboard holds no page item or holds the focused item itself.
    if (item && source && source != item) item->Assign(source);
}

void TfrmTouchPanel::AddApplet(TZDMObjectClass AppletClass) {
    TTouchPanelPage* page = GetSelectedPage();
    if (!AppletClass || !page) return;
    TTouchPanelApplet* applet = mTouchPanel->AddNewApplet(AppletClass, true);
    if (!applet) return;
    // The applet gets the configuration's first font, or a new font when there is none.
    TTouchPanelFont* font = mTouchPanel->GetFontCount() > 0 ? mTouchPanel->GetFont(0) : mTouchPanel->AddNewFont(nullptr, false);
    applet->SetFont(font);
    PlaceNewItem(page->AddNewAppletContainer(applet), mPopupMenuPoint);
    ShowAppletSettingsInfo(applet);
}

void TfrmTouchPanel::CreateObject(TTouchPanelObject* Object) {
    TTouchPanelPage* page = GetSelectedPage();
    // NoPoint selects the placement that steps the item away from any exact overlap, instead of
    // centring it on a point.
    if (Object && page) PlaceNewItem(page->AddObject(Object), NoPoint);
}

// --- edit actions --------------------------------------------------------------------------------

bool TfrmTouchPanel::ProcessDeleteAction() {
    // This returns false and does nothing outside the page designer, when the resource list has
    // the focus, or when CanProcessEditAction refuses. A true result means the delete was handled
    // here.
    if (!CanProcessEditAction() || HasWorkFocus(ListViewResources) || mPropertiesPanel != PageDesigner) return false;
    DeletePageItems();
    return true;
}

void TfrmTouchPanel::DeletePageItems() {
    if (mPropertiesPanel != PageDesigner) return;
    // Each item is checked before its delete, so one that is already gone by the time the loop
    // reaches it is skipped.
    QList<QPointer<TTouchPanelPageItem>> items;
    for (TTouchPanelPageItem* item : SelectedItems()) items << item;
    // With one item or none selected, only the focused item is deleted.
    if (items.size() > 1) {
        for (const QPointer<TTouchPanelPageItem>& item : items)
            if (item) item->Delete();
    } else if (TTouchPanelPageItem* item = GetFocusedItem()) {
        item->Delete();
    }
}

bool TfrmTouchPanel::ProcessCopyAction() {
    if (!CanProcessEditAction() || HasWorkFocus(ListViewResources) || mPropertiesPanel != PageDesigner) return false;
    const QList<TTouchPanelPageItem*> items = SelectedItems();
    if (items.size() > 1) {
        // The items stay on the page: the carrier only refers to them.
        TUndoSuspension undo;
        auto carrier = std::make_unique<TTouchPanelPageItemGroup>(nullptr);
        // The temporary flag is the one PlaceNewItem checks to ungroup a placed group into a
        // selection.
        carrier->SetTemporary(true);
        for (TTouchPanelPageItem* item : items) carrier->Group(item, false);
        carrier->CopyToClipboard();
    } else if (TTouchPanelPageItem* item = GetFocusedItem()) {
        item->CopyToClipboard();
    }
    return true;
}

bool TfrmTouchPanel::ProcessCutAction() {
    if (!CanProcessEditAction() || HasWorkFocus(ListViewResources) || mPropertiesPanel != PageDesigner) return false;
    const QList<TTouchPanelPageItem*> items = SelectedItems();
    if (items.size() > 1) {
        // The items leave the page under undo, whose entries keep them; the
        // carrier never owns them, so freeing it leaves them to undo.
        auto carrier = std::make_unique<TTouchPanelPageItemGroup>(nullptr);
        carrier->SetTemporary(true);
        // Unlike copying, the grouping here is called with true. The carrier is still freed when
        // this scope ends.
        for (TTouchPanelPageItem* item : items) carrier->Group(item, true);
        carrier->CopyToClipboard();
    } else if (TTouchPanelPageItem* item = GetFocusedItem()) {
        // A single cut goes through the focused item, just as a single copy does.
        item->CutToClipboard();
    }
    return true;
}

} // namespace zdm
