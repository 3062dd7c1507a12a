// The C-Bus lighting applet and button extender: download blocks, the
// configuration XML with its refusals, the scene text with undo, copying,
// and the class identity.
#include "tests/plugins/CBusLightingSupport.h"

#include <QRegularExpression>
#include <functional>

using namespace applettest;

namespace {

// Adds nothing to CBusLightingFixture, whose SetUp registers the applet and extender classes once
// per process through a static initializer.
class CBusLightingModel : public CBusLightingFixture {};

// The base block of an applet without font, device or further object, with
// the default colours (black background, white text).
QByteArray NewBaseBlock() {
    return Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
}

// Each argument is narrowed to uint8_t, so a value above 255 would wrap; the tests pass values
// from 0 to 255 only.
TCBusLightingSceneItem Item(int Group, int Level, int Ramp, int Fade) {
    return {uint8_t(Group), uint8_t(Level), uint8_t(Ramp), uint8_t(Fade)};
}

} // namespace

TEST_F(CBusLightingModel, AppletBlockFollowsTheLayout) {
    TPNC_2_8 panel;
    TCBusLightingApplet* applet = AddApplet(panel);
    // A new applet's block is the 12-byte base block plus a 6-byte header of zeros, 18 bytes in
    // all.
    EXPECT_EQ(applet->GetSize(), 18);
    EXPECT_EQ(applet->GetData().Bytes(), NewBaseBlock() + Bytes({0, 0, 0, 0, 0, 0}));

    {
        TUndoSuspension quiet;
        applet->SetSceneItem(0, 0, Item(7, 100, 2, 3));
        // Item 2 of scene 1 is set before items 0 and 1, so the scene first grows with zero items,
        // which the next two calls overwrite.
        applet->SetSceneItem(1, 2, Item(9, 30, 4, 5));
        applet->SetSceneItem(1, 0, Item(8, 10, 0, 1));
        applet->SetSceneItem(1, 1, Item(254, 0, 255, 6));
        applet->SetOldPCInterface(true);
    }
    // Each scene takes two bytes, then four per item: scene 0 has one item (6 bytes) and scene 1
    // three (14 bytes), so 12 + 6 + 6 + 14 = 38.
    const QByteArray expected = NewBaseBlock() + Bytes({2, 1, 0, 0, 0, 0,          // count, old PC, reserved
                                                        1, 0, 7, 100, 2, 3,       // scene 0
                                                        3, 0, 8, 10, 0, 1,        // scene 1
                                                        254, 0, 255, 6, 9, 30, 4, 5});
    EXPECT_EQ(applet->GetSize(), 38);
    EXPECT_EQ(applet->GetData().Bytes(), expected);

    // Read back into a fresh applet: the same scenes and flag; any byte other than 0 is the old interface.
    TCBusLightingApplet fresh;
    TBinData data(expected);
    fresh.SetData(data);
    // SetData reads through the TBinData cursor; a position of 38 shows it took exactly this block
    // and no more.
    EXPECT_EQ(data.Position(), 38);
    EXPECT_EQ(fresh.GetScenes(), applet->GetScenes());
    EXPECT_TRUE(fresh.GetOldPCInterface());

    TCBusLightingApplet other;
    // The byte after the scene count is 5 here rather than 1, yet it still reads as the old
    // interface.
    TBinData five(NewBaseBlock() + Bytes({0, 5, 0, 0, 0, 0}));
    other.SetData(five);
    EXPECT_TRUE(other.GetOldPCInterface());
    EXPECT_EQ(other.GetSceneCount(), 0);
}

