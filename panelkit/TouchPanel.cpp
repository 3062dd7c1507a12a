#include "panelkit/TouchPanel.h"

#include "platform/MessageBox.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

#include <sstream>

TTouchPanelClass::~TTouchPanelClass() = default;

// ---- TStoredObjectList ----

void TStoredObjectList::Notify(TZDMObject* Item, TListNotification Action, int Index) {
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Item);
    if (!mContainerKnown) {
        mContainer = Owner() ? qobject_cast<ITouchPanelObjectContainer*>(Owner()) : nullptr;
        mContainerKnown = true;
    }
    ITouchPanelObjectContainer* container = mContainer;
    if (stored && container) {
        if (Action == lnAdded)
            container->RegisterStoredObject(stored);
        else
            container->ReleaseStoredObject(stored);
    }
    TZDMObjectList::Notify(Item, Action, Index);
}

// ---- the object index ----

struct TTouchPanel::TObjectIndex {
    // An object that holds links: a stored object itself or one of its parts
    // (a page's item, a macro's command), as the stored object's reference
    // walk met it.
    struct TLinker {
        QPointer<TTouchPanelObject> Object; // none once it is freed
        int Order = 0;                      // where the walk met it first
        QList<TTouchPanelObject*> Links;    // the stored objects it links to, once each
    };
    struct TEntry {
        uint16_t ID = panelformat::NoObjectID;
        QUuid GUID;
        QHash<const TZDMObject*, TLinker> Linkers;
        // Per linked object: the linkers of this object that hold the link.
        QHash<const TTouchPanelObject*, QSet<const TZDMObject*>> Holders;
        // Linkers whose links may have changed since they were read.
        QSet<const TZDMObject*> PendingLinkers;
        // The keys under which ByCopiedFrom and ByDerived hold the object.
        QList<QUuid> CopiedFrom;
        QList<QUuid> Derived;
    };
    QHash<const TTouchPanelStoredObject*, TEntry> Known;
    QMultiHash<uint16_t, TTouchPanelStoredObject*> ByID;
    QMultiHash<QUuid, TTouchPanelStoredObject*> ByGUID;
    // What the copies stand for besides their GUIDs, and (for the classes
    // of DerivedKept, kept from the first lookup that needs them on) the
    // GUIDs derived from all each object stands for: FindCopyOf's keys.
    QMultiHash<QUuid, TTouchPanelStoredObject*> ByCopiedFrom;
    QMultiHash<QUuid, TTouchPanelStoredObject*> ByDerived;
    QSet<const QMetaObject*> DerivedKept;
    // Per linked object: the stored objects that link to it.
    QHash<const TTouchPanelObject*, QSet<TTouchPanelStoredObject*>> Referrers;
    // Known objects to be read again whole (their content changed), and
    // those of which only some linkers are to be read again: a change of one
    // item's link on a page of thousands reads that item alone.
    QSet<TTouchPanelStoredObject*> Pending;
    QSet<TTouchPanelStoredObject*> PendingParts;
    bool AllPending = false;
    // No ID below it is free.
    uint32_t FreeFrom = panelformat::FirstObjectID;

