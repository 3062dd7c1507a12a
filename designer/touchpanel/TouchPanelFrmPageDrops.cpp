// Drags over and drops on the page shown in the page designer and on its
// items: what each kind of object does on each kind of target, the drop
// menus that let the user choose where a dropped object goes (opened with
// popup from the queued effect, never inside the drag), and the calls of the
// add-device and add-command assistants.
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "model/CommandObjects.h"
#include "model/IRStream.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSound.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <memory>

namespace zdm {

namespace {
// Passed to PlaceNewItem when an item is added without a drop position.
const QPoint NoDropPoint(-1, -1);

// The tag goes into the action's data, where the click handlers read it back.
QAction* AddDropItem(QMenu* Menu, const char* Name, const QString& Caption, int Tag) {
    QAction* item = Menu->addAction(Caption);
    item->setObjectName(QString::fromLatin1(Name));
    item->setData(Tag);
    return item;
}

// Whether Item still stands on Page (directly or in a group).
bool StillOnPage(const TTouchPanelPage* Page, const TTouchPanelPageItem* Item) {
    // True when the page finds a list holding the item; false for a null page or item.
    return Page && Item && Page->FindListOf(Item);
}
} // namespace

// Creates the three drop menus once. Their handlers act on mDraggedObject and mDropTarget, which
// the Show…Menu methods set just before a popup.
void TfrmTouchPanel::BuildPageDropMenus() {
    PopupMenuButtonImage = new QMenu(this);
    PopupMenuButtonImage->setObjectName(QStringLiteral("PopupMenuButtonImage"));
    const struct {
        const char* Name;
        const char* Caption;
    } images[] = {{"mnuUnpressedImage", "Unpressed image"},
                  {"mnuUnpressedActiveImage", "Unpressed/active image"},
                  {"mnuPressedImage", "Pressed image"},
                  {"mnuOverlayImage", "Overlay image"},
                  {"mnuOverlayActiveImage", "Overlay/active image"}};
    // The image tags are ort_UnpressedImage plus 0 to 4. mnuButtonReferenceClick treats any
    // reference from ort_UnpressedImage to ort_OverlayActiveImage as an image slot.
    for (int tag = 0; tag < 5; ++tag) {
        QAction* item = AddDropItem(PopupMenuButtonImage, images[tag].Name, QString::fromLatin1(images[tag].Caption),
                                    ort_UnpressedImage + tag);
        connect(item, &QAction::triggered, this,
                platform::Guard([this, item] { mnuButtonReferenceClick(item->data().toInt()); }));
    }
    PopupMenuButtonCommand = new QMenu(this);
    PopupMenuButtonCommand->setObjectName(QStringLiteral("PopupMenuButtonCommand"));
    const struct {
        const char* Name;
        const char* Caption;
        int Reference;
    } actions[] = {{"mnuShortPressAction", "Short press / primary action", ort_ShortPress},
                   {"mnuLongPressAction", "Long press action", ort_LongPress},
                   {"mnuReleaseAction", "Release action", ort_Release}};
    // Each action item carries its button reference. ShowDropOnButtonMenu may give it a sub-menu.
    for (const auto& a : actions) {
        QAction* item = AddDropItem(PopupMenuButtonCommand, a.Name, QString::fromLatin1(a.Caption), a.Reference);
        // An item with sub-items has no click of its own.
        connect(item, &QAction::triggered, this, platform::Guard([this, item] {
                    if (!item->menu()) mnuButtonReferenceClick(item->data().toInt());
                }));
    }
    PopupMenuVolCtrlImage = new QMenu(this);
    PopupMenuVolCtrlImage->setObjectName(QStringLiteral("PopupMenuVolCtrlImage"));
    // Tag 0 is the frame and tag 1 the slider, the values mnuVolCtrlImageClick expects.
    for (int tag = 0; tag < 2; ++tag) {
        QAction* item = AddDropItem(PopupMenuVolCtrlImage, tag == 0 ? "mnuFrameImage" : "mnuSliderImage",
                                    tag == 0 ? QStringLiteral("Frame image") : QStringLiteral("Slider/digit image"),
                                    tag);
        connect(item, &QAction::triggered, this, platform::Guard([this, tag] { mnuVolCtrlImageClick(tag); }));
    }
}

// --- drag over and drop ---------------------------------------------------------------------------

bool TfrmTouchPanel::PageDragOver(QWidget* Control, const QMimeData* Data) {
    // Drags are taken only in the page designer while a page is selected.
    if (mPropertiesPanel != PageDesigner || !GetSelectedPage()) return false;
    if (auto* list = qobject_cast<const TZDMDragList*>(Data)) {
        // IR codes of the library only (a macro of them on a button).
        if (!list->ZDMObjects() || list->ZDMObjects()->Count() == 0) return false;
        for (int i = 0; i < list->ZDMObjects()->Count(); ++i)
            if (!qobject_cast<TIRStream*>(list->ZDMObjects()->Get(i))) return false;
        return true;
    }
    auto* drag = qobject_cast<const TZDMDragObject*>(Data);
    if (!drag) return false;
    // A null Control means the page itself. A control that maps to no item refuses the drag.
    TTouchPanelPageItem* target = Control ? GetPageItemOfControl(Control) : nullptr;
    if (Control && !target) return false;
    const bool accept = CanDrop(drag->ZDMObject(), target, false);
    // The frame shows the item the drop lands on; an item dragged over a
    // button or a volume box lands beside it, on the page.
    if (accept && Control &&
        !(qobject_cast<TTouchPanelPageItem*>(drag->ZDMObject()) && qobject_cast<TTouchPanelZonedPageItem*>(target)))
        UpdateFocusShapes(Control);
    return accept;
}

// Does nothing when leaving the focused control, whose frame is already shown.
void TfrmTouchPanel::PageDragLeave(QWidget* Control) {
    // The frame goes back to the item that has the designer focus.
    if (Control && Control != mFocusedCtrl) UpdateFocusShapes(mFocusedCtrl);
}

// Only queues the drop; PageDropEffect runs later from the queue, so menus open outside the drag.
void TfrmTouchPanel::PageDragDrop(QWidget* Control, const QMimeData* Data, QPoint ScreenPoint,
                                  Qt::KeyboardModifiers Modifiers) {
    TTouchPanelPageItem* target = Control ? GetPageItemOfControl(Control) : nullptr;
    if (Control && !target) return;
    mQueuedDrop->Queue(Data, target, ScreenPoint, Modifiers,
                       [this, onItem = Control != nullptr, page = QPointer<TTouchPanelPage>(GetSelectedPage())](
                           TDropRecord& Drop) {
                           // The page shown then, still shown, and the item still there.
                           if (!page || page != GetSelectedPage() || mPropertiesPanel != PageDesigner) return;
                           // The item dropped on was deleted before the queued effect ran.
                           if (onItem && !Drop.Target) return;
                           PageDropEffect(Drop, onItem);
                       });
}

// Every condition is checked again because the document and the view may have changed between the
// drop and now.
void TfrmTouchPanel::PageDropEffect(TDropRecord& Drop, bool OnItem) {
    TTouchPanelPage* page = GetSelectedPage();
    if (!page) return;
    auto* target = qobject_cast<TTouchPanelPageItem*>(Drop.Target.data());
    if (OnItem && !StillOnPage(page, target)) return;
    // The dragged object went meanwhile.
    if (!Drop.IsList && (!Drop.Object || !StoredInDocument(Drop.Object))) return;
    // The designer may have changed since the drag passed over the target.
    if (!Drop.IsList && !CanDrop(Drop.Object, target, false)) return;
    // The target takes the designer focus, the page box the keyboard focus.
    FocusDesignerControl(target ? GetDesignerControl(target) : PageBox);
    PageBox->setFocus(Qt::OtherFocusReason);
    auto* button = qobject_cast<TTouchPanelButton*>(target);
    const QPoint point = Drop.Point;

    // Only IR streams survive the filter. The macro built from them replaces the button's short
    // press action without a menu.
    if (Drop.IsList) {
        if (!button) return;
        QList<TCommandObject*> streams;
        for (const QPointer<TZDMObject>& o : Drop.Objects)
            if (auto* stream = qobject_cast<TIRStream*>(o.data())) streams << stream;
        if (TTouchPanelMacro* macro = MacroOfCommands(streams)) {
            button->SetObjectReference(ort_ShortPress, macro);
            WarnPageSelectionAction(macro, button);
        }
        return;
    }

    TZDMObject* object = Drop.Object;
    // A library command becomes a wrapper of this configuration first. A refused or failed add
    // drops nothing.
    if (auto* command = qobject_cast<TCommandObject*>(object)) {
        if (!CanAddCommand(command)) return;
        object = mTouchPanel->AddCommandObject(command, false);
        if (!object) return;
    }
    // Objects of another document, a gallery or a drag copy: this document's own.
    if (qobject_cast<TTouchPanelStoredObject*>(object)) object = LocalActionObject(object);
    if (!object) return;

    // On the page or a static image, only a single image becomes a new static image; other
    // graphics are ignored there. On a button a left drop fills the unpressed image, or the
    // overlay when an unpressed image exists. A right drop asks through a menu.
    if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(object)) {
        if (!target || qobject_cast<TTouchPanelStaticImage*>(target)) {
            if (auto* image = qobject_cast<TTouchPanelImage*>(graphic))
                PlaceNewItem(page->AddNewStaticImage(image), point);
        } else if (button) {
            if (Drop.RightButton)
                ShowButtonImageMenu(graphic, button, point);
            else
                button->SetImageReference(button->GetImageReference(ort_UnpressedImage) ? ort_OverlayImage
                                                                                          : ort_UnpressedImage,
                                          graphic);
        } else if (auto* volume = qobject_cast<TTouchPanelVolumeCtrl*>(target)) {
            ShowVolCtrlImageMenu(graphic, volume, point);
        } else if (auto* container = qobject_cast<TTouchPanelAppletContainer*>(target)) {
            if (container->GetApplet()) container->PerformDrop(graphic);
        }
        return;
    }
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(object);
    auto* macro = qobject_cast<TTouchPanelMacro*>(object);
    auto* shownPage = qobject_cast<TTouchPanelPageBase*>(object);
    // Commands, macros and pages dropped on a button become its action.
    if (button && (wrapper || macro || shownPage)) {
        GiveButtonAction(static_cast<TTouchPanelStoredObject*>(object), button, point);
        return;
    }
    // Away from a button a command needs the add-command option. The assistant can create a
    // button, which is placed at the drop point and focused.
    if (wrapper) {
        if (!mnuAddCommandEnable->isChecked()) return;
        TTouchPanelButton* added = nullptr;
        if (AddCommand(wrapper, page, mTouchPanel.get(), added, Drop.Modifiers) && added) {
            PlaceNewItem(added, point);
            FocusDesignerControl(GetDesignerControl(added));
        }
        return;
    }
    // Away from a button, a macro or page becomes the selected page's load action. CanDrop has
    // already refused a page loading itself or a macro that reaches it.
    if (macro || shownPage) {
        page->SetOnLoadAction(static_cast<TTouchPanelStoredObject*>(object));
        return;
    }
    // The page's AddObject result is what gets placed.
    if (auto* item = qobject_cast<TTouchPanelPageItem*>(object)) {
        PlaceNewItem(page->AddObject(item), point);
        return;
    }
    if (auto* sound = qobject_cast<TTouchPanelSound*>(object)) {
        GiveSound(sound, target);
        return;
    }
    if (auto* device = qobject_cast<TTouchPanelDevice*>(object)) {
        AddDeviceCommands(device);
        return;
    }
    // Away from a button a list goes to the add-command-list assistant. On a button its commands
    // become a new short-press macro.
    if (auto* list = qobject_cast<TCommandObjectList*>(object)) {
        if (!button) {
            AddCommandListAssistant(list);
            return;
        }
        // Every command of the list that the configuration takes, in a new macro.
        QList<TCommandObject*> commands;
        for (int i = 0; i < list->GetCommandCount(); ++i) commands << list->GetCommand(i);
        if (TTouchPanelMacro* made = MacroOfCommands(commands)) {
            button->SetObjectReference(ort_ShortPress, made);
            WarnPageSelectionAction(made, button);
        }
    }
}

