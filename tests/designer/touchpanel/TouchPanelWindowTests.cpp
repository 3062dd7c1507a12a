// The touch-panel designer window on a colour touch-keypad document, under a
// small host that records what the window asks of the main window: panels by
// selection, the deferred refresh and its timer, the password of a loaded
// configuration, the library commands it takes, its icons, the assistant
// switches, the close rule, and the resources list's editing, drag and drop.
#include "designer/panelwidgets/ResourceListSync.h"
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "designer/imagetools/ImageProperties.h"
#include "designer/macroeditor/MacroEditor.h"
#include "designer/mainwindow/DeviceProperties.h"
#include "designer/mainwindow/MainSettings.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/ModalDialog.h"
#include "platform/Settings.h"
#include "tests/designer/DesignerTestHost.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using zdm::TfrmTouchPanel;

namespace {

// The window's services, recorded, with a Tools menu for the docked window's to join.
class TFakeHost : public TDesignerTestHost {
public:
    TFakeHost() { Tools = Bar.addMenu(QStringLiteral("&Tools")); }
    QMenu* Tools = nullptr;
};

// The designer on the colour touch keypad's document, with nothing offered yet.
class TTestTouchPanel : public TfrmTouchPanel {
public:
    // Create runs here, after the base constructor has finished, so any virtual call it makes
    // reaches the overrides below and not the base's versions.
    explicit TTestTouchPanel(QWidget* Owner) : TfrmTouchPanel(Owner) { Create(); }
    void BuildButtonClassMenu(QMenu*) override {}
    QList<TZDMObjectClass> GetAppletClasses() override { return {}; }
    // The keypad class sets the document's kind; the caption checks expect its title "VX-PNC 2.8".
    TZDMObjectClass GetKeypadDeviceClass() const override { return TPNC_2_8::StaticClass(); }
};

// Removes the user part of the settings root so each test starts with no stored switches; the
// assistant-switches test relies on this, because a missing key must leave all three ticks.
void ClearUserSettings() {
    QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
}

} // namespace

