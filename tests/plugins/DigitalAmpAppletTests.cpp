// The digital-amp GUI applets: the 13-byte block, the "id" element, the
// fourteen classes' identities and order, and their preview texts.
#include "tests/plugins/AppletTestSupport.h"

#include "plugins/core/StdPlugins.h"

using namespace applettest;

namespace {

// Adds nothing to PanelFixture, so each test here gets only that fixture's setup and teardown.
class DigitalAmpApplets : public PanelFixture {};

// One row per applet class, read by FourteenClassesFromOneTable: the class, its expected name, the
// type byte that MapObjectTypeID must map to guid, and the group and last class ID passed as
// GetButtonClassSequence(group, 1, last).
struct TIdentity {
    TZDMObjectClass cls;
    const char* name;
    int type;
    const QUuid* guid;
    int group; // -1: the base's button classes (none)
    // Highest class ID of the sequence that starts at 1; rows with group -1 store 0 here and it is
    // not read.
    int last;
};

// Rows are in type order, 77 to 90, with no type repeated. That is not the registration order
// checked later. For example, zone name (group 22, last 22) expects the 22 classes 1..22 of group
// 22.
const TIdentity Identities[] = {
    {TZoneLinkApplet::StaticClass(), "Zone linking", 77, &ZoneLinkAppletGUID, 21, 14},
    {TZoneNameApplet::StaticClass(), "Zone name", 78, &ZoneNameAppletGUID, 22, 22},
    {TVX620MVClockApplet::StaticClass(), "Clock", 79, &VX620MVClockAppletGUID, 23, 6},
    {TSourceNameApplet::StaticClass(), "Source name", 80, &SourceNameAppletGUID, 22, 22},
    {TVX620MVAlarmApplet::StaticClass(), "Alarm", 81, &VX620MVAlarmAppletGUID, 24, 12},
    {TDNDApplet::StaticClass(), "DND", 82, &DNDAppletGUID, 25, 10},
    {TPresetNameApplet::StaticClass(), "Preset name", 83, &PresetNameAppletGUID, -1, 0},
    {TPresetZonesApplet::StaticClass(), "Preset zones", 84, &PresetZonesAppletGUID, 26, 13},
    {TNetworkSettingsApplet::StaticClass(), "Network settings", 85, &NetworkSetupAppletGUID, 29, 6},
    {TUSBNavigationApplet::StaticClass(), "USB Navigation", 86, &USBNavigationAppletGUID, 30, 10},
    {TTemperatureDisplayApplet::StaticClass(), "Temperature display", 87, &TempDisplayAppletGUID, -1, 0},
    {TPresetStringsApplet::StaticClass(), "Preset strings", 88, &PresetStringsAppletGUID, -1, 0},
    {TMediaServerApplet::StaticClass(), "Media Server", 89, &MediaServerAppletGUID, 22, 22},
    {TAudioFormatDisplayApplet::StaticClass(), "Audio Format", 90, &AudioFormatAppletGUID, -1, 0},
};

} // namespace

