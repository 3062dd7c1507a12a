// The applet bases: their download blocks against the byte layouts, reading
// blocks back, the loaders' checked comparison, the firmware test, the
// setting helpers' text rules, the object handles of list snapshots, and the
// discovery the panel designers use.
#include "tests/plugins/AppletTestSupport.h"

#include "plugins/core/CoreApplets.h"
#include "plugins/core/ObjectHandles.h"

using namespace applettest;

namespace {

// Discovery classes: display names "b", "A", a hidden one, "c" (colour
// keypad) and two display-keypad classes sharing one name.
class TDiscoveryB : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A0C4E21-0B1D-4E5F-9A7B-1C2D3E4F5A61}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDiscoveryB)
public:
    static QString ClassDisplayName() { return QStringLiteral("b"); }
    using TPNCApplet::TPNCApplet;
    // Each discovery class gives router port types 1. Only its display name and visibility matter
    // to the discovery tests.
    uint8_t GetRouterPortTypes() const override { return 1; }
};
class TDiscoveryA : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A0C4E21-0B1D-4E5F-9A7B-1C2D3E4F5A62}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDiscoveryA)
public:
    static QString ClassDisplayName() { return QStringLiteral("A"); }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};
class TDiscoveryHidden : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A0C4E21-0B1D-4E5F-9A7B-1C2D3E4F5A63}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDiscoveryHidden)
public:
    static QString ClassDisplayName() { return QStringLiteral("Aa hidden"); }
    // This hides the class from the designer listing only. The full listing, the GUID lookup and
    // file loading still find it.
    static bool ClassShowInDesigner() { return false; }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};
class TDiscoveryC : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A0C4E21-0B1D-4E5F-9A7B-1C2D3E4F5A64}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDiscoveryC)
public:
    static QString ClassDisplayName() { return QStringLiteral("c"); }
    using TPNCApplet::TPNCApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};
class TDiscoveryTwin1 : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A0C4E21-0B1D-4E5F-9A7B-1C2D3E4F5A65}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDiscoveryTwin1)
public:
    static QString ClassDisplayName() { return QStringLiteral("Twin"); }
    using TPNDApplet::TPNDApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};
class TDiscoveryTwin2 : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A0C4E21-0B1D-4E5F-9A7B-1C2D3E4F5A66}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDiscoveryTwin2)
public:
    // "twin" differs from "Twin" only in case. The listing must keep the two in registration
    // order.
    static QString ClassDisplayName() { return QStringLiteral("twin"); }
    using TPNDApplet::TPNDApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

class AppletBase : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The static local runs the registrations only on the first SetUp, although SetUp runs
        // before every test.
        static const bool registered = [] {
            RegisterZDMObjectClass<TDiscoveryB>();
            RegisterZDMObjectClass<TDiscoveryA>();
            RegisterZDMObjectClass<TDiscoveryHidden>();
            RegisterZDMObjectClass<TDiscoveryC>();
            RegisterZDMObjectClass<TDiscoveryTwin1>();
            RegisterZDMObjectClass<TDiscoveryTwin2>();
            return true;
        }();
        (void)registered;
    }
};

// Maps classes to their display names, keeping the list order, so listings compare as plain
// strings.
QStringList Names(const QList<TZDMObjectClass>& Classes) {
    QStringList names;
    for (TZDMObjectClass c : Classes) names << c->GetClassName();
    return names;
}

} // namespace