    void AddHolder(TTouchPanelStoredObject* Object, TEntry& Entry, const TZDMObject* Linker,
                   TTouchPanelObject* Link, TLinker& Holder) {
        QSet<const TZDMObject*>& holders = Entry.Holders[Link];
        if (holders.contains(Linker)) return;
        if (holders.isEmpty()) Referrers[Link].insert(Object);
        holders.insert(Linker);
        Holder.Links.append(Link);
    }
    void RemoveHolder(TTouchPanelStoredObject* Object, TEntry& Entry, const TZDMObject* Linker,
                      const TTouchPanelObject* Link) {
        const auto h = Entry.Holders.find(Link);
        if (h == Entry.Holders.end()) return;
        h->remove(Linker);
        if (!h->isEmpty()) return;
        Entry.Holders.erase(h);
        const auto r = Referrers.find(Link);
        if (r == Referrers.end()) return;
        r->remove(Object);
        if (r->isEmpty()) Referrers.erase(r);
    }
    void ReadLinks(TTouchPanelStoredObject* Object, TEntry& Entry) {
        int order = 0;
        Object->VisitDirectLinks([&](const TTouchPanelObject* Linker, TTouchPanelObject* Link) {
            auto it = Entry.Linkers.find(Linker);
            if (it == Entry.Linkers.end())
                it = Entry.Linkers.insert(Linker, TLinker{const_cast<TTouchPanelObject*>(Linker), order++, {}});
            if (Link) AddHolder(Object, Entry, Linker, Link, *it);
        });
    }
    // Reads one linker of Object again; false when that cannot stand for the
    // linker's share of the object's walk (it is gone, it holds parts of its
    // own, or its walk names other linkers): the object is read whole then.
    bool ReadLinker(TTouchPanelStoredObject* Object, TEntry& Entry, const TZDMObject* Linker) {
        const auto it = Entry.Linkers.find(Linker);
        if (it == Entry.Linkers.end()) return false;
        TTouchPanelObject* object = it->Object.data();
        if (!object) return false;
        bool lists = false;
        object->ForEachChildList([&](TZDMObjectList*) { lists = true; });
        if (lists) return false;
        bool alone = true;
        QList<TTouchPanelObject*> links;
        object->VisitDirectLinks([&](const TTouchPanelObject* Holder, TTouchPanelObject* Link) {
            if (Holder != object)
                alone = false;
            else if (Link && !links.contains(Link))
                links.append(Link);
        });
        if (!alone) return false;
        const QList<TTouchPanelObject*> old = std::exchange(it->Links, {});
        for (const TTouchPanelObject* link : old) RemoveHolder(Object, Entry, Linker, link);
        for (TTouchPanelObject* link : links) AddHolder(Object, Entry, Linker, link, *it);
        return true;
    }
    void Add(TTouchPanelStoredObject* Object) {
        TEntry& entry = Known[Object];
        entry.ID = Object->GetObjectID();
        entry.GUID = Object->GetGUID();
        ByID.insert(entry.ID, Object);
        ByGUID.insert(entry.GUID, Object);
        for (const QUuid& guid : Object->CopiedFrom()) {
            entry.CopiedFrom.append(guid);
            ByCopiedFrom.insert(guid, Object);
        }
        if (DerivedKept.contains(Object->metaObject())) AddDerivedKeys(Object, entry);
        ReadLinks(Object, entry);
    }
    void AddDerivedKeys(TTouchPanelStoredObject* Object, TEntry& Entry) {
        Entry.Derived = Object->DerivedKeys();
        for (const QUuid& guid : Entry.Derived)
            ByDerived.insert(guid, Object);
    }
    // Objects of one class only are copies of one another.
    void KeepDerivedKeys(const QMetaObject* Class) {
        if (DerivedKept.contains(Class)) return;
        for (auto it = Known.begin(); it != Known.end(); ++it)
            if (it.key()->metaObject() == Class)
                AddDerivedKeys(const_cast<TTouchPanelStoredObject*>(it.key()), it.value());
        DerivedKept.insert(Class);
    }
    void Remove(const TTouchPanelStoredObject* Object) {
        const auto it = Known.find(Object);
        if (it == Known.end()) return;
        auto* object = const_cast<TTouchPanelStoredObject*>(Object);
        ByID.remove(it->ID, object);
        if (!ByID.contains(it->ID) && it->ID < FreeFrom) FreeFrom = it->ID;
        ByGUID.remove(it->GUID, object);
        for (const QUuid& guid : it->CopiedFrom)
            ByCopiedFrom.remove(guid, object);
        for (const QUuid& guid : it->Derived)
            ByDerived.remove(guid, object);
        for (auto h = it->Holders.cbegin(); h != it->Holders.cend(); ++h) {
            const auto r = Referrers.find(h.key());
            if (r == Referrers.end()) continue;
            r->remove(object);
            if (r->isEmpty()) Referrers.erase(r);
        }
        Known.erase(it);
        Pending.remove(object);
        PendingParts.remove(object);
    }
    // Source, part of Object (or Object itself), reported a change.
    void Changed(TTouchPanelStoredObject* Object, const TZDMObject* Source) {
        if (Pending.contains(Object)) return;
        const auto it = Known.find(Object);
        if (it == Known.end()) return;
        // The nearest linker on the way up from the changed object: what
        // changed inside it is in its walk.
        for (const TZDMObject* o = Source; o && o != Object; o = o->Owner())
            if (it->Linkers.contains(o)) {
                it->PendingLinkers.insert(o);
                PendingParts.insert(Object);
                return;
            }
        Pending.insert(Object);
        it->PendingLinkers.clear();
        PendingParts.remove(Object);
    }
    void Clear() {
        Known.clear();
        ByID.clear();
        ByGUID.clear();
        ByCopiedFrom.clear();
        ByDerived.clear();
        DerivedKept.clear();
        Referrers.clear();
        Pending.clear();
        PendingParts.clear();
        AllPending = false;
        FreeFrom = panelformat::FirstObjectID;
    }
    void Flush(const TTouchPanel* Panel) {
        if (AllPending) {
            Clear();
            Panel->ForEachStoredObject([this](TTouchPanelStoredObject* o) { Add(o); });
            return;
        }
        while (!Pending.isEmpty()) {
            const auto first = Pending.begin();
            TTouchPanelStoredObject* object = *first;
            Pending.erase(first);
            if (!Known.contains(object)) continue;
            Remove(object);
            Add(object);
        }
        while (!PendingParts.isEmpty()) {
            const auto first = PendingParts.begin();
            TTouchPanelStoredObject* object = *first;
            PendingParts.erase(first);
            const auto it = Known.find(object);
            if (it == Known.end()) continue;
            const QSet<const TZDMObject*> linkers = std::exchange(it->PendingLinkers, {});
            for (const TZDMObject* linker : linkers)
                if (!ReadLinker(object, *it, linker)) {
                    Remove(object);
                    Add(object);
                    break;
                }
        }
    }
    uint16_t FreeID() {
        for (uint32_t id = std::max<uint32_t>(FreeFrom, panelformat::FirstObjectID); id <= panelformat::LastObjectID;
             ++id)
            if (!ByID.contains(uint16_t(id))) {
                FreeFrom = id;
                return uint16_t(id);
            }
        throw EUserError(QStringLiteral("The configuration holds too many objects."));
    }
};

TTouchPanel::TObjectIndex& TTouchPanel::Index() const {
    mIndex->Flush(this);
    return *mIndex;
}

void TTouchPanel::Updated(TZDMObject* Source) {
    // While the whole index waits to be built again (a load), no object is
    // marked on its own.
    if (mIndex && !mIndex->AllPending && Source && Source != this) {
        // The stored object the changed object is part of.
        TZDMObject* part = Source;
        while (part && part->Owner() != this) part = part->Owner();
        if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(part)) mIndex->Changed(stored, Source);
    }
    TKeypadDevice::Updated(Source);
}

// ---- TTouchPanel ----

TTouchPanel::TTouchPanel(TZDMObject* Owner)
    : TKeypadDevice(Owner), mIndex(std::make_unique<TObjectIndex>()), mFonts(true, this), mDevices(true, this), mApplets(true, this),
      mPageItemExtenders(true, this), mCommands(true, this), mSettings(true, this), mImages(true, this),
      mGraphicArrays(true, this), mSounds(true, this), mMacros(true, this), mPages(true, this),
      mMacroFlags(new TTouchPanelMacroFlags(this)) {
    for (TStoredObjectList* list : {&mFonts, &mDevices, &mApplets, &mPageItemExtenders, &mCommands})
        list->SetUpdateOwner(true);
    ForEachResourceList([](TZDMObjectList* list) { list->SetUpdateOwner(true); });
    // Making the document's own parts is no change a user has to save.
    SetNeedsSaving(false);
}

