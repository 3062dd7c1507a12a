// What a fresh install offers, on the content this build tree made: the
// common application data folder found through the data folders, the
// starter galleries in the designer's tabs, starter themes and bound button
// groups for every configuration kind, screenshots of the assistants' first
// pages, the example configurations (open, save back byte for byte, upload
// to the simulated panel), the help files and the update check against the
// versions the build installs.
#include "designer/assistants/AddDeviceFrm.h"
#include "designer/assistants/AddIRStreamFrm.h"
#include "designer/assistants/NewTPConfigFrm.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/galleries/SoundGalleryPane.h"
#include "model/CommandObjects.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "model/Utils.h"
#include "panelkit/PanelPageItems.h"
#include "platform/DeviceDiscovery.h"
#include "platform/ModalDialog.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/panelkit/PanelLinkClient.h"
#include "tests/peers/SimPanel.h"
#include "tests/support/WidgetSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using zdmtest::ShellScope;

namespace {

// Ends in a slash so file names append directly (ContentDir + "Examples/..."), and so it can equal
// what GetCommonAppDataPath returns, which the first test compares it with.
const QString ContentDir = QStringLiteral(TAVEX_CONTENT_DIR) + QLatin1Char('/');
// The data folder list of the build tree; SetUp puts it into XDG_DATA_DIRS, and the first test
// joins it with other folders using ':'.
const QByteArray BuildShare = QByteArray(TAVEX_BUILD_SHARE);

// Gives an empty array when the file cannot be opened, so callers assert a non-empty result to
// tell a missing file from a read.
QByteArray ReadAll(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The classes of a group's buttons, nested groups included, as "group:id".
QStringList ClassesOf(const TTouchPanelPageItemGroup* Group) {
    // The order follows zdm::AllButtons, so the expected lists of the group test are compared in
    // order, not as sets.
    QStringList classes;
    for (TTouchPanelButton* b : zdm::AllButtons(Group))
        classes << QStringLiteral("%1:%2").arg(int(b->GetButtonClass().Group)).arg(b->GetButtonClass().ClassID);
    return classes;
}

// Each test gets a fresh shell scope and data folders pointing at the build tree; TearDown undoes
// SetUp in reverse order.
class FreshInstall : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // From here on the tests read the boxes from scope->answers, not from the fixture's own
        // recorder.
        mBoxes.reset(); // the shell scope records the boxes
        scope = std::make_unique<ShellScope>();
        // Saved before overwriting, so TearDown also restores the variable after the first test
        // has changed it several times.
        mOldDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", BuildShare);
    }
    void TearDown() override {
        // The runner and gallery source hold lambdas that capture test locals or this fixture;
        // clearing them first means no later call reaches them after they are gone.
        platform::SetModalRunner({});
        zdm::SetImageGallerySource({});
        // Documents go before the gallery is closed, and the gallery before the shell scope and
        // the base fixture are torn down.
        mPanels.clear();
        if (mGallery) mGallery->Close();
        mGallery.reset();
        qputenv("XDG_DATA_DIRS", mOldDataDirs);
        // The shell scope goes after the data folders are restored and before
        // PanelFixture::TearDown, the reverse of SetUp.
        scope.reset();
        PanelFixture::TearDown();
    }

    // The starter image gallery as the assistants' only gallery.
    TGallery& Gallery() {
        // Made once per test on first use; that first call also installs it as the only gallery
        // source, which is why some tests call Gallery() just for this effect.
        if (!mGallery) {
            // With XDG_DATA_DIRS set in SetUp, the common path resolves to ContentDir, so this
            // opens the starter gallery of the build tree.
            mGallery = std::make_unique<TGallery>(GetCommonAppDataPath() + QStringLiteral("Standard.gallery"));
            zdm::SetImageGallerySource([this] { return QList<TGallery*>{mGallery.get()}; });
        }
        return *mGallery;
    }
    // Exact-name linear search over the gallery's groups; a miss adds a non-fatal failure and
    // returns nullptr, so callers still assert on the result.
    TTouchPanelPageItemGroup* Group(const QString& Name) {
        for (TTouchPanelPageItemGroup* g : zdm::GalleryGroups(&Gallery()))
            if (g->GetName() == Name) return g;
        ADD_FAILURE() << "no group " << Name.toStdString();
        return nullptr;
    }
    // A new configuration of Class, turned when Turned (where it can be).
    TTouchPanel* NewPanel(TZDMObjectClass Class, bool Turned) {
        // Created without an owner; mPanels owns it, so an assertion that leaves the test early
        // does not leak the document.
        auto* panel = qobject_cast<TTouchPanel*>(Class->Create(nullptr));
        mPanels.emplace_back(panel);
        // Init runs before the settings are read, so the rotation below is set on an initialised
        // configuration.
        panel->Init();
        // Only configurations whose settings are TPNCSettings can be turned; for the others Turned
        // has no effect, which is why their cases are all unturned.
        if (auto* settings = qobject_cast<TPNCSettings*>(panel->GetSettings()))
            settings->SetRotation(Turned ? TPNCSettings::Rotation90 : TPNCSettings::Rotation0);
        return panel;
    }
    // A DVD player of the library: IR codes named and classed as a user makes them.
    static void AddPlayerCommands(TCommandObjectList& List) {
        // Five commands, four of the transport class group and Menu of the cursor group; matching
        // and binding go by these classes, not by the names.
        const std::pair<const char*, TButtonClass> commands[] = {
            {"Play", TButtonClass(TransportClassGroup, ButtonClass_Play)},
            {"Stop", TButtonClass(TransportClassGroup, ButtonClass_Stop)},
            {"Pause", TButtonClass(TransportClassGroup, ButtonClass_Pause)},
            {"Next", TButtonClass(TransportClassGroup, ButtonClass_NextTrack)},
            {"Menu", TButtonClass(CursorClassGroup, ButtonClass_Menu)},
        };
        // Each command is added as an IR stream, then named and given exactly one button class.
        for (const auto& [name, cls] : commands) {
            TCommandObject* c = List.AddNewCommandObject(TIRStream::StaticClass());
            c->SetName(QString::fromLatin1(name));
            c->SetButtonClasses({cls});
        }
    }

