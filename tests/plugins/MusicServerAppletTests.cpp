// The music-server and media-player applets of mediaplugins_4_2 on their
// bases: download blocks against byte tables written from the block
// layouts, sources with their actions (setters, text, undo, XML, block),
// identities, size rules, button functions, help texts, firmware checks,
// the drawn preview, and the package's registration.
#include "tests/plugins/MediaPackageSupport.h"

#include <QPainter>

#include <dlfcn.h>

using namespace applettest;

namespace {

// The media package is loaded in SetUp, so it runs before every test rather than once per suite.
// The registration check at the end of the file expects a repeated load to register nothing twice.
class MusicServerApplets : public PanelFixture {
protected:
    void SetUp() override {
        // The base fixture's setup runs first, before the package registers its classes.
        PanelFixture::SetUp();
        LoadMediaPackage();
    }
};

// The same fixture under its own name, grouping the media-player tests.
class MediaPlayerApplets : public MusicServerApplets {};

// The 20-byte block of a new music-server applet without font, device,
// further object and click sound: IDs 0xFFFF, port 0, opaque, black
// background, white text, then header black, selected text white and
// selected background navy as RGB565, little-endian.
QByteArray NewMusicServerBlock() {
    return Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                  0x00, 0x00, 0xFF, 0xFF, 0x10, 0x00, 0xFF, 0xFF});
}

// A source in a block: the name's bytes, 0, and the action's object ID.
QByteArray SourceBytes(const char* Name, uint16_t ActionID = 0xFFFF) {
    // QByteArray copies up to the terminating zero, so the zero that ends the name is appended
    // explicitly.
    QByteArray bytes(Name);
    bytes.append('\0');
    // The ID is stored low byte first: 0x1234 gives 0x34 then 0x12. The default 0xFFFF matches
    // what the preset sources of a new applet write.
    bytes.append(char(ActionID & 0xFF));
    bytes.append(char(ActionID >> 8));
    return bytes;
}

// The named macro is added without undo entries; the suspension ends when the function returns.
TTouchPanelMacro* NewMacro(TTouchPanel& Panel, const char* Name) {
    TUndoSuspension quiet;
    TTouchPanelMacro* macro = Panel.AddNewMacro();
    macro->SetNameField(QString::fromLatin1(Name));
    return macro;
}

// The same for a named sound.
TTouchPanelSound* NewSound(TTouchPanel& Panel, const char* Name) {
    TUndoSuspension quiet;
    TTouchPanelSound* sound = Panel.AddNewSound();
    sound->SetNameField(QString::fromLatin1(Name));
    return sound;
}

} // namespace

TEST_F(MusicServerApplets, NewBlocksFollowTheLayout) {
    TPNC_2_8 panel;
    const QByteArray base = NewMusicServerBlock();
    struct Row {
        QUuid guid;
        QByteArray expected;
    } rows[] = {
        {AutonomicAppletGUID, base},
        {iPortAppletGUID, base},
        {DLOAppletGUID, base},
        {ReQuestAppletGUID, base + SourceBytes("Zone 1") + SourceBytes("Zone 2")},
        {VantageDMMAppletGUID,
         base + SourceBytes("Source 1") + SourceBytes("Source 2") + SourceBytes("Source 3") + SourceBytes("Source 4")},
        {MediaPlayerGUID, base + Bytes({1, 0, 0, 0, 0, 0})},
    };
    // Sizes trace as the base 20 bytes plus sources of name, zero and two ID bytes. ReQuest: 20 +
    // 2 × (6 + 1 + 2) = 38. Vantage: 20 + 4 × (8 + 1 + 2) = 64. The media player: 20 + 6 = 26.
    const int sizes[] = {20, 20, 20, 38, 64, 26};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(GUIDToString(rows[i].guid).toStdString());
        TTouchPanelApplet* applet = NewApplet(panel, rows[i].guid);
        ASSERT_NE(applet, nullptr);
        const QByteArray block = applet->GetData().Bytes();
        EXPECT_EQ(block.size(), sizes[i]);
        // GetSize must agree with the length of the data actually written.
        EXPECT_EQ(applet->GetSize(), sizes[i]);
        // Hex with spaces makes a mismatch readable byte by byte.
        EXPECT_EQ(block.toHex(' '), rows[i].expected.toHex(' '));
    }
}

TEST_F(MusicServerApplets, ColoursAndClickSoundFollowTheBaseBlock) {
    TPNC_2_8 panel;
    TTouchPanelSound* sound = NewSound(panel, "Click");
    auto* applet = NewApplet<TMusicServerApplet>(panel, iPortAppletGUID);
    ASSERT_NE(applet, nullptr);
    {
        TUndoSuspension quiet;
        applet->SetHeaderTextColour(0x0000FF);             // red: F800
        applet->SetSelectedTextColour(0x00FF00);           // green: 07E0
        applet->SetSelectedTextBackgroundColour(0xFF0000); // blue: 001F
        applet->SetClickSound(sound);
    }
    // The sound's object ID is read after it is added to the panel, so the ID is the one the block
    // must hold.
    const uint16_t id = sound->GetObjectID();
    const QByteArray block = applet->GetData().Bytes();
    ASSERT_EQ(block.size(), 20);
    // From offset 12 come the three colours as RGB565, low byte first, then the sound's ID. The
    // colour integers hold red in the low byte, so 0x0000FF becomes F800, written 00 F8.
    EXPECT_EQ(block.mid(12).toHex(' '), Bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, id & 0xFF, id >> 8}).toHex(' '));

    // Read back: colours through the setters, the sound as reference 100.
    std::unique_ptr<TZDMObject> fresh(applet->GetClass()->Create(nullptr));
    // A fresh object of the same class with no owner reads the block, so nothing comes from the
    // original applet.
    auto* copy = qobject_cast<TMusicServerApplet*>(fresh.get());
    TBinData read(block);
    copy->SetData(read);
    EXPECT_EQ(copy->GetHeaderTextColour(), 0x0000FF);
    EXPECT_EQ(copy->GetSelectedTextColour(), 0x00FF00);
    EXPECT_EQ(copy->GetSelectedTextBackgroundColour(), 0xFF0000);
    // The sound is not looked up while reading: its ID is recorded as a reference, the last one in
    // the list, for later resolution.
    const QList<TBinDataReference> refs = read.GetReferences();
    ASSERT_FALSE(refs.isEmpty());
    EXPECT_EQ(refs.last().Index, 100);
    EXPECT_EQ(refs.last().ObjectID, id);
}

