// What the clipboard keeps of a panel object: everything a paste of it
// needs, so that a paste after its configuration was closed (or another
// file was opened over it) gives what a paste gives while it is open.
//
// A private configuration of the source's type (a colour touch keypad for
// objects of a gallery) holds copies of the objects the copied one links
// to, made by the import that copies between open configurations. A paste
// takes them into its own document by that same import, which finds an
// object the document already holds by its GUID, so a paste into the
// source itself still links to the source's own objects. The private
// configuration is nobody's document: it is made hidden (no list of open
// documents counts it), filled with undo off and never changed afterwards.
// GUI thread.
#include "panelkit/TouchPanel.h"

#include "model/ZDMUndo.h"

namespace {

// The configuration Object lives in (through its pages and groups), or none.
TTouchPanel* PanelOf(const TTouchPanelObject* Object) {
    for (TZDMObject* o = Object->Owner(); o; o = o->Owner())
        if (auto* panel = qobject_cast<TTouchPanel*>(o)) return panel;
    return nullptr;
}

// An empty configuration of Source's type that sees the display as Source
// does (its settings turn it).
std::unique_ptr<TTouchPanel> MakeHolding(TTouchPanel* Source) {
    TZDMObjectClass type = Source ? Source->GetClass() : TPNC_2_8::StaticClass();
    std::unique_ptr<TTouchPanel> holding;
    {
        TKeypadDevice::THiddenDocuments hidden;
        holding.reset(qobject_cast<TTouchPanel*>(type->Create(nullptr)));
    }
    if (!holding) throw EConvertError(QStringLiteral("Cannot keep objects of a %1").arg(type->GetClassName()));
    // Two fonts of one face stay two, as in the source: the target of a
    // paste decides what it shares.
    holding->KeepCopiesApart();
    if (Source && Source->GetSettings()) holding->CopyObject(Source->GetSettings());
    return holding;
}

} // namespace

TClipboardContent TTouchPanelObject::MakeClipboardContent() {
    // Outside any container the object links to nothing that could go.
    if (!GetContainer()) return TZDMObject::MakeClipboardContent();
    TTouchPanel* source = PanelOf(this);
    TUndoSuspension quiet;
    std::unique_ptr<TTouchPanel> holding = MakeHolding(source);
    TClipboardContent content;
    if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(this)) {
        // Referred to while it stays in its document, as every rule of a
        // paste there expects (a page must not load itself, a page of the
        // document may join its macros); the copy stands in afterwards.
        content.Object = this;
        content.StandIn = holding->ImportObject(stored);
        // A device's commands name the device; its paste offers them.
        if (auto* device = qobject_cast<TTouchPanelDevice*>(this))
            for (int i = 0; i < device->GetCommandCount(); ++i) holding->ImportObject(device->GetCommand(i));
    } else {
        // A page item: a clone with no owner, as ever, whose links lead to
        // the private configuration's copies.
        std::unique_ptr<TZDMObject> clone(GetClone(nullptr));
        auto* item = qobject_cast<TTouchPanelObject*>(clone.get());
        item->LeadLinksInto(holding.get());
        content.Object = item;
        content.Kept.push_back(std::move(clone));
    }
    // The clone goes first: it links to the configuration's objects.
    content.Kept.push_back(std::move(holding));
    return content;
}
