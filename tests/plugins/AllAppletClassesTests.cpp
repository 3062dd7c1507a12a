// Every registered applet class, the run-time packages' included: block
// size, block read back, configuration file round trip (of an applet read
// from its block as well), unique GUIDs, each class's fixed identity and the
// program file the build makes for it. A new applet adds its row to
// Identities.
#include "tests/plugins/AppletTestSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/Package.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSettings>

using namespace applettest;

namespace {

// One row per applet class. It holds the expected class name, designer display name, GUID text,
// program file (empty for none), router port types, default IP port, and whether the designer
// shows the class.
struct TIdentity {
    const char* className;
    const char* displayName;
    const char* guid;
    const char* executable;
    int routerPortTypes;
    int defaultIPPort;
    bool shown;
};

// The fixed identities of every applet class.
const std::vector<TIdentity>& Identities() {
    // Built once, on the first call, into a function-local static. The pointers IdentityOf returns
    // into it stay valid for the rest of the run.
    static const std::vector<TIdentity> rows = [] {
        std::vector<TIdentity> r = {
            {"TCommsTestApplet", "Comms test", CommsTestAppletGUIDText, "commstest.tpx", 3, 7, false},
            {"TCommsTestPNDApplet", "Comms test", "{F09F4DB1-ED37-4362-9EF6-48D5DE1D57C9}", "commstest_pnd.tpx", 3, 7,
             false},
            {"TClockApplet", "Clock", ClockAppletGUIDText, "clock.tpx", 0, 0, true},
            {"TClockPNDApplet", "Clock", "{91840B9B-4614-4BCD-BC49-DCF7D1A0D2D7}", "clock_pnd.tpx", 0, 0, true},
            {"TSlideshowApplet", "Slideshow", SlideshowAppletGUIDText, "slideshow.tpx", 0, 0, true},
            {"TTavexAlarmConfigApplet", "Tavex Alarm Set up", TavexAlarmConfigAppletGUIDText, "vx_alarm_cnfg.tpx", 0, 0,
             true},
            {"TTavexAlarmConfigPNDApplet", "Tavex Alarm Set up", "{2094680B-B7C0-4F03-8E3C-4E46CD381951}",
             "vx_alarm_cnfg_pnd.tpx", 0, 0, true},
            {"TTavexSetupPNDApplet", "Tavex Setup", "{04968A6D-3E56-409D-93FD-E866B3532715}", "tavex_setup_pnd.tpx", 0, 0,
             false},
            {"TTavexSimpleSetupPNDApplet", "Tavex Simple Setup", "{C3ADBEA6-7572-41C5-BBE8-A0A94142400A}",
             "tavex_simple_setup_pnd.tpx", 0, 0, false},
        };
        // These fourteen rows are the count the property test expects to exercise at least. They
        // carry name, display name and GUID only.
        const char* const digiAmp[][3] = {
            {"TZoneLinkApplet", "Zone linking", ZoneLinkAppletGUIDText},
            {"TZoneNameApplet", "Zone name", ZoneNameAppletGUIDText},
            {"TVX620MVClockApplet", "Clock", VX620MVClockAppletGUIDText},
            {"TSourceNameApplet", "Source name", SourceNameAppletGUIDText},
            {"TVX620MVAlarmApplet", "Alarm", VX620MVAlarmAppletGUIDText},
            {"TDNDApplet", "DND", DNDAppletGUIDText},
            {"TPresetNameApplet", "Preset name", PresetNameAppletGUIDText},
            {"TPresetZonesApplet", "Preset zones", PresetZonesAppletGUIDText},
            {"TNetworkSettingsApplet", "Network settings", NetworkSetupAppletGUIDText},
            {"TUSBNavigationApplet", "USB Navigation", USBNavigationAppletGUIDText},
            {"TTemperatureDisplayApplet", "Temperature display", TempDisplayAppletGUIDText},
            {"TPresetStringsApplet", "Preset strings", PresetStringsAppletGUIDText},
            {"TMediaServerApplet", "Media Server", MediaServerAppletGUIDText},
            {"TAudioFormatDisplayApplet", "Audio Format", AudioFormatAppletGUIDText},
        };
        // Each digital-amp class gets an empty program file, no port types, IP port 0 and is
        // shown. The program-file test therefore skips these classes.
        for (const auto& d : digiAmp) r.push_back({d[0], d[1], d[2], "", 0, 0, true});
        const std::vector<TIdentity> dorodav = {
            {"TDorodavTunerApplet", "Dorodav Tuner", DorodavTunerAppletGUIDText, "dorodav_tuner.tpx", 1, 0, true},
            {"TDorodavTunerPNDApplet", "Dorodav Tuner", "{F69E8D8C-7E09-4CCA-82E3-988C2D7D34E6}",
             "dorodav_tuner_pnd.tpx", 1, 0, true},
            {"TDorodavDVDApplet", "Dorodav CD/DVD Player", DorodavDVDAppletGUIDText, "dorodav_dvd.tpx", 1, 0, true},
            {"TDorodavDVDPNDApplet", "Dorodav CD/DVD Player", "{A4C310AA-A640-4F67-92CC-D3038B88E10C}",
             "dorodav_dvd_pnd.tpx", 1, 0, true},
            {"TDorodavReceiverApplet", "Dorodav Receiver", DorodavReceiverAppletGUIDText, "dorodav_receiver.tpx", 3,
             60128, true},
            {"TDorodavReceiverZone2Applet", "Dorodav Receiver", DorodavReceiverZone2AppletGUIDText,
             "dorodav_receiver.tpx", 3, 60128, false},
            {"TDorodavReceiverZone3Applet", "Dorodav Receiver", DorodavReceiverZone3AppletGUIDText,
             "dorodav_receiver.tpx", 3, 60128, false},
            {"TDorodavReceiverPNDApplet", "Dorodav Receiver", "{56CD14D1-F097-4494-9605-0A801841E204}",
             "dorodav_receiver_pnd.tpx", 3, 60128, true},
            {"TDorodavReceiverLiteApplet", "Dorodav Receiver Lite", DorodavReceiverLiteAppletGUIDText,
             "dorodav_receiver_lite.tpx", 3, 60128, true},
        };
        // Row order does not matter, because IdentityOf searches by name.
        r.insert(r.end(), dorodav.begin(), dorodav.end());
        const std::vector<TIdentity> media = {
            {"TVXPlayCtrlApplet", "Tavex Media Player", "{70830D7F-C304-4A7E-A4F9-26786554E94C}", "vx_play_ctrl.tpx", 3,
             17037, true},
            {"TVXPlayCtrlAppletPND", "Tavex Media Player", "{0178A03F-5267-4BB6-B76D-F27CE4B563B4}",
             "vx_play_ctrl_pnd.tpx", 3, 17037, true},
            {"TiPortApplet", "iPort", iPortAppletGUIDText, "iport.tpx", 3, 47678, true},
            {"TiPortPNDApplet", "iPort", "{F610D279-F262-493C-AB9F-462E2E018EB2}", "iPort_pnd.tpx", 3, 47678, true},
            {"TDLOApplet", "DLO Homedock Pro", DLOAppletGUIDText, "dlo.tpx", 1, 0, true},
            {"TAutonomicApplet", "Autonomic Media Center", AutonomicAppletGUIDText, "autonomic.tpx", 3, 5004, true},
            {"TAutonomicPNDApplet", "Autonomic Media Center", "{7629C793-8A53-4BEC-A0F4-4699F4D35066}",
             "autonomic_pnd.tpx", 3, 5004, true},
            {"TVantageDMMApplet", "Vantage DMM", VantageDMMAppletGUIDText, "vantage_dmm.tpx", 2, 30535, true},
            {"TReQuestApplet", "ReQuest F-Series", ReQuestAppletGUIDText, "request.tpx", 3, 3663, true},
        };
        r.insert(r.end(), media.begin(), media.end());
        r.push_back({"TCBusLightingApplet", "C-Bus Lighting", CBusLightingAppletGUIDText, "cbus_lighting.tpx", 1, 0,
                     true});
        return r;
    }();
    return rows;
}

// A linear search by exact class name. It returns nullptr when no row matches, which the identity
// test reports as a class without its row.
const TIdentity* IdentityOf(const char* ClassName) {
    for (const TIdentity& row : Identities())
        if (qstrcmp(row.className, ClassName) == 0) return &row;
    return nullptr;
}

class AllAppletClasses : public PanelFixture {
protected:
    // Runs once before the first test of the suite. Every test therefore sees the registry with
    // the classes of the built packages included.
    static void SetUpTestSuite() {
        // The run-time packages the build made, as the designer loads them.
        applettest::LoadBuiltPackages(QStringLiteral(TAVEX_BUILD_PACKAGES_CONF));
    }

