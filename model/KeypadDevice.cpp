#include "model/KeypadDevice.h"

#include "model/Utils.h"
#include "model/WaitCursor.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

IKeypadClient* KeypadClient = nullptr;

namespace {
[[noreturn]] void Abstract(const TKeypadDevice* self, const char* what) {
    throw EAbstractError(
        QStringLiteral("Abstract error: %1.%2").arg(self->GetClassName(), QLatin1String(what)));
}
} // namespace

namespace {
// The open documents, oldest first (hidden ones are not among them):
// unnamed ones are told apart by their number among those of their class.
std::mutex gDocumentsLock;
std::vector<const TKeypadDevice*> gDocuments;
// How many THiddenDocuments live on this thread.
thread_local int tHiddenDocuments = 0;
} // namespace

TKeypadDevice::THiddenDocuments::THiddenDocuments() {
    ++tHiddenDocuments;
}

TKeypadDevice::THiddenDocuments::~THiddenDocuments() {
    --tHiddenDocuments;
}

TKeypadDevice::TKeypadDevice(TZDMObject*) : TZDMObject(nullptr), mHidden(tHiddenDocuments > 0) {
    if (mHidden) return;
    const std::lock_guard<std::mutex> lock(gDocumentsLock);
    gDocuments.push_back(this);
}

TKeypadDevice::~TKeypadDevice() {
    const std::lock_guard<std::mutex> lock(gDocumentsLock);
    std::erase(gDocuments, this);
}

QString TKeypadDevice::UntitledSuffix() const {
    // Its place among the open documents of its class, oldest first.
    if (mHidden) return {};
    const TZDMObjectClass cls = GetClass();
    int number = 1;
    {
        const std::lock_guard<std::mutex> lock(gDocumentsLock);
        for (const TKeypadDevice* d : gDocuments) {
            if (d == this) break;
            if (d->GetClass() == cls) ++number;
        }
    }
    return number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
}

void TKeypadDevice::SetFileName(const QString& Name) {
    const QString name = Name.trimmed();
    if (name == GetName()) return;
    SetNameField(name);
    Updated();
}

bool TKeypadDevice::NeedsSaving() const {
    return mNeedsSaving || UndoPosition(this) != mSavedPosition;
}

bool TKeypadDevice::NeedsAutoSaving() const {
    return mNeedsAutoSaving || UndoPosition(this) != mAutoSavedPosition;
}

void TKeypadDevice::SetNeedsSaving(bool Value) {
    mNeedsSaving = Value;
    SetNeedsAutoSaving(Value);
    if (!Value) {
        mSavedPosition = UndoPosition(this);
        mSeenUnrecorded = UnrecordedChanges();
    }
}

void TKeypadDevice::SetNeedsAutoSaving(bool Value) {
    mNeedsAutoSaving = Value;
    if (!Value) mAutoSavedPosition = UndoPosition(this);
}

bool TKeypadDevice::GetEmpty() const {
    Abstract(this, "GetEmpty");
}
void TKeypadDevice::Save(pugi::xml_node) {
    Abstract(this, "Save");
}
void TKeypadDevice::Load(pugi::xml_node) {
    Abstract(this, "Load");
}
TUSBCommandResult TKeypadDevice::Upload() {
    Abstract(this, "Upload");
}
TUSBCommandResult TKeypadDevice::Download() {
    Abstract(this, "Download");
}
TUSBCommandResult TKeypadDevice::Verify() {
    Abstract(this, "Verify");
}
void TKeypadDevice::Connect() {
    Abstract(this, "Connect");
}
void TKeypadDevice::Disconnect() {
    Abstract(this, "Disconnect");
}
void TKeypadDevice::ExternalInstanceChange(TZDMObject*) {
    Abstract(this, "ExternalInstanceChange");
}
int TKeypadDevice::GetMemoryUsage() {
    Abstract(this, "GetMemoryUsage");
}

void TKeypadDevice::Init() {
    SetNameField(QString());
    Purge();
}

void TKeypadDevice::Updated(TZDMObject* Source) {
    TZDMObject::Updated(Source);
    Changed();
}