// A group gives the sound to each of its buttons. Any other target, including none or a static
// image, sets the page's load sound.
void TfrmTouchPanel::GiveSound(TTouchPanelSound* Sound, TTouchPanelPageItem* Target) {
    TTouchPanelPage* page = GetSelectedPage();
    if (!Sound || !page) return;
    if (auto* button = qobject_cast<TTouchPanelButton*>(Target)) {
        button->SetObjectReference(ort_Sound, Sound);
    } else if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(Target)) {
        for (TTouchPanelButton* member : group->GetButtons()) member->SetObjectReference(ort_Sound, Sound);
    } else {
        page->SetOnLoadSound(Sound);
    }
}

// A button that already has a short press action asks through the menu. Otherwise the action is
// set directly and the page-selection warning is checked.
void TfrmTouchPanel::GiveButtonAction(TTouchPanelStoredObject* Action, TTouchPanelButton* Button, QPoint MenuPoint) {
    if (!Action || !Button) return;
    if (Button->GetObjectReference(ort_ShortPress)) {
        ShowDropOnButtonMenu(Action, Button, MenuPoint);
        return;
    }
    Button->SetObjectReference(ort_ShortPress, Action);
    WarnPageSelectionAction(Action, Button);
}

// --- the drop menus ---------------------------------------------------------------------------------

