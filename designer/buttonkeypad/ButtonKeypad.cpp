/*
 * Holds the button keypad's model: each valid key index owns one tKey (banked keys 16..31 one per
 * bank), and each tKey owns a short-press and a long-press TIRMacro whose IR streams are the key's
 * functions. tPNB's setters report through Updating and Changed only when a value differs, while
 * bank selection reports through Updated alone. SetupVXFunctions writes generated zone codes into
 * the standby, volume and bank keys, and ClearVXKeys empties them again. Save and Load map the
 * settings, bank sources and non-empty keys to the XML body; Load clears every key before it reads
 * any, so keys absent from the file end up empty.
 */
#include "designer/buttonkeypad/ButtonKeypad.h"

#include "model/CommandValues.h"
#include "model/XMLHelpers.h"
#include "platform/MessageBox.h"

#include <climits>
#include <mutex>

namespace {

// Initial key names by index; empty for indexes that are no key.
const std::array<const char*, PNBKeyIndexCount> KeyNames = {
    "Bank 6",
    "Bank 5",
    "Bank 4",
    "Bank 3",
    "Bank 2",
    "Bank 1",
    "",
    "",
    "Volume Up",
    "",
    "",
    "",
    "Volume Down",
    "",
    "Standby",
    "",
    "Digit 5",
    "Digit 4",
    "Digit 3",
    "Digit 2",
    "Digit 1",
    "Skip",
    "Stop",
    "Play",
    "Digit 0",
    "Digit 9",
    "Digit 8",
    "Digit 7",
    "Digit 6",
    "Previous Track",
    "Pause",
    "Next Track",
};

// The keys the keypad runs itself in both-zones mode.
constexpr std::array<int, 9> ReservedKeys = {
    0, 1, 2, 3, 4, 5, tPNB::VolumeUpKey, tPNB::VolumeDownKey, tPNB::StandbyKey};

// Source-selection command of the first eight sources (wire order S5, S6,
// S7, S4, S8, S1, S2, S3).
constexpr std::array<TTavexCommand, 8> SourceCommands = {vxSrc5Cmd, vxSrc6Cmd, vxSrc7Cmd, vxSrc4Cmd,
                                                         vxSrc8Cmd, vxSrc1Cmd, vxSrc2Cmd, vxSrc3Cmd};

// Only IR-stream commands are counted, so other command kinds never count toward memory use or
// emptiness.
int IRStreamsOf(const TIRMacro* Macro) {
    return Macro->GetCommandOfKindCount(TIRStream::staticMetaObject);
}

// Any value other than preamp and both writes "amp"; LoadBody likewise reads any text it does not
// recognise as amp.
const char* ZoneTypeText(tKeypadZoneType Type) {
    switch (Type) {
    case PreampZone:
        return "preamp";
    case BothZones:
        return "both";
    default:
        return "amp";
    }
}

// The integer text of Element's attribute "index" within Min..Max; anything
// else raises the conversion error naming Element's name.
int IndexAttribute(const pugi::xml_node& Element, int Min, int Max, const char* Name) {
    return int(ReadXmlIntegerStrict(GetXMLAttribute(Element, "index"), Min, Max, Name));
}

} // namespace

// --- tKey --------------------------------------------------------------------

tKey::tKey(TZDMObject* Owner) : TZDMObject(Owner), mIRMacros{new TIRMacro(this), new TIRMacro(this)} {}

tKey::~tKey() {
    delete mIRMacros[Press_Short];
    delete mIRMacros[Press_Long];
}

void tKey::Clear() {
    // The scope groups both macro clears and the label change into one report.
    TUpdateScope scope(this);
    mIRMacros[Press_Short]->Clear();
    mIRMacros[Press_Long]->Clear();
    SetKeyLabel(QString());
}

void tKey::SetMacro(TPressDurationType PressDuration, const TIRMacro* Source) {
    // PressDuration & 1 keeps the index within the two macros; the property name tells which macro
    // is recorded.
    SetSubObject(mIRMacros[PressDuration & 1], Source,
                 PressDuration == Press_Long ? "IRMacro_LongPress" : "IRMacro_ShortPress");
}

bool tKey::HasLongPress() const {
    return IRStreamsOf(mIRMacros[Press_Long]) > 0;
}

