#include "panelkit/CommandWrappers.h"

#include "model/XMLHelpers.h"
#include "panelkit/TransferSession.h"

namespace {
constexpr const char* TagCommand = "command";
constexpr const char* TagDeviceRef = "device_ref";
} // namespace

// ---- TTouchPanelCommandWrapper ----

TTouchPanelCommandWrapper::TTouchPanelCommandWrapper(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

TTouchPanelCommandWrapper::~TTouchPanelCommandWrapper() = default;

TCommandObject* TTouchPanelCommandWrapper::EnsureCommand() {
    if (!mCommand && CommandClass())
        mCommand.reset(qobject_cast<TCommandObject*>(CommandClass()->Create(nullptr)));
    return mCommand.get();
}

void TTouchPanelCommandWrapper::SetCommand(const TCommandObject* Command) {
    if (!Command) return;
    TUndoSuspension suspension; // the wrapper's copy is replaced as a whole
    std::unique_ptr<TCommandObject> copy(qobject_cast<TCommandObject*>(Command->GetClass()->Create(nullptr)));
    if (!copy) return;
    copy->Assign(Command);
    copy->SetGUID(Command->GetGUID());
    mCommand = std::move(copy);
    SetNameField(Command->GetName());
}

QString TTouchPanelCommandWrapper::GetCategory() const {
    return mCommand ? mCommand->GetCategory() : QString();
}

void TTouchPanelCommandWrapper::SetDevice(const TZDMRef<TTouchPanelDevice>& Value) {
    TTouchPanelDevice* local = Value ? GetLocalCopyAs(Value.Get()) : nullptr;
    SetRecorded(mDevice, TZDMRef<TTouchPanelDevice>(local), "Device");
}

void TTouchPanelCommandWrapper::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    if (auto* d = qobject_cast<TTouchPanelCommandWrapper*>(Dest); d && d != this) {
        d->SetCommand(mCommand.get());
        d->SetDevice(mDevice);
    }
}

void TTouchPanelCommandWrapper::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    if (mCommand) mCommand->Save(AddXMLDOMElement(Element, TagCommand));
    if (mDevice) AddXMLTextElement(Element, TagDeviceRef, mDevice->GetGUIDString());
}

void TTouchPanelCommandWrapper::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    if (NameIs(Child.name(), TagCommand)) {
        if (TCommandObject* command = EnsureCommand()) command->Load(Child);
    } else if (NameIs(Child.name(), TagDeviceRef)) {
        AddReference(References, GetElementTextUtf8(Child), RefDevice);
    }
}

void TTouchPanelCommandWrapper::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelStoredObject::SetReference(Object, Index);
    if (Index == RefDevice) SetDevice(qobject_cast<TTouchPanelDevice*>(Object));
}

void TTouchPanelCommandWrapper::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelStoredObject::ReplaceReferencedObject(Original, New);
    if (Original && mDevice.Get() == Original) SetDevice(qobject_cast<TTouchPanelDevice*>(New));
}

void TTouchPanelCommandWrapper::CountChildReferences(const TTouchPanelObject* aObject,
                                                     TVisitedObjects& Visited, TTreeList* TreeList,
                                                     int& Count) const {
    TTouchPanelStoredObject::CountChildReferences(aObject, Visited, TreeList, Count);
    if (mDevice) mDevice->CountReferences(aObject, Visited, TreeList, Count);
}

void TTouchPanelCommandWrapper::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelStoredObject::LoadReferencedChildObjects(List);
    if (mDevice) mDevice->LoadReferencedObjects(List);
}

// ---- TTouchPanelIRStream ----

TTouchPanelIRStream::TTouchPanelIRStream(TZDMObject* Owner) : TTouchPanelCommandWrapper(Owner) {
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
    return GetIRStream() ? int(panelkit::IRTimingBlock(GetIRStream()->Timing()).size()) : 0;
}

TBinData TTouchPanelIRStream::GetData() const {
    return TBinData(GetIRStream() ? panelkit::IRTimingBlock(GetIRStream()->Timing()) : QByteArray());
}

void TTouchPanelIRStream::SetData(TBinData& Data) {
    const QByteArray rest = Data.Bytes().mid(Data.Position());
    TIRTiming timing;
    if (!panelkit::ReadIRTimingBlock(rest, timing))
        throw EReadError(QStringLiteral("The IR code's block cannot be read"));
    TIRStream* stream = qobject_cast<TIRStream*>(EnsureCommand());
    if (!stream) return;
    QByteArray bytes;
    bytes.append(char(timing.ModulationPeriod & 0xFF)).append(char(timing.ModulationPeriod >> 8));
    bytes.append(char(timing.Format)).append(char(timing.Repeats));
    for (uint16_t length : timing.PeriodLengths)
        bytes.append(char(length & 0xFF)).append(char(length >> 8));
    for (const TPeriodIDPair& pair : timing.PeriodIDPairs)
        bytes.append(char(pair.OnPeriodID)).append(char(pair.OffPeriodID));
    TUndoSuspension suspension; // the wrapper's copy is not the library's
    stream->SetTimingBytes(bytes);
    Data.Seek(Data.GetSize());
}
