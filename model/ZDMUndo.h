#pragma once
// Undo and redo: two process-wide protocols of change entries, grouped by
// save points. Every setter records through TZDMObject::Updating, every list
// change through TZDMObjectList; Undo->Revert() puts one group back and
// records the reverse changes in Redo.
//
// No entry outlives what it refers to: destroying a model object or list
// removes the entries it is the affected object of, and entries that only
// refer to an object (a deleted list item, an object reference, an object
// inside a snapshot) hold it weakly and do nothing once it is gone.
//
// Threads: the undo switch (DisableUndo/EnableUndo) is per thread, and
// recording happens on the GUI thread only (elsewhere UndoEnabled() is
// False), so a loader thread never switches the GUI thread's recording off;
// the protocols are guarded by one recursive lock, so that an object
// destroyed on a worker thread after it recorded cannot race them.
//
// Costs: a protocol is a linked list, and each model object and list keeps
// the chain of its own entries in it (entries of other kinds are found
// through an index by affected object), so reverting a group and dropping the
// entries of a freed object cost the entries concerned, never a search of the
// whole protocol.
//
// Documents: every entry belongs to the root of its object's owner chain.
// Each root has a protocol position (UndoPosition) that changes with every
// recorded change under it and returns to its earlier value when undo or redo
// brings the root back; documents compare it with the position of their last
// save instead of recording a dirty flag (as QUndoStack::isClean does).
#include "model/ZDMObject.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TZDMObjectList;

// The identity of an entry's affected object as a hash key. Its hash keeps
// the order of the addresses, so that objects made and freed one after the
// other touch neighbouring buckets.
struct TAffectedKey {
    const void* Object;
    bool operator==(const TAffectedKey& Other) const { return Object == Other.Object; }
};
inline size_t qHash(TAffectedKey Key, size_t Seed = 0) noexcept {
    return size_t(quintptr(Key.Object) >> 4) ^ Seed;
}

class TChangeProtocolEntry {
public:
    virtual ~TChangeProtocolEntry() = default;
    TChangeProtocolEntry(const TChangeProtocolEntry&) = delete;
    TChangeProtocolEntry& operator=(const TChangeProtocolEntry&) = delete;

    // The model object or TZDMObjectList the entry belongs to (identity only).
    const void* AffectedKey() const { return mAffected; }
    bool SavePoint() const { return mSavePoint; }
    void SetSavePoint(bool Value) { mSavePoint = Value; }
    virtual void Revert() = 0;
    // The model object whose owner chain names the document the entry belongs
    // to: the changed object, or the owner of the changed list; null when none.
    virtual const TZDMObject* AffectedModelObject() const { return nullptr; }

protected:
    explicit TChangeProtocolEntry(const void* affected) : mAffected(affected) {}
    // The chain of the affected object; entries without one are found
    // through an index of the protocol.
    void SetUndoChain(TUndoChain* Chain) { mChain = Chain; }

private:
    friend class TUndo;
    friend void RecordChange(TChangeProtocolEntry* Change);
    const void* mAffected;
    TUndoChain* mChain = nullptr;
    bool mSavePoint = false;
    // Links of the protocol that holds the entry (oldest to newest) and of
    // the entries of the same affected object in it.
    TChangeProtocolEntry* mPrev = nullptr;
    TChangeProtocolEntry* mNext = nullptr;
    TChangeProtocolEntry* mSamePrev = nullptr;
    TChangeProtocolEntry* mSameNext = nullptr;
    // The root of the affected object's owner chain (identity only) and its
    // protocol position before the change, which reverting brings back.
    const TZDMObject* mRoot = nullptr;
    uint64_t mRootPositionBefore = 0;
};

// Property entries: created before the setter stores the new value. The
// property name is the one the class's meta data holds (it lives as long as
// the class), so an entry copies nothing for it; the affected object is the
// entry's key. Entries stay small: they are made and freed by the thousand.
class TChangedProperty : public TChangeProtocolEntry {
public:
    TZDMObject* AffectedObject() const { return static_cast<TZDMObject*>(const_cast<void*>(AffectedKey())); }
    const TZDMObject* AffectedModelObject() const override { return AffectedObject(); }
    QByteArray PropertyName() const {
        return QByteArray::fromRawData(mPropertyName, qsizetype(qstrlen(mPropertyName)));
    }

protected:
    TChangedProperty(TZDMObject* Object, const char* MetaPropertyName);
    const char* mPropertyName;
};

