// Panel settings: the salted password hash, the limits of the keypads'
// values, the display turned with the panel, and the programmed actions.
#include "tests/panelkit/PanelFixture.h"

namespace {

// An empty subclass of PanelFixture, so these cases share its setup and teardown under their own
// suite name.
class PanelSettings : public PanelFixture {};

} // namespace

TEST_F(PanelSettings, TheEmptyPasswordHasTheEmptyHashAndClearsTheProtection) {
    EXPECT_EQ(TTouchPanelSettings::CreatePasswordHash(QString()), QString());
    EXPECT_TRUE(TTouchPanelSettings::MatchesPasswordHash(QString(), QString()));
    EXPECT_FALSE(TTouchPanelSettings::MatchesPasswordHash(QStringLiteral("x"), QString()));
    TPNC_2_8 panel;
    panel.Init();
    TTouchPanelSettings* settings = panel.GetSettings();
    // A real hash is stored first, so an empty result at the end shows that the hash of an emptied
    // field replaced it and was not ignored.
    settings->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(QStringLiteral("1234")));
    settings->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(QString())); // an emptied field
    EXPECT_TRUE(settings->GetPasswordHash().isEmpty());
}

TEST_F(PanelSettings, AHashAcceptsItsPasswordOnlyAndIsSaltedAndNeverHoldsTheText) {
    const QString password = QStringLiteral("Zürich-42");
    const QString first = TTouchPanelSettings::CreatePasswordHash(password);
    const QString second = TTouchPanelSettings::CreatePasswordHash(password);
    EXPECT_NE(first, second) << "each hash has its own salt";
    // The stored form begins with the scheme name and the round count, each followed by a dollar
    // sign.
    EXPECT_TRUE(first.startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    struct Case {
        QString entry;
        bool matches;
    };
    // Only the exact text matches: a change of case, a trailing space or an empty entry is each
    // rejected against the same hash.
    for (const Case& c : {Case{password, true}, Case{QStringLiteral("zürich-42"), false},
                          Case{QStringLiteral("Zürich-42 "), false}, Case{QString(), false}}) {
        SCOPED_TRACE(c.entry.toStdString());
        EXPECT_EQ(TTouchPanelSettings::MatchesPasswordHash(c.entry, first), c.matches);
    }
    // The second hash has a different salt and still accepts the password, so matching must work
    // from what the stored text holds rather than from a fresh hash of the entry.
    EXPECT_TRUE(TTouchPanelSettings::MatchesPasswordHash(password, second));
    // Damaged stored texts match nothing (and cost nothing).
    for (const QString& stored : {QStringLiteral("Zürich-42"), QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"),
                                  QStringLiteral("pbkdf2-sha256$99999999999$AAAA$AAAA"), first.chopped(4)})
        EXPECT_FALSE(TTouchPanelSettings::MatchesPasswordHash(password, stored)) << stored.toStdString();

    // A save and load round trip: the file must carry the hash but never the password's own bytes,
    // and the loaded panel must still accept the password.
    TPND pnd;
    pnd.Init();
    pnd.GetSettings()->SetPasswordHash(first);
    const QByteArray file = SaveBytes(pnd);
    EXPECT_FALSE(file.contains(password.toUtf8()));
    EXPECT_TRUE(file.contains(first.toUtf8()));
    TPND loaded;
    LoadBytes(loaded, file);
    EXPECT_TRUE(TTouchPanelSettings::MatchesPasswordHash(password, loaded.GetSettings()->GetPasswordHash()));
}

TEST_F(PanelSettings, KeypadValuesAreKeptWithinTheirLimits) {
    // Limits are read by index: index 1 gives 100, index 9 gives 0, and index 6 must not exceed
    // index 8.
    EXPECT_EQ(TPNCSettings::GetDimLimits(1), 100);
    EXPECT_LE(TPNCSettings::GetDimLimits(6), TPNCSettings::GetDimLimits(8));
    EXPECT_EQ(TPNCSettings::GetDimLimits(9), 0);
    TPNC_2_8 panel;
    panel.Init();
    auto* settings = qobject_cast<TPNCSettings*>(panel.GetSettings());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->GetBrightness(), TPNCSettings::GetDimLimits(2)) << "defaults from the limits";
    struct Case {
        const char* what;
        std::function<void(int)> set;
        std::function<int()> get;
        int value, stored;
    };
    // Each case sets a value and reads back what was stored; out-of-range inputs are clamped to
    // the nearest bound, e.g. brightness 150 becomes 100, dim time 5 becomes 10 and 5000 becomes
    // 999, bus ID 0 becomes 1 and 8 becomes 7 while 7 is kept.
    const Case cases[] = {
        {"brightness", [&](int v) { settings->SetBrightness(v); }, [&] { return settings->GetBrightness(); }, 150, 100},
        {"dimmed", [&](int v) { settings->SetDimBrightness(v); }, [&] { return settings->GetDimBrightness(); }, -5, 0},
        {"dim time", [&](int v) { settings->SetDimTime(v); }, [&] { return settings->GetDimTime(); }, 5, 10},
        {"dim time", [&](int v) { settings->SetDimTime(v); }, [&] { return settings->GetDimTime(); }, 5000, 999},
        {"bus ID", [&](int v) { settings->SetBusID(v); }, [&] { return settings->GetBusID(); }, 0, 1},
        {"bus ID", [&](int v) { settings->SetBusID(v); }, [&] { return settings->GetBusID(); }, 7, 7},
        {"bus ID", [&](int v) { settings->SetBusID(v); }, [&] { return settings->GetBusID(); }, 8, 7},
        {"serial", [&](int v) { settings->SetSerialDevice(v); }, [&] { return settings->GetSerialDevice(); }, 9, 3},
        {"rotation", [&](int v) { settings->SetRotation(v); }, [&] { return int(settings->GetRotation()); }, 7, 3},
    };
    for (const Case& c : cases) {
        // The trace names the field and the input, since several cases share a name.
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value));
        c.set(c.value);
        EXPECT_EQ(c.get(), c.stored);
    }
}

