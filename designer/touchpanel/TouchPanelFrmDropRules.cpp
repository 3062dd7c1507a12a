// Which objects the page, its items and the action boxes accept as a drop,
// the warning for an action that selects another page under an applet's
// button class, the hex code pasted onto a button, and whether a dropped or
// pasted object is still one of the document's.
#include "designer/touchpanel/ButtonClassMenu.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "model/CommandObjects.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSound.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

namespace zdm {

namespace {
// The page whose load action a drop on Target sets: the page itself, or the
// page holding the item (through its groups).
TZDMObject* LoadingPageOf(TZDMObject* Target) {
    for (TZDMObject* o = Target; o; o = o->Owner())
        if (qobject_cast<TTouchPanelPageBase*>(o)) return o;
    return nullptr;
}
} // namespace

bool TfrmTouchPanel::CanDrop(TZDMObject* Object, TZDMObject* Target, bool ForPage) {
    if (!Target && mPropertiesPanel == PageDesigner) Target = GetSelectedPage();
    if (!Object || !Target) return false;
    const bool ontoPage = qobject_cast<TTouchPanelPageBase*>(Target) != nullptr;
    const bool ontoButton = qobject_cast<TTouchPanelButton*>(Target) != nullptr;
    const bool isList = qobject_cast<TCommandObjectList*>(Object) != nullptr;
    // A page's load action is neither an item nor a list of commands.
    if (ontoPage && ForPage && (qobject_cast<TTouchPanelPageItem*>(Object) || isList)) return false;
    if (qobject_cast<TTouchPanelGraphic*>(Object)) {
        auto* container = qobject_cast<TTouchPanelAppletContainer*>(Target);
        return !container || !container->GetApplet() || container->AcceptDrop(Object);
    }
    // Away from a button a page or a macro becomes a page's load action: the
    // page must not load itself, nor a macro that leads back to it.
    TZDMObject* loading = ForPage ? Target : ontoButton ? nullptr : LoadingPageOf(Target);
    if (!ForPage && !ontoButton && !loading && mPropertiesPanel == PageDesigner) loading = GetSelectedPage();
    if (qobject_cast<TTouchPanelPageBase*>(Object)) return ontoButton || (loading && Object != loading);
    if (qobject_cast<TTouchPanelPageItem*>(Object) || qobject_cast<TCommandObject*>(Object) ||
        qobject_cast<TTouchPanelCommandWrapper*>(Object))
        return true;
    if (auto* macro = qobject_cast<TTouchPanelMacro*>(Object)) {
        if (!loading) return true;
        QList<TTouchPanelObject*> reached;
        macro->LoadReferencedObjects(reached);
        return !reached.contains(loading);
    }
    if (qobject_cast<TTouchPanelSound*>(Object)) return !qobject_cast<TTouchPanelVolumeCtrl*>(Target);
    // Devices and whole models or command groups go to the add-device assistant.
    if (qobject_cast<TModel*>(Object) || qobject_cast<TTavexCommandGroup*>(Object) ||
        qobject_cast<TTouchPanelDevice*>(Object))
        return (ontoPage || qobject_cast<TTouchPanelStaticImage*>(Target)) && mnuAddDeviceEnable &&
               mnuAddDeviceEnable->isChecked();
    if (isList) return ontoButton;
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

TTouchPanelCommandWrapper* TfrmTouchPanel::HexCodeCommand() {
    TIRStream stream(nullptr);
    const TShortenedPeriods shortened = stream.SetHexCode(QGuiApplication::clipboard()->text());
    stream.SetName(QStringLiteral("IR command"));
    stream.SetCategory(QStringLiteral("(Hex code from clipboard)"));
    if (!CanAddCommand(&stream)) return nullptr;
    TTouchPanelCommandWrapper* wrapper = mTouchPanel->AddCommandObject(&stream, false);
    if (wrapper) irtiming::TellShortenedPeriods(shortened, QStringLiteral("Hex Code"));
    return wrapper;
}

void TfrmTouchPanel::PasteHexCode(const TButtonReference& Reference) {
    if (!Reference.Button) return;
    if (TTouchPanelCommandWrapper* wrapper = HexCodeCommand())
        Reference.Button->SetObjectReference(Reference.Reference, wrapper);
}

bool TfrmTouchPanel::StoredInDocument(const TZDMObject* Object) const {
    if (!Object || Object->Owner() != mTouchPanel.get()) return true; // not owned by the document: taken as a copy
    const TZDMObjectList* list = mTouchPanel->GetChildList(Object);
    return list && list->IndexOf(Object) >= 0;
}

} // namespace zdm