int tKey::IRStreamCount() const {
    return IRStreamsOf(mIRMacros[Press_Short]) + IRStreamsOf(mIRMacros[Press_Long]);
}

void tKey::AddTavex(TOptionalZone Zone, TTavexCommand Command, TTavexCommandType CommandType,
                    bool LongPress) {
    TUpdateScope scope(this);
    // A short-press code replaces the whole key (both macros and the label), while a long-press
    // code is added to what the key already has.
    if (!LongPress) Clear();
    TIRMacro* macro = mIRMacros[LongPress ? Press_Long : Press_Short];
    auto* stream = static_cast<TTavexIRStream*>(macro->AddNewCommandObject(TTavexIRStream::StaticClass()));
    if (LongPress) {
        // The short press of a key that also has a long press repeats twice.
        TIRMacro* shortPress = mIRMacros[Press_Short];
        if (shortPress->GetCommandCount() > 0)
            if (auto* first = qobject_cast<TIRStream*>(shortPress->GetCommand(0))) first->SetRepeats(2);
    }
    stream->SetTavex(Zone, Command, CommandType);
}

void tKey::SetTavex(TOptionalZone Zone, TTavexCommand Command, TTavexCommandType CommandType) {
    TUpdateScope scope(this);
    Clear();
    // The key ends up holding only this one stream on its short press, with an empty long press
    // and no label.
    AddTavex(Zone, Command, CommandType, false);
}

void tKey::AssignTo(QObject* Dest) const {
    // Assigning a key onto itself does not take this branch.
    if (auto* key = qobject_cast<tKey*>(Dest); key && key != this) {
        TUpdateScope scope(key);
        key->SetMacro(Press_Short, mIRMacros[Press_Short]);
        key->SetMacro(Press_Long, mIRMacros[Press_Long]);
        key->SetLongPressTime(mLongPressTime);
        TZDMObject::AssignTo(Dest);
        return;
    }
    if (auto* stream = qobject_cast<TIRStream*>(Dest)) {
        // The short press is tried first, as mIRMacros is ordered [Press_Short], [Press_Long]; if
        // neither macro holds a stream, Dest stays unchanged.
        for (const TIRMacro* macro : mIRMacros)
            if (auto* first = macro->GetCommandOfKind(TIRStream::staticMetaObject, 0)) {
                stream->Assign(first);
                return;
            }
        return;
    }
    TZDMObject::AssignTo(Dest);
}

void tKey::Save(pugi::xml_node Element) const {
    for (int press = Press_Short; press <= Press_Long; ++press) {
        // A macro without IR streams writes no ir_macro element; long_press_time and key_label are
        // always written.
        if (IRStreamsOf(mIRMacros[press]) == 0) continue;
        pugi::xml_node macro = AddXMLDOMElement(Element, "ir_macro");
        SetXMLAttribute(macro, "index", press == Press_Short ? "0" : "1");
        mIRMacros[press]->Save(macro);
    }
    AddXMLTextElement(Element, "long_press_time", (long long)mLongPressTime);
    AddXMLTextElement(Element, "key_label", mKeyLabel);
}

void tKey::Load(const pugi::xml_node& Element) {
    TUpdateScope scope(this);
    // Macros the element does not name keep their content; tPNB::LoadBody clears every key first,
    // so there they end up empty. An index outside 0..1 raises the conversion error.
    for (pugi::xml_node child = Element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && NameIs(child.name(), "ir_macro"))
            mIRMacros[IndexAttribute(child, Press_Short, Press_Long, "ir_macro")]->Load(child);
    const QString time = GetXMLDOMNodeText(Element, QStringLiteral("long_press_time"), true);
    // Values outside 0..15 are refused rather than clipped.
    SetLongPressTime(uint8_t(ReadXmlIntegerStrict(time, 0, PNBMaxLongPressTime, "long_press_time")));
    SetKeyLabel(GetXMLDOMNodeText(Element, QStringLiteral("key_label"), false));
}

// --- tPNB --------------------------------------------------------------------