TEST_F(CBusLightingModel, SceneOperations) {
    TCBusLightingApplet applet;
    // Reading a scene beyond the count extends the list.
    EXPECT_EQ(applet.GetSceneItemCount(2), 0);
    // Reading the item count of scene 2 on an empty applet grows the scene list to 3 scenes, so
    // this getter can change the applet.
    EXPECT_EQ(applet.GetSceneCount(), 3);
    // An item beyond the scene reads as zero and does not extend it.
    EXPECT_EQ(applet.GetSceneItem(1, 4), TCBusLightingSceneItem());
    EXPECT_EQ(applet.GetSceneItemCount(1), 0);
    // Writing beyond the end resizes with zero items.
    applet.SetSceneItem(4, 2, Item(3, 4, 5, 6));
    EXPECT_EQ(applet.GetSceneCount(), 5);
    EXPECT_EQ(applet.GetScene(4), (TCBusLightingScene{Item(0, 0, 0, 0), Item(0, 0, 0, 0), Item(3, 4, 5, 6)}));
    // Deleting item 0 moves the later items down by one.
    applet.DeleteSceneItem(4, 0);
    EXPECT_EQ(applet.GetScene(4), (TCBusLightingScene{Item(0, 0, 0, 0), Item(3, 4, 5, 6)}));
    // Deleting what does not exist changes nothing.
    applet.DeleteSceneItem(4, 2);
    applet.DeleteSceneItem(9, 0);
    EXPECT_EQ(applet.GetSceneCount(), 5);
    EXPECT_EQ(applet.GetSceneItemCount(4), 2);
    // A count of 0 empties an existing scene only; a positive one extends the list.
    applet.SetSceneItemCount(7, 0);
    EXPECT_EQ(applet.GetSceneCount(), 5);
    applet.SetSceneItemCount(4, 0);
    EXPECT_EQ(applet.GetSceneItemCount(4), 0);
    // A positive count on scene 6 grows the list to 7 scenes and fills scene 6 with zero items.
    applet.SetSceneItemCount(6, 2);
    EXPECT_EQ(applet.GetSceneCount(), 7);
    EXPECT_EQ(applet.GetScene(6), (TCBusLightingScene{Item(0, 0, 0, 0), Item(0, 0, 0, 0)}));
    // Shrinking to 2 scenes drops scenes 2 to 6 with their items.
    applet.SetSceneCount(2);
    EXPECT_EQ(applet.GetSceneCount(), 2);
}

TEST_F(CBusLightingModel, ExtenderBlockAndXML) {
    TCBusLightingPageItemExtender extender;
    // A new extender's output starts at 1, not 0.
    EXPECT_EQ(extender.GetOutput(), 1);
    extender.SetGroupAddress(7);
    extender.SetOldDevice(true);
    extender.SetUnitAddress(200);
    extender.SetOutput(6);
    EXPECT_EQ(extender.GetSize(), 4);
    // The four bytes are, in order, group address, old-device flag (1 for true), unit address and
    // output.
    EXPECT_EQ(extender.GetData().Bytes(), Bytes({7, 1, 200, 6}));

    {
        TCBusLightingPageItemExtender fresh;
        TBinData data(Bytes({9, 0, 17, 3}));
        fresh.SetData(data);
        EXPECT_EQ(fresh.GetGroupAddress(), 9);
        EXPECT_FALSE(fresh.GetOldDevice());
        EXPECT_EQ(fresh.GetUnitAddress(), 17);
        EXPECT_EQ(fresh.GetOutput(), 3);
    }
    {
        // The 2-byte block of older files keeps unit address and output.
        TCBusLightingPageItemExtender older;
        TBinData data(Bytes({7, 1}));
        older.SetData(data);
        EXPECT_EQ(older.GetGroupAddress(), 7);
        EXPECT_TRUE(older.GetOldDevice());
        EXPECT_EQ(older.GetUnitAddress(), 0);
        // The 2-byte block leaves unit address 0 and output at its default of 1.
        EXPECT_EQ(older.GetOutput(), 1);
    }

    // Saves the extender under a fresh root and lists its element children as name=text in saved
    // order, skipping other node types.
    auto childNames = [](const TCBusLightingPageItemExtender& e) {
        pugi::xml_document doc;
        pugi::xml_node root = NewXMLDocument(doc, QStringLiteral("extender"));
        e.Save(root);
        QStringList names;
        for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) names << QString::fromUtf8(c.name()) + "=" + GetElementText(c);
        return names;
    };
    // The flag is saved as the text yes.
    EXPECT_EQ(childNames(extender), (QStringList{"group_address=7", "old_device=yes", "unit_address=200", "output=6"}));
    TCBusLightingPageItemExtender c2;
    c2.SetGroupAddress(12);
    // With unit address 0 and output 1, only group_address and old_device are written, and a false
    // flag uses YesNoString[0].
    EXPECT_EQ(childNames(c2), (QStringList{"group_address=12", QStringLiteral("old_device=") + YesNoString[0]}));

    // Each element goes through its setter; text that is no number falls back.
    struct Row {
        const char* tag;
        const char* text;
        int group, unit, output;
        bool old;
    } rows[] = {
        {"group_address", "33", 33, 99, 4, false}, {"group_address", "x", 0, 99, 4, false},
        {"unit_address", "x", 99, 0, 4, false},    {"unit_address", "44", 99, 44, 4, false},
        {"output", "x", 99, 99, 1, false},         {"output", "5", 99, 99, 5, false},
        {"old_device", "yes", 99, 99, 4, true},    {"old_device", "Yes", 99, 99, 4, false},
    };
    // Each row starts an extender at 99, 99, 4 and false, so only the row's own field may change.
    // Text that is no number gives 0 for either address and 1 for output, and old_device is true
    // only for the exact lowercase yes.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tag) + "=" + row.text);
        TCBusLightingPageItemExtender loaded;
        loaded.SetGroupAddress(99);
        loaded.SetUnitAddress(99);
        loaded.SetOutput(4);
        TGUIDReferences refs;
        loaded.LoadElement(TChild(row.tag, row.text).Node(), refs);
        EXPECT_EQ(loaded.GetGroupAddress(), row.group);
        EXPECT_EQ(loaded.GetUnitAddress(), row.unit);
        EXPECT_EQ(loaded.GetOutput(), row.output);
        EXPECT_EQ(loaded.GetOldDevice(), row.old);
    }

    // Copying to another C-Bus extender takes all four settings.
    TCBusLightingPageItemExtender copy;
    // Equal blocks show that all four fields were copied.
    copy.Assign(&extender);
    EXPECT_EQ(copy.GetData().Bytes(), extender.GetData().Bytes());
}