    // The applet classes of the registry (placeholders and the test applet aside).
    static QList<TZDMObjectClass> AppletClasses() {
        // Keeps the registered classes inheriting TTouchPanelApplet, leaving out placeholder
        // subclasses and TTestApplet itself.
        QList<TZDMObjectClass> classes;
        for (TZDMObjectClass c : *GetRegisteredZDMClasses())
            if (c->InheritsFrom(TTouchPanelApplet::StaticClass()) &&
                !c->InheritsFrom(TPlaceholderApplet::StaticClass()) && c != TTestApplet::StaticClass())
                classes << c;
        return classes;
    }

    // A new applet of Class in Panel with a font, a device and base settings.
    static TTouchPanelApplet* MakeApplet(TTouchPanel& Panel, TZDMObjectClass Class) {
        // Everything this helper adds to Panel is done under one TUndoSuspension, held for the
        // whole function.
        TUndoSuspension quiet;
        TTouchPanelFont* font = Panel.AddNewFont();
        font->SetNameField(QStringLiteral("Body"));
        TTouchPanelDevice* device = Panel.AddNewDevice();
        device->SetNameField(QStringLiteral("Amp"));
        // The device gets router port 3 and the applet references both font and device. Blocks and
        // files then carry real object IDs and a port rather than empty ones.
        device->SetRouterPort(3);
        TTouchPanelApplet* applet = Panel.AddNewApplet(Class);
        applet->SetNameField(QStringLiteral("Applet under test"));
        applet->SetFont(font);
        applet->SetDevice(device);
        applet->SetBackgroundTransparent(true);
        applet->SetBackgroundColour(0x00336699);
        applet->SetTextColour(0x00102030);
        return applet;
    }
};

} // namespace

