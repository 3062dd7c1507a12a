#pragma once
// The container in which model objects keep their children: owning or not,
// every insertion, removal and move recorded for undo when its owner records,
// a deleted owned object kept alive by its undo entry. Also TTreeList, a small
// tree of model objects that renders itself as text.
#include "model/ZDMObject.h"

#include <QList>
#include <atomic>
#include <functional>
#include <variant>
#include <vector>

// Negative, zero or positive, as Object1 sorts before, with or after Object2.
using TZDMObjectCompare = std::function<int(const TZDMObject* Object1, const TZDMObject* Object2)>;

class TZDMObjectList;

class TZDMObjectListEnumerator {
public:
    explicit TZDMObjectListEnumerator(const TZDMObjectList* List) : mList(List) {}
    bool MoveNext();
    TZDMObject* Current() const;

private:
    int mIndex = -1;
    const TZDMObjectList* mList;
};

class TZDMObjectList {
public:
    enum TListNotification { lnAdded, lnDeleted };

    TZDMObjectList(bool OwnsObjects, TZDMObject* Owner);
    virtual ~TZDMObjectList();
    TZDMObjectList(const TZDMObjectList&) = delete;
    TZDMObjectList& operator=(const TZDMObjectList&) = delete;

    int Add(TZDMObject* Item);
    void Insert(int Index, TZDMObject* Item);
    void Delete(int Index);
    int Remove(TZDMObject* Item);
    void Clear();
    TZDMObject* Get(int Index) const;
    void Put(int Index, TZDMObject* Item);
    // Takes the item out without notification, undo entry or freeing; the
    // caller owns it then.
    TZDMObject* Extract(int Index);
    int IndexOf(const TZDMObject* Item) const;
    void Move(int CurIndex, int NewIndex);
    // Unstable in-place quicksort; no notifications. Recorded for undo as one
    // reordering. Without a comparison: names, case-insensitive, by the
    // user's locale.
    void Sort(const TZDMObjectCompare& Compare = {});
    // Slot i takes the item of slot Source[i] (a permutation of 0 .. Count-1);
    // recorded for undo as one entry, no notifications.
    void Reorder(const std::vector<int>& Source);
    // Copies the item references and the count, without notifications or undo.
    void Assign(const TZDMObjectList& List);
    // Exchanges the items with Other's, without notifications, undo or
    // freeing; the items keep their owners (the caller hands them over).
    void SwapItems(TZDMObjectList& Other) noexcept;

    int Count() const { return mCount; }
    // Raising the count adds empty slots at the end, lowering it deletes the
    // slots from the end; both recorded for undo as items are.
    void SetCount(int NewCount);
    // Count empty slots inserted at Index (0 .. Count), or taken out from
    // Index on (each of them must be empty, else the list index error);
    // recorded for undo.
    void InsertEmptySlots(int Index, int Count);
    void DeleteEmptySlots(int Index, int Count);
    int Capacity() const { return int(mList.size()); }
    void SetCapacity(int NewCapacity);
    bool OwnsObjects() const { return mOwnsObjects; }
    TZDMObject* Owner() const { return mOwner; }
    bool UpdateOwner() const { return mUpdateOwner; }
    void SetUpdateOwner(bool Value) { mUpdateOwner = Value; }
    bool UndoEnabled() const;

    // Typed access for containers that know their item class.
    template <class T> T* GetAs(int Index) const { return qobject_cast<T*>(Get(Index)); }

    TZDMObjectListEnumerator GetEnumerator() const { return TZDMObjectListEnumerator(this); }
    // Range-for over the slots in use (do not change the list meanwhile).
    TZDMObject* const* begin() const { return mList.constData(); }
    TZDMObject* const* end() const { return mList.constData() + mCount; }

    void MarkUndoReferenced() { mUndoReferenced.store(true, std::memory_order_relaxed); }
    TUndoChain& UndoChain() { return mUndoChain; }

protected:
    virtual void Notify(TZDMObject* Item, TListNotification Action, int Index);

private:
    void Grow();
    // A change no entry holds counts on the owner's document.
    void NoteUnrecorded() const;
    // Empty slots came (Added) or went: an entry, or an unrecorded change.
    void NoteEmptySlots(bool Added, int Index, int Count);
    void CheckIndex(int Index, int Max) const;

    bool mOwnsObjects;
    QList<TZDMObject*> mList; // length = capacity
    int mCount = 0;
    TZDMObject* mOwner;
    bool mUpdateOwner = false;
    bool mDestroying = false;
    // Set by Put for its notifications: the item enters or leaves its slot in
    // place, the count stays.
    bool mInPlace = false;
    std::atomic<bool> mUndoReferenced{false};
    TUndoChain mUndoChain;
};

// A tree of model objects and nested tree lists; nested tree lists are always
// freed with their parent, model objects only when the tree owns its items.
class TTreeList {
public:
    explicit TTreeList(bool OwnsObjects = true) : mOwnsObjects(OwnsObjects) {}
    ~TTreeList();
    TTreeList(const TTreeList&) = delete;
    TTreeList& operator=(const TTreeList&) = delete;

    void Add(TZDMObject* Item) { mItems.append(Item); }
    // A new tree list with the same ownership, appended to this one.
    TTreeList* AddTreeNode();
    int Count() const { return int(mItems.size()); }
    void Delete(int Index);
    void Clear();
    bool OwnsObjects() const { return mOwnsObjects; }
    QObject* AssociatedObject() const { return mAssociatedObject; }
    void SetAssociatedObject(QObject* Object) { mAssociatedObject = Object; }
    // How an object of the tree is named in its text: where the objects are
    // listed, an object without a name is named as its list shows it. Nested
    // tree lists without a naming of their own take this one; by default an
    // object's name.
    using TNameOf = std::function<QString(const TZDMObject*)>;
    void SetNameOf(TNameOf NameOf) { mNameOf = std::move(NameOf); }
    // "A" => ("B", "C" => "D")
    QString GetText() const { return Text(mNameOf); }

private:
    using Item = std::variant<TZDMObject*, TTreeList*>;
    void FreeItem(const Item& item);
    QString Text(const TNameOf& Outer) const;
    bool mOwnsObjects;
    QList<Item> mItems;
    QObject* mAssociatedObject = nullptr;
    TNameOf mNameOf;
};
