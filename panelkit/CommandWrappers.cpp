/*
 * Implements the panel's command wrappers. Each holds its own ownerless copy of a library command
 * in mCommand and a reference to a device, and saves both to XML. The IR, RS-232 and IP wrappers
 * also turn their command into a download block and read it back. Every change to the command goes
 * through ReplaceCommand, which compares snapshots, so an unchanged state records nothing. While
 * XML or a block is being read, the device is known only as a GUID or an ID. It is set later
 * through SetReference with RefDevice. A device finds its commands by scanning the panel's command
 * list for wrappers that point at it.
 */
#include "panelkit/CommandWrappers.h"

#include "model/IRDatabase.h"
#include "model/XMLHelpers.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TransferSession.h"

namespace {
// Child element names used by both Save and LoadElement; changing one makes earlier saved files
// load without that part.
constexpr const char* TagCommand = "command";
constexpr const char* TagDeviceRef = "device_ref";
} // namespace

// ---- TTouchPanelCommandWrapper ----

TTouchPanelCommandWrapper::TTouchPanelCommandWrapper(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

TTouchPanelCommandWrapper::~TTouchPanelCommandWrapper() = default;

TCommandObject* TTouchPanelCommandWrapper::EnsureCommand() {
    // The command is created on first use from CommandClass, without an owner; the result is null
    // when there is no class or the created object is not a TCommandObject.
    if (!mCommand && CommandClass())
        mCommand.reset(qobject_cast<TCommandObject*>(CommandClass()->Create(nullptr)));
    return mCommand.get();
}

void TTouchPanelCommandWrapper::SetCommand(const TCommandObject* Command) {
    if (!Command) return;
    // The copy is made from the source's own class, so fields that only a subclass has survive
    // Assign.
    std::unique_ptr<TCommandObject> copy(qobject_cast<TCommandObject*>(Command->GetClass()->Create(nullptr)));
    if (!copy) return;
    // The copy has no owner: filling it records nothing.
    copy->Assign(Command);
    // The GUID is set after Assign, so the copy keeps the source's identity.
    copy->SetGUID(Command->GetGUID());
    ReplaceCommand(std::move(copy));
    SetNameRaw(Command->GetName());
}

void TTouchPanelCommandWrapper::SetCommandCopy(const TCommandObject* Command) {
    // A null Command clears the wrapper's command, because ReplaceCommand receives an empty
    // pointer.
    std::unique_ptr<TCommandObject> copy;
    if (Command) {
        // The state as it is (Assign would take the library's category and
        // keep a name where the source has none).
        copy.reset(qobject_cast<TCommandObject*>(Command->GetClass()->Create(nullptr)));
        if (!copy) return;
        copy->LoadState(*TObjectSnapshot::Take(Command));
    }
    ReplaceCommand(std::move(copy));
}

void TTouchPanelCommandWrapper::ReplaceCommand(std::unique_ptr<TCommandObject> Copy) {
    // An equal state returns before Updating, so no change is recorded and Updated does not fire.
    if (TObjectSnapshot::Take(mCommand.get())->Equals(*TObjectSnapshot::Take(Copy.get()))) return;
    Updating("Command");
    mCommand = std::move(Copy);
    Updated();
}

QString TTouchPanelCommandWrapper::GetCategory() const {
    return mCommand ? mCommand->GetCategory() : QString();
}

void TTouchPanelCommandWrapper::SetDevice(const TZDMRef<TTouchPanelDevice>& Value) {
    // The wrapper stores the device's local copy rather than the object passed in; a null
    // reference stores an empty one.
    TTouchPanelDevice* local = Value ? GetLocalCopyAs(Value.Get()) : nullptr;
    SetRecorded(mDevice, TZDMRef<TTouchPanelDevice>(local), "Device");
}

void TTouchPanelCommandWrapper::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    // Self-assignment is skipped. The command and device go through the setters, so the
    // destination records its own changes.
    if (auto* d = qobject_cast<TTouchPanelCommandWrapper*>(Dest); d && d != this) {
        d->SetCommand(mCommand.get());
        d->SetDevice(mDevice);
    }
}

void TTouchPanelCommandWrapper::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    if (mCommand) mCommand->Save(AddXMLDOMElement(Element, TagCommand));
    SaveReference(Element, TagDeviceRef, mDevice);
}

void TTouchPanelCommandWrapper::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    if (NameIs(Child.name(), TagCommand)) {
        // Reading the command element creates the command first if needed, then loads it from the
        // element.
        if (TCommandObject* command = EnsureCommand()) command->Load(Child);
    } else if (NameIs(Child.name(), TagDeviceRef)) {
        // The device is kept as a pending GUID until all objects are loaded, then set through
        // SetReference.
        AddReference(References, GetElementTextUtf8(Child), RefDevice);
    }
}

void TTouchPanelCommandWrapper::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelStoredObject::SetReference(Object, Index);
    if (Index == RefDevice) SetDevice(qobject_cast<TTouchPanelDevice*>(Object));
}

