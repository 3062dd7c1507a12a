/*
 * Gives TButtonClass, a group and class ID with an optional client class, its comparisons, its
 * numeric and XML forms, and a text form for lists. The two device codings share EncodeDeviceCode
 * and DecodeDeviceCode over kCodeRanges: the base group's IDs are written as they are, and other
 * groups' IDs are offset into their range. The text form stores a small key for each client class,
 * handed out by a process-wide registry under a mutex. Text from ButtonClassesToData therefore
 * reads back with its client classes through ButtonClassesFromData only within the same run.
 */
#include "model/ButtonClasses.h"

#include "model/CommandValues.h"
#include "model/XMLHelpers.h"

#include <QMutex>
#include <QMutexLocker>
#include <vector>

namespace {

// Indexed by TButtonClassGroup.
const TButtonClassCodeRange kCodeRanges[ButtonClassGroupCount] = {
    {0, 99},        // TavexClassGroup
    {-1, -1},       // TransportClassGroup
    {-1, -1},       // NumericClassGroup
    {-1, -1},       // CursorClassGroup
    {-1, -1},       // SystemClassGroup
    {100, 113},     // iPortClassGroup
    {200, 228},     // DorodavTunerClassGroup
    {300, 367},     // DorodavReceiverClassGroup
    {400, 450},     // dummy_group_1
    {500, 550},     // dummy_group_2
    {600, 627},     // DorodavDVDPlayerClassGroup
    {700, 702},     // ClockClassGroup
    {800, 802},     // VantageLightingClassGroup
    {900, 909},     // DLOClassGroup
    {1000, 1013},   // AutonomicClassGroup
    {1100, 1113},   // VantageDMMClassGroup
    {1200, 1227},   // T204RDSTunerClassGroup
    {1300, 1324},   // ReQuestClassGroup
    {1400, 1426},   // TavexAlarmCnfgClassGroup
    {1500, 1524},   // CBusLightingClassGroup
    {0, 107},       // VX620MVGUIClassGroup
    {250, 263},     // ZoneLinkClassGroup
    {200, 221},     // ZoneNameClassGroup
    {700, 705},     // VX620MVClockClassGroup
    {300, 311},     // VX620MVAlarmClassGroup
    {400, 409},     // DNDClassGroup
    {500, 512},     // PresetZonesClassGroup
    {1600, 1604},   // LuxomLightingClassGroup
    {10000, 10099}, // GenericAppletClassGroup
    {600, 605},     // NetworkSettingsClassGroup
    {800, 809},     // USBNavigationClassGroup
};

// Pairs of classes that perform the same function (first, second).
const std::pair<TButtonClass, TButtonClass>& SimilarPair(int i) {
    // Each pair is one-way: Similar matches only when this equals first and other equals second.
    // The first four pair Standby, Mute, Vol Up and Vol Down of group 0 with group 4, and the last
    // pairs the two Enter classes.
    static const std::pair<TButtonClass, TButtonClass> pairs[] = {
        {{TavexClassGroup, 1}, {SystemClassGroup, 1}},    {{TavexClassGroup, 2}, {SystemClassGroup, 2}},
        {{TavexClassGroup, 3}, {SystemClassGroup, 3}},    {{TavexClassGroup, 4}, {SystemClassGroup, 4}},
        {{NumericClassGroup, 12}, {CursorClassGroup, 5}},
    };
    // i is not checked and must stay below kSimilarPairCount.
    return pairs[i];
}
// Must equal the length of the pairs array, which is kept in step by hand.
constexpr int kSimilarPairCount = 5;

// Device code of a class: the base group's classes code as their ID up to
// `limit`, the groups of `groups` from their code range.
uint16_t EncodeDeviceCode(const TButtonClass& bc, TButtonClassGroup baseGroup) {
    // Class 0 codes as 0 in every group, so "(none)" never takes a range offset.
    if (bc.ClassID == 0) return 0;
    if (bc.Group == baseGroup) return bc.ClassID;
    // A generic group, or a group past the table, has no device code and gives 0, the same as
    // "(none)".
    if (GenericClassGroups.Contains(bc.Group) || bc.Group >= ButtonClassGroupCount) return 0;
    // IDs start at 1 while a range starts at its first code, hence the - 1. For example, group 5
    // class 3 codes as 100 + 3 - 1 = 102.
    return uint16_t(kCodeRanges[bc.Group].first + bc.ClassID - 1);
}

TButtonClass DecodeDeviceCode(uint16_t value, TButtonClassGroup baseGroup, int limit,
                              const TButtonClassSet& groups) {
    TButtonClass bc(baseGroup, 0);
    // Values up to the limit are the base group's own IDs: with a limit of 99, the value 42 gives
    // base-group class 42.
    if (value <= limit) {
        bc.ClassID = uint8_t(value);
        return bc;
    }
    // Ranges overlap, for example 200 to 228 and 200 to 221. So only groups in `groups` are tried,
    // in index order, and the first range that holds the value wins.
    for (int g = 0; g < ButtonClassGroupCount; ++g) {
        if (!groups.Contains(g)) continue;
        const TButtonClassCodeRange& r = kCodeRanges[g];
        if (r.first <= value && value <= r.last) {
            // SetGroup stores the dummy groups as DorodavReceiverClassGroup. If dummy_group_1 is
            // in the set, 410 decodes as a receiver class with ID 11.
            bc.SetGroup(TButtonClassGroup(g));
            // For example, 305 in the range 300 to 367 gives ID 305 - 300 + 1 = 6.
            bc.ClassID = uint8_t(value - r.first + 1);
            break;
        }
    }
    // A value that falls in no tried range comes back as the base group's class 0.
    return bc;
}

// Client classes seen by ButtonClassesToData, so that the text can name them
// by a small number; only ever grows, lives for the run.
QMutex gClientClassMutex;
// A class's key is its index plus one. Entries are never removed, so a key keeps naming the same
// class for the rest of the process.
std::vector<TZDMObjectClass> gClientClasses;

// Null maps to key 0. A class not yet seen is appended and gets the new size as its key, after a
// linear search of the list.
uint64_t ClientClassKey(TZDMObjectClass cls) {
    if (!cls) return 0;
    QMutexLocker lock(&gClientClassMutex);
    for (size_t i = 0; i < gClientClasses.size(); ++i)
        if (gClientClasses[i] == cls) return i + 1;
    gClientClasses.push_back(cls);
    return gClientClasses.size();
}

TZDMObjectClass ClientClassFromKey(uint64_t key) {
    QMutexLocker lock(&gClientClassMutex);
    // Key 0, and any key never handed out, gives null.
    return key >= 1 && key <= gClientClasses.size() ? gClientClasses[key - 1] : nullptr;
}

} // namespace

