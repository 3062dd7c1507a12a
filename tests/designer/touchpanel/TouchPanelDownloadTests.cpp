// A download from the simulated panel into the colour touch-keypad designer
// of the main window: the document takes the panel's configuration as a
// loaded one (no new-configuration assistant, the resource list in its
// groups), and a panel with no configuration to give leaves the open
// document as it was. A download, File > Open and New over the docked
// document free what its history kept of a deleted group and its page.
#include "designer/seams/DesignerWindows.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/TouchPanelPage.h"
#include "panelkit/TransferSession.h"
#include "platform/FileDialog.h"
#include "platform/DeviceDiscovery.h"
#include "platform/FileDialog.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <functional>

using zdm::TfrmTouchPanel;
using zdmtest::StatusText;

namespace {

class TouchPanelDownload : public ::testing::Test {
protected:
    void SetUp() override {
        zdm::RegisterShellGalleries([](zdm::TfrmMain*) { return std::make_unique<zdmtest::TNullGalleries>(); });
        zdm::RegisterTouchPanelDesigners();
        zdm::SetSetupConfigurationHook([this](TTouchPanel*) { ++assistantRuns; });
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
        device = peers::MakeWinUsbDevice(TavexPNC);
        panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::ColourKeypad);
        scope.bus.Plug(device);
        main = zdmtest::StartMain<zdmtest::TLinkMain>();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
        ASSERT_NE(Window(), nullptr);
        // The assistant is on, as it is for a new user.
        QAction* assistant = Window()->findChild<QAction*>(QStringLiteral("mnuNewTPConfigEnable"));
        ASSERT_NE(assistant, nullptr);
        assistant->setChecked(true);
    }
    void TearDown() override {
        for (TfrmTouchPanel* w : main->findChildren<TfrmTouchPanel*>()) w->TouchPanel()->SetNeedsSaving(false);
        delete main;
        panel.reset();
        zdm::SetSetupConfigurationHook({});
        zdm::UnregisterDesignerWindowClass(TPNC_2_8::StaticClass());
        zdm::UnregisterDesignerWindowClass(TVX_620MV_GUI::StaticClass());
        zdm::RegisterShellGalleries({});
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
    }
    TfrmTouchPanel* Window() const {
        return main->CurrentDesigner() ? qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm()) : nullptr;
    }
    TTouchPanel* Doc() const { return Window()->TouchPanel(); }
    // A configuration of the user's: three pages, a macro and the settings, uploaded.
    void UploadPages() {
        TTouchPanel* doc = Doc();
        {
            TUndoSuspension suspension;
            doc->Clear();
            for (const char* name : {"Lounge", "Kitchen"})
                doc->AddNewPage(nullptr, false)->SetName(QString::fromLatin1(name));
            doc->AddNewMacro(nullptr, false)->SetName(QStringLiteral("All off"));
        }
        ASSERT_EQ(doc->GetPageCount(), 3);
        main->Upload();
        ASSERT_EQ(StatusText(main), QStringLiteral("Upload complete"));
        ASSERT_TRUE(panel->Has(panelkit::kNamesObjectID));
        assistantRuns = 0; // what the start and Clear ran
    }
    // The captions of the list's entries in a group, in list order; every
    // entry carries an object of the document.
    QStringList Group(int Group) const {
        QStringList captions;
        for (QListWidgetItem* entry : Window()->ListViewResources->ObjectItems()) {
            TZDMObject* object = GetZDMObjectFromListItem(entry);
            EXPECT_TRUE(object && object->Root() == Doc()) << entry->text().toStdString();
            if (GetGroupID(entry) == Group) captions << entry->text();
        }
        return captions;
    }
    // A question answered Yes: the download's warning.
    void Download() {
        scope.answers.QueueAnswer(platform::MB_YES);
        main->ActionDownloadExecute();
    }

    zdmtest::ShellScope scope;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimPanel> panel;
    zdmtest::TLinkMain* main = nullptr;
    int assistantRuns = 0;
};

} // namespace

