#include "model/ZDMUndo.h"

#include "model/WaitCursor.h"
#include "model/ZDMObjectList.h"
#include "platform/DebugOutput.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QSequentialIterable>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
std::recursive_mutex gUndoMutex;
// Per thread: a loader thread's brackets never switch the GUI thread's
// recording off (nor on).
thread_local int tUndoDisableCount = 1;
std::atomic<int> gSavePointDisableCount{0};
std::function<void(const QString&)> gUnrecordedPropertyHook;

// A change that cannot be recorded: the debug line, and the test hook.
void ReportUnrecorded(const QString& line) {
    platform::OutputDebugString(line);
    if (gUnrecordedPropertyHook) gUnrecordedPropertyHook(line);
}

QMetaProperty FindProperty(const QObject* object, const QByteArray& name) {
    const QMetaObject* meta = object->metaObject();
    const int i = meta->indexOfProperty(name.constData());
    return i >= 0 ? meta->property(i) : QMetaProperty();
}

void WriteProperty(QObject* object, const QByteArray& name, const QVariant& value) {
    QMetaProperty p = FindProperty(object, name);
    if (!p.isValid() || !p.write(object, value))
        platform::OutputDebugString(QStringLiteral("Cannot restore property ") + QString::fromLatin1(name));
}

bool IsModelClass(const QMetaObject* meta) {
    return meta && meta->inherits(&TZDMObject::staticMetaObject);
}

enum class Kind {
    Ordinal,
    AnsiString,
    UnicodeString,
    Variant,
    DynamicArray,
    SubObject,
    Reference,
    Unsupported
};

Kind PropertyKind(const QMetaProperty& p) {
    if (p.isEnumType() || p.isFlagType()) return Kind::Ordinal;
    const QMetaType mt = p.metaType();
    switch (mt.id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::Char16:
    case QMetaType::Char32:
        return Kind::Ordinal;
    case QMetaType::QByteArray:
        return Kind::AnsiString;
    case QMetaType::QString:
        return Kind::UnicodeString;
    case QMetaType::UnknownType:
    case QMetaType::Void:
    case QMetaType::VoidStar:
    case QMetaType::QObjectStar:
        break;
    default:
        if (mt.flags() & QMetaType::IsEnumeration) return Kind::Ordinal;
        if (mt.flags() & QMetaType::PointerToQObject) {
            const QMetaObject* declared = mt.metaObject();
            if (IsModelClass(declared))
                return IsSubComponentClass(declared) ? Kind::SubObject : Kind::Reference;
            return Kind::SubObject;
        }
        if (mt.flags() & QMetaType::IsPointer) return Kind::Unsupported;
        if (QMetaType::canView(mt, QMetaType::fromType<QSequentialIterable>())) return Kind::DynamicArray;
        return Kind::Variant;
    }
    if (mt.id() == QMetaType::QObjectStar) return Kind::SubObject;
    return Kind::Unsupported;
}

QObject* ReadObjectProperty(const QObject* object, const QMetaProperty& p) {
    const QVariant v = p.read(object);
    if (!v.isValid()) return nullptr;
    QObject* result = nullptr;
    if (v.metaType().flags() & QMetaType::PointerToQObject)
        result = *static_cast<QObject* const*>(v.constData());
    return result;
}

void WriteObjectProperty(QObject* object, const QByteArray& name, QObject* value) {
    QMetaProperty p = FindProperty(object, name);
    if (!p.isValid()) return;
    // A pointer of the property's declared type; null when the value is not one.
    QObject* typed = value;
    if (value && p.metaType().metaObject() && !value->metaObject()->inherits(p.metaType().metaObject()))
        typed = nullptr;
    const QVariant v(p.metaType(), &typed);
    if (!p.write(object, v))
        platform::OutputDebugString(QStringLiteral("Cannot restore property ") + QString::fromLatin1(name));
}

