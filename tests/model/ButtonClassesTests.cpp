/*
 * Tests the TButtonClass value type. It covers how dummy groups are stored, how classes pack to
 * and unpack from numeric codes in three schemes, how they compare, and how display names are
 * built. It also checks how lists of classes turn into text and back. Further checks cover the
 * fixed group sets, the set of zoned IDs and inclusive ID sequences. Groups are referred to by
 * enumeration value, and groups 8 and 9 are stored as group 7 throughout.
 */
#include "model/ButtonClasses.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Both dummy groups (8 and 9) are stored as the receiver group (7), whether set directly or
// through a packed value; any other group is kept as given.
TEST(ButtonClass, SetGroupFoldsDummyGroups) {
    EXPECT_EQ(TButtonClass(dummy_group_1, 3).Group, DorodavReceiverClassGroup);
    EXPECT_EQ(TButtonClass(dummy_group_2, 3).Group, DorodavReceiverClassGroup);
    EXPECT_EQ(TButtonClass(DLOClassGroup, 3).Group, DLOClassGroup);
    // 0x80005: group 8 is stored as the receiver group.
    TButtonClass bc = TButtonClass::CreateOrdValue(0x80005);
    EXPECT_EQ(bc, TButtonClass(DorodavReceiverClassGroup, 5));
    // Only the low byte of the class part counts.
    EXPECT_EQ(TButtonClass::CreateOrdValue(0x30105), TButtonClass(CursorClassGroup, 5));
    EXPECT_EQ(TButtonClass(CursorClassGroup, 5).GetOrdValue(), 0x30005u);
}

// Similar is one-way: the group-0 standby class is similar to the system standby but not the
// reverse. Equivalent holds in both directions for that pair, yet Equal still tells the two apart.
TEST(ButtonClass, ComparisonAndSimilarPairs) {
    const TButtonClass tavexStandby(TavexClassGroup, 1), systemStandby(SystemClassGroup, 1);
    EXPECT_TRUE(tavexStandby.Similar(systemStandby));
    EXPECT_FALSE(systemStandby.Similar(tavexStandby));
    EXPECT_TRUE(tavexStandby.Equivalent(systemStandby));
    EXPECT_TRUE(systemStandby.Equivalent(tavexStandby));
    EXPECT_FALSE(tavexStandby.Equal(systemStandby));
    EXPECT_TRUE(TButtonClass(NumericClassGroup, 12).Equivalent(TButtonClass(CursorClassGroup, 5)));
    EXPECT_TRUE(TButtonClass(CursorClassGroup, 5).Equivalent(TButtonClass(NumericClassGroup, 12)));
    // Equivalence goes by known pairs, not by ID: the same ID 5 in groups 0 and 4 is not
    // equivalent.
    EXPECT_FALSE(TButtonClass(TavexClassGroup, 5).Equivalent(TButtonClass(SystemClassGroup, 5)));
    // The client class takes part in equality.
    const TZDMObjectClass client = TTestApplet::StaticClass();
    EXPECT_NE(TButtonClass(client, 1), TButtonClass(GenericAppletClassGroup, 1));
    EXPECT_EQ(TButtonClass(client, 1), TButtonClass(client, 1));
    // ID 0 is the none class in any group, and a none class belongs to no group, so IsGroup needs
    // a nonzero ID.
    EXPECT_TRUE(TButtonClass(SystemClassGroup, 0).IsNone());
    EXPECT_FALSE(TButtonClass(SystemClassGroup, 0).IsGroup(SystemClassGroup));
    EXPECT_TRUE(TButtonClass(SystemClassGroup, 2).IsGroup(SystemClassGroup));
}