TEST_F(AppletBase, ColourKeypadBlockFollowsTheLayout) {
    TPNC_2_8 panel;
    TUndoSuspension quiet;
    TTouchPanelFont* font = panel.AddNewFont();
    font->SetObjectIDField(0x0102);
    TTouchPanelDevice* device = panel.AddNewDevice();
    device->SetObjectIDField(0x0304);
    device->SetRouterPort(3);
    auto* applet = qobject_cast<TCommsTestApplet*>(panel.AddNewApplet(TCommsTestApplet::StaticClass()));
    ASSERT_NE(applet, nullptr);
    applet->SetFont(font);
    applet->SetDevice(device);
    applet->SetBackgroundTransparent(true);
    applet->SetBackgroundColour(0x000000FF); // red: RGB565 0xF800
    applet->SetTextColour(0x00FFFFFF);
    // The 12 bytes in order: font 0x0102 and device 0x0304, each low byte first, then port 3 and
    // transparent 1. Then come background 0xF800 and white text 0xFFFF, each low byte first, and
    // 0xFFFF for no further object.
    EXPECT_EQ(applet->GetSize(), 12);
    // font, device, port, transparent, background, text, no further object
    EXPECT_EQ(applet->GetData().Bytes(),
              Bytes({0x02, 0x01, 0x04, 0x03, 3, 1, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF}));

    // With no device, the device ID becomes 0xFFFF and the port 0. Clearing transparency turns its
    // byte to 0, while the font and colours are unchanged.
    applet->SetDevice(nullptr);
    applet->SetBackgroundTransparent(false);
    EXPECT_EQ(applet->GetData().Bytes(),
              Bytes({0x02, 0x01, 0xFF, 0xFF, 0, 0, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Every colour-keypad applet uses the single TPNCAppletHardwareLoader instance.
    EXPECT_EQ(applet->GetObjectHardwareLoader(), TPNCAppletHardwareLoader::Instance());
}

TEST_F(AppletBase, ColourKeypadBlockReadsBack) {
    struct Row {
        int transparentByte;
        bool transparent;
    } rows[] = {{1, true}, {0, false}, {2, false}, {0xFF, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.transparentByte);
        TCommsTestApplet applet;
        // The background bytes give 0xF800, which reads back as red 0x000000FF. The text bytes
        // give 0x001F, all blue in RGB565, which reads back as 0x00FF0000. The last two bytes are
        // an object ID of 7.
        TBinData data(Bytes({0x02, 0x01, 0x04, 0x03, 3, row.transparentByte, 0x00, 0xF8, 0x1F, 0x00, 0x07, 0x00}));
        applet.SetData(data);
        // Reading takes the whole block, leaving the position at its 12th byte.
        EXPECT_EQ(data.Position(), 12);
        // The two object IDs are pending references 0 (font) and 1 (device); the last one is dropped.
        ASSERT_EQ(data.GetReferences().size(), 2);
        EXPECT_EQ(data.GetReferences()[0].ObjectID, 0x0102);
        EXPECT_EQ(data.GetReferences()[0].Index, 0);
        // Each pending reference records the applet that will receive the resolved object.
        EXPECT_EQ(data.GetReferences()[0].Referrer, &applet);
        EXPECT_EQ(data.GetReferences()[1].ObjectID, 0x0304);
        EXPECT_EQ(data.GetReferences()[1].Index, 1);
        EXPECT_EQ(applet.GetBackgroundTransparent(), row.transparent);
        EXPECT_EQ(applet.GetBackgroundColour(), 0x000000FF);
        EXPECT_EQ(applet.GetTextColour(), 0x00FF0000); // blue
        EXPECT_EQ(applet.GetLinkedObject().Get(), nullptr);
    }
    // A short block raises instead of reading past its end.
    TCommsTestApplet applet;
    TBinData shortBlock(Bytes({0x02, 0x01, 0x04}));
    // Three bytes end partway through the device ID.
    EXPECT_THROW(applet.SetData(shortBlock), EReadError);
}

TEST_F(AppletBase, DisplayKeypadBlockFollowsTheLayout) {
    TPND panel;
    TUndoSuspension quiet;
    TTouchPanelDevice* device = panel.AddNewDevice();
    device->SetObjectIDField(0x0A0B);
    device->SetRouterPort(5);
    auto* applet = qobject_cast<TCommsTestPNDApplet*>(panel.AddNewApplet(TCommsTestPNDApplet::StaticClass()));
    ASSERT_NE(applet, nullptr);
    applet->SetDevice(device);
    struct Row {
        QString name;
        QByteArray nameBytes;
    } rows[] = {
        {QString(60, QLatin1Char('x')), QByteArray(40, 'x')},
        {QStringLiteral("Den"), QByteArray("Den") + QByteArray(37, '\0')},
        {QString(), QByteArray(40, '\0')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        applet->SetNameField(row.name);
        // 46 bytes: the 40 name bytes, the device ID low byte first, two 0xFF bytes, the port and
        // a zero.
        EXPECT_EQ(applet->GetSize(), 46);
        EXPECT_EQ(applet->GetData().Bytes(), row.nameBytes + Bytes({0x0B, 0x0A, 0xFF, 0xFF, 5, 0}));
    }
    applet->SetDevice(nullptr);
    // Without a device, the device ID also becomes 0xFFFF and the port 0.
    EXPECT_EQ(applet->GetData().Bytes().mid(40), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));

    // Reading back takes the device as reference 1 and never the name.
    TCommsTestPNDApplet fresh;
    fresh.SetNameField(QStringLiteral("kept"));
    // The 40 'y' bytes fill the name slot but are skipped, so the name set before stays as it was.
    TBinData data(QByteArray(40, 'y') + Bytes({0x0B, 0x0A, 0xFF, 0xFF, 5, 0}));
    fresh.SetData(data);
    EXPECT_EQ(data.Position(), 46);
    ASSERT_EQ(data.GetReferences().size(), 1);
    EXPECT_EQ(data.GetReferences()[0].ObjectID, 0x0A0B);
    EXPECT_EQ(data.GetReferences()[0].Index, 1);
    EXPECT_EQ(fresh.GetName(), QStringLiteral("kept"));
    EXPECT_EQ(fresh.GetObjectHardwareLoader(), TPNDAppletHardwareLoader::Instance());
    // Display-keypad applets use the TFrameAppPropertiesPND property frame.
    EXPECT_EQ(PluginClass(TCommsTestPNDApplet::StaticClass())->GetPropertyFrameClass(),
              &TFrameAppPropertiesPND::staticMetaObject);
}

TEST_F(AppletBase, LoadersCompareTheirOwnClassAndRefuseOthers) {
    TCommsTestApplet pnc;
    TCommsTestPNDApplet pnd;
    // The blocks of default-made instances are each compared with their own object.
    const QByteArray pncBlock = pnc.GetData().Bytes();
    const QByteArray pndBlock = pnd.GetData().Bytes();
    QStringList info;
    EXPECT_TRUE(TPNCAppletHardwareLoader::Instance()->CompareData(&pnc, pncBlock, &info));
    QByteArray changed = pncBlock;
    // Byte 5 is the transparent flag of the colour-keypad layout. Setting it to 1 differs from a
    // default instance, and the comparison fails.
    changed[5] = 1;
    EXPECT_FALSE(TPNCAppletHardwareLoader::Instance()->CompareData(&pnc, changed, &info));
    EXPECT_TRUE(TPNDAppletHardwareLoader::Instance()->CompareData(&pnd, pndBlock, nullptr));
    // info stays empty even after the failed comparison.
    EXPECT_TRUE(info.isEmpty());
    // An object of a foreign class raises the conversion error.
    EXPECT_THROW(TPNCAppletHardwareLoader::Instance()->CompareData(&pnd, pndBlock, &info), EConvertError);
    EXPECT_THROW(TPNDAppletHardwareLoader::Instance()->CompareData(&pnc, pncBlock, &info), EConvertError);
    TTouchPanelFont font;
    // Even a font with an empty block raises, rather than comparing as unequal.
    EXPECT_THROW(TPNCAppletHardwareLoader::Instance()->CompareData(&font, {}, nullptr), EConvertError);
}

TEST_F(AppletBase, ColourKeypadFirmwareTest) {
    struct Row {
        uint8_t major, minor, type;
        bool incompatible;
    } rows[] = {{2, 9, 1, true}, {4, 0, 2, true}, {3, 0, 1, false}, {3, 0, 3, false},
                {3, 255, 0, true}, {0, 0, 1, true}, {255, 0, 3, false}};
    TCommsTestApplet pnc;
    TCommsTestPNDApplet pnd;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.major) << "." << int(row.minor) << " type " << int(row.type));
        // The name IsFirmwardIncompatible is used as the class spells it.
        EXPECT_EQ(pnc.IsFirmwardIncompatible(row.major, row.minor, row.type), row.incompatible);
        // The display-keypad base keeps the panel package's answer.
        EXPECT_FALSE(pnd.IsFirmwardIncompatible(row.major, row.minor, row.type));
    }
}

