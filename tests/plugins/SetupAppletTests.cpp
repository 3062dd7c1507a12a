// The alarm set-up and set-up applets: identities, blocks, the alarm
// set-up's button functions and preset element, the set-up's positional font
// list (gaps, removal, references from files with the refused positions) and
// its firmware limit.
#include "tests/plugins/OutsideFaultsSupport.h"

#include "plugins/core/SetupAppProperties.h"
#include "plugins/core/SetupApplets.h"

using namespace applettest;

namespace {

// Every test here builds its own panel, so the fixture adds nothing to PanelFixture; the name only
// groups these tests under one suite.
class SetupApplets : public PanelFixture {};

// Forty zero bytes; with the six bytes added below, the base block is 46 bytes long, so one more
// field byte gives the size 47 that several tests expect.
const QByteArray NoName(40, '\0');
// The display-keypad base block of an applet without name, device and further object.
const QByteArray PNDBase = NoName + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0});

// Created under an undo suspension so that adding the font records no undo entry; the ID given
// here is the one the block later writes, low byte first (0x0203 appears as 0x03, 0x02).
TTouchPanelFont* NamedFont(TTouchPanel& Panel, const char* Name, uint16_t ID) {
    TUndoSuspension quiet;
    TTouchPanelFont* font = Panel.AddNewFont();
    font->SetNameField(QString::fromUtf8(Name));
    font->SetObjectIDField(ID);
    return font;
}

// The cast yields nullptr if the created applet is not a T, which is why callers assert the result
// before use.
template <class T> T* AddApplet(TTouchPanel& Panel) {
    TUndoSuspension quiet;
    return qobject_cast<T*>(Panel.AddNewApplet(T::StaticClass()));
}

// Walks the positions by index, so a gap appears as a nullptr entry rather than being skipped;
// list comparisons therefore check positions as well as fonts.
QList<TTouchPanelFont*> Entries(const TTavexSetupPNDApplet& Applet) {
    QList<TTouchPanelFont*> entries;
    for (int i = 0; i < Applet.GetFontCount(); ++i) entries << Applet.GetFont(i);
    return entries;
}

} // namespace

TEST_F(SetupApplets, IdentitiesOfTheFourClasses) {
    const struct {
        TZDMObjectClass cls;
        const char* name;
        QUuid guid;
        const char* file;
        bool shown;
        const QMetaObject* frame;
    } rows[] = {
        {TTavexAlarmConfigApplet::StaticClass(), "Tavex Alarm Set up", TavexAlarmConfigAppletGUID, "vx_alarm_cnfg.tpx",
         true, &TTavexAlarmCnfgFrameAppProperties::staticMetaObject},
        {TTavexAlarmConfigPNDApplet::StaticClass(), "Tavex Alarm Set up",
         QUuid::fromString(QLatin1String("{2094680B-B7C0-4F03-8E3C-4E46CD381951}")), "vx_alarm_cnfg_pnd.tpx", true,
         &TFrameTavexAlarmCnfgPNDAppProperties::staticMetaObject},
        {TTavexSetupPNDApplet::StaticClass(), "Tavex Setup",
         QUuid::fromString(QLatin1String("{04968A6D-3E56-409D-93FD-E866B3532715}")), "tavex_setup_pnd.tpx", false,
         &TFrameTavexSetupPNDAppProperties::staticMetaObject},
        {TTavexSimpleSetupPNDApplet::StaticClass(), "Tavex Simple Setup",
         QUuid::fromString(QLatin1String("{C3ADBEA6-7572-41C5-BBE8-A0A94142400A}")), "tavex_simple_setup_pnd.tpx",
         false, &TFrameTavexSetupPNDAppProperties::staticMetaObject},
    };
    // The two alarm classes share a display name, and both set-up classes share one property
    // frame, so each row checks the GUID and the frame separately rather than relying on the name.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TTouchPanelPluginClass* cls = PluginClass(row.cls);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->GetClassName(), QString::fromUtf8(row.name));
        EXPECT_EQ(cls->GetClassGUID(), row.guid);
        // Only the two alarm classes are shown in the designer; both set-up classes expect false.
        EXPECT_EQ(cls->ShowInDesigner(), row.shown);
        EXPECT_EQ(cls->GetPropertyFrameClass(), row.frame);
        // Looking up the GUID in the class registry must give back the very same class object,
        // which proves the class was registered under that GUID.
        EXPECT_EQ(GetZDMObjectClass(row.guid), row.cls) << "registered";
        // A fresh instance with no parent, owned by the unique_ptr, so the file name and port
        // types are checked on a default applet.
        std::unique_ptr<TTouchPanelApplet> applet(qobject_cast<TTouchPanelApplet*>(row.cls->Create(nullptr)));
        EXPECT_EQ(applet->GetExecutableFilename(), QString::fromUtf8(row.file));
        EXPECT_EQ(applet->GetRouterPortTypes(), 0);
    }
}

