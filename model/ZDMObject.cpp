#include "model/ZDMObject.h"

#include "model/ZDMObjectList.h"
#include "model/ZDMUndo.h"
#include "platform/DebugOutput.h"
#include "platform/HexDigits.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QMetaClassInfo>
#include <QMimeData>
#include <QThread>
#include <QTimeZone>
#include <cstring>
#include <mutex>

// ---------------------------------------------------------------------------
// GUID text

void GUIDToText(const QUuid& guid, char (&text)[GUIDTextLength + 1]) {
    static const char Digits[] = "0123456789ABCDEF";
    const uint8_t bytes[16] = {uint8_t(guid.data1 >> 24),
                               uint8_t(guid.data1 >> 16),
                               uint8_t(guid.data1 >> 8),
                               uint8_t(guid.data1),
                               uint8_t(guid.data2 >> 8),
                               uint8_t(guid.data2),
                               uint8_t(guid.data3 >> 8),
                               uint8_t(guid.data3),
                               guid.data4[0],
                               guid.data4[1],
                               guid.data4[2],
                               guid.data4[3],
                               guid.data4[4],
                               guid.data4[5],
                               guid.data4[6],
                               guid.data4[7]};
    char* out = text;
    *out++ = '{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = Digits[bytes[i] >> 4];
        *out++ = Digits[bytes[i] & 15];
    }
    *out++ = '}';
    *out = '\0';
}

QString GUIDToString(const QUuid& guid) {
    char text[GUIDTextLength + 1];
    GUIDToText(guid, text);
    return QString::fromLatin1(text, GUIDTextLength);
}

namespace {

// Value of a hexadecimal digit, -1 for any other character (a table: the
// digits of GUIDs are random, so branches would mispredict).
struct THexTable {
    int8_t value[256];
    constexpr THexTable() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9'   ? int8_t(c - '0')
                       : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                       : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                                              : int8_t(-1);
    }
};
constexpr THexTable HexTable;

template <class Char> int HexValue(Char c) {
    const auto u = std::make_unsigned_t<Char>(c);
    if constexpr (sizeof(Char) == 1)
        return HexTable.value[u];
    else
        return u < 256 ? HexTable.value[u] : -1;
}

// The length of UTF-8 text for ParseBracedGUID: counted no further than a
// GUID can reach (files hold thousands of GUIDs, and other text is refused
// whatever its length).
qsizetype GUIDUtf8Length(const char* utf8) {
    return qsizetype(strnlen(utf8, GUIDTextLength + 2));
}

// Reads the braced 8-4-4-4-12 form (a single line feed may follow, as the
// anchored pattern of the text form allows); false for anything else.
template <class Char> bool ParseBracedGUID(const Char* text, qsizetype size, QUuid* guid) {
    constexpr qsizetype Length = GUIDTextLength;
    if (size == Length + 1 && text[Length] == Char('\n')) size = Length;
    if (size != Length || text[0] != Char('{') || text[Length - 1] != Char('}')) return false;
    if (text[9] != Char('-') || text[14] != Char('-') || text[19] != Char('-') || text[24] != Char('-'))
        return false;
    uint8_t bytes[16];
#if defined(__SSE2__)
    if constexpr (sizeof(Char) == 1) {
        // The 32 digits gathered in order, then read sixteen at a time.
        char digits[32];
        std::memcpy(digits, text + 1, 8);
        std::memcpy(digits + 8, text + 10, 4);
        std::memcpy(digits + 12, text + 15, 4);
        std::memcpy(digits + 16, text + 20, 4);
        std::memcpy(digits + 20, text + 25, 12);
        const platform::THexPairs16 first(digits), second(digits + 16);
        if ((first.Hex & second.Hex) != 0xFFFF) return false;
        first.Store(bytes);
        second.Store(bytes + 8);
    } else
#endif
    {
        // Where each byte's two digits start; a bad digit is collected, not
        // branched on (the digits of GUIDs are random).
        static constexpr uint8_t At[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
        int bad = 0;
        for (int n = 0; n < 16; ++n) {
            const int hi = HexValue(text[At[n]]), lo = HexValue(text[At[n] + 1]);
            bad |= hi | lo;
            bytes[n] = uint8_t(hi << 4 | lo);
        }
        if (bad < 0) return false;
    }
    if (guid)
        *guid = QUuid(uint(bytes[0]) << 24 | uint(bytes[1]) << 16 | uint(bytes[2]) << 8 | bytes[3],
                      ushort(bytes[4] << 8 | bytes[5]), ushort(bytes[6] << 8 | bytes[7]), bytes[8], bytes[9],
                      bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return true;
}

} // namespace

bool IsGUIDText(const QString& text) {
    return ParseBracedGUID(text.utf16(), text.size(), nullptr);
}

bool IsGUIDText(const char* utf8) {
    return ParseBracedGUID(utf8, GUIDUtf8Length(utf8), nullptr);
}

QUuid StringToGUID(const QString& text) {
    QUuid guid;
    if (!ParseBracedGUID(text.utf16(), text.size(), &guid))
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return guid;
}

QUuid StringToGUID(const char* utf8) {
    QUuid guid;
    if (!ParseBracedGUID(utf8, GUIDUtf8Length(utf8), &guid))
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(QString::fromUtf8(utf8)));
    return guid;
}