void TTouchPanelCommandWrapper::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelStoredObject::ReplaceReferencedObject(Original, New);
    // Only a wrapper that pointed at Original moves to New, through SetDevice, so the change is
    // recorded.
    if (Original && mDevice.Get() == Original) SetDevice(qobject_cast<TTouchPanelDevice*>(New));
}

void TTouchPanelCommandWrapper::CountChildReferences(const TTouchPanelObject* aObject,
                                                     TVisitedObjects& Visited, TTreeList* TreeList,
                                                     int& Count) const {
    TTouchPanelStoredObject::CountChildReferences(aObject, Visited, TreeList, Count);
    // The device counts as one link of this wrapper alongside the base class's links.
    CountLink(mDevice.Get(), aObject, Visited, TreeList, Count);
}

void TTouchPanelCommandWrapper::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelStoredObject::LoadReferencedChildObjects(List);
    LoadLink(mDevice.Get(), List);
}

// ---- TTouchPanelIRStream ----

TTouchPanelIRStream::TTouchPanelIRStream(TZDMObject* Owner) : TTouchPanelCommandWrapper(Owner) {
    // The command exists from construction on, so GetCommand is not null when CommandClass
    // resolves.
    EnsureCommand();
}

TOptionalZone TTouchPanelIRStream::GetZone() const {
    auto* tavex = qobject_cast<TTavexIRStream*>(GetCommand());
    return tavex ? tavex->GetZone() : TOptionalZone(-1);
}

TTavexCommandType TTouchPanelIRStream::GetZoneType() const {
    auto* tavex = qobject_cast<TTavexIRStream*>(GetCommand());
    return tavex ? tavex->GetCommandType() : AmpCommand;
}

int TTouchPanelIRStream::GetSize() const {
    // The size comes from building the whole IR block and measuring it.
    return GetIRStream() ? int(panelkit::IRTimingBlock(GetIRStream()->Timing()).size()) : 0;
}

TBinData TTouchPanelIRStream::GetData() const {
    return TBinData(GetIRStream() ? panelkit::IRTimingBlock(GetIRStream()->Timing()) : QByteArray());
}

void TTouchPanelIRStream::SetData(TBinData& Data) {
    // Only the bytes from the current position onwards are parsed.
    const QByteArray rest = Data.Bytes().mid(Data.Position());
    TIRTiming timing;
    if (!panelkit::ReadIRTimingBlock(rest, timing))
        throw EReadError(QStringLiteral("The IR code's block cannot be read"));
    TIRStream* stream = qobject_cast<TIRStream*>(EnsureCommand());
    if (!stream) return;
    QByteArray bytes;
    // The timing is rebuilt as little-endian bytes: the modulation period (2 bytes), the format,
    // the repeats, each period length (2 bytes), then each on/off ID pair.
    bytes.append(char(timing.ModulationPeriod & 0xFF)).append(char(timing.ModulationPeriod >> 8));
    bytes.append(char(timing.Format)).append(char(timing.Repeats));
    for (uint16_t length : timing.PeriodLengths)
        bytes.append(char(length & 0xFF)).append(char(length >> 8));
    for (const TPeriodIDPair& pair : timing.PeriodIDPairs)
        bytes.append(char(pair.OnPeriodID)).append(char(pair.OffPeriodID));
    TUndoSuspension suspension; // the wrapper's copy is not the library's
    stream->SetTimingBytes(bytes);
    // The IR block is taken to fill the rest of Data, so the position moves to the end.
    Data.Seek(Data.GetSize());
}

// ---- TTouchPanelRS232Command ----

namespace {
void PutBytes(TBinData& Data, const QByteArray& Bytes) {
    // The length is written as a word, so callers cut the data to 0xFFFF bytes first.
    Data.put_word(uint16_t(Bytes.size()));
    for (char c : Bytes)
        Data.put_byte(uint8_t(c));
}

QByteArray GetBytes(TBinData& Data) {
    // A length larger than what remains throws from get_byte partway through.
    const int n = Data.get_word();
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(char(Data.get_byte()));
    return bytes;
}
} // namespace

TTouchPanelRS232Command::TTouchPanelRS232Command(TZDMObject* Owner) : TTouchPanelCommandWrapper(Owner) {
    EnsureCommand();
}

TBinData TTouchPanelRS232Command::GetData() const {
    TBinData data;
    if (TRS232Command* c = GetRS232Command()) {
        // Layout: baud (4 bytes), data bits, stop bits, parity, repeat delay, the length-prefixed
        // data, then the device ID. A wrapper without a command writes only the device ID.
        data.put_dword(uint32_t(c->GetBaudRate()));
        data.put_byte(c->GetDatabits());
        data.put_byte(uint8_t(c->GetStopbits()));
        data.put_byte(uint8_t(c->GetParity()));
        data.put_byte(c->GetAutoRepeatDelay());
        PutBytes(data, c->GetData().left(0xFFFF));
    }
    data.put_object(GetDevice().Get());
    return data;
}

