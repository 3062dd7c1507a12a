// The touch-panel designer window's action boxes: the object each box shows,
// its hint, painting, the context menu and its items, dragging out, drops
// (queued until the drag has ended, with the drop menu for a reference that
// is already set) and link mode; the preparation of the button-class menu,
// its applet warning and the zone controls' target class.
#include "designer/macroeditor/ActionCommandForm.h"
#include "designer/touchpanel/ButtonClassMenu.h"
#include "designer/panelwidgets/PanelCommandRules.h"
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/IRHexCode.h"
#include "model/widgets/ActionBoxPaint.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/PanelSound.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

namespace zdm {

namespace {

// Ampersands of a name shown in a menu entry stay ampersands.
QString MenuText(QString Text) {
    // Qt menus read a single ampersand as a mnemonic marker, so doubling it shows the name as
    // written. For example, "Sound & Light" becomes "Sound && Light", which displays as "Sound &
    // Light" with no letter underlined.
    return Text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

// --- building --------------------------------------------------------------------------

void TfrmTouchPanel::BuildActionBoxMenus() {
    // The helper creates each item with its caption and an object name so it can be found by name.
    // It wires the item's triggered signal to the handler through platform::Guard, then returns
    // the action so the caller can keep it in the matching member.
    const auto add = [this](QMenu* Menu, const char* Name, const QString& Caption,
                            void (TfrmTouchPanel::*Handler)()) {
        QAction* a = Menu->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, platform::Guard(this, Handler));
        return a;
    };
    // The menu is parented to the form, so Qt deletes it with the form. PopupMenuActionPopup
    // adjusts its items before each showing, because the same menu serves every box.
    PopupMenuAction = new QMenu(this);
    PopupMenuAction->setObjectName(QStringLiteral("PopupMenuAction"));
    mnuActionCut =
        add(PopupMenuAction, "mnuActionCut", QStringLiteral("Cu&t"), &TfrmTouchPanel::mnuActionCutClick);
    mnuActionCopy =
        add(PopupMenuAction, "mnuActionCopy", QStringLiteral("&Copy"), &TfrmTouchPanel::mnuActionCopyClick);
    mnuActionPaste = add(PopupMenuAction, "mnuActionPaste", QStringLiteral("&Paste"),
                         &TfrmTouchPanel::mnuActionPasteClick);
    // The separator keeps the three clipboard items apart from the items that act on the box's
    // object.
    PopupMenuAction->addSeparator();
    mnuActionClear =
        add(PopupMenuAction, "mnuActionClear", QStringLiteral("Clear"), &TfrmTouchPanel::mnuActionClearClick);
    mnuActionPlay =
        add(PopupMenuAction, "mnuActionPlay", QStringLiteral("Play"), &TfrmTouchPanel::mnuActionPlayClick);
    mnuActionSelect = add(PopupMenuAction, "mnuActionSelect", QStringLiteral("Select"),
                          &TfrmTouchPanel::mnuActionSelectClick);
    mnuActionHomePage = add(PopupMenuAction, "mnuActionHomePage", QStringLiteral("Home page"),
                            &TfrmTouchPanel::mnuActionHomePageClick);
    mnuActionShowCommand = add(PopupMenuAction, "mnuActionShowCommand", QStringLiteral("Show Command"),
                               &TfrmTouchPanel::mnuActionShowCommandClick);

    // ActionDropEffect opens this second menu only when a dropped object meets a button reference
    // that is already set. Its two items read the reference number from their data, which is set
    // just before the popup.
    PopupMenuActionDrop = new QMenu(this);
    PopupMenuActionDrop->setObjectName(QStringLiteral("PopupMenuActionDrop"));
    mnuActionDropMacro = add(PopupMenuActionDrop, "mnuActionDropMacro", QStringLiteral("Macro"),
                             &TfrmTouchPanel::mnuActionDropMacroClick);
    mnuActionDropOverwrite = add(PopupMenuActionDrop, "mnuActionDropOverwrite", QStringLiteral("Overwrite"),
                                 &TfrmTouchPanel::mnuActionDropOverwriteClick);
}

// --- objects of the boxes -----------------------------------------------------------------

TActionBox* TfrmTouchPanel::ActionBoxUnderMouse() const {
    // ActionMouseEnter and ActionMouseLeave maintain mActionBoxUnderMouse. The cast yields null
    // when that member is null or is not a TActionBox.
    return qobject_cast<TActionBox*>(mActionBoxUnderMouse);
}

// The result is nullptr for a null box or when no document is loaded. Settings kinds read from the
// settings, page kinds from the selected page, and every other kind from the focused button.
TTouchPanelStoredObject* TfrmTouchPanel::GetActionBoxObject(const TActionBox* Box) const {
    if (!Box || !mTouchPanel) return nullptr;
    // If the settings are not a TPNCSettings, the three settings kinds show nothing.
    auto* settings = qobject_cast<TPNCSettings*>(GetSettings());
    switch (Box->Kind()) {
    case abStandardSound:
        return settings ? settings->GetStandardButtonSound() : nullptr;
    case abDimAction:
        return settings ? settings->GetOnDimAction() : nullptr;
    case abUndimAction:
        return settings ? settings->GetOnUndimAction() : nullptr;
    case abLoadSound: {
        TTouchPanelPage* page = GetSelectedPage();
        return page ? page->GetOnLoadSound() : nullptr;
    }
    case abLoadAction: {
        TTouchPanelPage* page = GetSelectedPage();
        return page ? page->GetOnLoadAction() : nullptr;
    }
    case abProgrammedAction: {
        const int index = GetProgrammedActionIndex(Box);
        // A programmed action is shown only while the settings panel is open and the box has a
        // non-negative index.
        return mPropertiesPanel == TouchPanelSettings && index >= 0 ? settings->GetProgrammedAction(index)
                                                                    : nullptr;
    }
    // Each remaining kind is mapped by ActionBoxReference to one reference slot of the focused
    // button. With no focused button, the box shows nothing.
    default: {
        TTouchPanelButton* button = GetFocusedButton();
        return button ? button->GetObjectReference(ActionBoxReference(Box->Kind())) : nullptr;
    }
    }
}

// There are two checks, in order. First comes the kind's own filter on the object. Then comes the
// context: settings boxes need the settings panel with TPNCSettings, page boxes need a selected
// page that CanDrop accepts (passing true), and button boxes need a focused button that CanDrop
// accepts (passing false). Paste enabling, drag-over and the queued drop all rely on this.
bool TfrmTouchPanel::ActionBoxTakes(TActionBox* Box, TZDMObject* Object) {
    if (!Box || !ActionBoxTakesObject(Box->Kind(), Object)) return false;
    const TActionBoxKind kind = Box->Kind();
    if (IsSettingsActionBox(kind))
        return mPropertiesPanel == TouchPanelSettings && qobject_cast<TPNCSettings*>(GetSettings());
    if (kind == abLoadAction || kind == abLoadSound) {
        TTouchPanelPage* page = GetSelectedPage();
        return page && CanDrop(Object, page, true);
    }
    TTouchPanelButton* button = GetFocusedButton();
    return button && CanDrop(Object, button, false);
}

TZDMObject* TfrmTouchPanel::LocalActionObject(TZDMObject* Object) {
    // A reference must stay within the document: objects of other
    // configurations, galleries or drags are taken as the document's copy.
    auto* object = qobject_cast<TTouchPanelObject*>(Object);
    // Anything that is not a touch-panel object is returned unchanged, and callers then reject it
    // when their cast to a stored object fails.
    if (!object) return Object;
    if (object->GetContainer() != static_cast<ITouchPanelObjectContainer*>(mTouchPanel.get()))
        return mTouchPanel->ImportObject(object);
    // One cut from this document has left its list and lives on only for
    // undo: a reference to it would be lost, so the document takes a copy.
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(object);
    return stored && !StoredInDocument(stored) ? mTouchPanel->CopyObject(stored) : Object;
}

// A null Object clears the box. A non-null object must pass ActionBoxTakes, is turned into a
// document wrapper if it is a command, must be a stored object, and is then made local before it
// is set for the open panel.
void TfrmTouchPanel::SetActionBoxObject(TActionBox* Box, TZDMObject* Object) {
    if (!Box) return;
    // A null object skips the check, so clearing always reaches the setter for the current panel.
    if (Object && !ActionBoxTakes(Box, Object)) return;
    if (auto* command = qobject_cast<TCommandObject*>(Object)) {
        if (!CanAddCommand(command)) return;
        // A command is referenced through the wrapper the document adds for it. If no wrapper
        // comes back, the box stays as it was.
        Object = mTouchPanel->AddCommandObject(command, false);
        if (!Object) return;
    }
    if (Object && !qobject_cast<TTouchPanelStoredObject*>(Object)) return;
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(LocalActionObject(Object));
    if (Object && !stored) return;
    const TActionBoxKind kind = Box->Kind();
    // In the settings panel only the four settings kinds are set. Any other kind falls through to
    // default and changes nothing.
    if (mPropertiesPanel == TouchPanelSettings) {
        auto* settings = qobject_cast<TPNCSettings*>(GetSettings());
        if (!settings) return;
        switch (kind) {
        case abStandardSound:
            settings->SetStandardButtonSound(qobject_cast<TTouchPanelSound*>(stored));
            break;
        case abDimAction:
            settings->SetOnDimAction(stored);
            break;
        case abUndimAction:
            settings->SetOnUndimAction(stored);
            break;
        case abProgrammedAction:
            if (const int index = GetProgrammedActionIndex(Box); index >= 0)
                settings->SetProgrammedAction(index, stored);
            break;
        default:
            break;
        }
        return;
    }
    // In any panel other than these two, the box keeps its object.
    if (mPropertiesPanel != PageDesigner) return;
    if (IsButtonActionBox(kind)) {
        TTouchPanelButton* button = GetFocusedButton();
        if (!button) return;
        button->SetObjectReference(ActionBoxReference(kind), stored);
        // The warning is given only when a reference is set, never when it is cleared.
        if (stored) WarnPageSelectionAction(stored, button);
        return;
    }
    TTouchPanelPage* page = GetSelectedPage();
    if (!page) return;
    // On a clear, the kind picks the slot to empty. On a set, the object's type picks the slot: a
    // sound becomes the load sound and anything else the load action.
    if (!stored) {
        if (kind == abLoadAction) page->SetOnLoadAction(nullptr);
        if (kind == abLoadSound) page->SetOnLoadSound(nullptr);
    } else if (auto* sound = qobject_cast<TTouchPanelSound*>(stored)) {
        page->SetOnLoadSound(sound);
    } else {
        page->SetOnLoadAction(stored);
    }
}

// The tooltip is always the box's short hint. The status tip carries the object: for example, a
// wrapper named "Power" with category "TV" gives "Power - TV", and a null object gives an empty
// status tip.
void TfrmTouchPanel::SetActionHint(TActionBox* Panel, const TZDMObject* Object) {
    if (!Panel) return;
    QString longHint;
    if (Object) {
        longHint = Object->GetName();
        if (auto* wrapper = qobject_cast<const TTouchPanelCommandWrapper*>(Object);
            wrapper && !wrapper->GetCategory().isEmpty())
            longHint += QStringLiteral(" - ") + wrapper->GetCategory();
    }
    Panel->setToolTip(Panel->ShortHint());
    Panel->setStatusTip(longHint);
}

// --- painting ---------------------------------------------------------------------------------

void TfrmTouchPanel::PaintBoxActionPaint(TActionBox* Box, QPainter& Canvas) {
    // Painting never shows an error: it goes to the debug output.
    try {
        // The face gathers everything PaintActionBox needs, so the painter never looks at the
        // document.
        TActionBoxFace face;
        face.Caption = Box->Caption();
        face.Link = Box->LinkMode();
        face.Text = Box->palette().color(QPalette::WindowText);
        // The icon column width comes from the list's first image, whether or not this box has an
        // object or an icon.
        face.IconColumnWidth = mImageListObjects.GetImage(0).width();
        if (TTouchPanelStoredObject* object = GetActionBoxObject(Box)) {
            face.HasObject = true;
            face.Name = object->GetName();
            if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(object))
                face.Category = wrapper->GetCategory();
            // A negative image index leaves face.Icon at its default.
            if (const int icon = GetObjectImageIndex(object); icon >= 0)
                face.Icon = mImageListObjects.GetImage(icon);
        }
        PaintActionBox(Canvas, Box->rect(), Box->Colour(), Box->font(), face);
    } catch (const std::exception& e) {
        platform::OutputDebugString(ExceptionClassName(e) +
                                    QStringLiteral(" in TfrmTouchPanel.PaintBoxActionPaint: ") +
                                    ExceptionMessage(e));
    }
}

// --- context menu -------------------------------------------------------------------------------

void TfrmTouchPanel::PopupMenuActionPopup(TActionBox* Box) {
    // The box is remembered because the item handlers run later and must act on the box this menu
    // was opened for.
    mActionBoxPopup = Box;
    // These three items are hidden first and then shown case by case, since each popup reuses the
    // same item objects.
    mnuActionPlay->setVisible(false);
    mnuActionHomePage->setVisible(false);
    mnuActionSelect->setVisible(false);
    const TActionBoxKind kind = Box->Kind();
    bool filled = false;
    // In the settings panel a box counts as filled only if it is a settings kind and has an
    // object. Play appears only for the standard sound.
    if (mPropertiesPanel == TouchPanelSettings && qobject_cast<TPNCSettings*>(GetSettings())) {
        filled = IsSettingsActionBox(kind) && GetActionBoxObject(Box);
        mnuActionPlay->setVisible(kind == abStandardSound);
    } else if (mPropertiesPanel == PageDesigner) {
        TTouchPanelPage* page = GetSelectedPage();
        if (kind == abLoadSound) {
            filled = page && page->GetOnLoadSound();
            mnuActionPlay->setVisible(true);
        } else if (kind == abLoadAction) {
            filled = page && page->GetOnLoadAction();
        } else if (TTouchPanelButton* button = IsButtonActionBox(kind) ? GetFocusedButton() : nullptr) {
            // The button and reference type are kept for a hex-code paste, which checks later that
            // the same button is still focused.
            mButtonReferencePopup = {button, TObjectReferenceType(ActionBoxReference(kind))};
            TTouchPanelStoredObject* reference = button->GetObjectReference(ActionBoxReference(kind));
            filled = reference != nullptr;
            mnuActionPlay->setVisible(kind == abButtonSound);
            if (kind != abButtonSound) {
                // The item is hidden when the selected page reports a home page.
                mnuActionHomePage->setVisible(!(page && page->GetHomePage()));
                // Without a home page the item would clear the action.
                mnuActionHomePage->setEnabled(mTouchPanel->GetHomePage() != nullptr);
            }
            // "Go to" is offered only for macros and pages, with the name quoted through MenuText.
            if (qobject_cast<TTouchPanelMacro*>(reference) || qobject_cast<TTouchPanelPageBase*>(reference)) {
                mnuActionSelect->setVisible(true);
                mnuActionSelect->setText(QStringLiteral("Go to ") + MenuText(reference->GetName()));
            }
        }
    }
    // With an empty box, or in a panel other than the two handled above, filled stays false and
    // these four items are disabled.
    mnuActionCut->setEnabled(filled);
    mnuActionCopy->setEnabled(filled);
    mnuActionClear->setEnabled(filled);
    mnuActionPlay->setEnabled(filled);
    // Show Command is offered only on programmed-action boxes.
    mnuActionShowCommand->setVisible(kind == abProgrammedAction);
    // Paste: what the box would take from the clipboard (command lists only
    // come as drops); without a clipboard object a hex code on a press box.
    if (TZDMObject* clip = GetClipboardObject())
        mnuActionPaste->setEnabled(!qobject_cast<TCommandObjectList*>(clip) && ActionBoxTakes(Box, clip));
    else
        mnuActionPaste->setEnabled(kind != abButtonSound && IsButtonActionBox(kind) && GetFocusedButton() &&
                                   irtiming::HexCodeInClipboard());
}

// Copying an empty box does nothing.
void TfrmTouchPanel::mnuActionCopyClick() {
    if (TTouchPanelStoredObject* object = GetActionBoxObject(qobject_cast<TActionBox*>(mActionBoxPopup)))
        object->CopyToClipboard();
}

// The order matters: clearing first would leave nothing to copy.
void TfrmTouchPanel::mnuActionCutClick() {
    mnuActionCopyClick();
    mnuActionClearClick();
}

// Clearing goes through SetActionBoxObject, so the same panel and kind rules apply as for setting.
void TfrmTouchPanel::mnuActionClearClick() {
    SetActionBoxObject(qobject_cast<TActionBox*>(mActionBoxPopup), nullptr);
}

// A clipboard object takes precedence over a hex code. SetActionBoxObject checks the object again,
// in case the clipboard changed after the menu opened.
void TfrmTouchPanel::mnuActionPasteClick() {
    auto* box = qobject_cast<TActionBox*>(mActionBoxPopup);
    if (!box) return;
    if (TZDMObject* clip = GetClipboardObject()) {
        SetActionBoxObject(box, clip);
    } else if (IsButtonActionBox(box->Kind()) && box->Kind() != abButtonSound &&
               irtiming::HexCodeInClipboard()) {
        // The button focused now: the one the menu opened on may be gone.
        if (TTouchPanelButton* button = GetFocusedButton(); button && button == mButtonReferencePopup.Button)
            PasteHexCode(mButtonReferencePopup);
    }
}

// Only sound kinds play, and only when their object casts to a sound.
void TfrmTouchPanel::mnuActionPlayClick() {
    auto* box = qobject_cast<TActionBox*>(mActionBoxPopup);
    if (box && IsSoundActionBox(box->Kind()))
        if (auto* sound = qobject_cast<TTouchPanelSound*>(GetActionBoxObject(box))) sound->Play(false);
}

// The same conditions that shaped the menu are checked again here. The button's reference is then
// set to the document's home page.
void TfrmTouchPanel::mnuActionHomePageClick() {
    auto* box = qobject_cast<TActionBox*>(mActionBoxPopup);
    TTouchPanelButton* button = GetFocusedButton();
    TTouchPanelPageBase* home = mTouchPanel->GetHomePage();
    if (!box || !button || !home || !IsButtonActionBox(box->Kind()) || box->Kind() == abButtonSound) return;
    button->SetObjectReference(ActionBoxReference(box->Kind()), home);
    WarnPageSelectionAction(home, button);
}

// Selecting an object from the menu works only in the page designer.
void TfrmTouchPanel::mnuActionSelectClick() {
    if (mPropertiesPanel != PageDesigner) return;
    if (TTouchPanelStoredObject* object = GetActionBoxObject(qobject_cast<TActionBox*>(mActionBoxPopup)))
        SelectObject(object);
}

// The action command form opens modally, with its combo box preset to the box's programmed-action
// index. A box without an index opens nothing.
void TfrmTouchPanel::mnuActionShowCommandClick() {
    const int index = GetProgrammedActionIndex(qobject_cast<TActionBox*>(mActionBoxPopup));
    if (index < 0) return;
    TfrmActionCommand form(this);
    form.cmbActionNumber->setCurrentIndex(index);
    platform::RunModal(form);
}

// --- dragging and drops ----------------------------------------------------------------------------

QMimeData* TfrmTouchPanel::ActionStartDrag(TActionBox* Box) {
    // Only a filled box starts a drag. The box is passed to the drag object and comes back as its
    // Control(), which ActionDragOver uses to refuse a drop onto the same box.
    TTouchPanelStoredObject* object = GetActionBoxObject(Box);
    if (!object) return nullptr;
    auto* drag = new TZDMDragObject(Box);
    drag->SetZDMObject(object);
    return drag;
}

bool TfrmTouchPanel::ActionDragOver(TActionBox* Box, const QMimeData* Data) {
    // A drag list is accepted only on a button action box other than the sound box, with a focused
    // button, at least one item, and every item a command.
    if (auto* list = qobject_cast<const TZDMDragList*>(Data)) {
        // Library commands only, made into a macro of a button's action.
        if (Box->Kind() == abButtonSound || !IsButtonActionBox(Box->Kind())) return false;
        if (!GetFocusedButton() || !list->ZDMObjects() || list->ZDMObjects()->Count() == 0) return false;
        for (int i = 0; i < list->ZDMObjects()->Count(); ++i)
            if (!qobject_cast<TCommandObject*>(list->ZDMObjects()->Get(i))) return false;
        return true;
    }
    auto* drag = qobject_cast<const TZDMDragObject*>(Data);
    if (!drag || drag->Control() == Box) return false;
    return ActionBoxTakes(Box, drag->ZDMObject());
}

void TfrmTouchPanel::ActionDragDrop(TActionBox* Box, const QMimeData* Data, QPoint Pos) {
    // The drop is queued with the keyboard modifiers captured now. The QPointer lets the callback
    // skip a box that has been destroyed before the queue runs.
    mQueuedDrop->Queue(Data, nullptr, Pos, QGuiApplication::keyboardModifiers(),
                       [this, box = QPointer<TActionBox>(Box)](TDropRecord& Drop) {
                           if (box) ActionDropEffect(box, Drop);
                       });
}

// Each non-null command that may be added gets a document wrapper. If no wrapper results, no macro
// is created and nullptr is returned.
TTouchPanelMacro* TfrmTouchPanel::MacroOfCommands(const QList<TCommandObject*>& Commands) {
    QList<TTouchPanelCommandWrapper*> wrappers;
    bool refused = false;
    for (TCommandObject* command : Commands) {
        if (!command) continue;
        // The first refusal says why; the others are left out quietly.
        if (!(refused ? PanelCanAddCommand(command, false) : CanAddCommand(command))) {
            refused = true;
            continue;
        }
        if (TTouchPanelCommandWrapper* wrapper = mTouchPanel->AddCommandObject(command, false))
            wrappers << wrapper;
    }
    if (wrappers.isEmpty()) return nullptr;
    TTouchPanelMacro* macro = mTouchPanel->AddNewMacro(nullptr, false);
    for (TTouchPanelCommandWrapper* wrapper : wrappers)
        macro->AddNewMacroCommand(wrapper, -1, -1);
    return macro;
}

// This runs from the drop queue, after the drag has ended, so every check is made afresh against
// the designer's current state.
void TfrmTouchPanel::ActionDropEffect(TActionBox* Box, TDropRecord& Drop) {
    const TActionBoxKind kind = Box->Kind();
    const int reference = ActionBoxReference(kind);
    // A command list replaces the button's reference with a new macro built from the list,
    // whatever the reference held before.
    if (Drop.IsList) {
        TTouchPanelButton* button = GetFocusedButton();
        if (!button || !IsButtonActionBox(kind) || kind == abButtonSound) return;
        QList<TCommandObject*> commands;
        for (const QPointer<TZDMObject>& o : Drop.Objects)
            if (auto* command = qobject_cast<TCommandObject*>(o.data())) commands << command;
        if (TTouchPanelMacro* macro = MacroOfCommands(commands)) {
            button->SetObjectReference(reference, macro);
            WarnPageSelectionAction(macro, button);
        }
        return;
    }
    TZDMObject* object = Drop.Object;
    // The designer may have changed since the drag passed over the box.
    if (!ActionBoxTakes(Box, object)) return;
    // In the settings panel, SetActionBoxObject does the command conversion and localisation
    // itself.
    if (mPropertiesPanel == TouchPanelSettings) {
        SetActionBoxObject(Box, object);
        return;
    }
    // Page and button boxes work from the command's document wrapper, so a refused or failed
    // command changes nothing.
    if (auto* command = qobject_cast<TCommandObject*>(object)) {
        if (!CanAddCommand(command)) return;
        object = mTouchPanel->AddCommandObject(command, false);
        if (!object) return;
    }
    // On page boxes the kind, not the object, chooses between the load sound and the load action.
    if (!IsButtonActionBox(kind)) {
        TTouchPanelPage* page = GetSelectedPage();
        auto* stored = qobject_cast<TTouchPanelStoredObject*>(LocalActionObject(object));
        if (!page || !stored) return;
        if (kind == abLoadSound)
            page->SetOnLoadSound(qobject_cast<TTouchPanelSound*>(stored));
        else
            page->SetOnLoadAction(stored);
        return;
    }
    TTouchPanelButton* button = GetFocusedButton();
    // A dropped command list is handled like a drag list: its commands become one new macro that
    // replaces the reference.
    if (auto* list = qobject_cast<TCommandObjectList*>(object)) {
        QList<TCommandObject*> commands;
        for (int i = 0; i < list->GetCommandCount(); ++i)
            commands << list->GetCommand(i);
        if (TTouchPanelMacro* macro = MacroOfCommands(commands)) {
            button->SetObjectReference(reference, macro);
            WarnPageSelectionAction(macro, button);
        }
        return;
    }
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(LocalActionObject(object));
    if (!stored) return;
    // A sound replaces the button's sound: a macro is no sound.
    if (button->GetObjectReference(reference) && kind != abButtonSound) {
        // The object, button and reference are stored for the drop menu's handlers, since the
        // popup below returns at once and they run only when an item is chosen.
        mDraggedObject = stored;
        mDropTarget = button;
        mnuActionDropMacro->setData(reference);
        mnuActionDropOverwrite->setData(reference);
        // If the existing reference is a macro, the first item offers to add to it. Otherwise it
        // offers to create a new macro.
        mnuActionDropMacro->setText(qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(reference))
                                        ? QStringLiteral("Add to macro")
                                        : QStringLiteral("Create new macro"));
        PopupMenuActionDrop->popup(Box->mapToGlobal(Drop.Point));
        return;
    }
    // An empty reference, or the sound box, takes the object directly.
    button->SetObjectReference(reference, stored);
    WarnPageSelectionAction(stored, button);
}

