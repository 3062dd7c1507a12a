/*
 * Keeps an array of object pointers whose backing QList length is the capacity, while mCount
 * counts the slots in use; the slots past mCount are kept null. Every structural change goes
 * through Notify or NoteEmptySlots, which either record an undo entry with RecordChange or report
 * an unrecorded change to the owner, and then mark the owner modified and updated when
 * mUpdateOwner is set. An owned item deleted with undo off is freed at once; with undo on, its
 * TDeletedListItem entry is created with ownership. Sort and Reorder permute the slots and record
 * one entry. TTreeList holds objects and nested tree lists, frees them recursively and renders
 * them as quoted names.
 */
#include "model/ZDMObjectList.h"

#include "model/ZDMUndo.h"

#include <QScopedValueRollback>

#include <cstring>
#include <utility>

namespace {
// SetCapacity, SetCount and InsertEmptySlots all check against this; InsertEmptySlots compares
// Count with MaxListSize - mCount, so the sum never overflows int.
constexpr int MaxListSize = 0x7FFFFFF; // the count limit; capacity stays below 0x8000000

[[noreturn]] void ListError(const char* what, int value) {
    throw EListError(QStringLiteral("List %1 out of bounds (%2)").arg(QLatin1String(what)).arg(value));
}
} // namespace

// ---------------------------------------------------------------------------

bool TZDMObjectListEnumerator::MoveNext() {
    // mIndex starts at -1, so the first call moves to 0; on an empty list Count() - 1 is -1 and
    // the call returns false at once.
    if (mIndex < mList->Count() - 1) {
        ++mIndex;
        return true;
    }
    return false;
}

TZDMObject* TZDMObjectListEnumerator::Current() const {
    // Get checks the index, so calling this before MoveNext, or after the list shrank, throws
    // EListError.
    return mList->Get(mIndex);
}

// ---------------------------------------------------------------------------

TZDMObjectList::TZDMObjectList(bool OwnsObjects, TZDMObject* Owner)
    : mOwnsObjects(OwnsObjects), mOwner(Owner) {}

TZDMObjectList::~TZDMObjectList() {
    // Owned items are freed without undo entries (entries for a list that is
    // going away would be purged at once, and recording them would empty
    // Redo); items of a non-owning list may be gone already and are not touched.
    mUpdateOwner = false;
    // mDestroying turns UndoEnabled and NoteUnrecorded off, so the notifications raised by Clear
    // free owned items directly and never touch the owner.
    mDestroying = true;
    if (mOwnsObjects)
        Clear();
    else
        mCount = 0;
    // The flag is set only once an entry has referred to this list, so most lists skip purging the
    // two protocols.
    if (mUndoReferenced.load(std::memory_order_relaxed)) {
        RemoveChangesAffecting(this, &mUndoChain);
    }
}

bool TZDMObjectList::UndoEnabled() const {
    return !mDestroying && mOwner && mOwner->UndoEnabled();
}

// Max is inclusive. Callers pass mCount for an insert position and mCount - 1 for an existing
// slot, so on an empty list every Get index fails.
void TZDMObjectList::CheckIndex(int Index, int Max) const {
    if (Index < 0 || Index > Max) ListError("index", Index);
}

void TZDMObjectList::Grow() {
    const int cap = Capacity();
    // The capacity grows 0, 4, 8, 12, 28, 44 and so on; above 64 it grows by a quarter, for
    // example 76 to 95.
    int delta = cap > 64 ? cap / 4 : (cap > 8 ? 16 : 4);
    SetCapacity(cap + delta);
}

void TZDMObjectList::SetCapacity(int NewCapacity) {
    // The capacity can never drop below the count, so shrinking never cuts off live slots; resize
    // fills new slots with null.
    if (NewCapacity < mCount || NewCapacity > MaxListSize) ListError("capacity", NewCapacity);
    mList.resize(NewCapacity, nullptr);
}

void TZDMObjectList::SetCount(int NewCount) {
    if (NewCount < 0 || NewCount > MaxListSize) ListError("count", NewCount);
    if (NewCount > mCount) {
        InsertEmptySlots(mCount, NewCount - mCount);
        return;
    }
    // From the end; a run of empty slots goes as one.
    for (int i = mCount - 1; i >= NewCount;) {
        if (mList[i]) {
            Delete(i--);
            continue;
        }
        int first = i;
        while (first > NewCount && !mList[first - 1])
            --first;
        DeleteEmptySlots(first, i - first + 1);
        i = first - 1;
    }
}