    std::unique_ptr<ShellScope> scope;
    std::unique_ptr<TGallery> mGallery;
    // Owns every document a test creates; cleared in TearDown.
    std::vector<std::unique_ptr<TTouchPanel>> mPanels;
    QByteArray mOldDataDirs;
};

// With only the build share in the list, the common folder is the content directory.
TEST_F(FreshInstall, TheCommonFolderIsTheFirstDataFolderThatHoldsIt) {
    EXPECT_EQ(GetCommonAppDataPath(), ContentDir);
    // A data folder that holds no common folder at all.
    QTemporaryDir empty;
    // Found behind a data folder without it; without any, the last folder as before.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(empty.path()) + ':' + BuildShare);
    // The empty folder comes first here and is skipped, since the search takes the first folder
    // that holds the common folder.
    EXPECT_EQ(GetCommonAppDataPath(), ContentDir);
    qputenv("XDG_DATA_DIRS", BuildShare + ':' + QFile::encodeName(empty.path()));
    // Order is reversed and the result is the same: the build share holds it, the empty folder
    // does not.
    EXPECT_EQ(GetCommonAppDataPath(), ContentDir);
    qputenv("XDG_DATA_DIRS", QFile::encodeName(empty.path()));
    // With no folder holding it, the path is built from the last listed folder plus the fixed
    // subfolder, again ending in a slash.
    EXPECT_EQ(GetCommonAppDataPath(), empty.path() + QStringLiteral("/Tavex/Tavex Vovure Vozozuz/"));
}

TEST_F(FreshInstall, TheDesignerListsTheStarterGalleriesAndTheStandardSound) {
    // Registered before the main window starts, so the window builds this pane as its galleries.
    zdm::RegisterImageGalleryPane();
    zdm::TfrmMain* main = zdmtest::StartMain<zdm::TfrmMain>();
    // Galleries() returns a base pointer; the cast fails, and the assertion stops the test, if
    // another pane was built.
    auto* pane = dynamic_cast<zdm::TImageGalleryPane*>(main->Galleries());
    ASSERT_NE(pane, nullptr);
    QStringList images, sounds;
    for (int i = 0; i < pane->cmbImageGallerySelection->count(); ++i)
        images << pane->cmbImageGallerySelection->itemText(i);
    for (int i = 0; i < pane->Sounds()->cmbSoundGallerySelection->count(); ++i)
        sounds << pane->Sounds()->cmbSoundGallerySelection->itemText(i);
    // Exactly the starter gallery plus the project's own images, in this order.
    EXPECT_EQ(images, (QStringList{"Standard", "Project images"}));
    EXPECT_EQ(sounds, QStringList{"Standard"});
    // Index 0 is the only sound gallery the combo box listed.
    TGallery* soundGallery = pane->Sounds()->GetSoundGallery(0);
    ASSERT_NE(soundGallery, nullptr);
    QStringList names;
    for (int i = 0; i < soundGallery->SoundCount(); ++i) {
        TTouchPanelSound* s = soundGallery->Sounds(i);
        names << s->GetName();
        // Each starter sound must have a length and more than ten bytes, so an empty or
        // header-only sound fails.
        EXPECT_GT(s->GetDuration(), 0) << s->GetName().toStdString();
        EXPECT_GT(s->GetSize(), 10) << s->GetName().toStdString();
    }
    EXPECT_EQ(names, (QStringList{"Click", "Chime", "Alert"}));
    // The standard sound is the first starter sound, "Click".
    ASSERT_NE(main->GetStandardSound(), nullptr);
    EXPECT_EQ(main->GetStandardSound()->GetName(), QStringLiteral("Click"));
    main->PageControlLibraryBrowser->setCurrentIndex(1); // "Image Gallery"
    // The list fills after the tab switch, so the test waits instead of reading the count at once.
    EXPECT_TRUE(testsupport::WaitFor([&] { return pane->ImageGalleryListFilled(); }));
    EXPECT_GT(pane->ctrlImageGallery->count(), 0);
    testsupport::SaveScreenshot(main, QStringLiteral("FreshInstallImageGallery"));
    EXPECT_TRUE(scope->answers.Boxes().empty());
    // The window is deleted before the shell galleries are reset to none, so later tests start
    // without them.
    delete main;
    zdm::RegisterShellGalleries({});
}

