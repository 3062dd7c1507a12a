#pragma once
// The base of every model object: owner, name, GUID, revision, change flags,
// update nesting, the change report to the owner and undo recording of
// published properties.
//
// Declaring a model class (the one way; see tests/model/ExampleModelClass.h):
//
//     class TLamp : public TZDMObject {
//         Q_OBJECT
//         Q_CLASSINFO("ClassGUID", "{0C6A1E2B-7F1D-4C55-9A51-3E2B7A9C0D11}")
//         TAVEX_MODEL_OBJECT(TLamp)
//         Q_PROPERTY(int Level READ GetLevel WRITE SetLevel)
//         Q_PROPERTY(TShade* Shade READ GetShade WRITE SetShade)
//         Q_PROPERTY(TZDMRef<TShade> Tint READ GetTint WRITE SetTint)
//     public:
//         explicit TLamp(TZDMObject* Owner = nullptr) : TZDMObject(Owner), mShade(new TShade(this)) {}
//         ~TLamp() override { delete mShade; }
//         int GetLevel() const { return mLevel; }
//         void SetLevel(int Value) { SetRecorded(mLevel, Value, "Level"); }
//         TShade* GetShade() const { return mShade; }
//         void SetShade(TShade* Value) { SetSubObject(mShade, Value, "Shade"); }
//         TZDMRef<TShade> GetTint() const { return mTint; }
//         void SetTint(const TZDMRef<TShade>& Value) { SetRecorded(mTint, Value, "Tint"); }
//     private:
//         int mLevel = 0;
//         TShade* mShade;         // owned
//         TZDMRef<TShade> mTint;  // owned elsewhere
//     };
//     ...
//     RegisterZDMObjectClass<TLamp>();            // at package initialisation
//
// - `Q_OBJECT` and `TAVEX_MODEL_OBJECT(Class)` in every class (abstract ones
//   too; the macro does not compile without Q_OBJECT);
//   `Q_CLASSINFO("ClassGUID", ...)` in every class stored in files (braced,
//   upper-case; a class without one inherits its base's GUID).
// - Every changeable value is a `Q_PROPERTY` with READ and WRITE: undo reads
//   and restores values through it by name. A value setter is
//   `SetRecorded(field, value, "Property")` (equal value: nothing; else one
//   entry, store, report); one that must do more writes the same steps out:
//   Updating("Property"), store, Updated().
// - Top-level documents add `Q_CLASSINFO("SubComponent", "false")`. Only
//   objects whose owner chain ends in such a root record undo: clipboard
//   clones, objects under construction and loaded trees never do.
// - The virtual constructor is `Class(TZDMObject* Owner)`.
// - Class-level operations: `TLamp::StaticClass()->GetClassGUID()` etc.;
//   applet classes name functions with `static QString ClassFunctionName(uint32_t)`.
// - A class that overrides `Updated(TZDMObject*)` adds `using TZDMObject::Updated;`
//   so that the plain `Updated()` stays visible.
// - A class that keeps children in TZDMObjectList members overrides
//   `ForEachChildList` (and GetChildList): undo snapshots, copies of the
//   state and walks of the tree find the children through it.
// - A property holding an owned sub-object (a TZDMObject sub-component or any
//   QObject with a Q_INVOKABLE default constructor, such as TGraphicContainer)
//   is a pointer Q_PROPERTY whose setter copies: `SetSubObject(field, value,
//   "Property")` for model sub-objects (one entry holding the complete state of
//   the old sub-object, then the copy without entries); others write
//   Updating() once, then copy inside a TUndoSuspension.
// - A property referring to a model object owned elsewhere (a font of the
//   document, another page) is a `TZDMRef<T>` value: undo restores the same
//   object whatever its class, and a freed object reads as none. A plain
//   pointer property to a top-level class (SubComponent false) is a reference
//   too; a plain pointer to any other class is an owned sub-object while it
//   points at the holder's own part (owned by the holder, in none of its
//   child lists): undo puts that part's state back, or, when the setter kept
//   a pointer to another of the holder's parts instead, points at the first
//   part again and leaves both states alone. Pointing at one of the holder's
//   listed children or at an object owned elsewhere, undo restores the
//   pointer itself and leaves that object's state alone (a raw pointer is not
//   cleared when the object goes: prefer TZDMRef).
// - Brackets are scope objects: TUpdateScope (BeginUpdate/EndUpdate),
//   TUndoSuspension (DisableUndo/EnableUndo(false)), TSavePointSuspension;
//   an exception cannot leave them open.
// - Objects have no Qt parent: owners and undo entries free them. Undo is
//   switched on per thread and records on the GUI thread only; objects made
//   on loader threads record nothing.
#include "model/Exceptions.h"
#include "platform/RtlExport.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class TZDMObject;
class TZDMObjectList;
class TZDMClass;
struct TObjectSnapshot;
class TChangeProtocolEntry;