// Every test gets a fresh host and window. The setup-configuration hook and the modal runner are
// shared by the whole process, so SetUp swaps them in and TearDown puts them back.
class TouchPanelWindow : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Settings are cleared before MakeWindow because the window reads its assistant switches
        // while it is being built.
        ClearUserSettings();
        mOldRunner = platform::GetModalRunner();
        // The hook records each assistant run and the panel it was given, and shows nothing. It is
        // installed before MakeWindow, so the Clear there is already counted; tests that count
        // runs reset AssistantRuns first.
        zdm::SetSetupConfigurationHook([this](TTouchPanel* Panel) {
            ++AssistantRuns;
            AssistantPanel = Panel;
        });
        MakeWindow();
    }
    void TearDown() override {
        // The window goes first while the hook and runner are still the test's. Its destruction
        // writes the switches, so the settings are cleared again afterwards.
        FreeWindow();
        zdm::SetSetupConfigurationHook({});
        platform::SetModalRunner(mOldRunner);
        ClearUserSettings();
        PanelFixture::TearDown();
    }
    void MakeWindow() {
        // The window is made with the host as its owner. FreeWindow relies on this: resetting the
        // host is what destroys w.
        host = std::make_unique<TFakeHost>();
        host->resize(1000, 680);
        w = new TTestTouchPanel(host.get());
        w->setGeometry(0, 0, 1000, 680);
        host->show();
        // A new configuration, as the main window makes it.
        w->TouchPanel()->Clear();
        // The Clear above arms the refresh timer; Settle runs it now so each test starts with a
        // list that matches the empty document.
        Settle();
    }
    void FreeWindow() {
        // Marks the document saved before the host and window go, so teardown meets an unchanged
        // document. w is nulled because host.reset() has already freed it.
        if (w) w->TouchPanel()->SetNeedsSaving(false);
        host.reset();
        w = nullptr;
    }
    // Runs the pending refresh timer now.
    void Settle() {
        // The timer is stopped before its handler is called directly. The refresh then happens at
        // once, and it cannot fire a second time later and disturb counts such as ImagesUpdates.
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
    }
    TTouchPanel* Doc() const { return w->TouchPanel(); }
    // qobject_cast yields null when the object at Index is not a touch-panel page.
    TTouchPanelPage* Page(int Index) const { return qobject_cast<TTouchPanelPage*>(Doc()->GetPage(Index)); }
    TTouchPanelPage* AddPage(const QString& Name) {
        auto* page = qobject_cast<TTouchPanelPage*>(Doc()->AddNewPage());
        page->SetName(Name);
        return page;
    }
    // The window finds a list entry by the object's address, not by its caption.
    QListWidgetItem* Entry(const TZDMObject* Object) const { return w->FindListItem(Object); }
    QStringList Captions(int Group) const {
        // Captions come back in list order, so the drop tests can compare page order directly.
        QStringList result;
        for (QListWidgetItem* entry : w->ListViewResources->ObjectItems())
            if (GetGroupID(entry) == Group) result << entry->text();
        return result;
    }
    // The panels shown, by object name.
    QStringList ShownPanels() const {
        QStringList result;
        // The order is fixed, so a selection that shows exactly one panel compares equal to a
        // one-element list. isVisibleTo(w) judges visibility relative to the window alone.
        for (QWidget* panel : {static_cast<QWidget*>(w->FrameImageProperties), static_cast<QWidget*>(w->FrameMacroEditor),
                               w->PanelPageProperties, w->PanelTouchPanelSettings,
                               static_cast<QWidget*>(w->FrameDeviceProperties)})
            if (panel->isVisibleTo(w)) result << panel->objectName();
        return result;
    }
    // A drag of one object, from the list or from another view.
    std::unique_ptr<TZDMDragObject> DragOf(TZDMObject* Object, QObject* From = nullptr) {
        // With no From, the resources list itself is the source, which the window treats as a drag
        // inside its own list. A different QObject stands for another view, such as a library or
        // the page surface.
        auto drag = std::make_unique<TZDMDragObject>(From ? From : static_cast<QObject*>(w->ListViewResources));
        drag->SetZDMObject(Object);
        return drag;
    }
    // Drags Object over Target and drops it when accepted; the effect waits
    // for the event loop. Answers whether the list took it.
    bool Drop(TZDMObject* Object, const TZDMObject* Target, QObject* From = nullptr) {
        auto drag = DragOf(Object, From);
        QListWidgetItem* target = Entry(Target);
        // A refused drag-over ends here without a drop, so false means the list never received the
        // object.
        if (!w->ResourceListDragOver(w->ListViewResources, drag.get(), target)) return false;
        w->ResourceListDragDrop(w->ListViewResources, drag.get(), target);
        return true;
    }
    bool DropsDone() {
        // Drops take effect through queued work; this polls for up to 2000 ms until none is
        // pending.
        return testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 2000);
    }
    // Accepts the password prompt with Text, or cancels it; counts the prompts.
    void AnswerPassword(const QString& Text, bool Ok) {
        // Text and Ok are captured by value, so the runner still works after the caller's
        // arguments are gone. The line edit named "Password" is filled only if the dialog has one.
        platform::SetModalRunner([this, Text, Ok](QDialog& Dialog) {
            ++Prompts;
            if (auto* edit = Dialog.findChild<QLineEdit*>(QStringLiteral("Password"))) edit->setText(Text);
            return Ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }

    std::unique_ptr<TFakeHost> host;
    TTestTouchPanel* w = nullptr;
    // Counts calls to the setup-configuration hook; AssistantPanel holds the panel from the latest
    // call.
    int AssistantRuns = 0;
    TTouchPanel* AssistantPanel = nullptr;
    int Prompts = 0;

private:
    // The runner that was in place before SetUp, restored in TearDown.
    platform::ModalRunner mOldRunner;
};

// --- panels and selection --------------------------------------------------------------------

TEST_F(TouchPanelWindow, EachSelectionShowsExactlyItsPanel) {
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    TTouchPanelDevice* device = Doc()->AddNewDevice();
    TTouchPanelImage* image = Doc()->AddNewImage();
    image->SetGraphic(SolidImage(8, 8, 0xFF0000));
    struct TCase {
        const char* Name;
        TZDMObject* Object;
        QStringList Panels;
        bool ListSelected;
    };
    // ListSelected says whether the list should also mark the object. An image shows its
    // properties frame but leaves the list with no selected entry, and null hides every panel.
    const TCase cases[] = {
        {"page", Page(0), {QStringLiteral("PanelPageProperties")}, true},
        {"macro", macro, {QStringLiteral("FrameMacroEditor")}, true},
        {"device", device, {QStringLiteral("FrameDeviceProperties")}, true},
        {"image", image, {QStringLiteral("FrameImageProperties")}, false},
        {"settings", Doc()->GetSettings(), {QStringLiteral("PanelTouchPanelSettings")}, true},
        {"none", nullptr, {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Page(0) is selected first, so each case tests a change away from a selected state rather
        // than a start from nothing.
        w->SelectObject(Page(0)); // something selected before
        w->SelectObject(c.Object);
        EXPECT_EQ(ShownPanels(), c.Panels);
        EXPECT_EQ(w->GetSelectedObject(), c.Object);
        const QList<QListWidgetItem*> selected = w->ListViewResources->selectedItems();
        if (c.ListSelected) {
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(GetZDMObjectFromListItem(selected.first()), c.Object);
        } else {
            EXPECT_TRUE(selected.isEmpty());
        }
    }
    w->SelectObject(Page(0));
    // The page header's tooltip follows the selected page's name.
    EXPECT_EQ(w->PaintBoxPageHeader->toolTip(), QStringLiteral("Page Designer - ") + Page(0)->GetName());
}

// --- refresh and timer ---------------------------------------------------------------------------

TEST_F(TouchPanelWindow, ChangesInsideTheBracketWaitAndTheTimerUpdatesImagesMemoryAndCaption) {
    TTouchPanelPage* home = Page(0);
    const QString before = Entry(home)->text();
    // Inside the BeginUpdating/EndUpdating bracket, the rename must not reach the list entry.
    // Leaving the bracket only restarts the timer, and the next change made outside the bracket
    // refreshes the list at once.
    w->BeginUpdating();
    home->SetName(QStringLiteral("Inside"));
    w->EndUpdating();
    EXPECT_EQ(Entry(home)->text(), before) << "no refresh inside the bracket";
    EXPECT_TRUE(w->TimerUpdate->isActive()) << "but the timer restarts";
    Doc()->AddNewMacro();
    EXPECT_EQ(Entry(home)->text(), QStringLiteral("Inside")) << "the next change outside refreshes";

    // The timer: 200 ms after the last change, once.
    EXPECT_EQ(w->TimerUpdate->interval(), 200);
    EXPECT_TRUE(w->TimerUpdate->isSingleShot());
    // The host's counters are reset so that only the effect of the next Settle is counted: one
    // images update and one memory report.
    host->ImagesUpdates = 0;
    host->Memory.clear();
    Settle();
    EXPECT_EQ(host->ImagesUpdates, 1) << "any other change: images by the timer";
    EXPECT_EQ(host->Memory.size(), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("VX-PNC 2.8"));
    // The document's name is a full path in the temp directory, yet the caption shows only the
    // file name after the keypad title.
    Doc()->SetName(QDir::temp().filePath(QStringLiteral("x.keycfg")));
    home->SetName(QStringLiteral("Lounge"));
    Settle();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("VX-PNC 2.8 - x.keycfg"));

    // Images: a new one by the timer, a changed one at once; never twice.
    host->ImagesUpdates = 0;
    TTouchPanelImage* image = Doc()->AddNewImage();
    EXPECT_EQ(host->ImagesUpdates, 0) << "a new image waits for the timer";
    Settle();
    EXPECT_EQ(host->ImagesUpdates, 1);
    image->SetTransparencyMode(TTouchPanelImage::tmTransparentColour);
    EXPECT_EQ(host->ImagesUpdates, 2) << "a changed image: at once";
    Settle();
    EXPECT_EQ(host->ImagesUpdates, 2) << "and not again by the timer";
}

// --- password ---------------------------------------------------------------------------------------

TEST_F(TouchPanelWindow, AProtectedConfigurationOpensOnlyWithItsPassword) {
    TPNC_2_8 source;
    // The source configuration has one macro and a hash of "abc". When loaded, the macro count of
    // 1 or 0 shows whether the document opened or was emptied.
    source.Init();
    source.AddNewMacro()->SetName(QStringLiteral("Lights"));
    qobject_cast<TPNCSettings*>(source.GetSettings())
        ->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(QStringLiteral("abc")));
    const QByteArray protectedFile = SaveBytes(source);
    struct TCase {
        const char* Name;
        QString Entry;
        bool Ok;
        bool Opened;
        bool WrongBox;
    };
    const TCase cases[] = {
        {"right password", QStringLiteral("abc"), true, true, false},
        {"wrong password", QStringLiteral("x"), true, false, true},
        {"cancelled", QStringLiteral("abc"), false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The runner is set before loading because the password prompt appears inside LoadBytes;
        // each case expects exactly one prompt.
        AnswerPassword(c.Entry, c.Ok);
        Prompts = 0;
        AssistantRuns = 0;
        mBoxes->Clear();
        LoadBytes(*Doc(), protectedFile);
        EXPECT_EQ(Prompts, 1);
        if (c.Opened) {
            EXPECT_EQ(Doc()->GetMacroCount(), 1);
            EXPECT_FALSE(Doc()->GetName().isEmpty());
            EXPECT_EQ(AssistantRuns, 0);
        } else {
            EXPECT_EQ(Doc()->GetMacroCount(), 0) << "emptied";
            EXPECT_TRUE(Doc()->GetName().isEmpty()) << "unnamed";
            EXPECT_EQ(AssistantRuns, 1) << "the assistant runs for the emptied document";
            EXPECT_EQ(AssistantPanel, Doc());
        }
        // Whatever the outcome, the home page ends up selected.
        EXPECT_EQ(w->GetSelectedObject(), Doc()->GetHomePage()) << "the home page is selected";
        ASSERT_EQ(mBoxes->Boxes().size(), c.WrongBox ? 1u : 0u);
        if (c.WrongBox) {
            EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("Password incorrect"));
            EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Password"));
            EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Error);
        }
    }

    // Without a hash nothing is asked.
    TPNC_2_8 open;
    open.Init();
    Prompts = 0;
    LoadBytes(*Doc(), SaveBytes(open));
    EXPECT_EQ(Prompts, 0);
}