void TKeypadDevice::Changed() {
    // Recorded changes, their undo and their redo move the protocol position;
    // a change made with undo off is counted on the document instead, and
    // when one comes while the position is where the last save was, no undo
    // brings the saved state back. A report that brings neither (an empty
    // update bracket, a change undone at once) changes nothing. An undo or
    // redo puts recorded state back: what it does without an entry of its
    // own is part of that, so it is taken as seen, not held for the next
    // report to count.
    const uint32_t unrecorded = UnrecordedChanges();
    if (Undo->Undoing() || Redo->Undoing()) {
        mSeenUnrecorded = unrecorded;
        return;
    }
    if (unrecorded == mSeenUnrecorded) return;
    mSeenUnrecorded = unrecorded;
    const uint64_t position = UndoPosition(this);
    if (position == mSavedPosition) mNeedsSaving = true;
    if (position == mAutoSavedPosition) mNeedsAutoSaving = true;
}

void TKeypadDevice::Clear() {
    if (OnClearing) OnClearing(this);
    DisableUndo();
    BeginUpdate();
    try {
        InitNew();
    } catch (...) {
        EndUpdate();
        EnableUndo(false);
        RemoveChangesUnder(this);
        throw;
    }
    EndUpdate();
    EnableUndo(false);
    // Only this document's history goes; other documents keep theirs.
    RemoveChangesUnder(this);
    SetNeedsSaving(false);
    if (OnClear) OnClear(this);
}

bool TKeypadDevice::CanClose(bool MustClose) {
    bool givenUp = false;
    return AskToClose(MustClose, givenUp);
}

bool TKeypadDevice::AskToClose(bool MustClose, bool& GivenUp) {
    GivenUp = false;
    if (!NeedsSaving()) return true;
    const unsigned buttons = MustClose ? platform::MB_YESNO : platform::MB_YESNOCANCEL;
    const QString name = DisplayName();
    const QString text = name.isEmpty() ? QStringLiteral("Save configuration?")
                                        : QStringLiteral("Save configuration?\r\n\r\n") + name;
    const unsigned answer =
        platform::ShowMessageBox(text, QStringLiteral("Save"), platform::MsgIcon::Question, buttons);
    switch (answer) {
    case platform::MB_CANCEL:
        return false;
    case platform::MB_YES: {
        // A save that fails keeps the document open and changed: its error is
        // the one box the user sees, and the caller's close stops.
        bool saved = false;
        platform::Guarded([&] { saved = FileSave(); });
        if (!saved) return false;
        SetNeedsSaving(false);
        return true;
    }
    case platform::MB_NO:
        SetNeedsSaving(false);
        GivenUp = true;
        return true;
    default:
        return true;
    }
}

QString TKeypadDevice::DisplayName() const {
    return HasName() ? QFileInfo(GetName()).fileName() : (GetKindName() + UntitledSuffix()).trimmed();
}

bool TKeypadDevice::HasUsableFileName() const {
    return HasName() && QFileInfo(GetName()).absoluteDir().exists();
}

void TKeypadDevice::BuildDocument(pugi::xml_document& Document) {
    pugi::xml_node root = NewXMLDocument(Document, QStringLiteral("keypad_configuration"));
    Save(root);
}

void TKeypadDevice::WriteDocument(const pugi::xml_document& Document, const QString& Path) {
    try {
        SaveXMLDocument(Document, Path); // a temporary file replaces the target only when complete
    } catch (ETavexError& e) {
        e.SetMessage(SavingErrorText(e.Message(), Path));
        throw;
    }
}

bool TKeypadDevice::FileSave() {
    // A name asked for here names the document only once the file is
    // written: after a failed write the document keeps the name (the file)
    // it really has.
    const QString previousName = GetName();
    const bool named = !HasUsableFileName() && KeypadClient;
    if (named) KeypadClient->SaveAs(this);
    try {
        if (!HasUsableFileName()) {
            if (named) SetFileName(previousName);
            return false;
        }
        TWaitCursor cursor;
        pugi::xml_document document;
        BuildDocument(document);
        WriteDocument(document, GetName());
    } catch (...) {
        if (named) SetFileName(previousName);
        throw;
    }
    SetNeedsSaving(false);
    return true;
}

