// Dorodav receivers: the model vocabulary (names, zones, button relevance),
// the applets' blocks, type changes with their undo entries, files,
// identities and previews, and the container extender. The classes come from
// the run-time package, loaded as the designer loads it.
#include "tests/plugins/DorodavTestSupport.h"

#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"
#include "plugins/avr/DorodavReceiverModels.h"

#include <QImage>
#include <QPainter>

using namespace applettest;
using namespace dorodavtest;

namespace {

// Reads a property as unsigned and keeps its low 8 bits, so byte-sized properties compare as plain
// numbers.
uint8_t Byte(const QObject* Object, const char* Property) {
    return uint8_t(Object->property(Property).toUInt());
}

// True only for tristate_set. Every other answer, tristate_none included, counts as not relevant.
bool Relevant(TTouchPanelApplet* Applet, int ClassID) {
    return Applet->ButtonClassRelevant(TButtonClass(DorodavReceiverClassGroup, uint8_t(ClassID))) == tristate_set;
}

class DorodavReceivers : public DorodavFixture {};

} // namespace

// DorodavTableName looks a name up by type index. An index past the end (129), or below zero (-1),
// gives an empty string instead of failing.
TEST(DorodavReceiverModels, NamesIdentifiersAndZones) {
    struct Name {
        int type;
        const char* name;
    } names[] = {{0, ""}, {1, "DTR-9.1"}, {33, "DTR-10.5"}, {68, "DTR-6.9"}, {113, "TX-NR509"}, {128, "PR-SC5509"}};
    for (const Name& n : names) {
        SCOPED_TRACE(n.type);
        EXPECT_EQ(DorodavTableName(DorodavReceiverNames, n.type), QString::fromLatin1(n.name));
    }
    EXPECT_EQ(DorodavTableName(DorodavReceiverNames, 129), QString());
    // Index 4 lies outside the port device table.
    EXPECT_EQ(DorodavTableName(DorodavReceiverPortDeviceNames, 4), QString());
    EXPECT_EQ(DorodavTableName(iPodModeNames, -1), QString());
    EXPECT_EQ(int(DTR_9_1), 1);
    EXPECT_EQ(int(TX_NR5000E), 36);
    EXPECT_EQ(int(DR_S501_rcvr), 15);
    EXPECT_EQ(int(DSR_4_8_rcvr), 16);
    // The count is 129, so types run from 0 to 128, and the last one, 128, is named "PR-SC5509".
    EXPECT_EQ(DorodavReceiverTypeCount, 129);

    // The available zones form a bit mask with bit n standing for zone n. 0x1E is zones 1 to 4,
    // 0x06 is zones 1 and 2, and 0x02 is zone 1 alone. Type 0 and types outside the table have
    // none.
    struct Zones {
        int type;
        uint8_t zones;
    } zones[] = {{110, 0x1E}, {69, 0x06}, {7, 0x02}, {0, 0x00}, {129, 0x00}, {255, 0x00}};
    for (const Zones& z : zones) {
        SCOPED_TRACE(z.type);
        EXPECT_EQ(DorodavReceiverAvailableZones(z.type), z.zones);
    }
    // Zone 5 is outside the mask, and bit 0 is never set, so zone 0 is never available.
    EXPECT_FALSE(DorodavReceiverHasZone(110, 5));
    EXPECT_FALSE(DorodavReceiverHasZone(110, 0));
}

// The 71 entries are all in the receiver group. Entries with ClassID 0 act as separators, at
// 1-based positions 7, 33 and 57.
TEST(DorodavReceiverModels, ButtonListHasItsSeparators) {
    const TButtonClasses buttons = DorodavReceiverButtonClasses();
    ASSERT_EQ(buttons.size(), 71);
    QList<int> separators;
    for (int i = 0; i < int(buttons.size()); ++i) {
        EXPECT_EQ(buttons[i].Group, DorodavReceiverClassGroup);
        if (buttons[i].ClassID == 0) separators.append(i + 1);
    }
    EXPECT_EQ(separators, (QList<int>{7, 33, 57}));
    // Index 7 is the entry just after the first separator.
    EXPECT_EQ(buttons[7].ClassID, 18);  // CD leads the sources
    EXPECT_EQ(buttons[70].ClassID, 67); // Shuffle ends the list
}

