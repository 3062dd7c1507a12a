// TTouchPanel's command wrappers and device services: upload, download,
// verify, firmware, IR learning and execution, through KeypadClient only.
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelDefs.h"
#include "panelkit/TransferSession.h"

#include "model/Utils.h"
#include "platform/FileIO.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace {

// A whole transfer's progress on the designer's bar.
void ShowSessionProgress(int position, int max) {
    // Without a client nothing is shown; the maximum is set before the position so the position
    // falls within it.
    if (!KeypadClient) return;
    KeypadClient->SetProgressMax(max);
    KeypadClient->SetProgressPosition(position);
}

// What the designer knows of a panel type.
struct TPanelTypeValues {
    uint8_t modelCode;
    panelkit::TFirmwareVersion minimum;
    panelkit::TFirmwareVersion current;
    uint32_t memorySize;
    // Two firmware type codes a panel of this type may report; IsIncompatible accepts either.
    uint8_t typeCodes[2];
};

constexpr TPanelTypeValues kColourKeypad{
    panelkit::kModelCodeColourKeypad,
    panelkit::kMinimumFirmwareColourKeypad,
    panelkit::kCurrentFirmwareColourKeypad,
    panelkit::kMemorySizeColourKeypad,
    {panelkit::kFirmwareTypeColourKeypad, panelkit::kFirmwareTypeColourKeypadV2}};
// Both type codes are the same, so only one firmware type is accepted for this panel.
constexpr TPanelTypeValues kDisplayKeypad{
    panelkit::kModelCodeDisplayKeypad,
    panelkit::kMinimumFirmwareDisplayKeypad,
    panelkit::kCurrentFirmwareDisplayKeypad,
    panelkit::kMemorySizeDisplayKeypad,
    {panelkit::kFirmwareTypeDisplayKeypad, panelkit::kFirmwareTypeDisplayKeypad}};

// The values of a configuration class; none for the types without a panel of their own.
const TPanelTypeValues* ValuesOf(TZDMObjectClass Class) {
    if (!Class) return nullptr;
    // The first test that matches wins: a class inheriting from both gets the colour keypad
    // values.
    if (Class->InheritsFrom(&TPNC_2_8::staticMetaObject)) return &kColourKeypad;
    if (Class->InheritsFrom(&TPND::staticMetaObject)) return &kDisplayKeypad;
    return nullptr;
}

void Refuse(const QString& Text, const QString& Caption) {
    platform::ShowMessageBox(Text, Caption, platform::MsgIcon::Warning, platform::MB_OK);
}

using TPanelLeft = panelkit::TTransferSession::TPanelLeft;

// Tells why a whole transfer did not succeed: the reason of a failure after
// the shell's own status words, and a panel left between two configurations.
void ReportTransferEnd(const QString& Operation, TUSBCommandResult Result, const QString& Reason,
                       TPanelLeft Left = TPanelLeft::Untouched) {
    // Upload failed with reason "timeout" and Left Incomplete gives two paragraphs: "Upload
    // failed: timeout." and the must-upload-again line. A cancel with no reason and another
    // non-Untouched Left gives "Upload cancelled." and the may-hold line. Success with Untouched
    // shows nothing.
    QStringList lines;
    if (Result == USBCommand_Failure && !Reason.isEmpty())
        lines << QStringLiteral("%1 failed: %2.").arg(Operation, Reason);
    if (Left != TPanelLeft::Untouched) {
        if (lines.isEmpty())
            lines << (Result == USBCommand_Cancel ? QStringLiteral("%1 cancelled.") : QStringLiteral("%1 failed."))
                         .arg(Operation);
        lines << (Left == TPanelLeft::Incomplete
                      ? QStringLiteral("The panel holds an incomplete configuration and must be uploaded again.")
                      : QStringLiteral("The panel may hold an incomplete configuration; upload it again to be "
                                       "sure."));
    }
    if (!lines.isEmpty()) Refuse(lines.join(QStringLiteral("\r\n\r\n")), Operation);
}