// Rebuilds the snapshot's object and hands it to the property's setter, which
// copies it; the temporary object is freed afterwards.
void RestoreThroughSetter(QObject* object, const QByteArray& name, const TObjectSnapshot& snapshot) {
    std::unique_ptr<QObject> temp(snapshot.Rebuild());
    WriteObjectProperty(object, name, temp.get());
    if (temp && ReadObjectProperty(object, FindProperty(object, name)) == temp.get()) {
        // The setter kept the object instead of copying it: a reference
        // declared as a plain pointer. Keep it alive rather than free it
        // under the property.
        (void)temp.release();
        platform::OutputDebugString(QStringLiteral("Property ") + QString::fromLatin1(name) +
                                    QStringLiteral(" keeps the object it is given; declare a reference as TZDMRef"));
    }
}

// The property's current object when it can take the snapshot's state in
// place: a model object of the snapshot's class that the property's holder
// owns (a pointer to an object owned elsewhere is no sub-object to write).
TZDMObject* LoadableSubObject(const QObject* holder, QObject* current, const TObjectSnapshot& snapshot) {
    auto* model = qobject_cast<TZDMObject*>(current);
    if (!model || !snapshot.ModelClass || model->GetClass() != snapshot.ModelClass ||
        model->GetClass()->MetaObject() != model->metaObject() || model->Owner() != holder)
        return nullptr;
    return model;
}

// Restores an owned sub-object property from a snapshot: a sub-object of
// the snapshot's class takes the state directly, anything else goes through
// the setter.
void RestoreSubObject(QObject* object, const QByteArray& name, const TObjectSnapshot& snapshot) {
    if (TZDMObject* current =
            LoadableSubObject(object, ReadObjectProperty(object, FindProperty(object, name)), snapshot)) {
        current->LoadState(snapshot);
        return;
    }
    RestoreThroughSetter(object, name, snapshot);
}
} // namespace

// ---------------------------------------------------------------------------
// Process-wide protocols and counters

namespace {
TUndo* NewProtocol() {
    return new TUndo;
} // never freed: entries may outlive static destruction
} // namespace
TUndo* const Undo = NewProtocol();
TUndo* const Redo = NewProtocol();

void RecordChange(TChangeProtocolEntry* Change) {
    std::lock_guard lock(gUndoMutex);
    if (!Undo->Undoing()) {
        Undo->Add(Change);
        if (!Redo->Undoing()) Redo->Empty();
    } else {
        Redo->Add(Change);
    }
}

void DisableUndo() {
    ++tUndoDisableCount;
}

void EnableUndo(bool Clear) {
    int result = --tUndoDisableCount;
    if (result < 0) {
        ++tUndoDisableCount;
        result = 0;
    }
    if (Clear && result <= 0) {
        Undo->Empty();
        Redo->Empty();
    }
}

int UndoDisableCount() {
    return tUndoDisableCount;
}

void SetUnrecordedPropertyHook(std::function<void(const QString&)> Hook) {
    gUnrecordedPropertyHook = std::move(Hook);
}

void DisableSavePoints() {
    ++gSavePointDisableCount;
}

void EnableSavePoints() {
    int v = gSavePointDisableCount.load();
    while (v > 0 && !gSavePointDisableCount.compare_exchange_weak(v, v - 1)) {
    }
}

bool SavePointsEnabled() {
    return gSavePointDisableCount.load() == 0;
}

void MaintainUndo() {
    Undo->Maintain();
    Redo->Maintain();
}

// ---------------------------------------------------------------------------
// TZDMObject::Updating