TEST_F(SetupApplets, AlarmBlocksEndInThePreset) {
    TTavexAlarmConfigApplet colour;
    TTavexAlarmConfigPNDApplet display;
    EXPECT_EQ(colour.GetPreset(), 0);
    EXPECT_EQ(display.GetPreset(), 1);
    // The colour block is 13 bytes long and the preset is its last byte, which defaults to 0 here.
    EXPECT_EQ(colour.GetSize(), 13);
    EXPECT_EQ(colour.GetData().Bytes(),
              Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
    // 47 = the 46-byte base plus one preset byte, which defaults to 1 for the display class.
    EXPECT_EQ(display.GetSize(), 47);
    EXPECT_EQ(display.GetData().Bytes(), PNDBase + Bytes({1}));

    TBinData colourBlock(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 5}));
    colour.SetData(colourBlock);
    EXPECT_EQ(colour.GetPreset(), 5);
    TBinData displayBlock(PNDBase + Bytes({14}));
    display.SetData(displayBlock);
    EXPECT_EQ(display.GetPreset(), 14);
    // A position of 47 shows that reading consumed the whole block, including the trailing preset.
    EXPECT_EQ(displayBlock.Position(), 47);
}

TEST_F(SetupApplets, AlarmButtonFunctionsInKeypadOrder) {
    const TButtonClasses classes = TTavexAlarmConfigApplet::ClassButtonClasses();
    // Enter, enable, hour down and up, minute down and up, none, Sunday..Saturday, none, presets 1..14.
    const int ids[29] = {19, 14, 16, 15, 18, 17, 0, 7, 8, 9, 10, 11, 12, 13, 0,
                         1,  2,  3,  4,  5,  6,  20, 21, 22, 23, 24, 25, 26, 27};
    // 29 = enter, enable, four time keys, a none slot, seven days, a second none slot and 14
    // presets; the two none slots sit at zero-based positions 6 and 14 with ID 0.
    ASSERT_EQ(classes.size(), 29);
    for (int i = 0; i < 29; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(classes[i].Group, TavexAlarmCnfgClassGroup);
        EXPECT_EQ(classes[i].ClassID, ids[i]);
    }
    EXPECT_TRUE(classes[6].IsNone());
    EXPECT_TRUE(classes[14].IsNone());
    // The display-keypad alarm class defines no button functions at all.
    EXPECT_TRUE(TTavexAlarmConfigPNDApplet().GetButtonClasses().isEmpty());
}

TEST_F(SetupApplets, PresetElementReadsNonNumbersAsNone) {
    const struct {
        const char* text;
        int preset;
    } rows[] = {{"abc", 0}, {"", 0}, {"6", 6}, {"14", 14}};
    // Text that is not a number, including an empty string, reads as preset 0, while "6" and "14"
    // read as their values; both classes must agree.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        TTavexAlarmConfigApplet colour;
        TTavexAlarmConfigPNDApplet display;
        TGUIDReferences refs;
        colour.LoadElement(TChild("preset", row.text).Node(), refs);
        display.LoadElement(TChild("preset", row.text).Node(), refs);
        EXPECT_EQ(colour.GetPreset(), row.preset);
        EXPECT_EQ(display.GetPreset(), row.preset);
    }
    // A file without the element keeps the class's default; the element round-trips.
    TPND panel;
    auto* applet = AddApplet<TTavexAlarmConfigPNDApplet>(panel);
    {
        TUndoSuspension quiet;
        applet->SetPreset(9);
    }
    const QByteArray saved = SaveBytes(panel);
    EXPECT_TRUE(saved.contains("<preset>9</preset>"));
    TPND loaded;
    LoadBytes(loaded, saved);
    EXPECT_EQ(SaveBytes(loaded), saved);
    QByteArray without = saved;
    without.replace("<preset>9</preset>", "");
    // The element is removed and the file is read into the same document, so the applet fetched
    // next is the freshly loaded one; it must fall back to the class default of 1, not keep the 9.
    LoadBytes(loaded, without);
    auto* fresh = qobject_cast<TTavexAlarmConfigPNDApplet*>(loaded.GetApplet(0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetPreset(), 1);
}

