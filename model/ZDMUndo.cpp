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
// How many of those suspensions are insertions filling their content.
thread_local int tInsertionCount = 0;
std::atomic<int> gSavePointDisableCount{0};
std::function<void(const QString&)> gUnrecordedPropertyHook;

// A change that cannot be recorded: the debug line, and the test hook.
void ReportUnrecorded(const QString& line) {
    platform::OutputDebugString(line);
    if (gUnrecordedPropertyHook) gUnrecordedPropertyHook(line);
}

QMetaProperty FindProperty(const QObject* object, const char* name) {
    const QMetaObject* meta = object->metaObject();
    const int i = meta->indexOfProperty(name);
    return i >= 0 ? meta->property(i) : QMetaProperty();
}

void WriteProperty(QObject* object, const char* name, const QVariant& value) {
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

// A plain pointer to a model object of a sub-component class names the
// holder's own part (a state that undo puts back in place) only when the
// holder owns the object outside its child lists. Pointing at one of the
// holder's listed children, or at an object owned elsewhere, it is a
// reference: undo restores the pointer, and the object keeps its state.
bool IsListedChild(const TZDMObject* model) {
    bool listed = false;
    model->Owner()->ForEachChildList([&](TZDMObjectList* list) {
        if (!listed && list->IndexOf(model) >= 0) listed = true;
    });
    return listed;
}

bool PointsElsewhere(const QObject* holder, const QObject* target) {
    auto* model = qobject_cast<const TZDMObject*>(target);
    if (!model || !model->Owner()) return false;
    if (model->Owner() != holder) return true;
    return IsListedChild(model);
}

// One of the holder's own parts: a model object the holder owns outside its
// child lists.
bool IsOwnPart(const QObject* holder, const QObject* target) {
    auto* model = qobject_cast<const TZDMObject*>(target);
    return model && model->Owner() && model->Owner() == holder && !IsListedChild(model);
}

// A sub-object property that no longer holds the part it held, while that
// part is still one of the holder's own: its setter kept the pointer it was
// given (a reference to another part of the holder). Restoring it means
// pointing at that part again; loading its state into the part the property
// holds now would overwrite that other part.
bool MovedToAnotherPart(const QObject* holder, QObject* current, const QObject* previous) {
    return previous && previous != current && IsOwnPart(holder, previous);
}

void WriteObjectProperty(QObject* object, const char* name, QObject* value) {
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
void RestoreThroughSetter(QObject* object, const char* name, const TObjectSnapshot& snapshot) {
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
        model->GetClass()->MetaObject() != model->metaObject() || model->Owner() != holder ||
        PointsElsewhere(holder, model))
        return nullptr;
    return model;
}

// Restores an owned sub-object property from a snapshot: a sub-object of
// the snapshot's class takes the state directly, anything else goes through
// the setter.
void RestoreSubObject(QObject* object, const QByteArray& name, const TObjectSnapshot& snapshot,
                      QObject* previous) {
    QObject* held = ReadObjectProperty(object, FindProperty(object, name));
    if (MovedToAnotherPart(object, held, previous)) {
        WriteObjectProperty(object, name, previous);
        return;
    }
    if (TZDMObject* current = LoadableSubObject(object, held, snapshot)) {
        current->LoadState(snapshot);
        return;
    }
    RestoreThroughSetter(object, name, snapshot);
}
} // namespace

// ---------------------------------------------------------------------------
// Process-wide protocols and counters

namespace {
TUndo* NewProtocol(int ChainSlot) {
    return new TUndo(ChainSlot);
} // never freed: entries may outlive static destruction
} // namespace
TUndo* const Undo = NewProtocol(0);
TUndo* const Redo = NewProtocol(1);

namespace {
// Protocol positions of the roots that recorded (guarded by gUndoMutex).
std::unordered_map<const void*, uint64_t> gRootPositions;
uint64_t gLastPosition = 0;

const TZDMObject* RootOf(const TZDMObject* object) {
    if (!object) return nullptr;
    while (const TZDMObject* owner = object->Owner())
        object = owner;
    return object;
}
} // namespace

void RecordChange(TChangeProtocolEntry* Change) {
    std::lock_guard lock(gUndoMutex);
    const bool reverting = Undo->Undoing() || Redo->Undoing();
    if (!Undo->Undoing()) {
        Undo->Add(Change);
        if (!Redo->Undoing()) Redo->Empty();
    } else {
        Redo->Add(Change);
    }
    if (Change->mRoot) {
        // A new change gives its root a position never seen before; the
        // reverse changes recorded by a revert leave it to the revert.
        const_cast<TZDMObject*>(Change->mRoot)->MarkUndoReferenced(); // forgets its position when freed
        uint64_t& position = gRootPositions[Change->mRoot];
        Change->mRootPositionBefore = position;
        if (!reverting) position = ++gLastPosition;
    }
}