// Each base group exists as plain, large and small variants, and all three must hold the same
// button classes in the same order.
TEST_F(FreshInstall, EveryGroupSizeHoldsTheClassesItStandsFor) {
    // group name -> the classes of its buttons (group:id)
    const std::pair<const char*, QStringList> groups[] = {
        {"Transport", {"1:1", "1:3", "1:2", "1:10", "1:4", "1:7", "1:6", "1:5"}},
        {"Numeric keys", {"2:2", "2:3", "2:4", "2:5", "2:6", "2:7", "2:8", "2:9", "2:10", "2:18", "2:1", "2:17", "2:12"}},
        {"Cursor", {"3:6", "3:1", "3:3", "3:5", "3:4", "3:2"}},
        {"Volume", {"0:4", "0:2", "0:3"}},
        {"Power", {"0:1", "0:22"}},
        {"Sources", {"0:5", "0:6", "0:7", "0:8", "0:9", "0:10"}}, // the amplifier's sources 1 to 6
        {"Page links", {"0:30", "0:31"}},
    };
    for (const auto& [name, classes] : groups)
        for (const char* suffix : {"", " (large)", " (small)"}) {
            const QString groupName = QString::fromLatin1(name) + QString::fromLatin1(suffix);
            SCOPED_TRACE(groupName.toStdString());
            TTouchPanelPageItemGroup* group = Group(groupName);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(ClassesOf(group), classes);
            for (TTouchPanelButton* b : zdm::AllButtons(group)) {
                // Fatal if missing, because a button without a first image cannot be drawn; a
                // missing pressed image is only reported.
                ASSERT_NE(b->GetFirstImage(), nullptr) << b->GetName().toStdString();
                EXPECT_NE(b->GetObjectReference(ort_PressedImage), nullptr) << b->GetName().toStdString();
            }
        }
    // The gallery must hold loose buttons besides the groups.
    EXPECT_GE(Gallery().ButtonCount(), 2) << "plain buttons for page access and single commands";
}

TEST_F(FreshInstall, EveryConfigurationKindGetsAThemeAndAMatchingGroupToBind) {
    struct TCase {
        TZDMObjectClass Class;
        bool Turned;
        const char* Theme;
        const char* Best; // the first group offered for the DVD player
    };
    const TCase cases[] = {
        {TPNC_2_8::StaticClass(), false, "Standard - Dusk 320 x 240", "Transport"},
        {TPNC_2_8::StaticClass(), true, "Standard - Dusk 240 x 320", "Transport"},
        {TVX_620MV_GUI::StaticClass(), false, "Standard - Dusk 320 x 240", "Transport"},
        {TVX_620MV_GUI::StaticClass(), true, "Standard - Dusk 240 x 320", "Transport"},
        {TPND::StaticClass(), false, "Standard - Dusk 128 x 64", "Transport (small)"},
        {TAmpWebApp::StaticClass(), false, "Standard - Dusk 1024 x 768", "Transport"},
    };
    // Only for its side effect: it installs the starter gallery as the source that CollectThemes
    // and the matching read from.
    Gallery();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Class->GetClassName().toStdString() + (c.Turned ? " turned" : ""));
        TTouchPanel* panel = NewPanel(c.Class, c.Turned);
        // Exactly one theme per kind, named by display size; turning swaps the size, so 320 x 240
        // becomes 240 x 320.
        const auto themes = zdm::CollectThemes(panel);
        QStringList names;
        for (const auto& t : themes) names << t->GetName();
        EXPECT_EQ(names, QStringList{QString::fromLatin1(c.Theme)});
        TCommandObjectList player;
        AddPlayerCommands(player);
        // The logical size follows the rotation, so a turned panel is matched against the swapped
        // width and height.
        const int w = panel->GetLogicalDisplayWidth(), h = panel->GetLogicalDisplayHeight();
        // Groups are ranked for the player's commands and the first is the best; on the 128 x 64
        // display keypad the best is the small transport variant.
        const zdm::TGroupMatches matches = zdm::MatchGroups(zdm::GalleryGroups(&Gallery()), &player, w, h);
        ASSERT_FALSE(matches.Groups.isEmpty());
        EXPECT_EQ(matches.Groups[0]->GetName(), QString::fromLatin1(c.Best));
        // No group is offered that does not fit the display.
        for (TTouchPanelPageItemGroup* g : matches.Groups) EXPECT_TRUE(zdm::GroupFits(g, w, h)) << g->GetName().toStdString();

        auto* home = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
        if (!home) continue; // the display keypad and the web app have no button pages
        // The best group is bound to the player's commands on the home page; the returned group is
        // the one placed there.
        TTouchPanelPageItemGroup* placed = zdm::BindGroupToCommands(matches.Groups[0], home, panel, &player, true);
        ASSERT_NE(placed, nullptr);
        // Play, Stop, Pause and Next stay, each bound to its command's wrapper.
        QStringList bound;
        for (TTouchPanelButton* b : zdm::AllButtons(placed)) {
            // Every button left in the placed group must press through a command wrapper.
            auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(b->GetObjectReference(ort_ShortPress));
            ASSERT_NE(wrapper, nullptr) << b->GetName().toStdString();
            // The binding goes by class: each button's class is one its command carries.
            EXPECT_TRUE(wrapper->GetCommand()->HasButtonClass(b->GetButtonClass()));
            bound << wrapper->GetCommand()->GetName();
        }
        // The order is that of the group's buttons, not of the player list; buttons whose class no
        // command carries, such as the other transport classes, are gone.
        EXPECT_EQ(bound, (QStringList{"Play", "Pause", "Stop", "Next"}));
    }
}