// Each row names a button class, a zone and the light flag, then types that must be relevant and
// types that must not. Source up is relevant for no type in zone 2. The light flag removes the FM,
// AM, XM, Sirius, digit and Enter classes even for type 68, which has them in full mode. Class 10
// under the light flag still follows the ordinary rules (68 yes, 7 no).
TEST(DorodavReceiverModels, ButtonRelevanceRules) {
    struct Row {
        const char* name;
        int classID;
        int zone;
        bool light;
        std::vector<int> set;
        std::vector<int> clear;
    } rows[] = {
        {"video 4", 10, 1, false, {0, 117, 120, 128}, {7, 15, 16, 29, 65, 85, 99, 116}},
        {"source up, zone 1", 5, 1, false, {9, 128}, {8, 0}},
        {"source up, zone 2", 5, 2, false, {}, {0, 9, 68, 128}},
        {"net", 68, 1, false, {113, 128}, {112, 0}},
        {"source of other zones", 51, 2, false, {68}, {}},
        {"port", 52, 1, false, {85, 128}, {84, 129}},
        {"playlists", 60, 1, false, {99}, {98}},
        {"light FM", 19, 1, true, {}, {68, 110}},
        {"light AM", 20, 1, true, {}, {68}},
        {"light XM", 26, 1, true, {}, {68}},
        {"light Sirius", 27, 1, true, {}, {68}},
        {"light digits", 40, 1, true, {}, {68}},
        {"light Enter", 50, 1, true, {}, {68}},
        {"light keeps the rules", 10, 1, true, {68}, {7}},
        {"full FM", 19, 1, false, {68}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int type : row.set) EXPECT_TRUE(DorodavReceiverButtonRelevant(type, row.zone, row.classID, row.light)) << type;
        for (int type : row.clear)
            EXPECT_FALSE(DorodavReceiverButtonRelevant(type, row.zone, row.classID, row.light)) << type;
    }
}

// The filter keeps only classes whose names start with "TDorodav", so the unregistered tuner bases
// could not appear. The player classes sit around the receiver classes, at both ends of the list.
TEST_F(DorodavReceivers, PackageRegistersTheTenClassesInOrder) {
    LoadAvrPackage();
    const char* const order[] = {"TDorodavTunerApplet",
                                 "TDorodavTunerPNDApplet",
                                 "TDorodavReceiverAppletContainerExtender",
                                 "TDorodavReceiverApplet",
                                 "TDorodavReceiverZone2Applet",
                                 "TDorodavReceiverZone3Applet",
                                 "TDorodavReceiverPNDApplet",
                                 "TDorodavReceiverLiteApplet",
                                 "TDorodavDVDApplet",
                                 "TDorodavDVDPNDApplet"};
    const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses();
    ASSERT_NE(registered, nullptr);
    QList<TZDMObjectClass> package;
    for (TZDMObjectClass c : *registered)
        if (QByteArray(c->MetaObject()->className()).startsWith("TDorodav")) package.append(c);
    ASSERT_EQ(package.size(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(package[i]->MetaObject()->className(), order[i]);
}

// The expected block is the 12 base bytes, then the type (110), port device, zone, the colour (red
// as 00 F8), a flags byte and the iPod mode. After those come 0x0B 0x00 (eleven, one more than the
// ten characters of the stations text), the text, a zero byte, and the image IDs 7 and 9 as 16-bit
// values: 39 bytes in all.
TEST_F(DorodavReceivers, ColourKeypadBlockFollowsTheLayout) {
    TPNC_2_8 panel;
    auto* receiver = NewApplet<TTunerApplet>(panel, "TDorodavReceiverApplet");
    ASSERT_NE(receiver, nullptr);
    TTouchPanelImage* a = NewImage(panel, 7);
    TTouchPanelImage* b = NewImage(panel, 9);
    {
        TUndoSuspension quiet;
        receiver->SetStationsText(QStringLiteral("1=a\r\n2=b\r\n"));
        receiver->SetStationImage(0, a);
        receiver->SetStationImage(1, b);
        // These are set by property name because the test reaches the class only by name. Undo is
        // suspended for this block.
        receiver->setProperty("ReceiverType", 110);
        receiver->setProperty("PortDevice", 1);
        receiver->setProperty("Zone", 3);
        receiver->setProperty("ProgressbarColour", 0x0000FF); // red: RGB565 0xF800
        receiver->setProperty("DisplayProgressbar", false);
        receiver->setProperty("DisplayPlaylists", true);
        receiver->setProperty("iPodMode", 2);
    }
    const QByteArray expected = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, // base
                                       110, 0x01, 0x03, 0x00, 0xF8, 0x05, 0x02, 0x00, 0x00, 0x00, 0x0B, 0x00}) +
                                QByteArray("1=a\r\n2=b\r\n") + Bytes({0x00, 0x07, 0x00, 0x09, 0x00});
    ASSERT_EQ(expected.size(), 39);
    EXPECT_EQ(receiver->GetData().Bytes().toHex(' '), expected.toHex(' '));
    EXPECT_EQ(receiver->GetSize(), 39);

    // Reading the block into a new applet and writing it again must reproduce every byte, station
    // images included.
    auto* copy = BlockRoundTrip(panel, receiver);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetData().Bytes().toHex(' '), expected.toHex(' '));
}