TEST_F(MusicServerApplets, BlockReadBackGivesTheSourcesAndTheirActions) {
    TPNC_2_8 panel;
    TTouchPanelMacro* macro = NewMacro(panel, "Lounge on");
    TTouchPanelSound* sound = NewSound(panel, "Chime");
    auto* applet = NewApplet<TMultiSourceMusicServerApplet>(panel, ReQuestAppletGUID);
    ASSERT_NE(applet, nullptr);
    {
        TUndoSuspension quiet;
        applet->SetSourceName(0, QString());                 // the preset "Zone 1" goes
        applet->SetSourceName(5, QStringLiteral("Lounge")); // appended whatever the index
        applet->SetSourceAction(1, macro);
        applet->SetSourceAction(0, sound);
    }
    // After "Zone 1" goes, "Zone 2" sits at 0 and "Lounge" at 1. So the macro given to index 1
    // belongs to Lounge and the sound given to index 0 to Zone 2.
    ASSERT_EQ(NamesOf(applet), (QStringList{QStringLiteral("Zone 2"), QStringLiteral("Lounge")}));
    const QByteArray block = applet->GetData().Bytes();
    // A sound works as a source action as well as a macro; each source's ID follows its name.
    EXPECT_EQ(block.mid(20).toHex(' '),
              (SourceBytes("Zone 2", sound->GetObjectID()) + SourceBytes("Lounge", macro->GetObjectID())).toHex(' '));

    TBinData read(block);
    std::unique_ptr<TZDMObject> fresh(applet->GetClass()->Create(nullptr));
    auto* copy = qobject_cast<TMultiSourceMusicServerApplet*>(fresh.get());
    copy->SetData(read);
    // The block holds every source: the new applet's presets do not stay.
    EXPECT_EQ(NamesOf(copy), NamesOf(applet));
    QList<int> indexes;
    for (const TBinDataReference& r : read.GetReferences()) indexes << r.Index;
    // References come in the order the block is read: base-block slots first, the click sound's
    // 100, then 200 and 201 after it, one for each source with an action.
    EXPECT_EQ(indexes, (QList<int>{0, 1, 100, 200, 201}));

    // Through the panel's resolution the actions come back.
    auto* resolved = qobject_cast<TMultiSourceMusicServerApplet*>(BlockRoundTrip(panel, applet));
    ASSERT_NE(resolved, nullptr);
    // The resolved copy holds the panel's own sound and macro, compared by pointer.
    EXPECT_EQ(resolved->GetSourceAction(0), sound);
    EXPECT_EQ(resolved->GetSourceAction(1), macro);
}

TEST_F(MusicServerApplets, BlockReaderStopsAtTheFirstEmptyName) {
    std::unique_ptr<TZDMObject> object(MediaClass(AutonomicAppletGUID)->Create(nullptr));
    // Created with no panel: reading the block needs none.
    auto* applet = qobject_cast<TMultiSourceMusicServerApplet*>(object.get());
    ASSERT_NE(applet, nullptr);
    // SourceBytes("") gives a single zero byte where a name would start, so the reader stops there
    // and "B" is never read.
    TBinData read(NewMusicServerBlock() + SourceBytes("A") + SourceBytes("") + SourceBytes("B"));
    applet->SetData(read);
    EXPECT_EQ(NamesOf(applet), QStringList{QStringLiteral("A")});
    // A block that ends after the sources ends the list too.
    TBinData ends(NewMusicServerBlock() + SourceBytes("A") + SourceBytes("B"));
    applet->SetData(ends);
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(MusicServerApplets, EmptyNamesNeverAppendASource) {
    TPNC_2_8 panel;
    auto* applet = NewApplet<TMultiSourceMusicServerApplet>(panel, AutonomicAppletGUID);
    ASSERT_NE(applet, nullptr);
    // Autonomic starts with no sources, matching its 20-byte new block.
    EXPECT_EQ(applet->SourceCount(), 0);
    applet->SetSourceName(0, QString());
    EXPECT_EQ(applet->SourceCount(), 0) << "through the setter";
    // Lines are name=action separated by CRLF. "A=x" adds A, "=y" is skipped, "B=" adds B, and the
    // empty line stops reading before "C=".
    applet->SetSourceText(QStringLiteral("A=x\r\n=y\r\nB=\r\n\r\nC="));
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("A"), QStringLiteral("B")}))
        << "through the text: an empty name adds nothing, an empty line ends it";
    // One element with an empty name at index 2 and one with no name at index 3; neither may add a
    // source.
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("source");
    element.append_attribute("index") = "2";
    element.append_attribute("name") = "";
    pugi::xml_node nameless = doc.append_child("source");
    nameless.append_attribute("index") = "3";
    TGUIDReferences refs;
    applet->LoadElement(element, refs);
    applet->LoadElement(nameless, refs);
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("A"), QStringLiteral("B")})) << "through the file";
    // What is written reads back whole: no source ends the list early.
    TBinData read(applet->GetData().Bytes());
    std::unique_ptr<TZDMObject> fresh(applet->GetClass()->Create(nullptr));
    auto* copy = qobject_cast<TMultiSourceMusicServerApplet*>(fresh.get());
    copy->SetData(read);
    EXPECT_EQ(NamesOf(copy), NamesOf(applet));
}