TEST_F(TouchPanelWindow, TheAssistantRunsForNewConfigurationsOnlyWhenTicked) {
    // Each Clear is a new configuration. It runs the assistant only while the "new configuration"
    // switch is ticked, and selects the home page either way.
    AssistantRuns = 0;
    Doc()->Clear();
    EXPECT_EQ(AssistantRuns, 1);
    w->mnuNewTPConfigEnable->setChecked(false);
    Doc()->Clear();
    EXPECT_EQ(AssistantRuns, 1);
    EXPECT_EQ(w->GetSelectedObject(), Doc()->GetHomePage());
}

// --- library commands and icons ------------------------------------------------------------------------

TEST_F(TouchPanelWindow, LibraryCommandsNeedContentAndSerialOrNetworkCommandsADevice) {
    // The cases move from nothing, to an IR command with no code, to serial and network commands
    // with data but no device, to an IR command with a hex code. Only the last is accepted; null
    // is refused silently, and each other refusal shows one information box.
    TIRStream emptyIR;
    TIRStream goodIR;
    goodIR.SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
    TRS232Command serial;
    serial.SetDataString(QStringLiteral("PWR"));
    TIPCommand network;
    network.SetDataString(QStringLiteral("PWR"));
    struct TCase {
        const char* Name;
        TCommandObject* Command;
        bool Accepted;
        QString Text, Caption;
    };
    const TCase cases[] = {
        {"none", nullptr, false, {}, {}},
        {"empty IR", &emptyIR, false, QStringLiteral("Cannot add undefined commands to the project."),
         QStringLiteral("Undefined Command")},
        {"RS-232", &serial, false,
         QStringLiteral("RS-232 commands must be first assigned to a device. This is required to set the port where it "
                        "will be transmitted."),
         QStringLiteral("RS-232 Command")},
        {"IP", &network, false,
         QStringLiteral("IP commands must be first assigned to a device. This is required for setting up the "
                        "destination IP-address."),
         QStringLiteral("IP Command")},
        {"good IR", &goodIR, true, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        mBoxes->Clear();
        EXPECT_EQ(w->CanAddCommand(c.Command), c.Accepted);
        if (c.Text.isEmpty()) {
            EXPECT_TRUE(mBoxes->Boxes().empty());
        } else {
            ASSERT_EQ(mBoxes->Boxes().size(), 1u);
            EXPECT_EQ(mBoxes->Boxes()[0].text, c.Text);
            EXPECT_EQ(mBoxes->Boxes()[0].caption, c.Caption);
            EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Information);
        }
    }
}

