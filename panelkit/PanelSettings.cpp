/*
 * Holds the panel-wide settings objects and carries them through copying, XML, reference
 * resolution and the binary download block. TTouchPanelSettings adds a salted PBKDF2 password
 * hash. TKeypadSettings adds clamped brightness, dimming, serial device and bus values, a dim
 * action and a fixed-length list of programmed actions. TPNCSettings and TPNDSettings extend it,
 * one with rotation, a button sound and an undim action, the other with font, colours, background
 * image, zone, IR receiver and source command labels. The XML and reference overrides call their
 * base first, so elements and reference indexes layer from base to subclass. The binary block is
 * written by TKeypadSettings, with WriteOwnBlock and ReadOwnBlock adding subclass fields at its
 * end.
 */
#include "panelkit/PanelSettings.h"

#include "model/CommandValues.h"
#include "model/TavexIRCodes.h"
#include "model/XMLHelpers.h"
#include "panelkit/PanelXml.h"
#include "panelkit/TouchPanel.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace {

const char* const TagPasswordHash = "password_hash";
const char* const TagBrightness = "brightness";
const char* const TagDimBrightness = "dim_brightness";
const char* const TagDimTime = "dim_time";
const char* const TagSerialDevice = "serial_device";
const char* const TagBusID = "bus_id";
const char* const TagOnDimAction = "on_dim_action";
const char* const TagProgrammedAction = "programmed_action";
const char* const TagRotation = "rotation";
const char* const TagStandardButtonSound = "standard_button_sound";
const char* const TagOnUndimAction = "on_undim_action";
const char* const TagFont = "font";
const char* const TagTextColour = "text_colour";
const char* const TagHeaderTextColour = "header_text_colour";
const char* const TagSelectedTextColour = "selected_text_colour";
const char* const TagSelectedTextBackgroundColour = "selected_text_background_colour";
const char* const TagBackgroundColour = "background_colour";
const char* const TagEnableBackgroundImage = "background_image_enabled";
const char* const TagBackgroundImage = "background_image";
const char* const TagDefaultZone = "default_zone";
const char* const TagDefaultZoneType = "default_zone_type";
const char* const TagIRReceiver = "ir_receiver";
const char* const TagCommandLabel = "command_label";
const char* const AttrIndex = "index";
const char* const AttrCommand = "command";

// A stored hash reads scheme$iterations$salt$key, with the salt and key in Base64; the scheme part
// must equal this text for a match.
const QString HashScheme = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;

// Limits: brightness 0-2, dimmed brightness 3-5, dim time 6-8 (minimum, maximum, default).
constexpr std::array<uint16_t, 9> DimLimits = {5, 100, 100, 0, 100, 20, 10, 999, 30};

// Reference indexes: the dim action, then the programmed actions.
enum { RefOnDim = 0, RefProgrammed = 1 };

// Runs PBKDF2 with SHA-256 over the UTF-8 password and always produces KeyBytes (32) bytes, which
// MatchesPasswordHash relies on when it checks the stored key length.
QByteArray DeriveKey(const QString& Password, const QByteArray& Salt, int Iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, Password.toUtf8(), Salt, Iterations,
                                              KeyBytes);
}

// Different sizes give false at once. Otherwise every byte pair is XORed into one accumulator with
// no early exit, so the loop runs the full length wherever the first differing byte lies.
bool ConstantTimeEqual(const QByteArray& A, const QByteArray& B) {
    if (A.size() != B.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < A.size(); ++i) diff |= static_cast<unsigned char>(A[i] ^ B[i]);
    return diff == 0;
}


// The 34 source commands that may carry a user label, in list order.
const QList<int>& LabelledCommands() {
    // The list is built once on first use. A command's position here is its index into
    // mTavexCommandNames: for example, vxSrc1Cmd is index 0, and the on-source commands follow
    // right after vxSrcMediaCmd.
    static const QList<int> commands = [] {
        QList<int> c;
        for (int i = vxSrc1Cmd; i <= vxSrcMediaCmd; ++i) c << i;
        for (int i = vxOnSrc1Cmd; i <= vxOnSrcMediaCmd; ++i) c << i;
        return c;
    }();
    return commands;
}

} // namespace

// ---- TTouchPanelSettings ----