tPNB::tPNB(TZDMObject* Owner) : TKeypadDevice(Owner) {
    // Every bank starts with no source assigned.
    mBankSourceAssignments.fill(SourceUnknown);
    for (int key = 0; key < PNBKeyIndexCount; ++key) {
        // Only the 25 valid indexes get objects: banked keys one per bank, the others one in slot
        // 0; the remaining slots stay null, which ForEachKeyObject skips.
        if (!ValidKey(key)) continue;
        const int banks = BankedKey(key) ? PNBBankCount : 1;
        for (int bank = 0; bank < banks; ++bank) {
            auto* object = new tKey(this);
            object->SetNameField(KeyName(key));
            mKeys[key][bank] = object;
        }
    }
}

tPNB::~tPNB() {
    for (auto& banks : mKeys)
        for (tKey*& key : banks) {
            // Nulling the slot keeps ForEachKeyObject from visiting a freed key.
            delete key;
            key = nullptr;
        }
}

bool tPNB::ValidKey(tKeyIndex_PNB Key) {
    // Six bank keys, three fixed keys and sixteen banked keys make 25; indexes 6, 7, 9..11, 13 and
    // 15 are no key.
    return (Key >= 0 && Key <= 5) || Key == VolumeUpKey || Key == VolumeDownKey || Key == StandbyKey ||
           BankedKey(Key);
}

QString tPNB::KeyName(tKeyIndex_PNB Key) {
    return ValidKey(Key) ? QString::fromLatin1(KeyNames[size_t(Key)]) : QString();
}

tKey* tPNB::GetKey(tKeyIndex_PNB Key) const {
    if (!ValidKey(Key)) throw EListError(QStringLiteral("Invalid key ") + QString::number(Key));
    // A banked key gives the selected bank's object: key 20 with bank 2 selected is mKeys[20][2],
    // while key 14 is mKeys[14][0] whatever bank is selected.
    return mKeys[size_t(Key)][BankedKey(Key) ? size_t(mSelectedBank) : 0];
}

tKey* tPNB::GetKeyInBank(tKeyIndex_PNB Key, tBankIndex_PNB Bank) const {
    // Bank is checked even for unbanked keys, so key 14 with bank 6 gives null.
    if (!ValidKey(Key) || Bank < 0 || Bank >= PNBBankCount) return nullptr;
    return mKeys[size_t(Key)][BankedKey(Key) ? size_t(Bank) : 0];
}

void tPNB::ForEachKeyObject(const std::function<void(tKey*)>& Visit) const {
    for (const auto& banks : mKeys)
        for (tKey* key : banks)
            if (key) Visit(key);
}

void tPNB::SetSelectedBank(tBankIndex_PNB Bank) {
    // An out-of-range bank is ignored without any report.
    if (Bank == mSelectedBank || Bank < 0 || Bank >= PNBBankCount) return;
    // Showing another bank is no change: the report leaves the saved state.
    mSelectedBank = Bank;
    Updated();
}

template <class T> void tPNB::SetSetting(T& Field, T Value, const char* Property) {
    // Equal values make no report, so setting an unchanged value leaves the document as it is.
    if (Field == Value) return;
    // The property is named before the field changes and Changed follows after, one reported
    // change per differing call.
    Updating(Property);
    Field = Value;
    Changed();
}

void tPNB::SetZone(TOptionalZone Value) {
    SetSetting(mZone, Value, "Zone");
}

void tPNB::SetZoneType(tKeypadZoneType Value) {
    // Returning here keeps the reserved flags and the Updated report from running when nothing
    // changes.
    if (Value == mZoneType) return;
    SetSetting(mZoneType, Value, "ZoneType");
    for (int key : ReservedKeys)
        mKeys[size_t(key)][0]->SetReserved(mZoneType == BothZones);
    // The reserved keys changed: the designer shows them.
    Updated();
}

void tPNB::SetSourceLEDBrightness(uint8_t Value) {
    SetSetting(mSourceLEDBrightness, Value, "SourceLEDBrightness");
}

void tPNB::SetVolumeLEDBrightness(uint8_t Value) {
    SetSetting(mVolumeLEDBrightness, Value, "VolumeLEDBrightness");
}

void tPNB::SetBacklightBrightness(uint8_t Value) {
    SetSetting(mBacklightBrightness, Value, "BacklightBrightness");
}

void tPNB::SetBacklightContinuous(bool Value) {
    SetSetting(mBacklightContinuous, Value, "BacklightContinuous");
}

void tPNB::SetIRReceiverEnable(bool Value) {
    SetSetting(mIRReceiverEnable, Value, "IRReceiverEnable");
}