// The applet is built through a panel so the font and device are real panel objects. The expected
// block runs: font object ID low byte first, FF FF, 0, the transparency byte, background and text
// colours as RGB565 low byte first, FF FF, then the ID byte.
TEST_F(DigitalAmpApplets, BlockFollowsTheLayout) {
    TVX_620MV_GUI panel;
    TUndoSuspension quiet;
    TTouchPanelFont* font = panel.AddNewFont();
    // 0x0102 becomes the block's first two bytes, 02 01, low byte first.
    font->SetObjectIDField(0x0102);
    TTouchPanelDevice* device = panel.AddNewDevice();
    device->SetRouterPort(3);
    auto* applet = qobject_cast<TVX620MVApplet*>(panel.AddNewApplet(TZoneNameApplet::StaticClass()));
    ASSERT_NE(applet, nullptr);
    applet->SetFont(font);
    applet->SetDevice(device); // not part of the block
    applet->SetBackgroundTransparent(true);
    applet->SetBackgroundColour(0x0000FF00); // green: RGB565 0x07E0
    // Black gives 00 00 at offsets 8 and 9.
    applet->SetTextColour(0x00000000);
    applet->SetID(5);
    // The size reported matches the 13 bytes written below.
    EXPECT_EQ(applet->GetSize(), 13);
    // Green 0x07E0 appears as E0 07 at offsets 6 and 7. The transparency byte at offset 5 is 1,
    // and the ID 5 is the last byte.
    EXPECT_EQ(applet->GetData().Bytes(),
              Bytes({0x02, 0x01, 0xFF, 0xFF, 0, 1, 0xE0, 0x07, 0x00, 0x00, 0xFF, 0xFF, 5}));
    // No loader of its own: the generic comparison.
    EXPECT_EQ(applet->GetObjectHardwareLoader(), TTouchPanelObjectHardwareLoader::Generic());
    // The router port type mask is 0 for this class.
    EXPECT_EQ(applet->GetRouterPortTypes(), 0);

    // Each row patches offset 5 (transparency) and offset 12 (ID). Only the byte 1 reads as
    // transparent: 2 and 0 both give false. An ID of 255 is kept as is.
    struct Row {
        int transparentByte;
        bool transparent;
        int id;
    } rows[] = {{1, true, 5}, {2, false, 255}, {0, false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.transparentByte);
        // A stand-alone applet with no panel, so the font cannot be looked up and is left as a
        // reference.
        TZoneNameApplet fresh;
        // Bytes 2–3 (04 03), byte 4 (9) and bytes 10–11 (07 00) differ from what is written, yet
        // no property checked below reflects them. The text colour 0x001F is read back as
        // 0x00FF0000, in the same channel order that turned 0x0000FF00 into 0x07E0.
        TBinData data(Bytes({0x02, 0x01, 0x04, 0x03, 9, row.transparentByte, 0xE0, 0x07, 0x1F, 0x00, 0x07, 0x00, row.id}));
        fresh.SetData(data);
        // SetData consumes exactly the 13 bytes of the block.
        EXPECT_EQ(data.Position(), 13);
        // The font field is not resolved into an object but recorded as a single reference
        // carrying object ID 0x0102 at index 0.
        ASSERT_EQ(data.GetReferences().size(), 1);
        EXPECT_EQ(data.GetReferences()[0].ObjectID, 0x0102);
        EXPECT_EQ(data.GetReferences()[0].Index, 0);
        EXPECT_EQ(fresh.GetBackgroundTransparent(), row.transparent);
        EXPECT_EQ(fresh.GetBackgroundColour(), 0x0000FF00);
        EXPECT_EQ(fresh.GetTextColour(), 0x00FF0000);
        EXPECT_EQ(fresh.GetID(), row.id);
        // The device is not in the block, so a loaded applet has none.
        EXPECT_EQ(fresh.GetDevice().Get(), nullptr);
    }
}