// The block of an object, or why there is none.
QByteArray BlockOf(const TTouchPanelStoredObject* Object) {
    // The object's hardware loader encodes it into the block sent to the panel.
    return Object->GetObjectHardwareLoader()->GetData(Object).Bytes();
}

} // namespace

int TTouchPanel::GetDeviceMemorySize() const {
    const TPanelTypeValues* values = ValuesOf(GetClass());
    // Classes without panel values fall back to 4 MiB (4 * 1024 * 1024).
    return values ? int(values->memorySize) : 4 * 1024 * 1024;
}

// ---- command wrappers ----

TTouchPanelIRStream* TTouchPanel::AddNewIRStream(TIRStream* Stream) {
    // With no Stream the wrapper is added empty.
    auto* wrapper = new TTouchPanelIRStream(this);
    if (Stream) {
        TInsertionContent content; // the copy is part of the wrapper's insertion
        wrapper->SetCommand(Stream);
    }
    AddToList(wrapper);
    return wrapper;
}

TTouchPanelCommandWrapper* TTouchPanel::AddCommandObject(TCommandObject* Command, bool) {
    if (!Command) return nullptr;
    // Reuses a wrapper only when it names no device and holds a command with the same non-null
    // GUID and exact class; a command with a null GUID always gets a new wrapper. The second
    // parameter is not read.
    for (int i = 0; i < mCommands.Count(); ++i) {
        TTouchPanelCommandWrapper* w = GetCommand(i);
        if (!w->GetDevice() && w->GetCommand() && !Command->GetGUID().isNull() &&
            w->GetCommand()->GetGUID() == Command->GetGUID() &&
            w->GetCommand()->metaObject() == Command->metaObject())
            return w;
    }
    return AddNewCommand(Command);
}

TTouchPanelCommandWrapper* TTouchPanel::AddNewCommand(TCommandObject* Command) {
    TTouchPanelCommandWrapper* wrapper = nullptr;
    // Only IR stream, RS-232 and IP commands get wrappers; any other command returns null before
    // anything is created or added.
    if (qobject_cast<TIRStream*>(Command))
        wrapper = new TTouchPanelIRStream(this);
    else if (qobject_cast<TRS232Command*>(Command))
        wrapper = new TTouchPanelRS232Command(this);
    else if (qobject_cast<TIPCommand*>(Command))
        wrapper = new TTouchPanelIPCommand(this);
    else
        return nullptr;
    {
        TInsertionContent content; // the copy is part of the wrapper's insertion
        wrapper->SetCommand(Command);
    }
    AddToList(wrapper);
    return wrapper;
}

void TTouchPanel::ExternalInstanceChange(TZDMObject* Object) {
    // Only objects with a GUID that are commands update wrappers; the update scope brackets the
    // changes to several wrappers.
    if (!Object || Object->GetGUID().isNull()) return;
    auto* command = qobject_cast<TCommandObject*>(Object);
    if (!command) return;
    TUpdateScope scope(this);
    for (int i = 0; i < mCommands.Count(); ++i) {
        TTouchPanelCommandWrapper* w = GetCommand(i);
        if (w->GetCommand() && w->GetCommand()->GetGUID() == Object->GetGUID()) {
            // Recorded in this document, in the same undo group as the
            // library's change that brought it: undoing that change gives
            // back the wrapper's copy and name too.
            w->SetCommand(command);
        }
    }
}

// ---- device services ----

panelkit::TPanelTransfer& TTouchPanel::Transfer() {
    // Created on first use for the document's current class and kept afterwards.
    if (!mTransfer) mTransfer = std::make_unique<panelkit::TPanelTransfer>(GetClass());
    return *mTransfer;
}

bool TTouchPanel::ProcessRawData(QByteArray& Bytes) {
    // Without a transfer the bytes are not taken and false is returned.
    return mTransfer && mTransfer->ProcessRawData(Bytes);
}

void TTouchPanel::CancelTransfer() {
    if (mTransfer) mTransfer->Cancel();
}