TEST_F(MusicServerApplets, MaxSourcesLimitsEveryWayIn) {
    TPNC_2_8 panel;
    auto* applet = NewApplet<TMultiSourceMusicServerApplet>(panel, VantageDMMAppletGUID);
    ASSERT_NE(applet, nullptr);
    // Vantage starts full, its four presets filling all four places, so every way of adding a
    // fifth is refused.
    EXPECT_EQ(applet->MaxSources(), 4);
    EXPECT_EQ(applet->SourceCount(), 4);
    applet->SetSourceName(4, QStringLiteral("Fifth"));
    EXPECT_EQ(applet->SourceCount(), 4);
    // The text replaces all sources and keeps only the first four names; "E" is dropped.
    applet->SetSourceText(QStringLiteral("A=\r\nB=\r\nC=\r\nD=\r\nE="));
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                                QStringLiteral("D")}));
    // An action beyond the sources is ignored.
    applet->SetSourceAction(4, NewMacro(panel, "M"));
    // Reading an action past the last source throws EListError rather than returning null.
    EXPECT_THROW(applet->GetSourceAction(4), EListError);
    auto* other = NewApplet<TMultiSourceMusicServerApplet>(panel, AutonomicAppletGUID);
    // Autonomic allows 100 sources.
    EXPECT_EQ(other->MaxSources(), 100);
}

TEST_F(MusicServerApplets, EmptyingANameDeletesTheSourceAndOneUndoRestoresIt) {
    TPNC_2_8 panel;
    TTouchPanelMacro* first = NewMacro(panel, "First");
    TTouchPanelMacro* second = NewMacro(panel, "Second");
    auto* applet = NewApplet<TMultiSourceMusicServerApplet>(panel, AutonomicAppletGUID);
    ASSERT_NE(applet, nullptr);
    {
        TUndoSuspension quiet;
        applet->SetSourceText(QStringLiteral("A=\r\nB=\r\nC="));
        applet->SetSourceAction(0, first);
        applet->SetSourceAction(1, second);
    }
    // Each source is written as its name, "=", and its action's name, with CRLF after every line
    // including the last.
    EXPECT_EQ(applet->GetSourceText(), QStringLiteral("A=First\r\nB=Second\r\nC=\r\n"));
    MaintainUndo();
    // Emptying the undo list means only the deletion below is counted.
    Undo->Empty();
    // Deleting source 1 moves C to index 1 together with C's missing action.
    applet->SetSourceName(1, QString());
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(applet->GetSourceAction(1), nullptr) << "the gap closes with the action";
    MaintainUndo();
    // The name and the action go in a single undo entry, so one revert restores both.
    EXPECT_EQ(Undo->Count(), 1);
    Undo->Revert();
    MaintainUndo();
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Revert puts names and actions back at their old positions.
    EXPECT_EQ(applet->GetSourceAction(0), first);
    EXPECT_EQ(applet->GetSourceAction(1), second);
    // A rename and an action change are one entry each; the same value none.
    Undo->Empty();
    // Setting the values the source already has adds no undo entry.
    applet->SetSourceName(0, QStringLiteral("A"));
    applet->SetSourceAction(0, first);
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 0);
    // A rename and a change of another source's action make one entry each.
    applet->SetSourceName(0, QStringLiteral("Aa"));
    applet->SetSourceAction(2, second);
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 2);
}

TEST_F(MusicServerApplets, SourceElementsWithGapsAndBadColoursLoadAsTheRulesSay) {
    std::unique_ptr<TZDMObject> object(MediaClass(AutonomicAppletGUID)->Create(nullptr));
    auto* applet = qobject_cast<TMultiSourceMusicServerApplet*>(object.get());
    ASSERT_NE(applet, nullptr);
    TPNC_2_8 panel;
    TTouchPanelMacro* macro0 = NewMacro(panel, "Zero");
    TTouchPanelMacro* macro2 = NewMacro(panel, "Two");
    pugi::xml_document doc;
    // Sources at indexes 0 and 2 plus one with no index, and three colours whose text is not a
    // plain number.
    const QByteArray xml = "<applet><source index=\"0\" name=\"Zero\" action=\"" + macro0->GetGUIDString().toLatin1() +
                           "\"/><source index=\"2\" name=\"Two\" action=\"" + macro2->GetGUIDString().toLatin1() +
                           "\"/><source name=\"No index\"/>"
                           "<header_text_colour>x</header_text_colour><selected_text_colour>12a</selected_text_colour>"
                           "<selected_text_background_colour></selected_text_background_colour></applet>";
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    {
        TUndoSuspension quiet;
        // Colours are set to 5 first, so the checks below show values the loader writes rather
        // than kept ones.
        applet->SetHeaderTextColour(5);
        applet->SetSelectedTextColour(5);
        applet->SetSelectedTextBackgroundColour(5);
    }
    TGUIDReferences refs;
    applet->Load(doc.document_element(), refs);
    // The source with no index is dropped, and "Two" from index 2 closes the gap at position 1.
    EXPECT_EQ(NamesOf(applet), (QStringList{QStringLiteral("Zero"), QStringLiteral("Two")}));
    // Unreadable colour texts give fixed values instead of keeping 5: 0, 0xFFFFFF (16777215) and
    // 0x800000 (8388608).
    EXPECT_EQ(applet->GetHeaderTextColour(), 0);
    EXPECT_EQ(applet->GetSelectedTextColour(), 16777215);
    EXPECT_EQ(applet->GetSelectedTextBackgroundColour(), 8388608);
    // One reference per action attribute. They are resolved by hand through the panel's GUID
    // lookup, each at its own index.
    ASSERT_EQ(refs.Count(), 2);
    for (const TGUIDReference& r : refs.Items()) r.Referrer->SetReference(panel.FindByGUID(r.GUID), r.Index);
    // The action of index 2 is meant for a third source, which does not exist.
    EXPECT_EQ(applet->GetSourceAction(0), macro0);
    // "Two" sits at 1, so the action meant for index 2 reaches no source and source 1 has none.
    EXPECT_EQ(applet->GetSourceAction(1), nullptr);
}