TEST_F(AppletBase, SettingTextsFollowTheOriginalConversions) {
    struct IntRow {
        const char* text;
        // Leading spaces are allowed but trailing ones are not. "$" and "0x" or "0X" mark
        // hexadecimal, and a sign may come before "$". A bare prefix, a fraction or 4294967296
        // fails, while 2147483647 still fits.
        int value; // with default -1
    } ints[] = {{"42", 42},    {"-7", -7},  {"+7", 7},     {"  12", 12},  {"$1F", 31}, {"0x10", 16},
                {"0X1f", 31},  {"abc", -1}, {"", -1},      {"12 ", -1},   {"1.5", -1}, {"4294967296", -1},
                {"-$10", -16}, {"0x", -1},  {"$", -1},     {"2147483647", 2147483647}};
    for (const IntRow& row : ints) {
        SCOPED_TRACE(row.text);
        TChild child("speed", row.text);
        EXPECT_EQ(applets::LoadInt(child.Node(), -1), row.value);
        // No row expects a real -1, so -1 marks exactly the texts LoadStrictInt must refuse.
        if (row.value == -1) {
            try {
                applets::LoadStrictInt(child.Node());
                ADD_FAILURE() << "no conversion error";
            } catch (const EConvertError& e) {
                // The message names the element and its text.
                EXPECT_TRUE(e.Message().contains(QStringLiteral("\"speed\""))) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("'%1'").arg(QString::fromUtf8(row.text))))
                    << e.Message().toStdString();
            }
        } else {
            EXPECT_EQ(applets::LoadStrictInt(child.Node()), row.value);
        }
    }
    struct BoolRow {
        const char* text;
        bool value;
    } bools[] = {{"yes", true}, {"Yes", false}, {"YES", false}, {"true", false},
                 {"1", false},  {"", false},    {"yes ", false}, {"no", false}};
    for (const BoolRow& row : bools) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(applets::LoadBool(TChild("on", row.text).Node()), row.value);
    }

    // A reference: the GUID text with the applet's own index; an empty text adds none.
    TCommsTestApplet referrer;
    TGUIDReferences refs;
    {
        // References added while the scope lives are recorded with referrer as their owner.
        TGUIDReferences::TReferrerScope scope(refs, &referrer);
        applets::LoadReference(TChild("click", "{00000000-0000-4000-8000-000000000009}").Node(), refs, 100);
        applets::LoadReference(TChild("click", "").Node(), refs, 101);
    }
    ASSERT_EQ(refs.Count(), 1);
    EXPECT_EQ(refs.Get(0).GUID, StringToGUID("{00000000-0000-4000-8000-000000000009}"));
    EXPECT_EQ(refs.Get(0).Index, 100);
    EXPECT_EQ(refs.Get(0).Referrer, &referrer);

    pugi::xml_document document;
    pugi::xml_node element = NewXMLDocument(document, QStringLiteral("applet"));
    applets::SaveInt(element, "speed", -3);
    applets::SaveBool(element, "on", true);
    applets::SaveBool(element, "off", false);
    applets::SaveReference(element, "font", TZDMRef<TTouchPanelFont>());
    EXPECT_STREQ(element.child("speed").text().get(), "-3");
    EXPECT_STREQ(element.child("on").text().get(), "yes");
    // false is written as YesNoString[0] rather than as a fixed literal.
    EXPECT_STREQ(element.child("off").text().get(), YesNoString[0]);
    // An unset reference writes no element.
    EXPECT_FALSE(element.child("font"));
}