TEST_F(TouchPanelWindow, ObjectIconsFollowTheKindAndTheInstruction) {
    TTouchPanelPage* other = AddPage(QStringLiteral("Other"));
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    TTouchPanelIRStream ir;
    TTouchPanelRS232Command serial;
    TTouchPanelIPCommand network;
    TTouchPanelSound* sound = Doc()->AddNewSound();
    TTouchPanelImage* image = Doc()->AddNewImage();
    TTouchPanelMacroCommand command;
    // The macro command wraps the network command, and its expected icon index of 13 is the same
    // as the IP command's.
    command.SetCommand(&network);
    struct TCase {
        const char* Name;
        const TZDMObject* Object;
        int Index;
    };
    // The indexes point into the window's object image list of 14 icons. Images and null have no
    // icon and give -1, and the home page's icon differs from other pages' icons (10 against 6).
    std::vector<TCase> cases = {
        {"home page", Doc()->GetHomePage(), 10}, {"other page", other, 6},   {"macro", macro, 9},
        {"device", Doc()->AddNewDevice(), 12},     {"settings", Doc()->GetSettings(), 7},
        {"sound", sound, 8},                       {"IR", &ir, 5},             {"RS-232", &serial, 11},
        {"IP", &network, 13},                      {"macro command", &command, 13},
        {"image", image, -1},                      {"none", nullptr, -1},
    };
    // Each control-flow instruction maps to its own icon: set 1, clear 2, toggle 3, exit 0. Both
    // flag tests share 4, and the other two instructions give -1.
    const std::pair<int, int> instructions[] = {{miSetFlag, 1},       {miClearFlag, 2},     {miToggleFlag, 3},
                                                {miExitMacro, 0},     {miTestFlagClear, 4}, {miTestFlagSet, 4},
                                                {miInstruction3, -1}, {miTestZone, -1}};
    // Each item is heap-held by a unique_ptr, so the raw pointers stored in cases stay valid even
    // when the vector reallocates as it grows.
    std::vector<std::unique_ptr<TTouchPanelMacroControlFlowItem>> flow;
    for (const auto& [instruction, index] : instructions) {
        flow.push_back(std::make_unique<TTouchPanelMacroControlFlowItem>());
        flow.back()->SetInstruction(instruction);
        cases.push_back({"control flow", flow.back().get(), index});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (auto* item = qobject_cast<const TTouchPanelMacroControlFlowItem*>(c.Object))
            SCOPED_TRACE(item->GetInstruction());
        EXPECT_EQ(w->GetObjectImageIndex(c.Object), c.Index);
    }
    EXPECT_EQ(w->ImageListObjects().Count(), 14);
}

