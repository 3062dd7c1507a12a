/*
 * Gives every panel page a home-page flag and a load-action reference, and carries both through
 * copying, XML, reference resolution and the binary block. XML loading and the binary SetData do
 * not set the load action themselves: they register it under RefLoadAction, and the object arrives
 * later through SetReference. Subclasses extend SetReference with their own indexes. SetHomePage
 * clears the flag on every other page of the owning panel before it sets the flag here.
 */
#include "panelkit/PanelPages.h"

#include "model/XMLHelpers.h"
#include "panelkit/PanelXml.h"
#include "panelkit/TouchPanel.h"

#include <optional>

namespace {

const char* const TagHomePage = "home_page";
const char* const TagLoadAction = "load_action";
// This is the only reference index of this class; subclasses start theirs at FirstOwnReference, so
// their indexes never meet it.
enum { RefLoadAction = 0 };

} // namespace

TTouchPanelPageBase::TTouchPanelPageBase(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

void TTouchPanelPageBase::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelPageBase*>(Dest);
    if (!d || d == this) return;
    // The home flag stays with the page that has it: a copy is no second home page.
    d->SetLoadAction(d->GetLocalCopyAs(GetLoadAction()));
}

void TTouchPanelPageBase::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    AddXMLTextElement(Element, TagHomePage, YesNoString[mHomePage]);
    SaveReference(Element, TagLoadAction, mLoadAction);
}

void TTouchPanelPageBase::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    // The base handles its tags first and this level then checks its own, so an unknown tag falls
    // through untouched. The load action is only a GUID at this point and is set when the
    // reference resolves.
    if (NameIs(Child.name(), TagHomePage))
        mHomePage = panelxml::ReadBool(Child);
    else if (NameIs(Child.name(), TagLoadAction))
        AddReference(References, GetElementTextUtf8(Child), RefLoadAction);
}

void TTouchPanelPageBase::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelStoredObject::SetReference(Object, Index);
    // If Object is not a stored object, qobject_cast gives null and the load action is cleared.
    if (Index == RefLoadAction) SetLoadAction(qobject_cast<TTouchPanelStoredObject*>(Object));
}

void TTouchPanelPageBase::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelStoredObject::ReplaceReferencedObject(Original, New);
    // A null Original would match a page with no load action, so the check on Original keeps such
    // a page from being given New.
    if (Original && GetLoadAction() == Original) SetLoadAction(qobject_cast<TTouchPanelStoredObject*>(New));
}

void TTouchPanelPageBase::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                               TTreeList* TreeList, int& Count) const {
    TTouchPanelStoredObject::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetLoadAction(), aObject, Visited, TreeList, Count);
}

void TTouchPanelPageBase::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelStoredObject::LoadReferencedChildObjects(List);
    LoadLink(GetLoadAction(), List);
}

void TTouchPanelPageBase::SetHomePage(bool Value) {
    if (Value == mHomePage) return;
    auto* panel = qobject_cast<TTouchPanel*>(Owner());
    // The scope is held only when the page belongs to a panel, so clearing the other pages and
    // setting this one form one update.
    std::optional<TUpdateScope> scope;
    if (panel) scope.emplace(panel);
    if (Value && panel)
        for (int i = 0; i < panel->GetPageCount(); ++i)
            if (TTouchPanelPageBase* page = panel->GetPage(i); page != this && page->GetHomePage())
                page->SetHomePage(false);
    SetRecorded(mHomePage, Value, "HomePage");
}

void TTouchPanelPageBase::SetUsersModified(const TTouchPanelObject* Object) {
    if (Object && GetLoadAction() == Object) SetModified(true);
}

// Block: the home flag and the load action; subclasses follow with theirs.

TBinData TTouchPanelPageBase::GetData() const {
    TBinData data;
    // This order must match SetData: one flag byte, then the load action as an object reference.
    data.put_byte(mHomePage ? 1 : 0);
    data.put_object(GetLoadAction());
    return data;
}

void TTouchPanelPageBase::SetData(TBinData& Data) {
    // The flag is taken as read: a download brings the document's home page with it.
    const bool home = Data.get_byte() != 0;
    if (home != mHomePage) SetRecorded(mHomePage, home, "HomePage");
    // The load action is not read here; Data records this page with RefLoadAction, and the object
    // comes back through SetReference.
    Data.AddReference(this, RefLoadAction);
}