// Goes through SetGroup so that a dummy group is stored as the receiver group.
TButtonClass::TButtonClass(TButtonClassGroup group, uint8_t classID) : ClassID(classID) {
    SetGroup(group);
}

// Sets the applet group directly, without SetGroup. Names then come from the client class.
TButtonClass::TButtonClass(TZDMObjectClass clientClass, uint8_t classID)
    : Group(GenericAppletClassGroup), ClassID(classID), ClientClass(clientClass) {}

TButtonClass TButtonClass::CreateOrdValue(uint32_t value) {
    TButtonClass bc;
    bc.SetOrdValue(value);
    return bc;
}

TButtonClass TButtonClass::CreateOrdValuePNC(uint16_t value) {
    TButtonClass bc;
    bc.SetOrdValuePNC(value);
    return bc;
}

TButtonClass TButtonClass::CreateOrdValueVX620MV(uint16_t value) {
    TButtonClass bc;
    bc.SetOrdValueVX620MV(value);
    return bc;
}

// This is the only remapping: every value other than the two dummy groups, valid or not, is stored
// as given.
void TButtonClass::SetGroup(TButtonClassGroup group) {
    Group = (group == dummy_group_1 || group == dummy_group_2) ? DorodavReceiverClassGroup : group;
}

bool TButtonClass::Equal(const TButtonClass& other) const {
    return Group == other.Group && ClassID == other.ClassID && ClientClass == other.ClientClass;
}