void TTouchPanelRS232Command::SetData(TBinData& Data) {
    TRS232Command* c = qobject_cast<TRS232Command*>(EnsureCommand());
    const int baud = int(Data.get_dword());
    const uint8_t databits = Data.get_byte();
    const uint8_t stopbits = Data.get_byte();
    const uint8_t parity = Data.get_byte();
    const uint8_t delay = Data.get_byte();
    const QByteArray bytes = GetBytes(Data);
    // Every field is read and checked before anything is applied, so a rejected block leaves the
    // command as it was.
    if (stopbits > stop_bits_2 || parity > parity_space)
        throw EReadError(QStringLiteral("The RS-232 command's block cannot be read"));
    // The trailing device ID is read as a pending reference; the device is set once the whole
    // transfer is read.
    Data.AddReference(this, RefDevice);
    TUndoSuspension suspension;
    c->SetBaudRate(baud);
    c->SetDatabits(databits);
    c->SetStopbits(TNumStopbits(stopbits));
    c->SetParity(TParity(parity));
    c->SetAutoRepeatDelay(delay);
    c->SetData(bytes);
}

// ---- TTouchPanelIPCommand ----

TTouchPanelIPCommand::TTouchPanelIPCommand(TZDMObject* Owner) : TTouchPanelCommandWrapper(Owner) {
    EnsureCommand();
}

TBinData TTouchPanelIPCommand::GetData() const {
    TBinData data;
    if (TIPCommand* c = GetIPCommand()) {
        // Layout: protocol byte, port word, repeat delay, the length-prefixed data, then the
        // device ID.
        data.put_byte(uint8_t(c->GetIPProtocol()));
        data.put_word(c->GetPort());
        data.put_byte(c->GetAutoRepeatDelay());
        PutBytes(data, c->GetData().left(0xFFFF));
    }
    data.put_object(GetDevice().Get());
    return data;
}

void TTouchPanelIPCommand::SetData(TBinData& Data) {
    TIPCommand* c = qobject_cast<TIPCommand*>(EnsureCommand());
    const uint8_t protocol = Data.get_byte();
    const uint16_t port = Data.get_word();
    const uint8_t delay = Data.get_byte();
    const QByteArray bytes = GetBytes(Data);
    // A protocol value past UDP_IP is rejected before the device ID is read or any setter runs.
    if (protocol > UDP_IP) throw EReadError(QStringLiteral("The IP command's block cannot be read"));
    Data.AddReference(this, RefDevice);
    TUndoSuspension suspension;
    c->SetIPProtocol(TIPProtocol(protocol));
    c->SetPort(port);
    c->SetAutoRepeatDelay(delay);
    c->SetData(bytes);
}

// ---- the commands of a device ----

namespace {
QList<TTouchPanelCommandWrapper*> CommandsOf(const TTouchPanelDevice* Device) {
    QList<TTouchPanelCommandWrapper*> list;
    // Commands come in the panel's list order; a device without a panel has none.
    if (TTouchPanel* panel = Device->GetTouchPanel())
        for (int i = 0; i < panel->GetCommandCount(); ++i)
            if (panel->GetCommand(i)->GetDevice().Get() == Device) list.append(panel->GetCommand(i));
    return list;
}
} // namespace

int TTouchPanelDevice::GetCommandCount() const {
    // Each call rescans the panel's list, so calling GetCommand for every index costs time
    // quadratic in the list's length.
    return int(CommandsOf(this).size());
}

TTouchPanelCommandWrapper* TTouchPanelDevice::GetCommand(int Index) const {
    const QList<TTouchPanelCommandWrapper*> list = CommandsOf(this);
    return Index >= 0 && Index < list.size() ? list[Index] : nullptr;
}

TTouchPanelCommandWrapper* TTouchPanelDevice::AddCommand(TCommandObject* Command) {
    TTouchPanel* panel = GetTouchPanel();
    // Without a panel, or when the panel makes no wrapper, this returns null and nothing changes.
    TTouchPanelCommandWrapper* wrapper = panel ? panel->AddNewCommand(Command) : nullptr;
    if (wrapper) wrapper->SetDevice(this);
    return wrapper;
}

TTouchPanelCommandWrapper* TTouchPanelDevice::AddCommand(TTouchPanelCommandWrapper* Wrapper) {
    if (!Wrapper) return nullptr;
    // The wrapper that gets the device is the local copy in this document; the one passed in is
    // left as it was.
    auto* local = qobject_cast<TTouchPanelCommandWrapper*>(GetLocalCopy(Wrapper));
    if (local) local->SetDevice(this);
    return local;
}

void TTouchPanelDevice::AddModel(TModel* Model) {
    if (!Model) return;
    TTouchPanel* panel = GetTouchPanel();
    if (!panel) return;
    TUpdateScope scope(panel); // one report for the whole model
    // Each command of the model is added in turn; a null result from AddCommand is ignored.
    for (int i = 0; i < Model->GetCommandCount(); ++i)
        AddCommand(Model->GetCommand(i));
}