void TZDMObject::Updating(const char* PropName, bool ToOwner) {
    if (UndoEnabled() && !IsReadOnly()) {
        if (ToOwner) {
            if (mOwner) mOwner->Updating(PropName, false);
        } else {
            const QByteArray name(PropName);
            QMetaProperty p = FindProperty(this, name);
            if (!p.isValid() || !p.isWritable()) {
                ReportUnrecorded(QStringLiteral("Unpublished property ") + QString::fromLatin1(name));
            } else {
                TChangeProtocolEntry* entry = nullptr;
                switch (PropertyKind(p)) {
                case Kind::Ordinal:
                    entry = new TChangedOrdProperty(this, name);
                    break;
                case Kind::AnsiString:
                    entry = new TChangedAnsiStringProperty(this, name);
                    break;
                case Kind::UnicodeString:
                    entry = new TChangedUnicodeStringProperty(this, name);
                    break;
                case Kind::Variant:
                    entry = new TChangedVariantProperty(this, name);
                    break;
                case Kind::DynamicArray:
                    entry = new TChangedDynamicArrayProperty(this, name);
                    break;
                case Kind::SubObject:
                    entry = new TChangedSubObjectProperty(this, name);
                    break;
                case Kind::Reference:
                    entry = new TChangedObjectReferenceProperty(this, name);
                    break;
                case Kind::Unsupported:
                    ReportUnrecorded(QStringLiteral("Unsupported property type: ") + QString::fromLatin1(name));
                    break;
                }
                if (entry) RecordChange(entry);
            }
        }
    }
    mModified = true;
}

// ---------------------------------------------------------------------------
// Entries

TChangedProperty::TChangedProperty(TZDMObject* Object, const QByteArray& PropertyName)
    : TChangeProtocolEntry(Object), mObject(Object), mPropertyName(PropertyName) {
    Object->MarkUndoReferenced();
}

TChangedValueProperty::TChangedValueProperty(TZDMObject* Object, const QByteArray& PropertyName)
    : TChangedProperty(Object, PropertyName) {
    mPrevValue = FindProperty(Object, PropertyName).read(Object);
}

void TChangedValueProperty::Revert() {
    WriteProperty(mObject, mPropertyName, mPrevValue);
}

TChangedDynamicArrayProperty::TChangedDynamicArrayProperty(TZDMObject* Object, const QByteArray& PropertyName)
    : TChangedValueProperty(Object, PropertyName) {
    QSequentialIterable it;
    if (QMetaType::view(mPrevValue.metaType(), mPrevValue.data(), QMetaType::fromType<QSequentialIterable>(),
                        &it) &&
        it.size() == 0)
        mPrevValue = QVariant(); // null: the array was empty
}

void TChangedDynamicArrayProperty::Revert() {
    if (mPrevValue.isNull()) {
        const QMetaProperty p = FindProperty(mObject, mPropertyName);
        WriteProperty(mObject, mPropertyName, QVariant(p.metaType()));
    } else {
        TChangedValueProperty::Revert();
    }
}

TChangedObjectReferenceProperty::TChangedObjectReferenceProperty(TZDMObject* Object,
                                                                 const QByteArray& PropertyName)
    : TChangedProperty(Object, PropertyName) {
    QObject* ref = ReadObjectProperty(Object, FindProperty(Object, PropertyName));
    mPrevReferencedObject = ref;
    mHadReference = ref != nullptr;
}

void TChangedObjectReferenceProperty::Revert() {
    if (Neutralised()) {
        platform::OutputDebugString(QStringLiteral("Referenced object of ") +
                                    QString::fromLatin1(mPropertyName) + QStringLiteral(" no longer exists"));
        return;
    }
    WriteObjectProperty(mObject, mPropertyName, mPrevReferencedObject.data());
}

TChangedSubObjectProperty::TChangedSubObjectProperty(TZDMObject* Object, const QByteArray& PropertyName)
    : TChangedProperty(Object, PropertyName) {
    mSubObjectPersist = TObjectSnapshot::Take(ReadObjectProperty(Object, FindProperty(Object, PropertyName)));
}

TChangedSubObjectProperty::~TChangedSubObjectProperty() {
    for (const auto& children : mChildren)
        for (TZDMObject* child : children)
            delete child;
}

void TChangedSubObjectProperty::AdoptChildren(TZDMObject* SubObject) {
    if (mAdopted || !SubObject || SubObject->Owner() != mObject) return;
    mAdopted = true;
    SubObject->ForEachChildList([this](TZDMObjectList* list) {
        std::vector<TZDMObject*> taken;
        if (list->OwnsObjects()) {
            taken.reserve(size_t(list->Count()));
            while (list->Count() > 0)
                taken.push_back(list->Extract(0));
        }
        mChildren.push_back(std::move(taken));
    });
}