void TfrmTouchPanel::ShowDropOnButtonMenu(TTouchPanelStoredObject* Object, TTouchPanelButton* Button,
                                          QPoint ScreenPoint) {
    // Stores the dragged object and the target for the menu handlers. The sub-menus are rebuilt on
    // each call. A reference already in use gets "Add to macro"/"Create new macro" and
    // "Overwrite", while an empty one is set directly by its own click.
    if (!Object || !Button) return;
    mDraggedObject = Object;
    mDropTarget = Button;
    for (QAction* item : PopupMenuButtonCommand->actions()) {
        const int reference = item->data().toInt();
        // Earlier sub-items go.
        if (QMenu* old = item->menu()) {
            item->setMenu(nullptr);
            old->deleteLater();
        }
        TTouchPanelStoredObject* existing = Button->GetObjectReference(reference);
        if (!existing) continue;
        auto* sub = new QMenu(PopupMenuButtonCommand);
        sub->setObjectName(item->objectName() + QStringLiteral("Sub"));
        QAction* toMacro = AddDropItem(sub, "mnuDropToMacro",
                                       qobject_cast<TTouchPanelMacro*>(existing) ? QStringLiteral("Add to macro")
                                                                                 : QStringLiteral("Create new macro"),
                                       reference);
        connect(toMacro, &QAction::triggered, this,
                platform::Guard([this, reference] { mnuDropAddToMacroClick(reference); }));
        QAction* overwrite = AddDropItem(sub, "mnuDropOverwrite", QStringLiteral("Overwrite"), reference);
        connect(overwrite, &QAction::triggered, this,
                platform::Guard([this, reference] { mnuButtonReferenceClick(reference); }));
        item->setMenu(sub);
    }
    PopupMenuButtonCommand->popup(ScreenPoint);
}

