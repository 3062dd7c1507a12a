// Panel configurations: the file round trip against a golden file, object
// IDs, references across documents, the modified-object report after a
// delete and the reference walks over cycles.
#include "tests/panelkit/PanelFixture.h"

#include <QFile>

namespace {

// An absent or unreadable file gives an empty array instead of an error, so a missing golden file
// shows up as a failed byte comparison, not as a stop at the read.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The data directory is a macro joined to the file name by string-literal concatenation, so the
// macro has to expand to a string literal.
const QString GoldenFile = QStringLiteral(TAVEX_PANEL_TEST_DATA "/pnc_configuration.keycfg");

// Scans the applets by index and returns the first one whose name matches. It is null when no name
// matches, or when the match is not a TTestApplet, because qobject_cast fails then.
TTestApplet* AppletNamed(TTouchPanel& panel, const QString& name) {
    for (int i = 0; i < panel.GetAppletCount(); ++i)
        if (panel.GetApplet(i)->GetName() == name) return qobject_cast<TTestApplet*>(panel.GetApplet(i));
    return nullptr;
}

// An empty subclass that gives these tests their own suite name while they use the fixture's
// set-up, its panel builders and its message-box recorder.
class PanelObject : public PanelFixture {};

} // namespace

TEST_F(PanelObject, SaveLoadSaveGivesTheGoldenBytesAndResolvesEveryReference) {
    auto panel = MakePanel();
    const QByteArray saved = SaveBytes(*panel);
    const QByteArray golden = ReadFile(GoldenFile);
    // The golden file was already read at the line above, so a run that regenerates it still
    // compares against the old contents and fails once; the next run passes.
    if (qEnvironmentVariableIsSet("TAVEX_WRITE_GOLDEN")) {
        QFile f(GoldenFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saved);
    }
    // Comparing as std::string makes a failure print both texts, which makes the differing bytes
    // easy to find.
    EXPECT_EQ(saved.toStdString(), golden.toStdString());

    TPNC_2_8 loaded;
    LoadBytes(loaded, saved);
    // A second save of the loaded document must match the first byte for byte, so whatever the
    // writer emits the reader keeps.
    EXPECT_EQ(SaveBytes(loaded).toStdString(), saved.toStdString());
    ASSERT_EQ(loaded.GetFontCount(), 2);
    ASSERT_EQ(loaded.GetDeviceCount(), 2);
    ASSERT_EQ(loaded.GetAppletCount(), 3);

    // Font (0), device (1) and the applet's own partner (100) resolved to
    // the loaded objects, not to the ones of the saved document.
    TTestApplet* first = AppletNamed(loaded, QStringLiteral("Tuner applet"));
    TTestApplet* second = AppletNamed(loaded, QStringLiteral("Partner applet"));
    // Both lookups are asserted before any dereference, because AppletNamed returns null for a
    // name it cannot find.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetFont().Get(), loaded.GetFont(1));
    EXPECT_EQ(first->GetDevice().Get(), loaded.GetDevice(1));
    // The two partners point at each other, so whichever applet the file holds first refers to one
    // that comes later; both directions must still resolve.
    EXPECT_EQ(first->GetPartner().Get(), second);
    EXPECT_EQ(second->GetPartner().Get(), first);
    EXPECT_EQ(first->GetLevel(), 7);
    EXPECT_TRUE(first->GetBackgroundTransparent());
    // Plain scalar fields of the font and device also survive the round trip; the numbers are
    // compared as they stand.
    EXPECT_EQ(loaded.GetFont(1)->GetCharSubsets(), 0x0005);
    EXPECT_EQ(loaded.GetDevice(1)->GetURL(), QStringLiteral("player.local"));
}