TEST_F(TouchPanelDownload, ANewDocumentTakesThePanelsPagesWithoutTheAssistant) {
    UploadPages();
    const QList<uint16_t> uploaded = panel->IDs();
    // File > New: the assistant sets up the new configuration, as it should.
    Doc()->SetNeedsSaving(false);
    main->ActionNewPNCExecute();
    EXPECT_EQ(assistantRuns, 1);
    ASSERT_EQ(Doc()->GetPageCount(), 1);
    TTouchPanel* doc = Doc();

    assistantRuns = 0;
    scope.answers.Clear();
    Download();
    EXPECT_EQ(StatusText(main), QStringLiteral("Download complete"));
    EXPECT_EQ(assistantRuns, 0) << "no assistant during a download";
    ASSERT_EQ(scope.answers.Boxes().size(), 1u) << "the download's warning alone";
    ASSERT_EQ(Doc(), doc) << "the open document of the same type takes the configuration";
    EXPECT_EQ(panel->IDs(), uploaded) << "the panel holds what it held";

    // The list: the pages under Pages, the macro under Macros, the settings under Extras.
    EXPECT_EQ(Group(TfrmTouchPanel::GroupPages),
              (QStringList{doc->GetPage(0)->GetName(), QStringLiteral("Lounge"), QStringLiteral("Kitchen")}));
    EXPECT_EQ(Group(TfrmTouchPanel::GroupMacros), QStringList{QStringLiteral("All off")});
    ASSERT_NE(doc->GetSettings(), nullptr);
    EXPECT_EQ(Group(TfrmTouchPanel::GroupExtras), QStringList{doc->GetSettings()->GetName()});
    EXPECT_TRUE(Group(TfrmTouchPanel::GroupDevices).isEmpty());
    for (int i = 0; i < doc->GetPageCount(); ++i)
        EXPECT_EQ(GetGroupID(Window()->FindListItem(doc->GetPage(i))), int(TfrmTouchPanel::GroupPages));
    EXPECT_EQ(GetGroupID(Window()->FindListItem(doc->GetSettings())), int(TfrmTouchPanel::GroupExtras));
    EXPECT_EQ(Window()->GetSelectedObject(), doc->GetHomePage()) << "shown as a loaded configuration";
    EXPECT_TRUE(doc->NeedsSaving());
    EXPECT_FALSE(doc->HasName());
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_download"));
}