void TZDMObjectList::InsertEmptySlots(int Index, int Count) {
    CheckIndex(Index, mCount);
    if (Count <= 0) return;
    // Index == mCount is allowed and appends. The overflow test subtracts, so it cannot overflow
    // itself.
    if (Count > MaxListSize - mCount) ListError("count", mCount + Count);
    if (mCount + Count > Capacity()) SetCapacity(mCount + Count);
    TZDMObject** items = mList.data();
    // The ranges overlap, so memmove is needed rather than memcpy.
    std::memmove(items + Index + Count, items + Index, size_t(mCount - Index) * sizeof(TZDMObject*));
    std::fill(items + Index, items + Index + Count, nullptr);
    mCount += Count;
    NoteEmptySlots(true, Index, Count);
}

void TZDMObjectList::DeleteEmptySlots(int Index, int Count) {
    if (Count <= 0) return;
    // Max is mCount - Count, so the whole run lies inside the used slots.
    CheckIndex(Index, mCount - Count);
    // Any occupied slot throws before anything has moved.
    for (int i = Index; i < Index + Count; ++i)
        if (mList[i]) ListError("index", i);
    TZDMObject** items = mList.data();
    std::memmove(items + Index, items + Index + Count, size_t(mCount - Index - Count) * sizeof(TZDMObject*));
    // The vacated tail is nulled to keep the slots past the count empty.
    std::fill(items + mCount - Count, items + mCount, nullptr);
    mCount -= Count;
    NoteEmptySlots(false, Index, Count);
}

void TZDMObjectList::NoteEmptySlots(bool Added, int Index, int Count) {
    // The whole run becomes one entry, so undo puts it back in one step.
    if (UndoEnabled())
        RecordChange(new TChangedEmptySlots(this, Index, Count, Added));
    else
        NoteUnrecorded();
    if (mUpdateOwner && mOwner) {
        mOwner->SetModified(true);
        mOwner->Updated();
    }
}

int TZDMObjectList::Add(TZDMObject* Item) {
    const int index = mCount;
    // Grow runs only when every slot is used; index is the old count.
    if (mCount == Capacity()) Grow();
    mList[index] = Item;
    ++mCount;
    // A null item is recorded as an added empty slot, not as an item.
    if (Item)
        Notify(Item, lnAdded, index);
    else
        NoteEmptySlots(true, index, 1);
    return index;
}

void TZDMObjectList::Insert(int Index, TZDMObject* Item) {
    CheckIndex(Index, mCount);
    if (mCount == Capacity()) Grow();
    if (Index == 0 && mCount > 0) {
        // In front of the first item without moving the others (the list
        // keeps room before its first slot), so that undoing a selection
        // deleted first to last costs no more than one deleted last to
        // first; an empty slot at the end goes, the capacity stays.
        mList.removeLast();
        mList.prepend(Item);
    } else {
        TZDMObject** items = mList.data();
        std::memmove(items + Index + 1, items + Index, size_t(mCount - Index) * sizeof(TZDMObject*));
        items[Index] = Item;
    }
    ++mCount;
    if (Item)
        Notify(Item, lnAdded, Index);
    else
        NoteEmptySlots(true, Index, 1);
}

void TZDMObjectList::Delete(int Index) {
    // Extract only takes the pointer out; Notify then decides whether the item is freed, recorded
    // or both.
    if (TZDMObject* item = Extract(Index))
        Notify(item, lnDeleted, Index);
    else
        NoteEmptySlots(false, Index, 1);
}

int TZDMObjectList::Remove(TZDMObject* Item) {
    // Only the first occurrence goes; the result is -1 when Item is absent.
    const int i = IndexOf(Item);
    if (i >= 0) Delete(i);
    return i;
}

void TZDMObjectList::Clear() {
    // Every item is deleted with a notification first, and only then is the storage released.
    SetCount(0);
    SetCapacity(0);
}

TZDMObject* TZDMObjectList::Get(int Index) const {
    CheckIndex(Index, mCount - 1);
    return mList[Index];
}

void TZDMObjectList::Put(int Index, TZDMObject* Item) {
    CheckIndex(Index, mCount - 1);
    TZDMObject* old = mList[Index];
    // Storing the same pointer again changes nothing and records nothing.
    if (old == Item) return;
    mList[Index] = Item;
    // The slot stays: undo empties or fills it again rather than removing or
    // inserting one.
    if (old) {
        // Notify clears mInPlace itself; the rollback also resets it when a handler throws.
        const QScopedValueRollback inPlace(mInPlace, true);
        Notify(old, lnDeleted, Index);
    }
    if (Item) {
        const QScopedValueRollback inPlace(mInPlace, true);
        Notify(Item, lnAdded, Index);
    }
}