TSource tPNB::GetBankSourceAssignment(tBankIndex_PNB Bank) const {
    // The stored source is kept and comes back once the zone type leaves both-zones mode; at()
    // throws std::out_of_range for a bank outside 0..5.
    if (Bank == 0 && mZoneType == BothZones) return SourceUnknown;
    return mBankSourceAssignments.at(size_t(Bank));
}

void tPNB::SetBankSourceAssignment(tBankIndex_PNB Bank, TSource Source) {
    if (mBankSourceAssignments.at(size_t(Bank)) == Source) return;
    // A single bank's change is recorded under the bin property, so undo restores all six banks at
    // once.
    Updating("BankSourceAssignmentBin");
    mBankSourceAssignments[size_t(Bank)] = Source;
    Changed();
}

int tPNB::GetBankSourceAssignmentBin() const {
    int bin = 0;
    for (int bank = 0; bank < PNBBankCount; ++bank)
        bin |= int(mBankSourceAssignments[size_t(bank)]) << (5 * bank);
    return bin;
}

void tPNB::SetBankSourceAssignmentBin(int Value) {
    if (Value == GetBankSourceAssignmentBin()) return;
    Updating("BankSourceAssignmentBin");
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        // Each 5-bit field is read back; a field of SourceCount or more becomes SourceUnknown.
        const int source = (Value >> (5 * bank)) & 0x1F;
        mBankSourceAssignments[size_t(bank)] = source < SourceCount ? TSource(source) : SourceUnknown;
    }
    Changed();
}

void tPNB::SetupVXFunctions(TOptionalZone Zone, TTavexCommandType CommandType) {
    // A negative zone (none) leaves every key unchanged.
    if (Zone < 0) return;
    TUpdateScope scope(this);
    tKey* standby = GetKey(StandbyKey);
    standby->SetTavex(Zone, vxStandbyCmd, CommandType);
    // Above zone 31, e.g. zone 40, only the standby key gets a code; the long-press mute and the
    // volume keys are not set.
    if (Zone <= 31) {
        standby->AddTavex(Zone, vxMuteCmd, CommandType, true);
        GetKey(VolumeDownKey)->SetTavex(Zone, vxVolDownCmd, CommandType);
        GetKey(VolumeUpKey)->SetTavex(Zone, vxVolUpCmd, CommandType);
    }
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        // In both-zones mode bank 0 reports SourceUnknown here.
        const TSource source = GetBankSourceAssignment(bank);
        // Only a source among the first eight has a command, and its bank key b (key index b,
        // unbanked) gets it; a bank whose source has none keeps its key's content.
        if (size_t(source) < SourceCommands.size())
            GetKey(bank)->SetTavex(Zone, SourceCommands[size_t(source)], CommandType);
    }
}

void tPNB::ClearVXKeys() {
    TUpdateScope scope(this);
    // Mirrors SetupVXFunctions: zones up to 31, and no zone (-1), clear the whole standby key
    // including its long-press mute plus the volume keys' short presses; higher zones clear only
    // the standby short press.
    if (mZone <= 31) {
        GetKey(StandbyKey)->Clear();
        GetKey(VolumeDownKey)->GetMacro(Press_Short)->Clear();
        GetKey(VolumeUpKey)->GetMacro(Press_Short)->Clear();
    } else {
        GetKey(StandbyKey)->GetMacro(Press_Short)->Clear();
    }
    for (int bank = 0; bank < PNBBankCount; ++bank)
        GetKey(bank)->GetMacro(Press_Short)->Clear();
}

int tPNB::CountIRStreams() const {
    int count = 0;
    // Every key object in every bank counts, not just the selected bank's.
    ForEachKeyObject([&count](tKey* key) { count += key->IRStreamCount(); });
    return count;
}

bool tPNB::CheckMemory(int NumNewIRStreams) const {
    // Example: 220 stored and 10 new make 230, over 229, so the box shows and false is returned.
    if (CountIRStreams() + NumNewIRStreams <= PNBMemoryCapacity) return true;
    platform::ShowMessageBox(QStringLiteral("Keypad memory is full"), QStringLiteral("Memory full"));
    return false;
}

int tPNB::GetMemoryUsage() {
    // An integer percentage rounded down: 115 streams give 11500 / 229 = 50.
    return CountIRStreams() * 100 / PNBMemoryCapacity;
}