uint64_t UndoPosition(const TZDMObject* Root) {
    std::lock_guard lock(gUndoMutex);
    const auto it = gRootPositions.find(Root);
    return it == gRootPositions.end() ? 0 : it->second;
}

void RemoveChangesUnder(const TZDMObject* Root) {
    std::lock_guard lock(gUndoMutex);
    Undo->RemoveChangesUnder(Root);
    Redo->RemoveChangesUnder(Root);
}

void RemoveChangesAffecting(const void* AffectedObject, TUndoChain* Chain) {
    std::lock_guard lock(gUndoMutex);
    Undo->RemoveAffecting(AffectedObject, Chain);
    Redo->RemoveAffecting(AffectedObject, Chain);
}

void ForgetUndoPosition(const TZDMObject* Root) {
    std::lock_guard lock(gUndoMutex);
    gRootPositions.erase(Root);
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

TInsertionContent::TInsertionContent() {
    DisableUndo();
    ++tInsertionCount;
}

TInsertionContent::~TInsertionContent() {
    --tInsertionCount;
    EnableUndo(false);
}

bool InInsertionContent() {
    return tInsertionCount > 0 && tUndoDisableCount == tInsertionCount;
}

TInsertionImport::TInsertionImport() {
    if (tInsertionCount > 0 && tUndoDisableCount == tInsertionCount) {
        mLifted = true;
        mDisableCount = tUndoDisableCount;
        mInsertionCount = tInsertionCount;
        tUndoDisableCount = 0;
        tInsertionCount = 0;
    }
}

TInsertionImport::~TInsertionImport() {
    if (!mLifted) return;
    tUndoDisableCount = mDisableCount;
    tInsertionCount = mInsertionCount;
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
            const int index = metaObject()->indexOfProperty(PropName);
            QMetaProperty p = index >= 0 ? metaObject()->property(index) : QMetaProperty();
            if (!p.isValid() || !p.isWritable()) {
                ReportUnrecorded(QStringLiteral("Unpublished property ") + QString::fromLatin1(PropName));
            } else {
                // The name as the class's meta data holds it: no copy per entry.
                const char* name = p.name();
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
                    if (PointsElsewhere(this, ReadObjectProperty(this, p)))
                        entry = new TChangedObjectReferenceProperty(this, name);
                    else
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
    } else {
        NoteUnrecordedChange();
    }
    mModified = true;
}

void TZDMObject::UpdatingIdentity() {
    if (UndoEnabled() && !IsReadOnly())
        RecordChange(new TChangedIdentity(this));
    else
        NoteUnrecordedChange();
    mModified = true;
}

// ---------------------------------------------------------------------------
// Entries

TChangedProperty::TChangedProperty(TZDMObject* Object, const char* MetaPropertyName)
    : TChangeProtocolEntry(Object), mPropertyName(MetaPropertyName) {
    Object->MarkUndoReferenced();
    SetUndoChain(&Object->UndoChain());
}

TChangedValueProperty::TChangedValueProperty(TZDMObject* Object, const char* PropertyName)
    : TChangedProperty(Object, PropertyName) {
    mPrevValue = FindProperty(Object, PropertyName).read(Object);
}

void TChangedValueProperty::Revert() {
    WriteProperty(AffectedObject(), mPropertyName, mPrevValue);
}

TChangedDynamicArrayProperty::TChangedDynamicArrayProperty(TZDMObject* Object, const char* PropertyName)
    : TChangedValueProperty(Object, PropertyName) {
    QSequentialIterable it;
    if (QMetaType::view(mPrevValue.metaType(), mPrevValue.data(), QMetaType::fromType<QSequentialIterable>(),
                        &it) &&
        it.size() == 0)
        mPrevValue = QVariant(); // null: the array was empty
}

void TChangedDynamicArrayProperty::Revert() {
    if (mPrevValue.isNull()) {
        const QMetaProperty p = FindProperty(AffectedObject(), mPropertyName);
        WriteProperty(AffectedObject(), mPropertyName, QVariant(p.metaType()));
    } else {
        TChangedValueProperty::Revert();
    }
}

TChangedIdentity::TChangedIdentity(TZDMObject* Object)
    : TChangedProperty(Object, "GUIDString"), mPrevGUID(Object->GetGUID()), mPrevRevision(Object->Revision()) {}

void TChangedIdentity::Revert() {
    AffectedObject()->SetIdentity(mPrevGUID, mPrevRevision);
}

TChangedObjectReferenceProperty::TChangedObjectReferenceProperty(TZDMObject* Object,
                                                                 const char* PropertyName)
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
    WriteObjectProperty(AffectedObject(), mPropertyName, mPrevReferencedObject.data());
}