// In these cases, codes 0 to 99 are group-0 IDs. From 100 on, the hundreds pick a group and the
// remainder plus one is the ID: 305 is hundred 3, the receiver group, with ID 305 % 100 + 1 = 6.
// Codes 10000 to 10099 give applet IDs 1 to 100. A code whose ID lies past its group's table, such
// as 150 (15 IDs) or 1525 (26 IDs), gives (group 0, 0).
TEST(ButtonClass, ColourKeypadCodes) {
    struct Case {
        uint16_t code;
        TButtonClassGroup group;
        int id;
    } cases[] = {
        {0, TavexClassGroup, 0},
        {42, TavexClassGroup, 42},
        {99, TavexClassGroup, 99},
        {100, iPortClassGroup, 1},
        {113, iPortClassGroup, 14},
        {150, TavexClassGroup, 0},
        {305, DorodavReceiverClassGroup, 6},
        {367, DorodavReceiverClassGroup, 68},
        {400, DorodavReceiverClassGroup, 1}, // dummy range folds into the receiver group
        {627, DorodavDVDPlayerClassGroup, 28},
        {1426, TavexAlarmCnfgClassGroup, 27},
        {1524, CBusLightingClassGroup, 25},
        {1525, TavexClassGroup, 0},
        {1604, LuxomLightingClassGroup, 5},
        {10000, GenericAppletClassGroup, 1},
        {10099, GenericAppletClassGroup, 100},
        {10100, TavexClassGroup, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TButtonClass bc = TButtonClass::CreateOrdValuePNC(c.code);
        EXPECT_EQ(bc.Group, c.group);
        EXPECT_EQ(bc.ClassID, c.id);
        EXPECT_EQ(bc.ClientClass, nullptr);
        // Codes of the dummy ranges come back as receiver codes.
        const bool dummyRange = c.code >= 400 && c.code <= 550;
        // Round trips are checked only for nonzero IDs outside 400 to 550. Those codes land in a
        // dummy group, which is stored as the receiver group and so packs back in the receiver's
        // hundred: 400 gives (receiver, 1), which packs to 300.
        if (c.id != 0 && !dummyRange) {
            EXPECT_EQ(bc.GetOrdValuePNC(), c.code);
        }
    }
    EXPECT_EQ(TButtonClass::CreateOrdValuePNC(400).GetOrdValuePNC(), 300);
    // Groups with no place in this scheme, and ID 0, pack to 0.
    EXPECT_EQ(TButtonClass(TransportClassGroup, 1).GetOrdValuePNC(), 0);
    EXPECT_EQ(TButtonClass(SystemClassGroup, 3).GetOrdValuePNC(), 0);
    EXPECT_EQ(TButtonClass(iPortClassGroup, 0).GetOrdValuePNC(), 0);
}

// Same pattern for the second code scheme: 0 to 107 are IDs of group 20, and higher hundreds
// select other groups, e.g. 305 gives alarm ID 6 and 809 gives USB navigation ID 10. 108 and 1000
// fall outside and give group 20 with ID 0.
TEST(ButtonClass, DigitalAmpGuiCodes) {
    struct Case {
        uint16_t code;
        TButtonClassGroup group;
        int id;
    } cases[] = {
        {0, VX620MVGUIClassGroup, 0},
        {107, VX620MVGUIClassGroup, 107},
        {108, VX620MVGUIClassGroup, 0},
        {200, ZoneNameClassGroup, 1},
        {263, ZoneLinkClassGroup, 14},
        {305, VX620MVAlarmClassGroup, 6},
        {409, DNDClassGroup, 10},
        {512, PresetZonesClassGroup, 13},
        {605, NetworkSettingsClassGroup, 6},
        {700, VX620MVClockClassGroup, 1},
        {809, USBNavigationClassGroup, 10},
        {1000, VX620MVGUIClassGroup, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TButtonClass bc = TButtonClass::CreateOrdValueVX620MV(c.code);
        EXPECT_EQ(bc.Group, c.group);
        EXPECT_EQ(bc.ClassID, c.id);
        if (c.id != 0) {
            EXPECT_EQ(bc.GetOrdValueVX620MV(), c.code);
        }
    }
    // A group outside this scheme packs to 0.
    EXPECT_EQ(TButtonClass(CursorClassGroup, 2).GetOrdValueVX620MV(), 0);
}

// GetName joins group name and short name with " / ", except for ID 0, which is just "(None)";
// groups 11 and 23 share the group name "Clock".
TEST(ButtonClass, Names) {
    EXPECT_EQ(TButtonClass(VX620MVGUIClassGroup, 103).GetName(), "VX-620MV GUI / Party Mode Toggle");
    EXPECT_EQ(TButtonClass(SystemClassGroup, 3).GetName(), "System / Vol Up");
    EXPECT_EQ(TButtonClass(SystemClassGroup, 0).GetName(), "(None)");
    EXPECT_EQ(TButtonClass(VX620MVClockClassGroup, 1).GetGroupName(), "Clock");
    EXPECT_EQ(TButtonClass(ClockClassGroup, 1).GetGroupName(), "Clock");
    EXPECT_EQ(TButtonClass(VX620MVAlarmClassGroup, 1).GetGroupName(), "Alarm");
    EXPECT_EQ(TButtonClass(NumericClassGroup, 13).GetShortName(), "");
    // An applet-group class without a client class has a placeholder group name and no short name.
    // With a client class, the group name comes from that class and the short name is "Function"
    // plus the ID.
    EXPECT_EQ(TButtonClass(GenericAppletClassGroup, 4).GetGroupName(), "<class undefined>");
    EXPECT_EQ(TButtonClass(GenericAppletClassGroup, 4).GetShortName(), "");
    EXPECT_EQ(TButtonClass(TTestApplet::StaticClass(), 4).GetName(), "TTestApplet / Function 4");
    // An ID beyond its group's classes has no name (and reads nothing beyond the table).
    EXPECT_EQ(TButtonClass(TransportClassGroup, 200).GetShortName(), "");
    // 0xFF0001 carries group 255, which has no table, so the group name is empty.
    EXPECT_EQ(TButtonClass::CreateOrdValue(0xFF0001).GetGroupName(), "");
}

// Each group value is checked against the three sets: 1 to 4; 5 to 19 plus 27 and 28; and 21 to 26
// plus 29 and 30.
TEST(ButtonClass, ConstantsAndSequences) {
    for (int g = 0; g < ButtonClassGroupCount; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(GenericClassGroups.Contains(g), g >= 1 && g <= 4);
        EXPECT_EQ(PNCAppletClassGroups.Contains(g), (g >= 5 && g <= 19) || g == 27 || g == 28);
        EXPECT_EQ(VX620MVAppletClassGroups.Contains(g), (g >= 21 && g <= 26) || g == 29 || g == 30);
    }
    int zoned = 0;
    for (int id = 0; id < 128; ++id)
        zoned += ZonedTavexButtonClasses.Contains(id);
    // 28 of the IDs 0 to 127 are zoned, 118 among them but not 105.
    EXPECT_EQ(zoned, 12 + 11 + 5);
    EXPECT_TRUE(ZonedTavexButtonClasses.Contains(118));
    EXPECT_FALSE(ZonedTavexButtonClasses.Contains(105));

    TButtonClasses seq = GetButtonClassSequence(DNDClassGroup, 1, 10);
    ASSERT_EQ(seq.size(), 10);
    EXPECT_EQ(seq.front(), TButtonClass(DNDClassGroup, 1));
    EXPECT_EQ(seq.back(), TButtonClass(DNDClassGroup, 10));
    // Sequences include both ends and are empty when first exceeds last; 0 to 255 yields all 256
    // IDs without the 8-bit ID wrapping back to 0.
    EXPECT_TRUE(GetButtonClassSequence(DNDClassGroup, 5, 4).isEmpty());
    EXPECT_EQ(GetButtonClassSequence(TavexClassGroup, 0, 255).size(), 256);
    const TZDMObjectClass client = TTestApplet::StaticClass();
    seq = GetButtonClassSequence(client, 1, 3);
    ASSERT_EQ(seq.size(), 3);
    EXPECT_EQ(seq[2], TButtonClass(client, 3));
}

TEST(ButtonClass, DataTextRestoresTheList) {
    const TZDMObjectClass client = TTestApplet::StaticClass();
    TButtonClasses list{TButtonClass(SystemClassGroup, 3), TButtonClass(client, 12),
                        TButtonClass(USBNavigationClassGroup, 255)};
    QString data = ButtonClassesToData(list);
    // Each entry takes 16 characters of text, the client-class entry included, so three entries
    // give 48.
    EXPECT_EQ(data.size(), 48);
    // The text keeps client classes, so reading it gives an equal list; empty text gives an empty
    // list.
    EXPECT_EQ(ButtonClassesFromData(data), list);
    EXPECT_TRUE(ButtonClassesFromData(QString()).isEmpty());
    // A trailing partial entry is ignored.
    EXPECT_EQ(ButtonClassesFromData(data + "12AB").size(), 3);
}

} // namespace