void tPNB::DeleteChild(TZDMObject* Child) {
    if (auto* key = qobject_cast<tKey*>(Child)) {
        // A key is a fixed part of the keypad, so deleting one only empties it.
        key->Clear();
        return;
    }
    TKeypadDevice::DeleteChild(Child);
}

bool tPNB::GetEmpty() const {
    return CountIRStreams() == 0;
}

void tPNB::Init() {
    TKeypadDevice::Init();
    ForEachKeyObject([](tKey* key) { key->Clear(); });
    // The bank is set directly, so initialising never reports a bank switch.
    mSelectedBank = 5;
    // The setters below report only the settings that differ from their current values.
    SetZone(-1);
    SetZoneType(AmpZone);
    SetSourceLEDBrightness(2);
    SetVolumeLEDBrightness(2);
    SetBacklightBrightness(3);
    SetBacklightContinuous(false);
    SetIRReceiverEnable(false);
    for (int bank = 0; bank < PNBBankCount; ++bank)
        SetBankSourceAssignment(bank, SourceUnknown);
}

void tPNB::ExternalInstanceChange(TZDMObject* ZDMObject) {
    // An object without a GUID cannot match any key's streams, so nothing is done.
    if (!ZDMObject || ZDMObject->GetGUID() == NoGUID) return;
    const QUuid guid = ZDMObject->GetGUID();
    ForEachKeyObject([&](tKey* key) {
        for (int press = Press_Short; press <= Press_Long; ++press) {
            const TIRMacro* macro = key->GetMacro(TPressDurationType(press));
            for (int i = 0; i < macro->GetCommandCount(); ++i) {
                TCommandObject* command = macro->GetCommand(i);
                // Every other IR stream with the same GUID, in any key, bank and press, takes over
                // the changed object's content; the object itself is skipped.
                if (qobject_cast<TIRStream*>(command) && command != ZDMObject && command->GetGUID() == guid)
                    command->Assign(ZDMObject);
            }
        }
    });
}

void tPNB::Save(pugi::xml_node Root) {
    AddXMLTextElement(Root, "keypad_type", "pnd-pnb");
    AddXMLTextElement(Root, "zone", (long long)mZone);
    AddXMLTextElement(Root, "zone_type", ZoneTypeText(mZoneType));
    AddXMLTextElement(Root, "source_led_brightness", (long long)mSourceLEDBrightness);
    AddXMLTextElement(Root, "volume_led_brightness", (long long)mVolumeLEDBrightness);
    AddXMLTextElement(Root, "backlight_led_brightness", (long long)mBacklightBrightness);
    AddXMLTextElement(Root, "backlight_mode", mBacklightContinuous ? "continuous" : "timed");
    AddXMLTextElement(Root, "ir_receiver", mIRReceiverEnable ? "enable" : "disable");
    pugi::xml_node sources = AddXMLDOMElement(Root, "bank_src_assignments");
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        pugi::xml_node element = AddXMLDOMElement(sources, "bank");
        SetXMLAttribute(element, "index", QByteArray::number(bank).constData());
        // The masked assignment is written, so bank 0 in both-zones mode is saved under
        // SourceUnknown's name.
        SetElementText(element, SourceNames[size_t(GetBankSourceAssignment(bank))]);
    }
    // A key object is written when it holds an IR stream or a label (a label
    // typed on an empty bank key is kept too).
    const auto worthSaving = [](const tKey* key) { return !key->IsEmpty() || !key->GetKeyLabel().isEmpty(); };
    for (int index = 0; index < PNBKeyIndexCount; ++index) {
        if (!ValidKey(index)) continue;
        const QByteArray indexText = QByteArray::number(index);
        if (BankedKey(index)) {
            pugi::xml_node keyElement;
            for (int bank = 0; bank < PNBBankCount; ++bank) {
                const tKey* key = mKeys[size_t(index)][size_t(bank)];
                if (!worthSaving(key)) continue;
                // The key element is made for the first bank worth saving, so a banked key without
                // such a bank writes nothing.
                if (!keyElement) {
                    keyElement = AddXMLDOMElement(Root, "key");
                    SetXMLAttribute(keyElement, "index", indexText.constData());
                }
                pugi::xml_node bankElement = AddXMLDOMElement(keyElement, "bank");
                SetXMLAttribute(bankElement, "index", QByteArray::number(bank).constData());
                key->Save(bankElement);
            }
        } else if (const tKey* key = mKeys[size_t(index)][0]; worthSaving(key)) {
            pugi::xml_node keyElement = AddXMLDOMElement(Root, "key");
            SetXMLAttribute(keyElement, "index", indexText.constData());
            key->Save(keyElement);
        }
    }
}