void TfrmTouchPanel::mnuActionDropMacroClick() {
    // mDraggedObject is cleared before the checks, so a later click cannot reuse a stale drop.
    // mDropTarget stays as it was.
    auto* button = qobject_cast<TTouchPanelButton*>(mDropTarget.data());
    auto* object = qobject_cast<TTouchPanelStoredObject*>(mDraggedObject.data());
    mDraggedObject = nullptr;
    const int reference = mnuActionDropMacro->data().toInt();
    if (!button || !object) return;
    // The warning is given only when AddToButtonMacro returns a macro.
    if (TTouchPanelMacro* macro = AddToButtonMacro(button, reference, object)) WarnPageSelectionAction(macro, button);
}

void TfrmTouchPanel::mnuActionDropOverwriteClick() {
    // Overwrite replaces the existing reference with the dropped object, using the reference
    // number kept in this item's data.
    auto* button = qobject_cast<TTouchPanelButton*>(mDropTarget.data());
    auto* object = qobject_cast<TTouchPanelStoredObject*>(mDraggedObject.data());
    mDraggedObject = nullptr;
    if (!button || !object) return;
    button->SetObjectReference(mnuActionDropOverwrite->data().toInt(), object);
    WarnPageSelectionAction(object, button);
}

// --- link mode ------------------------------------------------------------------------------------