TEST_F(FreshInstall, TheAssistantsOpenOnTheStarterTheme) {
    Gallery();
    TTouchPanel* panel = NewPanel(TPNC_2_8::StaticClass(), false);
    auto* home = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
    ASSERT_NE(home, nullptr);
    QStringList shown;
    // Stands in for showing each modal dialog: it records the dialog's name, checks its first
    // page, saves a screenshot and returns Rejected, so every assistant returns false.
    platform::SetModalRunner([&](QDialog& Dialog) {
        shown << Dialog.objectName();
        auto* theme = Dialog.findChild<QComboBox*>(QStringLiteral("cmbTheme"));
        EXPECT_NE(theme, nullptr);
        if (theme) {
            // The theme box opens on the starter theme, so no "No suitable themes" box is raised.
            EXPECT_TRUE(theme->currentText().startsWith(QStringLiteral("Standard - Dusk")));
        }
        // The add-device page offers the matching groups to choose from;
        // the other two have their choice made.
        if (auto* groups = Dialog.findChild<QListWidget*>(QStringLiteral("ListMatchingGroups"))) {
            EXPECT_GT(groups->count(), 1);
        } else {
            auto* next = Dialog.findChild<QPushButton*>(QStringLiteral("btnNext"));
            EXPECT_TRUE(next && next->isEnabled()) << Dialog.objectName().toStdString();
        }
        EXPECT_TRUE(testsupport::SaveScreenshot(&Dialog, QStringLiteral("FreshInstall-") + Dialog.objectName()));
        // Rejecting ends each assistant on its first page; the three EXPECT_FALSE calls below rely
        // on it.
        return int(QDialog::Rejected);
    });
    zdm::TfrmNewTPConfig newConfig;
    newConfig.setObjectName(QStringLiteral("NewTPConfig"));
    EXPECT_FALSE(newConfig.SetupConfiguration(panel));

    TCommandObjectList player;
    player.SetName(QStringLiteral("DVD player"));
    AddPlayerCommands(player);
    zdm::TfrmAddDevice addDevice;
    addDevice.setObjectName(QStringLiteral("AddDevice"));
    EXPECT_FALSE(addDevice.AddCommandList(&player, home, panel));

    // Wraps Play, the player's first command, in the panel so the add-command assistant has
    // something to place.
    TTouchPanelCommandWrapper* play = panel->AddCommandObject(player.GetCommand(0));
    ASSERT_NE(play, nullptr);
    zdm::TfrmAddIRStream addCommand;
    addCommand.setObjectName(QStringLiteral("AddCommand"));
    // Output parameter of AddCommand; after the rejected dialog it is not examined.
    TTouchPanelButton* button = nullptr;
    EXPECT_FALSE(addCommand.AddCommand(play, home, panel, button));
    // Each assistant showed exactly one dialog, in the order they were started.
    EXPECT_EQ(shown, (QStringList{"NewTPConfig", "AddDevice", "AddCommand"}));
    EXPECT_TRUE(scope->answers.Boxes().empty()) << "no \"No suitable themes\"";
}

TEST_F(FreshInstall, TheAmplifiersSourceCommandsFindTheStarterSourcesGroup) {
    struct TCase {
        const char* Name;
        TOptionalZone Zone;
        TTavexCommandType Type;
        QStringList Offered; // among the groups the assistant offers, the first one first
    };
    const TCase cases[] = {
        {"Amplifier > All zones", -1, AmpCommand, {"Sources", "Volume", "Power"}},
        {"Video switch > Zone 0", 0, VideoSwitcherCommand, {"Sources"}},
    };
    Gallery();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTouchPanel* panel = NewPanel(TPNC_2_8::StaticClass(), false);
        auto* home = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
        ASSERT_NE(home, nullptr);
        // No owner; zone -1 stands for all zones, as the case name says.
        TTavexCommandGroup commands(nullptr, c.Zone, c.Type);
        QStringList offered;
        // Records the offered groups, then selects Sources and finishes; without Sources it
        // rejects, and the assertion on finished below stops the test after the offer checks have
        // reported.
        platform::SetModalRunner([&](QDialog& Dialog) {
            auto& form = dynamic_cast<zdm::TfrmAddDevice&>(Dialog);
            // The label is checked against the form, since the form itself is not shown here.
            EXPECT_FALSE(form.lblNoMatchingGroups->isVisibleTo(&form));
            for (int i = 0; i < form.ListMatchingGroups->count(); ++i)
                offered << form.ListMatchingGroups->item(i)->text();
            const QList<QListWidgetItem*> sources =
                form.ListMatchingGroups->findItems(QStringLiteral("Sources"), Qt::MatchExactly);
            if (sources.isEmpty()) return int(QDialog::Rejected);
            // Cleared first so Sources is the only selected group when Next is pressed.
            form.ListMatchingGroups->clearSelection();
            sources.first()->setSelected(true);
            EXPECT_TRUE(form.btnNext->isEnabled());
            testsupport::SaveScreenshot(&form, QStringLiteral("FreshInstall-AddDeviceSources-%1").arg(int(c.Type)));
            form.btnNext->click();
            form.btnFinish->click();
            // Whatever Finish left as the dialog's result is what AddCommandList sees.
            return Dialog.result();
        });
        zdm::TfrmAddDevice addDevice;
        const bool finished = addDevice.AddCommandList(&commands, home, panel);
        ASSERT_FALSE(offered.isEmpty());
        // Only the first place is fixed; the other expected groups need only appear somewhere in
        // the list.
        EXPECT_EQ(offered.first(), c.Offered.first()) << offered.join(QStringLiteral(", ")).toStdString();
        for (const QString& group : c.Offered)
            EXPECT_TRUE(offered.contains(group)) << group.toStdString();
        ASSERT_TRUE(finished);
        // The six source buttons stay (the amplifier's own functions, sent by class).
        QStringList classes;
        // mGroup is the group the assistant placed on the page.
        for (TTouchPanelButton* b : zdm::AllButtons(addDevice.mGroup))
            classes << QStringLiteral("%1:%2").arg(int(b->GetButtonClass().Group)).arg(b->GetButtonClass().ClassID);
        EXPECT_EQ(classes, (QStringList{"0:5", "0:6", "0:7", "0:8", "0:9", "0:10"}));
    }
    EXPECT_TRUE(scope->answers.Boxes().empty());
}