namespace {
// The newest entry of the protocol that records now, when it is the
// sub-object entry of Holder's property.
TChangedSubObjectProperty* NewestSubObjectEntry(const TZDMObject* Holder, const QByteArray& Name) {
    TUndo* protocol = Undo->Undoing() ? Redo : Undo;
    auto* entry = dynamic_cast<TChangedSubObjectProperty*>(protocol->LastChange());
    return entry && entry->AffectedObject() == Holder && entry->PropertyName() == Name ? entry : nullptr;
}
} // namespace

void TChangedSubObjectProperty::Revert() {
    // The sub-object takes the recorded state in place (children and an
    // empty name included, which a copy through the setter's Assign may not
    // carry); its children are the very objects it had, so entries that
    // refer to them stay right. The reverse change is one entry of the same
    // kind, which keeps the children this revert takes out.
    QObject* current = ReadObjectProperty(mObject, FindProperty(mObject, mPropertyName));
    TZDMObject* model = LoadableSubObject(mObject, current, *mSubObjectPersist);
    if (!model) {
        RestoreThroughSetter(mObject, mPropertyName, *mSubObjectPersist);
        return;
    }
    mObject->Updating(mPropertyName.constData());
    if (TChangedSubObjectProperty* reverse = NewestSubObjectEntry(mObject, mPropertyName);
        reverse && reverse != this)
        reverse->AdoptChildren(model);
    if (!mAdopted) {
        model->LoadState(*mSubObjectPersist);
    } else {
        TUndoSuspension suspension;
        TUpdateScope scope(model, false);
        std::vector<TZDMObjectList*> lists;
        model->ForEachChildList([&lists](TZDMObjectList* list) { lists.push_back(list); });
        for (size_t i = 0; i < lists.size(); ++i) {
            TZDMObjectList* list = lists[i];
            list->Clear();
            if (i < mChildren.size() && list->OwnsObjects()) {
                std::vector<TZDMObject*> children;
                children.swap(mChildren[i]);
                for (TZDMObject* child : children)
                    list->Add(child);
            } else if (i < mSubObjectPersist->Lists.size() && !list->OwnsObjects()) {
                for (const QPointer<TZDMObject>& ref : mSubObjectPersist->Lists[i].References)
                    if (ref) list->Add(ref.data());
            }
        }
        mAdopted = false;
        mChildren.clear();
        mSubObjectPersist->LoadProperties(model);
    }
    mObject->Updated();
}

// ---------------------------------------------------------------------------
// Snapshots

std::unique_ptr<TObjectSnapshot> TObjectSnapshot::Take(const QObject* Object) {
    auto snap = std::make_unique<TObjectSnapshot>();
    if (!Object) return snap;
    if (auto model = qobject_cast<const TZDMObject*>(Object)) {
        if (model->GetClass()->MetaObject() != Object->metaObject())
            throw ETavexError(QStringLiteral("%1 lacks TAVEX_MODEL_OBJECT: no snapshot can be taken")
                                  .arg(QString::fromLatin1(Object->metaObject()->className())));
        snap->ModelClass = model->GetClass();
        model->SaveState(*snap);
        return snap;
    }
    snap->PlainClass = Object->metaObject();
    if (auto persist = qobject_cast<const IStreamPersist*>(Object)) {
        snap->StreamData = persist->SaveToBytes();
        return snap;
    }
    snap->SaveProperties(Object);
    return snap;
}

void TObjectSnapshot::SaveProperties(const QObject* Object) {
    const QMetaObject* meta = Object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!p.isStored() || !p.isWritable() || !p.isReadable()) continue;
        Value v;
        v.Name = p.name();
        switch (PropertyKind(p)) {
        case Kind::SubObject:
            v.Nested = Take(ReadObjectProperty(Object, p));
            break;
        case Kind::Reference: {
            QObject* ref = ReadObjectProperty(Object, p);
            v.IsReference = true;
            v.Reference = ref;
            v.HadReference = ref != nullptr;
            break;
        }
        case Kind::Unsupported:
            ReportUnrecorded(QStringLiteral("Unsupported property type: ") + QString::fromLatin1(v.Name));
            continue;
        default:
            v.Plain = p.read(Object);
            break;
        }
        Values.push_back(std::move(v));
    }
}