TEST_F(MusicServerApplets, ConfigurationFileKeepsSourcesActionsAndClickSound) {
    std::unique_ptr<TPNC_2_8> panel = MakePanel();
    TTouchPanelMacro* macro = NewMacro(*panel, "Kitchen on");
    TTouchPanelSound* sound = NewSound(*panel, "Tick");
    auto* applet = NewApplet<TMultiSourceMusicServerApplet>(*panel, ReQuestAppletGUID);
    ASSERT_NE(applet, nullptr);
    {
        TUndoSuspension quiet;
        applet->SetNameField(QStringLiteral("Server"));
        // Only one source left of the presets: a load must not bring "Zone 2" back.
        applet->SetSourceText(QStringLiteral("Kitchen="));
        applet->SetSourceAction(0, macro);
        applet->SetClickSound(sound);
        applet->SetHeaderTextColour(0x123456);
    }
    const QByteArray saved = SaveBytes(*panel);
    EXPECT_TRUE(saved.contains("<click_sound>" + sound->GetGUIDString().toLatin1() + "</click_sound>"));
    EXPECT_TRUE(saved.contains("<source index=\"0\" name=\"Kitchen\" action=\"" + macro->GetGUIDString().toLatin1() +
                               "\""));
    // 0x123456 is saved in decimal: 0x12 × 65536 + 0x34 × 256 + 0x56 = 1179648 + 13312 + 86 =
    // 1193046.
    EXPECT_TRUE(saved.contains("<header_text_colour>1193046</header_text_colour>"));
    std::unique_ptr<TPNC_2_8> loaded = std::make_unique<TPNC_2_8>();
    LoadBytes(*loaded, saved);
    TMultiSourceMusicServerApplet* back = nullptr;
    // Keeps the last multi-source applet found; this configuration holds only one.
    for (int i = 0; i < loaded->GetAppletCount(); ++i)
        if (auto* a = qobject_cast<TMultiSourceMusicServerApplet*>(loaded->GetApplet(i))) back = a;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(NamesOf(back), QStringList{QStringLiteral("Kitchen")});
    ASSERT_NE(back->GetSourceAction(0), nullptr);
    EXPECT_EQ(back->GetSourceAction(0)->GetName(), QStringLiteral("Kitchen on"));
    ASSERT_TRUE(back->GetClickSound());
    EXPECT_EQ(back->GetClickSound()->GetName(), QStringLiteral("Tick"));
    // Saving the loaded panel gives the same bytes, so loading keeps everything the saver writes.
    EXPECT_EQ(SaveBytes(*loaded), saved);
}

TEST_F(MusicServerApplets, DamagedFileLeavesTheOpenConfigurationAsItWas) {
    std::unique_ptr<TPNC_2_8> open = MakePanel();
    auto* applet = NewApplet<TMultiSourceMusicServerApplet>(*open, ReQuestAppletGUID);
    ASSERT_NE(applet, nullptr);
    {
        TUndoSuspension quiet;
        applet->SetSourceText(QStringLiteral("Attic=\r\nCellar="));
    }
    const QByteArray good = SaveBytes(*open);
    // The configuration is loaded back and saved again, so before is the form a loaded
    // configuration saves as, and any change by a failed load shows against it.
    LoadBytes(*open, good);
    const QByteArray before = SaveBytes(*open);
    // The cut falls at the second source's element.
    const qsizetype cut = good.indexOf("<source index=\"1\"");
    ASSERT_GT(cut, 0);
    // Two broken forms: the text ended 20 bytes into that element, and an attribute name with no
    // value after it.
    for (const QByteArray& bad : {good.left(cut + 20), QByteArray(good).replace("index=\"1\"", "index=\"1\" name=")}) {
        SCOPED_TRACE(bad.right(60).toStdString());
        // Each load must throw and leave the open configuration saving exactly as before.
        EXPECT_ANY_THROW(LoadBytes(*open, bad));
        EXPECT_EQ(SaveBytes(*open), before);
    }
}

