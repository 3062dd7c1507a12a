#include "panelkit/TouchPanelObject.h"

#include "panelkit/BinData.h"
#include "panelkit/PanelXml.h"

#include <QLocale>
#include <QScopedValueRollback>

const char* const YesNoString[2] = {"no", "yes"};

const char* const ObjectReferenceTypeStrings[ObjectReferenceTypeCount] = {
    "Unpressed image", "Unpressed/active image", "Pressed image", "Overlay image", "Overlay/active image",
    "Short press",     "Long press",             "Release",       "Sound",         "",
    "Overlay font"};

// ---- TTouchPanelObject ----

namespace {
thread_local bool tLinkingOwnObjects = false;
} // namespace

TTouchPanelObject::TTouchPanelObject(TZDMObject* Owner) : TZDMObject(Owner) {
    TInsertionContent content; // a new object's identity is no change
    AssignInitialGUID();
}

void TTouchPanelObject::AssignTo(QObject* Dest) const {
    TZDMObject::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelObject*>(Dest);
    if (!d || d == this) return;
    d->SetGUID(GetGUID());
    d->SetRevision(Revision());
}

void TTouchPanelObject::Assign(const QObject* Source) {
    TZDMObject::Assign(Source);
    // Every copy passes here: what the classes' AssignTo took over as it
    // stands (a list of fonts, a link a setter stores unchanged) must not
    // lead into the source's document, which may close before this one saves.
    if (tLinkingOwnObjects) return;
    ITouchPanelObjectContainer* container = GetContainer();
    if (!container) return; // a clone or a scratch copy links where its source does
    LeadLinksInto(container);
}

void TTouchPanelObject::LeadLinksInto(ITouchPanelObjectContainer* Container) {
    for (TTouchPanelObject* link : GetDirectLinks())
        if (link->LocalCopyBehaviour() != lcbReference && link->GetContainer() != Container)
            ReplaceReferencedObject(link, Container->ImportObject(link));
}

void TTouchPanelObject::Save(pugi::xml_node Element) const {
    SetXMLAttribute(Element, panelformat::AttrGUID, GetGUIDString());
    if (HasName()) SetXMLAttribute(Element, panelformat::AttrName, NameRaw());
    if (Revision() != 0)
        SetXMLAttribute(Element, panelformat::AttrRevision, QString::number(Revision(), 'g', 17));
}

void TTouchPanelObject::Load(pugi::xml_node Element, TGUIDReferences& References) {
    TGUIDReferences::TReferrerScope scope(References, this);
    const auto [guidAttribute, nameAttribute, revisionAttribute] = panelxml::FindAttributes(
        Element, {panelformat::AttrGUID, panelformat::AttrName, panelformat::AttrRevision});
    // An empty GUID attribute is none: the object keeps the GUID it has.
    if (const char* guid = guidAttribute.value(); *guid) SetGUID(StringToGUID(guid));
    if (nameAttribute) SetNameField(QString::fromUtf8(nameAttribute.value()));
    // Most objects have no revision: no text, no conversion.
    const char* revisionText = revisionAttribute.value();
    bool ok = false;
    const double revision = *revisionText ? QString::fromUtf8(revisionText).toDouble(&ok) : 0;
    SetRevision(ok ? revision : 0);
    for (pugi::xml_node child = Element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) LoadElement(child, References);
}

void TTouchPanelObject::LoadElement(pugi::xml_node, TGUIDReferences&) {}

void TTouchPanelObject::AddReference(TGUIDReferences& References, const char* GUIDText, int Index) {
    if (!GUIDText || !*GUIDText) return;
    const QUuid guid = StringToGUID(GUIDText);
    if (guid.isNull() || !References.CurrentReferrer()) return;
    References.Add(guid, References.CurrentReferrer(), Index);
}

void TTouchPanelObject::AddReference(TGUIDReferences& References, const QString& GUIDText, int Index) {
    AddReference(References, GUIDText.toUtf8().constData(), Index);
}

void TTouchPanelObject::SetReference(TTouchPanelObject*, int) {}

void TTouchPanelObject::ReplaceReferencedObject(TTouchPanelObject*, TTouchPanelObject*) {}

void TTouchPanelObject::CountReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                        TTreeList* TreeList, int& Count) const {
    if (this == aObject) {
        ++Count;
        return;
    }
    if (Visited.contains(this)) return; // a cycle of links, or reached before
    Visited.insert(this);
    CountChildReferences(aObject, Visited, TreeList, Count);
}