TEST_F(TouchPanelDownload, APanelWithoutAConfigurationLeavesTheOpenDocument) {
    UploadPages();
    QList<QPair<uint16_t, peers::SimFlashObject>> withoutNames;
    for (uint16_t id : panel->IDs())
        if (id != panelkit::kNamesObjectID) withoutNames.append({id, panel->Get(id)});
    TTouchPanel* doc = Doc();
    {
        TUndoSuspension suspension;
        doc->GetPage(1)->SetName(QStringLiteral("Hall"));
    }
    // A history of the user's: one step to undo, one to redo.
    MaintainUndo();
    doc->GetPage(2)->SetName(QStringLiteral("Den"));
    MaintainUndo();
    doc->GetPage(2)->SetName(QStringLiteral("Study"));
    MaintainUndo();
    Undo->Revert();
    MaintainUndo();
    ASSERT_EQ(doc->GetPage(2)->GetName(), QStringLiteral("Den"));
    const struct THistory {
        int undo, undoSteps, redo;
        uint64_t position;
        bool operator==(const THistory&) const = default;
    } history{Undo->Count(), Undo->NumSavePoints(), Redo->Count(), UndoPosition(doc)};
    ASSERT_GT(history.undo, 0);
    ASSERT_GT(history.redo, 0);
    doc->SetNeedsSaving(false);
    const QStringList pages = Group(TfrmTouchPanel::GroupPages);
    ASSERT_EQ(pages.size(), 3);
    // Blocks cut short: the panel's objects are there but do not read.
    QList<QPair<uint16_t, peers::SimFlashObject>> unreadable;
    for (uint16_t id : panel->IDs()) {
        peers::SimFlashObject o = panel->Get(id);
        for (int p = 0; p < doc->GetPageCount(); ++p)
            if (doc->GetPage(p)->GetObjectID() == id) o.data = o.data.left(3);
        unreadable.append({id, o});
    }

    const struct {
        const char* what;
        QList<QPair<uint16_t, peers::SimFlashObject>> stored;
        const char* told;
    } cases[] = {
        {"nothing stored", {}, "Download failed: the panel holds no configuration."},
        {"objects without their names object", withoutNames,
         "Download failed: the panel holds an incomplete configuration and must be uploaded again."},
        {"pages that do not read", unreadable,
         "The panel's configuration cannot be read: Read past the end of a download block (1 bytes at 3 of 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Another panel in its place, holding what the case says.
        scope.bus.Unplug(device);
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() < 0; }));
        panel.reset();
        device = peers::MakeWinUsbDevice(TavexPNC);
        panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::ColourKeypad);
        for (const auto& o : c.stored) panel->Put(o.first, o.second.type, o.second.data);
        scope.bus.Plug(device);
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));

        scope.answers.Clear();
        Download();
        EXPECT_EQ(StatusText(main), QStringLiteral("Download failed"));
        ASSERT_EQ(scope.answers.Boxes().size(), 2u) << "the warning, then why nothing came";
        EXPECT_EQ(scope.answers.Boxes()[1].caption, QStringLiteral("Download"));
        EXPECT_EQ(scope.answers.Boxes()[1].text.toStdString(), c.told);
        // The open document and its list stay as they were.
        EXPECT_EQ(Doc(), doc);
        EXPECT_EQ(assistantRuns, 0);
        ASSERT_EQ(doc->GetPageCount(), 3);
        EXPECT_EQ(doc->GetPage(1)->GetName(), QStringLiteral("Hall"));
        EXPECT_EQ(Group(TfrmTouchPanel::GroupPages), pages);
        EXPECT_EQ(Group(TfrmTouchPanel::GroupExtras), QStringList{doc->GetSettings()->GetName()});
        EXPECT_FALSE(doc->NeedsSaving());
        // The history as it was: no step added, none lost.
        MaintainUndo();
        EXPECT_TRUE((THistory{Undo->Count(), Undo->NumSavePoints(), Redo->Count(), UndoPosition(doc)} == history));
        EXPECT_EQ(doc->GetPage(2)->GetName(), QStringLiteral("Den"));
    }
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_download_refused"));
}

// A panel of another type than the open document: a refused download leaves
// the open designer, its document and its history; a configuration that
// comes takes the open designer's place.
TEST_F(TouchPanelDownload, ADownloadOfAnotherTypeReplacesTheOpenDocumentOnlyWhenItCame) {
    main->SetKeypadDeviceClass(TPND::StaticClass());
    QWidget* form = main->CurrentDesigner()->GetForm();
    TKeypadDevice* doc = main->GetCurrentKeypad();
    ASSERT_NE(doc, nullptr);
    MaintainUndo();
    doc->SetNeedsSaving(false);
    const int undo = Undo->Count();
    ASSERT_TRUE(panel->IDs().isEmpty()) << "the panel holds no configuration";
    scope.answers.Clear();
    Download();
    EXPECT_EQ(StatusText(main), QStringLiteral("Download failed"));
    EXPECT_EQ(main->GetKeypadDeviceClass(), TPND::StaticClass());
    EXPECT_EQ(main->CurrentDesigner()->GetForm(), form);
    EXPECT_EQ(main->GetCurrentKeypad(), doc);
    EXPECT_FALSE(doc->NeedsSaving());
    MaintainUndo();
    EXPECT_EQ(Undo->Count(), undo);
    EXPECT_TRUE(testsupport::WaitFor([&] { return main->findChildren<TfrmTouchPanel*>().isEmpty(); }))
        << "the designer made for the download goes again";

    // A panel that holds a configuration: its designer takes the open one's place.
    main->SetKeypadDeviceClass(TPNC_2_8::StaticClass());
    UploadPages();
    Doc()->SetNeedsSaving(false);
    main->SetKeypadDeviceClass(TPND::StaticClass());
    main->GetCurrentKeypad()->SetNeedsSaving(false);
    Download();
    EXPECT_EQ(StatusText(main), QStringLiteral("Download complete"));
    EXPECT_EQ(main->GetKeypadDeviceClass(), TPNC_2_8::StaticClass());
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Group(TfrmTouchPanel::GroupPages),
              (QStringList{Doc()->GetPage(0)->GetName(), QStringLiteral("Lounge"), QStringLiteral("Kitchen")}));
    EXPECT_EQ(main->findChildren<TfrmTouchPanel*>().size(), 1);
}