TEST_F(MusicServerApplets, CopiesTakeColoursSoundAndSources) {
    TPNC_2_8 panel;
    TTouchPanelMacro* macro = NewMacro(panel, "M");
    TTouchPanelSound* sound = NewSound(panel, "S");
    auto* source = NewApplet<TMultiSourceMusicServerApplet>(panel, AutonomicAppletGUID);
    auto* dest = NewApplet<TMultiSourceMusicServerApplet>(panel, VantageDMMAppletGUID);
    ASSERT_TRUE(source && dest);
    {
        TUndoSuspension quiet;
        source->SetSourceText(QStringLiteral("One=\r\nTwo="));
        source->SetSourceAction(1, macro);
        source->SetClickSound(sound);
        source->SetSelectedTextColour(0x0000FF);
    }
    // Assign from an Autonomic applet into a Vantage one copies names, actions, click sound and
    // colours.
    dest->Assign(source);
    EXPECT_EQ(NamesOf(dest), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(dest->GetSourceAction(1), macro);
    EXPECT_EQ(dest->GetClickSound().Get(), sound);
    EXPECT_EQ(dest->GetSelectedTextColour(), 0x0000FF);
    EXPECT_EQ(source->GetSourceData(), dest->GetSourceData());
    // A replaced action changes only the first source that runs it.
    {
        TUndoSuspension quiet;
        // Both of dest's sources now run the macro, so the replacement below has two to choose
        // from.
        dest->SetSourceAction(0, macro);
    }
    TTouchPanelMacro* other = NewMacro(panel, "Other");
    dest->ReplaceReferencedObject(macro, other);
    EXPECT_EQ(dest->GetSourceAction(0), other);
    EXPECT_EQ(dest->GetSourceAction(1), macro);
    EXPECT_EQ(panel.GetReferenceCount(macro), 2) << "the source's and the copy's";
}

TEST_F(MusicServerApplets, IdentitiesAndSizeRules) {
    TPNC_2_8 panel;
    // A font 14 pixels high, so the height limits below can be traced in lines of 14.
    TTouchPanelFont* font = FontOfHeight(panel, 14);
    ASSERT_NE(font, nullptr);
    struct Row {
        QUuid guid;
        int ports;
        int ipPort;
        int minHeight;
        bool clickSound;
    } rows[] = {
        {iPortAppletGUID, 3, 47678, 104, true},   {DLOAppletGUID, 1, 0, 146, false},
        {AutonomicAppletGUID, 3, 5004, 118, true}, {VantageDMMAppletGUID, 2, 30535, 118, true},
        {ReQuestAppletGUID, 3, 3663, 62, true},    {MediaPlayerGUID, 3, 17037, 16, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(GUIDToString(row.guid).toStdString());
        auto* applet = NewApplet<TMusicServerApplet>(panel, row.guid);
        ASSERT_NE(applet, nullptr);
        EXPECT_EQ(applet->GetRouterPortTypes(), row.ports);
        EXPECT_EQ(applet->GetDefaultIPPort(), row.ipPort);
        EXPECT_EQ(applet->DoClickSound(), row.clickSound);
        auto* descriptor = dynamic_cast<const TMusicServerAppletClass*>(applet->GetClass());
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->DoClickSound(), row.clickSound);
        // The limits without a font are read before SetFont changes them.
        const int noFontMinimum = applet->GetMinHeight();
        const int noFontMaximum = applet->GetMaxHeight();
        {
            TUndoSuspension quiet;
            applet->SetFont(font);
        }
        EXPECT_EQ(applet->GetMinHeight(), row.minHeight);
        if (row.guid == MediaPlayerGUID) continue; // keeps the base's minimum
        EXPECT_EQ(noFontMinimum, 0) << "without a font";
        // Other classes allow 15 lines plus 6: 15 × 14 + 6 = 216; ReQuest allows 132.
        EXPECT_EQ(applet->GetMaxHeight(), row.guid == ReQuestAppletGUID ? 132 : 15 * 14 + 6);
        EXPECT_EQ(noFontMaximum, panel.GetLogicalDisplayHeight()) << "without a font: the inherited limit";
    }
    std::unique_ptr<TZDMObject> pnd(MediaClass(iPortPNDGUID)->Create(nullptr));
    // PND classes name their own executable.
    EXPECT_EQ(qobject_cast<TTouchPanelApplet*>(pnd.get())->GetExecutableFilename(), QStringLiteral("iPort_pnd.tpx"));
}

TEST_F(MusicServerApplets, ButtonTablesHoldTheFunctionsInMenuOrder) {
    // Menu order, not numeric order. 0 appears twice, so IDs are not unique within a table.
    const QList<int> transport = {1, 2, 8, 9, 6, 7, 0, 12, 13, 3, 14, 4, 5, 0, 10, 11};
    struct Row {
        QUuid guid;
        TButtonClassGroup group;
        QList<int> ids;
    } rows[] = {
        {iPortAppletGUID, iPortClassGroup, transport},
        {AutonomicAppletGUID, AutonomicClassGroup, transport},
        {VantageDMMAppletGUID, VantageDMMClassGroup, transport},
        {ReQuestAppletGUID, ReQuestClassGroup, {1, 2, 3, 4, 5, 6, 7, 8, 16, 0, 13, 15, 14, 25, 9, 10, 11, 12, 0, 17,
                                                 18, 19, 20, 21, 22, 23, 24}},
        {DLOAppletGUID, DLOClassGroup, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(GUIDToString(row.guid).toStdString());
        const TButtonClasses classes = PluginClass(MediaClass(row.guid))->GetButtonClasses();
        QList<int> ids;
        for (const TButtonClass& c : classes) {
            // Every function of a class belongs to that class's own group.
            EXPECT_EQ(c.Group, row.group);
            ids << c.ClassID;
        }
        EXPECT_EQ(ids, row.ids);
    }
    // The PND classes offer no button functions.
    for (const QUuid& guid : {iPortPNDGUID, AutonomicPNDGUID, MediaPlayerPNDGUID})
        EXPECT_TRUE(PluginClass(MediaClass(guid))->GetButtonClasses().isEmpty());
}

TEST_F(MusicServerApplets, HelpTextsAreTheFixedTexts) {
    const QString iPort = QStringLiteral(
        "FS-22 (or earlier): the port type must be set to \"RS-232\" in the assigned device.\r\n"
        "\r\n"
        "FS-23: the port type must be set to \"Ethernet\" in the assigned device and a constant IP address must be "
        "assigned to the iPort and to the device.\r\n"
        "There are two ways to do this:\r\n"
        "1. Connect the FS-23 to a TV and use the remote to access the \"Status\" screen and note the MAC address. The "
        "MAC address can then be\r\n"
        "used in the DHCP server to assign a constant IP address to the iPort.\r\n"
        "2. Enter the current IP address shown in the \"Status\" screen (on the TV) into a web browser and select the "
        "\"Configuration\" tab (use \"root\" for the\r\n"
        "user name and leave the password blank). Here DHCP can be disabled and a static address can be assigned.\r\n"
        "The port must be set to 47678 in the device.");
    const QString autonomic = QStringLiteral(
        "RS-232 control: select \"Enabled\", 38400 baud, 8 databits, no parity and 1 stop bit on the appropriate "
        "serial port in the MCS Configuration utility.\r\n"
        "\r\n"
        "Ethernet control: for Q9 firmware v2.3 or higher, the computer name can be used. Otherwise use a static IP "
        "address on the media server and enter its \r\n"
        "IP address into the device assigned to the Autonomic applet. The server uses TCP port 5004 by default.\r\n"
        "\r\n"
        "Autonomic Controls Media Control Server Version 2 or above is required.");
    const QString player = QStringLiteral(
        "Direct control: connect the PNC directly to the amplifier. The applet does not need a device for configuring "
        "the communications mode.\r\n"
        "\r\n"
        "RS-232 control: connect the PNC to a Q9 and select the RS-232 port in the device assigned to the applet.\r\n"
        "\r\n"
        "Ethernet control: connect the PNC to a Q9. For Q9 firmware v2.3 or higher, the network name can be used. "
        "Otherwise use a static IP address on the amplifier and enter its IP address into the device assigned to the "
        "applet.\r\n"
        "The amplifier uses TCP port 17037.");
    QString playerPND = player;
    // The PND text is the PNC text with every "PNC" replaced by "PND".
    playerPND.replace(QStringLiteral("PNC"), QStringLiteral("PND"));
    const struct {
        QUuid guid;
        QString text;
    } rows[] = {
        {iPortAppletGUID, iPort},
        {iPortPNDGUID, iPort},
        {AutonomicAppletGUID, autonomic},
        {AutonomicPNDGUID, autonomic},
        {VantageDMMAppletGUID,
         QStringLiteral("Use a static IP address on the DMM and enter its IP address into the device assigned to this "
                        "applet.")},
        {ReQuestAppletGUID,
         QStringLiteral("RS-232 control: Set control port baud rate to 57600.\r\n"
                        "\r\n"
                        "Ethernet control: use a static IP address on the ReQuest media server and enter its IP address "
                        "into the device assigned to the ReQuest applet. The server uses TCP port 3663 by default.\r\n"
                        "\r\n"
                        "ReQuest firmware 2.2.0 or higher is required.")},
        {DLOAppletGUID, QString()},
        {MediaPlayerGUID, player},
        {MediaPlayerPNDGUID, playerPND},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(GUIDToString(row.guid).toStdString());
        // DLO gives an empty text, not a missing one.
        EXPECT_EQ(PluginClass(MediaClass(row.guid))->GetSettingsInfo(), row.text);
    }
}

TEST_F(MusicServerApplets, FirmwareChecks) {
    struct Row {
        QUuid guid;
        int major, minor, type;
        bool incompatible;
    } rows[] = {
        {AutonomicAppletGUID, 3, 99, 1, true},   {AutonomicAppletGUID, 4, 0, 1, false},
        {AutonomicAppletGUID, 4, 0, 2, true},    {VantageDMMAppletGUID, 3, 255, 3, true},
        {VantageDMMAppletGUID, 4, 1, 3, false},  {MediaPlayerGUID, 3, 5, 1, true},
        {MediaPlayerGUID, 4, 0, 3, false},       {iPortAppletGUID, 3, 0, 1, false},
        {ReQuestAppletGUID, 2, 9, 1, true},      {MediaPlayerPNDGUID, 1, 0, 0, true},
        {MediaPlayerPNDGUID, 0, 200, 0, true},   {MediaPlayerPNDGUID, 1, 1, 0, false},
        {iPortPNDGUID, 1, 0, 0, false},
    };
    // Each row pairs a firmware major.minor and type with the expected verdict. Autonomic 3.99
    // type 1 is incompatible and 4.0 type 1 is not, yet 4.0 type 2 is, so the type is checked as
    // well as the version.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << GUIDToString(row.guid).toStdString() << " " << row.major << "."
                                        << row.minor << " type " << row.type);
        std::unique_ptr<TZDMObject> object(MediaClass(row.guid)->Create(nullptr));
        EXPECT_EQ(qobject_cast<TTouchPanelApplet*>(object.get())
                      ->IsFirmwardIncompatible(uint8_t(row.major), uint8_t(row.minor), uint8_t(row.type)),
                  row.incompatible);
    }
}