TEST_F(AllAppletClasses, IdentitiesAreFixedAndGUIDsUnique) {
    const QList<TZDMObjectClass> classes = AppletClasses();
    // There must be at least as many applet classes as rows. The lookup below also demands a row
    // for every class, so extra rows without classes fail here.
    ASSERT_GE(classes.size(), qsizetype(Identities().size()));
    QSet<QUuid> guids;
    // The GUID checks cover every registered class, not just applets. Two classes of any kind
    // sharing a GUID fail.
    for (TZDMObjectClass c : *GetRegisteredZDMClasses()) {
        SCOPED_TRACE(c->MetaObject()->className());
        EXPECT_FALSE(c->GetClassGUID().isNull());
        EXPECT_FALSE(guids.contains(c->GetClassGUID())) << "GUID given twice";
        guids.insert(c->GetClassGUID());
    }
    for (TZDMObjectClass c : classes) {
        const char* name = c->MetaObject()->className();
        SCOPED_TRACE(name);
        const TIdentity* row = IdentityOf(name);
        ASSERT_NE(row, nullptr) << "a registered applet class without its row";
        const TTouchPanelPluginClass* plugin = PluginClass(c);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->GetClassName(), QString::fromUtf8(row->displayName));
        EXPECT_EQ(GUIDToString(c->GetClassGUID()), QString::fromLatin1(row->guid));
        EXPECT_EQ(plugin->ShowInDesigner(), row->shown);
        // Each pass makes its own instance through Create(nullptr), owned by the unique_ptr and
        // deleted when the pass ends.
        std::unique_ptr<TZDMObject> object(c->Create(nullptr));
        auto* applet = qobject_cast<TTouchPanelApplet*>(object.get());
        ASSERT_NE(applet, nullptr);
        EXPECT_EQ(applet->GetExecutableFilename(), QString::fromUtf8(row->executable));
        EXPECT_EQ(applet->GetRouterPortTypes(), row->routerPortTypes);
        EXPECT_EQ(applet->GetDefaultIPPort(), row->defaultIPPort);
        // Each class belongs to exactly one configuration type.
        const int bases = int(c->InheritsFrom(TPNCApplet::StaticClass())) + int(c->InheritsFrom(TPNDApplet::StaticClass())) +
                          int(c->InheritsFrom(TVX620MVApplet::StaticClass()));
        EXPECT_EQ(bases, 1);
    }
}