// What the assistants add to the colour keypad example's home page reads on
// the starter theme and covers nothing there: a group of the amplifier's
// sources, the button that opens a new page, and a command's button; the
// captions bold in the faces' near white, as the example's own "Player".
TEST_F(FreshInstall, TheAssistantsAddReadableButtonsWhereTheyCoverNothing) {
    Gallery();
    auto* panel = qobject_cast<TTouchPanel*>(TPNC_2_8::StaticClass()->Create(nullptr));
    mPanels.emplace_back(panel);
    // The example file is loaded as is, so the starter theme and captions are those the install
    // ships.
    LoadBytes(*panel, ReadAll(ContentDir + QStringLiteral("Examples/Colour keypad.keycfg")));
    auto* home = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
    ASSERT_NE(home, nullptr);
    TTouchPanelTextImage* example = nullptr;
    // Scans the home page's buttons for a text overlay; the last one found wins, and it must be
    // the "Player" caption.
    for (int i = 0; i < home->GetItemCount(); ++i)
        if (auto* b = qobject_cast<TTouchPanelButton*>(home->GetItem(i)))
            if (auto* t = qobject_cast<TTouchPanelTextImage*>(b->GetImageReference(ort_OverlayImage))) example = t;
    ASSERT_NE(example, nullptr);
    ASSERT_EQ(example->GetText(), QStringLiteral("Player"));
    EXPECT_TRUE(example->GetFont().bold());
    const TColor white = example->GetFontColour();
    // Each of the three 8-bit channels must be at least 0xE0: 0xF0F0F0 passes, 0xF0F0D0 fails on
    // its top channel.
    EXPECT_GE(white & 0xFF, 0xE0u);
    EXPECT_GE((white >> 8) & 0xFF, 0xE0u);
    EXPECT_GE((white >> 16) & 0xFF, 0xE0u);
    // Captions made by the assistants must match the example's font and colour exactly; an ASSERT
    // inside ends only this lambda, not the test.
    const auto expectStarterCaption = [&](TTouchPanelButton* Button, const QString& Text) {
        ASSERT_NE(Button, nullptr);
        auto* caption = qobject_cast<TTouchPanelTextImage*>(Button->GetImageReference(ort_OverlayImage));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->GetText(), Text);
        EXPECT_EQ(caption->GetFont(), example->GetFont());
        EXPECT_EQ(caption->GetFontColour(), white);
    };

    // Add Device: the amplifier's sources onto the home page, then a page of
    // their own with a button on the home page that opens it.
    TTavexCommandGroup amplifier(nullptr, -1, AmpCommand);
    // One form for both runs; mGroup and mPage reflect the latest call.
    zdm::TfrmAddDevice addDevice;
    // The current page first, so the group is already on the home page when the access button is
    // added beside it.
    for (const bool newPage : {false, true}) {
        SCOPED_TRACE(newPage ? "new page" : "current page");
        platform::SetModalRunner([&](QDialog& Dialog) {
            auto& form = dynamic_cast<zdm::TfrmAddDevice&>(Dialog);
            const QList<QListWidgetItem*> sources =
                form.ListMatchingGroups->findItems(QStringLiteral("Sources"), Qt::MatchExactly);
            if (sources.isEmpty()) return int(QDialog::Rejected);
            form.ListMatchingGroups->clearSelection();
            sources.first()->setSelected(true);
            form.btnNext->click();
            (newPage ? form.optNewPage : form.optCurrentPage)->click();
            // The caption text of the access button on the new-page run.
            form.txtOverlayText->setText(QStringLiteral("Sources"));
            if (newPage) testsupport::SaveScreenshot(&form, QStringLiteral("FreshInstall-AddDeviceAccessButton"));
            form.btnFinish->click();
            return Dialog.result();
        });
        ASSERT_TRUE(addDevice.AddCommandList(&amplifier, home, panel));
        // On the current page the placed group must cover nothing already on the home page.
        if (!newPage) {
            ASSERT_EQ(addDevice.mPage, home);
            EXPECT_EQ(CoveredBy(home, addDevice.mGroup), QStringList());
            continue;
        }
        TTouchPanelButton* access = nullptr;
        // The access button is the home button whose short press opens the new page; if several
        // match, the last one is taken.
        for (int i = 0; i < home->GetItemCount(); ++i)
            if (auto* b = qobject_cast<TTouchPanelButton*>(home->GetItem(i));
                b && b->GetObjectReference(ort_ShortPress) == addDevice.mPage)
                access = b;
        expectStarterCaption(access, QStringLiteral("Sources"));
        // Guarded because the assertion inside expectStarterCaption leaves only the lambda, so
        // access may still be null here.
        if (access) EXPECT_EQ(CoveredBy(home, access), QStringList());
    }

    // Add Command: a button for the player's Play.
    TCommandObjectList player;
    AddPlayerCommands(player);
    TTouchPanelCommandWrapper* play = panel->AddCommandObject(player.GetCommand(0));
    ASSERT_NE(play, nullptr);
    // Accepts the add-command assistant with its defaults: Next, then Finish.
    platform::SetModalRunner([](QDialog& Dialog) {
        auto& form = dynamic_cast<zdm::TfrmAddIRStream&>(Dialog);
        testsupport::SaveScreenshot(&form, QStringLiteral("FreshInstall-AddCommandCaption"));
        form.btnNext->click();
        form.btnFinish->click();
        return Dialog.result();
    });
    zdm::TfrmAddIRStream addCommand;
    TTouchPanelButton* made = nullptr;
    ASSERT_TRUE(addCommand.AddCommand(play, home, panel, made));
    expectStarterCaption(made, QStringLiteral("Play"));
    // The designer puts it at the drop point; here beside the rest.
    if (made) made->SetPosition(QPoint(200, 150));

    // Overlaps are computed on demand and must be released after reading.
    home->CreateOverlaps();
    EXPECT_TRUE(home->GetOverlaps().isEmpty()) << "nothing is framed as overlapping";
    home->ReleaseOverlaps();
    // The page is rendered at the display's logical size for the screenshot.
    EXPECT_TRUE(testsupport::SavePictureScreenshot(
        PageAsDrawn(home, QSize(panel->GetLogicalDisplayWidth(), panel->GetLogicalDisplayHeight())),
        QStringLiteral("FreshInstall-AssistantsOnTheExampleHome")));
    EXPECT_TRUE(scope->answers.Boxes().empty());
}

