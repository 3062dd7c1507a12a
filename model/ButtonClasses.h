#pragma once
// Button classes: the function a button or command performs (a group and a
// class ID within it, or a function of an applet class), with the numeric codes
// the devices use, the XML form and the matching of command names to classes.
#include "model/ButtonClassGroups.h"
#include "model/ZDMObject.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <pugixml.hpp>

// A small set of values 0 .. 127 (groups or class IDs), usable in constants.
struct TButtonClassSet {
    uint64_t low = 0;
    uint64_t high = 0;

    constexpr TButtonClassSet() = default;
    constexpr TButtonClassSet(std::initializer_list<int> values) {
        for (int v : values)
            Include(v);
    }
    constexpr TButtonClassSet& Include(int v) {
        if (v >= 0 && v < 64)
            low |= uint64_t(1) << v;
        else if (v >= 64 && v < 128)
            high |= uint64_t(1) << (v - 64);
        return *this;
    }
    constexpr TButtonClassSet& IncludeRange(int first, int last) {
        for (int v = first; v <= last; ++v)
            Include(v);
        return *this;
    }
    constexpr bool Contains(int v) const {
        if (v >= 0 && v < 64) return (low >> v) & 1;
        if (v >= 64 && v < 128) return (high >> (v - 64)) & 1;
        return false;
    }
};

constexpr TButtonClassSet MakeButtonClassSet(std::initializer_list<std::pair<int, int>> ranges) {
    TButtonClassSet set;
    for (auto [first, last] : ranges)
        set.IncludeRange(first, last);
    return set;
}

// The groups matched by command names; they have no numeric device code.
inline constexpr TButtonClassSet GenericClassGroups =
    MakeButtonClassSet({{TransportClassGroup, SystemClassGroup}});
// The groups that can appear in a colour-keypad code.
inline constexpr TButtonClassSet PNCAppletClassGroups = MakeButtonClassSet(
    {{iPortClassGroup, CBusLightingClassGroup}, {LuxomLightingClassGroup, GenericAppletClassGroup}});
// The groups that can appear in a digital-amplifier GUI code.
inline constexpr TButtonClassSet VX620MVAppletClassGroups = MakeButtonClassSet(
    {{ZoneLinkClassGroup, PresetZonesClassGroup}, {NetworkSettingsClassGroup, USBNavigationClassGroup}});
// Tavex class IDs that act on a zone.
inline constexpr TButtonClassSet ZonedTavexButtonClasses =
    MakeButtonClassSet({{1, 12}, {40, 50}, {104, 104}, {106, 107}, {111, 111}, {118, 118}});

struct TButtonClass {
    TButtonClassGroup Group = TavexClassGroup;
    uint8_t ClassID = 0;
    TZDMObjectClass ClientClass = nullptr; // only for GenericAppletClassGroup

    TButtonClass() = default;
    TButtonClass(TButtonClassGroup group, uint8_t classID);
    TButtonClass(TZDMObjectClass clientClass, uint8_t classID);

    static TButtonClass CreateOrdValue(uint32_t value);
    static TButtonClass CreateOrdValuePNC(uint16_t value);
    static TButtonClass CreateOrdValueVX620MV(uint16_t value);
    // From a "class" element: its text is the class ID, its attribute
    // "applet_class" the client class's GUID or "group" the group's ordinal.
    // A malformed GUID, group or ID raises EConvertError.
    static TButtonClass Create(const pugi::xml_node& element);

    // Stores the group; the two dummy groups are stored as the Dorodav receiver group.
    void SetGroup(TButtonClassGroup group);

    bool Equal(const TButtonClass& other) const;
    bool operator==(const TButtonClass& other) const { return Equal(other); }
    bool operator!=(const TButtonClass& other) const { return !Equal(other); }
    // This class is the first and `other` the second member of a pair of
    // classes that perform the same function.
    bool Similar(const TButtonClass& other) const;
    // Equal, or similar in either direction.
    bool Equivalent(const TButtonClass& other) const;

    bool IsNone() const { return ClassID == 0; }
    bool IsGroup(TButtonClassGroup group) const { return !IsNone() && Group == group; }

    // Group * 65536 + ClassID; the client class is not part of it.
    uint32_t GetOrdValue() const;
    void SetOrdValue(uint32_t value);
    // The 16-bit codes of the colour keypad and of the digital amplifier's GUI.
    uint16_t GetOrdValuePNC() const;
    void SetOrdValuePNC(uint16_t value);
    uint16_t GetOrdValueVX620MV() const;
    void SetOrdValueVX620MV(uint16_t value);

    QString GetGroupName() const;
    QString GetShortName() const;
    QString GetName() const;

    // Adds a "class" element to `parentElement`.
    void Save(pugi::xml_node parentElement) const;
};

using TButtonClasses = QVector<TButtonClass>;

// First and last device code of a group (-1 for the generic groups).
struct TButtonClassCodeRange {
    int first;
    int last;
};
TButtonClassCodeRange GetButtonClassCodeRange(TButtonClassGroup group);

// Classes First .. Last of a group (or of an applet class), in order; empty
// when Last is below First.
TButtonClasses GetButtonClassSequence(TButtonClassGroup group, uint8_t first, uint8_t last);
TButtonClasses GetButtonClassSequence(TZDMObjectClass clientClass, uint8_t first, uint8_t last);

// Finds the generic class whose name patterns match a command name (letter
// case ignored); False, and `buttonClass` untouched, when none does.
bool FindButtonClass(const QString& name, TButtonClass& buttonClass);

// Text form of a list that restores it within the running program (undo):
// 16 hexadecimal digits per entry.
QString ButtonClassesToData(const TButtonClasses& classes);
TButtonClasses ButtonClassesFromData(const QString& data);