// Entries that restore a value read through the property.
class TChangedValueProperty : public TChangedProperty {
public:
    const QVariant& PrevValue() const { return mPrevValue; }
    void Revert() override;

protected:
    TChangedValueProperty(TZDMObject* Object, const char* PropertyName);
    QVariant mPrevValue;
};

// Ordinals: integers, booleans, characters, enumerations, flags.
class TChangedOrdProperty : public TChangedValueProperty {
public:
    TChangedOrdProperty(TZDMObject* Object, const char* PropertyName)
        : TChangedValueProperty(Object, PropertyName) {}
};
// 8-bit strings (QByteArray).
class TChangedAnsiStringProperty : public TChangedValueProperty {
public:
    TChangedAnsiStringProperty(TZDMObject* Object, const char* PropertyName)
        : TChangedValueProperty(Object, PropertyName) {}
};
// Text (QString).
class TChangedUnicodeStringProperty : public TChangedValueProperty {
public:
    TChangedUnicodeStringProperty(TZDMObject* Object, const char* PropertyName)
        : TChangedValueProperty(Object, PropertyName) {}
};
// Floating point, 64-bit integers, variants and other value types.
class TChangedVariantProperty : public TChangedValueProperty {
public:
    TChangedVariantProperty(TZDMObject* Object, const char* PropertyName)
        : TChangedValueProperty(Object, PropertyName) {}
};
// Sequences (QList<T>, QStringList); an empty one is kept as null.
class TChangedDynamicArrayProperty : public TChangedValueProperty {
public:
    TChangedDynamicArrayProperty(TZDMObject* Object, const char* PropertyName);
    void Revert() override;
};

// GUID and revision of an object, restored together.
class TChangedIdentity : public TChangedProperty {
public:
    explicit TChangedIdentity(TZDMObject* Object);
    QUuid PrevGUID() const { return mPrevGUID; }
    double PrevRevision() const { return mPrevRevision; }
    void Revert() override;

private:
    QUuid mPrevGUID;
    double mPrevRevision;
};

// A reference to a model object owned elsewhere.
class TChangedObjectReferenceProperty : public TChangedProperty {
public:
    TChangedObjectReferenceProperty(TZDMObject* Object, const char* PropertyName);
    QObject* PrevReferencedObject() const { return mPrevReferencedObject.data(); }
    // Once the referenced object is gone the entry restores nothing.
    bool Neutralised() const { return mHadReference && mPrevReferencedObject.isNull(); }
    void Revert() override;

private:
    QPointer<QObject> mPrevReferencedObject;
    bool mHadReference = false;
};

// In-memory copy of an object's complete state (process-local, never
// stored): its stored published properties and, for model objects, each
// child list (owned children as nested snapshots, referred ones weakly).
struct TObjectSnapshot {
    // Exactly one of these names the class; both null: no object.
    TZDMObjectClass ModelClass = nullptr;
    const QMetaObject* PlainClass = nullptr;
    QByteArray StreamData; // objects with IStreamPersist
    struct Value {
        QByteArray Name;
        QVariant Plain;                          // value kinds (TZDMRef included)
        std::unique_ptr<TObjectSnapshot> Nested; // owned sub-objects
        QPointer<QObject> Reference;             // references to model objects; with Nested, the part held
        bool IsReference = false;
        bool HadReference = false;
    };
    std::vector<Value> Values;
    struct ChildList {
        bool Owned = true;
        std::vector<std::unique_ptr<TObjectSnapshot>> Items; // owned: null class for an empty slot
        std::vector<QPointer<TZDMObject>> References;        // not owned
    };
    std::vector<ChildList> Lists;