// A button's caption is a text image, of which the panel keeps the picture
// alone. Downloaded into a new document, saved through File > Save As and
// opened again through File > Open, the page draws what the download showed.
TEST_F(TouchPanelDownload, ADownloadedCaptionSavedAndOpenedAgainShowsWhatTheDownloadShowed) {
    TTouchPanel* doc = Doc();
    {
        TUndoSuspension suspension;
        doc->Clear();
        TTouchPanelImage* face = doc->AddNewImage();
        face->SetNameField(QStringLiteral("Wide button"));
        QImage picture(120, 40, QImage::Format_ARGB32);
        picture.fill(qRgb(30, 60, 140));
        face->SetGraphic(picture);
        TTouchPanelTextImage* caption = doc->AddNewTextImage();
        caption->SetNameField(QStringLiteral("Player"));
        caption->SetText(QStringLiteral("Player"));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        font.setBold(true);
        caption->SetFont(font);
        caption->SetFontColour(0x00FAF0EB);
        caption->GenerateImage();
        auto* home = qobject_cast<TTouchPanelPage*>(doc->GetHomePage());
        ASSERT_NE(home, nullptr);
        TTouchPanelButton* button = home->AddNewButton();
        button->SetImageReference(ort_UnpressedImage, face);
        button->SetImageReference(ort_OverlayImage, caption);
        button->SetPosition(QPoint(100, 100));
    }
    main->Upload();
    ASSERT_EQ(StatusText(main), QStringLiteral("Upload complete"));
    doc->SetNeedsSaving(false);
    main->ActionNewPNCExecute();
    Download();
    ASSERT_EQ(StatusText(main), QStringLiteral("Download complete"));
    const paneltest::TDocumentView downloaded = paneltest::ViewOf(*Doc());

    const QString file = scope.home.filePath(QStringLiteral("Downloaded.keycfg"));
    platform::RecordingFileDialogAnswerer dialogs;
    dialogs.QueueAnswer(file);
    testsupport::FindControl<QAction>(main, "ActionFileSaveAs")->trigger();
    ASSERT_FALSE(Doc()->NeedsSaving());
    main->ActionNewPNCExecute();
    dialogs.QueueAnswer(file);
    testsupport::FindControl<QAction>(main, "ActionFileOpen")->trigger();
    ASSERT_EQ(Doc()->GetName(), file);
    paneltest::ExpectSameView(downloaded, paneltest::ViewOf(*Doc()));
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_download_saved_and_opened"));
}