TTouchPanel::~TTouchPanel() {
    // Objects that refer to others go first.
    TUndoSuspension suspension;
    ClearResourceLists();
    delete mMacroFlags;
    mCommands.Clear();
    mApplets.Clear();
    mPageItemExtenders.Clear();
    mDevices.Clear();
    mFonts.Clear();
}

QString TTouchPanel::GetDeviceName(TZDMObjectClass Class) {
    auto* c = dynamic_cast<const TTouchPanelClass*>(Class);
    return c ? c->GetDeviceName() : QString();
}

void TTouchPanel::AddToList(TTouchPanelStoredObject* Object) {
    TZDMObjectList* list = GetChildList(Object);
    if (!list) {
        const QString className = QString::fromLatin1(Object->metaObject()->className());
        delete Object;
        throw ETavexError(QStringLiteral("A %1 has no place in a panel configuration").arg(className));
    }
    list->Add(Object);
}


TTouchPanelFont* TTouchPanel::AddNewFont(TTouchPanelFont* Source, bool) {
    return AddNewOf(Source);
}

TTouchPanelDevice* TTouchPanel::AddNewDevice(TTouchPanelDevice* Source, bool) {
    return AddNewOf(Source);
}

TTouchPanelApplet* TTouchPanel::AddNewApplet(TZDMObjectClass AppletClass, bool) {
    if (!AppletClass || !AppletClass->InheritsFrom(&TTouchPanelApplet::staticMetaObject))
        throw EConvertError(QStringLiteral("Not an applet class"));
    auto* applet = qobject_cast<TTouchPanelApplet*>(AppletClass->Create(this));
    AddToList(applet);
    return applet;
}

TTouchPanelApplet* TTouchPanel::AddNewApplet(TTouchPanelApplet* Source, bool) {
    if (!Source) return nullptr;
    return qobject_cast<TTouchPanelApplet*>(CopyObject(Source));
}

TTouchPanelPageItemExtender* TTouchPanel::AddNewPageItemExtender(TZDMObjectClass ExtenderClass, bool) {
    if (!ExtenderClass || !ExtenderClass->InheritsFrom(&TTouchPanelPageItemExtender::staticMetaObject))
        throw EConvertError(QStringLiteral("Not a page-item extender class"));
    auto* extender = qobject_cast<TTouchPanelPageItemExtender*>(ExtenderClass->Create(this));
    AddToList(extender);
    return extender;
}

TTouchPanelPageItemExtender* TTouchPanel::AddNewPageItemExtender(TTouchPanelPageItemExtender* Source, bool) {
    if (!Source) return nullptr;
    return qobject_cast<TTouchPanelPageItemExtender*>(CopyObject(Source));
}

TTouchPanelObject* TTouchPanel::CopyObject(TTouchPanelObject* Source) {
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Source);
    if (!stored || !GetChildList(stored)) return nullptr;
    // Decided before the copy joins: what the document holds without it.
    const TTouchPanelObject::TCopyIdentity identity = TTouchPanelObject::CopyIdentity(stored, *this);
    const QUuid guid = identity.GUID;
    std::unique_ptr<TZDMObject> made(stored->GetClass()->Create(this));
    auto* copy = qobject_cast<TTouchPanelStoredObject*>(made.get());
    if (!copy) throw EConvertError(QStringLiteral("Cannot copy a %1").arg(stored->GetClassName()));
    {
        TInsertionContent content;
        copy->SetIdentity(guid, stored->Revision());
    }
    // The copy joins first, so that links of a cycle that lead back to the
    // source find it instead of copying the source again: Assign gives it
    // the source's GUID before it copies any link (every AssignTo calls its
    // base's first), also where it takes a GUID of its own afterwards.
    made.release();
    AddToList(copy);
    // Undoing the addition takes the whole copy; the objects its links import
    // are recorded with it.
    TInsertionContent content;
    copy->Assign(stored);
    copy->SetIdentity(guid, stored->Revision());
    // The copy stands for the source (and what the source stands for):
    // later imports of them find it whatever GUID it had to take; a
    // duplicate stands for nothing. The index keeps what each stands for.
    copy->StandFor(stored, identity);
    if (mIndex) mIndex->Changed(copy, copy);
    return copy;
}

TTouchPanelObject::THeldUnder TTouchPanel::HeldUnder(const QUuid& GUID,
                                                     const TTouchPanelObject* Object) const {
    TTouchPanelObject* found = FindByGUID(GUID);
    if (!found) return TTouchPanelObject::THeldUnder::Nothing;
    if (found->SameClassAs(Object)) return TTouchPanelObject::THeldUnder::SameClass;
    // A file with a GUID twice may hold Object's class under it as well.
    bool sameClass = false;
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        sameClass = sameClass || (o->GetGUID() == GUID && o->SameClassAs(Object));
    });
    return sameClass ? TTouchPanelObject::THeldUnder::SameClass : TTouchPanelObject::THeldUnder::OtherClass;
}

QList<TTouchPanelObject*> TTouchPanel::CopyObjects(const QList<TTouchPanelObject*>& Sources) {
    QSet<TTouchPanelObject*> before;
    ForEachStoredObject([&](TTouchPanelStoredObject* o) { before.insert(o); });
    QList<TTouchPanelObject*> copies;
    TUpdateScope scope(this);
    for (TTouchPanelObject* source : Sources) {
        // A source that an earlier copy's links brought along already has its
        // copy, whatever GUID that copy had to take.
        TTouchPanelObject* made = nullptr;
        if (source)
            ForEachStoredObject([&](TTouchPanelStoredObject* o) {
                if (!made && !before.contains(o) && o->IsCopyOf(source)) made = o;
            });
        copies.append(made ? made : CopyObject(source));
    }
    // Copies inside one document have new GUIDs: their links are redirected.
    for (TTouchPanelObject* copy : copies)
        if (copy)
            for (int i = 0; i < Sources.size(); ++i)
                if (copies[i] && Sources[i] != copies[i]) copy->ReplaceReferencedObject(Sources[i], copies[i]);
    return copies;
}