TTouchPanelSettings::TTouchPanelSettings(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

void TTouchPanelSettings::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    // The hash string is copied as it is, so the copy accepts the same password.
    if (auto* d = qobject_cast<TTouchPanelSettings*>(Dest); d && d != this) d->SetPasswordHash(mPasswordHash);
}

void TTouchPanelSettings::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    // An empty hash is not written; MatchesPasswordHash treats an empty hash as no password.
    if (!mPasswordHash.isEmpty()) AddXMLTextElement(Element, TagPasswordHash, mPasswordHash);
}

void TTouchPanelSettings::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    if (NameIs(Child.name(), TagPasswordHash)) mPasswordHash = GetElementText(Child);
}

// An empty password gives an empty hash, meaning no password. Otherwise a fresh random salt and
// PasswordIterations go into the text, so the same password hashes differently each time and
// verification reads its parameters back from the string.
QString TTouchPanelSettings::CreatePasswordHash(const QString& Password) {
    if (Password.isEmpty()) return {};
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // SaltBytes / 4 gives four 32-bit words, which fill the 16 bytes; SaltBytes must stay a
    // multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), SaltBytes / 4);
    const QByteArray key = DeriveKey(Password, salt, PasswordIterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(HashScheme)
        .arg(PasswordIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool TTouchPanelSettings::MatchesPasswordHash(const QString& Password, const QString& Stored) {
    // With no stored hash, only an empty password matches.
    if (Stored.isEmpty()) return Password.isEmpty();
    const QStringList parts = Stored.split(QLatin1Char('$'));
    // Exactly four $-separated parts are needed; Base64 never contains $, so the salt and key
    // cannot split further.
    if (parts.size() != 4 || parts[0] != HashScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A stored text names its own cost; absurd ones are refused rather than run.
    if (!ok || iterations < 1 || iterations > 10'000'000) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
    // A key of any length other than 32 bytes is refused before any derivation, since DeriveKey
    // always yields 32 bytes.
    if (salt.isEmpty() || key.size() != KeyBytes) return false;
    return ConstantTimeEqual(DeriveKey(Password, salt, iterations), key);
}

// ---- TKeypadSettings ----

TKeypadSettings::TKeypadSettings(TZDMObject* Owner)
    : TTouchPanelSettings(Owner), mBrightness(DimLimits[2]), mDimBrightness(DimLimits[5]), mDimTime(DimLimits[8]) {
    // The list starts with ProgrammedActionCount empty references, and SetProgrammedActions keeps
    // it at that length.
    for (int i = 0; i < ProgrammedActionCount; ++i) mProgrammedActions << TStoredRef();
}

// Indexes 0 to 8 read the table above, so GetDimLimits(8) is the default dim time, 30; any other
// index gives 0.
uint16_t TKeypadSettings::GetDimLimits(int Index) {
    return Index >= 0 && Index < int(DimLimits.size()) ? DimLimits[size_t(Index)] : 0;
}

void TKeypadSettings::AssignTo(QObject* Dest) const {
    TTouchPanelSettings::AssignTo(Dest);
    auto* d = qobject_cast<TKeypadSettings*>(Dest);
    if (!d || d == this) return;
    // One update scope surrounds all the setters, and each setter applies its own clamp again.
    TUpdateScope scope(d);
    d->SetBrightness(mBrightness);
    d->SetDimBrightness(mDimBrightness);
    d->SetDimTime(mDimTime);
    d->SetSerialDevice(mSerialDevice);
    d->SetBusID(mBusID);
    // Each referenced action goes through d->GetLocalCopyAs rather than being assigned as the
    // source's pointer.
    d->SetOnDimAction(d->GetLocalCopyAs(GetOnDimAction()));
    for (int i = 0; i < ProgrammedActionCount; ++i)
        d->SetProgrammedAction(i, d->GetLocalCopyAs(GetProgrammedAction(i)));
}

void TKeypadSettings::Save(pugi::xml_node Element) const {
    TTouchPanelSettings::Save(Element);
    AddXMLTextElement(Element, TagBrightness, mBrightness);
    AddXMLTextElement(Element, TagDimBrightness, mDimBrightness);
    AddXMLTextElement(Element, TagDimTime, mDimTime);
    AddXMLTextElement(Element, TagSerialDevice, mSerialDevice);
    AddXMLTextElement(Element, TagBusID, mBusID);
    SaveReference(Element, TagOnDimAction, mOnDimAction);
    // Only set actions are written, each with its slot in the index attribute, so empty slots keep
    // their positions on load.
    for (int i = 0; i < ProgrammedActionCount; ++i) {
        const TTouchPanelStoredObject* action = GetProgrammedAction(i);
        if (!action) continue;
        pugi::xml_node e = AddXMLDOMElement(Element, TagProgrammedAction);
        SetXMLAttribute(e, AttrIndex, QString::number(i));
        SetElementText(e, action->GetGUIDString());
    }
}

void TKeypadSettings::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelSettings::LoadElement(Child, References);
    const char* tag = Child.name();
    // Plain values are assigned directly, with the limits handed to panelxml::ReadInt, rather than
    // going through the setters. References only register their GUID with an index for
    // SetReference.
    if (NameIs(tag, TagBrightness))
        mBrightness = panelxml::ReadInt(Child, DimLimits[0], DimLimits[1]);
    else if (NameIs(tag, TagDimBrightness))
        mDimBrightness = panelxml::ReadInt(Child, DimLimits[3], DimLimits[4]);
    else if (NameIs(tag, TagDimTime))
        mDimTime = panelxml::ReadInt(Child, DimLimits[6], DimLimits[7]);
    else if (NameIs(tag, TagSerialDevice))
        mSerialDevice = panelxml::ReadInt(Child, 0, sdDisable);
    else if (NameIs(tag, TagBusID))
        mBusID = panelxml::ReadInt(Child, 1, 7);
    else if (NameIs(tag, TagOnDimAction))
        AddReference(References, GetElementTextUtf8(Child), RefOnDim);
    else if (NameIs(tag, TagProgrammedAction)) {
        // Slot i registers as RefProgrammed + i, so slot 5 becomes index 6. The attribute is read
        // within 0 to ProgrammedActionCount - 1.
        const int index = panelxml::ReadIntAttribute(Child, AttrIndex, 0, ProgrammedActionCount - 1);
        AddReference(References, GetElementTextUtf8(Child), RefProgrammed + index);
    }
}

void TKeypadSettings::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelSettings::SetReference(Object, Index);
    // Index 0 is the dim action, and 1 up to ProgrammedActionCount are the programmed slots.
    // Higher indexes belong to subclasses and are ignored here.
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Object);
    if (Index == RefOnDim)
        SetOnDimAction(stored);
    else if (Index >= RefProgrammed && Index < RefProgrammed + ProgrammedActionCount)
        SetProgrammedAction(Index - RefProgrammed, stored);
}

void TKeypadSettings::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelSettings::ReplaceReferencedObject(Original, New);
    // A null Original would match the dim action and every empty slot, so the method returns
    // before comparing.
    if (!Original) return;
    auto* replacement = qobject_cast<TTouchPanelStoredObject*>(New);
    if (GetOnDimAction() == Original) SetOnDimAction(replacement);
    for (int i = 0; i < ProgrammedActionCount; ++i)
        if (GetProgrammedAction(i) == Original) SetProgrammedAction(i, replacement);
}