TEST_F(SetupApplets, FontBlockCountsNameBytesAndMarksGaps) {
    TPND panel;
    auto* applet = AddApplet<TTavexSetupPNDApplet>(panel);
    ASSERT_NE(applet, nullptr);
    {
        TUndoSuspension quiet;
        // The name is cleared so that the block starts with the 40 zero bytes of PNDBase.
        applet->SetNameField(QString());
    }
    // An empty list still writes its one-byte count: 46 + 1 = 47.
    EXPECT_EQ(applet->GetSize(), 47);
    EXPECT_EQ(applet->GetData().Bytes(), PNDBase + Bytes({0}));

    TTouchPanelFont* large = NamedFont(panel, "Large", 0x0203);
    applet->SetFont(0, large);
    // 47 + 2 ID bytes + 2 length bytes + 5 name bytes = 56, matching the count 1, ID 0x0203 low
    // byte first, length 5 and "Large" below.
    EXPECT_EQ(applet->GetSize(), 56);
    EXPECT_EQ(applet->GetData().Bytes(), PNDBase + Bytes({1, 0x03, 0x02, 5, 0, 'L', 'a', 'r', 'g', 'e'}));

    // The length counts the bytes of the encoded name (here one per character).
    TTouchPanelFont* accented = NamedFont(panel, "Caf\u00e9", 0x0204);
    TTavexSimpleSetupPNDApplet gaps;
    // Setting position 3 in an empty list pads positions 0 to 2 with nullptr gaps, giving a count
    // of 4.
    gaps.SetFont(3, accented);
    EXPECT_EQ(gaps.GetFontCount(), 4);
    EXPECT_EQ(Entries(gaps), (QList<TTouchPanelFont*>{nullptr, nullptr, nullptr, accented}));
    // Each of the three gaps takes four bytes written as 0xFF; the font takes 4 bytes of ID and
    // length plus 4 name bytes, because the accented letter is written as the single byte 0xE9: 46
    // + 1 + 12 + 4 + 4 = 67.
    EXPECT_EQ(gaps.GetSize(), 46 + 1 + 3 * 4 + 4 + 4);
    EXPECT_EQ(gaps.GetData().Bytes(), PNDBase + Bytes({4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0x04, 0x02, 4, 0, 'C', 'a', 'f', 0xE9}));

    // Read back: one pending reference per entry from index 200, names skipped.
    TTavexSetupPNDApplet fresh;
    TBinData data(gaps.GetData().Bytes());
    fresh.SetData(data);
    // Reading stops exactly at the end of the block, so every entry, gaps included, was consumed.
    EXPECT_EQ(data.Position(), data.GetSize());
    // Reference 0 is the device; the entries then follow at indexes 200 upwards, so the fourth
    // entry sits at 203 and a gap is recorded with object ID 0xFFFF.
    ASSERT_EQ(data.GetReferences().size(), 5); // the device, then the four entries
    EXPECT_EQ(data.GetReferences()[1].ObjectID, 0xFFFF);
    EXPECT_EQ(data.GetReferences()[1].Index, 200);
    EXPECT_EQ(data.GetReferences()[4].ObjectID, 0x0204);
    EXPECT_EQ(data.GetReferences()[4].Index, 203);
    // A name that runs past the end is a read error.
    TBinData cut(PNDBase + Bytes({1, 0x03, 0x02, 9, 0, 'L'}));
    // The length field claims 9 name bytes but only one follows, so reading must fail rather than
    // run past the data.
    EXPECT_THROW(fresh.SetData(cut), EReadError);
}