bool TTouchPanel::GetFirmwareInfo(panelkit::TPanelSystemInfo& Info) const {
    // Info is left untouched while the firmware is unknown.
    if (mFirmwareKnown) Info = mFirmware;
    return mFirmwareKnown;
}

void TTouchPanel::Connect() {
    // Cleared first, so any early return or failed fetch leaves the firmware unknown.
    mFirmwareKnown = false;
    if (!KeypadClient || !KeypadClient->IsKeypadConnected(this) || !ValuesOf(GetClass())) return;
    Transfer().BeginSession();
    mFirmwareKnown = Transfer().FetchSystemInfo(mFirmware) == USBCommand_Success;
}

void TTouchPanel::Disconnect() {
    mFirmwareKnown = false;
}

bool TTouchPanel::IsFirmwareOld() {
    const TPanelTypeValues* values = ValuesOf(GetClass());
    // Compares major and minor only, against the current version; unknown firmware or an unknown
    // panel type never counts as old.
    return mFirmwareKnown && values &&
           panelkit::TFirmwareVersion{mFirmware.major, mFirmware.minor}.Code() < values->current.Code();
}

bool TTouchPanel::IsFirmwardIncompatible() {
    const TPanelTypeValues* values = ValuesOf(GetClass());
    if (!mFirmwareKnown || !values) return false;
    // The panel type's minimum is checked before any applet's own firmware demands.
    if (panelkit::TFirmwareVersion{mFirmware.major, mFirmware.minor}.Code() < values->minimum.Code())
        return true;
    for (int i = 0; i < GetAppletCount(); ++i)
        if (GetApplet(i)->IsFirmwardIncompatible(mFirmware.major, mFirmware.minor, mFirmware.typeCode))
            return true;
    return false;
}

bool TTouchPanel::IsIncompatible() {
    // A panel whose firmware is of another panel type.
    const TPanelTypeValues* values = ValuesOf(GetClass());
    // Unknown firmware or panel type counts as compatible.
    return mFirmwareKnown && values && mFirmware.typeCode != values->typeCodes[0] &&
           mFirmware.typeCode != values->typeCodes[1];
}

bool TTouchPanel::CollectDeviceObjects(QList<panelkit::TDeviceObject>& Objects,
                                       QList<QPair<uint16_t, QByteArray>>& Programs, QString& Refusal) const {
    // A usage above 100 refuses before any object or program is collected.
    if (const_cast<TTouchPanel*>(this)->GetMemoryUsage() > 100) {
        Refusal = QStringLiteral("The configuration does not fit into the panel's memory.");
        return false;
    }
    // Each distinct executable file gets one ID in order of first use: files A, B, A give
    // kAppletProgramFirstID, +1, and A reuses its first ID with one program sent.
    QMap<QString, uint16_t> programIDs;
    bool ok = true;
    ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        // The visitor has no way to stop, so after the first refusal every later object is passed
        // over.
        if (!ok) return;
        if (auto* plugin = qobject_cast<TTouchPanelPluginObject*>(o); plugin && plugin->IsPlaceholder()) {
            Refusal = QStringLiteral("The configuration holds \"%1\" of a class that is not loaded.")
                          .arg(o->GetName());
            ok = false;
            return;
        }
        if (auto* applet = qobject_cast<TTouchPanelApplet*>(o)) {
            const QString file = applet->GetExecutableFilename();
            if (!file.isEmpty() && !programIDs.contains(file)) {
                const QString path = GetCommonAppDataPath() + QStringLiteral("Applets/") + file;
                QByteArray program;
                QString reason;
                if (!QFileInfo::exists(path)) {
                    Refusal = QStringLiteral("The applet program %1 is missing.").arg(path);
                    ok = false;
                    return;
                }
                if (!platform::ReadFileLimited(path, platform::MaxProgramFileSize, program, reason)) {
                    Refusal = QStringLiteral("The applet program %1 cannot be read: %2").arg(path, reason);
                    ok = false;
                    return;
                }
                // The ID is checked after the file is read; the file whose ID would exceed
                // kAppletProgramLastID refuses the whole collection.
                const uint16_t id = uint16_t(panelkit::kAppletProgramFirstID + programIDs.size());
                if (id > panelkit::kAppletProgramLastID) {
                    Refusal = QStringLiteral("The configuration uses too many applet programs.");
                    ok = false;
                    return;
                }
                programIDs.insert(file, id);
                Programs.append({id, program});
            }
        }
        auto* plugin = qobject_cast<TTouchPanelPluginObject*>(o);
        // Plugin objects carry their stored class GUID, so a download can create the class the
        // plugin stands for.
        Objects.append({o->GetObjectID(), o->GetObjectTypeID(), BlockOf(o), o->GetName(),
                        plugin ? plugin->GetStoredClassGUID() : o->GetClassGUID(), o->GetGUID()});
    });
    return ok;
}