TEST_F(PanelObject, AnAppletOfAMissingClassComesBackByteForByteWithOneWarningPerLoad) {
    auto panel = MakePanel();
    const QByteArray saved = SaveBytes(*panel);
    // The placeholder's element is expected on its own line after CRLF and a tab, as written at
    // the first nesting level.
    EXPECT_TRUE(saved.contains("\r\n\t" + MissingAppletElement())) << saved.toStdString();

    TPNC_2_8 loaded;
    LoadBytes(loaded, saved);
    // The recorded boxes add up across loads within this test, which is why the later checks
    // expect 2 and then 3.
    ASSERT_EQ(mBoxes->Boxes().size(), 1u) << "the scratch load warns nobody";
    // The warning names the class GUID taken from the unreadable element.
    EXPECT_TRUE(mBoxes->Boxes()[0].text.contains(QStringLiteral("{11111111-2222-4333-8444-555555555555}")));
    // The placeholder writes its element back unchanged, so nothing is lost by opening and saving
    // a file that needs an absent class.
    EXPECT_TRUE(SaveBytes(loaded).contains("\r\n\t" + MissingAppletElement()));
    // Reloading the same document raises one more warning, one for each load.
    LoadBytes(loaded, SaveBytes(loaded));
    EXPECT_EQ(mBoxes->Boxes().size(), 2u);

    // Missing classes are named once per load, whatever their count.
    QByteArray another = MissingAppletElement();
    // The second element is the first with only that text replaced, so it is a distinct object of
    // the same missing class.
    another.replace("A0A0A0A0", "B0B0B0B0");
    QByteArray twice = saved;
    // It goes just before the closing root tag, with the same CRLF and tab that the writer puts in
    // front of the first element.
    twice.replace("</keypad_configuration>", "\r\n\t" + another + "</keypad_configuration>");
    LoadBytes(loaded, twice);
    // The count rises from 2 to 3: two elements of one missing class still give one warning for
    // this load.
    EXPECT_EQ(mBoxes->Boxes().size(), 3u);
    // The class is listed once, not once per element.
    EXPECT_EQ(loaded.GetMissingClasses(), QStringList{QStringLiteral("{11111111-2222-4333-8444-555555555555}")});
    // 4 is the 3 applets of the saved document plus the added element. A load replaces the earlier
    // contents, because appending to the 3 already loaded would give 7.
    EXPECT_EQ(loaded.GetAppletCount(), 4);
}