// The newest entry of an object in the undo [0] and redo [1] protocols, the
// start of its chain of entries there (kept by ZDMUndo under its lock), so
// that freeing an object finds its entries without a search.
struct TUndoChain {
    TChangeProtocolEntry* Newest[2] = {nullptr, nullptr};
};

// Class reference: the class descriptor the registry keeps.
using TZDMObjectClass = const TZDMClass*;

struct TClipboardContent;

// The all-zero GUID: no GUID, or no object in a reference.
inline constexpr QUuid NoGUID{};

// Registry text form: braces around 8-4-4-4-12 upper-case hex digits.
QString GUIDToString(const QUuid& guid);
// The same text as Latin-1 characters into `text`, NUL-terminated.
inline constexpr int GUIDTextLength = 38;
void GUIDToText(const QUuid& guid, char (&text)[GUIDTextLength + 1]);
// Parses the braced text form (either letter case); anything else raises
// EConvertError and never reads as NoGUID.
QUuid StringToGUID(const QString& text);
// The same for UTF-8 text (as read from files).
QUuid StringToGUID(const char* utf8);
bool IsGUIDText(const QString& text);
// Whether StringToGUID reads `utf8` (a check that builds no value).
bool IsGUIDText(const char* utf8);

using TUpdateEvent = std::function<void(TZDMObject* Sender)>;
using TNotifyEvent = std::function<void(TZDMObject* Sender)>;

// True for classes whose objects are parts of their owner (the default);
// top-level documents declare Q_CLASSINFO("SubComponent", "false").
bool IsSubComponentClass(const QMetaObject* meta);

// One per model class: the class-level operations beside its QMetaObject.
class TZDMClass {
public:
    virtual ~TZDMClass() = default;
    TZDMClass(const TZDMClass&) = delete;
    TZDMClass& operator=(const TZDMClass&) = delete;

    const QMetaObject* MetaObject() const { return mMeta; }
    // The class's name as users see it; descriptors of classes with a display
    // name (applets) answer that.
    virtual QString GetClassName() const { return QString::fromLatin1(mMeta->className()); }
    QUuid GetClassGUID() const { return mGUID; }
    bool IsSubComponent() const { return mSubComponent; }
    virtual QString GetFunctionName(uint32_t FunctionID) const = 0;
    // The virtual constructor; raises EAbstractError for abstract classes.
    virtual TZDMObject* Create(TZDMObject* Owner) const = 0;

    // "Inherits from" (a class inherits from itself).
    bool InheritsFrom(const QMetaObject* other) const { return mMeta->inherits(other); }
    bool InheritsFrom(TZDMObjectClass other) const { return other && InheritsFrom(other->MetaObject()); }

protected:
    explicit TZDMClass(const QMetaObject* meta);

private:
    const QMetaObject* mMeta;
    QUuid mGUID;
    bool mSubComponent;
};

// The descriptor of class T. A hierarchy that needs more class-level
// operations derives its own descriptor base from TZDMClass, a template from
// TZDMClassOf<T, ThatBase>, and names it in its root class with
// `template <class T> using TDescriptor = ThatTemplate<T>;`.
template <class T, class Base = TZDMClass> class TZDMClassOf : public Base {
public:
    TZDMClassOf() : Base(&T::staticMetaObject) {}
    QString GetFunctionName(uint32_t FunctionID) const override { return T::ClassFunctionName(FunctionID); }
    TZDMObject* Create(TZDMObject* Owner) const override {
        if constexpr (std::is_abstract_v<T> || !std::is_constructible_v<T, TZDMObject*>) {
            (void)Owner;
            throw EAbstractError(QStringLiteral("Abstract error: %1 cannot be created")
                                     .arg(QString::fromLatin1(T::staticMetaObject.className())));
        } else {
            return new T(Owner);
        }
    }
};