// The display block is 46 base bytes ("AV" padded to 40, then six), then 13 own bytes. The zone
// sits at offset 48, and the key byte 0x32 at offset 52 holds UpDownKeys (2) in its low nibble and
// UpDownKeysLong (3) in its high nibble.
TEST_F(DorodavReceivers, DisplayKeypadBlockAndItsKeyNibbles) {
    TPND pnd;
    auto* receiver = NewApplet<TTunerPNDApplet>(pnd, "TDorodavReceiverPNDApplet");
    ASSERT_NE(receiver, nullptr);
    {
        TUndoSuspension quiet;
        receiver->SetNameField(QStringLiteral("AV"));
        receiver->setProperty("EnableTavexControl", true);
        receiver->setProperty("DisplayVolume", false);
        receiver->setProperty("UpDownKeys", 2);
        receiver->setProperty("UpDownKeysLong", 3);
    }
    const QByteArray base = QByteArray("AV") + QByteArray(38, '\0') + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    const QByteArray expected =
        base + Bytes({68, 0x00, 0x01, 0x00, 0x00, 0x0B, 0x32, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00});
    EXPECT_EQ(receiver->GetData().Bytes().toHex(' '), expected.toHex(' '));
    EXPECT_EQ(receiver->GetSize(), expected.size());

    // Each row patches the zone and key bytes and checks how they are read. The short keys keep 1
    // to 4, and any other value reads as 1. The long keys keep 0 to 4, and any other value reads
    // as 0. A zone outside 1 to 4, 0 included, reads as 1.
    struct Row {
        uint8_t keys;
        uint8_t zone;
        int upDown;
        int upDownLong;
        int zoneRead;
    } rows[] = {
        {0x32, 1, 2, 3, 1},  // tune short, preset long
        {0x00, 2, 1, 0, 2},  // none on the short keys reads as source
        {0x0F, 4, 1, 0, 4},  // beyond the enumeration: source, none; a zone in 1 to 4 is kept as read
        {0xF5, 9, 1, 0, 1},  // zone outside 1 to 4 reads as the main zone
        {0x44, 0, 4, 4, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.keys));
        QByteArray block = expected;
        // The offsets refer to the 59-byte block built above.
        block[48] = char(row.zone);
        block[52] = char(row.keys);
        TBinData data(block);
        TTouchPanelApplet* loaded = NewApplet(pnd, "TDorodavReceiverPNDApplet");
        // Declared inside the loop, so undo stays suspended while each loaded applet is set.
        TUndoSuspension quiet;
        loaded->SetData(data);
        EXPECT_EQ(loaded->property("UpDownKeys").toInt(), row.upDown);
        EXPECT_EQ(loaded->property("UpDownKeysLong").toInt(), row.upDownLong);
        EXPECT_EQ(Byte(loaded, "Zone"), row.zoneRead);
        // Patching the zone and keys leaves the other fields as they were written.
        EXPECT_TRUE(loaded->property("EnableTavexControl").toBool());
    }
}

