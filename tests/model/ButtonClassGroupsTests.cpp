/*
 * Checks the button class group tables against one row per group. Each row's position must equal
 * its group's enumeration value, and its display name and class count must match. ID 0 must read
 * "(none)" in any letter case, and the first ID past each table must give an empty name. A second
 * test samples single class names, including gaps, empty tables and group values with no table,
 * all of which must read as empty strings.
 */
#include "model/ButtonClassGroups.h"

#include <gtest/gtest.h>

namespace {

// One row per group; count is how many IDs the group's table names, so valid IDs run from 0 to
// count - 1 and count itself is the first ID past the end.
struct GroupCase {
    TButtonClassGroup group;
    const char* name;
    int count;
};

// Every group with its display name and the size of its class table.
const GroupCase kGroupCases[] = {
    {TavexClassGroup, "Tavex", 100},
    {TransportClassGroup, "Transport", 11},
    {NumericClassGroup, "Numeric", 19},
    {CursorClassGroup, "Cursor", 11},
    {SystemClassGroup, "System", 12},
    {iPortClassGroup, "iPort", 15},
    {DorodavTunerClassGroup, "Dorodav Tuner", 30},
    {DorodavReceiverClassGroup, "Dorodav Receiver", 69},
    {dummy_group_1, "", 0},
    {dummy_group_2, "", 0},
    {DorodavDVDPlayerClassGroup, "Dorodav DVD Player", 29},
    {ClockClassGroup, "Clock", 4},
    {VantageLightingClassGroup, "Vantage Lighting", 4},
    {DLOClassGroup, "DLO Homedock", 11},
    {AutonomicClassGroup, "Autonomic Media Center", 15},
    {VantageDMMClassGroup, "Vantage DMM", 15},
    {T204RDSTunerClassGroup, "T204RDS Tuner", 29},
    {ReQuestClassGroup, "ReQuest", 26},
    {TavexAlarmCnfgClassGroup, "Tavex Alarm Configuration", 28},
    {CBusLightingClassGroup, "C-Bus Lighting", 26},
    {VX620MVGUIClassGroup, "VX-620MV GUI", 108},
    {ZoneLinkClassGroup, "Zone linking", 15},
    {ZoneNameClassGroup, "Zone name", 23},
    {VX620MVClockClassGroup, "Clock", 7},
    {VX620MVAlarmClassGroup, "Alarm", 13},
    {DNDClassGroup, "DND", 11},
    {PresetZonesClassGroup, "Preset zones", 14},
    {LuxomLightingClassGroup, "Luxom Lighting", 6},
    {GenericAppletClassGroup, "", 0},
    {NetworkSettingsClassGroup, "Network settings", 7},
    {USBNavigationClassGroup, "USB Navigation", 11},
};

TEST(ButtonClassGroups, GroupNamesAndTableSizes) {
    // The table must hold exactly one row per group, so a group added without a row fails here
    // before the loop indexes past kGroupCases.
    ASSERT_EQ(std::size(kGroupCases), size_t(ButtonClassGroupCount));
    for (int i = 0; i < ButtonClassGroupCount; ++i) {
        const GroupCase& c = kGroupCases[i];
        SCOPED_TRACE(c.name);
        // Rows must sit in enumeration order: row 8 is dummy_group_1 because that enumerator's
        // value is 8, and row 28 is GenericAppletClassGroup.
        EXPECT_EQ(int(c.group), i);
        EXPECT_EQ(GetButtonClassGroupName(c.group), QString::fromUtf8(c.name));
        EXPECT_EQ(GetButtonClassNameCount(c.group), c.count);
        // Groups with a count of 0 (both dummy groups and GenericAppletClassGroup) have no table,
        // so the ID checks are skipped for them.
        if (c.count > 0) {
            // ID 0 is the "no class" entry of every group.
            EXPECT_EQ(GetButtonClassShortName(c.group, 0).toLower(), "(none)");
            // Past the table there is no name (and no read beyond it).
            EXPECT_EQ(GetButtonClassShortName(c.group, uint8_t(c.count)), QString());
        }
    }
    // The enumerations' last values line up with the table sizes.
    EXPECT_EQ(ButtonClass_Eject + 1, 11);
    // Each group's last enumerator is one below its table size, e.g. ButtonClass_PrevChannel + 1 =
    // 19 for the numeric group.
    EXPECT_EQ(ButtonClass_PrevChannel + 1, 19);
    EXPECT_EQ(ButtonClass_SourceAux + 1, 12);
    EXPECT_EQ(ButtonClass_DorodavReceiver_NET + 1, 69);
    EXPECT_EQ(ButtonClass_VX620MV_zone_gain_down + 1, 108);
    EXPECT_EQ(ButtonClass_VX620MV_USB_navigation_pause + 1, 11);
}

// IDs pass through uint8_t, so every row stays within 0 to 255. An expected "" marks a gap inside
// a table (numeric ID 13), a group whose table is empty, or a group value that has no table at all
// (31 and 255).
TEST(ButtonClassGroups, ClassNames) {
    struct Case {
        TButtonClassGroup group;
        int id;
        const char* name;
    } cases[] = {
        {TavexClassGroup, 0, "(None)"},
        {TavexClassGroup, 5, "Source 1"},
        {TavexClassGroup, 12, "Source 8"},
        {TavexClassGroup, 18, "Preset 6"},
        {TavexClassGroup, 27, "unused"},
        {TavexClassGroup, 29, "Microphone (with page sound)"},
        {TavexClassGroup, 40, "Source 9"},
        {TavexClassGroup, 50, "Source Media"},
        {TavexClassGroup, 60, "Preset 7"},
        {TavexClassGroup, 67, "Preset 14"},
        {TavexClassGroup, 68, "Show flag 1"},
        {TavexClassGroup, 99, "Show flag 32"},
        {TransportClassGroup, ButtonClass_FF, "Fast forward"},
        {NumericClassGroup, ButtonClass_0, "0"},
        {NumericClassGroup, ButtonClass_10, "10"},
        {NumericClassGroup, ButtonClass_Enter1, "Enter"},
        {NumericClassGroup, 13, ""},
        {NumericClassGroup, ButtonClass_NextChannel, "Channel+"},
        {CursorClassGroup, ButtonClass_Enter2, "Enter"},
        {SystemClassGroup, ButtonClass_VolumeUp, "Vol Up"},
        {iPortClassGroup, ButtonClass_iPort_Menu, "Back"},
        {DorodavTunerClassGroup, ButtonClass_DorodavTuner_Enter, "Enter"},
        {DorodavReceiverClassGroup, 7, "Video1 (VCR/DVR)"},
        {DorodavReceiverClassGroup, 49, "9"},
        {DorodavReceiverClassGroup, 68, "NET"},
        {DorodavDVDPlayerClassGroup, 24, "+10"},
        {ClockClassGroup, 1, "Mode select"},
        {T204RDSTunerClassGroup, 28, "Tune Down"},
        {ReQuestClassGroup, 25, "Stop"},
        {TavexAlarmCnfgClassGroup, 20, "Preset 7"},
        {CBusLightingClassGroup, 25, "Scene 10 off"},
        {VX620MVGUIClassGroup, 73, "Show zone name + \"Settings\""},
        {VX620MVGUIClassGroup, 103, "Party Mode Toggle"},
        {VX620MVGUIClassGroup, 107, "Zone gain down"},
        {ZoneLinkClassGroup, 14, "z + 8"},
        {ZoneNameClassGroup, 14, "@"},
        {ZoneNameClassGroup, 17, "\\"},
        {VX620MVClockClassGroup, 6, "Enable time server"},
        {DNDClassGroup, 10, "-Preset"},
        {PresetZonesClassGroup, 13, "z + 8"},
        {LuxomLightingClassGroup, 5, "Fade down"},
        {NetworkSettingsClassGroup, 6, "Increment"},
        {USBNavigationClassGroup, 10, "Pause"},
        {dummy_group_1, 1, ""},
        {GenericAppletClassGroup, 1, ""},
        {TButtonClassGroup(31), 0, ""},
        {TButtonClassGroup(255), 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.group) << "/" << c.id);
        // The expected text is converted from UTF-8, so rows holding quotes or a backslash compare
        // as the literal characters.
        EXPECT_EQ(GetButtonClassShortName(c.group, uint8_t(c.id)), QString::fromUtf8(c.name));
    }
    // Group 200 has no table, so its group name must come back empty.
    EXPECT_EQ(GetButtonClassGroupName(TButtonClassGroup(200)), QString());
}

} // namespace