void TTouchPanelObject::CountChildReferences(const TTouchPanelObject*, TVisitedObjects&, TTreeList*, int&) const {}

namespace {
// While VisitDirectLinks walks an object: where each link goes instead of
// being walked, and the holder of the link to an object that is not stored
// while that object is walked.
struct TLinkWalk {
    const TTouchPanelObject::TLinkVisitor* Visit = nullptr;
    const TTouchPanelObject* Linker = nullptr;
    int Depth = 0;
};
thread_local TLinkWalk* tLinkWalk = nullptr;
} // namespace

void TTouchPanelObject::CountLink(const TTouchPanelObject* Link, const TTouchPanelObject* aObject,
                                  TVisitedObjects& Visited, TTreeList* TreeList, int& Count) const {
    if (TLinkWalk* walk = tLinkWalk) {
        const TTouchPanelObject* linker = walk->Depth > 0 ? walk->Linker : this;
        if (!Link || qobject_cast<const TTouchPanelStoredObject*>(Link)) {
            (*walk->Visit)(linker, const_cast<TTouchPanelObject*>(Link));
            return;
        }
        // Within the link's walk its links count as this linker's.
        const QScopedValueRollback<const TTouchPanelObject*> holder(walk->Linker, linker);
        const QScopedValueRollback<int> depth(walk->Depth, walk->Depth + 1);
        Link->CountReferences(aObject, Visited, TreeList, Count);
        return;
    }
    if (!Link) return;
    Link->CountReferences(aObject, Visited, TreeList, Count);
}

void TTouchPanelObject::VisitDirectLinks(const TLinkVisitor& Visit) const {
    TLinkWalk walk{&Visit};
    TLinkWalk* outer = tLinkWalk;
    tLinkWalk = &walk;
    try {
        TVisitedObjects visited{this};
        int count = 0;
        CountChildReferences(nullptr, visited, nullptr, count);
    } catch (...) {
        tLinkWalk = outer;
        throw;
    }
    tLinkWalk = outer;
}

QList<TTouchPanelObject*> TTouchPanelObject::GetDirectLinks() const {
    QList<TTouchPanelObject*> links;
    QSet<const TTouchPanelObject*> met;
    VisitDirectLinks([&](const TTouchPanelObject*, TTouchPanelObject* Link) {
        if (Link && !met.contains(Link)) {
            met.insert(Link);
            links.append(Link);
        }
    });
    return links;
}

void TTouchPanelObject::LoadReferencedObjects(QList<TTouchPanelObject*>& List) {
    if (List.contains(this)) return; // a cycle of links, or reached before
    List.append(this);
    LoadReferencedChildObjects(List);
}

void TTouchPanelObject::LoadReferencedChildObjects(QList<TTouchPanelObject*>&) {}

int TTouchPanelObject::GetReferenceCount(const TTouchPanelObject* aObject, TTreeList* TreeList) const {
    if (!aObject) return 0;
    TVisitedObjects visited{this};
    int count = 0;
    CountChildReferences(aObject, visited, TreeList, count);
    if (count > 0 && TreeList && !TreeList->OwnsObjects()) TreeList->Add(const_cast<TTouchPanelObject*>(this));
    return count;
}

bool TTouchPanelObject::Match(const TTouchPanelObject* Other) const {
    return Other && Other->metaObject() == metaObject() && Other->GetGUID() == GetGUID();
}

void TTouchPanelObject::TakeNewerContent(const TTouchPanelObject* Source,
                                         const TTouchPanelObject* HolderOfGUID) {
    const QUuid own = GetGUID();
    // A copy that stands for Source under a GUID of its own keeps it: the
    // objects it stands for are known by it.
    const bool apart = own != Source->GetGUID() && IsCopyOf(Source);
    Assign(Source);
    // Read again, a file with two objects under one GUID links the referrers of both to the first.
    if ((HolderOfGUID && HolderOfGUID != this && own != Source->GetGUID()) || apart)
        SetIdentity(own, Revision());
}

bool TTouchPanelObject::SameClassAs(const TTouchPanelObject* Other) const {
    return Other && Other->metaObject() == metaObject();
}

namespace {

// The name space of the GUIDs derived for copies that take a GUID of their own.
const QUuid DerivedGUIDSpace(0x5c0f3a52, 0x8e1d, 0x4b67, 0x9a, 0x2e, 0x71, 0xd4, 0x0b, 0x93, 0xc6, 0x18);
// Derived GUIDs looked for: a GUID held by another class again and again
// along one road is as unlikely as a hand-edited file can make it.
constexpr int DerivedGUIDCount = 4;

} // namespace