// Changes the user chose not to save before a download the panel then
// refuses are still in the document: it stays unsaved, so that closing it
// asks again.
TEST_F(TouchPanelDownload, ChangesGivenUpForARefusedDownloadStayUnsaved) {
    TTouchPanel* doc = Doc();
    doc->GetHomePage()->SetName(QStringLiteral("Hall"));
    ASSERT_TRUE(doc->NeedsSaving());
    ASSERT_TRUE(panel->IDs().isEmpty()) << "the panel holds no configuration";
    scope.answers.QueueAnswer(platform::MB_YES); // the download's warning
    scope.answers.QueueAnswer(platform::MB_NO);  // "Save configuration?"
    main->ActionDownloadExecute();
    EXPECT_EQ(StatusText(main), QStringLiteral("Download failed"));
    ASSERT_EQ(scope.answers.Boxes().size(), 3u);
    EXPECT_TRUE(scope.answers.Boxes()[1].text.startsWith(QStringLiteral("Save configuration?")));
    EXPECT_EQ(Doc(), doc);
    EXPECT_EQ(doc->GetHomePage()->GetName(), QStringLiteral("Hall"));
    EXPECT_TRUE(doc->NeedsSaving());
}


// The docked designer's document holds, in its history, a deleted group and
// its deleted page (the group's buttons belong to the page). File > Open of a
// file of the same type over it, the New button and a download into it each
// drop that history: everything it kept is freed, without a write into the
// freed page (the sanitisers abort otherwise), and the designer goes on.
TEST_F(TouchPanelDownload, ADeletedGroupAndItsDeletedPageGoWhenTheDockedDocumentIsReplaced) {
    UploadPages();
    platform::RecordingFileDialogAnswerer dialogs;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hall.keycfg"));
    ASSERT_TRUE(zdmtest::SaveColourKeypadFile(file, QStringLiteral("Hall")));
    auto* btnNew = main->findChild<QToolButton*>(QStringLiteral("btnNew"));
    ASSERT_NE(btnNew, nullptr);
    const struct {
        const char* Name;
        std::function<void()> Replace;
    } cases[] = {
        {"File > Open",
         [&] {
             dialogs.QueueAnswer(file);
             scope.answers.QueueAnswer(platform::MB_NO); // "Save configuration?"
             testsupport::FindControl<QAction>(main, "ActionFileOpen")->trigger();
         }},
        {"the New button",
         [&] {
             scope.answers.QueueAnswer(platform::MB_NO);
             btnNew->click();
         }},
        {"a download",
         [&] {
             scope.answers.QueueAnswer(platform::MB_YES); // the download's warning
             scope.answers.QueueAnswer(platform::MB_NO);
             main->ActionDownloadExecute();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTouchPanel* doc = Doc();
        const auto act = [](const std::function<void()>& Action) {
            Action();
            MaintainUndo();
        };
        const TDeletedGroupAndPage deleted = DeleteGroupAndItsPage(*doc);
        ASSERT_TRUE(deleted.AllAlive()) << "the undo entries keep them";
        ASSERT_TRUE(doc->NeedsSaving());

        scope.answers.Clear();
        c.Replace();
        EXPECT_TRUE(deleted.AllFreed());
        ASSERT_EQ(Doc(), doc) << "the open document took the new content";
        EXPECT_TRUE(std::any_of(scope.answers.Boxes().begin(), scope.answers.Boxes().end(), [](const auto& Box) {
            return Box.text.startsWith(QStringLiteral("Save configuration?"));
        })) << "the changes were asked about";
        MaintainUndo();
        main->ActionListUpdate();
        const QStringList left = zdmtest::UndoEntriesLeft();
        EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
        // The designer goes on: an edit through it, and its undo.
        const QString name = doc->GetHomePage()->GetName();
        act([&] { doc->GetHomePage()->SetName(QStringLiteral("After")); });
        main->ActionListUpdate();
        QAction* undo = testsupport::FindControl<QAction>(main, "ActionUndo");
        ASSERT_TRUE(undo->isEnabled());
        undo->trigger();
        EXPECT_EQ(doc->GetHomePage()->GetName(), name);
        Doc()->SetNeedsSaving(false);
    }
    testsupport::SaveScreenshot(main, QStringLiteral("touch_panel_history_dropped"));
}