void TTouchPanel::ForEachStoredObject(const std::function<void(TTouchPanelStoredObject*)>& Visit) const {
    ForEachChildList([&](TZDMObjectList* list) {
        for (TZDMObject* o : *list)
            if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(o)) Visit(stored);
    });
}

TTouchPanelObject* TTouchPanel::FindByGUID(const QUuid& GUID) const {
    if (GUID.isNull()) return nullptr;
    const TObjectIndex& index = Index();
    TTouchPanelObject* found = nullptr;
    if (index.ByGUID.count(GUID) < 2) {
        found = index.ByGUID.value(GUID);
        return found && found->GetGUID() == GUID ? found : nullptr;
    }
    // The same GUID twice (for a moment, while a copy takes its identity):
    // the first in the lists.
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (!found && o->GetGUID() == GUID) found = o;
    });
    return found;
}

std::unique_ptr<TZDMObjectList> TTouchPanel::GetModifiedObjects() const {
    auto list = std::make_unique<TZDMObjectList>(false, nullptr);
    // Listing the objects is no change: no undo entries, and each object
    // keeps its own flags (a list marks what joins it as added).
    TUndoSuspension suspension;
    const auto add = [&](TZDMObject* o) {
        const bool added = o->Added();
        const bool ownerModified = o->Owner() && o->Owner()->GetModified();
        list->Add(o);
        o->SetAdded(added);
        if (o->Owner()) o->Owner()->SetModified(ownerModified);
    };
    ForEachChildList([&](TZDMObjectList* l) {
        for (TZDMObject* o : *l)
            if (o && o->GetModified()) add(o);
    });
    // Removed objects that undo keeps alive are no longer in the lists.
    for (const QPointer<TZDMObject>& o : mRemovedSinceCleared)
        if (o && o->Removed() && mRemovedOut.contains(o.data()) && list->IndexOf(o) < 0) add(o);
    return list;
}

void TTouchPanel::Sort() {
    TUpdateScope scope(this);
    for (TStoredObjectList* list : {&mFonts, &mDevices, &mApplets, &mPageItemExtenders, &mCommands})
        list->Sort();
    ForEachResourceList([](TZDMObjectList* list) { list->Sort(); });
}

int TTouchPanel::GetReferenceCount(const TTouchPanelObject* aObject, TTreeList* TreeList) const {
    int count = 0;
    // The document's own reference.
    if (aObject && GetThemeFont() == aObject) {
        ++count;
        if (TreeList && !TreeList->OwnsObjects()) TreeList->Add(const_cast<TTouchPanel*>(this));
    }
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (o != aObject) count += o->GetReferenceCount(aObject, TreeList);
    });
    return count;
}

QList<TTouchPanelStoredObject*> TTouchPanel::GetReferrers(const TTouchPanelObject* aObject) const {
    const TObjectIndex& index = Index();
    const auto it = index.Referrers.constFind(aObject);
    if (it == index.Referrers.cend()) return {};
    QList<TTouchPanelStoredObject*> referrers(it->cbegin(), it->cend());
    if (referrers.size() > 1) {
        QHash<const TTouchPanelStoredObject*, int> order;
        int n = 0;
        ForEachStoredObject([&](TTouchPanelStoredObject* o) { order.insert(o, n++); });
        std::sort(referrers.begin(), referrers.end(),
                  [&](auto* a, auto* b) { return order.value(a) < order.value(b); });
    }
    return referrers;
}

void TTouchPanel::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    if (!Original) return;
    // The document's own reference follows the same rule as its objects'.
    if (GetThemeFont() == Original) SetThemeFont(qobject_cast<TTouchPanelFont*>(New));
    // In list order, so that the entries come in the same order every time.
    const QList<TTouchPanelStoredObject*> referrers = GetReferrers(Original);
    if (referrers.isEmpty()) return;
    // Where only parts of a stored object hold the link (a few items of a
    // page of thousands), those parts replace it, in the order the object's
    // walk meets them; else the object replaces its links itself. Decided
    // before any replacement: a replacement that imports reads the index.
    struct TReplacement {
        TTouchPanelStoredObject* Object;
        QList<QPointer<TTouchPanelObject>> Parts; // none: the object itself
    };
    QList<TReplacement> replacements;
    const TObjectIndex& index = *mIndex;
    for (TTouchPanelStoredObject* o : referrers) {
        if (o == Original) continue;
        TReplacement replacement{o, {}};
        const auto entry = index.Known.constFind(o);
        if (entry != index.Known.cend()) {
            const QSet<const TZDMObject*> holders = entry->Holders.value(Original);
            QList<const TObjectIndex::TLinker*> parts;
            for (const TZDMObject* holder : holders) {
                const auto linker = entry->Linkers.constFind(holder);
                // A part of the object's own, still there.
                const TZDMObject* up = linker != entry->Linkers.cend() ? linker->Object.data() : nullptr;
                while (up && up != o) up = up->Owner();
                if (holder == o || !up) {
                    parts.clear();
                    break;
                }
                parts.append(&*linker);
            }
            std::sort(parts.begin(), parts.end(), [](auto* a, auto* b) { return a->Order < b->Order; });
            for (const TObjectIndex::TLinker* part : parts) replacement.Parts.append(part->Object);
        }
        replacements.append(std::move(replacement));
    }
    for (const TReplacement& r : replacements) {
        if (r.Parts.isEmpty()) {
            r.Object->ReplaceReferencedObject(Original, New);
            continue;
        }
        for (const QPointer<TTouchPanelObject>& part : r.Parts)
            if (part) part->ReplaceReferencedObject(Original, New);
    }
}