    // Raises ETavexError for a model object whose class lacks its own
    // TAVEX_MODEL_OBJECT (its state would load into the base class).
    static std::unique_ptr<TObjectSnapshot> Take(const QObject* Object);
    // A new object with the snapshot's content (caller frees it); null for
    // "no object". Raises "Cannot construct " + class name.
    QObject* Rebuild() const;
    // Same class and the same state.
    bool Equals(const TObjectSnapshot& Other) const;
    // The published stored properties of Object (plain objects; the first
    // part of a model object's state) and their restoration.
    void SaveProperties(const QObject* Object);
    void LoadProperties(QObject* Object) const;
};

class TChangedSubObjectProperty : public TChangedProperty {
public:
    TChangedSubObjectProperty(TZDMObject* Object, const char* PropertyName);
    ~TChangedSubObjectProperty() override;
    const TObjectSnapshot& Snapshot() const { return *mSubObjectPersist; }
    void Revert() override;
    // Takes the owned children of the sub-object (a model object its holder
    // owns) out of its lists and keeps them: a replacement then leaves them
    // alive, with the entries that refer to them, and Revert puts the very
    // objects back instead of copies. Called by the setter before it copies.
    void AdoptChildren(TZDMObject* SubObject);

private:
    std::unique_ptr<TObjectSnapshot> mSubObjectPersist;
    // The object the property held: when its setter kept a pointer to
    // another of the holder's own parts, Revert points at this one again.
    QPointer<QObject> mPrevObject;
    // Per child list in walk order: the owned children taken out (owned here).
    std::vector<std::vector<TZDMObject*>> mChildren;
    bool mAdopted = false;
};

// List entries hold the item they concern weakly and do nothing when its slot
// holds another object by then (the list changed without a record, as when a
// loader refilled it with undo off).
//
// Empty slots are part of a list's content (a set-up applet's fonts stand at
// fixed positions): an item put into an empty slot or taken out of its slot by
// Put leaves the count as it is ("in place"), and its entry empties or fills
// that slot again instead of removing or inserting one; empty slots that come
// or go have entries of their own.
class TChangedListItem : public TChangeProtocolEntry {
public:
    TZDMObjectList* List() const { return mList; }
    int ListIndex() const { return mListIndex; }
    const TZDMObject* AffectedModelObject() const override;

protected:
    TChangedListItem(TZDMObjectList* List, int ListIndex);
    TZDMObjectList* mList;
    int mListIndex;
};

class TAddedListItem : public TChangedListItem {
public:
    // InPlace: the item went into an empty slot (Put); reverting empties it.
    TAddedListItem(TZDMObjectList* List, int ListIndex, TZDMObject* Item, bool InPlace = false)
        : TChangedListItem(List, ListIndex), mItem(Item), mInPlace(InPlace) {}
    // The added object, null once it is freed.
    TZDMObject* AddedItem() const { return mItem.data(); }
    bool InPlace() const { return mInPlace; }
    void Revert() override;

private:
    QPointer<TZDMObject> mItem;
    bool mInPlace;
};

class TDeletedListItem : public TChangedListItem {
public:
    // InPlace: the item's slot stayed, empty (Put); reverting fills it.
    TDeletedListItem(TZDMObjectList* List, int ListIndex, TZDMObject* DeletedObject, bool OwnsObject,
                     bool InPlace = false);
    ~TDeletedListItem() override;
    TZDMObject* DeletedObject() const { return mDeletedObject.data(); }
    bool OwnsObject() const { return mOwnsObject; }
    bool InPlace() const { return mInPlace; }
    void Revert() override;

private:
    QPointer<TZDMObject> mDeletedObject;
    bool mOwnsObject;
    bool mInPlace;
};

class TMovedListItem : public TChangedListItem {
public:
    TMovedListItem(TZDMObjectList* List, int NewIndex, int OriginalIndex, TZDMObject* Item)
        : TChangedListItem(List, NewIndex), mOriginalIndex(OriginalIndex), mItem(Item), mEmptySlot(!Item) {}
    TZDMObject* MovedItem() const { return mItem.data(); }
    int OriginalIndex() const { return mOriginalIndex; }
    void Revert() override;

private:
    int mOriginalIndex;
    QPointer<TZDMObject> mItem;
    bool mEmptySlot; // an empty slot moved (not an item freed since)
};