bool IsSubComponentClass(const QMetaObject* meta) {
    const int i = meta->indexOfClassInfo("SubComponent");
    return i < 0 || qstrcmp(meta->classInfo(i).value(), "false") != 0;
}

// ---------------------------------------------------------------------------
// Class descriptors

TZDMClass::TZDMClass(const QMetaObject* meta) : mMeta(meta), mSubComponent(IsSubComponentClass(meta)) {
    const int i = meta->indexOfClassInfo("ClassGUID");
    if (i >= 0) {
        const QString text = QString::fromLatin1(meta->classInfo(i).value());
        if (!IsGUIDText(text)) qFatal("Malformed ClassGUID of %s", meta->className());
        mGUID = QUuid::fromString(text);
    }
}

TZDMObjectClass TZDMObject::StaticClass() {
    static const TZDMClassOf<TZDMObject> descriptor;
    return &descriptor;
}

TZDMObjectClass TZDMObject::GetClass() const {
    return StaticClass();
}

QString TZDMObject::GetClassName() const {
    return GetClass()->GetClassName();
}
QUuid TZDMObject::GetClassGUID() const {
    return GetClass()->GetClassGUID();
}
bool TZDMObject::IsSubComponent() const {
    return GetClass()->IsSubComponent();
}
QString TZDMObject::GetFunctionName(uint32_t FunctionID) const {
    return GetClass()->GetFunctionName(FunctionID);
}

// ---------------------------------------------------------------------------
// Clipboard slot state (guarded: objects may be destroyed on loader threads)

