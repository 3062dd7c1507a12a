// Dorodav CD/DVD player applets: blocks, the player type through files,
// blocks and copies (types the tables do not know are kept), firmware and
// button classes; and the package's registration order. The classes come
// from the run-time package, loaded as the designer loads it.
#include "tests/plugins/DorodavTestSupport.h"

#include "plugins/avr/DorodavApplets.h"

using namespace applettest;
using namespace dorodavtest;

namespace {

// TypeOf reads "PlayerType" through the Qt property system, so any applet class loaded from the
// package can be checked without its header. A missing property reads as 0.
class DorodavPlayerApplets : public DorodavFixture {
protected:
    static int TypeOf(const QObject* Applet) { return Applet->property("PlayerType").toInt(); }
};

} // namespace

TEST_F(DorodavPlayerApplets, PackageRegistersItsClassesInTheirOrder) {
    // Loaded again here through the machine-wide key: nothing is registered twice.
    LoadAvrPackage();
    // The player classes' expected relative order in the registry.
    const char* const order[] = {"TDorodavTunerApplet", "TDorodavTunerPNDApplet", "TDorodavDVDApplet",
                                 "TDorodavDVDPNDApplet"};
    const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses();
    ASSERT_NE(registered, nullptr);
    qsizetype previous = -1;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        int found = 0;
        // Each name must appear exactly once, even though the package was loaded a second time
        // above.
        for (TZDMObjectClass c : *registered)
            if (qstrcmp(c->MetaObject()->className(), name) == 0) ++found;
        EXPECT_EQ(found, 1);
        // Each index must be strictly greater than the previous one. Starting at -1 makes the
        // first check require only that the class was found.
        const qsizetype at = registered->indexOf(ClassNamed(name));
        EXPECT_GT(at, previous);
        previous = at;
    }
    // The tuner bases are not registered.
    EXPECT_EQ(ClassNamed("TTunerApplet"), nullptr);
    EXPECT_EQ(ClassNamed("TTunerPNDApplet"), nullptr);
}

// New players on a colour keypad and on a display keypad share the same own part, written after
// bases of different sizes.
TEST_F(DorodavPlayerApplets, NewPlayersHaveTheirTypeAndBlocks) {
    TPNC_2_8 panel;
    TPND pnd;
    TTouchPanelApplet* colour = NewApplet(panel, "TDorodavDVDApplet");
    TTouchPanelApplet* display = NewApplet(pnd, "TDorodavDVDPNDApplet");
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(display, nullptr);
    {
        TUndoSuspension quiet;
        display->SetNameField(QStringLiteral("DVD"));
    }
    // The own part is six bytes. Its first byte is the player type, here 0x0C for the default
    // DPC_7_7.
    const QByteArray own = Bytes({0x0C, 0x00, 0x00, 0x00, 0x00, 0x00});
    // The display keypad's base holds the name padded with zeros to 40 bytes (3 + 37), then six
    // more bytes: 46 in all.
    QByteArray pndBase = QByteArray("DVD") + QByteArray(37, '\0') + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    struct Row {
        const char* name;
        TTouchPanelApplet* applet;
        QByteArray expected;
    } rows[] = {
        {"colour keypad", colour,
         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}) + own},
        {"display keypad", display, pndBase + own},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TypeOf(row.applet), int(DPC_7_7));
        EXPECT_EQ(row.applet->GetData().Bytes().toHex(' '), row.expected.toHex(' '));
        EXPECT_EQ(row.applet->GetSize(), row.expected.size());
    }
    // The colour keypad's block is 12 base bytes plus 6 = 18. The display's is 46 + 6 = 52.
    EXPECT_EQ(colour->GetData().Bytes().size(), 18);
    EXPECT_EQ(display->GetData().Bytes().size(), 52);
}