void TfrmTouchPanel::SetActionBoxHandCursor(bool Hand) {
    // The cursor is changed and the box repainted only when the shape differs. Automatic drag is
    // kept the opposite of Hand: on with the arrow, off with the hand.
    TActionBox* box = ActionBoxUnderMouse();
    if (!box) return;
    const Qt::CursorShape wanted = Hand ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (box->cursor().shape() != wanted) {
        box->setCursor(wanted);
        box->update();
    }
    if (box->AutomaticDrag() == Hand) box->SetAutomaticDrag(!Hand);
}

void TfrmTouchPanel::ActionMouseEnter(TActionBox* Box) {
    // Only the most recently entered box is remembered, and both the cursor and the link click
    // work on it.
    mActionBoxUnderMouse = Box;
}

void TfrmTouchPanel::ActionMouseLeave(TActionBox*) {
    // The cursor is reset before the box is forgotten, because SetActionBoxHandCursor acts on the
    // box under the mouse. In the reverse order the hand would stay.
    if (mActionBoxUnderMouse) SetActionBoxHandCursor(false);
    mActionBoxUnderMouse = nullptr;
}

void TfrmTouchPanel::ActionMouseDown(TActionBox* Box) {
    // A press selects the box's object only on the box under the mouse and only in link mode.
    if (!Box || Box != ActionBoxUnderMouse() || !Box->LinkMode()) return;
    if (TTouchPanelStoredObject* object = GetActionBoxObject(Box)) SelectObject(object);
}