TEST_F(AppletBase, ReferenceSettersStoreThePanelsLocalCopy) {
    TPNC_2_8 panel;
    TPNC_2_8 other;
    TUndoSuspension quiet;
    TTouchPanelFont* own = panel.AddNewFont();
    TTouchPanelFont* foreign = other.AddNewFont();
    foreign->SetNameField(QStringLiteral("Elsewhere"));
    TTouchPanelApplet* applet = panel.AddNewApplet(TCommsTestApplet::StaticClass());
    // A font already in the applet's panel is returned as it is, and a null font gives an empty
    // reference.
    EXPECT_EQ(applets::LocalReference(applet, own).Get(), own);
    EXPECT_FALSE(applets::LocalReference<TTouchPanelFont>(applet, nullptr));
    TTouchPanelFont* copy = applets::LocalReference(applet, foreign).Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, foreign);
    // A font from another panel comes back as a different object in the applet's own container.
    EXPECT_EQ(copy->GetContainer(), applet->GetContainer());
}

TEST_F(AppletBase, HandlesNameLivingObjectsOnlyAndAreNeverReused) {
    // A null object has the handle of eight zeros.
    EXPECT_EQ(ObjectHandleText(nullptr), QStringLiteral("00000000"));
    auto first = std::make_unique<TTouchPanelFont>();
    auto second = std::make_unique<TTouchPanelFont>();
    const QString a = ObjectHandleText(first.get());
    const QString b = ObjectHandleText(second.get());
    // A handle is eight upper-case characters. It stays the same for one object and differs
    // between objects.
    EXPECT_EQ(a.size(), 8);
    EXPECT_EQ(a, a.toUpper());
    EXPECT_NE(a, b);
    EXPECT_EQ(ObjectHandleText(first.get()), a);
    EXPECT_EQ(ObjectFromHandleText(a), first.get());
    // Lookup ignores case, so the lower-case form finds the same object.
    EXPECT_EQ(ObjectFromHandleText(a.toLower()), first.get());
    EXPECT_EQ(ObjectFromHandleText(b), second.get());

    // A gone object reads as none; whatever is made next (even at the same
    // address) gets a new handle.
    first.reset();
    EXPECT_EQ(ObjectFromHandleText(a), nullptr);
    QList<QString> later;
    std::vector<std::unique_ptr<TTouchPanelFont>> fonts;
    for (int i = 0; i < 20; ++i) {
        fonts.push_back(std::make_unique<TTouchPanelFont>());
        later << ObjectHandleText(fonts.back().get());
    }
    EXPECT_FALSE(later.contains(a));
    EXPECT_FALSE(later.contains(b));
    EXPECT_EQ(ObjectFromHandleText(a), nullptr);

    // All of these texts are refused. They cover the zero handle, an empty text, seven or nine
    // characters, "0x" or "+" in front, non-hex letters and all F's.
    for (const char* text : {"00000000", "", "1234567", "123456789", "0x000001", "+0000001", "zzzzzzzz", "FFFFFFFF"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ObjectFromHandleText(QString::fromLatin1(text)), nullptr);
    }
}