TEST_F(MusicServerApplets, PreviewDrawsHeaderCentredAndSelectionBar) {
    TPNC_2_8 panel;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QRect rect(10, 10, 200, 150);
    // Draws onto a 220 × 170 white image with a 12-pixel font, inside the rectangle at 10,10 sized
    // 200 × 150.
    auto draw = [&](TMusicServerApplet* applet) {
        QImage image(220, 170, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        applet->DrawGenericImage(nullptr, painter, rect, true);
        return image;
    };
    auto* player = NewApplet<TMusicServerApplet>(panel, MediaPlayerGUID);
    ASSERT_NE(player, nullptr);
    {
        TUndoSuspension quiet;
        player->SetHeaderTextColour(0x0000FF);             // red
        player->SetSelectedTextBackgroundColour(0x00FF00); // green
        player->SetSelectedTextColour(0xFF0000);           // blue
        player->SetBackgroundColour(0x00FFFF);             // yellow behind the other lines
    }
    const QImage image = draw(player);
    image.save(QStringLiteral(TAVEX_SHOT_DIR "/music-server-preview.png"));
    // The text area starts 3 pixels inside the rectangle: top = 10 + 3 = 13.
    const int top = rect.top() + 3;
    const int lineHeight = metrics.height();
    // Header: red ink only, centred in the text area.
    int left = image.width(), right = -1;
    // Scans the header's line band for red ink (red above 150, green below 100) to find its
    // leftmost and rightmost pixels.
    for (int y = top; y < top + lineHeight; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).green() < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right);
    const int textCentre = (left + right) / 2;
    // Centre of the text area: 10 + 3 + (200 − 6) / 2 = 110, within 3 pixels.
    EXPECT_NEAR(textCentre, rect.left() + 3 + (rect.width() - 6) / 2, 3);
    // Bar: green from left + 1 to right - 1, one line high.
    const int barTop = top + lineHeight;
    // QRect's right is 10 + 200 − 1 = 209. The bar covers x 11 to 208 over one line height, and
    // the pixel at 209 and the row below the bar are not green.
    EXPECT_EQ(image.pixel(rect.left() + 1, barTop), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(rect.right() - 1, barTop + lineHeight - 1), qRgb(0, 255, 0));
    EXPECT_NE(image.pixel(rect.right(), barTop), qRgb(0, 255, 0));
    EXPECT_NE(image.pixel(rect.left() + 1, barTop + lineHeight), qRgb(0, 255, 0));
    bool blueOnBar = false;
    // Searches x 13 to 109 within the bar for blue ink, the selected text colour.
    for (int x = rect.left() + 3; x < rect.left() + 100; ++x)
        for (int y = barTop; y < barTop + lineHeight; ++y)
            blueOnBar = blueOnBar || (image.pixelColor(x, y).blue() > 150 && image.pixelColor(x, y).green() < 100);
    EXPECT_TRUE(blueOnBar) << "the selected line in its colour";
    // The next line's cell, below its ink, in the applet's background.
    EXPECT_EQ(image.pixel(rect.left() + 4, barTop + 2 * lineHeight - 1), qRgb(255, 255, 0));
}