#define TAVEX_MODEL_OBJECT(Class)                                                                            \
public:                                                                                                      \
    static TZDMObjectClass StaticClass() {                                                                   \
        static const Class::TDescriptor<Class> descriptor;                                                   \
        return &descriptor;                                                                                  \
    }                                                                                                        \
    TZDMObjectClass GetClass() const override {                                                              \
        static_assert(QtPrivate::HasQ_OBJECT_Macro<Class>::Value, #Class " lacks Q_OBJECT");                 \
        return Class::StaticClass();                                                                         \
    }                                                                                                        \
                                                                                                             \
private:

class TZDMObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ GetName WRITE SetName)
    Q_PROPERTY(QString GUIDString READ GetGUIDString WRITE SetGUIDString)
    // After GUIDString: a state restored property by property sets the GUID
    // (which clears the revision) first, then the revision.
    Q_PROPERTY(double Revision READ Revision WRITE SetRevision)
    Q_PROPERTY(QString NameRaw READ NameRaw WRITE SetNameRaw)

public:
    template <class T> using TDescriptor = TZDMClassOf<T>;
    static TZDMObjectClass StaticClass();
    virtual TZDMObjectClass GetClass() const;
    static QString ClassFunctionName(uint32_t) { return {}; }

    explicit TZDMObject(TZDMObject* Owner = nullptr);
    ~TZDMObject() override;

    // Class-level operations reached from an instance.
    QString GetClassName() const;
    QUuid GetClassGUID() const;
    bool IsSubComponent() const;
    QString GetFunctionName(uint32_t FunctionID) const;

    // Copying: Dest.Assign(Source) asks Source.AssignTo(Dest).
    virtual void Assign(const QObject* Source);
    virtual void AssignTo(QObject* Dest) const;

    virtual QString GetName() const { return mName; }
    virtual void SetName(const QString& Value);
    const QString& NameRaw() const { return mName; }
    void SetNameRaw(const QString& Value);
    bool HasName() const { return !mName.isEmpty(); }
    // Stores the name field directly: no undo entry, no report (loaders, Init).
    void SetNameField(const QString& Value) { mName = Value; }

    virtual bool GetModified() const { return mModified; }
    void SetModified(bool Value) { mModified = Value; }
    bool Added() const { return mAdded; }
    void SetAdded(bool Value) { mAdded = Value; }
    bool Removed() const { return mRemoved; }
    void SetRemoved(bool Value) { mRemoved = Value; }
    void ClearChangeFlags();

    // Child containers: the list that holds (or would hold) objects like Child.
    virtual TZDMObjectList* GetChildList(const TZDMObject* Child) const;
    // Calls Visit for each list of children, always in the same order (owning
    // and referring lists alike). Classes with child lists override it.
    virtual void ForEachChildList(const std::function<void(TZDMObjectList* List)>& Visit) const;
    // The complete state: every stored published property and each child
    // list, recursively, by class. LoadState takes a state of this very class
    // (else ETavexError), records nothing and reports nothing.
    virtual void SaveState(TObjectSnapshot& State) const;
    virtual void LoadState(const TObjectSnapshot& State);
    virtual void DeleteChild(TZDMObject* Child);
    virtual void MoveChild(TZDMObject* Child, int NewIndex);
    virtual bool IsReadOnly() const;

    // Change report. Overrides add `using TZDMObject::Updated;`.
    void Updated() { Updated(this); }
    virtual void Updated(TZDMObject* Source);
    void BeginUpdate() { ++mUpdateCount; }
    void EndUpdate(bool Update = true);
    int UpdateCount() const { return mUpdateCount; }

    virtual void Amend(const TZDMObject* aObject);

    // None once the owner is freed: an object an undo entry keeps can
    // outlive its owner (a group's items name their page, which another entry
    // may free first), and then nothing it does reaches the freed owner.
    TZDMObject* Owner() const { return mOwner.data(); }
    // Hands the object to another owner without notification or undo (a tree
    // read into a new document joining the document it was read for); the
    // caller moves it between the owners' lists.
    void SetOwnerField(TZDMObject* Owner);
    const TUpdateEvent& OnUpdate() const { return mOnUpdate; }
    void SetOnUpdate(TUpdateEvent Event) { mOnUpdate = std::move(Event); }
    const TNotifyEvent& OnDestroy() const { return mOnDestroy; }
    void SetOnDestroy(TNotifyEvent Event) { mOnDestroy = std::move(Event); }
    // Calls OnDestroy: when the object leaves the model (also when an undo
    // entry keeps it alive) and before its owner (a list, an undo entry)
    // frees it, while the object is still whole; never from its destructor.
    void BeforeDestruction();

    // GUID and revision are one identity for undo: an entry keeps both and
    // its undo restores both. A new GUID clears the revision.
    QUuid GetGUID() const { return mGUID; }
    void SetGUID(const QUuid& G);
    QString GetGUIDString() const { return GUIDToString(mGUID); }
    void SetGUIDString(const QString& S);
    void AssignNewGUID();
    // A new object's own GUID (for constructors): a fresh one, or none yet
    // while a TDeferredGUIDs scope is open on this thread.
    void AssignInitialGUID();
    // Revision as a date-time in days since 1899-12-30 (UTC).
    double Revision() const { return mRevision; }
    void SetRevision(double Value);
    // GUID and revision together (undo of either).
    void SetIdentity(const QUuid& G, double Revision);
    void NewRevision();

    void Delete();
    void Move(int NewIndex);
    int GetIndex() const;
    int GetChildIndex(const TZDMObject* Child) const;
    TZDMObject* GetSibling(const TZDMObject* Reference, int Index) const;
    int GetSiblingCount(const TZDMObject* Reference) const;
    // A new object of the same class owned by Owner, assigned from this one;
    // the caller owns it.
    TZDMObject* GetClone(TZDMObject* Owner) const;

    void CopyToClipboard();
    void CutToClipboard();
    // What CopyToClipboard puts in the slot: a clone with no owner for a
    // sub-component, else the object itself. Classes whose objects link to
    // others that may go with their document keep copies of those as well.
    virtual TClipboardContent MakeClipboardContent();

    // The end of the owner chain.
    const TZDMObject* Root() const;
    // The owner chain ends in a top-level object (a document).
    bool IsInDocument() const { return !Root()->IsSubComponent(); }

    // Undo recording (see ZDMUndo.h): undo is on for this thread, the object
    // is in a document and this is the GUI thread.
    bool UndoEnabled() const;
    // Records the current value of the published property PropName before a
    // setter changes it; with ToOwner the owner records instead. Always marks
    // the object modified.
    void Updating(const char* PropName, bool ToOwner = false);

    // Roots: how many changes under this root were made without an undo
    // entry (undo off). Documents compare it to tell a real unrecorded
    // change from a report that changed nothing.
    uint32_t UnrecordedChanges() const { return mUnrecordedChanges.load(std::memory_order_relaxed); }
    // Counts a change of this object that no entry holds, on its root.
    void NoteUnrecordedChange() const;

    // Set once an undo entry refers to this object; its destruction then
    // purges the protocols. Objects that never recorded (worker-thread
    // loaders) never touch them.
    void MarkUndoReferenced() { mUndoReferenced.store(true, std::memory_order_relaxed); }
    bool IsUndoReferenced() const { return mUndoReferenced.load(std::memory_order_relaxed); }
    TUndoChain& UndoChain() { return mUndoChain; }