// LoadElement reads the "id" text as a number kept to one byte. "300" becomes 44 (300 − 256). "-1"
// becomes 255. "$10" is read as hex, giving 16. Text that is not a number, or empty text, gives 0.
TEST_F(DigitalAmpApplets, IdElement) {
    struct Row {
        const char* text;
        int id;
    } rows[] = {{"5", 5}, {"abc", 0}, {"300", 44}, {"255", 255}, {"-1", 255}, {"$10", 16}, {"", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        TVX620MVClockApplet applet;
        // Starting from 77 shows that a result of 0 comes from the element and is not a value left
        // over.
        applet.SetID(77);
        TGUIDReferences refs;
        applet.LoadElement(TChild("id", row.text).Node(), refs);
        EXPECT_EQ(applet.GetID(), row.id);
    }
    // ID 0 still writes its element; the element follows the base's.
    TVX620MVClockApplet applet;
    // A fresh applet, whose ID is 0, is saved into an "applet" element.
    pugi::xml_document document;
    pugi::xml_node element = NewXMLDocument(document, QStringLiteral("applet"));
    applet.Save(element);
    // The id element must come last, after everything the base class writes.
    ASSERT_TRUE(element.last_child());
    EXPECT_STREQ(element.last_child().name(), "id");
    EXPECT_STREQ(element.last_child().text().get(), "0");
    // The serialized document holds the default ID as an explicit element, not an omitted one.
    EXPECT_TRUE(XMLDocumentBytes(document).contains("<id>0</id>"));
}

TEST_F(DigitalAmpApplets, FourteenClassesFromOneTable) {
    // The collected GUIDs confirm that no two table rows share an identity.
    QSet<QUuid> guids;
    for (const TIdentity& row : Identities) {
        SCOPED_TRACE(row.name);
        const TTouchPanelPluginClass* cls = PluginClass(row.cls);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->GetClassName(), QString::fromUtf8(row.name));
        EXPECT_EQ(cls->GetClassGUID(), *row.guid);
        // The type byte alone must lead back to the class's GUID, because a block carries only the
        // type.
        EXPECT_EQ(MapObjectTypeID(uint8_t(row.type)), *row.guid);
        EXPECT_TRUE(cls->ShowInDesigner());
        EXPECT_EQ(cls->GetPropertyFrameClass(), &TVX620MVFrameAppProperties::staticMetaObject);
        // Group -1 expects no button classes. Otherwise the sequence runs from ID 1 to last, e.g.
        // zone link: IDs 1 to 14 of group 21.
        const TButtonClasses expected =
            row.group < 0 ? TButtonClasses() : GetButtonClassSequence(TButtonClassGroup(row.group), 1, uint8_t(row.last));
        EXPECT_EQ(cls->GetButtonClasses(), expected);
        // Create(nullptr) gives an object with no owner, so the unique_ptr frees it.
        std::unique_ptr<TZDMObject> object(row.cls->Create(nullptr));
        auto* applet = qobject_cast<TVX620MVApplet*>(object.get());
        ASSERT_NE(applet, nullptr);
        EXPECT_EQ(applet->GetObjectTypeID(), row.type);
        EXPECT_TRUE(applet->GetExecutableFilename().isEmpty());
        // A newly created applet starts with ID 0.
        EXPECT_EQ(applet->GetID(), 0);
        guids.insert(*row.guid);
    }
    // Fourteen distinct GUIDs for fourteen rows.
    EXPECT_EQ(guids.size(), 14);
    // Zone name, source name and media server offer the same 22 classes.
    EXPECT_EQ(PluginClass(TZoneNameApplet::StaticClass())->GetButtonClasses().size(), 22);
    EXPECT_EQ(PluginClass(TSourceNameApplet::StaticClass())->GetButtonClasses(),
              PluginClass(TMediaServerApplet::StaticClass())->GetButtonClasses());

    // Registered in the package's order; the designer finds exactly these, by name.
    QList<TZDMObjectClass> order;
    // The package list is filtered to this base class, keeping its order. Source name (type 80)
    // comes before clock (type 79), so the order is not by type.
    for (TZDMObjectClass c : StdPluginClasses())
        if (c->InheritsFrom(TVX620MVApplet::StaticClass())) order << c;
    const QList<TZDMObjectClass> expectedOrder = {
        TZoneLinkApplet::StaticClass(),        TZoneNameApplet::StaticClass(),        TSourceNameApplet::StaticClass(),
        TPresetNameApplet::StaticClass(),      TVX620MVClockApplet::StaticClass(),    TVX620MVAlarmApplet::StaticClass(),
        TDNDApplet::StaticClass(),             TPresetZonesApplet::StaticClass(),     TNetworkSettingsApplet::StaticClass(),
        TUSBNavigationApplet::StaticClass(),   TMediaServerApplet::StaticClass(),     TTemperatureDisplayApplet::StaticClass(),
        TAudioFormatDisplayApplet::StaticClass(), TPresetStringsApplet::StaticClass()};
    EXPECT_EQ(order, expectedOrder);
    // The global registry must keep the same relative order as the package list.
    const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses();
    ASSERT_NE(registered, nullptr);
    QList<TZDMObjectClass> registeredOrder;
    for (TZDMObjectClass c : *registered)
        if (c->InheritsFrom(TVX620MVApplet::StaticClass())) registeredOrder << c;
    EXPECT_EQ(registeredOrder, expectedOrder);
    QStringList names;
    // The designer listing comes back sorted by name, from "Alarm" to "Zone name", not in
    // registration order. All fourteen classes are shown.
    for (TZDMObjectClass c : GetAppletClasses(TVX620MVApplet::StaticClass(), TAppletListing::ShownInDesigner))
        names << c->GetClassName();
    EXPECT_EQ(names, (QStringList{"Alarm", "Audio Format", "Clock", "DND", "Media Server", "Network settings",
                                  "Preset name", "Preset strings", "Preset zones", "Source name",
                                  "Temperature display", "USB Navigation", "Zone linking", "Zone name"}));
}