// An example file, the configuration class it loads into, the device type it talks to and the
// simulated panel kind that answers.
struct TExample {
    const char* File;
    TZDMObjectClass Class;
    TCommsDeviceType Device;
    peers::SimPanel::Kind Kind;
};

// The panel examples, each with the simulated device it goes to.
QList<TExample> PanelExamples() {
    // Each run of the upload and download tests goes through these four examples in this order.
    return {
        {"Colour keypad", TPNC_2_8::StaticClass(), TavexPNC, peers::SimPanel::Kind::ColourKeypad},
        // The amplifier display and the web app take their objects as the
        // colour keypad does; the simulated colour keypad stands in for them.
        {"Amplifier display", TVX_620MV_GUI::StaticClass(), TavexPNC, peers::SimPanel::Kind::ColourKeypad},
        {"Display keypad", TPND::StaticClass(), TavexPND, peers::SimPanel::Kind::DisplayKeypad},
        {"Web app", TAmpWebApp::StaticClass(), TavexPNC, peers::SimPanel::Kind::ColourKeypad},
    };
}

// The simulated device of an example's kind, alone on its bus, and the
// designer's side of a link to it; Use names the document that transfers.
struct TExampleDevice {
    // Members are built in declaration order: bus, device, then sim, so sim receives the device
    // already made; the client is made after the device is plugged, and the tests check it is
    // connected right away.
    explicit TExampleDevice(const TExample& Example)
        : device(peers::MakeWinUsbDevice(Example.Device)), sim(device, Example.Kind) {
        bus.Plug(device);
        const TZDMObjectClass cls = Example.Class;
        // Whatever device type is reported, the client gets the example's class, so the colour
        // keypad simulation serves the amplifier display and the web app.
        client = std::make_unique<paneltest::PanelLinkClient>([cls](TCommsDeviceType) { return cls; });
    }
    // The client goes first, then deferred deletions are flushed, so objects it queued for
    // deletion are gone before sim, device and bus are destroyed.
    ~TExampleDevice() {
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Points the link at a document for transfers and routes its raw data; called again to switch
    // documents over the same link.
    void Use(TTouchPanel* Document) {
        client->transferKeypad = Document;
        client->documentRawData = [Document](QByteArray& d) { return Document->ProcessRawData(d); };
    }
    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device;
    peers::SimPanel sim;
    std::unique_ptr<paneltest::PanelLinkClient> client;
};

TEST_F(FreshInstall, ExamplesOpenSaveBackUnchangedAndUpload) {
    // Only the simulated device is seen, not the machine's serial ports; this is switched back
    // after the loop.
    platform::SetRealSerialPortsHidden(true);
    for (const TExample& e : PanelExamples()) {
        SCOPED_TRACE(e.File);
        const QByteArray file = ReadAll(ContentDir + QStringLiteral("Examples/%1.keycfg").arg(QLatin1String(e.File)));
        ASSERT_FALSE(file.isEmpty());
        auto* doc = qobject_cast<TTouchPanel*>(e.Class->Create(nullptr));
        mPanels.emplace_back(doc);
        LoadBytes(*doc, file);
        // Every example ships on a starter theme.
        EXPECT_TRUE(doc->GetThemeName().startsWith(QStringLiteral("Standard - Dusk")));
        // Pages show the theme's background from the document's own pictures.
        for (int i = 0; i < doc->GetPageCount(); ++i)
            if (auto* page = qobject_cast<TTouchPanelPage*>(doc->GetPage(i))) {
                ASSERT_NE(page->GetBackground(), nullptr) << page->GetName().toStdString();
                ASSERT_NE(page->GetBackground()->GetImage(), nullptr) << page->GetName().toStdString();
                // The background picture belongs to the document itself, not to a gallery, so the
                // example is complete on its own.
                EXPECT_EQ(page->GetBackground()->GetImage()->GetContainer(),
                          static_cast<ITouchPanelObjectContainer*>(doc));
                // The theme name is "Standard - " plus the picture's name: a picture "Dusk 320 x
                // 240" gives "Standard - Dusk 320 x 240".
                EXPECT_EQ(doc->GetThemeName(),
                          QStringLiteral("Standard - ") + page->GetBackground()->GetImage()->GetName());
            }
        // Saving straight after loading must reproduce the installed file byte for byte.
        const QByteArray saved = SaveBytes(*doc);
        EXPECT_EQ(saved, file);
        // On a mismatch the saved bytes are written to the screenshot folder so they can be
        // compared with the installed file.
        if (saved != file) {
            QFile out(QStringLiteral(TAVEX_SHOT_DIR "/%1.saved.keycfg").arg(QLatin1String(e.File)));
            if (out.open(QIODevice::WriteOnly)) out.write(saved);
        }

        // Upload to the simulated device of its kind: every object lands as the document has it.
        TExampleDevice target(e);
        ASSERT_TRUE(target.client->GetConnected());
        target.Use(doc);
        ASSERT_EQ(doc->Upload(), USBCommand_Success);
        int objects = 0;
        // Every stored object must be on the device under its ID with identical bytes; a failed
        // ASSERT ends only the visit of that object.
        doc->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            ++objects;
            ASSERT_TRUE(target.sim.Has(o->GetObjectID())) << o->GetName().toStdString();
            EXPECT_EQ(target.sim.Get(o->GetObjectID()).data, o->GetData().Bytes()) << o->GetName().toStdString();
        });
        // More than two objects, so an upload of almost nothing does not pass.
        EXPECT_GT(objects, 2);
    }
    platform::SetRealSerialPortsHidden(false);
}

