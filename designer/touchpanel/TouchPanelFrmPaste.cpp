// The designer's paste (the Edit menu's and the page context menu's): a
// page or macro pasted in the resources list becomes a copy to rename; on
// the page shown the clipboard's object does what a drop of it on the
// focused item would do (the same rule, menus and placement), and an IR hex
// code on the clipboard becomes a button's command.
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "model/CommandObjects.h"
#include "model/IRHexCode.h"
#include "model/widgets/MenuBarKeys.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSound.h"
#include "panelkit/TouchPanelPage.h"

#include <QCursor>
#include <QGuiApplication>

namespace zdm {

namespace {
const QPoint NoPastePoint(-1, -1);
} // namespace

bool TfrmTouchPanel::CanProcessPasteAction() {
    TZDMObject* clip = GetClipboardObject();
    if (qobject_cast<TTouchPanelPageBase*>(clip) || qobject_cast<TTouchPanelMacro*>(clip)) return true;
    if (mPropertiesPanel != PageDesigner) return false;
    TTouchPanelPageItem* target = GetFocusedItem();
    if (clip) return CanDrop(clip, target, false);
    return qobject_cast<TTouchPanelButton*>(target) && irtiming::HexCodeInClipboard();
}

bool TfrmTouchPanel::ProcessPasteAction() {
    const bool fromContextMenu = mContextMenuPaste;
    mContextMenuPaste = false;
    if (!CanProcessPasteAction()) return false;
    TZDMObject* clip = GetClipboardObject();

    // A page or a macro pasted in the resources list: a copy, selected and renamed.
    if (HasWorkFocus(ListViewResources)) {
        auto* sourcePage = qobject_cast<TTouchPanelPage*>(clip);
        auto* sourceMacro = qobject_cast<TTouchPanelMacro*>(clip);
        if (sourcePage || sourceMacro) {
            TTouchPanelStoredObject* copy = nullptr;
            {
                TUpdateScope scope(mTouchPanel.get());
                if (sourcePage)
                    copy = mTouchPanel->AddNewPage(sourcePage, false);
                else
                    copy = mTouchPanel->AddNewMacro(sourceMacro, false);
            }
            if (copy) {
                SelectObject(copy);
                RenameSelectedObject();
            }
            return true;
        }
    }

    TTouchPanelPage* page = GetSelectedPage();
    if (mPropertiesPanel != PageDesigner || !page) return true;
    TTouchPanelPageItem* target = GetFocusedItem();
    auto* button = qobject_cast<TTouchPanelButton*>(target);
    const QPoint point = fromContextMenu ? mPopupMenuPoint : NoPastePoint;
    // The command menu opens over the middle of the button.
    auto buttonCentre = [this](TTouchPanelButton* Button) {
        QWidget* control = GetDesignerControl(Button);
        return control ? control->mapToGlobal(control->rect().center()) : QCursor::pos();
    };

    if (!clip) {
        // An IR hex code: the button's command, or the menu with it pending
        // when the button already has a short-press action.
        if (!button || !irtiming::HexCodeInClipboard()) return true;
        if (!button->GetObjectReference(ort_ShortPress))
            PasteHexCode({button, ort_ShortPress});
        else if (TTouchPanelCommandWrapper* command = HexCodeCommand())
            ShowDropOnButtonMenu(command, button, buttonCentre(button));
        return true;
    }

    TZDMObject* object = clip;
    if (auto* command = qobject_cast<TCommandObject*>(object))
        object = CanAddCommand(command) ? mTouchPanel->AddCommandObject(command, false) : nullptr;
    if (!object) return true;

    if (auto* image = qobject_cast<TTouchPanelImage*>(object); image && button) {
        if (auto* local = qobject_cast<TTouchPanelGraphic*>(LocalActionObject(image)))
            ShowButtonImageMenu(local, button, QCursor::pos());
        return true;
    }
    if (qobject_cast<TTouchPanelPageItem*>(object) || qobject_cast<TTouchPanelImage*>(object)) {
        // The page makes its own copy of an item; a picture becomes a static image.
        if (qobject_cast<TTouchPanelImage*>(object)) object = LocalActionObject(object);
        if (auto* source = qobject_cast<TTouchPanelObject*>(object)) PlaceNewItem(page->AddObject(source), point);
        return true;
    }
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(object);
    if (wrapper || qobject_cast<TTouchPanelMacro*>(object) || qobject_cast<TTouchPanelPageBase*>(object)) {
        auto* stored = qobject_cast<TTouchPanelStoredObject*>(LocalActionObject(object));
        if (!stored) return true;
        wrapper = qobject_cast<TTouchPanelCommandWrapper*>(stored);
        if (button) {
            GiveButtonAction(stored, button, buttonCentre(button));
        } else if (!wrapper) {
            page->SetOnLoadAction(stored);
        } else if (mnuAddCommandEnable->isChecked()) {
            TTouchPanelButton* added = nullptr;
            if (AddCommand(wrapper, page, mTouchPanel.get(), added, QGuiApplication::keyboardModifiers()) && added) {
                if (fromContextMenu) PlaceNewItem(added, point);
                FocusDesignerControl(GetDesignerControl(added));
            }
        }
        return true;
    }
    if (qobject_cast<TTouchPanelSound*>(object)) {
        GiveSound(qobject_cast<TTouchPanelSound*>(LocalActionObject(object)), target);
        return true;
    }
    if (auto* list = qobject_cast<TCommandObjectList*>(object)) {
        AddCommandListAssistant(list);
        return true;
    }
    if (auto* device = qobject_cast<TTouchPanelDevice*>(object)) AddDeviceCommands(device);
    return true;
}

} // namespace zdm