TZDMObjectList* TTouchPanel::GetChildList(const TZDMObject* Child) const {
    auto* self = const_cast<TTouchPanel*>(this);
    if (qobject_cast<const TTouchPanelFont*>(Child)) return &self->mFonts;
    if (qobject_cast<const TTouchPanelDevice*>(Child)) return &self->mDevices;
    if (qobject_cast<const TTouchPanelApplet*>(Child)) return &self->mApplets;
    if (qobject_cast<const TTouchPanelPageItemExtender*>(Child)) return &self->mPageItemExtenders;
    if (qobject_cast<const TTouchPanelCommandWrapper*>(Child)) return &self->mCommands;
    return ResourceListOf(Child);
}

void TTouchPanel::ForEachChildList(const std::function<void(TZDMObjectList* List)>& Visit) const {
    auto* self = const_cast<TTouchPanel*>(this);
    Visit(&self->mFonts);
    Visit(&self->mDevices);
    Visit(&self->mApplets);
    Visit(&self->mPageItemExtenders);
    Visit(&self->mCommands);
    ForEachResourceList(Visit);
}

void TTouchPanel::DeleteChild(TZDMObject* Child) {
    TUpdateScope scope(this);
    if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(Child)) {
        ReplaceReferencedObject(stored, nullptr);
        if (!mRemovedOut.contains(stored)) {
            mRemovedOut.insert(stored);
            mRemovedSinceCleared.append(stored);
        }
    }
    // A selection is deleted last first or first last: the search for the
    // slot runs from both ends of the list at once, so either order finds
    // each object at once.
    TZDMObjectList* list = GetChildList(Child);
    if (!list) return;
    for (int last = list->Count() - 1, first = 0; first <= last; --last, ++first) {
        if (list->Get(last) == Child) {
            list->Delete(last);
            return;
        }
        if (list->Get(first) == Child) {
            list->Delete(first);
            return;
        }
    }
}

namespace {
QByteArray SavedForm(TTouchPanel* Panel) {
    pugi::xml_document doc;
    Panel->Save(doc.append_child("configuration"));
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}
} // namespace

bool TTouchPanel::GetEmpty() const {
    bool empty = true;
    ForEachStoredObject([&](TTouchPanelStoredObject*) { empty = false; });
    if (empty) return true;
    // Only what Init made, unchanged, is no content either.
    return !mInitialContent.isEmpty() && SavedForm(const_cast<TTouchPanel*>(this)) == mInitialContent;
}

void TTouchPanel::MarkInitialContent() {
    mInitialContent = SavedForm(this);
}

const char* TTouchPanel::XMLTagOf(const TTouchPanelStoredObject* Object) const {
    if (qobject_cast<const TTouchPanelFont*>(Object)) return panelformat::TagFont;
    if (qobject_cast<const TTouchPanelDevice*>(Object)) return panelformat::TagDevice;
    if (qobject_cast<const TTouchPanelApplet*>(Object)) return panelformat::TagApplet;
    if (qobject_cast<const TTouchPanelPageItemExtender*>(Object)) return panelformat::TagPageItemExtender;
    if (qobject_cast<const TTouchPanelIRStream*>(Object)) return panelformat::TagIRStream;
    if (qobject_cast<const TTouchPanelRS232Command*>(Object)) return panelformat::TagRS232Command;
    if (qobject_cast<const TTouchPanelIPCommand*>(Object)) return panelformat::TagIPCommand;
    return ResourceTagOf(Object);
}

void TTouchPanel::Save(pugi::xml_node Root) {
    const auto* cls = dynamic_cast<const TTouchPanelClass*>(GetClass());
    AddXMLTextElement(Root, panelformat::TagKeypadType, cls ? cls->GetKeypadType() : QString());
    pugi::xml_node display = AddXMLDOMElement(Root, panelformat::TagDisplay);
    SetXMLAttribute(display, "width", QString::number(mDisplayWidth));
    SetXMLAttribute(display, "height", QString::number(mDisplayHeight));
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (const char* tag = XMLTagOf(o)) o->Save(AddXMLDOMElement(Root, tag));
    });
    SaveResources(Root);
}

bool TTouchPanel::LoadObjectElement(pugi::xml_node Element, TGUIDReferences& References) {
    const char* name = Element.name();
    TTouchPanelStoredObject* object = nullptr;
    if (NameIs(name, panelformat::TagFont)) {
        object = new TTouchPanelFont(this);
    } else if (NameIs(name, panelformat::TagDevice)) {
        object = new TTouchPanelDevice(this);
    } else if (NameIs(name, panelformat::TagIRStream)) {
        object = new TTouchPanelIRStream(this);
    } else if (NameIs(name, panelformat::TagRS232Command)) {
        object = new TTouchPanelRS232Command(this);
    } else if (NameIs(name, panelformat::TagIPCommand)) {
        object = new TTouchPanelIPCommand(this);
    } else if (NameIs(name, panelformat::TagApplet) || NameIs(name, panelformat::TagPageItemExtender)) {
        TTouchPanelPluginObject* plugin =
            CreatePluginObjectForElement(Element, this, NameIs(name, panelformat::TagPageItemExtender));
        if (plugin->IsPlaceholder()) {
            const QString missing = PluginElementClassText(Element);
            if (!mMissingClasses.contains(missing)) mMissingClasses.append(missing);
        }
        object = plugin;
    } else {
        return LoadResourceElement(Element, References);
    }
    try {
        object->Load(Element, References);
    } catch (...) {
        delete object;
        throw;
    }
    AddToList(object);
    return true;
}