TUSBCommandResult TTouchPanel::Upload() {
    QList<panelkit::TDeviceObject> objects;
    QList<QPair<uint16_t, QByteArray>> programs;
    QString refusal;
    // Collecting comes before any session, so a refusal never touches the panel.
    if (!CollectDeviceObjects(objects, programs, refusal)) {
        Refuse(refusal, QStringLiteral("Upload"));
        return USBCommand_Failure;
    }
    // The session begins before the transfer session object is made over it.
    Transfer().BeginSession();
    panelkit::TTransferSession session(Transfer());
    session.OnProgress = ShowSessionProgress;
    const TUSBCommandResult r = session.Upload(objects, programs);
    if (r != USBCommand_Success)
        ReportTransferEnd(QStringLiteral("Upload"), r, session.Failure(), session.PanelLeft());
    return r;
}

void TTouchPanel::FillFromDevice(const QList<panelkit::TDeviceObject>& Objects, QStringList& Skipped) {
    QList<TBinDataReference> references;
    for (const panelkit::TDeviceObject& o : Objects) {
        // Objects without a known class, or of a class that is not a stored panel object, are
        // listed as "id (name)" and left out.
        TZDMObjectClass cls = o.classGUID.isNull() ? nullptr : GetZDMObjectClass(o.classGUID);
        if (!cls || !cls->InheritsFrom(&TTouchPanelStoredObject::staticMetaObject)) {
            Skipped.append(QStringLiteral("%1 (%2)").arg(o.id).arg(o.name));
            continue;
        }
        // ID, GUID and name are set before the object joins the list; a panel object without a
        // GUID gets a new one.
        auto* object = qobject_cast<TTouchPanelStoredObject*>(cls->Create(this));
        object->SetObjectIDField(o.id);
        object->SetGUID(o.objectGUID.isNull() ? QUuid::createUuid() : o.objectGUID);
        object->SetNameField(o.name);
        AddToList(object);
        TBinData data(o.block);
        object->GetObjectHardwareLoader()->SetData(object, data);
        // References are collected and resolved only after every object exists, so an object may
        // refer to one that comes later in the list.
        references.append(data.GetReferences());
    }
    // References by ID once every object is there.
    for (const TBinDataReference& r : references)
        if (r.Referrer) r.Referrer->SetReference(GetObjectByID(r.ObjectID), r.Index);
}