TEST_F(CBusLightingModel, ScenesSurviveTheConfigurationFile) {
    std::unique_ptr<TPNC_2_8> panel = MakePanel();
    TCBusLightingApplet* applet = AddApplet(*panel);
    {
        TUndoSuspension quiet;
        applet->SetSceneItem(0, 0, Item(1, 100, 0, 0));
        applet->SetSceneItem(0, 1, Item(2, 50, 10, 20));
        // Growing to 3 scenes leaves scene 1 empty; scene 2 then gets an item.
        applet->SetSceneCount(3);  // scene 1 stays empty
        applet->SetSceneItem(2, 0, Item(254, 0, 255, 255));
        applet->SetOldPCInterface(true);
    }
    const TCBusLightingScenes saved = applet->GetScenes();
    const QByteArray bytes = SaveBytes(*panel);
    EXPECT_TRUE(bytes.contains("<old_pc_interface>yes</old_pc_interface>"));
    std::unique_ptr<TPNC_2_8> loaded = MakePanel();
    LoadBytes(*loaded, bytes);
    TCBusLightingApplet* back = FindApplet(*loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetScenes(), saved);
    EXPECT_TRUE(back->GetOldPCInterface());
    // Saving the reloaded panel gives the same bytes, so a save, load and save round trip is
    // stable.
    EXPECT_EQ(SaveBytes(*loaded), bytes);

    // A trailing empty scene is not restored: only scenes that get items or lie before one exist.
    {
        TUndoSuspension quiet;
        applet->SetSceneCount(4);
    }
    std::unique_ptr<TPNC_2_8> trailing = MakePanel();
    LoadBytes(*trailing, SaveBytes(*panel));
    // The reload sees 3 scenes, not 4.
    EXPECT_EQ(FindApplet(*trailing)->GetSceneCount(), 3);
}

