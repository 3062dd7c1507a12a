// A panel document moved to and from the simulated panel through the
// designer's client services on a real link: upload of a whole configuration
// (fonts, devices, command wrappers, applets and their program, pictures, a
// sound, macros and the settings), verify,
// download into a new document, refusals, Cancel, a lost or silent panel,
// learning, execution, firmware and the firmware checks; a deleted group and
// its deleted page freed safely however their undo entries go.
#include "model/IRDatabase.h"
#include "model/Utils.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelDefs.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileIO.h"
#include "platform/TickCount.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/panelkit/PanelLinkClient.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

using peers::SimPanel;
using testsupport::WaitFor;

namespace {

TIRStream* MakeStream(TZDMObject* owner, const QString& name, int seed) {
    auto* s = new TIRStream(owner);
    TUndoSuspension suspension;
    s->SetNameField(name);
    s->SetModulationPeriod(uint16_t(300 + seed));
    s->SetFormat(RepeatWord1);
    s->SetRepeats(uint8_t(seed & 3));
    for (int i = 0; i < 4; ++i)
        s->SetPeriodLength(i, uint16_t(50 * (i + 1) + seed));
    for (int i = 0; i < 12; ++i)
        s->SetPeriodIDPair(i, {TPeriodID(i % 4), TPeriodID(i == 11 ? 15 : (i + seed) % 4)});
    s->AssignNewGUID();
    return s;
}

class PanelTransferEndToEnd : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        platform::SetRealSerialPortsHidden(true);
        mSavedDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", mData.path().toUtf8());
        QDir().mkpath(GetCommonAppDataPath() + QStringLiteral("Applets"));
        mProgram = QByteArray("TPX") + QByteArray(3000, '\x42');
        WriteProgram(mProgram);
        device = peers::MakeWinUsbDevice(TavexPNC);
        panel = std::make_unique<SimPanel>(device, SimPanel::Kind::ColourKeypad);
        bus.Plug(device);
        client = std::make_unique<paneltest::PanelLinkClient>([](TCommsDeviceType type) {
            return type == TavexPNC ? TPNC_2_8::StaticClass() : TPND::StaticClass();
        });
        ASSERT_TRUE(client->GetConnected());
        doc = MakeUploadPanel();
        Use(doc.get());
    }
    void TearDown() override {
        platform::SetSleepHook({});
        client.reset();
        panel.reset();
        doc.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qputenv("XDG_DATA_DIRS", mSavedDataDirs);
        platform::SetRealSerialPortsHidden(false);
        PanelFixture::TearDown();
    }
    void WriteProgram(const QByteArray& bytes) {
        QFile f(GetCommonAppDataPath() + QStringLiteral("Applets/test.tpx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The document that talks to the panel (the shell's transfer keypad).
    void Use(TTouchPanel* panelDoc) {
        client->transferKeypad = panelDoc;
        client->documentRawData = [panelDoc](QByteArray& d) { return panelDoc->ProcessRawData(d); };
    }
    // The fixture configuration without its applet of a missing class, with
    // two IR codes (one sent by a device).
    std::unique_ptr<TPNC_2_8> MakeUploadPanel() {
        std::unique_ptr<TPNC_2_8> p = MakePanel();
        TTouchPanelStoredObject* placeholder = nullptr;
        p->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            auto* plugin = qobject_cast<TTouchPanelPluginObject*>(o);
            if (plugin && plugin->IsPlaceholder()) placeholder = o;
        });
        TUndoSuspension suspension;
        p->DeleteChild(placeholder);
        std::unique_ptr<TIRStream> power(MakeStream(nullptr, QStringLiteral("Power"), 1));
        std::unique_ptr<TIRStream> mute(MakeStream(nullptr, QStringLiteral("Mute"), 2));
        p->AddNewIRStream(power.get());
        TTouchPanelIRStream* sent = p->AddNewIRStream(mute.get());
        sent->SetDevice(p->GetDevice(0));
        TRS232Command serial;
        serial.SetNameField(QStringLiteral("Input 2"));
        serial.SetData(QByteArray("IN2\r", 4));
        p->GetDevice(1)->AddCommand(&serial);
        // Pictures, a sound, macros and the settings travel too.
        AddResources(*p);
        return p;
    }
    QList<TTouchPanelStoredObject*> Objects(TTouchPanel& p) {
        QList<TTouchPanelStoredObject*> list;
        p.ForEachStoredObject([&](TTouchPanelStoredObject* o) { list.append(o); });
        return list;
    }

    QTemporaryDir mData;
    QByteArray mSavedDataDirs;
    QByteArray mProgram;
    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<SimPanel> panel;
    std::unique_ptr<paneltest::PanelLinkClient> client;
    std::unique_ptr<TPNC_2_8> doc;
};

} // namespace