void TTouchPanel::ResolveReferences(const TGUIDReferences& References) {
    // The targets as FindByGUID finds them (the first stored object of a
    // GUID), gathered once: every link set marks its object for the index
    // again, which a lookup per reference would bring up to date each time.
    QHash<QUuid, TTouchPanelObject*> byGUID;
    byGUID.reserve(mLoadIDs.Count);
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (!o->GetGUID().isNull() && !byGUID.contains(o->GetGUID())) byGUID.insert(o->GetGUID(), o);
    });
    // Every referrer and every target is this document's own.
    const TTouchPanelObject::TLinkingOwnObjects linking;
    for (const TGUIDReference& r : References.Items()) {
        if (TTouchPanelObject* target = r.GUID.isNull() ? nullptr : byGUID.value(r.GUID))
            r.Referrer->SetReference(target, r.Index);
        else
            NoteDroppedReference(r.Referrer);
    }
}

namespace {
// How an object is named in load reports: its name (its class without
// one), after the stored object that holds it.
QString ReportName(const TTouchPanelObject* Object) {
    QString text;
    for (const TZDMObject* o = Object; o; o = o->Owner()) {
        const auto* panelObject = qobject_cast<const TTouchPanelObject*>(o);
        if (!panelObject) break;
        const QString name =
            panelObject->GetName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : panelObject->GetName();
        text = text.isEmpty() ? name : name + QStringLiteral(": ") + text;
        if (qobject_cast<const TTouchPanelStoredObject*>(o)) break;
    }
    return text;
}
} // namespace

QStringList RenewSharedGUIDs(const std::function<void(const std::function<void(TTouchPanelObject*)>& Visit)>& Walk) {
    QSet<QUuid> seen;
    QList<TTouchPanelObject*> renewed;
    Walk([&](TTouchPanelObject* o) {
        if (o->GetGUID().isNull()) return;
        const qsizetype before = seen.size();
        seen.insert(o->GetGUID());
        if (seen.size() == before) renewed.append(o);
    });
    if (renewed.isEmpty()) return {};
    // Only a damaged file gets here: every holder of a shared GUID is named.
    QSet<QUuid> shared;
    for (const TTouchPanelObject* o : renewed) shared.insert(o->GetGUID());
    QHash<QUuid, QStringList> names;
    QList<QUuid> order;
    Walk([&](TTouchPanelObject* o) {
        if (!shared.contains(o->GetGUID())) return;
        QStringList& list = names[o->GetGUID()];
        if (list.isEmpty()) order.append(o->GetGUID());
        list.append(ReportName(o));
    });
    QStringList text;
    for (const QUuid& guid : order)
        text.append(guid.toString(QUuid::WithBraces).toUpper() + QStringLiteral(": ") +
                    names[guid].join(QStringLiteral(", ")));
    TUndoSuspension suspension;
    for (TTouchPanelObject* o : renewed) o->SetGUID(QUuid::createUuid());
    return text;
}

QString SharedGUIDsText(const QStringList& Shared) {
    return QStringLiteral("Objects that shared one GUID (references lead to the first of them; the "
                          "others get GUIDs of their own):\r\n") +
           Shared.join(QStringLiteral("\r\n"));
}

void TTouchPanel::NoteDroppedReference(const TTouchPanelObject* Referrer, const QString& What) {
    const QString text = Referrer ? ReportName(Referrer) : What;
    if (!text.isEmpty() && !mDroppedReferences.contains(text)) mDroppedReferences.append(text);
}

void TTouchPanel::Load(pugi::xml_node Root) {
    // While the file is read, joining objects only have their IDs checked
    // (the index is built once, when it is next asked).
    struct TLoadIDScope {
        TLoadIDs& IDs;
        explicit TLoadIDScope(TLoadIDs& LoadIDs) : IDs(LoadIDs) { IDs.Begin(); }
        ~TLoadIDScope() { IDs.End(); }
    };
    // Pictures read are checked on a worker thread while the rest is read;
    // the check after the load (GetUnreadablePictures) then finds them done.
    const TPictureChecksAhead pictureChecks;
    try {
        Purge();
        mIndex->Clear();
        mIndex->AllPending = true;
        mMissingClasses.clear();
        mDuplicateGUIDs.clear();
        mDroppedReferences.clear();
        mUnknownElements.Clear();
        TGUIDReferences references;
        {
            TLoadIDScope ids(mLoadIDs);
            // The objects take the GUIDs of their elements; those read without
            // one get a fresh one when the scope closes, before references are
            // resolved.
            const TDeferredGUIDs deferredGUIDs;
            for (pugi::xml_node e = Root.first_child(); e; e = e.next_sibling()) {
                if (e.type() != pugi::node_element) continue;
                // The type and the display size are the class's own, not read.
                if (!LoadObjectElement(e, references) && !NameIs(e.name(), panelformat::TagKeypadType) &&
                    !NameIs(e.name(), panelformat::TagDisplay))
                    mUnknownElements.Note(e.name());
            }
        }
        ResolveReferences(references);
        FinishResourceLoad();
    } catch (ETavexError& e) {
        e.NameFile(GetName());
        throw;
    }
    // References led to the first object of a GUID; the others are named and
    // get GUIDs of their own, which the next save writes.
    mDuplicateGUIDs = RenewSharedGUIDs([&](const std::function<void(TTouchPanelObject*)>& Visit) {
        ForEachStoredObject([&](TTouchPanelStoredObject* o) { Visit(o); });
    });
    // Resolving the references set the links without reports.
    mIndex->AllPending = true;
}