// A type change keeps the zone only when the new type has it. Type 110 (zones 1 to 4) keeps zone
// 3, while type 69 (zones 1 and 2) resets it to 1.
TEST_F(DorodavReceivers, TypeChangesResetZonePortAndPlaylistsEachUndoneAlone) {
    TPNC_2_8 panel;
    auto* receiver = NewApplet(panel, "TDorodavReceiverApplet");
    ASSERT_NE(receiver, nullptr);
    {
        TUndoSuspension quiet;
        receiver->setProperty("ReceiverType", 33);
        receiver->setProperty("Zone", 3);
    }
    receiver->setProperty("ReceiverType", 110);
    EXPECT_EQ(Byte(receiver, "Zone"), 3);
    receiver->setProperty("ReceiverType", 69);
    EXPECT_EQ(Byte(receiver, "Zone"), 1);

    {
        TUndoSuspension quiet;
        receiver->setProperty("ReceiverType", 110);
        receiver->setProperty("Zone", 3);
        receiver->setProperty("PortDevice", 1);
        receiver->setProperty("DisplayPlaylists", true);
    }
    MaintainUndo();
    // Emptying undo here makes the count below cover only the one type change.
    Undo->Empty();
    // Type 84 keeps zone 3 but resets the port device to 0 and turns playlists off.
    receiver->setProperty("ReceiverType", 84);
    EXPECT_EQ(Byte(receiver, "Zone"), 3);
    EXPECT_EQ(Byte(receiver, "PortDevice"), 0);
    EXPECT_FALSE(receiver->property("DisplayPlaylists").toBool());
    MaintainUndo();
    // Type, port device and playlists: one entry each, one user step.
    EXPECT_EQ(Undo->Count(), 3);
    // A single Revert undoes all three entries together.
    Undo->Revert();
    MaintainUndo();
    EXPECT_EQ(Byte(receiver, "ReceiverType"), 110);
    EXPECT_EQ(Byte(receiver, "PortDevice"), 1);
    EXPECT_TRUE(receiver->property("DisplayPlaylists").toBool());
    EXPECT_EQ(Byte(receiver, "Zone"), 3);
}

// Each document is saved, loaded and saved again with identical bytes. A load with an unreadable
// value then throws EConvertError and leaves the document writing exactly what it wrote before.
// The colour 0x123456 is written as 1193046 and 0x00FF00 as 65280, and up/down key 4 is written by
// its name.
TEST_F(DorodavReceivers, FilesRoundTripAndStrictValuesEndTheLoad) {
    auto panel = std::make_unique<TPNC_2_8>();
    auto* receiver = NewApplet(*panel, "TDorodavReceiverApplet");
    auto pnd = std::make_unique<TPND>();
    auto* display = NewApplet(*pnd, "TDorodavReceiverPNDApplet");
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(display, nullptr);
    TTouchPanelPageItemExtender* extender =
        panel->AddNewPageItemExtender(ClassNamed("TDorodavReceiverAppletContainerExtender"));
    ASSERT_NE(extender, nullptr);
    {
        TUndoSuspension quiet;
        receiver->setProperty("ReceiverType", 110);
        receiver->setProperty("Zone", 4);
        receiver->setProperty("PortDevice", 3);
        receiver->setProperty("ProgressbarColour", 0x123456);
        receiver->setProperty("DisplaySource", false);
        receiver->setProperty("DisplayPlaylists", true);
        receiver->setProperty("iPodMode", 3);
        display->setProperty("ReceiverType", 96);
        display->setProperty("Zone", 4);
        display->setProperty("UpDownKeys", 4);
        display->setProperty("UpDownKeysLong", 2);
        display->setProperty("EnableTavexControl", true);
        extender->setProperty("PortDevice", 1);
        extender->setProperty("ProgressbarColour", 0x00FF00);
        extender->setProperty("DisplayPlaylists", true);
        extender->setProperty("iPodMode", 2);
    }
    struct Doc {
        const char* name;
        TTouchPanel* panel;
        const char* good;
        const char* bad;
    } docs[] = {
        {"colour keypad", panel.get(), "<progress_colour>1193046</progress_colour>",
         "<progress_colour>abc</progress_colour>"},
        {"extender", panel.get(), "<progress_colour>65280</progress_colour>", "<progress_colour>abc</progress_colour>"},
        {"display keypad", pnd.get(), "<up_down_keys>DABPresetUpDown</up_down_keys>",
         "<up_down_keys>Bogus</up_down_keys>"},
    };
    for (const Doc& doc : docs) {
        SCOPED_TRACE(doc.name);
        const QByteArray saved = SaveBytes(*doc.panel);
        // On failure the message prints the whole saved text.
        ASSERT_TRUE(saved.contains(doc.good)) << saved.toStdString();
        LoadBytes(*doc.panel, saved);
        EXPECT_EQ(SaveBytes(*doc.panel), saved);
        QByteArray bad = saved;
        bad.replace(doc.good, doc.bad);
        EXPECT_THROW(LoadBytes(*doc.panel, bad), EConvertError);
        EXPECT_EQ(SaveBytes(*doc.panel), saved);
    }
    // The long-key value 2 is also written by name.
    EXPECT_TRUE(SaveBytes(*pnd).contains("<up_down_keys_long>TuneUpDown</up_down_keys_long>"));

    // A zone no model has is taken as the main zone, and a type change keeps it valid.
    QByteArray saved = SaveBytes(*panel);
    saved.replace("<zone>4</zone>", "<zone>9</zone>");
    LoadBytes(*panel, saved);
    // After the load, the receiver is found again by its class name.
    TTouchPanelApplet* loaded = nullptr;
    for (int i = 0; i < panel->GetAppletCount(); ++i)
        if (qstrcmp(panel->GetApplet(i)->metaObject()->className(), "TDorodavReceiverApplet") == 0)
            loaded = panel->GetApplet(i);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Byte(loaded, "Zone"), 1);
    loaded->setProperty("ReceiverType", 33);
    EXPECT_EQ(Byte(loaded, "Zone"), 1);
}