TEST_F(CBusLightingModel, BadScenesEndTheLoadAndTheOpenConfigurationStays) {
    std::unique_ptr<TPNC_2_8> source = MakePanel();
    TCBusLightingApplet* applet = AddApplet(*source);
    {
        TUndoSuspension quiet;
        applet->SetSceneItem(0, 0, Item(7, 50, 1, 2));
    }
    const QByteArray good = SaveBytes(*source);
    // The first self-closing item element of the saved file is taken, so the rows edit the
    // writer's real output rather than hand-written XML.
    const QRegularExpression itemElement(QStringLiteral("<item [^>]*/>"));
    const QRegularExpressionMatch match = itemElement.match(QString::fromUtf8(good));
    ASSERT_TRUE(match.hasMatch());
    const QByteArray item = match.captured().toUtf8();
    ASSERT_TRUE(good.contains("<scene index=\"0\">"));

    // Repeats the one saved item Count times with group addresses i % 255, each fitting a byte, in
    // place of the single item in the good file.
    auto withItems = [&](int Count) {
        QByteArray many;
        for (int i = 0; i < Count; ++i) many += QByteArray(item).replace("group_address=\"7\"",
                                                                       "group_address=\"" + QByteArray::number(i % 255) + "\"");
        return QByteArray(good).replace(item, many);
    };
    struct Row {
        const char* what;
        QByteArray file;
        const char* names;
    } rows[] = {
        {"negative index", QByteArray(good).replace("<scene index=\"0\">", "<scene index=\"-1\">"), "'-1'"},
        {"huge index", QByteArray(good).replace("<scene index=\"0\">", "<scene index=\"5000\">"), "'5000'"},
        {"index 255", QByteArray(good).replace("<scene index=\"0\">", "<scene index=\"255\">"), "'255'"},
        {"index not a number", QByteArray(good).replace("<scene index=\"0\">", "<scene index=\"one\">"), "'one'"},
        {"300 items", withItems(300), "255"},
        {"group address not a number", QByteArray(good).replace("group_address=\"7\"", "group_address=\"x\""), "'x'"},
        {"level missing", QByteArray(good).replace("level=\"50\"", ""), "\"level\""},
    };
    // One panel takes every bad file; its saved bytes after a good load are the reference, so each
    // failed load must leave it byte for byte as it was.
    std::unique_ptr<TPNC_2_8> open = MakePanel();
    LoadBytes(*open, good);
    const QByteArray before = SaveBytes(*open);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Makes sure the replacement really changed the file; otherwise the row would load the
        // good file and report a false failure.
        ASSERT_NE(row.file, good);
        try {
            LoadBytes(*open, row.file);
            ADD_FAILURE() << "the load went through";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(row.names))) << e.Message().toStdString();
        }
        EXPECT_EQ(SaveBytes(*open), before);
    }
    // The largest scene that fits loads.
    std::unique_ptr<TPNC_2_8> full = MakePanel();
    // 255 items, the most an item count byte can hold, still load.
    LoadBytes(*full, withItems(255));
    EXPECT_EQ(FindApplet(*full)->GetSceneItemCount(0), 255);
    std::unique_ptr<TPNC_2_8> last = MakePanel();
    // Index 254 yields 255 scenes: 254 empty ones before the scene that holds the item.
    LoadBytes(*last, QByteArray(good).replace("<scene index=\"0\">", "<scene index=\"254\">"));
    EXPECT_EQ(FindApplet(*last)->GetSceneCount(), 255);
    EXPECT_EQ(FindApplet(*last)->GetSceneItemCount(254), 1);
}