bool TButtonClass::Similar(const TButtonClass& other) const {
    for (int i = 0; i < kSimilarPairCount; ++i) {
        const auto& pair = SimilarPair(i);
        if (Equal(pair.first) && other.Equal(pair.second)) return true;
    }
    return false;
}

// Unlike Similar, this is symmetric: group 0 class 1 and group 4 class 1 are equivalent in either
// order.
bool TButtonClass::Equivalent(const TButtonClass& other) const {
    return Equal(other) || Similar(other) || other.Similar(*this);
}

// The group goes in the high part and the class ID in the low: group 5, class 3 gives 5 * 65536 +
// 3 = 327683. The client class is not part of the value.
uint32_t TButtonClass::GetOrdValue() const {
    return uint32_t(Group) * 65536 + ClassID;
}

void TButtonClass::SetOrdValue(uint32_t value) {
    // Only the low 8 bits of the group part are kept, and bits 8 to 15 of the value are ignored.
    // For example, 327683 gives group 5, class 3 again.
    SetGroup(TButtonClassGroup(uint8_t(value / 65536)));
    ClassID = uint8_t(value % 256);
    // Clears the client class, so an applet class does not survive a round trip through this
    // value.
    ClientClass = nullptr;
}

uint16_t TButtonClass::GetOrdValuePNC() const {
    return EncodeDeviceCode(*this, TavexClassGroup);
}

// Values 0 to 99 are TavexClassGroup IDs. Higher values are looked up in the ranges of
// PNCAppletClassGroups.
void TButtonClass::SetOrdValuePNC(uint16_t value) {
    *this = DecodeDeviceCode(value, TavexClassGroup, 99, PNCAppletClassGroups);
}

uint16_t TButtonClass::GetOrdValueVX620MV() const {
    return EncodeDeviceCode(*this, VX620MVGUIClassGroup);
}

// Decodes as the PNC form does, with VX620MVGUIClassGroup as the base and its last ID, 107, as the
// limit.
void TButtonClass::SetOrdValueVX620MV(uint16_t value) {
    *this = DecodeDeviceCode(value, VX620MVGUIClassGroup, 107, VX620MVAppletClassGroups);
}

QString TButtonClass::GetGroupName() const {
    // An applet class without a client class shows a placeholder rather than an empty name.
    if (Group == GenericAppletClassGroup)
        return ClientClass ? ClientClass->GetClassName() : QStringLiteral("<class undefined>");
    return GetButtonClassGroupName(Group);
}

QString TButtonClass::GetShortName() const {
    if (Group == GenericAppletClassGroup)
        return ClientClass ? ClientClass->GetFunctionName(ClassID) : QString();
    return GetButtonClassShortName(Group, ClassID);
}

QString TButtonClass::GetName() const {
    // ID 0 reads as "(None)" in every group, without looking at the group.
    if (ClassID == 0) return QStringLiteral("(None)");
    // For example, group 4 class 2 gives "System / Mute".
    return GetGroupName() + QStringLiteral(" / ") + GetShortName();
}