void TKeypadSettings::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                           TTreeList* TreeList, int& Count) const {
    TTouchPanelSettings::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetOnDimAction(), aObject, Visited, TreeList, Count);
    for (const TStoredRef& action : mProgrammedActions)
        CountLink(action.Get(), aObject, Visited, TreeList, Count);
}

void TKeypadSettings::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelSettings::LoadReferencedChildObjects(List);
    LoadLink(GetOnDimAction(), List);
    for (const TStoredRef& action : mProgrammedActions)
        LoadLink(action.Get(), List);
}

void TKeypadSettings::SetBrightness(int Value) {
    // Clamped to 5-100, so 2 becomes 5 and 150 becomes 100.
    SetRecorded(mBrightness, std::clamp(Value, int(DimLimits[0]), int(DimLimits[1])), "Brightness");
}

void TKeypadSettings::SetDimBrightness(int Value) {
    SetRecorded(mDimBrightness, std::clamp(Value, int(DimLimits[3]), int(DimLimits[4])), "DimBrightness");
}

void TKeypadSettings::SetDimTime(int Value) {
    // Clamped to 10-999, so 5 becomes 10.
    SetRecorded(mDimTime, std::clamp(Value, int(DimLimits[6]), int(DimLimits[7])), "DimTime");
}

void TKeypadSettings::SetSerialDevice(int Value) {
    SetRecorded(mSerialDevice, std::clamp(Value, 0, int(sdDisable)), "SerialDevice");
}