bool TTouchPanel::TakeLoadedContent(TKeypadDevice& Loaded) {
    auto* from = qobject_cast<TTouchPanel*>(&Loaded);
    if (!from || from == this || from->metaObject() != metaObject()) return false;
    std::vector<TZDMObjectList*> mine, theirs;
    ForEachChildList([&](TZDMObjectList* list) { mine.push_back(list); });
    from->ForEachChildList([&](TZDMObjectList* list) { theirs.push_back(list); });
    if (mine.size() != theirs.size()) return false;
    // From here on nothing fails: the lists exchange their items, and each
    // object gets the document it now is in as its owner.
    for (size_t i = 0; i < mine.size(); ++i) {
        mine[i]->SwapItems(*theirs[i]);
        for (TZDMObjectList* list : {mine[i], theirs[i]})
            for (TZDMObject* o : *list)
                if (o && (o->Owner() == this || o->Owner() == from)) o->SetOwnerField(list->Owner());
    }
    // The macro flags object stays (windows keep it): its content moves.
    {
        TUndoSuspension suspension;
        const QUuid guid = mMacroFlags->GetGUID();
        const double revision = mMacroFlags->Revision();
        const QString name = mMacroFlags->NameRaw();
        const QStringList names = mMacroFlags->GetNames();
        mMacroFlags->SetIdentity(from->mMacroFlags->GetGUID(), from->mMacroFlags->Revision());
        mMacroFlags->SetNameField(from->mMacroFlags->NameRaw());
        mMacroFlags->SetNames(from->mMacroFlags->GetNames());
        from->mMacroFlags->SetIdentity(guid, revision);
        from->mMacroFlags->SetNameField(name);
        from->mMacroFlags->SetNames(names);
    }
    std::swap(mThemeName, from->mThemeName);
    std::swap(mThemeFont, from->mThemeFont);
    std::swap(mPendingThemeFont, from->mPendingThemeFont);
    std::swap(mMissingClasses, from->mMissingClasses);
    std::swap(mDuplicateGUIDs, from->mDuplicateGUIDs);
    std::swap(mDroppedReferences, from->mDroppedReferences);
    std::swap(mUnknownElements, from->mUnknownElements);
    std::swap(mRemovedSinceCleared, from->mRemovedSinceCleared);
    std::swap(mRemovedOut, from->mRemovedOut);
    std::swap(mInitialContent, from->mInitialContent);
    // Both indexes are built again when next asked.
    mIndex->AllPending = true;
    from->mIndex->AllPending = true;
    NoteUnrecordedChange();
    Updated();
    return true;
}

QStringList TTouchPanel::GetUnreadablePictures() const {
    QStringList names;
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        auto* image = qobject_cast<TTouchPanelImage*>(o);
        if (!image) return;
        // A text image renders its picture, unless it keeps the one it holds.
        if (auto* text = qobject_cast<TTouchPanelTextImage*>(o); text && !text->GetStoredPicture()) return;
        TGraphicContainer* picture = image->GetPicture();
        if (!picture->HasBytes()) return;
        if (picture->HasUnreadableDataString() || !picture->Decodes()) names.append(ReportName(o));
    });
    return names;
}

void TTouchPanel::Init() {
    TKeypadDevice::Init();
    InitResources();
    MarkInitialContent();
}

void TTouchPanel::Purge() {
    TUndoSuspension suspension;
    PurgeResources();
    mCommands.Clear();
    mApplets.Clear();
    mPageItemExtenders.Clear();
    mDevices.Clear();
    mFonts.Clear();
    mRemovedSinceCleared.clear();
    mRemovedOut.clear();
    mInitialContent.clear();
    mIndex->AllPending = true;
}

int TTouchPanel::GetMemoryUsage() {
    qint64 bytes = 0;
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        try {
            bytes += o->GetSize();
        } catch (const ETavexError&) {
        }
    });
    return int(bytes * 100 / GetDeviceMemorySize());
}

void TTouchPanel::AfterFileLoad() {
    TKeypadDevice::AfterFileLoad();
    if (!mMissingClasses.isEmpty())
        platform::ShowMessageBox(
            QStringLiteral("This configuration holds objects of classes that are not loaded (their plug-ins are "
                           "missing); they are kept unchanged but cannot be edited or downloaded:\r\n\r\n") +
                mMissingClasses.join(QStringLiteral("\r\n")),
            QStringLiteral("Missing plug-ins"), platform::MsgIcon::Warning, platform::MB_OK);
    if (!mDuplicateGUIDs.isEmpty() || !mDroppedReferences.isEmpty()) {
        QStringList parts;
        if (!mDuplicateGUIDs.isEmpty())
            parts << SharedGUIDsText(mDuplicateGUIDs);
        if (!mDroppedReferences.isEmpty())
            parts << QStringLiteral("Objects whose references to objects missing from the file were dropped:\r\n") +
                         mDroppedReferences.join(QStringLiteral("\r\n"));
        platform::ShowMessageBox(QStringLiteral("%1 is damaged; it was loaded, and the next save stores it as it is "
                                                "now:\r\n\r\n%2")
                                     .arg(GetName(), parts.join(QStringLiteral("\r\n\r\n"))),
                                 QStringLiteral("Damaged configuration"), platform::MsgIcon::Warning,
                                 platform::MB_OK);
    }
    const QStringList pictures = GetUnreadablePictures();
    if (!pictures.isEmpty())
        platform::ShowMessageBox(QStringLiteral("These pictures of %1 cannot be shown (their stored data does not "
                                                "decode); they are kept and saved unchanged:\r\n\r\n%2")
                                     .arg(GetName(), pictures.join(QStringLiteral("\r\n"))),
                                 QStringLiteral("Damaged pictures"), platform::MsgIcon::Warning, platform::MB_OK);
    const TSoundReports sounds = ReportSounds(mSounds, [](const TTouchPanelSound* s) { return ReportName(s); });
    ShowDamagedSoundsWarning(GetName(), sounds.Damaged);
    ShowLongSoundsWarning(GetName(), sounds.Long);
    panelxml::ShowUnknownElementsWarning(GetName(), mUnknownElements);
}

uint16_t TTouchPanel::NewObjectID() const {
    return Index().FreeID();
}

void TTouchPanel::TLoadIDs::Begin() {
    Active = true;
    Taken.assign(size_t(panelformat::LastObjectID) + 1, false);
    FreeFrom = panelformat::FirstObjectID;
    Count = 0;
}

void TTouchPanel::TLoadIDs::End() {
    Active = false;
    Taken.clear();
    Taken.shrink_to_fit();
}