TEST_F(MusicServerApplets, PreviewOfOneDemoLineDrawsOnlyTheHeader) {
    // A music-server applet whose demo list holds one line.
    class TOneLineApplet : public TMusicServerApplet {
    public:
        using TMusicServerApplet::TMusicServerApplet;
        // One port type is enough for the class to be made as a local object.
        uint8_t GetRouterPortTypes() const override { return 1; }
        // A demo list of only the header leaves no line to select.
        void FillDemoList(QStringList& Lines) const override { Lines << QStringLiteral("Header"); }
    } applet;
    {
        TUndoSuspension quiet;
        applet.SetSelectedTextBackgroundColour(0x00FF00);
    }
    QImage image(220, 170, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    applet.DrawGenericImage(nullptr, painter, QRect(10, 10, 200, 150), true);
    // Painting is ended before the pixels are read.
    painter.end();
    // ASSERT stops at the first green pixel instead of reporting thousands.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_NE(image.pixel(x, y), qRgb(0, 255, 0)) << "no selection bar at " << x << "," << y;
}

TEST_F(MediaPlayerApplets, ZoneFromFileAndBlockIsAZoneOrTheDefault) {
    struct Row {
        const char* text;
        int zone;
    } rows[] = {{"17", 17}, {"x", 1}, {"200", 1}, {"-1", 1}, {"95", 95}, {"0", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::unique_ptr<TZDMObject> object(MediaClass(MediaPlayerGUID)->Create(nullptr));
        auto* applet = qobject_cast<TTouchPanelApplet*>(object.get());
        ASSERT_NE(applet, nullptr);
        EXPECT_EQ(applet->property("Zone").toInt(), 1);
        // Zone is set to 40 before each load, so a kept value cannot pass as the loaded one.
        applet->setProperty("Zone", 40);
        TGUIDReferences refs;
        applet->LoadElement(TChild("zone", row.text).Node(), refs);
        EXPECT_EQ(applet->property("Zone").toInt(), row.zone);
    }
    std::unique_ptr<TZDMObject> object(MediaClass(MediaPlayerGUID)->Create(nullptr));
    auto* applet = qobject_cast<TTouchPanelApplet*>(object.get());
    applet->setProperty("Zone", 7);
    QByteArray block = applet->GetData().Bytes();
    ASSERT_EQ(block.size(), 26);
    // The zone byte comes right after the 20-byte base, followed by five zero bytes.
    EXPECT_EQ(block.mid(20).toHex(' '), Bytes({7, 0, 0, 0, 0, 0}).toHex(' '));
    // The block reader is stricter than the file: 96 falls back to 1 while 12 stays.
    for (const int zone : {200, 96, 12}) {
        SCOPED_TRACE(zone);
        block[20] = char(zone);
        TBinData read(block);
        applet->setProperty("Zone", 40);
        applet->SetData(read);
        EXPECT_EQ(applet->property("Zone").toInt(), zone == 12 ? 12 : 1);
    }
    // The setter takes zones only.
    applet->setProperty("Zone", 96);
    // 96 is refused and the 12 left by the last block read stays.
    EXPECT_EQ(applet->property("Zone").toInt(), 12);
}

TEST_F(MediaPlayerApplets, ButtonFunctionsAreTheAppletsOwn) {
    TZDMObjectClass player = MediaClass(MediaPlayerGUID);
    ASSERT_NE(player, nullptr);
    const TButtonClasses classes = PluginClass(player)->GetButtonClasses();
    // Sixteen functions with IDs 0 to 15, all owned by the player class and in its group.
    ASSERT_EQ(classes.size(), 16);
    const char* const names[] = {"(none)",  "Enter",     "Play", "Pause / Stop", "Stop",         "Play/Pause / Stop",
                                 "Next track", "Previous track", "Page Up", "Page Down", "Up", "Down",
                                 "Repeat Track", "Repeat Disc", "Shuffle", "Back"};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(classes[i].ClientClass, player);
        EXPECT_EQ(classes[i].ClassID, i);
        EXPECT_EQ(classes[i].GetGroupName(), QStringLiteral("Tavex Media Player"));
        EXPECT_EQ(player->GetFunctionName(uint32_t(i)), QString::fromUtf8(names[i]));
    }
    EXPECT_EQ(player->GetFunctionName(5), QStringLiteral("Play/Pause / Stop"));
    // An ID past the table gives an empty name.
    EXPECT_EQ(player->GetFunctionName(16), QString());
    EXPECT_EQ(classes[6].GetShortName(), QStringLiteral("Next track"));
}

TEST_F(MediaPlayerApplets, CopyAndFileKeepTheZone) {
    std::unique_ptr<TPNC_2_8> panel = MakePanel();
    TTouchPanelApplet* applet = NewApplet(*panel, MediaPlayerGUID);
    ASSERT_NE(applet, nullptr);
    {
        TUndoSuspension quiet;
        applet->setProperty("Zone", 33);
    }
    TTouchPanelApplet* copy = NewApplet(*panel, MediaPlayerGUID);
    copy->Assign(applet);
    EXPECT_EQ(copy->property("Zone").toInt(), 33);
    // Stored in the same configuration the copy has an identity of its own (a
    // file that holds one GUID twice is mended at its next load).
    copy->SetGUID(QUuid::createUuid());
    const QByteArray saved = SaveBytes(*panel);
    EXPECT_TRUE(saved.contains("<zone>33</zone>"));
    TPNC_2_8 loaded;
    LoadBytes(loaded, saved);
    // Saving the loaded panel must give the same bytes as the original save.
    EXPECT_EQ(SaveBytes(loaded), saved);
}

namespace {

// Loads the package through the machine-wide key (twice) and checks that it
// registered its nine classes once, in its order, as designer applets.
void CheckMediaPackageRegistration() {
    const QList<QUuid> order = {MediaPlayerGUID,      MediaPlayerPNDGUID,   iPortAppletGUID,
                                iPortPNDGUID,         DLOAppletGUID,        AutonomicAppletGUID,
                                AutonomicPNDGUID,     VantageDMMAppletGUID, ReQuestAppletGUID};
    // The panel kit's classes are registered first, so the registry exists before the package adds
    // to it.
    RegisterPanelKitClasses();
    // Before the package is in the process (an earlier test of the binary may
    // have loaded it, and a package stays loaded), none of its classes exists.
    if (void* loaded = dlopen(TAVEX_MEDIA_PACKAGE, RTLD_NOW | RTLD_NOLOAD))
        dlclose(loaded);
    else
        for (const QUuid& guid : order) ASSERT_EQ(GetZDMObjectClass(guid), nullptr) << "only the package brings them";
    // The dlopen probe above uses RTLD_NOLOAD: it returns a handle only for a library already in
    // the process and adds a reference that dlclose drops, so the probe loads nothing itself.
    LoadMediaPackage();
    LoadMediaPackage(); // a second load registers nothing twice
    const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses();
    ASSERT_NE(registered, nullptr);
    QList<QUuid> found;
    // Filtering the registry down to these nine GUIDs keeps registry order, so comparing with
    // order checks both the order and that none is registered twice.
    for (TZDMObjectClass c : *registered)
        if (order.contains(c->GetClassGUID())) found << c->GetClassGUID();
    EXPECT_EQ(found, order);
    // They are the designers' applets of their configuration types.
    QStringList colour;
    // Class names of the applets the designer shows for colour-keypad configurations; each of the
    // six must be among them.
    for (TZDMObjectClass c : GetAppletClasses(TPNCApplet::StaticClass(), TAppletListing::ShownInDesigner))
        colour << c->GetClassName();
    for (const char* name : {"iPort", "DLO Homedock Pro", "Autonomic Media Center", "Vantage DMM", "ReQuest F-Series",
                             "Tavex Media Player"})
        EXPECT_TRUE(colour.contains(QString::fromUtf8(name))) << name;
    QStringList display;
    for (TZDMObjectClass c : GetAppletClasses(TPNDApplet::StaticClass(), TAppletListing::ShownInDesigner))
        display << c->GetClassName();
    // Exactly one class with "iPort" in its name is shown for display-keypad configurations.
    EXPECT_EQ(display.filter(QStringLiteral("iPort")).size(), 1);
    EXPECT_TRUE(display.contains(QStringLiteral("Tavex Media Player")));
}

} // namespace

TEST(MediaPlayerAppletsPackage, MachineWideKeyRegistersTheNineClassesInOrder) {
    CheckMediaPackageRegistration();
}

// The registration check holds whatever ran before it in the process: a
// package loaded by an earlier test stays loaded.
TEST(OutsideFaults, MusicServerPackageRegistrationHoldsAfterAnEarlierLoad) {
    RegisterPanelKitClasses();
    // Loading first makes the check take the path where the package is already in the process.
    LoadMediaPackage();
    ASSERT_NE(GetZDMObjectClass(MediaPlayerGUID), nullptr);
    CheckMediaPackageRegistration();
}