QString TKeypadDevice::AutoSaveFileName(const QString& Name, const QTime& Time) {
    const QString stamp = QLatin1Char('_') + Time.toString(QStringLiteral("HHmmss"));
    if (Name.isEmpty()) return QStringLiteral("unnamed") + stamp + QStringLiteral(".keycfg");
    const QString file = QFileInfo(Name).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    return file.left(dot) + stamp + file.mid(dot);
}

bool TKeypadDevice::FileAutoSave() {
    TWaitCursor cursor;
    pugi::xml_document document;
    BuildDocument(document);
    const QString file = AutoSaveFileName(GetName(), QTime::currentTime());
    if (file.isEmpty()) return false;
    const QString path = GetAutoSaveDir() + QLatin1Char('/') + file;
    WriteDocument(document, path);
    SetNeedsAutoSaving(false);
    return true;
}

bool TKeypadDevice::TakeLoadedContent(TKeypadDevice&) {
    return false;
}

bool TKeypadDevice::FileLoad(const pugi::xml_document& DOMDocument, const QString& Name, bool NestingChecked) {
    // A document nested deeper than any configuration can be is refused
    // before the open one is touched.
    if (!NestingChecked) {
        const QString nesting = platform::CheckXMLNesting(DOMDocument);
        if (!nesting.isEmpty()) throw EXMLError(nesting + QStringLiteral(" in ") + Name);
    }
    if (OnLoading) OnLoading(this);
    // The file is read into a scratch document of the same class first: a file
    // that cannot be loaded leaves this document, its flags and its undo
    // history as they were.
    {
        std::unique_ptr<TZDMObject> scratch;
        try {
            scratch.reset(GetClass()->Create(nullptr));
        } catch (const EAbstractError&) {
        }
        if (auto* probe = qobject_cast<TKeypadDevice*>(scratch.get())) {
            DisableUndo();
            probe->BeginUpdate();
            try {
                probe->SetNameField(Name);
                probe->Load(DOMDocument.document_element());
            } catch (...) {
                probe->EndUpdate(false);
                EnableUndo(false);
                throw;
            }
            probe->EndUpdate(false);
            // The loaded content moves over when the class can take it: the
            // file is read once. The old content goes with the scratch
            // document, still with undo off.
            BeginUpdate();
            const bool taken = TakeLoadedContent(*probe);
            if (taken) {
                SetName(Name);
                scratch.reset();
            }
            EndUpdate();
            EnableUndo(false);
            if (taken) {
                FinishFileLoad();
                return true;
            }
        }
    }

    // Keep what the document was, so that a load that still fails never
    // leaves a half-loaded document under the new name.
    const QString previousName = GetName();
    const bool previousSaving = NeedsSaving(), previousAutoSaving = NeedsAutoSaving();
    pugi::xml_document previous;
    bool havePrevious = true;
    try {
        BuildDocument(previous);
    } catch (...) {
        havePrevious = false;
    }

    DisableUndo();
    BeginUpdate();
    try {
        SetName(Name);
        Load(DOMDocument.document_element());
    } catch (...) {
        bool restored = false;
        if (havePrevious) {
            try {
                Init();
                SetNameField(previousName);
                Load(previous.document_element());
                restored = true;
            } catch (...) {
            }
        }
        if (!restored) {
            try {
                Init();
            } catch (...) {
            }
        }
        EndUpdate();
        EnableUndo(false);
        // The objects the history referred to were replaced.
        RemoveChangesUnder(this);
        SetNeedsSaving(false);
        if (restored) {
            mNeedsSaving = previousSaving;
            mNeedsAutoSaving = previousAutoSaving;
        }
        throw;
    }
    EndUpdate();
    EnableUndo(false);
    FinishFileLoad();
    return true;
}

void TKeypadDevice::FinishFileLoad() {
    RemoveChangesUnder(this);
    SetNeedsSaving(false);
    mNeedsAutoSaving = true; // a freshly loaded document is autosaved once
    AfterFileLoad();
    if (OnLoad) OnLoad(this);
    // Opening a file is no change: what the windows did on their first look
    // at the document (or a Clear they made of it) is not undone either.
    // Only this document's history goes; other documents keep theirs.
    RemoveChangesUnder(this);
    const bool autoSave = mNeedsAutoSaving;
    SetNeedsSaving(false);
    mNeedsAutoSaving = autoSave;
}