TEST_F(PanelTransferEndToEnd, UploadVerifyAndDownloadCarryEveryObject) {
    panel->Put(0x0100, 7, "page of an older configuration");
    ASSERT_EQ(doc->Upload(), USBCommand_Success);
    const QList<TTouchPanelStoredObject*> objects = Objects(*doc);
    // 2 fonts, 2 devices, 2 applets, 2 IR codes, 1 RS-232 command, 3 pictures,
    // an image array, a sound, 2 macros and the settings.
    ASSERT_EQ(objects.size(), 17);
    for (TTouchPanelStoredObject* o : objects) {
        SCOPED_TRACE(o->GetName().toStdString());
        ASSERT_TRUE(panel->Has(o->GetObjectID()));
        EXPECT_EQ(panel->Get(o->GetObjectID()).type, o->GetObjectTypeID());
        EXPECT_EQ(panel->Get(o->GetObjectID()).data, o->GetData().Bytes());
    }
    EXPECT_FALSE(panel->Has(0x0100));
    EXPECT_EQ(panel->Get(panelkit::kAppletProgramFirstID).data, mProgram); // once for both applets
    EXPECT_FALSE(panel->Has(panelkit::kAppletProgramFirstID + 1));
    const QList<panelkit::TNamesEntry> names =
        panelkit::ParseNamesObject(panel->Get(panelkit::kNamesObjectID).data);
    ASSERT_EQ(names.size(), objects.size());
    EXPECT_EQ(names[0].objectGUID, objects[0]->GetGUID());
    EXPECT_FALSE(client->progress.isEmpty());

    // Verify: equal, then the changed byte of the title font is named.
    EXPECT_EQ(doc->Verify(), USBCommand_Success);
    TTouchPanelFont* title = doc->GetFont(1);
    panel->ChangeOnReadBack(title->GetObjectID(), 1);
    mBoxes->Clear();
    EXPECT_EQ(doc->Verify(), USBCommand_Failure);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Verify"));
    EXPECT_TRUE(mBoxes->Boxes()[0].text.contains(
        QStringLiteral("Object %1 (Title) differs").arg(title->GetObjectID())))
        << mBoxes->Boxes()[0].text.toStdString();
    panel->ChangeOnReadBack(title->GetObjectID(), -1);

    // Download into a new document: the same objects, blocks, names, classes, GUIDs and links.
    auto copy = std::make_unique<TPNC_2_8>();
    Use(copy.get());
    ASSERT_EQ(copy->Download(), USBCommand_Success);
    const QList<TTouchPanelStoredObject*> read = Objects(*copy);
    ASSERT_EQ(read.size(), objects.size());
    for (TTouchPanelStoredObject* o : objects) {
        SCOPED_TRACE(o->GetName().toStdString());
        TTouchPanelStoredObject* r = copy->GetObjectByID(o->GetObjectID());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetClass(), o->GetClass());
        EXPECT_EQ(r->GetGUID(), o->GetGUID());
        EXPECT_EQ(r->GetName(), o->GetName());
        EXPECT_EQ(r->GetData().Bytes(), o->GetData().Bytes());
    }
    auto* applet = qobject_cast<TTestApplet*>(copy->GetObjectByID(doc->GetApplet(0)->GetObjectID()));
    ASSERT_NE(applet, nullptr);
    ASSERT_TRUE(applet->GetFont());
    EXPECT_EQ(applet->GetFont()->GetGUID(), title->GetGUID());
    ASSERT_TRUE(applet->GetPartner());
    EXPECT_EQ(applet->GetPartner()->GetGUID(), doc->GetApplet(1)->GetGUID());
    ASSERT_EQ(copy->GetDevice(1)->GetCommandCount(), 1);
    EXPECT_EQ(copy->GetDevice(1)->GetCommand(0)->GetName(), QStringLiteral("Input 2"));
    EXPECT_TRUE(copy->NeedsSaving());
    Use(doc.get());
}