TEST_F(SetupApplets, EntriesAreRemovedMovedAndReplacedByPosition) {
    TPND panel;
    auto* applet = AddApplet<TTavexSetupPNDApplet>(panel);
    TTouchPanelFont* a = NamedFont(panel, "A", 1);
    TTouchPanelFont* b = NamedFont(panel, "B", 2);
    TTouchPanelFont* c = NamedFont(panel, "C", 3);
    // Clearing position 0 removes that entry instead of leaving a gap, which is what lets this
    // loop empty the list before it is refilled to a, b, c.
    auto fill = [&] {
        TUndoSuspension quiet;
        while (applet->GetFontCount() > 0) applet->SetFont(0, nullptr);
        applet->SetFont(0, a);
        applet->SetFont(1, b);
        applet->SetFont(2, c);
    };
    fill();
    int reports = 0;
    // The callback captures the local counter by reference; it is cleared at the end of the test
    // so it cannot be called once the counter is gone.
    applet->SetOnUpdate([&](TZDMObject*) { ++reports; });
    // Clearing a middle position removes the entry and shifts c down, giving {a, c} rather than
    // {a, nullptr, c}.
    applet->SetFont(1, nullptr);
    EXPECT_EQ(Entries(*applet), (QList<TTouchPanelFont*>{a, c}));
    EXPECT_GE(reports, 1);
    EXPECT_EQ(panel.GetFontCount(), 3) << "the font stays in the panel";

    fill();
    applet->DeleteChild(b);
    EXPECT_EQ(Entries(*applet), (QList<TTouchPanelFont*>{a, c}));
    fill();
    // Moving c to position 0 shifts the others back, giving {c, a, b}.
    applet->MoveChild(c, 0);
    EXPECT_EQ(Entries(*applet), (QList<TTouchPanelFont*>{c, a, b}));

    // A font deleted from the panel leaves the list; undo brings it back.
    fill();
    // The undo groups on both sides of the deletion make it a single action, so one Revert
    // restores both the font and its entry at position 1.
    MaintainUndo();
    panel.DeleteChild(b);
    EXPECT_EQ(Entries(*applet), (QList<TTouchPanelFont*>{a, c}));
    MaintainUndo();
    Undo->Revert();
    ASSERT_EQ(applet->GetFontCount(), 3);
    EXPECT_EQ(applet->GetFont(1)->GetName(), QStringLiteral("B"));
    // Replacing another kind of object leaves the fonts alone; a font replaces its entries.
    TTouchPanelImage* picture = panel.AddNewImage();
    TTouchPanelImage* other = panel.AddNewImage();
    // Replacing one image with another touches no font entry; replacing a with c then turns both
    // the first and the last entry into c.
    panel.ReplaceReferencedObject(picture, other);
    panel.ReplaceReferencedObject(a, c);
    // The middle entry is compared with itself, because only the two replaced ends are being
    // asserted.
    EXPECT_EQ(Entries(*applet), (QList<TTouchPanelFont*>{c, applet->GetFont(1), c}));
    applet->SetOnUpdate({});
}

