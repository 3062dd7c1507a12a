// Which objects the touch-panel designer's action boxes accept as an action,
// the warning for an action that selects another page under an applet's
// button class, and the hex code pasted onto a button. Only what the action
// boxes need: pages, macros, sounds, command wrappers, library commands and
// command lists onto a button. The drops onto the page and its items
// (pictures, page items, devices, the assistants) extend these rules.
#include "designer/editors/ButtonClassMenu.h"
#include "designer/editors/TouchPanelFrm.h"
#include "model/CommandObjects.h"
#include "model/IRStream.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSound.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

namespace zdm {

bool TfrmTouchPanel::CanDrop(TZDMObject* Object, TZDMObject* Target, bool ForPage) {
    if (!Target && mPropertiesPanel == PageDesigner) Target = GetSelectedPage();
    if (!Object || !Target) return false;
    const bool ontoButton = qobject_cast<TTouchPanelButton*>(Target) != nullptr;
    if (qobject_cast<TTouchPanelPageBase*>(Object))
        // A page that loads itself would load again and again.
        return ontoButton || (ForPage && Object != Target && qobject_cast<TTouchPanelPageBase*>(Target));
    if (qobject_cast<TCommandObject*>(Object) || qobject_cast<TTouchPanelCommandWrapper*>(Object))
        return true;
    if (auto* macro = qobject_cast<TTouchPanelMacro*>(Object)) {
        if (!ForPage) return true;
        // A page cannot load a macro that leads back to it.
        QList<TTouchPanelObject*> reached;
        macro->LoadReferencedObjects(reached);
        return !reached.contains(Target);
    }
    if (qobject_cast<TTouchPanelSound*>(Object)) return !qobject_cast<TTouchPanelVolumeCtrl*>(Target);
    if (qobject_cast<TCommandObjectList*>(Object)) return ontoButton;
    return false;
}

void TfrmTouchPanel::WarnPageSelectionAction(TZDMObject* Object, TTouchPanelButton* Button) {
    auto* object = qobject_cast<TTouchPanelObject*>(Object);
    if (!object || !Button || !IsAppletButtonClass(Button->GetButtonClass())) return;
    QList<TTouchPanelObject*> reached;
    object->LoadReferencedObjects(reached);
    if (std::none_of(reached.begin(), reached.end(),
                     [](TTouchPanelObject* o) { return qobject_cast<TTouchPanelPageBase*>(o) != nullptr; }))
        return;
    platform::ShowMessageBox(
        QStringLiteral("Warning: this action will select another page and may prevent the applet "
                       "from executing \"") +
            Button->GetButtonClass().GetName() +
            QStringLiteral("\" before being unloaded.\r\n\r\nCopy the applet to the new page(s) "
                           "to prevent it from being unloaded."),
        QStringLiteral("Page selection action"), platform::MsgIcon::Information, platform::MB_OK);
}

void TfrmTouchPanel::PasteHexCode(const TButtonReference& Reference) {
    if (!Reference.Button) return;
    TIRStream stream(nullptr);
    stream.SetHexCode(QGuiApplication::clipboard()->text());
    stream.SetName(QStringLiteral("IR command"));
    stream.SetCategory(QStringLiteral("(Hex code from clipboard)"));
    if (!CanAddCommand(&stream)) return;
    if (TTouchPanelCommandWrapper* wrapper = mTouchPanel->AddCommandObject(&stream, false))
        Reference.Button->SetObjectReference(Reference.Reference, wrapper);
}

} // namespace zdm