namespace {

// A home page of every item kind on a background: a button with every image
// state, its caption a text image, a sound, a macro and a font; a volume box
// with a frame, a slider and a font; an applet container; a group of a
// static image and a button.
void AddPages(TTouchPanel& Panel) {
    TUndoSuspension suspension;
    const int w = Panel.GetLogicalDisplayWidth(), h = Panel.GetLogicalDisplayHeight();
    QImage ground(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ground.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
    TTouchPanelImage* background = Panel.AddNewImage();
    background->SetNameField(QStringLiteral("Ground"));
    background->SetGraphic(ground);
    TTouchPanelImage* logo = Panel.GetImage(0);
    TTouchPanelImage* plain = Panel.GetImage(1);
    auto* caption = qobject_cast<TTouchPanelTextImage*>(Panel.GetImage(2));
    TTouchPanelGraphicArray* states = Panel.GetGraphicArray(0);
    ASSERT_TRUE(logo && plain && caption && states);
    auto* home = qobject_cast<TTouchPanelPage*>(Panel.AddNewPage());
    ASSERT_NE(home, nullptr);
    home->SetNameField(QStringLiteral("Lounge"));
    home->SetHomePage(true);
    home->SetOnLoadSound(Panel.GetSound(0));
    home->AddNewStaticImage(background);
    TTouchPanelButton* button = home->AddNewButton();
    button->SetImageReference(ort_UnpressedImage, states);
    button->SetImageReference(ort_UnpressedActiveImage, logo);
    button->SetImageReference(ort_PressedImage, plain);
    button->SetImageReference(ort_OverlayImage, caption);
    button->SetImageReference(ort_OverlayActiveImage, logo);
    button->SetObjectReference(ort_ShortPress, Panel.GetMacro(0));
    button->SetObjectReference(ort_Sound, Panel.GetSound(0));
    button->SetObjectReference(ort_OverlayFont, Panel.GetFont(0));
    button->SetPosition(QPoint(40, 30));
    button->SetTextColour(0x0000FFFF);
    TTouchPanelVolumeCtrl* volume = home->AddNewVolumeCtrl();
    volume->SetFrameImage(states);
    volume->SetSliderImage(logo);
    volume->SetFont(Panel.GetFont(1));
    volume->SetMode(TTouchPanelVolumeCtrl::vcmReadOut);
    volume->SetPosition(QPoint(120, 100));
    home->AddNewAppletContainer(Panel.GetApplet(0))->SetPosition(QPoint(10, 150));
    TTouchPanelPageItemGroup* group = home->AddNewGroup();
    auto* grouped = qobject_cast<TTouchPanelStaticImage*>(group->AddNewItem(TTouchPanelStaticImage::StaticClass()));
    ASSERT_NE(grouped, nullptr);
    grouped->SetImage(caption);
    grouped->SetPosition(QPoint(200, 20));
    auto* second = qobject_cast<TTouchPanelButton*>(group->AddNewItem(TTouchPanelButton::StaticClass(), button));
    ASSERT_NE(second, nullptr);
    second->SetPosition(QPoint(200, 60));
    auto* player = qobject_cast<TTouchPanelPage*>(Panel.AddNewPage());
    player->SetNameField(QStringLiteral("Player"));
    player->AddNewStaticImage(background);
    player->AddNewButton(button)->SetObjectReference(ort_ShortPress, home);
}

// Pixels of an image that are not wholly transparent.
int VisiblePixels(const QImage& Image) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x) n += qAlpha(Image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

} // namespace

// A configuration downloaded, saved and read again shows and holds what the
// download brought, object by object: pages draw the same pixels, graphics
// render the same (text images, of which the panel keeps the picture alone,
// among them) and every block is the same; a second save writes the same
// file. For every configuration type, each on the simulated panel of its kind.
TEST_F(PanelTransferEndToEnd, ADownloadedConfigurationSavedAndReadAgainShowsWhatTheDownloadShowed) {
    AddPages(*doc);
    ASSERT_EQ(doc->GetPageCount(), 2);
    struct TCase {
        TTouchPanel* document;
        TCommsDeviceType device;
        SimPanel::Kind kind;
        QStringList classes; // among what comes back
    };
    std::unique_ptr<TPND> pnd = MakePND();
    std::unique_ptr<TAmpWebApp> webApp = MakeWebApp();
    const QStringList resources = {"TTouchPanelImage", "TTouchPanelTextImage", "TTouchPanelGraphicArray",
                                   "TTouchPanelSound", "TTouchPanelMacro"};
    const TCase cases[] = {
        {doc.get(), TavexPNC, SimPanel::Kind::ColourKeypad,
         resources + QStringList{"TTouchPanelPage", "TTouchPanelFont", "TTestApplet", "TTouchPanelDevice",
                                 "TTouchPanelIRStream", "TTouchPanelRS232Command", "TPNCSettings"}},
        {pnd.get(), TavexPND, SimPanel::Kind::DisplayKeypad,
         resources + QStringList{"TPNDPage", "TPNDTavexCommand", "TPNDTavexZone", "TTouchPanelFont", "TPNDSettings"}},
        // The web app takes its objects as the colour keypad does.
        {webApp.get(), TavexPNC, SimPanel::Kind::ColourKeypad, resources + QStringList{"TAmpWebAppPage"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.document->GetClassName().toStdString());
        // The panel of the case's kind, the only one on the bus.
        client.reset();
        bus.Unplug(device);
        panel.reset();
        device = peers::MakeWinUsbDevice(c.device);
        panel = std::make_unique<SimPanel>(device, c.kind);
        bus.Plug(device);
        const TZDMObjectClass cls = c.document->GetClass();
        client = std::make_unique<paneltest::PanelLinkClient>([cls](TCommsDeviceType) { return cls; });
        ASSERT_TRUE(client->GetConnected());
        Use(c.document);
        ASSERT_EQ(c.document->Upload(), USBCommand_Success);
        std::unique_ptr<TTouchPanel> copy(qobject_cast<TTouchPanel*>(cls->Create(nullptr)));
        Use(copy.get());
        ASSERT_EQ(copy->Download(), USBCommand_Success);
        Use(doc.get());

        const paneltest::TDocumentView downloaded = paneltest::ViewOf(*copy);
        QSet<QString> classes;
        for (const QString& object : downloaded.Objects) classes << object.section(QLatin1Char(' '), 0, 0);
        for (const QString& name : c.classes) EXPECT_TRUE(classes.contains(name)) << name.toStdString();
        auto* caption =
            qobject_cast<TTouchPanelTextImage*>(copy->GetObjectByID(c.document->GetImage(2)->GetObjectID()));
        ASSERT_NE(caption, nullptr);
        ASSERT_GT(VisiblePixels(caption->Render()), 20) << "the caption shows its text as the panel holds it";
        EXPECT_TRUE(caption->GetStoredPicture());

        const QByteArray file = SaveBytes(*copy);
        std::unique_ptr<TTouchPanel> reloaded(qobject_cast<TTouchPanel*>(cls->Create(nullptr)));
        mBoxes->Clear();
        LoadBytes(*reloaded, file);
        EXPECT_TRUE(mBoxes->Boxes().empty()) << (mBoxes->Boxes().empty() ? "" : mBoxes->Boxes()[0].text.toStdString());
        paneltest::ExpectSameView(downloaded, paneltest::ViewOf(*reloaded));
        EXPECT_EQ(SaveBytes(*reloaded).toStdString(), file.toStdString()) << "a second save writes the same file";
    }
}

// Undo across the open documents: a download rewrites its document as a
// whole, so only that document's history goes.
using CrossDocumentUndo = PanelTransferEndToEnd;

TEST_F(CrossDocumentUndo, APanelDownloadDropsOnlyItsOwnDocumentsHistory) {
    ASSERT_EQ(doc->Upload(), USBCommand_Success);
    std::unique_ptr<TPNC_2_8> other = MakePanel();
    auto copy = std::make_unique<TPNC_2_8>();
    {
        TUndoSuspension suspension;
        copy->Init(); // its home page
    }
    const QString otherName = other->GetFont(0)->GetName();
    Undo->Empty();
    other->GetFont(0)->SetName(QStringLiteral("Other's change"));
    MaintainUndo();
    copy->GetHomePage()->SetName(QStringLiteral("Copy's change"));
    MaintainUndo();

    Use(copy.get());
    ASSERT_EQ(copy->Download(), USBCommand_Success);
    Use(doc.get());
    ASSERT_TRUE(Undo->CanRevert()) << "the other document's change is still there to undo";
    for (int i = 0; i < Undo->Count(); ++i)
        EXPECT_EQ(Undo->GetChange(i)->AffectedModelObject()->Root(), other.get());
    Undo->Revert();
    EXPECT_EQ(other->GetFont(0)->GetName(), otherName);
    EXPECT_FALSE(Undo->CanRevert());
    EXPECT_TRUE(copy->NeedsSaving()) << "the download is a change that no undo takes back";

    // A download that fails leaves the document and its history as they were.
    const QString docName = doc->GetFont(0)->GetName();
    doc->GetFont(0)->SetName(QStringLiteral("Doc's change"));
    MaintainUndo();
    panel->Put(0x0001, 1, "xx");
    panel->Put(panelkit::kNamesObjectID, 8,
               panelkit::BuildNamesObject(
                   {{1, "Broken", TTouchPanelIRStream::StaticClass()->GetClassGUID(), QUuid::createUuid()}}));
    EXPECT_EQ(doc->Download(), USBCommand_Failure);
    ASSERT_TRUE(Undo->CanRevert());
    Undo->Revert();
    EXPECT_EQ(doc->GetFont(0)->GetName(), docName);
}

// A page holding a group of two buttons; the group deleted, then the page:
// both live on in their undo entries, and the group's buttons name the page
// as their owner. However those entries go (a file opened over the document,
// New, a download into it, closing it, the trim of the oldest groups), all
// of it is freed and nothing freed is touched (the sanitisers abort on a
// write into the freed page otherwise).
TEST_F(CrossDocumentUndo, ADeletedGroupAndItsDeletedPageAreFreedHoweverTheirEntriesGo) {
    ASSERT_EQ(doc->Upload(), USBCommand_Success);
    const auto makeTarget = [] {
        auto target = std::make_unique<TPNC_2_8>();
        {
            TUndoSuspension suspension;
            target->Init();
        }
        target->SetNeedsSaving(false);
        return target;
    };
    QByteArray file;
    {
        const auto other = makeTarget();
        other->GetHomePage()->SetNameField(QStringLiteral("Opened"));
        file = SaveBytes(*other);
    }
    const struct {
        const char* Name;
        std::function<void(std::unique_ptr<TPNC_2_8>& Target)> Free;
    } cases[] = {
        {"a file opened over the document", [&](auto& t) { LoadBytes(*t, file); }},
        {"New", [](auto& t) { t->Clear(); }},
        {"a download into the document",
         [&](auto& t) {
             Use(t.get());
             EXPECT_EQ(t->Download(), USBCommand_Success);
             Use(doc.get());
         }},
        {"the document closed", [](auto& t) { t.reset(); }},
        {"the trim of the oldest groups",
         [](auto& t) {
             for (int i = 0; i < 60; ++i) {
                 t->GetHomePage()->SetName(QStringLiteral("Renamed %1").arg(i));
                 MaintainUndo();
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Undo->Empty();
        Redo->Empty();
        auto target = makeTarget();
        const auto act = [](const std::function<void()>& Action) {
            Action();
            MaintainUndo();
        };
        const TDeletedGroupAndPage deleted = DeleteGroupAndItsPage(*target);
        ASSERT_TRUE(deleted.AllAlive()) << "the undo entries keep them";
        const TTouchPanelPage* page = deleted.Page.data();

        c.Free(target);
        EXPECT_TRUE(deleted.AllFreed());
        if (target) {
            for (TUndo* protocol : {Undo, Redo})
                for (int i = 0; i < protocol->Count(); ++i)
                    EXPECT_NE(protocol->GetChange(i)->AffectedModelObject(), page);
            // The document goes on working: an edit, its undo and its redo.
            const int macros = target->GetMacroCount();
            act([&] { target->AddNewMacro(); });
            Undo->Revert();
            EXPECT_EQ(target->GetMacroCount(), macros);
            Redo->Revert();
            EXPECT_EQ(target->GetMacroCount(), macros + 1);
        }
    }
    Undo->Empty();
    Redo->Empty();
}

TEST_F(PanelTransferEndToEnd, RefusedUploadsAndBadDownloadsSendOrChangeNothing) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TTouchPanel>()> make;
    };
    const Case cases[] = {
        {"more than the panel's memory",
         [] {
             // A display keypad's memory, filled by RS-232 commands of 64 KiB each.
             auto p = std::make_unique<TPND>();
             TUndoSuspension suspension;
             TTouchPanelDevice* device = p->AddNewDevice();
             TRS232Command big;
             big.SetData(QByteArray(0xFFFF, 'b'));
             for (uint32_t i = 0; i * 0xFFFF <= panelkit::kMemorySizeDisplayKeypad; ++i)
                 device->AddCommand(&big);
             EXPECT_GT(p->GetMemoryUsage(), 100);
             return p;
         }},
        {"an applet of a missing class", [this] { return MakePanel(); }},
        {"the applet program is missing",
         [this] {
             QFile::remove(GetCommonAppDataPath() + QStringLiteral("Applets/test.tpx"));
             return MakeUploadPanel();
         }},
        {"the applet program is larger than any program",
         [this] {
             QFile program(GetCommonAppDataPath() + QStringLiteral("Applets/test.tpx"));
             EXPECT_TRUE(program.open(QIODevice::WriteOnly) && program.resize(platform::MaxProgramFileSize + 1)); // sparse
             return MakeUploadPanel();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TTouchPanel> p = c.make();
        Use(p.get());
        mBoxes->Clear();
        EXPECT_EQ(p->Upload(), USBCommand_Failure);
        EXPECT_EQ(mBoxes->Boxes().size(), 1u);
        EXPECT_TRUE(panel->Requests().isEmpty());
        Use(doc.get());
    }
    // The last case: the box gives the limit.
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_TRUE(mBoxes->Boxes()[0].text.endsWith(QStringLiteral("the file is larger than 64 MB")))
        << mBoxes->Boxes()[0].text.toStdString();
    WriteProgram(mProgram);

    // A block that does not read: the document stays as it was.
    const QByteArray before = SaveBytes(*doc);
    panel->Put(0x0001, 1, "xx");
    panel->Put(panelkit::kNamesObjectID, 8,
               panelkit::BuildNamesObject(
                   {{1, "Broken", TTouchPanelIRStream::StaticClass()->GetClassGUID(), QUuid::createUuid()}}));
    mBoxes->Clear();
    EXPECT_EQ(doc->Download(), USBCommand_Failure);
    EXPECT_EQ(SaveBytes(*doc), before);
}

TEST_F(PanelTransferEndToEnd, CancelStopsTheUploadAndLossOrSilenceFailsWithoutHanging) {
    client->onProgress = [this](int position) {
        if (position == 2) doc->CancelTransfer();
    };
    EXPECT_EQ(doc->Upload(), USBCommand_Cancel);
    EXPECT_LE(panel->Requests().count(SimPanel::SendObject), 3);
    EXPECT_FALSE(panel->Has(panelkit::kNamesObjectID));
    client->onProgress = nullptr;
    // Once the link's reader waits on the empty pipe, all of it is in the event queue.
    ASSERT_TRUE(device->WaitUntilHostWaiting(0x82, 10000));
    platform::PumpEvents();

    {
        platform::ManualClock clock;
        const qsizetype asked = panel->Requests().size();
        platform::SetSleepHook([&](int ms) {
            const bool waiting = panel->Requests().size() > asked;
            clock.Advance(waiting ? 1000 : uint32_t(ms));
            if (!waiting) QThread::msleep(ms);
        });
        panel->SetSilent(true);
        EXPECT_EQ(doc->Upload(), USBCommand_Failure);
        platform::SetSleepHook({});
        panel->SetSilent(false);
    }

    panel->DisconnectAfter(200);
    EXPECT_EQ(doc->Upload(), USBCommand_Failure);
    EXPECT_FALSE(client->GetConnected());
}

TEST_F(PanelTransferEndToEnd, LearntCodeDownloadsAndExecutedCodeIsRemoved) {
    client->transferKeypad = nullptr; // not the document of the connected panel
    EXPECT_FALSE(doc->CanLearnIR());
    client->transferKeypad = doc.get();
    ASSERT_TRUE(doc->CanLearnIR());
    ASSERT_EQ(doc->SelectIRLearnMode(true), USBCommand_Success);
    std::unique_ptr<TIRStream> remote(MakeStream(nullptr, QStringLiteral("Remote"), 3));
    const QByteArray block = panelkit::IRTimingBlock(remote->Timing());
    const int id = panel->Learn(block);
    ASSERT_EQ(id, panelkit::kLearntFirstID);
    TTouchPanelIRStream* learnt = doc->DownloadStoredObject(uint16_t(id), 12, 2000);
    ASSERT_NE(learnt, nullptr);
    EXPECT_EQ(learnt->GetData().Bytes(), panel->Get(uint16_t(id)).data);
    EXPECT_TRUE(irtiming::Match(learnt->GetIRStream()->Timing(), remote->Timing()));
    EXPECT_EQ(doc->GetChildList(learnt), doc->GetChildList(doc->GetCommand(0))); // the document owns it
    EXPECT_EQ(doc->DownloadStoredObject(uint16_t(id), 13, 2000), nullptr);       // another type
    EXPECT_EQ(doc->DeleteStoredObject(uint16_t(id)), USBCommand_Success);
    EXPECT_FALSE(panel->Has(uint16_t(id)));
    EXPECT_EQ(doc->SelectIRLearnMode(false), USBCommand_Success);
    EXPECT_FALSE(panel->LearnMode());

    TTouchPanelIRStream* code = doc->AddNewIRStream(remote.get());
    EXPECT_EQ(doc->ExecuteCommand(code, 0, false), USBCommand_Success);
    EXPECT_EQ(doc->ExecuteCommand(code, 4, true), USBCommand_Success);
    ASSERT_EQ(panel->Executed().size(), 2);
    EXPECT_EQ(panel->Executed()[0], qMakePair(panelkit::kExecuteObjectID, uint16_t(0)));
    EXPECT_EQ(panel->Executed()[1].second, 4);
    EXPECT_EQ(panel->Get(panelkit::kExecuteObjectID).data, code->GetData().Bytes()); // kept
}

TEST_F(PanelTransferEndToEnd, FirmwareFileForTheModelRestartsThePanelAndVersionsAreChecked) {
    client->transferKeypad = doc.get();
    struct Case {
        panelkit::TFirmwareVersion version;
        uint8_t type;
        bool old, incompatible, otherType;
    };
    const Case cases[] = {
        {panelkit::kCurrentFirmwareColourKeypad, panelkit::kFirmwareTypeColourKeypad, false, false, false},
        {{2, 3}, panelkit::kFirmwareTypeColourKeypadV2, true, false, false},
        {{1, 9}, panelkit::kFirmwareTypeColourKeypad, true, true, false},
        {panelkit::kCurrentFirmwareColourKeypad, panelkit::kFirmwareTypeDisplayKeypad, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.Code());
        panel->SetFirmware(c.version.major, c.version.minor, c.type);
        doc->Connect();
        EXPECT_EQ(doc->IsFirmwareOld(), c.old);
        EXPECT_EQ(doc->IsFirmwardIncompatible(), c.incompatible);
        EXPECT_EQ(doc->IsIncompatible(), c.otherType);
    }

    QTemporaryDir dir;
    const QString wrong = dir.filePath(QStringLiteral("pnd.fw"));
    const QString right = dir.filePath(QStringLiteral("pnc.fw"));
    QFile w(wrong), r(right);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly) && r.open(QIODevice::WriteOnly));
    w.write(QByteArray("\x3D\x96\x5A\xA5", 4) + QByteArray(5000, 'f'));
    r.write(QByteArray("\x28\x96\x5A\xA5", 4) + QByteArray(5000, 'f'));
    w.close();
    r.close();
    const qsizetype before = panel->Requests().size();
    EXPECT_EQ(doc->FirmwareUpload(wrong), USBCommand_Failure);
    EXPECT_EQ(panel->Requests().size(), before);
    EXPECT_EQ(doc->FirmwareUpload(right), USBCommand_Success);
    ASSERT_TRUE(WaitFor([&] { return panel->Restarted(); }));
    EXPECT_EQ(panel->FirmwareImage().size(), 5004);
}

// ---- uploads that stop halfway

class InterruptedUpload : public PanelTransferEndToEnd {
protected:
    // A new panel on the bus, with an empty store.
    void Replug() {
        client.reset();
        bus.Unplug(device);
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        device = peers::MakeWinUsbDevice(TavexPNC);
        panel = std::make_unique<SimPanel>(device, SimPanel::Kind::ColourKeypad);
        bus.Plug(device);
        client = std::make_unique<paneltest::PanelLinkClient>([](TCommsDeviceType type) {
            return type == TavexPNC ? TPNC_2_8::StaticClass() : TPND::StaticClass();
        });
        ASSERT_TRUE(client->GetConnected());
    }
    QString LastBox() const { return mBoxes->Boxes().empty() ? QString() : mBoxes->Boxes().back().text; }
};

TEST_F(InterruptedUpload, APanelCutOffHalfwayNeverHoldsTheOldNamesBesideTheNewObjects) {
    // B: the same objects under other names, so that the names objects differ.
    std::unique_ptr<TPNC_2_8> b = MakeUploadPanel();
    {
        TUndoSuspension suspension;
        b->ForEachStoredObject([](TTouchPanelStoredObject* o) { o->SetNameField(QStringLiteral("B ") + o->GetName()); });
    }
    const int steps = int(Objects(*b).size()) + 1 + 1 + 1; // the names out, objects, the program, the names in
    const struct {
        const char* what;
        int cutAt; // the progress position after which the next object sent is cut off
    } cases[] = {
        {"the first object", 1},
        {"the ninth object", 9},
        {"the program", steps - 2},
        {"the names object", steps - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Replug();
        Use(doc.get());
        ASSERT_EQ(doc->Upload(), USBCommand_Success);
        ASSERT_TRUE(panel->Get(panelkit::kNamesObjectID).data.contains("\tBody\t"));

        Use(b.get());
        bool armed = false, namesBesideNew = false;
        int last = -1;
        client->onProgress = [&](int position) {
            last = position;
            if (position >= 1 && panel->Has(panelkit::kNamesObjectID)) namesBesideNew = true;
            if (!armed && position == c.cutAt) {
                armed = true;
                panel->DisconnectAfter(1);
            }
        };
        mBoxes->Clear();
        EXPECT_EQ(b->Upload(), USBCommand_Failure);
        client->onProgress = nullptr;
        EXPECT_TRUE(armed);
        EXPECT_EQ(last, c.cutAt);
        EXPECT_FALSE(namesBesideNew);
        EXPECT_FALSE(panel->Has(panelkit::kNamesObjectID));
        // The link's own reports of the loss go to the status bar: the upload alone tells, once.
        QStringList told;
        for (const auto& box : mBoxes->Boxes()) told << box.caption + QStringLiteral(": ") + box.text;
        EXPECT_EQ(told, QStringList{QStringLiteral("Upload: Upload failed: the panel was disconnected (device "
                                                   "removed).\r\n\r\nThe panel holds an incomplete configuration "
                                                   "and must be uploaded again.")});
    }

    // What such a panel holds downloads as nothing: the open document stays.
    Replug();
    panel->Put(0x0001, 11, "a font without its name");
    Use(doc.get());
    const QByteArray before = SaveBytes(*doc);
    mBoxes->Clear();
    EXPECT_EQ(doc->Download(), USBCommand_Failure);
    EXPECT_EQ(LastBox(), QStringLiteral("Download failed: the panel holds an incomplete configuration and must be "
                                        "uploaded again."));
    EXPECT_EQ(SaveBytes(*doc), before);

    // Uploaded again, the panel holds B whole.
    Replug();
    Use(b.get());
    ASSERT_EQ(b->Upload(), USBCommand_Success);
    EXPECT_TRUE(panel->Get(panelkit::kNamesObjectID).data.contains("\tB Body\t"));
    Use(doc.get());
}

// The first change an upload makes is the delete of the names object: a
// panel that refused it, or never had it, holds its configuration whole; one
// that carried it out without an answer holds an incomplete one; one that
// went away cannot tell.
TEST_F(InterruptedUpload, AStopAtTheNamesObjectsDeleteTellsWhatThePanelHolds) {
    enum Left { Whole, Incomplete, Unknown };
    const struct {
        const char* what;
        std::function<void()> fault;
        const char* told;
        Left left;
        bool silent; // no answer comes: the reply time limit is skipped
    } cases[] = {
        {"refused with an error status", [this] { panel->FailNextWith(9); },
         "Upload failed: the panel reports error 9 (Unknown error 9).", Whole, false},
        {"lost on its way", [this] { panel->DropNextRequest(); },
         "Upload failed: no reply from the panel within 3 s.", Whole, true},
        {"carried out, the answer lost", [this] { panel->LoseNextStatus(); },
         "Upload failed: no reply from the panel within 3 s.\r\n\r\nThe panel holds an incomplete configuration "
         "and must be uploaded again.",
         Incomplete, true},
        {"the panel gone before it answers", [this] { bus.Unplug(device); },
         "Upload failed: the panel was disconnected (device removed).\r\n\r\nThe panel may hold an incomplete "
         "configuration; upload it again to be sure.",
         Unknown, false},
    };
    std::unique_ptr<TPNC_2_8> b = MakeUploadPanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Replug();
        Use(doc.get());
        ASSERT_EQ(doc->Upload(), USBCommand_Success);
        const QList<uint16_t> before = panel->IDs();
        const qsizetype sent = panel->Requests().count(SimPanel::SendObject);

        Use(b.get());
        mBoxes->Clear();
        qsizetype asked = -1;
        {
            // Once the panel has the faulty request and will not answer, the
            // clock skips the reply time limit once, so no case waits it out;
            // an answer that comes is waited for in real time, however slowly
            // the panel's thread runs.
            platform::ManualClock clock;
            uint32_t skip = c.silent ? panelkit::kReplyInactivityMs : 0;
            platform::SetSleepHook([&](int ms) {
                if (asked >= 0 && skip > 0 && panel->Requests().size() > asked) {
                    clock.Advance(1000);
                    skip -= std::min<uint32_t>(skip, 1000);
                    return;
                }
                clock.Advance(uint32_t(ms));
                QThread::msleep(ms);
            });
            client->onProgress = [&](int position) {
                if (position != 0 || asked >= 0) return;
                asked = panel->Requests().size();
                c.fault();
            };
            EXPECT_EQ(b->Upload(), USBCommand_Failure);
            client->onProgress = nullptr;
            platform::SetSleepHook({});
        }
        ASSERT_GE(asked, 0);
        ASSERT_EQ(mBoxes->Boxes().size(), 1u);
        EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Upload"));
        EXPECT_EQ(mBoxes->Boxes()[0].text.toStdString(), c.told);
        if (c.left == Unknown) continue;
        EXPECT_EQ(panel->Requests().count(SimPanel::SendObject), sent) << "no object of the second configuration";
        EXPECT_EQ(panel->Has(panelkit::kNamesObjectID), c.left == Whole);

        // What the panel holds comes back from a download: the old configuration whole, or a refusal.
        auto copy = std::make_unique<TPNC_2_8>();
        Use(copy.get());
        mBoxes->Clear();
        if (c.left == Incomplete) {
            EXPECT_EQ(copy->Download(), USBCommand_Failure);
            EXPECT_EQ(LastBox(), QStringLiteral("Download failed: the panel holds an incomplete configuration and "
                                                "must be uploaded again."));
            continue;
        }
        EXPECT_EQ(panel->IDs(), before);
        ASSERT_EQ(copy->Download(), USBCommand_Success) << LastBox().toStdString();
        EXPECT_TRUE(mBoxes->Boxes().empty()) << LastBox().toStdString();
        const QList<TTouchPanelStoredObject*> objects = Objects(*doc);
        ASSERT_EQ(Objects(*copy).size(), objects.size());
        for (TTouchPanelStoredObject* o : objects) {
            SCOPED_TRACE(o->GetName().toStdString());
            TTouchPanelStoredObject* r = copy->GetObjectByID(o->GetObjectID());
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->GetGUID(), o->GetGUID());
            EXPECT_EQ(r->GetName(), o->GetName());
            EXPECT_EQ(r->GetData().Bytes(), o->GetData().Bytes());
        }
    }
    Use(doc.get());
}

TEST_F(InterruptedUpload, FailuresTellThePanelsReason) {
    // Memory full: the panel refuses an object part way through the upload.
    panel->SetCapacity(1000);
    mBoxes->Clear();
    EXPECT_EQ(doc->Upload(), USBCommand_Failure);
    EXPECT_FALSE(panel->Has(panelkit::kNamesObjectID));
    EXPECT_EQ(LastBox(), QStringLiteral("Upload failed: the panel reports error 2 (Memory error: the panel's memory is "
                                        "full).\r\n\r\nThe panel holds an incomplete configuration and must be "
                                        "uploaded again."));
    panel->SetCapacity(panelkit::kMemorySizeColourKeypad);

    // A panel that answers the listing with an error: nothing was changed.
    panel->FailNextWith(9);
    mBoxes->Clear();
    EXPECT_EQ(doc->Upload(), USBCommand_Failure);
    EXPECT_EQ(LastBox(), QStringLiteral("Upload failed: the panel reports error 9 (Unknown error 9)."));

    // Silence while the objects are listed for a download.
    {
        platform::ManualClock clock;
        const qsizetype asked = panel->Requests().size();
        platform::SetSleepHook([&](int ms) {
            const bool waiting = panel->Requests().size() > asked;
            clock.Advance(waiting ? 1000 : uint32_t(ms));
            if (!waiting) QThread::msleep(ms);
        });
        panel->SetSilent(true);
        mBoxes->Clear();
        EXPECT_EQ(doc->Download(), USBCommand_Failure);
        platform::SetSleepHook({});
        panel->SetSilent(false);
    }
    EXPECT_EQ(LastBox(), QStringLiteral("Download failed: no reply from the panel within 3 s."));

    // A firmware the panel refuses.
    QTemporaryDir dir;
    QFile firmware(dir.filePath(QStringLiteral("pnc.fw")));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray("\x28\x96\x5A\xA5", 4) + QByteArray(3000, 'f'));
    firmware.close();
    panel->FailNextWith(SimPanel::CommsError);
    mBoxes->Clear();
    EXPECT_EQ(doc->FirmwareUpload(firmware.fileName()), USBCommand_Failure);
    EXPECT_EQ(LastBox(), QStringLiteral("Firmware upload failed: the panel reports error 1 (Communications error)."));
    EXPECT_FALSE(panel->Restarted());

    // Cancelled before anything went: the panel is as it was, nothing to tell.
    client->onProgress = [this](int) { doc->CancelTransfer(); };
    mBoxes->Clear();
    EXPECT_EQ(doc->Upload(), USBCommand_Cancel);
    client->onProgress = nullptr;
    EXPECT_TRUE(mBoxes->Boxes().empty()) << LastBox().toStdString();
}

// ---- command wrappers

using PanelCommands = PanelTransferEndToEnd;

TEST_F(PanelCommands, DocumentWrapsItsOwnCopyAndFollowsTheLibrary) {
    TPNC_2_8 p;
    std::unique_ptr<TIRStream> library(MakeStream(nullptr, QStringLiteral("Volume up"), 5));
    {
        TUndoSuspension suspension;
        library->SetCategory(QStringLiteral("Amplifier\r\nVolume"));
    }
    TTouchPanelCommandWrapper* w = p.AddCommandObject(library.get(), false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(p.AddCommandObject(library.get(), false), w); // reused
    EXPECT_NE(w->GetCommand(), library.get());              // its own copy
    EXPECT_EQ(w->GetCommand()->GetGUID(), library->GetGUID());
    EXPECT_EQ(w->GetName(), QStringLiteral("Volume up"));
    EXPECT_EQ(w->GetCategory(), QStringLiteral("Amplifier\r\nVolume"));
    TTouchPanelDevice* amp = p.AddNewDevice();
    w->SetDevice(amp);
    TTouchPanelCommandWrapper* free = p.AddCommandObject(library.get(), false);
    EXPECT_NE(free, w); // a wrapper that names a device is not reused
    EXPECT_EQ(p.GetCommandCount(), 2);

    // A change of the library command reaches every wrapper of it; NoGUID reaches none.
    {
        TUndoSuspension suspension;
        library->SetRepeats(3);
    }
    p.ExternalInstanceChange(library.get());
    EXPECT_EQ(qobject_cast<TIRStream*>(w->GetCommand())->GetRepeats(), 3);
    EXPECT_EQ(qobject_cast<TIRStream*>(free->GetCommand())->GetRepeats(), 3);
    std::unique_ptr<TIRStream> anonymous(MakeStream(nullptr, QStringLiteral("Anonymous"), 6));
    anonymous->SetGUID(NoGUID);
    TTouchPanelCommandWrapper* a = p.AddCommandObject(anonymous.get(), false);
    EXPECT_NE(p.AddCommandObject(anonymous.get(), false), a); // nothing to know it by
    {
        TUndoSuspension suspension;
        anonymous->SetRepeats(1);
    }
    p.ExternalInstanceChange(anonymous.get());
    EXPECT_EQ(qobject_cast<TIRStream*>(a->GetCommand())->GetRepeats(), 2); // as it was copied
    EXPECT_EQ(p.GetReferenceCount(amp), 1);

    // The configuration file keeps the wrappers, their commands and device links.
    TPNC_2_8 loaded;
    LoadBytes(loaded, SaveBytes(p));
    ASSERT_EQ(loaded.GetCommandCount(), p.GetCommandCount());
    auto* lw = qobject_cast<TTouchPanelIRStream*>(loaded.GetCommand(0));
    ASSERT_NE(lw, nullptr);
    EXPECT_TRUE(
        irtiming::Match(lw->GetIRStream()->Timing(), qobject_cast<TIRStream*>(w->GetCommand())->Timing()));
    ASSERT_TRUE(lw->GetDevice());
    EXPECT_EQ(lw->GetDevice()->GetGUID(), amp->GetGUID());
    EXPECT_EQ(lw->GetData().Bytes(), w->GetData().Bytes());
}

TEST_F(PanelCommands, DevicesListTheWrappersThatNameThemAndBlocksReadBack) {
    TPNC_2_8 p;
    TModel model;
    TCommandObject* kinds[] = {model.AddNewCommandObject(TIRStream::StaticClass()),
                               model.AddNewCommandObject(TRS232Command::StaticClass()),
                               model.AddNewCommandObject(TIPCommand::StaticClass())};
    {
        TUndoSuspension suspension;
        auto* serial = qobject_cast<TRS232Command*>(kinds[1]);
        serial->SetNameField(QStringLiteral("Input 2"));
        serial->SetBaudRate(19200);
        serial->SetParity(parity_even);
        serial->SetData(QByteArray("IN2\r", 4));
        auto* ip = qobject_cast<TIPCommand*>(kinds[2]);
        ip->SetNameField(QStringLiteral("Play"));
        ip->SetIPProtocol(UDP_IP);
        ip->SetPort(4001);
        ip->SetData("play\n");
    }
    TTouchPanelDevice* player = p.AddNewDevice();
    player->AddModel(&model);
    ASSERT_EQ(player->GetCommandCount(), 3);
    EXPECT_NE(qobject_cast<TTouchPanelIRStream*>(player->GetCommand(0)), nullptr);
    EXPECT_NE(qobject_cast<TTouchPanelRS232Command*>(player->GetCommand(1)), nullptr);
    EXPECT_NE(qobject_cast<TTouchPanelIPCommand*>(player->GetCommand(2)), nullptr);
    EXPECT_EQ(player->GetCommand(3), nullptr);

    // A wrapper of the document, or of another one, joins the device.
    std::unique_ptr<TIRStream> extra(MakeStream(nullptr, QStringLiteral("Extra"), 4));
    TTouchPanelCommandWrapper* free = p.AddCommandObject(extra.get(), false);
    EXPECT_EQ(player->AddCommand(free), free);
    TPNC_2_8 other;
    TTouchPanelCommandWrapper* foreign = other.AddNewCommand(kinds[0]);
    TTouchPanelCommandWrapper* local = player->AddCommand(foreign);
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local, foreign);
    EXPECT_EQ(player->GetCommandCount(), 5);
    TTouchPanelDevice* amp = p.AddNewDevice();
    EXPECT_EQ(amp->GetCommandCount(), 0);

    // The RS-232 and IP blocks read back with their device.
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        TTouchPanelCommandWrapper* w = player->GetCommand(i);
        auto* back = qobject_cast<TTouchPanelCommandWrapper*>(BlockRoundTrip(p, w));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetData().Bytes(), w->GetData().Bytes());
        EXPECT_EQ(back->GetDevice().Get(), player);
        EXPECT_TRUE(back->GetCommand()->Match(w->GetCommand()));
    }
    EXPECT_EQ(player->GetCommandCount(), 7);
}