void TKeypadSettings::SetBusID(int Value) {
    // Bus IDs run from 1 to 7, so 0 becomes 1 and 9 becomes 7.
    SetRecorded(mBusID, std::clamp(Value, 1, 7), "BusID");
}

TTouchPanelStoredObject* TKeypadSettings::GetProgrammedAction(int Index) const {
    // The bounds come from the list itself, so an out-of-range index gives nullptr.
    return Index >= 0 && Index < mProgrammedActions.size() ? mProgrammedActions[Index].Get() : nullptr;
}

void TKeypadSettings::SetProgrammedAction(int Index, TTouchPanelStoredObject* Value) {
    if (Index < 0 || Index >= ProgrammedActionCount) return;
    // Copies the whole list and replaces one slot, so the change goes through SetRecorded as one
    // ProgrammedActions value. An out-of-range index changes nothing.
    TStoredRefList actions = mProgrammedActions;
    actions[Index] = TStoredRef(Value);
    SetProgrammedActions(actions);
}

void TKeypadSettings::SetProgrammedActions(const TStoredRefList& Value) {
    // Any list is cut or padded to exactly ProgrammedActionCount: a longer list loses its tail,
    // and a shorter one gains empty references.
    TStoredRefList actions = Value.mid(0, ProgrammedActionCount);
    while (actions.size() < ProgrammedActionCount) actions << TStoredRef();
    SetRecorded(mProgrammedActions, actions, "ProgrammedActions");
}

// Block: brightness, dimmed brightness (bytes), dim time (word), serial
// device, bus ID (bytes), the dim action and the 32 programmed actions
// (object IDs), then each class's own fields.

TBinData TKeypadSettings::GetData() const {
    TBinData data;
    // The casts narrow to the wire widths; the clamp limits keep brightness values within a byte
    // and the dim time, at most 999, within a word.
    data.put_byte(uint8_t(mBrightness));
    data.put_byte(uint8_t(mDimBrightness));
    data.put_word(uint16_t(mDimTime));
    data.put_byte(uint8_t(mSerialDevice));
    data.put_byte(uint8_t(mBusID));
    data.put_object(GetOnDimAction());
    for (int i = 0; i < ProgrammedActionCount; ++i) data.put_object(GetProgrammedAction(i));
    // Subclass fields go last, after the programmed actions, and SetData reads them back from the
    // same place.
    WriteOwnBlock(data);
    return data;
}

void TKeypadSettings::SetData(TBinData& Data) {
    // Reads in exactly GetData's order. Each value passes through its setter and is clamped, so a
    // brightness byte of 0 becomes 5.
    TUpdateScope scope(this);
    SetBrightness(Data.get_byte());
    SetDimBrightness(Data.get_byte());
    SetDimTime(Data.get_word());
    SetSerialDevice(Data.get_byte());
    SetBusID(Data.get_byte());
    // Actions are not read into the list here; Data registers this object with each index, and the
    // objects arrive through SetReference.
    Data.AddReference(this, RefOnDim);
    for (int i = 0; i < ProgrammedActionCount; ++i) Data.AddReference(this, RefProgrammed + i);
    ReadOwnBlock(Data);
}

// These hooks hold subclasses' fields at the end of the block; keypad settings add none.
void TKeypadSettings::WriteOwnBlock(TBinData&) const {}

void TKeypadSettings::ReadOwnBlock(TBinData&) {}

// ---- TPNCSettings ----

namespace {
// These indexes lie past the keypad's programmed slots, so they never collide with them in
// SetReference.
enum { RefStandardSound = 40, RefOnUndim = 41 };
}

TPNCSettings::TPNCSettings(TZDMObject* Owner) : TKeypadSettings(Owner) {}

void TPNCSettings::AssignTo(QObject* Dest) const {
    TKeypadSettings::AssignTo(Dest);
    auto* d = qobject_cast<TPNCSettings*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetRotation(mRotation);
    d->SetStandardButtonSound(d->GetLocalCopyAs(GetStandardButtonSound()));
    d->SetOnUndimAction(d->GetLocalCopyAs(GetOnUndimAction()));
}

void TPNCSettings::Save(pugi::xml_node Element) const {
    TKeypadSettings::Save(Element);
    AddXMLTextElement(Element, TagRotation, int(mRotation));
    SaveReference(Element, TagStandardButtonSound, mStandardButtonSound);
    SaveReference(Element, TagOnUndimAction, mOnUndimAction);
}