// Both player classes are run through the same checks, each in a document of the kind that suits
// it.
TEST_F(DorodavPlayerApplets, PlayerTypeTravelsThroughFilesBlocksAndCopies) {
    for (const char* className : {"TDorodavDVDApplet", "TDorodavDVDPNDApplet"}) {
        SCOPED_TRACE(className);
        TZDMObjectClass cls = ClassNamed(className);
        ASSERT_NE(cls, nullptr);
        std::unique_ptr<TTouchPanel> panel = DocumentFor(cls);
        TTouchPanelApplet* applet = NewApplet(*panel, className);
        ASSERT_NE(applet, nullptr);
        struct Row {
            const char* text;
            int type;
        } rows[] = {
            {"3", DPS_5_4}, {"abc", Player_type_unknown}, {"16", DSR_4_8_dvd}, {"20", 20}, {"257", 1}, {"", 0},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            TGUIDReferences refs;
            applet->LoadElement(TChild("player", row.text).Node(), refs);
            EXPECT_EQ(TypeOf(applet), row.type);
        }
        // A type above the table from a block is kept and written back as read.
        TBinData block(applet->GetData().Bytes());
        QByteArray bytes = block.Bytes();
        // The type byte sits six bytes from the end of the block, at the start of the own part.
        bytes[applet->GetSize() - 6] = char(20);
        TBinData damaged(bytes);
        // The block is read back through the class's hardware loader, the path a panel load takes.
        applet->GetObjectHardwareLoader()->SetData(applet, damaged);
        EXPECT_EQ(TypeOf(applet), 20);
        EXPECT_EQ(uint8_t(applet->GetData().Bytes().at(applet->GetSize() - 6)), 20);
        pugi::xml_document out;
        applet->Save(NewXMLDocument(out, QStringLiteral("applet")));
        // The saved "player" element writes the kept value 20 unchanged.
        EXPECT_STREQ(out.document_element().child("player").text().get(), "20");
        // Copying onto another player of the class copies the type.
        TTouchPanelApplet* other = NewApplet(*panel, className);
        applet->setProperty("PlayerType", int(DV_SP504));
        other->Assign(applet);
        EXPECT_EQ(TypeOf(other), int(DV_SP504));
    }
}

// The DVD applet needs firmware 4.0 or later with type 1, and type 2 is refused. The tuner accepts
// 3.9. The display DVD applet needs 1.1, and 0.255 is still refused, so a large minor number
// cannot make up for a low major one.
TEST_F(DorodavPlayerApplets, FirmwareAndButtonClasses) {
    struct Row {
        const char* className;
        int major, minor, type;
        bool incompatible;
    } rows[] = {
        {"TDorodavDVDApplet", 3, 9, 1, true},        {"TDorodavDVDApplet", 4, 0, 1, false},
        {"TDorodavDVDApplet", 4, 0, 2, true},        {"TDorodavTunerApplet", 3, 9, 1, false},
        {"TDorodavDVDPNDApplet", 1, 0, 0, true},     {"TDorodavDVDPNDApplet", 1, 1, 0, false},
        {"TDorodavDVDPNDApplet", 0, 255, 0, true},   {"TDorodavTunerPNDApplet", 1, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.className << " " << row.major << "." << row.minor << " type "
                                        << row.type);
        TZDMObjectClass cls = ClassNamed(row.className);
        ASSERT_NE(cls, nullptr);
        std::unique_ptr<TZDMObject> object(cls->Create(nullptr));
        auto* applet = qobject_cast<TTouchPanelApplet*>(object.get());
        ASSERT_NE(applet, nullptr);
        EXPECT_EQ(applet->IsFirmwardIncompatible(uint8_t(row.major), uint8_t(row.minor), uint8_t(row.type)),
                  row.incompatible);
    }
    const TButtonClasses buttons = PluginClass(ClassNamed("TDorodavDVDApplet"))->GetButtonClasses();
    // The DVD class offers 28 button classes, all in one group, with IDs running 1 to 28 in order.
    ASSERT_EQ(buttons.size(), 28);
    for (int i = 0; i < int(buttons.size()); ++i) {
        EXPECT_EQ(buttons[i].Group, DorodavDVDPlayerClassGroup);
        EXPECT_EQ(buttons[i].ClassID, i + 1);
    }
    // The display keypad variant offers no button classes.
    EXPECT_TRUE(PluginClass(ClassNamed("TDorodavDVDPNDApplet"))->GetButtonClasses().empty());
    // The CD-only players; values outside the enumeration are in no set.
    EXPECT_TRUE(DorodavCDPlayers.Contains(CDC_3_4));
    EXPECT_TRUE(DorodavCDPlayers.Contains(DX_C34));
    EXPECT_FALSE(DorodavCDPlayers.Contains(DPC_7_7));
    // A number that no player has, such as 200, is simply not contained in the set.
    EXPECT_FALSE(DorodavCDPlayers.Contains(200));
}