namespace {
std::mutex gClipboardMutex;
TZDMObject* gClipboardObject = nullptr;
// What stands in for the slot's object once that is freed or its owner
// chain no longer ends in gClipboardRoot, where it ended when copied.
TZDMObject* gClipboardStandIn = nullptr;
QPointer<TZDMObject> gClipboardRoot;
// What the slot owns, freed first to last when it lets go. Never freed at
// exit (as a copy in the slot never was): its classes' code may be gone.
std::vector<std::unique_ptr<TZDMObject>>& gClipboardKept = *new std::vector<std::unique_ptr<TZDMObject>>;
QUuid gClipboardOwnerGUID;
bool gClipboardValid = false;
uint64_t gClipboardSerial = 0;

// The private format that marks the system clipboard as holding the slot's
// object: this process and the copy's serial number. A clipboard manager that
// puts our content back keeps the marker; anything else on the clipboard
// lacks it, and the slot's object is stale.
const QString ClipboardMarkerFormat = QStringLiteral("application/x-tavex-zdm-object");

QByteArray ClipboardMarker(uint64_t serial) {
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(serial);
}

bool HaveSystemClipboard() {
    // The system clipboard is reached from the GUI thread only.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// Replaces whatever the system clipboard held with our marker alone.
void MarkSystemClipboard(uint64_t serial) {
    if (!HaveSystemClipboard()) return;
    auto* data = new QMimeData;
    data->setData(ClipboardMarkerFormat, ClipboardMarker(serial));
    QGuiApplication::clipboard()->setMimeData(data);
}
} // namespace

bool CutClipboardObject = false;

// ---------------------------------------------------------------------------
// TZDMObject

namespace {

// The open TDeferredGUIDs scope of this thread (the outermost one).
thread_local TDeferredGUIDs* tDeferredGUIDs = nullptr;

} // namespace

TZDMObject::TZDMObject(TZDMObject* Owner) : QObject(nullptr), mOwner(Owner) {
    if (Owner) {
        // The closure holds only this object (small enough to need no heap
        // block); the guard notices an owner freed first.
        mOnUpdate = [this](TZDMObject* Source) {
            if (TZDMObject* owner = mOwner.data()) owner->Updated(Source);
        };
    }
}

void TZDMObject::SetOwnerField(TZDMObject* Owner) {
    if (Owner == mOwner.data()) return;
    // Reports follow the guard, so an owner's closure serves the new owner;
    // an object made without owner gets one.
    if (Owner && !mOwner && !mOnUpdate)
        mOnUpdate = [this](TZDMObject* Source) {
            if (TZDMObject* owner = mOwner.data()) owner->Updated(Source);
        };
    mOwner = Owner;
}

TZDMObject::~TZDMObject() {
    // OnDestroy ran when the owner let the object go (see BeforeDestruction):
    // here the derived parts are gone already.
    if (mDeferredGUIDIndex >= 0) {
        // Freed while its scope is open: the scope must not touch it.
        TDeferredGUIDs* scope = tDeferredGUIDs;
        const auto i = size_t(mDeferredGUIDIndex);
        if (scope && i < scope->mObjects.size() && scope->mObjects[i] == this) scope->mObjects[i] = nullptr;
    }
    {
        std::lock_guard lock(gClipboardMutex);
        if (gClipboardObject == this) {
            gClipboardObject = gClipboardStandIn;
            gClipboardStandIn = nullptr;
        }
        if (gClipboardStandIn == this) gClipboardStandIn = nullptr;
    }
    if (IsUndoReferenced()) {
        RemoveChangesAffecting(this, &mUndoChain);
        if (!mOwner) ForgetUndoPosition(this);
    }
}

void TZDMObject::BeforeDestruction() {
    if (mOnDestroy) mOnDestroy(this);
}

void TZDMObject::Assign(const QObject* Source) {
    if (auto src = qobject_cast<const TZDMObject*>(Source)) {
        src->AssignTo(this);
        return;
    }
    throw EConvertError(
        QStringLiteral("Cannot assign a %1 to a %2")
            .arg(Source ? QString::fromLatin1(Source->metaObject()->className()) : QStringLiteral("nil"),
                 GetClassName()));
}

void TZDMObject::AssignTo(QObject* Dest) const {
    if (Dest == this) return;
    if (auto dest = qobject_cast<TZDMObject*>(Dest)) {
        if (HasName()) dest->SetName(GetName());
        return;
    }
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(GetClassName(), Dest ? QString::fromLatin1(Dest->metaObject()->className())
                                                      : QStringLiteral("nil")));
}

void TZDMObject::SetName(const QString& Value) {
    SetNameRaw(Value.trimmed());
}

void TZDMObject::SetNameRaw(const QString& Value) {
    if (Value == mName) return;
    Updating("NameRaw");
    mName = Value;
    Updated();
}

void TZDMObject::ClearChangeFlags() {
    mAdded = mModified = mRemoved = false;
}