TEST_F(PanelSettings, TurningThePanelTurnsTheLogicalDisplay) {
    TPNC_2_8 panel;
    panel.Init();
    auto* settings = qobject_cast<TPNCSettings*>(panel.GetSettings());
    struct Case {
        int rotation, width, height;
    };
    // Rotations 1 and 3 give a 240 by 320 logical display, 2 and 0 give 320 by 240; each case
    // differs from the one before it.
    for (const Case& c : {Case{1, 240, 320}, Case{2, 320, 240}, Case{3, 240, 320}, Case{0, 320, 240}}) {
        SCOPED_TRACE(c.rotation);
        // MaintainUndo before each change lets the Revert below undo only the last rotation,
        // leaving rotation 3 in place.
        MaintainUndo();
        settings->SetRotation(c.rotation);
        EXPECT_EQ(panel.GetLogicalDisplayWidth(), c.width);
        EXPECT_EQ(panel.GetLogicalDisplayHeight(), c.height);
    }
    MaintainUndo();
    Undo->Revert(); // back to 270°
    EXPECT_EQ(panel.GetLogicalDisplayWidth(), 240);
    // A turned configuration loads turned.
    TPNC_2_8 loaded;
    // The loaded panel must report 240 by 320 with no SetRotation call, so the rotation travels in
    // the saved bytes.
    LoadBytes(loaded, SaveBytes(panel));
    EXPECT_EQ(loaded.GetLogicalDisplayWidth(), 240);
    EXPECT_EQ(loaded.GetLogicalDisplayHeight(), 320);
}

TEST_F(PanelSettings, ProgrammedActionsFollowDeletedObjectsAndUndo) {
    TPNC_2_8 panel;
    panel.Init();
    auto* settings = qobject_cast<TPNCSettings*>(panel.GetSettings());
    TTouchPanelMacro* macro = panel.AddNewMacro();
    TTouchPanelSound* sound = panel.AddNewSound();
    settings->SetProgrammedAction(5, macro);
    settings->SetProgrammedAction(31, macro);
    settings->SetProgrammedAction(32, macro); // no such action
    settings->SetStandardButtonSound(sound);
    EXPECT_EQ(settings->GetProgrammedAction(5), macro);
    // The set at slot 32 is dropped, so reading that slot gives null.
    EXPECT_EQ(settings->GetProgrammedAction(32), nullptr);
    // Two references, from slots 5 and 31; the dropped slot 32 adds none, and the button sound
    // refers to the sound, not the macro.
    EXPECT_EQ(panel.GetReferenceCount(macro), 2);
    MaintainUndo();
    // Deleting the macro must clear every slot that pointed at it; MaintainUndo just before makes
    // the deletion the step that Revert restores.
    macro->Delete();
    EXPECT_EQ(settings->GetProgrammedAction(5), nullptr);
    EXPECT_EQ(settings->GetProgrammedAction(31), nullptr);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(settings->GetProgrammedAction(5), macro);
    EXPECT_EQ(settings->GetProgrammedAction(31), macro);
}