TEST_F(SetupApplets, FileKeepsFontPositionsAndRefusesBadOnes) {
    TPND panel;
    panel.Init();
    auto* applet = AddApplet<TTavexSetupPNDApplet>(panel);
    TTouchPanelFont* a = NamedFont(panel, "A", 1);
    TTouchPanelFont* c = NamedFont(panel, "C", 3);
    {
        TUndoSuspension quiet;
        applet->SetFont(0, a);
        applet->SetFont(2, c);
    }
    const QByteArray saved = SaveBytes(panel);
    EXPECT_TRUE(saved.contains("<font_object index=\"0\">" + a->GetGUIDString().toUtf8() + "</font_object>"));
    EXPECT_TRUE(saved.contains("<font_object index=\"2\">" + c->GetGUIDString().toUtf8() + "</font_object>"));
    // Only set positions are written, each with its index attribute, so the gap at 1 leaves no
    // element and loading rebuilds it as nullptr from the indexes 0 and 2.
    EXPECT_FALSE(saved.contains("<font_object index=\"1\""));

    TPND open;
    LoadBytes(open, saved);
    auto* loaded = qobject_cast<TTavexSetupPNDApplet*>(open.GetApplet(0));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetFontCount(), 3);
    EXPECT_EQ(loaded->GetFont(0)->GetName(), QStringLiteral("A"));
    EXPECT_EQ(loaded->GetFont(1), nullptr);
    EXPECT_EQ(loaded->GetFont(2)->GetName(), QStringLiteral("C"));
    const QByteArray before = SaveBytes(open);

    // A position must fit the block's one-byte count; a huge one is refused before it sizes the list.
    const char* const bad[] = {"index=\"99999999\"", "index=\"100000000\"", "index=\"255\"", "index=\"-1\"",
                               "index=\"two\"", "index=\"\""};
    // Every bad index must throw and leave the already open document exactly as it was before the
    // load attempt.
    for (const char* attribute : bad) {
        SCOPED_TRACE(attribute);
        QByteArray file = saved;
        file.replace("index=\"2\"", attribute);
        EXPECT_THROW(LoadBytes(open, file), EConvertError);
        EXPECT_EQ(SaveBytes(open), before);
    }
    QByteArray highest = saved;
    // 254 is the highest accepted position: it gives 255 entries, the largest value the one-byte
    // count can hold, which is why 255 itself was refused above.
    highest.replace("index=\"2\"", "index=\"254\"");
    LoadBytes(open, highest);
    loaded = qobject_cast<TTavexSetupPNDApplet*>(open.GetApplet(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFontCount(), 255);
}

// A file with fonts at 0 and 2 and none at 1: setting a font into the gap or
// past the end, or taking one out, is undone to the file and the block before
// (the font at 2 stays at 2) and to the saved state; redo gives the after-state.
TEST_F(SetupApplets, UndoOfAFontSetIntoAGapGivesTheFileBeforeAndTheSavedState) {
    TPND panel;
    panel.Init();
    auto* applet = AddApplet<TTavexSetupPNDApplet>(panel);
    TTouchPanelFont* a = NamedFont(panel, "A", 1);
    NamedFont(panel, "B", 2);
    TTouchPanelFont* c = NamedFont(panel, "C", 3);
    {
        TUndoSuspension quiet;
        applet->SetFont(0, a);
        applet->SetFont(2, c);
    }
    const QByteArray file = SaveBytes(panel);
    const struct {
        const char* name;
        int index;
        bool clear;
    } rows[] = {{"font 1 set (the gap)", 1, false}, {"font 4 set (past the end)", 4, false}, {"font 0 cleared", 0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TPND open;
        LoadBytes(open, file);
        // A freshly loaded document must not need saving; otherwise the later check that undo
        // returns to the saved state would prove nothing.
        ASSERT_FALSE(open.NeedsSaving());
        auto* loaded = qobject_cast<TTavexSetupPNDApplet*>(open.GetApplet(0));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetFontCount(), 3);
        const QByteArray before = SaveBytes(open);
        const QByteArray blockBefore = loaded->GetData().Bytes();
        MaintainUndo();
        // The document's second font is "B", the one never placed in the list.
        loaded->SetFont(row.index, row.clear ? nullptr : open.GetFont(1));
        MaintainUndo();
        const QByteArray after = SaveBytes(open);
        const QByteArray blockAfter = loaded->GetData().Bytes();
        EXPECT_NE(blockAfter, blockBefore);
        EXPECT_TRUE(open.NeedsSaving());
        Undo->Revert();
        EXPECT_EQ(SaveBytes(open), before);
        EXPECT_EQ(loaded->GetData().Bytes(), blockBefore);
        ASSERT_EQ(loaded->GetFontCount(), 3);
        EXPECT_EQ(loaded->GetFont(1), nullptr);
        ASSERT_NE(loaded->GetFont(2), nullptr);
        EXPECT_EQ(loaded->GetFont(2)->GetName(), QStringLiteral("C"));
        // Undo must bring back both the content and the unmodified state of the file, not just the
        // entries.
        EXPECT_FALSE(open.NeedsSaving()) << "undo back to the state of the file";
        MaintainUndo();
        Redo->Revert();
        EXPECT_EQ(SaveBytes(open), after);
        EXPECT_EQ(loaded->GetData().Bytes(), blockAfter);
        EXPECT_TRUE(open.NeedsSaving());
        // Both stacks are emptied so the next row starts clean and no entry outlives the document
        // that is destroyed at the end of this iteration.
        Undo->Empty();
        Redo->Empty();
    }
}