QList<QUuid> TTouchPanelObject::DerivedGUIDs(const QUuid& GUID) {
    QList<QUuid> derived;
    QUuid guid = GUID;
    for (int i = 0; i < DerivedGUIDCount; ++i) {
        guid = QUuid::createUuidV5(DerivedGUIDSpace, guid.toRfc4122());
        derived << guid;
    }
    return derived;
}

TTouchPanelObject::TCopyIdentity TTouchPanelObject::CopyIdentity(const TTouchPanelObject* Source,
                                                                 const TCopyTarget& Target) {
    const QUuid guid = Source->GetGUID();
    const THeldUnder held = Target.HeldUnder(guid, Source);
    // The target holds the object or a copy of it: the user's duplicate, an
    // object of its own; unless the target made that copy for its own
    // bookkeeping, which then is the user's copy.
    if (TTouchPanelObject* copy = Target.FindCopyOf(Source)) {
        if (Target.IsBookkeepingCopy(copy)) return {copy->GetGUID(), true, copy};
        return {QUuid::createUuid(), false};
    }
    if (held == THeldUnder::SameClass) return {QUuid::createUuid(), false};
    // The copy, found again by the source's GUID.
    if (held == THeldUnder::Nothing) return {guid, true};
    // Another class holds the source's GUID: a GUID derived from it, under
    // which the copy is found again after a reload. (Source's class under
    // one of them would be a copy of Source, found above.)
    for (const QUuid& derived : DerivedGUIDs(guid))
        if (Target.HeldUnder(derived, Source) == THeldUnder::Nothing) return {derived, true};
    return {QUuid::createUuid(), true};
}

void TTouchPanelObject::StandFor(const TTouchPanelObject* Source, const TCopyIdentity& Identity) {
    mCopiedFrom.clear();
    if (Identity.StandsForSource && Source && Source != this) {
        mCopiedFrom = Source->mCopiedFrom;
        mCopiedFrom.insert(Source->GetGUID());
        mCopiedFrom.remove(GetGUID());
    }
    mDerivedKeysKnown = false;
}

bool TTouchPanelObject::StandsForNameBasedGUID() const {
    if (GetGUID().version() == QUuid::Sha1) return true;
    for (const QUuid& guid : mCopiedFrom)
        if (guid.version() == QUuid::Sha1) return true;
    return false;
}

QList<QUuid> TTouchPanelObject::NameBasedGUIDsOfUnknownOrigin() const {
    QList<QUuid> unknown;
    const auto check = [&](const QUuid& GUID) {
        if (GUID.version() == QUuid::Sha1 && !DerivedKeys().contains(GUID)) unknown.append(GUID);
    };
    check(GetGUID());
    for (const QUuid& guid : mCopiedFrom)
        check(guid);
    return unknown;
}

bool TTouchPanelObject::IsCopyOf(const TTouchPanelObject* Object) const {
    if (!SameClassAs(Object)) return false;
    // Lookups ask this of many objects: nothing is copied or derived anew
    // here (DerivedKeys are kept), and a derived GUID is looked for only
    // where one can be.
    const auto standsFor = [](const TTouchPanelObject* O, const QUuid& GUID) {
        return O->GetGUID() == GUID || O->mCopiedFrom.contains(GUID);
    };
    // One GUID that both stand for.
    if (standsFor(this, Object->GetGUID())) return true;
    for (const QUuid& guid : Object->mCopiedFrom)
        if (standsFor(this, guid)) return true;
    // Either one under a GUID derived from one the other stands for.
    if (StandsForNameBasedGUID())
        for (const QUuid& derived : Object->DerivedKeys())
            if (standsFor(this, derived)) return true;
    if (Object->StandsForNameBasedGUID())
        for (const QUuid& derived : DerivedKeys())
            if (standsFor(Object, derived)) return true;
    return false;
}

const QList<QUuid>& TTouchPanelObject::DerivedKeys() const {
    if (!mDerivedKeysKnown || mDerivedKeysOf != GetGUID()) {
        mDerivedKeysOf = GetGUID();
        mDerivedKeys = DerivedGUIDs(mDerivedKeysOf);
        for (const QUuid& guid : mCopiedFrom)
            mDerivedKeys += DerivedGUIDs(guid);
        mDerivedKeysKnown = true;
    }
    return mDerivedKeys;
}