TZDMObject* TZDMObjectList::Extract(int Index) {
    CheckIndex(Index, mCount - 1);
    TZDMObject* item = mList[Index];
    if (Index == 0) {
        // The first slot goes without moving the others (a selection deleted
        // first to last); an empty slot joins at the end, the capacity stays.
        mList.removeFirst();
        mList.append(nullptr);
    } else {
        TZDMObject** items = mList.data();
        std::memmove(items + Index, items + Index + 1, size_t(mCount - 1 - Index) * sizeof(TZDMObject*));
        // The vacated last slot is nulled so that the tail stays empty.
        items[mCount - 1] = nullptr;
    }
    --mCount;
    return item;
}

int TZDMObjectList::IndexOf(const TZDMObject* Item) const {
    for (int i = 0; i < mCount; ++i)
        if (mList[i] == Item) return i;
    return -1;
}

void TZDMObjectList::Move(int CurIndex, int NewIndex) {
    // This returns before the index checks, so equal indexes never throw, even out of range.
    if (CurIndex == NewIndex) return;
    CheckIndex(NewIndex, mCount - 1);
    CheckIndex(CurIndex, mCount - 1);
    TZDMObject* item = mList[CurIndex];
    // QList shifts the slots in between; the length, and so the capacity, does not change.
    mList.remove(CurIndex);
    mList.insert(NewIndex, item);
    if (UndoEnabled())
        RecordChange(new TMovedListItem(this, NewIndex, CurIndex, item));
    else
        NoteUnrecorded();
    if (item && item->Owner()) item->Owner()->SetModified(true);
    if (mUpdateOwner && mOwner) {
        mOwner->SetModified(true);
        mOwner->Updated();
    }
}

void TZDMObjectList::Assign(const TZDMObjectList& List) {
    if (&List == this) return;
    // The backing list is copied whole, including the spare capacity.
    mList = List.mList;
    mCount = List.mCount;
}

void TZDMObjectList::SwapItems(TZDMObjectList& Other) noexcept {
    if (&Other == this) return;
    mList.swap(Other.mList);
    std::swap(mCount, Other.mCount);
}

