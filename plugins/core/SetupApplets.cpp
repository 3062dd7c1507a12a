/*
 * Implements two alarm set-up applets and a set-up applet. The alarm applets add one preset byte
 * after their base's block and a "preset" element after its XML. The set-up applet keeps a
 * positional list of references to panel fonts. In the block each font entry is an object followed
 * by its name, and in XML it is a "font_object" element with its position and GUID. Both paths use
 * the reference index RefFirstFont plus the position. Every change to the list goes through
 * SetFont, which maps a font to the panel's own copy and reports the update.
 */
#include "plugins/core/SetupApplets.h"

#include "model/Utils.h"
#include "plugins/core/SetupAppProperties.h"

#include <array>

namespace {

const char* const TagPreset = "preset";
const char* const TagFontObject = "font_object";
const char* const AttrIndex = "index";

// Words of a block that stand for an empty font entry.
constexpr uint16_t NoFontName = 0xFFFF;

// The alarm set-up's button functions in their order on the keypad's list.
constexpr std::array<TTavexAlarmCnfgButtonClass, 29> AlarmButtonTable = {
    ButtonClass_Alarm_Enter,      ButtonClass_Alarm_EnableDisable, ButtonClass_Alarm_HourDown,
    ButtonClass_Alarm_HourUp,     ButtonClass_Alarm_MinuteDown,    ButtonClass_Alarm_MinuteUp,
    ButtonClass_Alarm_None,       ButtonClass_Alarm_Sunday,        ButtonClass_Alarm_Monday,
    ButtonClass_Alarm_Tuesday,    ButtonClass_Alarm_Wednesday,     ButtonClass_Alarm_Thursday,
    ButtonClass_Alarm_Friday,     ButtonClass_Alarm_Saturday,      ButtonClass_Alarm_None,
    ButtonClass_Alarm_Preset_1,   ButtonClass_Alarm_Preset_2,      ButtonClass_Alarm_Preset_3,
    ButtonClass_Alarm_Preset_4,   ButtonClass_Alarm_Preset_5,      ButtonClass_Alarm_Preset_6,
    ButtonClass_Alarm_Preset_7,   ButtonClass_Alarm_Preset_8,      ButtonClass_Alarm_Preset_9,
    ButtonClass_Alarm_Preset_10,  ButtonClass_Alarm_Preset_11,     ButtonClass_Alarm_Preset_12,
    ButtonClass_Alarm_Preset_13,  ButtonClass_Alarm_Preset_14,
};

// "preset" of both alarm set-up classes: a text that is no number reads as 0;
// the byte keeps the low 8 bits of larger numbers.
bool LoadPreset(pugi::xml_node Child, uint8_t& Preset) {
    if (!NameIs(Child.name(), TagPreset)) return false;
    // For example, "300" stores 44, and "abc" stores 0.
    Preset = uint8_t(applets::LoadInt(Child, 0));
    return true;
}

} // namespace

// ---- TTavexAlarmConfigApplet ----

TTavexAlarmConfigApplet::TTavexAlarmConfigApplet(TZDMObject* Owner) : TPNCApplet(Owner) {}

TButtonClasses TTavexAlarmConfigApplet::ClassButtonClasses() {
    TButtonClasses classes;
    classes.reserve(int(AlarmButtonTable.size()));
    // Every entry shares TavexAlarmCnfgClassGroup. The list order, including the two None entries,
    // is kept as the table gives it.
    for (TTavexAlarmCnfgButtonClass c : AlarmButtonTable) classes.append(TButtonClass(TavexAlarmCnfgClassGroup, c));
    return classes;
}

const QMetaObject* TTavexAlarmConfigApplet::ClassPropertyFrame() {
    return &TTavexAlarmCnfgFrameAppProperties::staticMetaObject;
}

TBinData TTavexAlarmConfigApplet::GetData() const {
    TBinData data = TPNCApplet::GetData();
    // The preset byte follows the base's data; SetData reads it in the same place and GetSize
    // counts it as the 1 added to the base.
    data.put_byte(mPreset);
    return data;
}

void TTavexAlarmConfigApplet::SetData(TBinData& Data) {
    TPNCApplet::SetData(Data);
    // Read after the base's fields, mirroring GetData.
    SetPreset(Data.get_byte());
}

void TTavexAlarmConfigApplet::AssignTo(QObject* Dest) const {
    TPNCApplet::AssignTo(Dest);
    auto* d = qobject_cast<TTavexAlarmConfigApplet*>(Dest);
    // For a destination of another class, or the applet itself, only the base part is assigned.
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetPreset(mPreset);
}

void TTavexAlarmConfigApplet::Save(pugi::xml_node Element) const {
    TPNCApplet::Save(Element);
    applets::SaveInt(Element, TagPreset, mPreset);
}

void TTavexAlarmConfigApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNCApplet::LoadElement(Child, References);
    // LoadPreset ignores element names other than "preset", leaving them to the base.
    LoadPreset(Child, mPreset);
}