protected:
    // The value setter: an equal value changes nothing; else one undo entry
    // for Property, the store and the report. True when it changed.
    template <class T, class V> bool SetRecorded(T& Field, const V& Value, const char* Property) {
        if (Field == Value) return false;
        Updating(Property);
        Field = Value;
        Updated();
        return true;
    }
    // The setter of an owned model sub-object: when Value's state differs
    // from Field's, one undo entry with Field's complete state, then Field
    // takes Value's content (Assign; null: a new object's state) without
    // entries, then one report. True when it changed.
    bool SetSubObject(TZDMObject* Field, const TZDMObject* Value, const char* Property);

private:
    TUpdateEvent mOnUpdate;
    int mUpdateCount = 0;
    QString mName;
    QPointer<TZDMObject> mOwner;
    TNotifyEvent mOnDestroy;
    QUuid mGUID;
    double mRevision = 0;
    bool mAdded = false;
    bool mModified = false;
    bool mRemoved = false;
    std::atomic<bool> mUndoReferenced{false};
    mutable std::atomic<uint32_t> mUnrecordedChanges{0};
    TUndoChain mUndoChain;
    // Where the open TDeferredGUIDs scope of this thread keeps the object
    // (AssignInitialGUID), -1 when none does.
    int mDeferredGUIDIndex = -1;
    friend class TDeferredGUIDs;
    // Records GUID and revision before either changes.
    void UpdatingIdentity();
};