void TZDMObjectList::Sort(const TZDMObjectCompare& Compare) {
    if (mCount < 2) return;
    TZDMObjectCompare cmp = Compare;
    if (!cmp) {
        // A null item compares as an empty name.
        cmp = [](const TZDMObject* a, const TZDMObject* b) {
            const QString na = a ? a->GetName() : QString();
            const QString nb = b ? b->GetName() : QString();
            return QString::localeAwareCompare(na.toCaseFolded(), nb.toCaseFolded());
        };
    }
    // Classic in-place quicksort (not stable), run on the slot numbers so that
    // the reordering can be recorded.
    std::vector<int> slot(static_cast<size_t>(mCount));
    for (int i = 0; i < mCount; ++i)
        slot[size_t(i)] = i;
    // Reads through the permutation, so mList stays untouched until Reorder applies the result.
    auto item = [&](int i) { return mList[slot[size_t(i)]]; };
    // Hoare-style partitioning: it recurses on the left part and loops on the right. The pivot is
    // a pointer, not an index, so swaps never move it.
    std::function<void(int, int)> quickSort = [&](int L, int R) {
        int i;
        do {
            i = L;
            int j = R;
            TZDMObject* pivot = item((L + R) / 2);
            do {
                while (cmp(item(i), pivot) < 0)
                    ++i;
                while (cmp(item(j), pivot) > 0)
                    --j;
                if (i <= j) {
                    std::swap(slot[size_t(i)], slot[size_t(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (L < j) quickSort(L, j);
            L = i;
        } while (i < R);
    };
    quickSort(0, mCount - 1);
    Reorder(slot);
}

void TZDMObjectList::Reorder(const std::vector<int>& Source) {
    // Source must be a permutation; a wrong size, an out-of-range entry or a duplicate throws
    // before anything changes.
    if (int(Source.size()) != mCount) ListError("count", int(Source.size()));
    std::vector<bool> seen(Source.size());
    bool identity = true;
    for (size_t i = 0; i < Source.size(); ++i) {
        const int s = Source[i];
        if (s < 0 || s >= mCount || seen[size_t(s)]) ListError("index", s);
        seen[size_t(s)] = true;
        identity = identity && s == int(i);
    }
    // An identity order records nothing, for example an already sorted list.
    if (identity) return;
    // Reads come from the copy; Source {2,0,1} turns [A,B,C] into [C,A,B].
    const QList<TZDMObject*> before = mList;
    for (int i = 0; i < mCount; ++i)
        mList[i] = before[Source[size_t(i)]];
    if (UndoEnabled())
        RecordChange(new TReorderedListItems(this, Source));
    else
        NoteUnrecorded();
}

void TZDMObjectList::NoteUnrecorded() const {
    if (mOwner && !mDestroying) mOwner->NoteUnrecordedChange();
}

void TZDMObjectList::Notify(TZDMObject* Item, TListNotification Action, int Index) {
    // Taken at once: what the handlers below do is no change in place.
    const bool inPlace = std::exchange(mInPlace, false);
    // Asked once: a load adds thousands of items with undo off.
    const bool undo = UndoEnabled();
    if (!undo) NoteUnrecorded();
    if (Action == lnAdded) {
        if (undo) RecordChange(new TAddedListItem(this, Index, Item, inPlace));
        Item->SetAdded(true);
    } else {
        // Without undo an owned item cannot be restored, so it is freed here. Its owner is marked
        // modified first, since Item cannot be read after delete.
        if (mOwnsObjects && !undo) {
            if (Item->Owner()) Item->Owner()->SetModified(true);
            // The handler sees the whole object, before its destructors run.
            Item->BeforeDestruction();
            delete Item;
            return;
        }
        // With undo on, the entry is created with ownership and keeps the object;
        // BeforeDestruction runs now, while the object is still whole.
        if (mOwnsObjects) {
            Item->BeforeDestruction();
            RecordChange(new TDeletedListItem(this, Index, Item, true, inPlace));
        } else if (undo) {
            RecordChange(new TDeletedListItem(this, Index, Item, false, inPlace));
        }
        Item->SetRemoved(true);
    }
    if (Item->Owner()) Item->Owner()->SetModified(true);
    if (mUpdateOwner && mOwner) {
        mOwner->SetModified(true);
        mOwner->Updated();
    }
}

// ---------------------------------------------------------------------------
// TTreeList

TTreeList::~TTreeList() {
    Clear();
}

TTreeList* TTreeList::AddTreeNode() {
    // The node takes this tree's ownership but no naming of its own, so Text hands it the naming
    // in force.
    auto* node = new TTreeList(mOwnsObjects);
    mItems.append(node);
    return node;
}

void TTreeList::FreeItem(const Item& item) {
    // A nested tree list is always deleted, and it frees its own items in turn.
    if (auto node = std::get_if<TTreeList*>(&item))
        delete *node;
    else if (mOwnsObjects)
        delete std::get<TZDMObject*>(item);
}

void TTreeList::Delete(int Index) {
    if (Index < 0 || Index >= mItems.size()) ListError("index", Index);
    // The item leaves the list before it is freed, so a destructor never finds it still listed.
    const Item item = mItems.takeAt(Index);
    FreeItem(item);
}

void TTreeList::Clear() {
    // Deleting from the end avoids shifting the remaining items.
    while (!mItems.isEmpty())
        Delete(int(mItems.size()) - 1);
}

QString TTreeList::Text(const TNameOf& Outer) const {
    // The tree's own naming wins; otherwise the naming passed down by the parent applies.
    const TNameOf& nameOf = mNameOf ? mNameOf : Outer;
    const auto quoted = [&](const TZDMObject* Object) {
        return QLatin1Char('"') + (nameOf ? nameOf(Object) : Object->GetName()) + QLatin1Char('"');
    };
    QString result;
    bool isList = false;
    bool first = true;
    for (const Item& item : mItems) {
        QString contribution;
        if (auto obj = std::get_if<TZDMObject*>(&item)) {
            if (!*obj) continue;
            contribution = quoted(*obj);
        } else {
            TTreeList* node = std::get<TTreeList*>(item);
            // Null objects and empty nested lists add nothing, not even a separator.
            if (!node || node->Count() == 0) continue;
            contribution = node->Text(nameOf);
        }
        if (first) {
            result = contribution;
            first = false;
        } else {
            result += QStringLiteral(", ") + contribution;
            // Parentheses appear only once a second contribution arrives, so a single item stays
            // bare.
            isList = true;
        }
    }
    if (isList) result = QLatin1Char('(') + result + QLatin1Char(')');
    // For example, with associated object A, item B and a nested list with associated C and item
    // D, the nested list gives "C" => "D", the two contributions give ("B", "C" => "D"), and the
    // prefix gives "A" => ("B", "C" => "D").
    if (auto assoc = qobject_cast<TZDMObject*>(mAssociatedObject)) {
        const QString name = quoted(assoc);
        result = result.isEmpty() ? name : name + QStringLiteral(" => ") + result;
    }
    return result;
}