void TPNCSettings::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TKeypadSettings::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagRotation))
        SetRotation(panelxml::ReadInt(Child, 0, 3));
    else if (NameIs(tag, TagStandardButtonSound))
        AddReference(References, GetElementTextUtf8(Child), RefStandardSound);
    else if (NameIs(tag, TagOnUndimAction))
        AddReference(References, GetElementTextUtf8(Child), RefOnUndim);
}

void TPNCSettings::SetReference(TTouchPanelObject* Object, int Index) {
    TKeypadSettings::SetReference(Object, Index);
    if (Index == RefStandardSound)
        SetStandardButtonSound(qobject_cast<TTouchPanelSound*>(Object));
    else if (Index == RefOnUndim)
        SetOnUndimAction(qobject_cast<TTouchPanelStoredObject*>(Object));
}

void TPNCSettings::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TKeypadSettings::ReplaceReferencedObject(Original, New);
    if (!Original) return;
    if (GetStandardButtonSound() == Original) SetStandardButtonSound(qobject_cast<TTouchPanelSound*>(New));
    if (GetOnUndimAction() == Original) SetOnUndimAction(qobject_cast<TTouchPanelStoredObject*>(New));
}

void TPNCSettings::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                        TTreeList* TreeList, int& Count) const {
    TKeypadSettings::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetStandardButtonSound(), aObject, Visited, TreeList, Count);
    CountLink(GetOnUndimAction(), aObject, Visited, TreeList, Count);
}

void TPNCSettings::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TKeypadSettings::LoadReferencedChildObjects(List);
    LoadLink(GetStandardButtonSound(), List);
    LoadLink(GetOnUndimAction(), List);
}

void TPNCSettings::WriteOwnBlock(TBinData& Data) const {
    // Writes the rotation byte, then the sound and the undim action, and ReadOwnBlock must read
    // them in this order.
    Data.put_byte(mRotation);
    Data.put_object(GetStandardButtonSound());
    Data.put_object(GetOnUndimAction());
}

void TPNCSettings::ReadOwnBlock(TBinData& Data) {
    // The sound and the undim action are registered with Data rather than read, and they resolve
    // through SetReference under indexes 40 and 41.
    SetRotation(int(Data.get_byte()));
    Data.AddReference(this, RefStandardSound);
    Data.AddReference(this, RefOnUndim);
}

// ---- TPNDSettings ----

namespace {
// Reuses 40 and 41: an object is either TPNCSettings or TPNDSettings, so the two sets of indexes
// never meet in one SetReference.
enum { RefFont = 40, RefBackgroundImage = 41 };
}

TPNDSettings::TPNDSettings(TZDMObject* Owner) : TKeypadSettings(Owner) {
    // Starts with one empty label per labelled command, so the list lines up with
    // LabelledCommands() by position.
    for (int i = 0; i < LabelledCommands().size(); ++i) mTavexCommandNames << QString();
}

void TPNDSettings::AssignTo(QObject* Dest) const {
    TKeypadSettings::AssignTo(Dest);
    auto* d = qobject_cast<TPNDSettings*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetFont(d->GetLocalCopyAs(GetFont()));
    d->SetTextColour(mTextColour);
    d->SetHeaderTextColour(mHeaderTextColour);
    d->SetSelectedTextColour(mSelectedTextColour);
    d->SetSelectedTextBackgroundColour(mSelectedTextBackgroundColour);
    d->SetBackgroundColour(mBackgroundColour);
    d->SetEnableBackgroundImage(mEnableBackgroundImage);
    d->SetBackgroundImage(d->GetLocalCopyAs(GetBackgroundImage()));
    d->SetDefaultZone(mDefaultZone);
    d->SetDefaultZoneType(mDefaultZoneType);
    d->SetEnableIRReceiver(mEnableIRReceiver);
    d->SetTavexCommandNames(mTavexCommandNames);
}