// --- assistant switches ------------------------------------------------------------------------------------

TEST_F(TouchPanelWindow, AssistantSwitchesComeFromTheUserSettingsAndGoBackThere) {
    // SetUp cleared the user settings, so the key is missing and all three switches start ticked.
    EXPECT_TRUE(w->mnuNewTPConfigEnable->isChecked() && w->mnuAddDeviceEnable->isChecked() &&
                w->mnuAddCommandEnable->isChecked())
        << "a missing key leaves three ticks";
    // The switch is changed and the window destroyed before the key is read, because the switches
    // are written when the window is destroyed.
    w->mnuAddDeviceEnable->setChecked(false);
    FreeWindow();
    {
        const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
        EXPECT_TRUE(key.ReadBool(QStringLiteral("NewTPConfigEnable")));
        // Reading with a default of true means a false result proves the value was stored.
        EXPECT_FALSE(key.ReadBool(QStringLiteral("AddDeviceEnable"), true)) << "written at destruction";
        EXPECT_TRUE(key.ReadBool(QStringLiteral("AddCommandEnable")));
    }
    ClearUserSettings();
    {
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
        key.WriteBool(QStringLiteral("NewTPConfigEnable"), false);
        key.Flush();
    }
    MakeWindow();
    EXPECT_FALSE(w->mnuNewTPConfigEnable->isChecked());
    EXPECT_TRUE(w->mnuAddDeviceEnable->isChecked()) << "a missing value keeps its tick";
    EXPECT_TRUE(w->mnuAddCommandEnable->isChecked());
}

TEST_F(TouchPanelWindow, TheHostsCurrentDesignerStaysOpenWhenClosedAndMergesItsMenu) {
    bool merged = false;
    // The docked window's Tools menu brings its "Assistants" entry into the host's own Tools menu.
    for (QAction* a : host->Tools->actions()) merged = merged || a->text() == QStringLiteral("Assistants");
    EXPECT_TRUE(merged) << "the docked window's Tools menu joins the host's";
    // Once w is the host's current designer, close is refused outright. No save prompt appears and
    // the document stays unsaved. processEvents gives any deferred deletion a chance to run before
    // the QPointer is checked.
    host->Current = w;
    QPointer<QWidget> window = w;
    // Changed, it is not asked to save either: a "No" would mark it saved while it stays open.
    Doc()->AddNewMacro();
    ASSERT_TRUE(Doc()->NeedsSaving());
    mBoxes->Clear();
    EXPECT_FALSE(w->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window);
    EXPECT_TRUE(mBoxes->Boxes().empty());
    EXPECT_TRUE(Doc()->NeedsSaving());
}

// --- resources list -----------------------------------------------------------------------------------------

class ResourcesList : public TouchPanelWindow {};

TEST_F(ResourcesList, DroppingAPageOnAnotherPutsItThereAfterTheDragHasEnded) {
    // The list starts as P1, P2, P3. Dropping P3 on P1 puts P3 at P1's place and shifts the others
    // down: P3, P1, P2, with P3 at index 0 and P2 at index 2. Nothing moves until the queued drop
    // has run.
    TTouchPanelPage* p1 = Page(0);
    p1->SetName(QStringLiteral("P1"));
    TTouchPanelPage* p2 = AddPage(QStringLiteral("P2"));
    TTouchPanelPage* p3 = AddPage(QStringLiteral("P3"));
    ASSERT_EQ(Captions(w->GroupPages), (QStringList{"P1", "P2", "P3"}));

    ASSERT_TRUE(Drop(p3, p1));
    EXPECT_EQ(Captions(w->GroupPages), (QStringList{"P1", "P2", "P3"})) << "nothing before the event loop ran";
    ASSERT_TRUE(DropsDone());
    EXPECT_EQ(Captions(w->GroupPages), (QStringList{"P3", "P1", "P2"}));
    EXPECT_EQ(p3->GetIndex(), 0);
    EXPECT_EQ(p2->GetIndex(), 2);
}