// Count empty slots from ListIndex on that came into the list (Added) or
// left it.
class TChangedEmptySlots : public TChangedListItem {
public:
    TChangedEmptySlots(TZDMObjectList* List, int ListIndex, int Count, bool Added)
        : TChangedListItem(List, ListIndex), mCount(Count), mAdded(Added) {}
    int SlotCount() const { return mCount; }
    bool Added() const { return mAdded; }
    void Revert() override;

private:
    int mCount;
    bool mAdded;
};

// A reordering of the whole list (Sort) as one entry: the order it produced
// and where each slot came from. Does nothing unless the list still holds
// exactly that order.
class TReorderedListItems : public TChangedListItem {
public:
    TReorderedListItems(TZDMObjectList* List, std::vector<int> Source);
    // Slot i of the reordered list came from slot Source()[i].
    const std::vector<int>& Source() const { return mSource; }
    void Revert() override;

private:
    std::vector<int> mSource;
    std::vector<QPointer<TZDMObject>> mOrder;
};

class TUndo {
public:
    explicit TUndo(int ChainSlot) : mChainSlot(ChainSlot) {}
    ~TUndo();
    TUndo(const TUndo&) = delete;
    TUndo& operator=(const TUndo&) = delete;

    void Add(TChangeProtocolEntry* Change);
    int Count() const;
    // Walks from the nearer end (tests and diagnostics).
    TChangeProtocolEntry* GetChange(int Index) const;
    TChangeProtocolEntry* FirstChange() const;
    TChangeProtocolEntry* LastChange() const;
    bool CanRevert() const;
    void Empty();
    int NumSavePoints() const;
    // Reverts the newest group (back to the previous save point).
    void Revert();
    // Closes the current group and keeps at most 50 groups.
    void Maintain();
    void RemoveChangesAffectingObject(const void* AffectedObject);
    // Takes the entry out and frees it without reverting it; the position of
    // its document goes back to before it (a change taken back at once).
    void Discard(TChangeProtocolEntry* Change);
    // Removes the entries that belong to objects under Root.
    void RemoveChangesUnder(const TZDMObject* Root);
    bool Undoing() const { return mUndoing; }

private:
    friend void RemoveChangesAffecting(const void* AffectedObject, TUndoChain* Chain);
    void RemoveAffecting(const void* AffectedObject, TUndoChain* Chain); // the lock held
    // Takes e and the older entries of its object out and frees them.
    void Take(TChangeProtocolEntry* e);
    // Where the newest entry of e's affected object is kept.
    TChangeProtocolEntry*& NewestOf(TChangeProtocolEntry* e);
    void Link(TChangeProtocolEntry* e);
    // Takes the entry out; a save point it carried passes to the entry before
    // it, so the groups around it stay apart.
    void Unlink(TChangeProtocolEntry* e, bool KeepGroup);
    void FreeTaken(std::vector<TChangeProtocolEntry*>& Taken);

    TChangeProtocolEntry* mFirst = nullptr;
    TChangeProtocolEntry* mLast = nullptr;
    int mCount = 0;
    // 0 for Undo, 1 for Redo: the slot of the objects' chains.
    int mChainSlot;
    // Newest entry of each affected object without a chain; older ones
    // follow mSamePrev.
    QHash<TAffectedKey, TChangeProtocolEntry*> mNewestOf;
    bool mUndoing = false;
    TChangeProtocolEntry* mReverting = nullptr;
    bool mRevertingDropped = false;
};

extern TUndo* const Undo;
extern TUndo* const Redo;

// Appends a new entry to Undo (or to Redo while Undo reverts); a change made
// outside a redo empties Redo. Takes ownership.
void RecordChange(TChangeProtocolEntry* Change);