void TObjectSnapshot::LoadProperties(QObject* Object) const {
    for (const Value& v : Values) {
        if (v.Nested) {
            RestoreSubObject(Object, v.Name, *v.Nested);
        } else if (v.IsReference) {
            // A reference whose object is gone restores as none.
            WriteObjectProperty(Object, v.Name, v.Reference.data());
        } else {
            WriteProperty(Object, v.Name, v.Plain);
        }
    }
}

QObject* TObjectSnapshot::Rebuild() const {
    if (!ModelClass && !PlainClass) return nullptr;
    if (ModelClass) {
        std::unique_ptr<TZDMObject> object(ModelClass->Create(nullptr));
        object->LoadState(*this);
        return object.release();
    }
    std::unique_ptr<QObject> object(PlainClass->newInstance());
    if (!object)
        throw ETavexError(QStringLiteral("Cannot construct ") + QString::fromLatin1(PlainClass->className()));
    if (auto persist = qobject_cast<IStreamPersist*>(object.get()))
        persist->LoadFromBytes(StreamData);
    else
        LoadProperties(object.get());
    return object.release();
}

bool TObjectSnapshot::Equals(const TObjectSnapshot& Other) const {
    if (ModelClass != Other.ModelClass || PlainClass != Other.PlainClass || StreamData != Other.StreamData ||
        Values.size() != Other.Values.size() || Lists.size() != Other.Lists.size())
        return false;
    for (size_t i = 0; i < Values.size(); ++i) {
        const Value& a = Values[i];
        const Value& b = Other.Values[i];
        if (a.Name != b.Name || a.IsReference != b.IsReference || bool(a.Nested) != bool(b.Nested)) return false;
        if (a.Nested ? !a.Nested->Equals(*b.Nested)
                     : a.IsReference ? a.Reference.data() != b.Reference.data() : !(a.Plain == b.Plain))
            return false;
    }
    for (size_t i = 0; i < Lists.size(); ++i) {
        const ChildList& a = Lists[i];
        const ChildList& b = Other.Lists[i];
        if (a.Owned != b.Owned || a.Items.size() != b.Items.size() || a.References != b.References) return false;
        for (size_t k = 0; k < a.Items.size(); ++k)
            if (!a.Items[k]->Equals(*b.Items[k])) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Complete state of model objects

void TZDMObject::SaveState(TObjectSnapshot& State) const {
    if (auto persist = qobject_cast<const IStreamPersist*>(this)) {
        State.StreamData = persist->SaveToBytes();
        return;
    }
    State.SaveProperties(this);
    ForEachChildList([&State](TZDMObjectList* list) {
        TObjectSnapshot::ChildList saved;
        saved.Owned = list->OwnsObjects();
        for (TZDMObject* item : *list) {
            if (saved.Owned)
                saved.Items.push_back(TObjectSnapshot::Take(item));
            else
                saved.References.emplace_back(item);
        }
        State.Lists.push_back(std::move(saved));
    });
}

void TZDMObject::LoadState(const TObjectSnapshot& State) {
    if (State.ModelClass != GetClass() || GetClass()->MetaObject() != metaObject())
        throw ETavexError(QStringLiteral("A state of %1 cannot load into a %2")
                              .arg(State.ModelClass ? State.ModelClass->GetClassName() : QStringLiteral("nil"),
                                   QString::fromLatin1(metaObject()->className())));
    if (auto persist = qobject_cast<IStreamPersist*>(this)) {
        TUndoSuspension suspension;
        persist->LoadFromBytes(State.StreamData);
        return;
    }
    std::vector<TZDMObjectList*> lists;
    ForEachChildList([&lists](TZDMObjectList* list) { lists.push_back(list); });
    if (lists.size() != State.Lists.size())
        throw ETavexError(QStringLiteral("A state of %1 does not match its child lists").arg(GetClassName()));
    TUndoSuspension suspension;
    TUpdateScope scope(this, false);
    // Children first: properties may depend on them (a macro alternates only
    // between two commands).
    for (size_t i = 0; i < lists.size(); ++i) {
        TZDMObjectList* list = lists[i];
        const TObjectSnapshot::ChildList& saved = State.Lists[i];
        list->Clear();
        if (saved.Owned) {
            TZDMObject* owner = list->Owner() ? list->Owner() : this;
            for (const auto& item : saved.Items) {
                if (!item->ModelClass) {
                    list->Add(nullptr);
                    continue;
                }
                std::unique_ptr<TZDMObject> child(item->ModelClass->Create(owner));
                child->LoadState(*item);
                list->Add(child.release());
            }
        } else {
            for (const QPointer<TZDMObject>& ref : saved.References)
                if (ref) list->Add(ref.data()); // a freed object is left out
        }
    }
    State.LoadProperties(this);
}

bool TZDMObject::SetSubObject(TZDMObject* Field, const TZDMObject* Value, const char* Property) {
    std::unique_ptr<TZDMObject> fresh;
    if (!Value) {
        fresh.reset(Field->GetClass()->Create(nullptr));
        Value = fresh.get();
    }
    if (Value == Field || TObjectSnapshot::Take(Field)->Equals(*TObjectSnapshot::Take(Value))) return false;
    Updating(Property); // the complete old state
    // The entry keeps the old children themselves.
    if (TChangedSubObjectProperty* entry = NewestSubObjectEntry(this, QByteArray(Property)))
        entry->AdoptChildren(Field);
    {
        TUndoSuspension suspension;
        TUpdateScope scope(Field, false);
        if (fresh)
            Field->LoadState(*TObjectSnapshot::Take(fresh.get()));
        else
            Field->Assign(Value);
    }
    Updated();
    return true;
}

// ---------------------------------------------------------------------------
// List entries

TChangedListItem::TChangedListItem(TZDMObjectList* List, int ListIndex)
    : TChangeProtocolEntry(List), mList(List), mListIndex(ListIndex) {
    List->MarkUndoReferenced();
}

TZDMObject* TAddedListItem::AddedItem() const {
    return mList->Get(mListIndex);
}

void TAddedListItem::Revert() {
    TZDMObject* owner = mList->Owner();
    if (mListIndex >= mList->Count()) {
        // The item went meanwhile with an entry that could not be undone.
        platform::OutputDebugString(QStringLiteral("Added list item no longer exists"));
        return;
    }
    mList->Delete(mListIndex);
    if (owner) owner->Updated();
}

TDeletedListItem::TDeletedListItem(TZDMObjectList* List, int ListIndex, TZDMObject* DeletedObject,
                                   bool OwnsObject)
    : TChangedListItem(List, ListIndex), mDeletedObject(DeletedObject), mOwnsObject(OwnsObject) {}

TDeletedListItem::~TDeletedListItem() {
    if (mOwnsObject) delete mDeletedObject.data();
}

void TDeletedListItem::Revert() {
    TZDMObject* object = mDeletedObject.data();
    if (!object) {
        // Only a non-owning entry can lose its object: it was freed elsewhere.
        platform::OutputDebugString(QStringLiteral("Deleted list item no longer exists"));
        mOwnsObject = false;
        return;
    }
    mList->Insert(mListIndex, object);
    if (TZDMObject* owner = object->Owner()) owner->Updated();
    mDeletedObject = nullptr;
    mOwnsObject = false;
}

TZDMObject* TMovedListItem::MovedItem() const {
    return mList->Get(mListIndex);
}

void TMovedListItem::Revert() {
    if (mListIndex >= mList->Count() || mOriginalIndex >= mList->Count()) {
        platform::OutputDebugString(QStringLiteral("Moved list item no longer exists"));
        return;
    }
    TZDMObject* item = mList->Get(mListIndex);
    TZDMObject* owner = item ? item->Owner() : nullptr;
    mList->Move(mListIndex, mOriginalIndex);
    if (owner) owner->Updated();
}

// ---------------------------------------------------------------------------
// TUndo

TUndo::~TUndo() {
    Empty();
}

void TUndo::Add(TChangeProtocolEntry* Change) {
    std::lock_guard lock(gUndoMutex);
    mChanges.push_back(Change);
}

int TUndo::Count() const {
    std::lock_guard lock(gUndoMutex);
    return int(mChanges.size());
}

TChangeProtocolEntry* TUndo::GetChange(int Index) const {
    std::lock_guard lock(gUndoMutex);
    if (Index < 0 || Index >= int(mChanges.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return mChanges[size_t(Index)];
}

TChangeProtocolEntry* TUndo::FirstChange() const {
    std::lock_guard lock(gUndoMutex);
    return mChanges.empty() ? nullptr : mChanges.front();
}

TChangeProtocolEntry* TUndo::LastChange() const {
    std::lock_guard lock(gUndoMutex);
    return mChanges.empty() ? nullptr : mChanges.back();
}

bool TUndo::CanRevert() const {
    std::lock_guard lock(gUndoMutex);
    return !mChanges.empty();
}

void TUndo::Empty() {
    std::lock_guard lock(gUndoMutex);
    // Take the entries out first: freeing one may free objects whose
    // destructors purge this protocol again.
    std::vector<TChangeProtocolEntry*> taken;
    taken.swap(mChanges);
    for (TChangeProtocolEntry* e : taken) {
        if (e == mReverting)
            mRevertingDropped = true;
        else
            delete e;
    }
}

int TUndo::NumSavePoints() const {
    std::lock_guard lock(gUndoMutex);
    return int(std::count_if(mChanges.begin(), mChanges.end(), [](auto* e) { return e->SavePoint(); }));
}

void TUndo::Revert() {
    std::lock_guard lock(gUndoMutex);
    if (mChanges.empty()) return;
    mUndoing = true;
    TWaitCursor cursor;
    try {
        while (!mChanges.empty()) {
            TChangeProtocolEntry* e = mChanges.back();
            mReverting = e;
            mRevertingDropped = false;
            e->Revert();
            mReverting = nullptr;
            auto it = std::find(mChanges.begin(), mChanges.end(), e);
            if (it != mChanges.end()) mChanges.erase(it);
            delete e;
            if (mChanges.empty() || mChanges.back()->SavePoint()) break;
        }
    } catch (...) {
        // The failing entry stays, unless a destruction during its revert
        // already took it out of the protocol.
        if (mReverting && mRevertingDropped) delete mReverting;
        mReverting = nullptr;
        mUndoing = false;
        throw;
    }
    mUndoing = false;
}

void TUndo::Maintain() {
    std::lock_guard lock(gUndoMutex);
    if (mChanges.empty()) return;
    try {
        if (SavePointsEnabled() && !mChanges.back()->SavePoint()) mChanges.back()->SetSavePoint(true);
        if (NumSavePoints() > 50) {
            while (!mChanges.empty()) {
                TChangeProtocolEntry* e = mChanges.front();
                mChanges.erase(mChanges.begin());
                const bool savePoint = e->SavePoint();
                delete e;
                if (savePoint) break;
            }
        }
    } catch (const std::exception& e) {
        platform::OutputDebugString(ExceptionClassName(e) + QStringLiteral(" in TUndo.Maintain: ") +
                                    ExceptionMessage(e));
    }
}

void TUndo::RemoveChangesAffectingObject(const void* AffectedObject) {
    std::lock_guard lock(gUndoMutex);
    std::vector<TChangeProtocolEntry*> taken;
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
        if ((*it)->AffectedKey() == AffectedObject) taken.push_back(*it);
    if (taken.empty()) return;
    mChanges.erase(std::remove_if(mChanges.begin(), mChanges.end(),
                                  [&](auto* e) { return e->AffectedKey() == AffectedObject; }),
                   mChanges.end());
    for (TChangeProtocolEntry* e : taken) {
        if (e == mReverting)
            mRevertingDropped = true; // freed by Revert once it returns
        else
            delete e;
    }
}