void TfrmTouchPanel::ShowButtonImageMenu(TTouchPanelGraphic* Graphic, TTouchPanelButton* Button, QPoint ScreenPoint) {
    if (!Graphic || !Button) return;
    mDraggedObject = Graphic;
    mDropTarget = Button;
    PopupMenuButtonImage->popup(ScreenPoint);
}

void TfrmTouchPanel::ShowVolCtrlImageMenu(TTouchPanelGraphic* Graphic, TTouchPanelVolumeCtrl* VolumeCtrl,
                                          QPoint ScreenPoint) {
    if (!Graphic || !VolumeCtrl) return;
    mDraggedObject = Graphic;
    mDropTarget = VolumeCtrl;
    PopupMenuVolCtrlImage->popup(ScreenPoint);
}

// mDraggedObject is cleared first, so a second click acts on nothing. StoredInDocument returns
// true for null, so a null object is still caught by the tests below.
void TfrmTouchPanel::mnuButtonReferenceClick(int Reference) {
    auto* button = qobject_cast<TTouchPanelButton*>(mDropTarget.data());
    auto* object = qobject_cast<TTouchPanelStoredObject*>(mDraggedObject.data());
    mDraggedObject = nullptr;
    if (!StillOnPage(GetSelectedPage(), button) || !StoredInDocument(object)) return;
    // In the image range only a graphic is set; any other object is ignored.
    if (Reference >= ort_UnpressedImage && Reference <= ort_OverlayActiveImage) {
        if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(object)) button->SetImageReference(Reference, graphic);
        return;
    }
    if (object) {
        button->SetObjectReference(Reference, object);
        WarnPageSelectionAction(object, button);
    }
}