TEST_F(PanelObject, BadTakenOrDeviceRangeIDsReadGetTheLowestFreeOne) {
    // Id is the text written into the second font's id attribute; Kept says whether the loader
    // must keep it as the object ID.
    struct TCase {
        const char* Id;
        bool Kept;
    };
    // From the table, 61439 is kept while 61440 and 65534 are not. Empty, non-numeric and zero
    // text is rejected. Leading zeros and a plus sign still read as 12, but 4294967308 (that is
    // 2^32 + 12) must not shrink to 12.
    const std::vector<TCase> cases = {{"12", true},     {"0", false},     {"abc", false}, {"61440", false},
                                      {"65534", false}, {"61439", true},  {"", false},
                                      {"0000000012", true}, {"4294967308", false}, {"+12", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        // The first font takes ID 1 and the device repeats 1, so the device shows whether IDs stay
        // unique across object kinds.
        const QByteArray file = QByteArray("<?xml version='1.0'?><keypad_configuration><keypad_type>touch panel"
                                           "</keypad_type><font id=\"1\"/><font id=\"") +
                                c.Id + "\"/><device id=\"1\"/></keypad_configuration>";
        TPNC_2_8 panel;
        LoadBytes(panel, file);
        // A rejected ID never drops the object: both fonts load, and only the bad one gets a new
        // ID.
        ASSERT_EQ(panel.GetFontCount(), 2);
        EXPECT_EQ(panel.GetFont(0)->GetObjectID(), 1);
        const uint16_t id = panel.GetFont(1)->GetObjectID();
        // A rejected ID gets 2, the lowest number free, because the first font holds 1. A kept one
        // must equal its text parsed as a number, e.g. "0000000012" gives 12.
        EXPECT_EQ(id, c.Kept ? uint16_t(QByteArray(c.Id).toUInt()) : 2);
        // The duplicate 1 of the device gets the next free ID.
        EXPECT_NE(panel.GetDevice(0)->GetObjectID(), 1);
        // The device's new ID must also avoid the second font's, e.g. neither 1 nor 2 when that
        // font received 2.
        EXPECT_NE(panel.GetDevice(0)->GetObjectID(), id);
        // The replacement ID must lie in the range that panelformat treats as a document object
        // ID.
        EXPECT_TRUE(panelformat::IsDocumentObjectID(panel.GetDevice(0)->GetObjectID()));
    }
}

TEST_F(PanelObject, GetLocalCopyImportsOncePerDocumentAndCopiesOfAHeldGUIDGetANewOne) {
    auto source = MakePanel();
    TPNC_2_8 target;
    TTestApplet* applet = qobject_cast<TTestApplet*>(target.AddNewApplet(TTestApplet::StaticClass()));
    // Font 1 belongs to another document; the target document starts with no fonts.
    TTouchPanelFont* foreign = source->GetFont(1);

    // Setting a reference to an object of another document imports a copy into this one and links
    // the applet to that copy, never to the foreign object.
    applet->SetFont(foreign);
    ASSERT_EQ(target.GetFontCount(), 1);
    TTouchPanelFont* local = target.GetFont(0);
    EXPECT_EQ(applet->GetFont().Get(), local);
    EXPECT_NE(local, foreign);
    // The copy keeps the source's GUID and matches it; that shared GUID ties the two together for
    // later requests.
    EXPECT_EQ(local->GetGUID(), foreign->GetGUID());
    EXPECT_TRUE(local->Match(foreign));

    // Asked again (another object, same font): the same local copy.
    EXPECT_EQ(applet->GetLocalCopy(foreign), local);
    TTestApplet* other = qobject_cast<TTestApplet*>(target.AddNewApplet(TTestApplet::StaticClass()));
    other->SetFont(foreign);
    // A different applet asking for the same foreign font gets the copy already made, and the font
    // count stays 1, so the import is tracked per document and not per asking object.
    EXPECT_EQ(other->GetFont().Get(), local);
    EXPECT_EQ(target.GetFontCount(), 1);
    // An object of the same document is its own local copy.
    EXPECT_EQ(applet->GetLocalCopy(local), local);

    // A newer revision elsewhere updates the local copy in place.
    foreign->SetRevision(local->Revision() + 1);
    foreign->SetCharSubsets(0x7FFF);
    EXPECT_EQ(applet->GetLocalCopy(foreign), local);
    EXPECT_EQ(local->GetCharSubsets(), 0x7FFF);

    // Copying an object the document already holds: a new GUID.
    TTouchPanelFont* copy = target.AddNewFont(local);
    EXPECT_NE(copy->GetGUID(), local->GetGUID());
    EXPECT_NE(copy->GetObjectID(), local->GetObjectID());
}

TEST_F(PanelObject, CopyObjectsLinksTheCopiesToEachOther) {
    auto source = MakePanel();
    TPNC_2_8 target;
    TTestApplet* first = AppletNamed(*source, QStringLiteral("Tuner applet"));
    TTestApplet* second = AppletNamed(*source, QStringLiteral("Partner applet"));
    // Objects copied together keep their links to each other. The copies come back in the order
    // given, which the GUID check below confirms for the first one.
    const QList<TTouchPanelObject*> copies = target.CopyObjects({first, second});
    ASSERT_EQ(copies.size(), 2);
    auto* firstCopy = qobject_cast<TTestApplet*>(copies[0]);
    auto* secondCopy = qobject_cast<TTestApplet*>(copies[1]);
    ASSERT_TRUE(firstCopy && secondCopy);
    EXPECT_EQ(firstCopy->GetPartner().Get(), secondCopy);
    EXPECT_EQ(secondCopy->GetPartner().Get(), firstCopy);
    EXPECT_EQ(firstCopy->GetGUID(), first->GetGUID());
    // Each copy keeps its source's GUID and revision.
    EXPECT_EQ(firstCopy->Revision(), first->Revision());
    // The font and device came along as local copies.
    EXPECT_EQ(firstCopy->GetFont()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(&target));
    EXPECT_EQ(firstCopy->GetDevice()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(&target));
}

TEST_F(PanelObject, DeletingAStoredObjectUnlinksItAndReportsTheChangedObjects) {
    auto panel = MakePanel();
    TTestApplet* first = AppletNamed(*panel, QStringLiteral("Tuner applet"));
    TTouchPanelDevice* player = panel->GetDevice(1);
    ASSERT_EQ(first->GetDevice().Get(), player);
    // Change flags are cleared everywhere first, so the report after the delete lists only what
    // the delete touched; the check that follows confirms the count starts at 0.
    panel->ForEachStoredObject([](TTouchPanelStoredObject* o) { o->ClearChangeFlags(); });
    EXPECT_EQ(panel->GetModifiedObjects()->Count(), 0);

    // Deleting the device also clears the applet's reference to it.
    player->Delete();
    EXPECT_EQ(panel->GetDeviceCount(), 1);
    EXPECT_EQ(first->GetDevice().Get(), nullptr);
    // The caller owns the returned list, hence the unique_ptr.
    const std::unique_ptr<TZDMObjectList> modified = panel->GetModifiedObjects();
    EXPECT_GE(modified->IndexOf(first), 0) << "the applet lost its device";
    EXPECT_GE(modified->IndexOf(player), 0) << "the device was removed";
    EXPECT_TRUE(player->Removed());
    // Exactly two entries: the applet, whose reference changed, and the device, now marked
    // removed.
    EXPECT_EQ(modified->Count(), 2);
    // Listing them changes no object's flags and records nothing.
    EXPECT_FALSE(first->Added());
    EXPECT_FALSE(player->Added());
    const int entries = Undo->Count();
    // Asking again gives the same 2 and leaves flags and the undo history as they were, so the
    // report is a pure query.
    EXPECT_EQ(panel->GetModifiedObjects()->Count(), 2);
    EXPECT_FALSE(first->Added());
    EXPECT_EQ(Undo->Count(), entries);

    // Undo brings the device and the link back (the same object).
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(panel->GetDeviceCount(), 2);
    // After Revert the reference is equal to the old pointer, so the deleted device object was
    // kept for undo rather than rebuilt.
    EXPECT_EQ(first->GetDevice().Get(), player);
}

TEST_F(PanelObject, ReferenceWalksPassEachObjectOnceInACycle) {
    auto panel = MakePanel();
    TTestApplet* first = AppletNamed(*panel, QStringLiteral("Tuner applet"));
    TTestApplet* second = AppletNamed(*panel, QStringLiteral("Partner applet"));
    ASSERT_EQ(first->GetPartner().Get(), second);
    ASSERT_EQ(second->GetPartner().Get(), first);

    QList<TTouchPanelObject*> reached;
    // The walk follows first to second through the partner link and then back to first through
    // second's partner. It must stop there instead of looping or adding first again.
    first->LoadReferencedObjects(reached);
    EXPECT_EQ(reached.size(), 4); // first, its font, its device, second
    // A set of the reached pointers has as many members as the list, so no object was appended
    // twice.
    EXPECT_EQ(QSet<TTouchPanelObject*>(reached.begin(), reached.end()).size(), reached.size());
    EXPECT_TRUE(reached.contains(panel->GetFont(1)));
    EXPECT_TRUE(reached.contains(second));

    // Each applet reaches the other through the cycle exactly once.
    EXPECT_EQ(first->GetReferenceCount(second), 1);
    EXPECT_EQ(second->GetReferenceCount(first), 1);
    // first counts itself once, reached back through second's partner link.
    EXPECT_EQ(first->GetReferenceCount(first), 1);
    TTreeList users(false);
    // The font: directly by the first applet, through it by the second.
    EXPECT_EQ(panel->GetReferenceCount(panel->GetFont(1), &users), 2);
    EXPECT_EQ(users.Count(), 2);
    // Font 0 is used by no object, so its count is 0; the users list is optional and is left out
    // here.
    EXPECT_EQ(panel->GetReferenceCount(panel->GetFont(0)), 0);
}

TEST_F(PanelObject, DeviceNamesKeypadTypesAndEncodingsFollowTheConfigurationClass) {
    struct TCase {
        TZDMObjectClass Class;
        const char* Name;
        const char* KeypadType;
        TTextEncoding Encoding;
    };
    // One row per configuration class, giving its display name, the keypad type written to the
    // file and the default text encoding.
    const std::vector<TCase> cases = {
        {TPNC_2_8::StaticClass(), "VX-PNC 2.8", "touch panel", panelformat::teWindows1252},
        {TVX_620MV_GUI::StaticClass(), "VX-620MV GUI", "digi_amp_gui", panelformat::teWindows1252},
        {TPND::StaticClass(), "VX-PND", "pnd", panelformat::teWindows1252},
        {TAmpWebApp::StaticClass(), "Amplifier web app", "digi_amp_webapp", panelformat::teUTF8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TTouchPanel::GetDeviceName(c.Class), QString::fromUtf8(c.Name));
        // Created without an owner; the unique_ptr frees it at the end of each loop pass.
        std::unique_ptr<TZDMObject> object(c.Class->Create(nullptr));
        // A class that does not create a TTouchPanel gives null here, which the assertion reports.
        auto* panel = qobject_cast<TTouchPanel*>(object.get());
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->GetEmpty());
        EXPECT_FALSE(panel->NeedsSaving());
        // A new document's settings and home page are no content until changed.
        panel->Clear();
        EXPECT_TRUE(panel->GetEmpty());
        EXPECT_FALSE(panel->NeedsSaving());
        // The rename check runs only for classes that return a home page.
        if (TTouchPanelPageBase* home = panel->GetHomePage()) {
            home->SetName(QStringLiteral("Lounge"));
            EXPECT_FALSE(panel->GetEmpty());
            // Renaming back makes the document empty again, so emptiness compares the current
            // values with the defaults and is not a flag that stays set after a change.
            home->SetName(QStringLiteral("Home"));
            EXPECT_TRUE(panel->GetEmpty());
        }
        EXPECT_EQ(panel->GetEncoding(), c.Encoding);
        TTouchPanelFont* font = panel->AddNewFont();
        // A new font takes the document's encoding, and one font is enough to make the document
        // hold content.
        EXPECT_EQ(font->GetEncoding(), c.Encoding);
        EXPECT_FALSE(panel->GetEmpty());
        EXPECT_TRUE(SaveBytes(*panel).contains(QByteArray("<keypad_type>") + c.KeypadType + "</keypad_type>"));
    }
}