// ---- TTavexAlarmConfigPNDApplet ----

TTavexAlarmConfigPNDApplet::TTavexAlarmConfigPNDApplet(TZDMObject* Owner) : TPNDApplet(Owner) {}

const QMetaObject* TTavexAlarmConfigPNDApplet::ClassPropertyFrame() {
    return &TFrameTavexAlarmCnfgPNDAppProperties::staticMetaObject;
}

TBinData TTavexAlarmConfigPNDApplet::GetData() const {
    TBinData data = TPNDApplet::GetData();
    data.put_byte(mPreset);
    return data;
}

void TTavexAlarmConfigPNDApplet::SetData(TBinData& Data) {
    TPNDApplet::SetData(Data);
    SetPreset(Data.get_byte());
}

void TTavexAlarmConfigPNDApplet::AssignTo(QObject* Dest) const {
    TPNDApplet::AssignTo(Dest);
    auto* d = qobject_cast<TTavexAlarmConfigPNDApplet*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetPreset(mPreset);
}

void TTavexAlarmConfigPNDApplet::Save(pugi::xml_node Element) const {
    TPNDApplet::Save(Element);
    applets::SaveInt(Element, TagPreset, mPreset);
}

void TTavexAlarmConfigPNDApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNDApplet::LoadElement(Child, References);
    LoadPreset(Child, mPreset);
}

// ---- TTavexSetupPNDApplet ----

TTavexSetupPNDApplet::TTavexSetupPNDApplet(TZDMObject* Owner) : TPNDApplet(Owner), mFonts(false, this) {}

const QMetaObject* TTavexSetupPNDApplet::ClassPropertyFrame() {
    return &TFrameTavexSetupPNDAppProperties::staticMetaObject;
}

TTouchPanelFont* TTavexSetupPNDApplet::GetFont(int Index) const {
    TZDMObject* entry = mFonts.Get(Index);
    if (!entry) return nullptr;
    // A list entry that is not a font throws EConvertError instead of reading as empty.
    if (auto* font = qobject_cast<TTouchPanelFont*>(entry)) return font;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TTouchPanelFont")
                            .arg(QString::fromLatin1(entry->metaObject()->className())));
}

void TTavexSetupPNDApplet::SetFont(int Index, TTouchPanelFont* Font) {
    // The check comes before any change: index 254 is accepted and makes 255 entries, the most a
    // count byte can hold; 255 is refused.
    if (Index > MaxFontIndex)
        throw EUserError(QStringLiteral("A set-up applet holds at most %1 fonts.").arg(MaxFonts));
    // The entry holds the panel's own copy of Font, as every reference does.
    if (Font) Font = GetLocalCopyAs(Font);
    // Growing first makes Index a valid position for Put and Delete.
    if (Index >= mFonts.Count()) mFonts.SetCount(Index + 1);
    // Giving the entry's current font changes no entry, but Updated still reports.
    if (mFonts.Get(Index) != Font) {
        if (Font)
            mFonts.Put(Index, Font);
        else
            mFonts.Delete(Index);
    }
    Updated();
}

bool TTavexSetupPNDApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                                  uint8_t FirmwareTypeCode) const {
    // Major times 256 plus minor: 1.0 gives 256 and is refused, 1.1 gives 257 and 2.0 gives 512,
    // and both are accepted.
    return TPNDApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor < 257;
}

QByteArray TTavexSetupPNDApplet::NameBytes(const TTouchPanelFont* Font) const {
    return TBinData::EncodeText(Font->GetName(), GetEncoding());
}

int TTavexSetupPNDApplet::GetSize() const {
    // One byte counts the entries, and each entry adds 4 bytes for its object and length word,
    // plus its name bytes: a font with a 5-byte name adds 9.
    int size = TPNDApplet::GetSize() + 1;
    for (int i = 0; i < GetFontCount(); ++i) {
        size += 4;
        if (const TTouchPanelFont* font = GetFont(i)) size += int(NameBytes(font).size());
    }
    return size;
}

TBinData TTavexSetupPNDApplet::GetData() const {
    TBinData data = TPNDApplet::GetData();
    // The count fits in a byte because SetFont never lets the list pass MaxFonts, which is 255.
    data.put_byte(uint8_t(GetFontCount()));
    for (int i = 0; i < GetFontCount(); ++i) {
        const TTouchPanelFont* font = GetFont(i);
        data.put_object(font);
        if (!font) {
            // An empty entry writes no object and then the length word $FFFF, with no name bytes,
            // which SetData skips without a seek.
            data.put_word(NoFontName);
            continue;
        }
        // The length counts the encoded bytes, so that a name is never cut inside a character.
        const QByteArray name = NameBytes(font);
        data.put_word(uint16_t(name.size()));
        // The byte count from NameBytes is passed as the limit, so put_string writes exactly what
        // GetSize counted.
        data.put_string(font->GetName(), GetEncoding(), int(name.size()));
    }
    return data;
}