TEST_F(ResourcesList, APageMovedOntoTheThirdPageGetsIndexOne) {
    // Home is at 0, P2 at 1 and P3 at 2. Taking Home out moves P3 to index 1, and Home is inserted
    // there, giving P2, Home, P3 with Home at index 1.
    TTouchPanelPage* p1 = Page(0);
    AddPage(QStringLiteral("P2"));
    TTouchPanelPage* p3 = AddPage(QStringLiteral("P3"));
    ASSERT_TRUE(Drop(p1, p3));
    ASSERT_TRUE(DropsDone());
    EXPECT_EQ(p1->GetIndex(), 1) << "a move downwards lands before the target's old place";
    EXPECT_EQ(Captions(w->GroupPages), (QStringList{"P2", "Home", "P3"}));
}

TEST_F(ResourcesList, DragsAreRefusedAcrossGroupsAndForPageItems) {
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    AddPage(QStringLiteral("P2"));
    // A page over a macro's entry is refused because they are in different groups, while a page
    // over another page is accepted.
    auto pageOverMacro = DragOf(Page(1));
    EXPECT_FALSE(w->ResourceListDragOver(w->ListViewResources, pageOverMacro.get(), Entry(macro)));
    auto pageOverPage = DragOf(Page(1));
    EXPECT_TRUE(w->ResourceListDragOver(w->ListViewResources, pageOverPage.get(), Entry(Page(0))));
    // A page item from the page surface is refused until pages are edited.
    TTouchPanelStaticImage* item = Page(0)->AddNewStaticImage(Doc()->AddNewImage());
    QObject surface;
    auto itemDrag = DragOf(item, &surface);
    EXPECT_FALSE(w->ResourceListDragOver(w->ListViewResources, itemDrag.get(), nullptr));
}

TEST_F(ResourcesList, ANewPageIsListedUnderPagesInCaptionEditWithTheHomeBackground) {
    TTouchPanelPage* home = Page(0);
    TTouchPanelImage* picture = Doc()->AddNewImage();
    // A static image the size of the logical display gives the home page a background; the page
    // made by the New Page button must then share that background's image.
    picture->SetGraphic(SolidImage(Doc()->GetLogicalDisplayWidth(), Doc()->GetLogicalDisplayHeight(), 0x336699));
    home->AddNewStaticImage(picture);
    ASSERT_NE(home->GetBackground(), nullptr);

    w->btnNewPage->click();
    auto* page = qobject_cast<TTouchPanelPage*>(w->GetSelectedObject());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page, home);
    QListWidgetItem* entry = Entry(page);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetGroupID(entry), w->GroupPages);
    EXPECT_FALSE(w->ListViewResources->GroupHeader(w->GroupPages)->isHidden());
    // Icon 6 is the one GetObjectImageIndex gives to a page other than the home page.
    EXPECT_EQ(zdm::TResourceListSync::ImageIndexOfItem(entry), 6);
    EXPECT_TRUE(w->ListViewResources->Editing()) << "its caption is being edited";
    ASSERT_NE(page->GetBackground(), nullptr);
    EXPECT_EQ(page->GetBackground()->GetImage(), picture);
}

// The list finds entries by object address: an object made where a gone
// object of another group was (before a refresh dropped its entry) gets an
// entry of its own group, and the old one goes.
TEST_F(ResourcesList, AnEntryMetForAnObjectOfAnotherGroupIsMadeAgainInItsGroup) {
    // The settings normally sit under GroupExtras. Syncing the same address under GroupPages must
    // give it a new entry in that group, not reuse the old one.
    TTouchPanelSettings* settings = Doc()->GetSettings();
    ASSERT_EQ(GetGroupID(Entry(settings)), int(w->GroupExtras));
    const int entries = int(w->ListViewResources->ObjectItems().size());
    {
        // The settings object met as a page would be, at the settings' address.
        zdm::TResourceListSync sync(w->ListViewResources, [](const TZDMObject*) { return 6; },
                                    [](int) { return QIcon(); });
        bool added = false;
        QListWidgetItem* entry = sync.Sync(settings, w->GroupPages, &added);
        EXPECT_TRUE(added);
        EXPECT_EQ(GetGroupID(entry), int(w->GroupPages));
        // The new entry is not counted as stale, so it survives the sync.
        EXPECT_FALSE(sync.Stale().contains(entry));
    }
    // Checked after sync has gone out of scope: the object now has one entry, in Pages, and the
    // total count is unchanged, so the old Extras entry was removed.
    EXPECT_EQ(GetGroupID(Entry(settings)), int(w->GroupPages));
    EXPECT_EQ(w->ListViewResources->ObjectItems().size(), entries) << "one entry for the object";
}