TZDMObjectList* TZDMObject::GetChildList(const TZDMObject*) const {
    return nullptr;
}

void TZDMObject::ForEachChildList(const std::function<void(TZDMObjectList*)>&) const {}

TUpdateScope::~TUpdateScope() {
    try {
        mObject->EndUpdate(mReport);
    } catch (const std::exception& e) {
        platform::OutputDebugString(ExceptionClassName(e) + QStringLiteral(" in EndUpdate: ") + ExceptionMessage(e));
    } catch (...) {
        platform::OutputDebugString(QStringLiteral("Exception in EndUpdate"));
    }
}

void TZDMObject::DeleteChild(TZDMObject* Child) {
    TZDMObjectList* list = GetChildList(Child);
    if (!list) return;
    const int i = list->IndexOf(Child);
    if (i < 0) return;
    BeginUpdate();
    try {
        list->Delete(i);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TZDMObject::MoveChild(TZDMObject* Child, int NewIndex) {
    TZDMObjectList* list = GetChildList(Child);
    if (!list) return;
    const int i = list->IndexOf(Child);
    if (i >= 0 && NewIndex >= 0 && NewIndex < list->Count()) list->Move(i, NewIndex);
    Updated();
}

bool TZDMObject::IsReadOnly() const {
    return mOwner ? mOwner->IsReadOnly() : false;
}

void TZDMObject::Updated(TZDMObject* Source) {
    if (mUpdateCount == 0 && mOnUpdate) mOnUpdate(Source);
}

void TZDMObject::EndUpdate(bool Update) {
    if (mUpdateCount > 0) --mUpdateCount;
    if (Update) Updated();
}

void TZDMObject::Amend(const TZDMObject* aObject) {
    if (aObject && aObject->GetGUID() == mGUID && mGUID != NoGUID) Assign(aObject);
}

void TZDMObject::SetGUID(const QUuid& G) {
    if (G == mGUID) return;
    // An object made in an open TDeferredGUIDs scope takes the GUID its
    // loader reads as its first one: like one drawn when it is made, no
    // change to record or report.
    if (mDeferredGUIDIndex >= 0 && mGUID.isNull()) {
        mGUID = G;
        mRevision = 0;
        mModified = true;
        return;
    }
    SetIdentity(G, 0);
}

void TZDMObject::SetRevision(double Value) {
    if (Value == mRevision) return;
    UpdatingIdentity();
    mRevision = Value;
}

void TZDMObject::SetIdentity(const QUuid& G, double Revision) {
    if (G == mGUID && Revision == mRevision) return;
    const bool guidChanged = G != mGUID;
    UpdatingIdentity();
    mGUID = G;
    mRevision = Revision;
    if (guidChanged) Updated();
}

void TZDMObject::SetGUIDString(const QString& S) {
    SetGUID(StringToGUID(S));
}

void TZDMObject::AssignNewGUID() {
    SetGUID(QUuid::createUuid());
}

void TZDMObject::AssignInitialGUID() {
    if (TDeferredGUIDs* scope = tDeferredGUIDs; scope && mDeferredGUIDIndex < 0) {
        mDeferredGUIDIndex = int(scope->mObjects.size());
        scope->mObjects.push_back(this);
        return;
    }
    AssignNewGUID();
}

TDeferredGUIDs::TDeferredGUIDs() : mOutermost(!tDeferredGUIDs) {
    if (mOutermost) tDeferredGUIDs = this;
}

TDeferredGUIDs::~TDeferredGUIDs() {
    if (!mOutermost) return;
    tDeferredGUIDs = nullptr;
    for (TZDMObject* o : mObjects) {
        if (!o) continue;
        o->mDeferredGUIDIndex = -1;
        if (o->mGUID.isNull()) o->mGUID = QUuid::createUuid();
    }
}

double NowUTCAsDateTime() {
    // Days since 1899-12-30, fraction = time of day.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return double(epoch.msecsTo(QDateTime::currentDateTimeUtc())) / 86400000.0;
}

void TZDMObject::NewRevision() {
    if (mUpdateCount == 0) SetRevision(NowUTCAsDateTime());
}

void TZDMObject::NoteUnrecordedChange() const {
    // The content of a recorded insertion goes and comes with it.
    if (InInsertionContent() || !IsInDocument()) return;
    Root()->mUnrecordedChanges.fetch_add(1, std::memory_order_relaxed);
}

void TZDMObject::Delete() {
    if (IsReadOnly()) throw EUserError(GetName() + QStringLiteral(" cannot be deleted."));
    if (mOwner) mOwner->DeleteChild(this);
}

void TZDMObject::Move(int NewIndex) {
    if (GetIndex() == NewIndex) return;
    if (IsReadOnly()) throw EUserError(GetName() + QStringLiteral(" cannot be moved."));
    if (mOwner) mOwner->MoveChild(this, NewIndex);
}

int TZDMObject::GetIndex() const {
    return mOwner ? mOwner->GetChildIndex(this) : -1;
}

int TZDMObject::GetChildIndex(const TZDMObject* Child) const {
    const TZDMObjectList* list = GetChildList(Child);
    return list ? list->IndexOf(Child) : -1;
}

TZDMObject* TZDMObject::GetSibling(const TZDMObject* Reference, int Index) const {
    if (!mOwner) return nullptr;
    const TZDMObjectList* list = mOwner->GetChildList(Reference);
    return list ? list->Get(Index) : nullptr;
}

int TZDMObject::GetSiblingCount(const TZDMObject* Reference) const {
    if (!mOwner) return 0;
    const TZDMObjectList* list = mOwner->GetChildList(Reference);
    return list ? list->Count() : 0;
}

TZDMObject* TZDMObject::GetClone(TZDMObject* Owner) const {
    TZDMObjectClass cls = GetClass();
    // A class without its own descriptor would be cloned as its base.
    if (cls->MetaObject() != metaObject())
        throw ETavexError(QStringLiteral("%1 lacks TAVEX_MODEL_OBJECT and cannot be cloned")
                              .arg(QString::fromLatin1(metaObject()->className())));
    TZDMObject* clone = cls->Create(Owner);
    try {
        clone->Assign(this);
    } catch (...) {
        delete clone;
        throw;
    }
    return clone;
}

const TZDMObject* TZDMObject::Root() const {
    const TZDMObject* object = this;
    while (TZDMObject* owner = object->mOwner.data())
        object = owner;
    return object;
}

bool TZDMObject::UndoEnabled() const {
    if (UndoDisableCount() != 0) return false;
    // Trees outside a document (clipboard clones, objects under construction,
    // loaded trees not yet attached) record nothing.
    if (!IsInDocument()) return false;
    // Recording belongs to the GUI thread; loader threads never record.
    if (auto* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// Clipboard

TClipboardContent TZDMObject::MakeClipboardContent() {
    TClipboardContent content;
    if (!IsSubComponent()) {
        content.Object = this;
        return content;
    }
    content.Object = GetClone(nullptr);
    content.Kept.emplace_back(content.Object);
    return content;
}

void TZDMObject::CopyToClipboard() {
    // One of the slot's own copies stays as it is, on the clipboard again.
    uint64_t again = 0;
    {
        const TZDMObject* own = Root();
        std::lock_guard lock(gClipboardMutex);
        for (const std::unique_ptr<TZDMObject>& kept : gClipboardKept)
            if (kept.get() == own) {
                gClipboardValid = true;
                again = ++gClipboardSerial;
                break;
            }
    }
    if (again) {
        MarkSystemClipboard(again);
        CutClipboardObject = false;
        return;
    }
    // The new content is made first: a copy that fails leaves the slot as it was.
    TClipboardContent content = MakeClipboardContent();
    auto* root = content.StandIn ? const_cast<TZDMObject*>(content.Object->Root()) : nullptr;
    const QUuid ownerGUID = mOwner ? mOwner->GetGUID() : NoGUID;
    // (This object may be the slot's own copy, which goes now.)
    ReleaseClipboardObject();
    uint64_t serial;
    {
        std::lock_guard lock(gClipboardMutex);
        gClipboardObject = content.Object;
        gClipboardStandIn = content.StandIn;
        gClipboardRoot = root;
        gClipboardKept = std::move(content.Kept);
        gClipboardValid = true;
        gClipboardOwnerGUID = ownerGUID;
        serial = ++gClipboardSerial;
    }
    MarkSystemClipboard(serial);
    CutClipboardObject = false;
}

void TZDMObject::CutToClipboard() {
    CopyToClipboard();
    Delete();
    CutClipboardObject = true;
}

TZDMObject* GetClipboardObject() {
    uint64_t serial;
    TZDMObject* object;
    TZDMObject* standIn;
    QPointer<TZDMObject> root;
    {
        std::lock_guard lock(gClipboardMutex);
        if (!gClipboardValid) return nullptr;
        serial = gClipboardSerial;
        object = gClipboardObject;
        standIn = gClipboardStandIn;
        root = gClipboardRoot;
    }
    if (object && HaveSystemClipboard()) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || data->data(ClipboardMarkerFormat) != ClipboardMarker(serial)) return nullptr;
    }
    // An object taken from its document (closed, or another file opened
    // over it) pastes as the copy the slot keeps of it.
    if (standIn && object && (!root || object->Root() != root.data())) return standIn;
    return object;
}

void ReleaseClipboardObject() {
    std::vector<std::unique_ptr<TZDMObject>> kept;
    {
        std::lock_guard lock(gClipboardMutex);
        gClipboardObject = nullptr;
        gClipboardStandIn = nullptr;
        gClipboardRoot = nullptr;
        kept = std::move(gClipboardKept);
        gClipboardKept.clear();
        gClipboardValid = false;
    }
    // Copies are the slot's own; objects kept by reference are only
    // forgotten. Freed outside the lock: their destructors take it.
    for (std::unique_ptr<TZDMObject>& object : kept) object.reset();
}

bool CheckOriginalClipboardObjectOwner(const TZDMObject* Obj) {
    std::lock_guard lock(gClipboardMutex);
    return gClipboardOwnerGUID != NoGUID && Obj && Obj->GetGUID() == gClipboardOwnerGUID;
}

// ---------------------------------------------------------------------------
// Registry

namespace {
// Filled while packages initialise; gallery loader threads look classes up.
std::mutex gRegistryMutex;
QList<TZDMObjectClass>* gRegistry = nullptr;
} // namespace

void RegisterZDMObjectClass(TZDMObjectClass AClass) {
    if (!AClass) return;
    std::lock_guard lock(gRegistryMutex);
    if (!gRegistry) gRegistry = new QList<TZDMObjectClass>;
    gRegistry->append(AClass);
}

void RegisterZDMObjectClasses(const QList<TZDMObjectClass>& List) {
    for (TZDMObjectClass c : List)
        if (c && c->InheritsFrom(&TZDMObject::staticMetaObject)) RegisterZDMObjectClass(c);
}

TZDMObjectClass GetZDMObjectClass(const QUuid& GUID) {
    std::lock_guard lock(gRegistryMutex);
    if (!gRegistry) return nullptr;
    for (TZDMObjectClass c : *gRegistry)
        if (c->GetClassGUID() == GUID) return c;
    return nullptr;
}

TZDMObjectClass GetZDMObjectClass(const QString& Text) {
    return GetZDMObjectClass(StringToGUID(Text));
}

const QList<TZDMObjectClass>* GetRegisteredZDMClasses() {
    std::lock_guard lock(gRegistryMutex);
    return gRegistry;
}

void ResetZDMClassRegistryForTests() {
    std::lock_guard lock(gRegistryMutex);
    delete gRegistry;
    gRegistry = nullptr;
}