// The zone 2 and zone 3 variants start with their own zone and type (68 and 33) and are hidden in
// the designer. The lite variant is shown, with an overlay size of 1200, no button classes, and FM
// (19) not relevant.
TEST_F(DorodavReceivers, IdentitiesAndVariants) {
    TPNC_2_8 panel;
    TPND pnd;
    auto* full = NewApplet(panel, "TDorodavReceiverApplet");
    auto* zone2 = NewApplet(panel, "TDorodavReceiverZone2Applet");
    auto* zone3 = NewApplet(panel, "TDorodavReceiverZone3Applet");
    auto* lite = NewApplet(panel, "TDorodavReceiverLiteApplet");
    auto* display = NewApplet(pnd, "TDorodavReceiverPNDApplet");
    ASSERT_TRUE(full && zone2 && zone3 && lite && display);
    EXPECT_EQ(Byte(zone2, "Zone"), 2);
    EXPECT_EQ(Byte(zone2, "ReceiverType"), 68);
    EXPECT_EQ(Byte(zone3, "Zone"), 3);
    EXPECT_EQ(Byte(zone3, "ReceiverType"), 33);
    EXPECT_EQ(display->GetClassGUID(), QUuid(QStringLiteral("{56CD14D1-F097-4494-9605-0A801841E204}")));
    EXPECT_EQ(ClassNamed("TDorodavReceiverAppletContainerExtender")->GetClassGUID(),
              QUuid(QStringLiteral("{CC20DE7A-9FAF-448C-B753-5EFF51CE74B5}")));
    EXPECT_EQ(zone2->GetClassGUID(), DorodavReceiverZone2AppletGUID);
    EXPECT_FALSE(zone2->ShowInDesigner());
    EXPECT_FALSE(zone3->ShowInDesigner());
    EXPECT_TRUE(lite->ShowInDesigner());
    EXPECT_EQ(lite->GetClassName(), QStringLiteral("Dorodav Receiver Lite"));
    EXPECT_EQ(lite->GetOverlaySize(), 1200);
    EXPECT_EQ(full->GetOverlaySize(), 0);
    EXPECT_TRUE(lite->GetButtonClasses().empty());
    EXPECT_EQ(zone3->GetButtonClasses().size(), 71);
    EXPECT_FALSE(Relevant(lite, 19));
    EXPECT_TRUE(Relevant(full, 19));
    // A class from the tuner group gets tristate_none, not a cleared answer.
    EXPECT_EQ(full->ButtonClassRelevant(TButtonClass(DorodavTunerClassGroup, 1)), tristate_none);
    // Source up in zone 2 is not relevant, as in the rules test.
    EXPECT_FALSE(Relevant(zone2, 5));
    const QString info = QStringLiteral(
        "For Ethernet control make sure \"Network control\" is enabled. Use a static IP address\r\n"
        "on the amplifier and enter its IP address into the device assigned to the applet.\r\n"
        "The amplifier uses TCP port 60128 by default.");
    // All five variants share the default port 60128, router port type mask 3 and the same
    // settings text.
    for (TTouchPanelApplet* applet : {full, zone2, zone3, lite, display}) {
        SCOPED_TRACE(applet->metaObject()->className());
        EXPECT_EQ(applet->GetDefaultIPPort(), 60128);
        EXPECT_EQ(applet->GetRouterPortTypes(), 3);
        EXPECT_EQ(applet->GetSettingsInfo(), info);
    }
    EXPECT_TRUE(full->IsFirmwardIncompatible(3, 9, 1));
    EXPECT_FALSE(full->IsFirmwardIncompatible(4, 0, 1));
    EXPECT_TRUE(display->IsFirmwardIncompatible(1, 0, 0));
    EXPECT_FALSE(display->IsFirmwardIncompatible(1, 1, 0));
}