void tPNB::Load(pugi::xml_node Root) {
    try {
        LoadBody(Root);
    } catch (ETavexError& e) {
        // The error gets the document's name and is rethrown unchanged.
        e.NameFile(GetName());
        throw;
    }
}

void tPNB::LoadBody(pugi::xml_node Root) {
    TUpdateScope scope(this);
    const QString zone = GetXMLDOMNodeText(Root, QStringLiteral("zone"), false);
    // A missing zone means none (-1); text outside -1..95 is refused.
    SetZone(zone.isEmpty() ? -1 : TOptionalZone(ReadXmlIntegerStrict(zone, -1, 95, "zone")));

    const QString zoneType = GetXMLDOMNodeText(Root, QStringLiteral("zone_type"), false);
    SetZoneType(zoneType == QLatin1String("preamp") ? PreampZone
                : zoneType == QLatin1String("both") ? BothZones
                                                    : AmpZone);

    const auto brightness = [&Root](const char* element, int64_t max, uint8_t fallback) {
        const QString text = GetXMLDOMNodeText(Root, QString::fromLatin1(element), false);
        // A missing element takes the default; text out of range is refused.
        return text.isEmpty() ? fallback : uint8_t(ReadXmlIntegerStrict(text, 0, max, element));
    };
    SetSourceLEDBrightness(brightness("source_led_brightness", 2, 2));
    SetVolumeLEDBrightness(brightness("volume_led_brightness", 2, 2));
    SetBacklightBrightness(brightness("backlight_led_brightness", 3, 3));
    // Any text other than "continuous" means timed, and any other than "enable" leaves the IR
    // receiver disabled.
    SetBacklightContinuous(GetXMLDOMNodeText(Root, QStringLiteral("backlight_mode"), false) ==
                           QLatin1String("continuous"));
    SetIRReceiverEnable(GetXMLDOMNodeText(Root, QStringLiteral("ir_receiver"), false) ==
                        QLatin1String("enable"));

    // Keys are cleared after the settings and before any key is read, so keys the file does not
    // list stay empty.
    ForEachKeyObject([](tKey* key) { key->Clear(); });

    for (pugi::xml_node child = Root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (NameIs(child.name(), "key")) {
            // Any integer is accepted here; banked indexes go on to their bank elements, and any
            // other invalid index makes GetKey raise EListError.
            const int index = IndexAttribute(child, INT_MIN, INT_MAX, "key");
            if (BankedKey(index)) {
                for (pugi::xml_node bank = child.first_child(); bank; bank = bank.next_sibling())
                    if (bank.type() == pugi::node_element && NameIs(bank.name(), "bank"))
                        mKeys[size_t(index)][size_t(IndexAttribute(bank, 0, PNBBankCount - 1, "bank"))]->Load(
                            bank);
            } else {
                // An unbanked key reads its content straight from the key element.
                GetKey(index)->Load(child);
            }
        } else if (NameIs(child.name(), "bank_src_assignments")) {
            for (pugi::xml_node bank = child.first_child(); bank; bank = bank.next_sibling()) {
                if (bank.type() != pugi::node_element || !NameIs(bank.name(), "bank")) continue;
                const int b = IndexAttribute(bank, 0, PNBBankCount - 1, "bank");
                const QString text = GetNodeTextContent(bank);
                for (int source = 0; source < SourceCount; ++source)
                    if (SourceNames[size_t(source)] == text) {
                        SetBankSourceAssignment(b, TSource(source));
                        break;
                    }
            }
        }
    }
}

namespace zdm {
void RegisterButtonKeypadClasses() {
    static std::once_flag once;
    // std::call_once makes repeated or concurrent calls register each class only once.
    std::call_once(once, [] {
        RegisterZDMObjectClass<tKey>();
        RegisterZDMObjectClass<tPNB>();
    });
}
} // namespace zdm