void TPNDSettings::Save(pugi::xml_node Element) const {
    TKeypadSettings::Save(Element);
    SaveReference(Element, TagFont, mFont);
    AddXMLTextElement(Element, TagTextColour, mTextColour);
    AddXMLTextElement(Element, TagHeaderTextColour, mHeaderTextColour);
    AddXMLTextElement(Element, TagSelectedTextColour, mSelectedTextColour);
    AddXMLTextElement(Element, TagSelectedTextBackgroundColour, mSelectedTextBackgroundColour);
    AddXMLTextElement(Element, TagBackgroundColour, mBackgroundColour);
    AddXMLTextElement(Element, TagEnableBackgroundImage, YesNoString[mEnableBackgroundImage]);
    SaveReference(Element, TagBackgroundImage, mBackgroundImage);
    AddXMLTextElement(Element, TagDefaultZone, mDefaultZone);
    AddXMLTextElement(Element, TagDefaultZoneType, int(mDefaultZoneType));
    AddXMLTextElement(Element, TagIRReceiver, YesNoString[mEnableIRReceiver]);
    // Only non-empty labels are written, each keyed by its command number rather than its list
    // position.
    for (int i = 0; i < mTavexCommandNames.size(); ++i) {
        if (mTavexCommandNames[i].isEmpty()) continue;
        pugi::xml_node e = AddXMLDOMElement(Element, TagCommandLabel);
        SetXMLAttribute(e, AttrCommand, QString::number(LabelledCommands()[i]));
        SetElementText(e, mTavexCommandNames[i]);
    }
}

void TPNDSettings::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TKeypadSettings::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagFont))
        AddReference(References, GetElementTextUtf8(Child), RefFont);
    else if (NameIs(tag, TagTextColour))
        mTextColour = panelxml::ReadColour(Child);
    else if (NameIs(tag, TagHeaderTextColour))
        mHeaderTextColour = panelxml::ReadColour(Child);
    else if (NameIs(tag, TagSelectedTextColour))
        mSelectedTextColour = panelxml::ReadColour(Child);
    else if (NameIs(tag, TagSelectedTextBackgroundColour))
        mSelectedTextBackgroundColour = panelxml::ReadColour(Child);
    else if (NameIs(tag, TagBackgroundColour))
        mBackgroundColour = panelxml::ReadColour(Child);
    else if (NameIs(tag, TagEnableBackgroundImage))
        mEnableBackgroundImage = panelxml::ReadBool(Child);
    else if (NameIs(tag, TagBackgroundImage))
        AddReference(References, GetElementTextUtf8(Child), RefBackgroundImage);
    else if (NameIs(tag, TagDefaultZone)) {
        // The range NoZone to 95 is handed to ReadInt; SetDefaultZone, by contrast, maps anything
        // outside 0-95 to NoZone.
        mDefaultZone = panelxml::ReadInt(Child, NoZone, 95);
    } else if (NameIs(tag, TagDefaultZoneType))
        mDefaultZoneType = panelxml::ReadInt(Child, AmpZone, PreampZone) == PreampZone ? PreampZone : AmpZone;
    else if (NameIs(tag, TagIRReceiver))
        mEnableIRReceiver = panelxml::ReadBool(Child);
    else if (NameIs(tag, TagCommandLabel)) {
        const int command = panelxml::ReadIntAttribute(Child, AttrCommand, 0, 255);
        const int index = LabelledCommands().indexOf(command);
        if (index < 0) {
            const int line = XMLElementLine(Child);
            throw EConvertError(QStringLiteral("'%1' is not a valid value for \"%2\" in <%3>%4")
                                    .arg(command)
                                    .arg(QString::fromLatin1(AttrCommand), QString::fromUtf8(tag),
                                         line ? QStringLiteral(" in line %1").arg(line) : QString()));
        }
        // The text is stored as it is, without the trimming and fixed-name check that
        // SetTavexCommandLabel applies.
        mTavexCommandNames[index] = GetElementText(Child);
    }
}

void TPNDSettings::SetReference(TTouchPanelObject* Object, int Index) {
    TKeypadSettings::SetReference(Object, Index);
    if (Index == RefFont)
        SetFont(qobject_cast<TTouchPanelFont*>(Object));
    else if (Index == RefBackgroundImage)
        SetBackgroundImage(qobject_cast<TTouchPanelImage*>(Object));
}

void TPNDSettings::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TKeypadSettings::ReplaceReferencedObject(Original, New);
    if (!Original) return;
    if (GetFont() == Original) SetFont(qobject_cast<TTouchPanelFont*>(New));
    if (GetBackgroundImage() == Original) SetBackgroundImage(qobject_cast<TTouchPanelImage*>(New));
}