// Each example uploaded to its simulated device and downloaded into a new
// document, then saved and read again: every page draws the same pixels,
// every graphic renders the same and every object holds the same block as
// right after the download (the colour keypad's "Player" caption, of which
// the panel keeps the picture alone, among them).
TEST_F(FreshInstall, DownloadedExamplesSaveAndReadBackAsTheDownloadShowedThem) {
    platform::SetRealSerialPortsHidden(true);
    for (const TExample& e : PanelExamples()) {
        SCOPED_TRACE(e.File);
        // The installed example as the upload source; the downloaded document starts from Init
        // alone.
        auto* example = qobject_cast<TTouchPanel*>(e.Class->Create(nullptr));
        mPanels.emplace_back(example);
        LoadBytes(*example,
                  ReadAll(ContentDir + QStringLiteral("Examples/%1.keycfg").arg(QLatin1String(e.File))));
        auto* downloaded = qobject_cast<TTouchPanel*>(e.Class->Create(nullptr));
        mPanels.emplace_back(downloaded);
        downloaded->Init();
        {
            TExampleDevice source(e);
            ASSERT_TRUE(source.client->GetConnected());
            source.Use(example);
            ASSERT_EQ(example->Upload(), USBCommand_Success);
            // Same device, now feeding the empty document: the download returns what the upload
            // put there.
            source.Use(downloaded);
            ASSERT_EQ(downloaded->Download(), USBCommand_Success);
        }
        // A snapshot of pages, pictures and objects right after the download, compared with the
        // reloaded document at the end.
        const paneltest::TDocumentView view = paneltest::ViewOf(*downloaded);
        EXPECT_GT(view.Pictures.size(), 0);
        int captions = 0;
        downloaded->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            // Only text images count as captions; everything else is skipped.
            auto* text = qobject_cast<TTouchPanelTextImage*>(o);
            if (!text) return;
            ++captions;
            const QImage picture = text->Render();
            int visible = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) visible += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
            EXPECT_GT(visible, 20) << text->GetName().toStdString() << " shows its text as the panel holds it";
        });
        // The colour keypad example has exactly one caption on the device.
        if (e.Class == TPNC_2_8::StaticClass()) EXPECT_EQ(captions, 1) << "the Player caption";

        // Saved and read into a third document, which must show exactly what the download did.
        const QByteArray file = SaveBytes(*downloaded);
        auto* reloaded = qobject_cast<TTouchPanel*>(e.Class->Create(nullptr));
        mPanels.emplace_back(reloaded);
        LoadBytes(*reloaded, file);
        paneltest::ExpectSameView(view, paneltest::ViewOf(*reloaded));
    }
    platform::SetRealSerialPortsHidden(false);
}

