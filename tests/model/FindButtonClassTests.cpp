/*
 * Checks FindButtonClass, which maps a command name to a generic button class, and
 * AutoAssignButtonClass, which adds that class to a command. Name matching ignores letter case and
 * spacing and accepts abbreviations and symbols. When the name has no class, the output argument
 * is left as it was. The command tests use TTestRoot as the owner.
 */
#include "model/ButtonClasses.h"
#include "model/RS232Commands.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FindButtonClass, NamesToGenericClasses) {
    struct Case {
        const char* name;
        TButtonClassGroup group;
        int id;
    } cases[] = {
        {"VOLUME UP", SystemClassGroup, ButtonClass_VolumeUp},
        {"Vol+", SystemClassGroup, ButtonClass_VolumeUp},
        {"vol -", SystemClassGroup, ButtonClass_VolumeDown},
        {"Play", TransportClassGroup, ButtonClass_Play},
        {"Power on/off", SystemClassGroup, ButtonClass_Standby},
        {"Enter", NumericClassGroup, ButtonClass_Enter1},
        {"ok", CursorClassGroup, ButtonClass_Enter2},
        {"Rewind", TransportClassGroup, ButtonClass_Rew},
        {"scan +", TransportClassGroup, ButtonClass_FF},
        {"Track 2+", TransportClassGroup, ButtonClass_NextTrack},
        {">>|", TransportClassGroup, ButtonClass_NextTrack},
        {"|<<", TransportClassGroup, ButtonClass_PrevTrack},
        {"+disc", TransportClassGroup, ButtonClass_NextDisc},
        {"Open / Close", TransportClassGroup, ButtonClass_Eject},
        {"0", NumericClassGroup, ButtonClass_0},
        {"Number 5", NumericClassGroup, ButtonClass_5},
        {"0/10", NumericClassGroup, ButtonClass_0}, // the first matching class wins
        {"+10", NumericClassGroup, ButtonClass_10},
        {"-/--", NumericClassGroup, ButtonClass_10},
        {"CH+", NumericClassGroup, ButtonClass_NextChannel},
        {"program down", NumericClassGroup, ButtonClass_PrevChannel},
        {"Cursor Left", CursorClassGroup, ButtonClass_Left},
        {"Favorite Blue", CursorClassGroup, ButtonClass_Blue},
        {"ta", SystemClassGroup, ButtonClass_SourceTape},
        {"Video 1", SystemClassGroup, ButtonClass_SourceVCR},
        {"satelite", SystemClassGroup, ButtonClass_SourceSAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // found starts at a sentinel class that no match returns, so each case proves it was
        // overwritten.
        TButtonClass found(TavexClassGroup, 99);
        ASSERT_TRUE(FindButtonClass(c.name, found));
        EXPECT_EQ(found, TButtonClass(c.group, uint8_t(c.id)));
    }
    // Near misses fail, including "Playback" and "Volume" with extra or missing words, so a name
    // must match as a whole. The output stays at the sentinel.
    for (const char* name : {"Playback", "", "Tuner 2", "Volume", "Power off"}) {
        SCOPED_TRACE(name);
        TButtonClass found(TavexClassGroup, 99);
        EXPECT_FALSE(FindButtonClass(name, found));
        EXPECT_EQ(found, TButtonClass(TavexClassGroup, 99)); // untouched
    }
}

// Builds a name of about 16000 characters from a repeated separator-laden phrase ending in "+".
// With the "+" last, the name matches the next-track class; one extra "x" makes it miss. Both
// lookups must return on such long input.
TEST(FindButtonClass, LongNamesFromLibraryFiles) {
    QString name = QStringLiteral("Track");
    while (name.size() < 16000)
        name += QStringLiteral(" / open - skip +");
    TButtonClass found(TavexClassGroup, 99);
    EXPECT_FALSE(FindButtonClass(name + QStringLiteral("x"), found));
    ASSERT_TRUE(FindButtonClass(name, found)); // "Track*\\+"
    EXPECT_EQ(found, TButtonClass(TransportClassGroup, ButtonClass_NextTrack));
}

TEST(FindButtonClass, AutoAssignAddsTheClassOnce) {
    TTestRoot root;
    TIPCommand cmd(&root);
    cmd.SetName("Volume Up");
    // A Tavex-group class similar to the system volume-up class is already present, so auto-assign
    // adds nothing and the count stays 1.
    cmd.AddButtonClass(TButtonClass(TavexClassGroup, 3)); // similar to the system class
    cmd.AutoAssignButtonClass();
    EXPECT_EQ(cmd.GetButtonClasses().size(), 1);
    // "Mute" finds the system mute class, which is appended after the existing entry.
    cmd.SetName("Mute");
    cmd.AutoAssignButtonClass();
    EXPECT_EQ(cmd.GetButtonClasses(), (TButtonClasses{TButtonClass(TavexClassGroup, 3),
                                                      TButtonClass(SystemClassGroup, ButtonClass_Mute)}));
    // A name with no class leaves the list unchanged at two entries.
    cmd.SetName("Something");
    cmd.AutoAssignButtonClass();
    EXPECT_EQ(cmd.GetButtonClasses().size(), 2);
}

} // namespace
