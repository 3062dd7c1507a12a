#include "model/ZDMObject.h"

#include "model/ZDMObjectList.h"
#include "model/ZDMUndo.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QMetaClassInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <mutex>

// ---------------------------------------------------------------------------
// GUID text

QString GUIDToString(const QUuid& guid) {
    return guid.toString(QUuid::WithBraces).toUpper();
}

bool IsGUIDText(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return re.match(text).hasMatch();
}

QUuid StringToGUID(const QString& text) {
    if (!IsGUIDText(text)) throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return QUuid::fromString(text);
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
QUuid gClipboardOwnerGUID;
bool gClipboardValid = false;
bool gClearingClipboard = false;
bool gClipboardConnected = false;

void ConnectClipboardWatch() {
    if (gClipboardConnected) return;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    gClipboardConnected = true;
    // Anything put on the system clipboard after we cleared it (by any
    // program, a clipboard manager included) makes the slot's object stale.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] {
        if (gClearingClipboard) return;
        std::lock_guard lock(gClipboardMutex);
        gClipboardValid = false;
    });
}
} // namespace

bool CutClipboardObject = false;

// ---------------------------------------------------------------------------
// TZDMObject

TZDMObject::TZDMObject(TZDMObject* Owner) : QObject(nullptr), mOwner(Owner) {
    if (Owner) {
        QPointer<TZDMObject> owner(Owner);
        mOnUpdate = [owner](TZDMObject* Source) {
            if (owner) owner->Updated(Source);
        };
    }
}

TZDMObject::~TZDMObject() {
    BeforeDestruction();
    {
        std::lock_guard lock(gClipboardMutex);
        if (gClipboardObject == this) gClipboardObject = nullptr;
    }
    if (IsUndoReferenced()) {
        Undo->RemoveChangesAffectingObject(this);
        Redo->RemoveChangesAffectingObject(this);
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
    Updating("GUIDString");
    mGUID = G;
    mRevision = 0;
    Updated();
}

void TZDMObject::SetGUIDString(const QString& S) {
    SetGUID(StringToGUID(S));
}

void TZDMObject::AssignNewGUID() {
    SetGUID(QUuid::createUuid());
    mRevision = 0;
}

double NowUTCAsDateTime() {
    // Days since 1899-12-30, fraction = time of day.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return double(epoch.msecsTo(QDateTime::currentDateTimeUtc())) / 86400000.0;
}

void TZDMObject::NewRevision() {
    if (mUpdateCount == 0) mRevision = NowUTCAsDateTime();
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
    Q_ASSERT_X(cls->MetaObject() == metaObject(), "GetClone", "class lacks TAVEX_MODEL_OBJECT");
    TZDMObject* clone = cls->Create(Owner);
    try {
        clone->Assign(this);
    } catch (...) {
        delete clone;
        throw;
    }
    return clone;
}

bool TZDMObject::UndoEnabled() const {
    if (UndoDisableCount() != 0) return false;
    if (IsSubComponent() && !mOwner) return false;
    // Recording belongs to the GUI thread; loader threads never record.
    if (auto* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// Clipboard

void TZDMObject::CopyToClipboard() {
    ReleaseClipboardObject();
    TZDMObject* slot = IsSubComponent() ? GetClone(nullptr) : this;
    {
        std::lock_guard lock(gClipboardMutex);
        gClipboardObject = slot;
        gClipboardValid = true;
        gClipboardOwnerGUID = mOwner ? mOwner->GetGUID() : NoGUID;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        ConnectClipboardWatch();
        gClearingClipboard = true;
        QGuiApplication::clipboard()->clear();
        gClearingClipboard = false;
    }
    CutClipboardObject = false;
}

void TZDMObject::CutToClipboard() {
    CopyToClipboard();
    Delete();
    CutClipboardObject = true;
}

TZDMObject* GetClipboardObject() {
    std::lock_guard lock(gClipboardMutex);
    return gClipboardValid ? gClipboardObject : nullptr;
}

void ReleaseClipboardObject() {
    TZDMObject* old;
    {
        std::lock_guard lock(gClipboardMutex);
        old = gClipboardObject;
        gClipboardObject = nullptr;
        gClipboardValid = false;
    }
    // Clones are ours; objects copied by reference are only forgotten.
    if (old && old->IsSubComponent()) delete old;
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