TUSBCommandResult TTouchPanel::Download() {
    // Download changes this document only after every check below passes.
    Transfer().BeginSession();
    panelkit::TTransferSession session(Transfer());
    session.OnProgress = ShowSessionProgress;
    QList<panelkit::TDeviceObject> objects;
    const TUSBCommandResult r = session.Download(objects);
    if (r != USBCommand_Success) {
        ReportTransferEnd(QStringLiteral("Download"), r, session.Failure());
        return r;
    }
    // A panel that holds nothing has no configuration to give: this document stays.
    if (objects.isEmpty()) {
        Refuse(QStringLiteral("Download failed: the panel holds no configuration."), QStringLiteral("Download"));
        return USBCommand_Failure;
    }
    // Objects without the names object that an upload writes last: the
    // panel's upload did not finish, and nothing of it can be told apart.
    if (std::all_of(objects.cbegin(), objects.cend(),
                    [](const panelkit::TDeviceObject& o) { return o.classGUID.isNull(); })) {
        Refuse(QStringLiteral("Download failed: the panel holds an incomplete configuration and must be uploaded "
                              "again."),
               QStringLiteral("Download"));
        return USBCommand_Failure;
    }
    // A scratch document of the same class is filled first: blocks that do
    // not read leave this document as it was.
    QStringList skipped;
    // A class whose instance is no TTouchPanel fails without a message.
    std::unique_ptr<TZDMObject> made(GetClass()->Create(nullptr));
    auto* scratch = qobject_cast<TTouchPanel*>(made.get());
    if (!scratch) return USBCommand_Failure;
    try {
        // Filling the scratch document records no undo steps.
        TUndoSuspension suspension;
        scratch->FillFromDevice(objects, skipped);
    } catch (const ETavexError& e) {
        Refuse(QStringLiteral("The panel's configuration cannot be read: ") + e.Message(),
               QStringLiteral("Download"));
        return USBCommand_Failure;
    }
    // Its content then replaces this document's as a loaded file's does: the
    // windows empty their views and take the configuration as loaded, not as
    // a new one (a new configuration would start with its own settings and
    // home page and run the assistant for it). The old content goes with the
    // scratch document; only this document's history goes with it. Like a
    // new configuration it has no file name: a save never writes it over the
    // file that was open.
    if (OnLoading) OnLoading(this);
    {
        TDocumentUndoSuspension suspension(this);
        // Drops this document's recorded changes before the content is swapped.
        RemoveChangesUnder(this);
        BeginUpdate();
        SetNameField(QString());
        TakeLoadedContent(*scratch);
        // Destroys the scratch document inside the update bracket, before EndUpdate and OnLoad.
        made.reset();
        EndUpdate();
    }
    SetNeedsSaving(true); // what came from the panel is in no file yet
    if (OnLoad) OnLoad(this);
    // Left-out objects are reported only after the load has completed.
    if (!skipped.isEmpty())
        Refuse(QStringLiteral("These objects are of classes that are not loaded and were left out:\r\n") +
                   skipped.join(QStringLiteral("\r\n")),
               QStringLiteral("Download"));
    return USBCommand_Success;
}

TUSBCommandResult TTouchPanel::Verify() {
    QList<panelkit::TDeviceObject> objects;
    QList<QPair<uint16_t, QByteArray>> programs;
    QString refusal;
    if (!CollectDeviceObjects(objects, programs, refusal)) {
        Refuse(refusal, QStringLiteral("Verify"));
        return USBCommand_Failure;
    }
    Transfer().BeginSession();
    panelkit::TTransferSession session(Transfer());
    session.OnProgress = ShowSessionProgress;
    QStringList lines;
    // Each panel object is compared with the document's object of the same ID; an ID the document
    // lacks counts as a mismatch.
    const TUSBCommandResult r = session.Verify(
        objects,
        [this](const panelkit::TDeviceObject& o, const QByteArray& read, QStringList& info) {
            TTouchPanelStoredObject* object = GetObjectByID(o.id);
            return object && object->GetObjectHardwareLoader()->CompareData(object, read, &info);
        },
        lines);
    // The failure reason follows any comparison lines; a successful result with lines shows an
    // information box, anything else a warning.
    if (r == USBCommand_Failure && !session.Failure().isEmpty())
        lines << QStringLiteral("Verify failed: %1.").arg(session.Failure());
    if (!lines.isEmpty())
        platform::ShowMessageBox(lines.join(QStringLiteral("\r\n")), QStringLiteral("Verify"),
                                 r == USBCommand_Success ? platform::MsgIcon::Information
                                                         : platform::MsgIcon::Warning,
                                 platform::MB_OK);
    return r;
}