// "New Page" names the page, and cancelling the caption edit keeps the name.
TEST_F(ResourcesList, ANewPageIsNamedAndKeepsItsNameWhenTheCaptionEditIsCancelled) {
    // The window must be active so the caption editor takes the key clicks sent to it.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    Undo->Maintain();
    w->btnNewPage->click();
    auto* page = qobject_cast<TTouchPanelPage*>(w->GetSelectedObject());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page, Page(0));
    // The second page gets the name "Page 2", and the caption editor opens already holding that
    // name.
    EXPECT_EQ(page->GetName(), QStringLiteral("Page 2"));
    ASSERT_TRUE(w->ListViewResources->Editing());
    auto* editor = w->ListViewResources->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Page 2"));
    Settle();
    EXPECT_EQ(w->PaintBoxPageHeader->toolTip(), QStringLiteral("Page Designer - Page 2"));
    EXPECT_TRUE(testsupport::SaveScreenshot(host.get(), QStringLiteral("touch_panel_new_page")));

    // Escape cancels the edit. The name, the entry's caption and the header tooltip all keep "Page
    // 2".
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !w->ListViewResources->Editing(); }, 2000));
    Settle();
    EXPECT_EQ(page->GetName(), QStringLiteral("Page 2"));
    EXPECT_EQ(Entry(page)->text(), QStringLiteral("Page 2"));
    EXPECT_EQ(w->PaintBoxPageHeader->toolTip(), QStringLiteral("Page Designer - Page 2"));

    // One undo takes the page with its name back.
    Undo->Revert();
    EXPECT_EQ(Doc()->GetPageCount(), 1);
    Redo->Revert();
    ASSERT_EQ(Doc()->GetPageCount(), 2);
    EXPECT_EQ(Doc()->GetPage(1)->GetName(), QStringLiteral("Page 2"));
}

TEST_F(ResourcesList, CaptionsShowTheTrimmedNameAndTheSettingsCaptionIsNotEdited) {
    QListWidgetItem* settings = Entry(Doc()->GetSettings());
    ASSERT_NE(settings, nullptr);
    // The settings entry has no editable flag, so its caption cannot be edited in the list.
    EXPECT_FALSE(settings->flags() & Qt::ItemIsEditable);

    w->activateWindow();
    w->SelectObject(Page(0));
    w->RenameSelectedObject();
    ASSERT_TRUE(w->ListViewResources->Editing());
    auto* editor = w->ListViewResources->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The leading and trailing spaces are dropped, both in the page's name and in its caption.
    editor->setText(QStringLiteral(" Lounge "));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !w->ListViewResources->Editing(); }, 2000));
    EXPECT_EQ(Page(0)->GetName(), QStringLiteral("Lounge"));
    EXPECT_EQ(Entry(Page(0))->text(), QStringLiteral("Lounge"));
}

TEST_F(ResourcesList, ALibraryModelBecomesOneSelectedDeviceWithItsCommands) {
    TMake make;
    make.SetName(QStringLiteral("Acme"));
    TModel* model = make.AddNewModel();
    model->SetName(QStringLiteral("TV-1"));
    // Each of the three IR commands gets the same hex code so each one has content.
    for (const char* name : {"Power", "Volume up", "Volume down"}) {
        auto* stream = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
        stream->SetName(QString::fromLatin1(name));
        stream->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
    }
    QObject library;
    // A model dropped from another view with no target entry is accepted. After the queued drop
    // runs, it becomes one device named with the model's full name, holding all three commands,
    // selected and listed under Devices.
    ASSERT_TRUE(Drop(model, nullptr, &library));
    EXPECT_EQ(Doc()->GetDeviceCount(), 0) << "the effect waits for the event loop";
    ASSERT_TRUE(DropsDone());
    ASSERT_EQ(Doc()->GetDeviceCount(), 1);
    TTouchPanelDevice* device = Doc()->GetDevice(0);
    EXPECT_EQ(device->GetName(), model->GetFullName());
    EXPECT_EQ(device->GetCommandCount(), 3);
    EXPECT_EQ(w->GetSelectedObject(), device);
    EXPECT_EQ(Captions(w->GroupDevices), QStringList{model->GetFullName()});
}