TChangedSubObjectProperty::TChangedSubObjectProperty(TZDMObject* Object, const char* PropertyName)
    : TChangedProperty(Object, PropertyName) {
    QObject* held = ReadObjectProperty(Object, FindProperty(Object, PropertyName));
    mSubObjectPersist = TObjectSnapshot::Take(held);
    if (qobject_cast<const TZDMObject*>(held)) mPrevObject = held;
}

TChangedSubObjectProperty::~TChangedSubObjectProperty() {
    for (const auto& children : mChildren)
        for (TZDMObject* child : children) {
            child->BeforeDestruction();
            delete child;
        }
}

void TChangedSubObjectProperty::AdoptChildren(TZDMObject* SubObject) {
    if (mAdopted || !SubObject || SubObject->Owner() != AffectedObject()) return;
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
TChangedSubObjectProperty* NewestSubObjectEntry(const TZDMObject* Holder, const char* Name) {
    TUndo* protocol = Undo->Undoing() ? Redo : Undo;
    auto* entry = dynamic_cast<TChangedSubObjectProperty*>(protocol->LastChange());
    return entry && entry->AffectedObject() == Holder && qstrcmp(entry->PropertyName(), Name) == 0 ? entry : nullptr;
}
} // namespace

void TChangedSubObjectProperty::Revert() {
    // The sub-object takes the recorded state in place (children and an
    // empty name included, which a copy through the setter's Assign may not
    // carry); its children are the very objects it had, so entries that
    // refer to them stay right. The reverse change is one entry of the same
    // kind, which keeps the children this revert takes out.
    QObject* current = ReadObjectProperty(AffectedObject(), FindProperty(AffectedObject(), mPropertyName));
    if (MovedToAnotherPart(AffectedObject(), current, mPrevObject.data())) {
        // The setter records the reverse change itself.
        WriteObjectProperty(AffectedObject(), mPropertyName, mPrevObject.data());
        return;
    }
    TZDMObject* model = LoadableSubObject(AffectedObject(), current, *mSubObjectPersist);
    if (!model) {
        RestoreThroughSetter(AffectedObject(), mPropertyName, *mSubObjectPersist);
        return;
    }
    AffectedObject()->Updating(mPropertyName);
    if (TChangedSubObjectProperty* reverse = NewestSubObjectEntry(AffectedObject(), mPropertyName);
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
    AffectedObject()->Updated();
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
        const Kind kind = PropertyKind(p);
        switch (kind) {
        case Kind::SubObject:
        case Kind::Reference: {
            QObject* ref = ReadObjectProperty(Object, p);
            if (kind == Kind::SubObject && !PointsElsewhere(Object, ref)) {
                v.Nested = Take(ref);
                if (qobject_cast<const TZDMObject*>(ref)) v.Reference = ref; // the very part, for RestoreSubObject
                break;
            }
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
            RestoreSubObject(Object, v.Name, *v.Nested, v.Reference.data());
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
    // Without an entry, the old state is kept here, to put back should the copy fail.
    std::unique_ptr<TObjectSnapshot> before;
    if (!UndoEnabled() || IsReadOnly()) before = TObjectSnapshot::Take(Field);
    Updating(Property); // the complete old state
    // The entry keeps the old children themselves.
    TChangedSubObjectProperty* entry = before ? nullptr : NewestSubObjectEntry(this, QByteArray(Property));
    if (entry) entry->AdoptChildren(Field);
    try {
        TUndoSuspension suspension;
        TUpdateScope scope(Field, false);
        if (fresh)
            Field->LoadState(*TObjectSnapshot::Take(fresh.get()));
        else
            Field->Assign(Value);
    } catch (...) {
        // A copy that failed half-way is taken back at once: the sub-object
        // has its old state (its very children) again and the entry goes.
        TUndoSuspension suspension;
        if (entry) {
            entry->Revert();
            Undo->Discard(entry);
        } else if (before) {
            Field->LoadState(*before);
        }
        throw;
    }
    Updated();
    return true;
}

// ---------------------------------------------------------------------------
// List entries

TChangedListItem::TChangedListItem(TZDMObjectList* List, int ListIndex)
    : TChangeProtocolEntry(List), mList(List), mListIndex(ListIndex) {
    List->MarkUndoReferenced();
    SetUndoChain(&List->UndoChain());
}

const TZDMObject* TChangedListItem::AffectedModelObject() const {
    return mList->Owner();
}

namespace {
// A list change reverted is a change of the list's owner: its report climbs
// the owner chain, so a document that indexes what its objects refer to
// learns that the owner refers to the item again (or no longer). The item's
// owner hears of it too when that chain does not pass it (an item of a
// non-owning list may belong elsewhere).
void ReportListChange(const TZDMObjectList* List, TZDMObject* Item) {
    TZDMObject* owner = List->Owner();
    if (owner) owner->Updated();
    TZDMObject* itemOwner = Item ? Item->Owner() : nullptr;
    if (!itemOwner) return;
    for (const TZDMObject* o = owner; o; o = o->Owner())
        if (o == itemOwner) return;
    itemOwner->Updated();
}
} // namespace

void TAddedListItem::Revert() {
    TZDMObject* item = mItem.data();
    if (!item || mListIndex >= mList->Count() || mList->Get(mListIndex) != item) {
        // The item went, or the list changed without a record meanwhile.
        platform::OutputDebugString(QStringLiteral("Added list item no longer exists"));
        return;
    }
    TZDMObject* owner = mList->Owner();
    if (mInPlace)
        mList->Put(mListIndex, nullptr); // the slot stays, empty, as it was
    else
        mList->Delete(mListIndex);
    if (owner) owner->Updated();
}

TDeletedListItem::TDeletedListItem(TZDMObjectList* List, int ListIndex, TZDMObject* DeletedObject,
                                   bool OwnsObject, bool InPlace)
    : TChangedListItem(List, ListIndex), mDeletedObject(DeletedObject), mOwnsObject(OwnsObject),
      mInPlace(InPlace) {}

TDeletedListItem::~TDeletedListItem() {
    if (!mOwnsObject) return;
    if (TZDMObject* object = mDeletedObject.data()) {
        object->BeforeDestruction();
        delete object;
    }
}

void TDeletedListItem::Revert() {
    TZDMObject* object = mDeletedObject.data();
    if (!object) {
        // Only a non-owning entry can lose its object: it was freed elsewhere.
        platform::OutputDebugString(QStringLiteral("Deleted list item no longer exists"));
        mOwnsObject = false;
        return;
    }
    // The slot the object left empty takes it again. A list that changed
    // without a record takes the object back (at its end when it shrank)
    // rather than losing it.
    if (mInPlace && mListIndex < mList->Count() && !mList->Get(mListIndex))
        mList->Put(mListIndex, object);
    else
        mList->Insert(std::min(mListIndex, mList->Count()), object);
    mDeletedObject = nullptr;
    mOwnsObject = false;
    ReportListChange(mList, object);
}

void TMovedListItem::Revert() {
    TZDMObject* item = mItem.data();
    if ((!item && !mEmptySlot) || mListIndex >= mList->Count() || mOriginalIndex >= mList->Count() ||
        mList->Get(mListIndex) != item) {
        platform::OutputDebugString(QStringLiteral("Moved list item no longer exists"));
        return;
    }
    mList->Move(mListIndex, mOriginalIndex);
    ReportListChange(mList, item);
}

void TChangedEmptySlots::Revert() {
    if (mAdded) {
        bool empty = mListIndex + mCount <= mList->Count();
        for (int i = mListIndex; empty && i < mListIndex + mCount; ++i)
            empty = !mList->Get(i);
        if (!empty) {
            platform::OutputDebugString(QStringLiteral("Empty list slots no longer exist"));
            return;
        }
        mList->DeleteEmptySlots(mListIndex, mCount);
    } else {
        mList->InsertEmptySlots(std::min(mListIndex, mList->Count()), mCount);
    }
    if (TZDMObject* owner = mList->Owner()) owner->Updated();
}

TReorderedListItems::TReorderedListItems(TZDMObjectList* List, std::vector<int> Source)
    : TChangedListItem(List, 0), mSource(std::move(Source)) {
    mOrder.reserve(mSource.size());
    for (TZDMObject* item : *List)
        mOrder.emplace_back(item);
}

void TReorderedListItems::Revert() {
    // Compared as pointers only: a freed item reads as null and never matches
    // the dangling slot of a non-owning list.
    bool same = mList->Count() == int(mOrder.size());
    for (int i = 0; same && i < int(mOrder.size()); ++i)
        same = mList->Get(i) == mOrder[size_t(i)].data();
    if (!same) {
        platform::OutputDebugString(QStringLiteral("Reordered list items no longer exist"));
        return;
    }
    std::vector<int> back(mSource.size());
    for (size_t i = 0; i < mSource.size(); ++i)
        back[size_t(mSource[i])] = int(i);
    mList->Reorder(back);
    if (TZDMObject* owner = mList->Owner()) owner->Updated();
}

// ---------------------------------------------------------------------------
// TUndo

TUndo::~TUndo() {
    Empty();
}

TChangeProtocolEntry*& TUndo::NewestOf(TChangeProtocolEntry* e) {
    if (e->mChain) return e->mChain->Newest[mChainSlot];
    return mNewestOf[TAffectedKey{e->mAffected}]; // null when new
}

void TUndo::Link(TChangeProtocolEntry* e) {
    e->mPrev = mLast;
    e->mNext = nullptr;
    (mLast ? mLast->mNext : mFirst) = e;
    mLast = e;
    ++mCount;
    TChangeProtocolEntry*& newest = NewestOf(e);
    e->mSamePrev = newest;
    e->mSameNext = nullptr;
    if (newest) newest->mSameNext = e;
    newest = e;
    if (!e->mRoot) e->mRoot = RootOf(e->AffectedModelObject());
}

void TUndo::Unlink(TChangeProtocolEntry* e, bool KeepGroup) {
    if (KeepGroup && e->mSavePoint && e->mPrev) e->mPrev->mSavePoint = true;
    (e->mPrev ? e->mPrev->mNext : mFirst) = e->mNext;
    (e->mNext ? e->mNext->mPrev : mLast) = e->mPrev;
    --mCount;
    if (e->mSameNext) {
        e->mSameNext->mSamePrev = e->mSamePrev;
    } else if (e->mSamePrev || e->mChain) {
        NewestOf(e) = e->mSamePrev;
    } else {
        mNewestOf.remove(TAffectedKey{e->mAffected});
    }
    if (e->mSamePrev) e->mSamePrev->mSameNext = e->mSameNext;
    e->mPrev = e->mNext = e->mSamePrev = e->mSameNext = nullptr;
}

void TUndo::FreeTaken(std::vector<TChangeProtocolEntry*>& Taken) {
    // Out of the protocol first: freeing one may free objects whose
    // destructors purge this protocol again.
    for (TChangeProtocolEntry* e : Taken) {
        if (e == mReverting)
            mRevertingDropped = true; // freed by Revert once it returns
        else
            delete e;
    }
}

void TUndo::Add(TChangeProtocolEntry* Change) {
    std::lock_guard lock(gUndoMutex);
    Link(Change);
}

int TUndo::Count() const {
    std::lock_guard lock(gUndoMutex);
    return mCount;
}

TChangeProtocolEntry* TUndo::GetChange(int Index) const {
    std::lock_guard lock(gUndoMutex);
    if (Index < 0 || Index >= mCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    TChangeProtocolEntry* e;
    if (Index < mCount / 2) {
        e = mFirst;
        for (int i = 0; i < Index; ++i)
            e = e->mNext;
    } else {
        e = mLast;
        for (int i = mCount - 1; i > Index; --i)
            e = e->mPrev;
    }
    return e;
}

TChangeProtocolEntry* TUndo::FirstChange() const {
    std::lock_guard lock(gUndoMutex);
    return mFirst;
}

TChangeProtocolEntry* TUndo::LastChange() const {
    std::lock_guard lock(gUndoMutex);
    return mLast;
}

bool TUndo::CanRevert() const {
    std::lock_guard lock(gUndoMutex);
    return mCount > 0;
}

void TUndo::Empty() {
    std::lock_guard lock(gUndoMutex);
    std::vector<TChangeProtocolEntry*> taken;
    taken.reserve(size_t(mCount));
    for (TChangeProtocolEntry* e = mFirst; e; e = e->mNext)
        taken.push_back(e);
    for (TChangeProtocolEntry* e : taken) {
        if (e->mChain) e->mChain->Newest[mChainSlot] = nullptr;
        e->mPrev = e->mNext = e->mSamePrev = e->mSameNext = nullptr;
    }
    mFirst = mLast = nullptr;
    mCount = 0;
    mNewestOf.clear();
    FreeTaken(taken);
}

int TUndo::NumSavePoints() const {
    std::lock_guard lock(gUndoMutex);
    int n = 0;
    for (const TChangeProtocolEntry* e = mFirst; e; e = e->mNext)
        n += e->mSavePoint;
    return n;
}

void TUndo::Revert() {
    std::lock_guard lock(gUndoMutex);
    if (!mLast) return;
    mUndoing = true;
    TWaitCursor cursor;
    try {
        while (mLast) {
            TChangeProtocolEntry* e = mLast;
            mReverting = e;
            mRevertingDropped = false;
            e->Revert();
            mReverting = nullptr;
            // The reverted entry is the newest unless a destruction during its
            // revert took it out already.
            if (!mRevertingDropped) Unlink(e, false);
            if (e->mRoot) gRootPositions[e->mRoot] = e->mRootPositionBefore;
            delete e;
            if (!mLast || mLast->mSavePoint) break;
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
    if (!mLast) return;
    try {
        if (SavePointsEnabled() && !mLast->mSavePoint) mLast->mSavePoint = true;
        if (NumSavePoints() > 50) {
            while (TChangeProtocolEntry* e = mFirst) {
                Unlink(e, false);
                const bool savePoint = e->mSavePoint;
                delete e;
                if (savePoint) break;
            }
        }
    } catch (const std::exception& e) {
        platform::OutputDebugString(ExceptionClassName(e) + QStringLiteral(" in TUndo.Maintain: ") +
                                    ExceptionMessage(e));
    }
}

void TUndo::Discard(TChangeProtocolEntry* Change) {
    std::lock_guard lock(gUndoMutex);
    for (TChangeProtocolEntry* e = mLast; e; e = e->mPrev) {
        if (e != Change) continue;
        Unlink(e, true);
        if (e->mRoot) gRootPositions[e->mRoot] = e->mRootPositionBefore;
        delete e;
        return;
    }
}

void TUndo::RemoveChangesAffectingObject(const void* AffectedObject) {
    std::lock_guard lock(gUndoMutex);
    RemoveAffecting(AffectedObject, nullptr);
    // Entries with a chain are found through their newest entry's chain.
    for (TChangeProtocolEntry* e = mLast; e; e = e->mPrev)
        if (e->mAffected == AffectedObject && e->mChain) {
            RemoveAffecting(AffectedObject, e->mChain);
            break;
        }
}

void TUndo::RemoveAffecting(const void* AffectedObject, TUndoChain* Chain) {
    if (!mNewestOf.isEmpty()) {
        // Entries without a chain first.
        const auto it = mNewestOf.constFind(TAffectedKey{AffectedObject});
        if (it != mNewestOf.cend()) {
            TChangeProtocolEntry* e = it.value();
            mNewestOf.erase(it);
            Take(e);
        }
    }
    if (Chain && Chain->Newest[mChainSlot]) {
        TChangeProtocolEntry* e = Chain->Newest[mChainSlot];
        Chain->Newest[mChainSlot] = nullptr;
        Take(e);
    }
}

void TUndo::Take(TChangeProtocolEntry* e) {
    // Out of the protocol, newest to oldest, chained through mNext (no
    // allocation: objects are freed by the thousand).
    TChangeProtocolEntry* taken = nullptr;
    while (e) {
        TChangeProtocolEntry* older = e->mSamePrev;
        if (e != mReverting && e->mSavePoint && e->mPrev) e->mPrev->mSavePoint = true;
        (e->mPrev ? e->mPrev->mNext : mFirst) = e->mNext;
        (e->mNext ? e->mNext->mPrev : mLast) = e->mPrev;
        --mCount;
        e->mPrev = e->mSamePrev = e->mSameNext = nullptr;
        e->mNext = taken;
        taken = e;
        e = older;
    }
    while (taken) {
        e = taken;
        taken = e->mNext;
        e->mNext = nullptr;
        if (e == mReverting)
            mRevertingDropped = true; // freed by Revert once it returns
        else
            delete e;
    }
}

void TUndo::RemoveChangesUnder(const TZDMObject* Root) {
    std::lock_guard lock(gUndoMutex);
    std::vector<TChangeProtocolEntry*> taken;
    for (TChangeProtocolEntry* e = mLast; e; e = e->mPrev)
        if (e->mRoot == Root) taken.push_back(e);
    for (TChangeProtocolEntry* e : taken)
        Unlink(e, e != mReverting);
    FreeTaken(taken);
}