TEST_F(CBusLightingModel, SceneTextIsStableAndRecordsOneUndoStep) {
    TPNC_2_8 panel;
    TCBusLightingApplet* applet = AddApplet(panel);
    {
        TUndoSuspension quiet;
        applet->SetSceneItem(1, 0, Item(5, 60, 3, 4));
    }
    const QString text = applet->GetSceneXML();
    // Asking twice gives the same text, so an unchanged applet compares equal to its own text.
    EXPECT_EQ(applet->GetSceneXML(), text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<scenes>"))) << text.toStdString();

    MaintainUndo();
    // The undo list is emptied so the count that follows reflects only the next call.
    Undo->Empty();
    applet->SetSceneXML(text);
    MaintainUndo();
    // Setting text identical to the current scenes records no undo step.
    EXPECT_EQ(Undo->Count(), 0) << "the same text records nothing";

    // Missing ramp and fade times read as 0; other elements are ignored.
    applet->SetSceneXML(QStringLiteral("<scenes><scene index=\"2\"><item group_address=\"9\" level=\"70\"/>"
                                       "<note/></scene><other/></scenes>"));
    // The new text replaces the whole scene list: the earlier item of scene 1 is gone, scenes 0
    // and 1 are empty, and scene 2 holds the one item.
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 1);
    EXPECT_EQ(applet->GetScenes(), (TCBusLightingScenes{{}, {}, {Item(9, 70, 0, 0)}}));
    // One revert brings back the earlier text, so the replacement was a single step.
    Undo->Revert();
    MaintainUndo();
    EXPECT_EQ(applet->GetSceneXML(), text);

    // A text that is no scene list leaves the scenes as they were.
    EXPECT_THROW(applet->SetSceneXML(QStringLiteral("<scenes><scene index=\"1\"><item level=\"5\"/></scene></scenes>")),
                 EConvertError);
    EXPECT_ANY_THROW(applet->SetSceneXML(QStringLiteral("<scenes")));
    EXPECT_EQ(applet->GetSceneXML(), text);

    // The save point records the scenes without changing them.
    Undo->Empty();
    // The save point records the scenes; the delete that follows runs with undo suspended, so the
    // one step counted below is the save point, and reverting it returns to the state before the
    // delete.
    applet->SetSceneUndoSavePoint();
    {
        TUndoSuspension quiet;
        applet->DeleteSceneItem(1, 0);
    }
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), 1);
    Undo->Revert();
    MaintainUndo();
    EXPECT_EQ(applet->GetSceneXML(), text);
}

TEST_F(CBusLightingModel, CopyTakesScenesAndInterface) {
    TPNC_2_8 panel;
    TCBusLightingApplet* source = AddApplet(panel);
    TCBusLightingApplet* dest = AddApplet(panel);
    {
        TUndoSuspension quiet;
        source->SetSceneItem(0, 1, Item(3, 4, 5, 6));
        source->SetOldPCInterface(true);
        // The background colour belongs to the base applet, so Assign must also copy the base
        // properties.
        source->SetBackgroundColour(0x00123456);
    }
    int reports = 0;
    // Counts update reports; Assign must raise at least one.
    dest->SetOnUpdate([&](TZDMObject*) { ++reports; });
    dest->Assign(source);
    EXPECT_EQ(dest->GetScenes(), source->GetScenes());
    EXPECT_TRUE(dest->GetOldPCInterface());
    EXPECT_EQ(dest->GetBackgroundColour(), 0x00123456);
    EXPECT_GE(reports, 1);
}