uint16_t TTouchPanel::TLoadIDs::Take(uint16_t ID) {
    // The same choice as the index makes: the ID read when it is valid and
    // free, else the lowest free one from where the last search ended.
    if (!panelformat::IsDocumentObjectID(ID) || Taken[ID]) {
        uint32_t id = std::max<uint32_t>(FreeFrom, panelformat::FirstObjectID);
        while (id <= panelformat::LastObjectID && Taken[id]) ++id;
        if (id > panelformat::LastObjectID)
            throw EUserError(QStringLiteral("The configuration holds too many objects."));
        FreeFrom = id;
        ID = uint16_t(id);
    }
    Taken[ID] = true;
    ++Count;
    return ID;
}

void TTouchPanel::RegisterStoredObject(TTouchPanelStoredObject* Object) {
    if (mLoadIDs.Active) {
        const uint16_t id = mLoadIDs.Take(Object->GetObjectID());
        if (id != Object->GetObjectID()) Object->SetObjectIDField(id);
        return;
    }
    TObjectIndex& index = Index();
    index.Remove(Object);
    const uint16_t id = Object->GetObjectID();
    if (!panelformat::IsDocumentObjectID(id) || index.ByID.contains(id)) Object->SetObjectIDField(index.FreeID());
    index.Add(Object);
    if (mRemovedOut.remove(Object)) {
        // Drop the entries of objects back in the lists once they pile up.
        if (mRemovedSinceCleared.size() > 2 * mRemovedOut.size() + 64)
            mRemovedSinceCleared.removeIf([this](const QPointer<TZDMObject>& o) { return !mRemovedOut.contains(o.data()); });
    }
}

TTouchPanelObject* TTouchPanel::ImportObject(TTouchPanelObject* Object) {
    if (!Object) return nullptr;
    // An import made while an insertion fills its content belongs to the
    // insertion's undo group (as does bringing an older copy up to date).
    TInsertionImport import;
    if (Object->GetContainer() == static_cast<ITouchPanelObjectContainer*>(this)) return Object;
    if (TTouchPanelObject* existing = FindOwnCopy(Object)) {
        if (existing->Revision() < Object->Revision())
            existing->TakeNewerContent(Object, FindByGUID(Object->GetGUID()));
        return existing;
    }
    return CopyObject(Object);
}

TTouchPanelObject* TTouchPanel::FindOwnCopy(const TTouchPanelObject* Object) const {
    if (TTouchPanelObject* copy = FindCopyOf(Object)) return copy;
    // Else a font of the same face.
    if (mCopiesApart || !qobject_cast<const TTouchPanelFont*>(Object)) return nullptr;
    for (int i = 0; i < GetFontCount(); ++i)
        if (GetFont(i)->Match(Object)) return GetFont(i);
    return nullptr;
}

TTouchPanelObject* TTouchPanel::FindCopyOf(const TTouchPanelObject* Object) const {
    if (!Object) return nullptr;
    TTouchPanelObject* found = FindByGUID(Object->GetGUID());
    if (found && found->SameClassAs(Object)) return found;
    // Another class under the GUID holds nothing of Object's. The objects
    // that stand for a GUID Object stands for, or for one derived from one
    // of them, or for one from which a GUID Object stands for derives:
    // looked up by GUID in the index, never by walking the document. The
    // last ones are found through the GUIDs derived from what each object
    // of Object's class stands for, made once that is first needed (a copy
    // under a derived GUID read from a file, which does not know the GUID
    // it derives from).
    TObjectIndex& index = Index();
    QList<TTouchPanelStoredObject*> copies;
    const auto take = [&](const QMultiHash<QUuid, TTouchPanelStoredObject*>& By, const QUuid& Key) {
        for (auto it = By.constFind(Key); it != By.cend() && it.key() == Key; ++it)
            if (!copies.contains(*it) && (*it)->IsCopyOf(Object)) copies.append(*it);
    };
    QList<QUuid> standsFor{Object->GetGUID()};
    for (const QUuid& guid : Object->CopiedFrom())
        standsFor.append(guid);
    const QList<QUuid>* keys[] = {&standsFor, &Object->DerivedKeys()};
    for (const QList<QUuid>* list : keys)
        for (const QUuid& key : *list) {
            take(index.ByGUID, key);
            take(index.ByCopiedFrom, key);
        }
    if (const QList<QUuid> unknown = Object->NameBasedGUIDsOfUnknownOrigin(); !unknown.isEmpty()) {
        index.KeepDerivedKeys(Object->metaObject());
        for (const QUuid& key : unknown)
            take(index.ByDerived, key);
    }
    if (copies.size() < 2) return copies.value(0);
    // The first in the lists.
    found = nullptr;
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (!found && copies.contains(o)) found = o;
    });
    return found;
}

void TTouchPanel::ReleaseStoredObject(TTouchPanelStoredObject* Object) {
    if (mIndex) mIndex->Remove(Object);
}

TTouchPanelStoredObject* TTouchPanel::GetObjectByID(uint16_t ID) {
    if (ID == panelformat::NoObjectID) return nullptr;
    const TObjectIndex& index = Index();
    TTouchPanelStoredObject* found = nullptr;
    if (index.ByID.count(ID) < 2) {
        found = index.ByID.value(ID);
        return found && found->GetObjectID() == ID ? found : nullptr;
    }
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (!found && o->GetObjectID() == ID) found = o;
    });
    return found;
}

// ---- configuration types ----

TPNC_2_8::TPNC_2_8(TZDMObject* Owner) : TTouchPanel(Owner) {
    SetDisplaySize(320, 240);
}

TVX_620MV_GUI::TVX_620MV_GUI(TZDMObject* Owner) : TTouchPanel(Owner) {
    SetDisplaySize(320, 240);
}

TAmpWebApp::TAmpWebApp(TZDMObject* Owner) : TTouchPanel(Owner) {
    SetDisplaySize(1024, 768);
}