TEST_F(ResourcesList, ADraggedListOrADropOnNoItemCopiesAndACommandGroupMakesNothing) {
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    macro->SetName(QStringLiteral("Lights"));
    // A macro dragged within this list and dropped on no entry is copied, not moved, so the count
    // goes from 1 to 2.
    ASSERT_TRUE(Drop(macro, nullptr));
    ASSERT_TRUE(DropsDone());
    EXPECT_EQ(Doc()->GetMacroCount(), 2) << "a drag of this list dropped on no entry copies";

    // A list drag holding a page and a macro copies each of them: pages go from 1 to 2 and macros
    // from 2 to 3.
    TZDMDragList list(w->ListViewResources, false);
    list.ZDMObjects()->Add(Page(0));
    list.ZDMObjects()->Add(macro);
    ASSERT_TRUE(w->ResourceListDragOver(w->ListViewResources, &list, nullptr));
    w->ResourceListDragDrop(w->ListViewResources, &list, nullptr);
    ASSERT_TRUE(DropsDone());
    EXPECT_EQ(Doc()->GetPageCount(), 2);
    EXPECT_EQ(Doc()->GetMacroCount(), 3);

    TTavexCommandGroup group;
    QObject library;
    const int pages = Doc()->GetPageCount(), macros = Doc()->GetMacroCount();
    // The list accepts a command group from the library, but dropping it adds no page, macro or
    // device.
    ASSERT_TRUE(Drop(&group, nullptr, &library)) << "taken by the list";
    ASSERT_TRUE(DropsDone());
    EXPECT_EQ(Doc()->GetPageCount(), pages);
    EXPECT_EQ(Doc()->GetMacroCount(), macros);
    EXPECT_EQ(Doc()->GetDeviceCount(), 0);
}

TEST_F(ResourcesList, AnOwningDragHandsItsObjectToTheDropThatActsAfterIt) {
    auto* copy = new TTouchPanelMacro;
    copy->SetName(QStringLiteral("Dragged"));
    QPointer<TTouchPanelMacro> watch = copy;
    QObject gallery;
    {
        auto drag = DragOf(copy, &gallery);
        // The drag owns the macro. When the drag ends at the closing brace, the object must
        // survive until the queued drop has used it.
        drag->SetOwnsObject(true);
        ASSERT_TRUE(w->ResourceListDragOver(w->ListViewResources, drag.get(), nullptr));
        w->ResourceListDragDrop(w->ListViewResources, drag.get(), nullptr);
    } // the drag ends: its drag object goes
    ASSERT_TRUE(watch) << "the drop keeps the object";
    ASSERT_TRUE(DropsDone());
    ASSERT_EQ(Doc()->GetMacroCount(), 1);
    EXPECT_EQ(Doc()->GetMacro(0)->GetName(), QStringLiteral("Dragged"));
    // The drop frees the dragged object after its effect, so the macro in the document is a
    // separate object carrying the name "Dragged".
    EXPECT_FALSE(watch) << "and frees it after its effect";
}

TEST_F(ResourcesList, ADeviceDoubleClickedTwiceHasOneToolWindow) {
    TTouchPanelDevice* device = Doc()->AddNewDevice();
    device->SetName(QStringLiteral("Amp"));
    // The device is double-clicked twice with its entry current and selected. The second
    // double-click reuses the tool window, so exactly one window exists and FindDeviceToolWindow
    // returns it.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QListWidgetItem* entry = Entry(device);
        w->ListViewResources->setCurrentItem(entry);
        entry->setSelected(true);
        w->ListViewResourcesDblClick();
    }
    const QList<zdm::TfrmDevicesToolWindow*> windows = zdm::TfrmDevicesToolWindow::WindowsOf(w);
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->GetDevice(), device);
    EXPECT_EQ(w->FindDeviceToolWindow(device), windows[0]);
    // A device shown in a tool window is not selected by a click.
    w->SelectObject(nullptr);
    w->ListViewResources->setCurrentItem(Entry(device));
    Entry(device)->setSelected(true);
    w->ListViewResourcesClick();
    EXPECT_EQ(w->GetSelectedObject(), nullptr);
    // The window goes with its device.
    device->Delete();
    EXPECT_TRUE(testsupport::WaitFor([&] { return zdm::TfrmDevicesToolWindow::WindowsOf(w).isEmpty(); }, 2000));
}

TEST_F(ResourcesList, ScreenshotWithPagesMacrosDevicesAndSettings) {
    Page(0)->SetName(QStringLiteral("Home"));
    AddPage(QStringLiteral("Lounge"));
    AddPage(QStringLiteral("Kitchen"));
    Doc()->AddNewMacro()->SetName(QStringLiteral("All off"));
    Doc()->AddNewMacro()->SetName(QStringLiteral("Movie"));
    Doc()->AddNewDevice()->SetName(QStringLiteral("Acme - TV-1"));
    // Settle and processEvents bring the list and the selected page up to date before the Extras
    // count and the screenshot. The settings entry is the only one in Extras.
    w->SelectObject(Page(1));
    Settle();
    QApplication::processEvents();
    EXPECT_EQ(Captions(w->GroupExtras).size(), 1);
    EXPECT_TRUE(testsupport::SaveScreenshot(host.get(), QStringLiteral("touch_panel_window")));
}