TEST_F(CBusLightingModel, IdentityOfTheClass) {
    const TTouchPanelPluginClass* plugin = PluginClass(TCBusLightingApplet::StaticClass());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->GetClassName(), QStringLiteral("C-Bus Lighting"));
    EXPECT_EQ(TCBusLightingApplet::StaticClass()->GetClassGUID(), CBusLightingAppletGUID);
    EXPECT_EQ(TCBusLightingPageItemExtender::StaticClass()->GetClassGUID(), CBusLightingPageItemExtenderGUID);
    EXPECT_EQ(plugin->GetSettingsInfo(),
              QStringLiteral("Note that due to compatibility issues between C-Bus versions, it is recommended to use "
                             "only C-Bus2 equipment. However older equipment is supported if the required options "
                             "are configured. \r\n\r\nNetwork bridges are not supported.\r\n\r\nRS-232 settings: "
                             "9600 baud, 8 data bits, no parity and 1 stop bit."));
    EXPECT_EQ(plugin->GetPropertyFrameClass(), &TFrameCBusAppProperties::staticMetaObject);
    EXPECT_EQ(plugin->GetPageItemExtenderPropertiesClass(), &TfrmCBusProperties::staticMetaObject);
    EXPECT_EQ(ExtenderClassOfPropertiesClass(&TfrmCBusProperties::staticMetaObject),
              TCBusLightingPageItemExtender::StaticClass());

    const TButtonClasses classes = plugin->GetButtonClasses();
    // There are 27 button classes, all in the C-Bus group; the class IDs run from 1 to 25 with 0
    // at positions 6 and 17 (counted from 1, as in the trace).
    ASSERT_EQ(classes.size(), 27);
    const int expected[] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 11, 12, 13,
                            14, 15, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    for (int i = 0; i < 27; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(classes[i].Group, CBusLightingClassGroup);
        EXPECT_EQ(classes[i].ClassID, expected[i]);
    }

    TCBusLightingApplet applet;
    EXPECT_EQ(applet.GetRouterPortTypes(), 1);
    EXPECT_EQ(applet.GetExecutableFilename(), QStringLiteral("cbus_lighting.tpx"));
    struct Row {
        int major, minor, type;
        bool incompatible;
    } rows[] = {{3, 3, 1, true}, {3, 4, 1, false}, {3, 4, 3, false}, {4, 0, 1, false},
                {2, 9, 1, true}, {3, 4, 2, true}, {3, 255, 1, false}};
    // In these rows 3.3 and 2.9 of type 1 are incompatible while 3.4, 3.255 and 4.0 are not, and
    // type 2 is incompatible even at 3.4.
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1.%2 type %3").arg(row.major).arg(row.minor).arg(row.type).toStdString());
        EXPECT_EQ(applet.IsFirmwardIncompatible(uint8_t(row.major), uint8_t(row.minor), uint8_t(row.type)),
                  row.incompatible);
    }
}

class OutsideFaults : public CBusLightingFixture {};

// Scene and item counts are one byte in the block: the scene operations
// refuse to grow a list beyond 255, so the block never wraps its count and
// the configuration file always loads again.
TEST_F(OutsideFaults, CBusScenesStopAtWhatTheirBlockCanCount) {
    TPNC_2_8 panel;
    TCBusLightingApplet* applet = AddApplet(panel);
    {
        TUndoSuspension quiet;
        // Fills scene 0 to the limit with MaxSceneItems items.
        for (int i = 0; i < TCBusLightingApplet::MaxSceneItems; ++i) applet->SetSceneItem(0, i, Item(i, 1, 0, 0));
    }
    const QByteArray saved = SaveBytes(panel);
    const QByteArray block = applet->GetData().Bytes();
    // Index 18 is the first byte after the 12-byte base block and the 6-byte header, that is,
    // scene 0's item count, as in the layout checked above.
    EXPECT_EQ(uint8_t(block[18]), 255) << "the item count byte holds every item";

    // Each call would push a count past 255; reading scene 255 is refused too, because reading a
    // scene beyond the list grows it.
    const struct {
        const char* what;
        std::function<void()> call;
    } refusals[] = {
        {"item 256", [&] { applet->SetSceneItem(0, 255, Item(1, 1, 1, 1)); }},
        {"count 256", [&] { applet->SetSceneItemCount(0, 256); }},
        {"scene 256 by an item", [&] { applet->SetSceneItem(255, 0, Item(1, 1, 1, 1)); }},
        {"scene 256 by a count", [&] { applet->SetSceneItemCount(255, 1); }},
        {"scene 256 by reading", [&] { applet->GetScene(255); }},
        {"256 scenes", [&] { applet->SetSceneCount(256); }},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // The refusal comes before any change: the scene and item counts stay as they were.
        EXPECT_THROW(refusal.call(), EUserError);
        EXPECT_EQ(applet->GetSceneCount(), 1);
        EXPECT_EQ(applet->GetSceneItemCount(0), 255);
    }
    // After all the refusals, the saved file is still byte for byte the same.
    EXPECT_EQ(SaveBytes(panel), saved);

    // The highest counts are still taken.
    applet->SetSceneCount(255);
    EXPECT_EQ(applet->GetSceneCount(), 255);
    applet->SetSceneCount(1);

    TPNC_2_8 reopened;
    LoadBytes(reopened, saved);
    ASSERT_NE(FindApplet(reopened), nullptr);
    // Reloading the saved file reproduces the exact block, including the item count byte of 255.
    EXPECT_EQ(FindApplet(reopened)->GetData().Bytes(), block);
}