ITouchPanelObjectContainer* TTouchPanelObject::GetContainer() const {
    // A container (a configuration, a gallery) is never a panel object: the
    // pages and groups on the way up are passed with the cheap class check,
    // the slow interface cast is left for the others.
    for (TZDMObject* o = Owner(); o; o = o->Owner()) {
        if (qobject_cast<const TTouchPanelObject*>(o)) continue;
        if (auto* container = qobject_cast<ITouchPanelObjectContainer*>(o)) return container;
    }
    return nullptr;
}

TTouchPanelObject::TLinkingOwnObjects::TLinkingOwnObjects() : mOuter(tLinkingOwnObjects) {
    tLinkingOwnObjects = true;
}

TTouchPanelObject::TLinkingOwnObjects::~TLinkingOwnObjects() {
    tLinkingOwnObjects = mOuter;
}

bool TTouchPanelObject::LinkingOwnObjects() {
    return tLinkingOwnObjects;
}

TTouchPanelObject* TTouchPanelObject::GetLocalCopy(TTouchPanelObject* Object) const {
    if (!Object) return nullptr;
    if (tLinkingOwnObjects) return Object;
    ITouchPanelObjectContainer* container = GetContainer();
    if (!container || Object->GetContainer() == container || Object->LocalCopyBehaviour() == lcbReference)
        return Object;
    // A container keeps no link into another one: what it cannot hold a copy
    // of (another type's pages and commands; a gallery's macros, devices and
    // pages) it does not link to.
    return container->ImportObject(Object);
}

TTextEncoding TTouchPanelObject::GetEncoding() const {
    ITouchPanelObjectContainer* container = GetContainer();
    return container ? container->GetEncoding() : panelformat::teWindows1252;
}

// ---- TTouchPanelStoredObject ----

TTouchPanelStoredObject::TTouchPanelStoredObject(TZDMObject* Owner) : TTouchPanelObject(Owner) {}

TTouchPanelStoredObject::~TTouchPanelStoredObject() = default;

void TTouchPanelStoredObject::Save(pugi::xml_node Element) const {
    TTouchPanelObject::Save(Element);
    SetXMLAttribute(Element, panelformat::AttrObjectID, QString::number(mObjectID));
}

void TTouchPanelStoredObject::Load(pugi::xml_node Element, TGUIDReferences& References) {
    // The container checks the ID when the object joins it (bad, taken or
    // device-range IDs get a fresh one).
    const char* idText = Element.attribute(panelformat::AttrObjectID).value();
    bool ok = false;
    uint id = 0;
    // Plain digits are read as they stand; other text goes through the
    // general reader.
    const char* p = idText;
    while (*p >= '0' && *p <= '9' && p - idText < 9) id = id * 10 + uint(*p++ - '0');
    if (p != idText && !*p)
        ok = true;
    else
        id = QString::fromUtf8(idText).toUInt(&ok);
    mObjectID = ok && panelformat::IsDocumentObjectID(id) ? uint16_t(id) : panelformat::NoObjectID;
    TTouchPanelObject::Load(Element, References);
}

TBinData TTouchPanelStoredObject::GetData() const {
    TBinData data;
    data.SetSize(GetSize());
    return data;
}

void TTouchPanelStoredObject::SetData(TBinData&) {}

const TTouchPanelObjectHardwareLoader* TTouchPanelStoredObject::GetObjectHardwareLoader() const {
    return TTouchPanelObjectHardwareLoader::Generic();
}

// ---- TTouchPanelObjectHardwareLoader ----

int TTouchPanelObjectHardwareLoader::GetSize(const TTouchPanelStoredObject* aObject) const {
    return aObject->GetSize();
}

TBinData TTouchPanelObjectHardwareLoader::GetData(const TTouchPanelStoredObject* aObject) const {
    return aObject->GetData();
}

void TTouchPanelObjectHardwareLoader::SetData(TTouchPanelStoredObject* aObject, TBinData& Data) const {
    aObject->SetData(Data);
}

bool TTouchPanelObjectHardwareLoader::CompareData(const TTouchPanelStoredObject* aObject, const QByteArray& Data,
                                                  QStringList*) const {
    return aObject && GetData(aObject).Bytes() == Data;
}

const TTouchPanelObjectHardwareLoader* TTouchPanelObjectHardwareLoader::Generic() {
    static const TTouchPanelObjectHardwareLoader loader;
    return &loader;
}