void TTavexSetupPNDApplet::SetData(TBinData& Data) {
    TPNDApplet::SetData(Data);
    const int count = Data.get_byte();
    for (int i = 0; i < count; ++i) {
        // Each entry's object becomes reference RefFirstFont + i, filling entry i once it
        // resolves. The name bytes are skipped, not read.
        Data.AddReference(this, RefFirstFont + i, false, false);
        const uint16_t length = Data.get_word();
        if (length != NoFontName) Data.Seek(Data.Position() + length);
    }
}

void TTavexSetupPNDApplet::AssignTo(QObject* Dest) const {
    TPNDApplet::AssignTo(Dest);
    auto* d = qobject_cast<TTavexSetupPNDApplet*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    // Clearing first keeps Dest from keeping old entries beyond this applet's count.
    d->mFonts.Clear();
    // SetFont gives Dest its own panel's copies of the fonts.
    for (int i = 0; i < GetFontCount(); ++i) d->SetFont(i, GetFont(i));
}

void TTavexSetupPNDApplet::Save(pugi::xml_node Element) const {
    TPNDApplet::Save(Element);
    for (int i = 0; i < GetFontCount(); ++i) {
        const TTouchPanelFont* font = GetFont(i);
        // Empty entries write no element. Because each element carries its index, the fonts after
        // a gap keep their positions on reload.
        if (!font) continue;
        pugi::xml_node child = Element.append_child(TagFontObject);
        SetXMLAttribute(child, AttrIndex, QString::number(i));
        SetElementText(child, font->GetGUIDString());
    }
}

void TTavexSetupPNDApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNDApplet::LoadElement(Child, References);
    // Other element names are left to the base.
    if (!NameIs(Child.name(), TagFontObject)) return;
    const QString text = GetXMLAttribute(Child, AttrIndex);
    int index = 0;
    // The index sizes the list when the reference resolves, and the block counts entries in a byte.
    if (!TryStrToInt(text, index) || index < 0 || index > MaxFontIndex)
        throw EConvertError(
            QStringLiteral("The element \"font_object\" has the index '%1', which is not a valid font position")
                .arg(text));
    // Index 2, for example, becomes reference 202.
    applets::LoadReference(Child, References, RefFirstFont + index);
}

void TTavexSetupPNDApplet::SetReference(TTouchPanelObject* Object, int Index) {
    TPNDApplet::SetReference(Object, Index);
    // Indexes below RefFirstFont belong to the base, and objects that are not fonts are ignored.
    if (Index < RefFirstFont) return;
    if (auto* font = qobject_cast<TTouchPanelFont*>(Object)) SetFont(Index - RefFirstFont, font);
}

void TTavexSetupPNDApplet::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TPNDApplet::ReplaceReferencedObject(Original, New);
    if (!Original) return;
    // Walking backwards matters because SetFont with none deletes an entry and moves the later
    // ones up; the positions not yet visited stay valid.
    for (int i = mFonts.Count() - 1; i >= 0; --i) {
        if (mFonts.Get(i) != Original) continue;
        auto* replacement = qobject_cast<TTouchPanelFont*>(New);
        // A replacement of another class throws before this entry changes, but entries at higher
        // positions may already have been replaced.
        if (New && !replacement)
            throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TTouchPanelFont")
                                    .arg(QString::fromLatin1(New->metaObject()->className())));
        // A New of none deletes the entry.
        SetFont(i, replacement);
    }
}

void TTavexSetupPNDApplet::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                TTreeList* TreeList, int& Count) const {
    TPNDApplet::CountChildReferences(aObject, Visited, TreeList, Count);
    // Every entry is passed, including empty ones as none.
    for (int i = 0; i < GetFontCount(); ++i) CountLink(GetFont(i), aObject, Visited, TreeList, Count);
}

void TTavexSetupPNDApplet::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TPNDApplet::LoadReferencedChildObjects(List);
    for (int i = 0; i < GetFontCount(); ++i) LoadLink(GetFont(i), List);
}

TZDMObjectList* TTavexSetupPNDApplet::GetChildList(const TZDMObject* Child) const {
    // Any font child maps to mFonts, whether or not it is in the list.
    if (qobject_cast<const TTouchPanelFont*>(Child)) return const_cast<TZDMObjectList*>(&mFonts);
    return TPNDApplet::GetChildList(Child);
}

void TTavexSetupPNDApplet::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TPNDApplet::ForEachChildList(Visit);
    // The font list is visited after the base's lists.
    Visit(const_cast<TZDMObjectList*>(&mFonts));
}

// ---- TTavexSimpleSetupPNDApplet ----

TTavexSimpleSetupPNDApplet::TTavexSimpleSetupPNDApplet(TZDMObject* Owner) : TTavexSetupPNDApplet(Owner) {}