// --- button classes ------------------------------------------------------------------------------------

void TfrmTouchPanel::ShowButtonClassMenu(QWidget* Under) {
    // The menu is prepared only when a button has focus. Without one, it is shown as last
    // prepared.
    if (TTouchPanelButton* button = GetFocusedButton()) {
        MarkButtonClassDefault(PopupMenuButtonClass, button);
        UpdateButtonClassCaptions(PopupMenuButtonClass, mTouchPanel.get());
        HideIrrelevantButtonClasses(PopupMenuButtonClass, GetSelectedPage());
    }
    if (!Under) return;
    // Right-aligned at the bottom-right corner.
    const QPoint corner = Under->mapToGlobal(QPoint(Under->width(), Under->height()));
    // For example, if Under is 100 by 20 at global (300, 400), the corner is (400, 420). A menu
    // 150 wide then opens at (250, 420), so its right edge meets the corner.
    PopupMenuButtonClass->popup(corner - QPoint(PopupMenuButtonClass->sizeHint().width(), 0));
}

void TfrmTouchPanel::WarnButtonClassSelection(TTouchPanelButton* Button) {
    // Only applet button classes are checked. Each of the three press references whose collected
    // objects include a page gives its own message, so up to three messages can appear.
    if (!Button || !IsAppletButtonClass(Button->GetButtonClass())) return;
    for (int reference : {int(ort_ShortPress), int(ort_LongPress), int(ort_Release)}) {
        TTouchPanelStoredObject* object = Button->GetObjectReference(reference);
        if (!object) continue;
        QList<TTouchPanelObject*> reached;
        object->LoadReferencedObjects(reached);
        const bool selectsPage = std::any_of(reached.begin(), reached.end(), [](TTouchPanelObject* o) {
            return qobject_cast<TTouchPanelPageBase*>(o) != nullptr;
        });
        if (!selectsPage) continue;
        platform::ShowMessageBox(
            QStringLiteral("Warning: \"") + object->GetName() +
                QStringLiteral("\" will select another page and may unload the applet before it "
                               "is able to execute this command.\r\n\r\nCopy the applet to the "
                               "new page(s) to prevent it from being unloaded."),
            QStringLiteral("Button class selection"), platform::MsgIcon::Information, platform::MB_OK);
    }
}

TZDMObjectClass TfrmTouchPanel::GetZoneTargetClass(const QWidget* Control) const {
    // The walk starts at the control's parent and stops at this form, so the nearest named frame
    // wins. For example, a control inside ButtonFrame within PagePropertiesFrame gives the button
    // class. A null control, or no match, gives nullptr.
    for (const QWidget* w = Control ? Control->parentWidget() : nullptr; w && w != this;
         w = w->parentWidget()) {
        const QString name = w->objectName();
        if (name == QLatin1String("PagePropertiesFrame")) return TTouchPanelPage::StaticClass();
        if (name == QLatin1String("ButtonFrame")) return TTouchPanelButton::StaticClass();
        if (name == QLatin1String("VolumeBoxPropertiesFrame")) return TTouchPanelVolumeCtrl::StaticClass();
    }
    return nullptr;
}

} // namespace zdm