// ClockPreviewText builds its text from the ID bits, using fixed sample values, so the strings can
// be compared exactly. The rows show the bits. Bit 1 adds seconds. Bit 2 drops the weekday and
// adds the date line. Bit 8 adds the zone line. Bit 16 drops the time line. Bit 4 leaves the text
// alone. Bits 32 and 64 widen the gaps: 42 puts one blank line between lines, and 0x62 puts two
// blank lines before the date.
TEST_F(DigitalAmpApplets, ClockPreviewTextFromTheIdBits) {
    const QString dateLine = QStringLiteral("Fri 01/04/2011");
    const QString zoneLine = QStringLiteral("UTC+13:00 (daylight saving time)");
    struct Row {
        int id;
        QString text;
    } rows[] = {
        {0, QStringLiteral("Fri 9:33 am")},
        {1, QStringLiteral("Fri 9:33:06 am")},
        {3, QStringLiteral("9:33:06 am\r\n") + dateLine},
        {8, QStringLiteral("Fri 9:33 am\r\n") + zoneLine},
        {16, QString()},
        {18, dateLine},
        {24, zoneLine},
        {26, dateLine + QStringLiteral("\r\n") + zoneLine},
        {42, QStringLiteral("9:33 am\r\n\r\n") + dateLine + QStringLiteral("\r\n\r\n") + zoneLine},
        {4, QStringLiteral("Fri 9:33 am")},
        {0x62, QStringLiteral("9:33 am\r\n\r\n\r\n") + dateLine},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(TVX620MVClockApplet::ClockPreviewText(uint8_t(row.id)), row.text);
    }
    // Bit 4, which does not change the text, moves the preview to the right of the rectangle.
    TVX620MVClockApplet clock;
    clock.SetID(4);
    EXPECT_EQ(clock.GetPreviewPlacement(), TVX620MVApplet::ppRectRight);
    clock.SetID(3);
    EXPECT_EQ(clock.GetPreviewPlacement(), TVX620MVApplet::ppRect);
    // The instance's preview text comes from its own ID. rows[2] is the row for ID 3.
    EXPECT_EQ(clock.GetPreviewText(), rows[2].text);
}

// Each class previews a fixed sample string. The media server's text is chosen by ID (0, 1, 2),
// and several classes preview nothing at ID 0.
TEST_F(DigitalAmpApplets, PreviewTexts) {
    struct Row {
        TZDMObjectClass cls;
        int id;
        QString text;
    } rows[] = {
        {TZoneLinkApplet::StaticClass(), 0, QStringLiteral("Linked zones: none")},
        {TZoneNameApplet::StaticClass(), 0, QStringLiteral("Aquarium")},
        {TSourceNameApplet::StaticClass(), 0, QStringLiteral("Phonautograph")},
        {TPresetNameApplet::StaticClass(), 0, QStringLiteral("Uncle Bob's Music")},
        {TTemperatureDisplayApplet::StaticClass(), 0, QStringLiteral("Temperature: 36\u00B0C (peak 48\u00B0C)")},
        {TAudioFormatDisplayApplet::StaticClass(), 0, QStringLiteral("PCM 44.1 kHz")},
        {TPresetStringsApplet::StaticClass(), 0, QStringLiteral("Proceed to setup of preset 15?")},
        {TNetworkSettingsApplet::StaticClass(), 0,
         QStringLiteral("   192.168.001.010\r\n   255.255.255.000\r\n   192.168.001.254\r\n   192.168.001.254\r\n"
                        "12-34-56-78-9A-BC")},
        {TMediaServerApplet::StaticClass(), 0, QStringLiteral("\\\\server\\volume\\dir")},
        {TMediaServerApplet::StaticClass(), 1, QStringLiteral("user name")},
        {TMediaServerApplet::StaticClass(), 2, QStringLiteral("password")},
        // ID 7: nothing but the base drawing.
        {TMediaServerApplet::StaticClass(), 7, QString()},
        {TVX620MVAlarmApplet::StaticClass(), 0, QString()},
        {TDNDApplet::StaticClass(), 0, QString()},
        {TPresetZonesApplet::StaticClass(), 0, QString()},
        {TUSBNavigationApplet::StaticClass(), 0, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cls->GetClassName().toStdString() + " " + std::to_string(row.id));
        // Each class is created through its class object, as the designer would create it.
        std::unique_ptr<TZDMObject> object(row.cls->Create(nullptr));
        auto* applet = qobject_cast<TVX620MVApplet*>(object.get());
        ASSERT_NE(applet, nullptr);
        // The ID is set before the text is read because it selects the media server's line.
        applet->SetID(uint8_t(row.id));
        EXPECT_EQ(applet->GetPreviewText(), row.text);
    }
}