TEST_F(FreshInstall, EachProgramsHelpFileHoldsItsGuide) {
    const std::pair<const char*, const char*> programs[] = {
        {"zdm", TAVEX_ZDM_HELP}, {"ZCS", TAVEX_ZCS_HELP}, {"Q9Manager", TAVEX_Q9MANAGER_HELP}};
    for (const auto& [program, pdfPath] : programs) {
        SCOPED_TRACE(program);
        const QByteArray pdf = ReadAll(QString::fromUtf8(pdfPath));
        // A PDF starts with this header and, after trailing whitespace is trimmed, ends with the
        // %%EOF marker.
        ASSERT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        // Page objects are counted with their following character so "/Type /Pages", the page
        // tree, is not counted.
        EXPECT_GE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
        // Every heading of the guide, in the PDF's description of itself.
        const QString guide = QString::fromUtf8(
            ReadAll(QStringLiteral(TAVEX_HELP_GUIDES "/%1.md").arg(QString::fromLatin1(program))));
        // One or more # then a space at a line start: "## Getting started" captures "Getting
        // started".
        const QRegularExpression heading(QStringLiteral("^#+ (.+)$"), QRegularExpression::MultilineOption);
        int headings = 0;
        for (const QRegularExpressionMatch& m : heading.globalMatch(guide)) {
            ++headings;
            // Each heading is HTML-escaped and wrapped as a metadata list item, so "Save & load"
            // is searched for as "Save &amp; load".
            EXPECT_TRUE(pdf.contains(("<rdf:li>" + m.captured(1).toHtmlEscaped() + "</rdf:li>").toUtf8()))
                << m.captured(1).toStdString();
        }
        // At least four headings, so an empty or truncated guide cannot pass vacuously.
        EXPECT_GE(headings, 4);
    }
}

// Answers every request with the versions document it holds.
class TVersionsServer : public QObject {
public:
    TVersionsServer() {
        // Port 0 lets the system choose a free port; Base() reads the one chosen.
        EXPECT_TRUE(mServer.listen(QHostAddress::LocalHost, 0));
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection, since several may arrive with one signal.
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                // Each socket deletes itself once the client disconnects.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Request bytes are gathered per socket until the blank line that ends the
                    // headers; any request body is ignored.
                    mPending[socket] += socket->readAll();
                    if (!mPending[socket].contains("\r\n\r\n")) return;
                    // Removed before replying, so the map keeps no pointer to a socket that will
                    // be deleted.
                    mPending.remove(socket);
                    // The length comes from body, and the connection is closed after the write, so
                    // the client reads exactly one document.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort()); }
    // Set by the test before each check; each request is answered with its value at that moment.
    QByteArray body;

private:
    QTcpServer mServer;
    QHash<QTcpSocket*, QByteArray> mPending;
};

TEST_F(FreshInstall, TheUpdateCheckComparesWithTheInstalledVersions) {
    // The versions this build installs, as the install writes them.
    QSettings installed(QStringLiteral(TAVEX_INSTALLED_VERSIONS), QSettings::IniFormat);
    const QStringList keys = installed.allKeys();
    // Exactly three keys, the major, minor and micro version numbers read below.
    ASSERT_EQ(keys.size(), 3);
    for (const QString& key : keys)
        scope->WriteMachine(QStringLiteral("\\SOFTWARE\\Tavex\\InstalledVersions"), key, installed.value(key).toInt());
    const int major = installed.value(QStringLiteral("TavexSuite_version_major")).toInt();
    const int minor = installed.value(QStringLiteral("TavexSuite_version_minor")).toInt();
    const int micro = installed.value(QStringLiteral("TavexSuite_version_micro")).toInt();

    zdm::TfrmMain* main = zdmtest::StartMain<zdm::TfrmMain>();
    // The startup check finishes before the update server is set, so it never reaches this server.
    ASSERT_TRUE(testsupport::WaitFor([&] { return !main->VersionCheckPending(); }));
    TVersionsServer server;
    scope->WriteMachine(QStringLiteral("\\SOFTWARE\\Tavex\\ZDM"), QStringLiteral("UpdateServer"), server.Base());
    // A versions document with the installed major and minor and the given micro number.
    auto document = [&](int Micro) {
        return QStringLiteral("<versions><TavexSuite><name>Tavex installer suite</name>"
                              "<version major=\"%1\" minor=\"%2\" micro=\"%3\"/>"
                              "<file package=\"no\">tavex-suite.tar.gz</file></TavexSuite></versions>")
            .arg(major).arg(minor).arg(Micro).toUtf8();
    };
    auto check = [&] {
        scope->answers.Clear();
        main->CheckForUpdates(true);
        EXPECT_TRUE(testsupport::WaitFor([&] { return !main->VersionCheckPending(); }));
        QStringList texts;
        for (const platform::MessageBoxRequest& box : scope->answers.Boxes()) texts << box.text;
        return texts;
    };
    // One micro step newer: an installed 2.4.7 is offered 2.4.8.
    server.body = document(micro + 1);
    // The queued No answers the one box that announces the newer version.
    scope->answers.QueueAnswer(platform::MB_NO);
    const QStringList newer = check();
    ASSERT_EQ(newer.size(), 1);
    // The installed version follows a tab after the product's name.
    EXPECT_TRUE(newer[0].contains(QStringLiteral("Tavex installer suite\tInstalled version: ")));
    EXPECT_TRUE(newer[0].contains(QStringLiteral("Update version: %1.%2.%3").arg(major).arg(minor).arg(micro + 1)));
    // Equal to the installed version, so the check reports that nothing is newer.
    server.body = document(micro);
    EXPECT_EQ(check(), QStringList{"No updates are available."});
    // Deleted here, while the shell scope that holds its settings still exists.
    delete main;
}

} // namespace