// The receiver is drawn inside a page container, first alone and then with an extender attached.
// The extender's 10-byte block, its effect on the preview and its copies are checked.
TEST_F(DorodavReceivers, ExtenderBlockCopyAndPreview) {
    TPNC_2_8 panel;
    auto* receiver = NewApplet(panel, "TDorodavReceiverApplet");
    ASSERT_NE(receiver, nullptr);
    TUndoSuspension quiet;
    auto* page = qobject_cast<TTouchPanelPage*>(panel.AddNewPage());
    ASSERT_NE(page, nullptr);
    TTouchPanelAppletContainer* container = page->AddNewAppletContainer(receiver);
    ASSERT_NE(container, nullptr);

    // Renders the receiver into its container on a black 200 by 240 image, so the two drawings can
    // be compared pixel for pixel.
    const auto draw = [&] {
        QImage image(200, 240, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter canvas(&image);
        receiver->DrawGenericImage(container, canvas, QRect(0, 0, 200, 240), false);
        return image;
    };
    const QImage plain = draw();
    plain.save(QStringLiteral(TAVEX_SHOT_DIR "/receiver-preview.png"));

    TTouchPanelPageItemExtender* extender =
        panel.AddNewPageItemExtender(ClassNamed("TDorodavReceiverAppletContainerExtender"));
    ASSERT_NE(extender, nullptr);
    // Extenders of this class are stored in the gallery.
    EXPECT_TRUE(extender->StoreInGallery());
    // The default block starts with port device 0, then the grey colour as 10 84 at offsets 2–3, a
    // flags byte of 03, and iPod mode 0.
    EXPECT_EQ(extender->GetData().Bytes().toHex(' '),
              Bytes({0x00, 0x00, 0x10, 0x84, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}).toHex(' '));
    extender->setProperty("PortDevice", 1);
    extender->setProperty("ProgressbarColour", 0x0000FF);
    extender->setProperty("DisplayPlaylists", true);
    extender->setProperty("DisplaySource", false);
    extender->setProperty("iPodMode", 3);
    // After the changes: port device 1, red as 00 F8, flags 06 and iPod mode 3. The length stays
    // 10.
    EXPECT_EQ(extender->GetData().Bytes().toHex(' '),
              Bytes({0x01, 0x00, 0x00, 0xF8, 0x06, 0x03, 0x00, 0x00, 0x00, 0x00}).toHex(' '));
    EXPECT_EQ(extender->GetSize(), 10);
    // With the extender attached, the container's preview uses the extender's settings instead of
    // the applet's.
    container->SetExtender(extender);

    const QImage playlists = draw();
    playlists.save(QStringLiteral(TAVEX_SHOT_DIR "/receiver-preview-playlists.png"));
    // The bar across the top line is in the extender's colour; the applet's own colour is grey.
    EXPECT_EQ(playlists.pixelColor(100, 4), QColor(Qt::red));
    EXPECT_NE(plain.pixelColor(100, 4), QColor(Qt::red));
    EXPECT_NE(plain, playlists);

    // A copy of the extender carries the settings.
    TTouchPanelPageItemExtender* copy =
        panel.AddNewPageItemExtender(ClassNamed("TDorodavReceiverAppletContainerExtender"));
    // AssignTo copies every setting, so the block bytes match. A block round trip gives the same
    // bytes again.
    extender->AssignTo(copy);
    EXPECT_EQ(copy->GetData().Bytes(), extender->GetData().Bytes());
    auto* back = BlockRoundTrip(panel, extender);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetData().Bytes(), extender->GetData().Bytes());
}