TEST_F(AppletBase, DiscoveryListsSortedClassesAndMenusOnlyShownOnes) {
    // Sorting ignores case, so "b" comes between "A" and "c", and "c" comes before "Clock". Hidden
    // classes are left out.
    EXPECT_EQ(Names(GetAppletClasses(TPNCApplet::StaticClass(), TAppletListing::ShownInDesigner)),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("Clock"),
                           QStringLiteral("Slideshow"), QStringLiteral("Tavex Alarm Set up")}));
    // All classes: the hidden ones too (the comms test is one).
    const QStringList all = Names(GetAppletClasses(TPNCApplet::StaticClass()));
    // The full listing adds "Aa hidden" after "A", and "Comms test" between "Clock" and
    // "Slideshow".
    EXPECT_EQ(all, (QStringList{QStringLiteral("A"), QStringLiteral("Aa hidden"), QStringLiteral("b"),
                                QStringLiteral("c"), QStringLiteral("Clock"), QStringLiteral("Comms test"),
                                QStringLiteral("Slideshow"), QStringLiteral("Tavex Alarm Set up")}));
    // Names equal but for case keep the registration order.
    QStringList pnd = Names(GetAppletClasses(TPNDApplet::StaticClass(), TAppletListing::ShownInDesigner));
    EXPECT_EQ(pnd, (QStringList{QStringLiteral("Clock"), QStringLiteral("Tavex Alarm Set up"), QStringLiteral("Twin"),
                                QStringLiteral("twin")}));
    // A null base, or a base that is not an applet, lists nothing.
    EXPECT_TRUE(GetAppletClasses(nullptr).isEmpty());
    EXPECT_TRUE(GetAppletClasses(TTouchPanelFont::StaticClass()).isEmpty());

    // The hidden class is still made by its GUID and loads from a file.
    TZDMObjectClass hidden = GetZDMObjectClass(StringToGUID("{6A0C4E21-0B1D-4E5F-9A7B-1C2D3E4F5A63}"));
    ASSERT_EQ(hidden, TDiscoveryHidden::StaticClass());
    auto panel = std::make_unique<TPNC_2_8>();
    {
        TUndoSuspension quiet;
        panel->AddNewApplet(hidden);
    }
    const QByteArray saved = SaveBytes(*panel);
    TPNC_2_8 loaded;
    LoadBytes(loaded, saved);
    bool found = false;
    loaded.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (qobject_cast<TDiscoveryHidden*>(o)) found = true;
    });
    EXPECT_TRUE(found);
}

TEST_F(AppletBase, BasesAreNotMadeOrRegistered) {
    // Both bases raise EAbstractError instead of making an instance.
    EXPECT_THROW(TPNCApplet::StaticClass()->Create(nullptr), EAbstractError);
    EXPECT_THROW(TPNDApplet::StaticClass()->Create(nullptr), EAbstractError);
    const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses();
    ASSERT_NE(registered, nullptr);
    // The three configuration bases must stay out of the registry, so listings and the all-classes
    // tests never see them.
    for (TZDMObjectClass base : {TPNCApplet::StaticClass(), TPNDApplet::StaticClass(), TVX620MVApplet::StaticClass()})
        EXPECT_FALSE(registered->contains(base)) << base->GetClassName().toStdString();
}

#include "AppletBaseTests.moc"