TEST_F(SetupApplets, AssignCopiesTheSameFontsWithGaps) {
    TPND panel;
    auto* source = AddApplet<TTavexSetupPNDApplet>(panel);
    auto* dest = AddApplet<TTavexSimpleSetupPNDApplet>(panel);
    TTouchPanelFont* a = NamedFont(panel, "A", 1);
    TTouchPanelFont* b = NamedFont(panel, "B", 2);
    TUndoSuspension quiet;
    source->SetFont(1, a);
    dest->SetFont(0, b);
    // Assign replaces the destination's list rather than merging into it: b at 0 is gone, and the
    // source's gap at 0 is copied as a gap.
    dest->Assign(source);
    EXPECT_EQ(Entries(*dest), (QList<TTouchPanelFont*>{nullptr, a}));
}

TEST_F(SetupApplets, FirmwareBelowOneOneIsIncompatible) {
    const struct {
        int major, minor;
        bool incompatible;
    } rows[] = {{0, 9, true}, {1, 0, true}, {1, 1, false}, {1, 20, false}, {2, 0, false}};
    for (const auto& row : rows) {
        // Versions below 1.1 are incompatible for both set-up classes; the third argument is the
        // same in every call.
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(row.major).arg(row.minor).toStdString());
        EXPECT_EQ(TTavexSetupPNDApplet().IsFirmwardIncompatible(uint8_t(row.major), uint8_t(row.minor), 2),
                  row.incompatible);
        EXPECT_EQ(TTavexSimpleSetupPNDApplet().IsFirmwardIncompatible(uint8_t(row.major), uint8_t(row.minor), 2),
                  row.incompatible);
    }
    // The display alarm class accepts 1.0, which shows the limit belongs to the set-up classes
    // only.
    EXPECT_FALSE(TTavexAlarmConfigPNDApplet().IsFirmwardIncompatible(1, 0, 2));
}


// The block counts the set-up's fonts in one byte: a 256th entry would count
// as 0 and make a file that no longer loads, so the list stops at 255.
TEST_F(OutsideFaults, SetupFontListStopsAtWhatItsBlockCanCount) {
    TPND panel;
    auto* applet = AddApplet<TTavexSetupPNDApplet>(panel);
    TTouchPanelFont* font = NamedFont(panel, "F", 10);
    {
        TUndoSuspension quiet;
        // MaxFonts is expected to be 255, as the assertion after the loop checks.
        for (int i = 0; i < TTavexSetupPNDApplet::MaxFonts; ++i) applet->SetFont(i, font);
    }
    ASSERT_EQ(applet->GetFontCount(), 255);
    const QByteArray saved = SaveBytes(panel);
    for (int index : {255, 256, 1000}) {
        SCOPED_TRACE(index);
        // Positions at or past 255 are refused with a user error whether they extend the list by
        // one or jump far past it, and the count stays at 255.
        EXPECT_THROW(applet->SetFont(index, font), EUserError);
        EXPECT_EQ(applet->GetFontCount(), 255);
    }
    EXPECT_EQ(SaveBytes(panel), saved) << "a refused font changes nothing";
    const QByteArray block = applet->GetData().Bytes();
    ASSERT_GT(block.size(), PNDBase.size());
    // The count byte follows the 46-byte base directly, so offset 46 must hold 255 rather than
    // wrapping round to 0.
    EXPECT_EQ(uint8_t(block[PNDBase.size()]), 255) << "the count byte holds every entry";
    EXPECT_EQ(block.size(), applet->GetSize());

    TPND reopened;
    LoadBytes(reopened, saved);
    auto* loaded = qobject_cast<TTavexSetupPNDApplet*>(reopened.GetApplet(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFontCount(), 255);
    // Reopening the saved file must rebuild the full list and produce the same block byte for
    // byte.
    EXPECT_EQ(loaded->GetData().Bytes(), block);
}