// Needs a non-null object still in the document and a button still on the selected page. The
// warning runs only when the macro was extended.
void TfrmTouchPanel::mnuDropAddToMacroClick(int Reference) {
    auto* button = qobject_cast<TTouchPanelButton*>(mDropTarget.data());
    auto* object = qobject_cast<TTouchPanelStoredObject*>(mDraggedObject.data());
    mDraggedObject = nullptr;
    if (!StillOnPage(GetSelectedPage(), button) || !object || !StoredInDocument(object)) return;
    if (AddToButtonMacro(button, Reference, object)) WarnPageSelectionAction(object, button);
}

// Returns null, adding nothing, when the object reaches the button's macro. With an existing
// non-macro action, a new macro first takes that action and then the object, and replaces the
// reference. The object always goes to the end (-1, -1).
TTouchPanelMacro* TfrmTouchPanel::AddToButtonMacro(TTouchPanelButton* Button, int Reference,
                                                   TTouchPanelStoredObject* Object) {
    TTouchPanelStoredObject* existing = Button->GetObjectReference(Reference);
    auto* macro = qobject_cast<TTouchPanelMacro*>(existing);
    if (macro) {
        // A macro that ran itself would never end.
        QList<TTouchPanelObject*> reached;
        Object->LoadReferencedObjects(reached);
        if (reached.contains(macro)) return nullptr;
    } else {
        macro = mTouchPanel->AddNewMacro(nullptr, false);
        if (existing) macro->AddNewMacroCommand(existing, -1, -1);
        Button->SetObjectReference(Reference, macro);
    }
    macro->AddNewMacroCommand(Object, -1, -1);
    return macro;
}

// mDropTarget and mDraggedObject are set by ShowVolCtrlImageMenu. mDraggedObject is cleared here
// so the same drag is not applied twice.
void TfrmTouchPanel::mnuVolCtrlImageClick(int Tag) {
    auto* volume = qobject_cast<TTouchPanelVolumeCtrl*>(mDropTarget.data());
    // Only a picture can be a frame or a slider (no image array).
    auto* image = qobject_cast<TTouchPanelImage*>(mDraggedObject.data());
    mDraggedObject = nullptr;
    if (!StillOnPage(GetSelectedPage(), volume) || !image || !StoredInDocument(image)) return;
    if (Tag == 0)
        volume->SetFrameImage(image);
    else
        volume->SetSliderImage(image);
    TTouchPanelGraphic* frame = volume->GetFrameImage();
    TTouchPanelGraphic* slider = volume->GetSliderImage();
    // Except in read-out mode, this warns when the slider exceeds the frame in either dimension.
    // For example, a 50×20 slider on a 40×200 frame warns because of its width.
    if (volume->GetMode() != TTouchPanelVolumeCtrl::vcmReadOut && frame && slider &&
        (slider->GetWidth() > frame->GetWidth() || slider->GetHeight() > frame->GetHeight()))
        platform::ShowMessageBox(
            QStringLiteral("The slider image should not be wider than the frame image.\r\n\r\nIf the slider should "
                           "appear over a thin frame, increase the width of the frame image and add transparent "
                           "areas to its sides."),
            QStringLiteral("Slider must fit within frame"), platform::MsgIcon::Information, platform::MB_OK);
}

// --- the assistants ---------------------------------------------------------------------------------

void TfrmTouchPanel::AddCommandListAssistant(TCommandObjectList* List) {
    // Runs only while the add-device option is checked. A page the assistant returns is selected
    // when it differs from the selection, and a returned group is placed without a drop point.
    if (!List || !mnuAddDeviceEnable->isChecked()) return;
    TAddCommandListResult result;
    if (!AddCommandList(List, GetSelectedPage(), mTouchPanel.get(), result)) return;
    if (result.Page && result.Page != GetSelectedObject()) SelectObject(result.Page);
    if (result.Group) PlaceNewItem(result.Group, NoDropPoint);
}

void TfrmTouchPanel::AddDeviceCommands(TTouchPanelDevice* Device) {
    if (!Device) return;
    // The reference list is deleted when this method returns. Wrappers without a command are
    // skipped.
    std::unique_ptr<TCommandObjectList> list(TCommandObjectList::CreateReferenceList(nullptr));
    for (int i = 0; i < Device->GetCommandCount(); ++i)
        if (TTouchPanelCommandWrapper* wrapper = Device->GetCommand(i); wrapper && wrapper->GetCommand())
            list->AddCommandObject(wrapper->GetCommand());
    AddCommandListAssistant(list.get());
}

} // namespace zdm