TButtonClass TButtonClass::Create(const pugi::xml_node& element) {
    TButtonClass bc;
    // When both attributes are present, applet_class takes precedence and group is not read.
    if (pugi::xml_attribute appletClass = element.attribute("applet_class")) {
        bc.Group = GenericAppletClassGroup;
        bc.ClientClass = GetZDMObjectClass(QString::fromUtf8(appletClass.value()));
    } else if (pugi::xml_attribute group = element.attribute("group")) {
        // A refusal says where the value stands, as the panel readers' do.
        try {
            // The group is read strictly within 0 to ButtonClassGroupCount - 1 and then passed
            // through SetGroup, so a saved dummy group loads as the receiver group.
            bc.SetGroup(TButtonClassGroup(
                ReadXmlIntegerStrictUtf8(group.value(), 0, ButtonClassGroupCount - 1, "group")));
        } catch (EConvertError& e) {
            // Records where the bad value stands, then rethrows for the caller to handle.
            AddXMLValuePlace(e, element, "group");
            throw;
        }
    }
    try {
        // The class ID comes from the element's text, with the bounds 0 and 255 that fit uint8_t.
        bc.ClassID = uint8_t(ReadXmlIntegerUtf8(GetElementTextUtf8(element), 0, 0, 255, "class"));
    } catch (EConvertError& e) {
        AddXMLValuePlace(e, element, "class");
        throw;
    }
    return bc;
}

void TButtonClass::Save(pugi::xml_node parentElement) const {
    pugi::xml_node element = AddXMLDOMElement(parentElement, QStringLiteral("class"));
    // A client class is written as its GUID text and the group is then left out, which Create
    // reads back as the applet group.
    if (ClientClass)
        SetXMLAttribute(element, "applet_class", GUIDToString(ClientClass->GetClassGUID()));
    else
        SetXMLAttribute(element, "group", QString::number(Group));
    SetElementText(element, QString::number(ClassID));
}

TButtonClassCodeRange GetButtonClassCodeRange(TButtonClassGroup group) {
    // Groups past the table give {-1, -1}, the same marker used for groups that have no codes.
    return group < ButtonClassGroupCount ? kCodeRanges[group] : TButtonClassCodeRange{-1, -1};
}

TButtonClasses GetButtonClassSequence(TButtonClassGroup group, uint8_t first, uint8_t last) {
    TButtonClasses result;
    // The counter is an int so that a last of 255 ends the loop, where a uint8_t counter would
    // wrap to 0 and never stop. If first is greater than last, the list is empty.
    for (int id = first; id <= last; ++id)
        result.append(TButtonClass(group, uint8_t(id)));
    return result;
}

TButtonClasses GetButtonClassSequence(TZDMObjectClass clientClass, uint8_t first, uint8_t last) {
    TButtonClasses result;
    for (int id = first; id <= last; ++id)
        result.append(TButtonClass(clientClass, uint8_t(id)));
    return result;
}

QString ButtonClassesToData(const TButtonClasses& classes) {
    QString text;
    text.reserve(classes.size() * 16);
    for (const TButtonClass& bc : classes) {
        // Eight bits of group, eight of class ID and 48 of client key: group 4, class 2 with no
        // client gives 0402000000000000.
        uint64_t entry = (uint64_t(bc.Group) << 56) | (uint64_t(bc.ClassID) << 48) |
                         (ClientClassKey(bc.ClientClass) & 0xFFFFFFFFFFFFull);
        text += QStringLiteral("%1").arg(entry, 16, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

TButtonClasses ButtonClassesFromData(const QString& data) {
    TButtonClasses result;
    // Only whole 16-character chunks are read, and any trailing characters are ignored.
    for (qsizetype pos = 0; pos + 16 <= data.size(); pos += 16) {
        bool ok = false;
        uint64_t entry = data.mid(pos, 16).toULongLong(&ok, 16);
        // A chunk that is not valid hex becomes class 0 of group 0 with no client.
        if (!ok) entry = 0;
        TButtonClass bc;
        // The group is stored directly, not through SetGroup, so it gets no remapping and no range
        // check.
        bc.Group = TButtonClassGroup(entry >> 56);
        bc.ClassID = uint8_t(entry >> 48);
        bc.ClientClass = ClientClassFromKey(entry & 0xFFFFFFFFFFFFull);
        result.append(bc);
    }
    return result;
}