TUSBCommandResult TTouchPanel::FirmwareUpload(const QString& FileName) {
    const TPanelTypeValues* values = ValuesOf(GetClass());
    QByteArray bytes;
    QString reason;
    // The file is read before the panel type is checked; an unknown panel type is refused as if
    // the file were for another panel.
    if (!platform::ReadFileLimited(FileName, platform::MaxProgramFileSize, bytes, reason)) {
        Refuse(QStringLiteral("Cannot read the file %1: %2").arg(FileName, reason), QStringLiteral("Firmware Update"));
        return USBCommand_Failure;
    }
    if (!values || !panelkit::IsFirmwareFileFor(bytes, values->modelCode)) {
        Refuse(QStringLiteral("%1 is no firmware file for this panel.").arg(QFileInfo(FileName).fileName()),
               QStringLiteral("Firmware Update"));
        return USBCommand_Failure;
    }
    Transfer().BeginSession();
    // The progress callback is set only for this send and cleared right after, so later transfers
    // do not drive the bar in percent.
    Transfer().OnProgress = [](int percent) {
        if (!KeypadClient) return;
        KeypadClient->SetProgressMax(100);
        KeypadClient->SetProgressPosition(percent);
    };
    const TUSBCommandResult r = Transfer().SendObject(panelkit::kFirmwareObjectID, panelkit::kTypeFirmware,
                                                      bytes, panelkit::kFirmwareInactivityMs);
    Transfer().OnProgress = nullptr;
    // Only a failure is reported; a cancel returns without a message.
    if (r == USBCommand_Success) mFirmwareKnown = false; // the panel restarts with the new firmware
    if (r == USBCommand_Failure)
        ReportTransferEnd(QStringLiteral("Firmware upload"), r, Transfer().LastFailure());
    return r;
}

bool TTouchPanel::CanLearnIR() {
    // Needs a known panel type and a connected panel for this document.
    return ValuesOf(GetClass()) && KeypadClient && KeypadClient->IsKeypadConnected(this);
}

TUSBCommandResult TTouchPanel::SelectIRLearnMode(bool On) {
    Transfer().BeginSession();
    return Transfer().SelectLearnMode(On);
}

TTouchPanelIRStream* TTouchPanel::DownloadStoredObject(uint16_t ID, uint8_t ObjectType, uint32_t TimeoutMs) {
    Transfer().BeginSession();
    usbxfer::TObjectHeader header;
    QByteArray data;
    // A failed receive or a header of another type returns null with nothing added.
    if (Transfer().ReceiveObject(ID, header, data, TimeoutMs) != USBCommand_Success ||
        header.type != ObjectType)
        return nullptr;
    // Held by unique_ptr so a decoding error destroys the stream; it joins the list only after
    // SetData succeeded.
    auto stream = std::make_unique<TTouchPanelIRStream>(this);
    TBinData bin(data);
    try {
        TUndoSuspension suspension;
        stream->SetData(bin);
    } catch (const ETavexError&) {
        return nullptr;
    }
    TTouchPanelIRStream* result = stream.release();
    AddToList(result);
    return result;
}

TUSBCommandResult TTouchPanel::DeleteStoredObject(uint16_t ID) {
    Transfer().BeginSession();
    return Transfer().DeleteObject(ID);
}

TUSBCommandResult TTouchPanel::ExecuteCommand(TTouchPanelStoredObject* Object, int Repeats, bool Keep) {
    // Sends the object into the execute slot, runs it Repeats times, clamped to 0..65535 (70000
    // runs 65535 times), then deletes it unless Keep.
    if (!Object) return USBCommand_Failure;
    Transfer().BeginSession();
    TUSBCommandResult r = Transfer().SendObject(panelkit::kExecuteObjectID, Object->GetObjectTypeID(),
                                                BlockOf(Object), panelkit::kTransferInactivityMs);
    // A failed send returns at once, so nothing is run and the slot is not deleted.
    if (r != USBCommand_Success) return r;
    r = Transfer().ExecuteObject(panelkit::kExecuteObjectID, uint16_t(std::clamp(Repeats, 0, 0xFFFF)));
    if (!Keep) {
        const TUSBCommandResult removed = Transfer().DeleteObject(panelkit::kExecuteObjectID);
        // A failed delete is returned only when the execution itself succeeded; an execution
        // failure wins.
        if (r == USBCommand_Success) r = removed;
    }
    return r;
}