// The build writes a program file for exactly the program names the
// classes give, into the content an install holds (an upload of an applet
// sends its program beside it).
TEST_F(AllAppletClasses, TheBuildMakesTheProgramFileOfEveryClassThatNamesOne) {
    // TAVEX_CONTENT_DIR comes from the build, and the program files are expected in its Applets
    // folder.
    const QDir programs(QStringLiteral(TAVEX_CONTENT_DIR "/Applets"));
    QSet<QString> named;
    for (TZDMObjectClass c : AppletClasses()) {
        SCOPED_TRACE(c->MetaObject()->className());
        std::unique_ptr<TZDMObject> object(c->Create(nullptr));
        const QString file = qobject_cast<TTouchPanelApplet*>(object.get())->GetExecutableFilename();
        // Classes with no program file, such as the digital-amp ones, are neither counted nor
        // looked up.
        if (file.isEmpty()) continue;
        named.insert(file);
        // QFileInfo reports size 0 for a file that does not exist, so a missing file and an empty
        // file both fail here.
        EXPECT_GT(QFileInfo(programs.filePath(file)).size(), 0) << file.toStdString() << " missing from the build";
    }
    const QStringList made = programs.entryList(QDir::Files);
    // Set equality works both ways. A file in the folder that no class names fails, and so does a
    // named file the walk above found missing.
    EXPECT_EQ(QSet<QString>(made.begin(), made.end()), named) << "a program file no class names";
}

TEST_F(AllAppletClasses, BlocksHaveTheirSizeAndReadBack) {
    for (TZDMObjectClass c : AppletClasses()) {
        SCOPED_TRACE(c->MetaObject()->className());
        std::unique_ptr<TTouchPanel> panel = DocumentFor(c);
        TTouchPanelApplet* applet = MakeApplet(*panel, c);
        // The block is taken through the class's own hardware loader. That loader's size must
        // match the applet's own size and the byte count.
        const QByteArray block = applet->GetObjectHardwareLoader()->GetData(applet).Bytes();
        EXPECT_EQ(applet->GetSize(), block.size());
        EXPECT_EQ(applet->GetObjectHardwareLoader()->GetSize(applet), block.size());
        // A fresh instance reads the block back to the same block (the name is never read back).
        TTouchPanelStoredObject* copy = BlockRoundTrip(*panel, applet);
        ASSERT_NE(copy, nullptr);
        // The name is never read from a block, so it is copied across before the bytes are
        // compared.
        copy->SetNameField(applet->GetName());
        EXPECT_EQ(copy->GetData().Bytes(), block);
        // The loader's checked comparison must also accept the copy against the original block. A
        // null info list asks for no details.
        EXPECT_TRUE(applet->GetObjectHardwareLoader()->CompareData(copy, block, nullptr));
    }
}

TEST_F(AllAppletClasses, ConfigurationFileRoundTripIsUnchanged) {
    for (TZDMObjectClass c : AppletClasses()) {
        SCOPED_TRACE(c->MetaObject()->className());
        std::unique_ptr<TTouchPanel> panel = DocumentFor(c);
        MakeApplet(*panel, c);
        // A save, a load into a fresh document of the same class and a second save must give
        // identical bytes.
        const QByteArray saved = SaveBytes(*panel);
        std::unique_ptr<TTouchPanel> loaded = DocumentFor(c);
        LoadBytes(*loaded, saved);
        EXPECT_EQ(SaveBytes(*loaded), saved);
        bool found = false;
        // Once an object of class c is seen, found stays true. This shows the applet itself, not
        // just the font and device, came through the file.
        loaded->ForEachStoredObject([&](TTouchPanelStoredObject* o) { found = found || o->GetClass() == c; });
        EXPECT_TRUE(found);
    }
}