class OutsideFaults : public PanelFixture {};

// The missing-plug-in warning names the classes a user can install: a class
// of a run-time package with its name and package beside the GUID; others
// (and type numbers nobody maps) stay as the file names them. The download
// refusal of such an applet names it the same way.
TEST_F(OutsideFaults, MissingPluginWarningNamesKnownClassesAndTheirPackages) {
    // Each row pairs an element that names a class no plug-in provides with the line the warning
    // must show for it.
    const struct {
        const char* element;
        const char* line;
    } rows[] = {
        {"<applet class=\"" CBusLightingAppletGUIDText "\" id=\"40\"/>",
         CBusLightingAppletGUIDText " (C-Bus Lighting, from the package lightplugins_4_2)"},
        {"<page_item_extender class=\"" DorodavReceiverContainerExtenderGUIDText "\" id=\"41\"/>",
         DorodavReceiverContainerExtenderGUIDText " (Dorodav Receiver button extender, from the package avrplugins_4_2)"},
        {"<applet class=\"" iPortPNDAppletGUIDText "\" id=\"42\"/>",
         iPortPNDAppletGUIDText " (iPort (display keypad), from the package mediaplugins_4_2)"},
        {"<applet class=\"{11111111-2222-4333-8444-555555555555}\" id=\"43\"/>",
         "{11111111-2222-4333-8444-555555555555}"},
        {"<applet type=\"200\" id=\"44\"/>", "type 200"},
    };
    // All five elements go into one file, so a single load has to report all of them together.
    QByteArray file = "<?xml version='1.0'?><keypad_configuration><keypad_type>touch panel</keypad_type>";
    QStringList lines;
    for (const auto& row : rows) {
        file += row.element;
        lines << QString::fromUtf8(row.line);
    }
    file += "</keypad_configuration>";
    TPNC_2_8 panel;
    LoadBytes(panel, file);
    // The list keeps the order of the elements in the file.
    EXPECT_EQ(panel.GetMissingClasses(), lines);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Missing plug-ins"));
    // After a colon and a blank line, the text ends with the lines joined by CRLF.
    EXPECT_TRUE(mBoxes->Boxes()[0].text.endsWith(QStringLiteral(":\r\n\r\n") + lines.join(QStringLiteral("\r\n"))))
        << mBoxes->Boxes()[0].text.toStdString();

    ASSERT_GT(panel.GetAppletCount(), 0);
    // Placeholders count as applets, and applet 0 comes from the first row. Asking it for its data
    // must throw EUserError naming the class as the warning did; ADD_FAILURE catches the case
    // where nothing is thrown.
    try {
        panel.GetApplet(0)->GetData();
        ADD_FAILURE() << "a placeholder has no block";
    } catch (const EUserError& e) {
        EXPECT_TRUE(e.Message().contains(lines[0])) << e.Message().toStdString();
    }
}