void TPNDSettings::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                        TTreeList* TreeList, int& Count) const {
    TKeypadSettings::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetFont(), aObject, Visited, TreeList, Count);
    CountLink(GetBackgroundImage(), aObject, Visited, TreeList, Count);
}

void TPNDSettings::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TKeypadSettings::LoadReferencedChildObjects(List);
    LoadLink(GetFont(), List);
    LoadLink(GetBackgroundImage(), List);
}

void TPNDSettings::SetDefaultZone(int Value) {
    // Example: 95 stays, while 96 or -1 becomes NoZone.
    SetRecorded(mDefaultZone, Value >= 0 && Value <= 95 ? Value : int(NoZone), "DefaultZone");
}

bool TPNDSettings::IsLabelledCommand(int Command) {
    return LabelledCommands().contains(Command);
}

QString TPNDSettings::GetTavexCommandLabel(int Command) const {
    const int index = LabelledCommands().indexOf(Command);
    // A command outside the list gives an empty label.
    return index >= 0 ? mTavexCommandNames.value(index) : QString();
}

void TPNDSettings::SetTavexCommandLabel(int Command, const QString& Label) {
    const int index = LabelledCommands().indexOf(Command);
    if (index < 0) return;
    QStringList names = mTavexCommandNames;
    // The fixed name itself is no label.
    const QString label = Label.trimmed();
    // Example: entering the command's own function name, with spaces around it, stores an empty
    // label, so Save writes no element for it.
    names[index] = label == TavexFunctionName(TTavexCommand(Command)) ? QString() : label;
    SetTavexCommandNames(names);
}

void TPNDSettings::SetTavexCommandNames(const QStringList& Value) {
    // The list is cut or padded to the number of labelled commands, keeping positions aligned with
    // LabelledCommands().
    QStringList names = Value.mid(0, LabelledCommands().size());
    while (names.size() < LabelledCommands().size()) names << QString();
    SetRecorded(mTavexCommandNames, names, "TavexCommandNames");
}

void TPNDSettings::WriteOwnBlock(TBinData& Data) const {
    Data.put_object(GetFont());
    Data.put_RGB(mTextColour);
    Data.put_RGB(mHeaderTextColour);
    Data.put_RGB(mSelectedTextColour);
    Data.put_RGB(mSelectedTextBackgroundColour);
    Data.put_RGB(mBackgroundColour);
    Data.put_byte(mEnableBackgroundImage ? 1 : 0);
    Data.put_object(GetBackgroundImage());
    // Any negative zone is written as 0xFF, and ReadOwnBlock turns 0xFF back into NoZone.
    Data.put_byte(uint8_t(mDefaultZone < 0 ? 0xFF : mDefaultZone));
    Data.put_byte(mDefaultZoneType);
    Data.put_byte(mEnableIRReceiver ? 1 : 0);
    // A string is written for every labelled command, empty ones included, in LabelledCommands()
    // order, so the reader knows how many follow; GetEncoding() supplies the encoding both ways.
    const TTextEncoding encoding = GetEncoding();
    for (int i = 0; i < LabelledCommands().size(); ++i)
        Data.put_string(GetTavexCommandLabel(LabelledCommands()[i]), encoding);
}

void TPNDSettings::ReadOwnBlock(TBinData& Data) {
    Data.AddReference(this, RefFont);
    SetTextColour(Data.get_RGB());
    SetHeaderTextColour(Data.get_RGB());
    SetSelectedTextColour(Data.get_RGB());
    SetSelectedTextBackgroundColour(Data.get_RGB());
    SetBackgroundColour(Data.get_RGB());
    SetEnableBackgroundImage(Data.get_byte() != 0);
    Data.AddReference(this, RefBackgroundImage);
    // 0xFF marks no zone; any other byte goes through SetDefaultZone, so values above 95 become
    // NoZone as well.
    const int zone = Data.get_byte();
    SetDefaultZone(zone == 0xFF ? int(NoZone) : zone);
    SetDefaultZoneType(Data.get_byte());
    SetEnableIRReceiver(Data.get_byte() != 0);
    const TTextEncoding encoding = GetEncoding();
    QStringList names;
    // Reads exactly one string per labelled command, as WriteOwnBlock wrote. The list then goes
    // through SetTavexCommandNames, not the fixed-name check.
    for (int i = 0; i < LabelledCommands().size(); ++i) names << Data.get_string(encoding);
    SetTavexCommandNames(names);
}