// What a download makes of an applet or a page-item extender, a new instance
// that reads its block, saves and loads to the same block, and a page shows
// it as it did.
TEST_F(AllAppletClasses, AnAppletOrExtenderReadFromItsBlockSavesAndLoadsAsItWasRead) {
    for (TZDMObjectClass c : AppletClasses()) {
        SCOPED_TRACE(c->MetaObject()->className());
        std::unique_ptr<TTouchPanel> panel = DocumentFor(c);
        TTouchPanelApplet* applet = MakeApplet(*panel, c);
        // The read copy stands for what a download makes: a fresh instance built from the applet's
        // block.
        auto* read = qobject_cast<TTouchPanelApplet*>(BlockRoundTrip(*panel, applet));
        ASSERT_NE(read, nullptr);
        {
            TUndoSuspension quiet;
            read->SetNameField(QStringLiteral("Read from the panel"));
            // If the new page is not a TTouchPanelPage, no container is placed, and the view is
            // compared without it.
            if (auto* page = qobject_cast<TTouchPanelPage*>(panel->AddNewPage()))
                page->AddNewAppletContainer(read)->SetPosition(QPoint(8, 8));
        }
        // The view is taken before saving and compared with the view of the reloaded document.
        const paneltest::TDocumentView view = paneltest::ViewOf(*panel);
        std::unique_ptr<TTouchPanel> loaded = DocumentFor(c);
        LoadBytes(*loaded, SaveBytes(*panel));
        paneltest::ExpectSameView(view, paneltest::ViewOf(*loaded));
    }
    // So does a page-item extender, on a page's button.
    int extenders = 0;
    // A second pass over every registered page-item extender class, leaving out placeholder
    // extenders.
    for (TZDMObjectClass c : *GetRegisteredZDMClasses()) {
        if (!c->InheritsFrom(TTouchPanelPageItemExtender::StaticClass()) ||
            c->InheritsFrom(TPlaceholderPageItemExtender::StaticClass()))
            continue;
        SCOPED_TRACE(c->MetaObject()->className());
        ++extenders;
        // Extenders are tested on a TPNC_2_8 panel for every class, rather than on the class's own
        // document.
        TPNC_2_8 panel;
        TTouchPanelPageItemExtender* extender = nullptr;
        {
            TUndoSuspension quiet;
            extender = panel.AddNewPageItemExtender(c);
        }
        ASSERT_NE(extender, nullptr);
        auto* read = qobject_cast<TTouchPanelPageItemExtender*>(BlockRoundTrip(panel, extender));
        ASSERT_NE(read, nullptr);
        {
            TUndoSuspension quiet;
            auto* page = qobject_cast<TTouchPanelPage*>(panel.AddNewPage());
            ASSERT_NE(page, nullptr);
            TTouchPanelButton* button = page->AddNewButton();
            button->SetBounds(QRect(8, 8, 60, 30));
            // The button shows the copy read from the block, not the extender first added.
            button->SetExtender(read);
        }
        const paneltest::TDocumentView view = paneltest::ViewOf(panel);
        TPNC_2_8 loaded;
        LoadBytes(loaded, SaveBytes(panel));
        paneltest::ExpectSameView(view, paneltest::ViewOf(loaded));
    }
    // At least one extender class must exist, so the loop above cannot pass without testing
    // anything.
    EXPECT_GT(extenders, 0);
}

TEST_F(AllAppletClasses, OwnSettingsAreRecordedPropertiesThatUndoRestores) {
    // Qt numbers a class's properties after those of its superclasses. Starting at
    // TTouchPanelApplet's count leaves only the properties each class adds.
    const int baseCount = TTouchPanelApplet::staticMetaObject.propertyCount();
    int exercised = 0;
    for (TZDMObjectClass c : AppletClasses()) {
        SCOPED_TRACE(c->MetaObject()->className());
        std::unique_ptr<TTouchPanel> panel = DocumentFor(c);
        TTouchPanelApplet* applet = MakeApplet(*panel, c);
        const QMetaObject* meta = c->MetaObject();
        for (int i = baseCount; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            SCOPED_TRACE(p.name());
            EXPECT_TRUE(p.isReadable() && p.isWritable());
            const QVariant original = p.read(applet);
            QVariant changed;
            // A bool is flipped and an integer kind is raised by one, so 0 becomes 1 and true
            // becomes false. Any other type is left to the class's own tests.
            switch (original.metaType().id()) {
            case QMetaType::Bool:
                changed = !original.toBool();
                break;
            case QMetaType::Int:
            case QMetaType::UChar:
            case QMetaType::UShort:
            case QMetaType::UInt:
                changed = original.toInt() + 1;
                break;
            default:
                // continue moves on to the next property before it is counted as exercised.
                continue; // texts and references: the class's own tests
            }
            ++exercised;
            // Both stacks are emptied first, so the count taken after the write holds only that
            // write.
            MaintainUndo();
            Undo->Empty();
            Redo->Empty();
            ASSERT_TRUE(p.write(applet, changed));
            EXPECT_NE(p.read(applet), original);
            MaintainUndo();
            EXPECT_EQ(Undo->Count(), 1) << "one entry per change";
            // Reverting the single entry must bring back the original value, read through the same
            // property.
            Undo->Revert();
            MaintainUndo();
            EXPECT_EQ(p.read(applet), original) << "undo restores the old value";
            // Writing the same value again records nothing.
            Undo->Empty();
            // The property now holds its original value again after the undo. Writing that same
            // value must leave the emptied undo stack at zero.
            p.write(applet, original);
            MaintainUndo();
            EXPECT_EQ(Undo->Count(), 0);
        }
    }
    // The digital-amp applets' ID at least.
    EXPECT_GE(exercised, 14);
}