// What the clipboard slot keeps of a copied object (MakeClipboardContent).
// Object: what a paste gets. StandIn: what a paste gets instead once Object
// is freed or has left the document it was copied from (none: nothing
// then). Kept: the objects the slot owns, freed first to last when it lets
// them go (none: Object is only referred to).
struct TClipboardContent {
    TZDMObject* Object = nullptr;
    TZDMObject* StandIn = nullptr;
    std::vector<std::unique_ptr<TZDMObject>> Kept;
};

// Objects made while the scope is open on their thread get no GUID when
// constructed (AssignInitialGUID): a loader sets the one it reads, so drawing
// a fresh one first (a read of the system's random source) is wasted. When
// the scope closes, each of them that is still without a GUID gets a fresh
// one, so no object outlives the scope without a GUID. Like the constructor's
// GUID, that one is no change: no undo entry, no report. Inner scopes on a
// thread leave their objects to the outermost one.
class TDeferredGUIDs {
public:
    TDeferredGUIDs();
    ~TDeferredGUIDs();
    TDeferredGUIDs(const TDeferredGUIDs&) = delete;
    TDeferredGUIDs& operator=(const TDeferredGUIDs&) = delete;

private:
    friend class TZDMObject;
    // Null entries: objects freed while the scope was open.
    std::vector<TZDMObject*> mObjects;
    bool mOutermost;
};

// BeginUpdate … EndUpdate(Report) as a scope: the bracket closes however the
// scope is left, and closing it never throws (a failing report is written to
// the debug output).
class TUpdateScope {
public:
    explicit TUpdateScope(TZDMObject* Object, bool Report = true) : mObject(Object), mReport(Report) {
        mObject->BeginUpdate();
    }
    ~TUpdateScope();
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;
    void SetReport(bool Value) { mReport = Value; }

private:
    TZDMObject* mObject;
    bool mReport;
};

// A declared reference to a model object owned elsewhere (a font of the
// document, a page): a weak pointer and the object's GUID. Undo restores it as
// the same object whatever the object's class; a freed object reads as none
// (the GUID stays, to find a copy of it again). A Q_PROPERTY value type.
template <class T> class TZDMRef {
public:
    TZDMRef() = default;
    TZDMRef(T* Object) : mObject(Object), mGUID(Object ? static_cast<const TZDMObject*>(Object)->GetGUID() : NoGUID) {}
    TZDMRef(T* Object, const QUuid& GUID) : mObject(Object), mGUID(GUID) {}

    T* Get() const { return mObject.data(); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return !mObject.isNull(); }
    // The GUID the referenced object had when the reference was set.
    QUuid GetGUID() const { return mGUID; }

    friend bool operator==(const TZDMRef& A, const TZDMRef& B) {
        return A.mObject.data() == B.mObject.data() && A.mGUID == B.mGUID;
    }

private:
    QPointer<T> mObject;
    QUuid mGUID;
};

// Current UTC time as a date-time in days since 1899-12-30.
double NowUTCAsDateTime();

// Class registry.
ZDM_RTL_EXPORT void RegisterZDMObjectClass(TZDMObjectClass AClass);
template <class T> void RegisterZDMObjectClass() {
    static_assert(std::is_base_of_v<TZDMObject, T>, "model classes derive from TZDMObject");
    // A class that forgot TAVEX_MODEL_OBJECT or Q_OBJECT would register its base.
    if (T::StaticClass()->MetaObject() != &T::staticMetaObject)
        qFatal("%s lacks Q_OBJECT or TAVEX_MODEL_OBJECT", T::staticMetaObject.className());
    RegisterZDMObjectClass(T::StaticClass());
}
// Registers every entry that is a model class, in list order.
void RegisterZDMObjectClasses(const QList<TZDMObjectClass>& List);
ZDM_RTL_EXPORT TZDMObjectClass GetZDMObjectClass(const QUuid& GUID);
// Parses Text as a braced GUID (EConvertError when malformed) and looks it up.
TZDMObjectClass GetZDMObjectClass(const QString& Text);
// The registered classes in registration order; null before the first registration.
ZDM_RTL_EXPORT const QList<TZDMObjectClass>* GetRegisteredZDMClasses();
// Tests only: forget every registration.
void ResetZDMClassRegistryForTests();

// In-process clipboard slot for model objects.
ZDM_RTL_EXPORT extern bool CutClipboardObject;
ZDM_RTL_EXPORT TZDMObject* GetClipboardObject();
ZDM_RTL_EXPORT void ReleaseClipboardObject();
bool CheckOriginalClipboardObjectOwner(const TZDMObject* Obj);