// Undo is off while the calling thread's disable counter is above 0; it
// starts at 1 in every thread.
void DisableUndo();
void EnableUndo(bool Clear);
int UndoDisableCount();
// The protocol position of the document Root (see above); 0 before its first
// recorded change.
uint64_t UndoPosition(const TZDMObject* Root);
// Removes from Undo and Redo the entries of objects under Root, the other
// documents' entries stay (loading or clearing one document).
void RemoveChangesUnder(const TZDMObject* Root);
// Both protocols' RemoveChangesAffectingObject under one lock, for the
// destructors of objects and lists, which know their chain.
void RemoveChangesAffecting(const void* AffectedObject, TUndoChain* Chain);
// Forgets the position of a root that is being freed.
void ForgetUndoPosition(const TZDMObject* Root);
void DisableSavePoints();
void EnableSavePoints();
bool SavePointsEnabled();
void MaintainUndo();

// DisableUndo … EnableUndo(false) as a scope.
class TUndoSuspension {
public:
    TUndoSuspension() { DisableUndo(); }
    ~TUndoSuspension() { EnableUndo(false); }
    TUndoSuspension(const TUndoSuspension&) = delete;
    TUndoSuspension& operator=(const TUndoSuspension&) = delete;
};

// Undo off while a document is rewritten as a whole (a download from the
// device fills it): when the scope closes, that document's entries, which
// no longer fit its content, are dropped; other documents keep theirs.
class TDocumentUndoSuspension {
public:
    explicit TDocumentUndoSuspension(const TZDMObject* Document) : mDocument(Document) { DisableUndo(); }
    ~TDocumentUndoSuspension() {
        EnableUndo(false);
        RemoveChangesUnder(mDocument);
    }
    TDocumentUndoSuspension(const TDocumentUndoSuspension&) = delete;
    TDocumentUndoSuspension& operator=(const TDocumentUndoSuspension&) = delete;

private:
    const TZDMObject* mDocument;
};

// Undo off while an insertion fills the object it adds (its content is part
// of the insertion: undoing the insertion takes it). What the content brings
// into the document besides (imports of referenced objects, an older copy
// brought up to date) is recorded inside it through TInsertionImport.
class TInsertionContent {
public:
    TInsertionContent();
    ~TInsertionContent();
    TInsertionContent(const TInsertionContent&) = delete;
    TInsertionContent& operator=(const TInsertionContent&) = delete;
};

// True while undo is off only because insertions fill their content: the
// changes made then belong to a recorded insertion.
bool InInsertionContent();

// Undo off for changes taken back before the scope ends (a temporary object
// made to measure something): like an insertion's content, they are no
// change of the document.
class TTransientChanges : public TInsertionContent {};

// Records again for its scope when undo is off only because insertions fill
// their content (TInsertionContent); any other reason keeps it off.
class TInsertionImport {
public:
    TInsertionImport();
    ~TInsertionImport();
    TInsertionImport(const TInsertionImport&) = delete;
    TInsertionImport& operator=(const TInsertionImport&) = delete;

private:
    int mDisableCount = 0;
    int mInsertionCount = 0;
    bool mLifted = false;
};

// DisableSavePoints … EnableSavePoints as a scope: the changes made meanwhile
// form one group.
class TSavePointSuspension {
public:
    TSavePointSuspension() { DisableSavePoints(); }
    ~TSavePointSuspension() { EnableSavePoints(); }
    TSavePointSuspension(const TSavePointSuspension&) = delete;
    TSavePointSuspension& operator=(const TSavePointSuspension&) = delete;
};

// Tests: called with the debug line ("Unpublished property …", "Unsupported
// property type: …") whenever a change cannot be recorded, so that a test can
// fail on it; empty to remove.
void SetUnrecordedPropertyHook(std::function<void(const QString& Line)> Hook);

// Objects that save and load themselves as bytes (used by snapshots).
class IStreamPersist {
public:
    virtual ~IStreamPersist() = default;
    virtual QByteArray SaveToBytes() const = 0;
    virtual void LoadFromBytes(const QByteArray& Data) = 0;
};
#define IStreamPersist_iid "{B8CD12A3-267A-11D4-83DA-00C04F60B2DD}"
Q_DECLARE_INTERFACE(IStreamPersist, IStreamPersist_iid)
