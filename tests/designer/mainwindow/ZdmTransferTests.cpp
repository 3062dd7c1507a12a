// The designer's transfer road: the device each configuration type needs,
// the firmware questions, the results, the lock of the user interface (also
// when the transfer raises), Download's type switch, connection re-checks
// and window closing during a transfer, and a panel configuration moved to
// the simulated panel, with a console that stays quiet unless asked; the
// object manager on the simulated panel.
#include "designer/seams/DesignerWindows.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "model/IRStream.h"
#include "model/Utils.h"
#include "panelkit/widgets/TPTestFrm.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/peers/SimKeypadBus.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/MessageCapture.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTreeWidget>
#include <QTimer>
#include <mutex>
#include <stdexcept>

using zdmtest::Settle;
using zdmtest::ShellScope;
using zdmtest::StartMain;
using zdmtest::StatusText;
using zdmtest::TLinkMain;

namespace {

// What the documents of the test designers did and are to do.
struct TSpyState {
    int uploads = 0, verifies = 0, downloads = 0;
    TUSBCommandResult result = USBCommand_Success;
    bool raise = false;
    bool firmwareOld = false, firmwareIncompatible = false;
    std::function<void()> during;
};
TSpyState gSpy;

// A document of class Base whose transfers only record and answer.
template <class Base> class TSpyDocument : public Base {
public:
    explicit TSpyDocument(TZDMObject* Owner = nullptr) : Base(Owner) {}
    TUSBCommandResult Upload() override { return Run(gSpy.uploads); }
    TUSBCommandResult Verify() override { return Run(gSpy.verifies); }
    TUSBCommandResult Download() override { return Run(gSpy.downloads); }
    bool IsFirmwareOld() override { return gSpy.firmwareOld; }
    bool IsFirmwardIncompatible() override { return gSpy.firmwareIncompatible; }
    bool IsIncompatible() override { return false; }
    void Connect() override {}
    void Disconnect() override {}
    int GetMemoryUsage() override { return -1; }
    bool GetEmpty() const override { return true; }

private:
    TUSBCommandResult Run(int& count) {
        ++count;
        if (gSpy.during) gSpy.during();
        if (gSpy.raise) throw std::runtime_error("transfer broke");
        return gSpy.result;
    }
};

class TSpyDesigner : public QWidget, public IKeypadDesigner {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner)
public:
    TSpyDesigner(TKeypadDevice* keypad, QWidget* owner) : QWidget(owner), mKeypad(keypad) {}
    TKeypadDevice* GetKeypad() override { return mKeypad.get(); }
    TZDMObject* GetSelectedObject() override { return nullptr; }
    void SelectObject(TZDMObject*) override {}
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    bool CanAddCommand(TCommandObject*) override { return false; }

private:
    std::unique_ptr<TKeypadDevice> mKeypad;
};

template <class Base> void RegisterSpy() {
    zdm::RegisterDesignerWindowClass(Base::StaticClass(), [](QWidget* owner) -> QWidget* {
        return new TSpyDesigner(new TSpyDocument<Base>, owner);
    });
}

TKeypadDeviceClass ClassNamed(const char* name) { return zdm::FindKeypadClass(QString::fromLatin1(name)); }

QString ClassNameOf(zdm::TfrmMain* main) {
    return main->GetKeypadDeviceClass() ? main->GetKeypadDeviceClass()->GetClassName() : QString();
}

// Every menu item and control of the window that is enabled of itself.
QList<QObject*> EnabledControls(zdm::TfrmMain* main) {
    QList<QObject*> result;
    for (QAction* a : main->menuBar()->actions())
        if (a->isEnabled()) result << a;
    for (QWidget* w : main->findChildren<QWidget*>())
        if (!w->isWindow() && !w->testAttribute(Qt::WA_ForceDisabled)) result << w;
    return result;
}

class ZdmTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        gSpy = TSpyState();
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
    }
    void TearDown() override {
        delete main;
        platform::SetFileDialogAnswerer({});
        for (TKeypadDeviceClass c : spied)
            zdm::UnregisterDesignerWindowClass(c);
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
        platform::PumpEvents();
        gSpy = TSpyState();
    }
    // Test designers for every configuration type, then the window.
    void StartWithSpies() {
        RegisterSpy<tPNB>();
        RegisterSpy<TPNC_2_8>();
        RegisterSpy<TPND>();
        RegisterSpy<TAmpWebApp>();
        RegisterSpy<TVX_620MV_GUI>();
        spied = {tPNB::StaticClass(), TPNC_2_8::StaticClass(), TPND::StaticClass(), TAmpWebApp::StaticClass(),
                 TVX_620MV_GUI::StaticClass()};
        main = StartMain<TLinkMain>();
    }
    std::shared_ptr<peers::SimUsbDevice> Plug(TCommsDeviceType type) {
        auto device = peers::MakeWinUsbDevice(type);
        scope.bus.Plug(device);
        EXPECT_TRUE(testsupport::WaitFor([&] { return main->GetConnected(); }));
        Settle();
        return device;
    }
    void Unplug(const std::shared_ptr<peers::SimUsbDevice>& device) {
        scope.bus.Unplug(device);
        EXPECT_TRUE(testsupport::WaitFor([&] { return !main->GetConnected(); }));
        Settle();
    }

    ShellScope scope;
    TLinkMain* main = nullptr;
    QList<TKeypadDeviceClass> spied;
};

TEST_F(ZdmTransfer, WrongDeviceIsRefusedWithTheTypesOwnText) {
    StartWithSpies();
    struct Case {
        const char* className;
        TCommsDeviceType device;
        const char* text;
    } cases[] = {
        {"tPNB", TavexPNC, "A VX-PNB or PAD-6.2 must be connected for this type of configuration."},
        {"TPNC_2_8", TavexPND, "A VX-PNC must be connected for this type of configuration."},
        {"TPND", TavexPNC, "A VX-PND must be connected for this type of configuration."},
        {"TAmpWebApp", TavexPND, "A VX-620MV or VX-310M must be connected for this type of configuration."},
        {"TVX_620MV_GUI", TavexPNC, "A 740M-DA or VX-620MV must be connected for this type of configuration."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        auto device = Plug(c.device);
        main->SetKeypadDeviceClass(ClassNamed(c.className));
        scope.answers.Clear();
        main->Upload();
        main->Verify();
        ASSERT_EQ(scope.answers.Boxes().size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(scope.answers.Boxes()[size_t(i)].text, QString::fromLatin1(c.text));
            EXPECT_EQ(scope.answers.Boxes()[size_t(i)].icon, platform::MsgIcon::Warning);
        }
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Upload"));
        EXPECT_EQ(scope.answers.Boxes()[1].caption, QStringLiteral("Verify"));
        EXPECT_EQ(gSpy.uploads + gSpy.verifies, 0);
        Unplug(device);
    }
    // Without any device every type is refused; a 620MV, which keeps the
    // amplifier display's type, takes that type's upload.
    ASSERT_FALSE(main->GetConnected());
    main->SetKeypadDeviceClass(TVX_620MV_GUI::StaticClass());
    scope.answers.Clear();
    main->Upload();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text,
              QStringLiteral("A 740M-DA or VX-620MV must be connected for this type of configuration."));
    EXPECT_EQ(gSpy.uploads, 0);
    auto amplifier = Plug(TavexAmp_620MV);
    main->SetKeypadDeviceClass(TVX_620MV_GUI::StaticClass());
    scope.answers.Clear();
    main->Upload();
    EXPECT_EQ(gSpy.uploads, 1);
    EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

// A keypad bus holds button keypads (whatever the low nibble of their kind
// byte 0x1k): a display-keypad configuration does not travel over it, and a
// button-keypad configuration needs a keypad that answered, not the
// interface alone (also where the link comes to the interface from a colour
// keypad, whose number the connection named).
TEST_F(ZdmTransfer, OnAKeypadBusOnlyAButtonKeypadConfigurationTravelsAndOnlyToAKeypad) {
    StartWithSpies();
    const peers::SimKeypad example{300, 2}; // kind byte 0x12
    const peers::SimKeypad other{4097, 1};  // 0x11
    struct Case {
        const char* className;
        std::vector<peers::SimKeypad> keypads;
        const char* text;
        bool besidePanel = false;
    } cases[] = {
        {"TPND", {example, other}, "A VX-PND must be connected for this type of configuration."},
        {"TPND", {example}, "A VX-PND must be connected for this type of configuration."},
        {"tPNB", {}, "A VX-PNB or PAD-6.2 must be connected for this type of configuration."},
        {"tPNB", {}, "A VX-PNB or PAD-6.2 must be connected for this type of configuration.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className + std::to_string(c.keypads.size()) + (c.besidePanel ? " beside a panel" : ""));
        std::shared_ptr<peers::SimUsbDevice> panel;
        if (c.besidePanel) {
            panel = Plug(TavexPNC);
            ASSERT_EQ(main->GetSerialNumber(), 1);
        }
        peers::SimKeypadBus bus;
        for (const peers::SimKeypad& k : c.keypads)
            bus.AddKeypad(k);
        ASSERT_TRUE(bus.Plug());
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetConnected(); }));
        if (!c.keypads.empty())
            ASSERT_TRUE(testsupport::WaitFor([&] {
                return StatusText(main) == QStringLiteral("Keypad #%1 connected.").arg(c.keypads.back().serial);
            }));
        Settle();
        main->SetKeypadDeviceClass(ClassNamed(c.className));
        scope.answers.Clear();
        main->Upload();
        main->Verify();
        if (c.className == std::string("tPNB")) main->Download();
        const QStringList captions = c.className == std::string("tPNB")
                                         ? QStringList{QStringLiteral("Upload"), QStringLiteral("Verify"),
                                                       QStringLiteral("Download")}
                                         : QStringList{QStringLiteral("Upload"), QStringLiteral("Verify")};
        ASSERT_EQ(scope.answers.Boxes().size(), size_t(captions.size()));
        for (size_t i = 0; i < scope.answers.Boxes().size(); ++i) {
            EXPECT_EQ(scope.answers.Boxes()[i].caption, captions[int(i)]);
            EXPECT_EQ(scope.answers.Boxes()[i].text, QString::fromLatin1(c.text));
        }
        EXPECT_EQ(gSpy.uploads + gSpy.verifies + gSpy.downloads, 0);
        EXPECT_EQ(ClassNameOf(main), QString::fromLatin1(c.className));
        bus.Unplug();
        if (panel) scope.bus.Unplug(panel);
        ASSERT_TRUE(testsupport::WaitFor([&] { return !main->GetConnected(); }));
        Settle();
    }
}

TEST_F(ZdmTransfer, FirmwareQuestionsDecideBetweenUploadAndUpdate) {
    StartWithSpies();
    auto device = Plug(TavexAmp_620MV);
    main->SetKeypadDeviceClass(TVX_620MV_GUI::StaticClass());
    QList<platform::FileDialogRequest> dialogs;
    QString chosenFile;
    platform::SetFileDialogAnswerer([&](const platform::FileDialogRequest& r) {
        dialogs << r;
        return chosenFile.isEmpty() ? QStringList() : QStringList{chosenFile};
    });
    const char* const mustUpdate = "Nothing uploaded: the keypad's firmware must be updated first";
    const char* const updateCancelled = "Nothing uploaded: the firmware update was cancelled";
    struct Case {
        const char* name;
        bool old, incompatible;
        unsigned answer;
        // The firmware file the dialog gives; none is its Cancel.
        const char* file;
        const char* question;
        int uploads, dialogs;
        // What the status says after, where nothing was uploaded.
        const char* told;
    } cases[] = {
        {"old, No", true, false, platform::MB_NO, nullptr,
         "The firmware should be updated. Would you like to do this now?", 1, 0, nullptr},
        {"old, Yes, Cancel", true, false, platform::MB_YES, nullptr,
         "The firmware should be updated. Would you like to do this now?", 0, 1, updateCancelled},
        {"incompatible, No", false, true, platform::MB_NO, nullptr,
         "The firmware must be updated before uploading. Would you like to do this now?", 0, 0, mustUpdate},
        {"incompatible, Yes, Cancel", false, true, platform::MB_YES, nullptr,
         "The firmware must be updated before uploading. Would you like to do this now?", 0, 1, updateCancelled},
        // Control: a file chosen is no cancel; the update goes its own way.
        {"incompatible, Yes, a file", false, true, platform::MB_YES, "no-such-firmware.fw",
         "The firmware must be updated before uploading. Would you like to do this now?", 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSpy.uploads = 0;
        gSpy.firmwareOld = c.old;
        gSpy.firmwareIncompatible = c.incompatible;
        dialogs.clear();
        chosenFile = c.file ? QString::fromLatin1(c.file) : QString();
        // An earlier attempt's word, which no later one may leave standing.
        main->ShowStatus(QStringLiteral("Firmware upload failed"));
        scope.answers.Clear();
        scope.answers.QueueAnswer(c.answer);
        main->Upload();
        // The control's file is none: the update's reading of it says so.
        ASSERT_EQ(scope.answers.Boxes().size(), c.file ? 2u : 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].text, QString::fromLatin1(c.question));
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Firmware Update"));
        EXPECT_EQ(scope.answers.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
        EXPECT_EQ(gSpy.uploads, c.uploads);
        // No to an update the upload needs, or Cancel in its file dialog,
        // says why nothing went.
        if (c.told)
            EXPECT_EQ(StatusText(main), QString::fromLatin1(c.told));
        else
            EXPECT_NE(StatusText(main), QString::fromLatin1(updateCancelled));
        ASSERT_EQ(dialogs.size(), c.dialogs);
        if (c.dialogs) {
            EXPECT_EQ(dialogs[0].title, QStringLiteral("Select firmware file"));
            EXPECT_EQ(dialogs[0].filter, QStringLiteral("Firmware|*.fw|All files|*.*"));
            EXPECT_EQ(dialogs[0].initialDir, GetFirmwarePath());
        }
    }
}

TEST_F(ZdmTransfer, FirmwareActionAsksTheDocumentBeforeSwitchingToTheKeypadsType) {
    StartWithSpies();
    auto device = Plug(TavexPNC);
    int dialogs = 0;
    platform::SetFileDialogAnswerer([&](const platform::FileDialogRequest&) {
        ++dialogs;
        return QStringList();
    });
    struct Case {
        const char* name;
        unsigned saveAnswer;
        const char* className;
        int dialogs;
    } cases[] = {
        {"save question cancelled", platform::MB_CANCEL, "tPNB", 0},
        {"changes dropped", platform::MB_NO, "TPNC_2_8", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->SetKeypadDeviceClass(tPNB::StaticClass());
        main->GetCurrentKeypad()->SetNeedsSaving(true);
        dialogs = 0;
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_OK);
        scope.answers.QueueAnswer(c.saveAnswer);
        main->ActionFirmwareUpdateExecute();
        ASSERT_EQ(scope.answers.Boxes().size(), 2u);
        EXPECT_EQ(scope.answers.Boxes()[0].text,
                  QStringLiteral("Changing configuration type to support connected keypad."));
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Firmware Update"));
        EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Information);
        EXPECT_EQ(scope.answers.Boxes()[1].caption, QStringLiteral("Save"));
        EXPECT_EQ(ClassNameOf(main), QString::fromLatin1(c.className));
        EXPECT_EQ(dialogs, c.dialogs);
    }
    Unplug(device);
}

TEST_F(ZdmTransfer, ResultsAndRaisedErrorsLeaveTheWindowUnlocked) {
    StartWithSpies();
    auto device = Plug(TavexAmp_620MV);
    main->SetKeypadDeviceClass(TVX_620MV_GUI::StaticClass());
    const QList<QObject*> enabled = EnabledControls(main);
    bool lockedMeanwhile = false;
    gSpy.during = [&] {
        lockedMeanwhile = main->CommsInProgress() && main->ProgressBar->isVisible() &&
                          main->btnCommsCancel->isVisible() && main->btnCommsCancel->isEnabled() &&
                          !main->menuBar()->actions().front()->isEnabled() &&
                          !main->CurrentDesigner()->GetForm()->isEnabled();
    };
    struct Case {
        TUSBCommandResult result;
        const char* upload;
        const char* verify;
    } cases[] = {
        {USBCommand_Success, "Upload complete", "Verify complete"},
        {USBCommand_Failure, "Upload failed", "Verify failed"},
        {USBCommand_Cancel, "Upload cancelled", "Verify cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upload);
        gSpy.result = c.result;
        lockedMeanwhile = false;
        main->Upload();
        EXPECT_TRUE(lockedMeanwhile);
        EXPECT_EQ(StatusText(main), QString::fromLatin1(c.upload));
        main->Verify();
        EXPECT_EQ(StatusText(main), QString::fromLatin1(c.verify));
        EXPECT_EQ(EnabledControls(main), enabled);
    }
    // A transfer that raises still unlocks everything the lock disabled.
    gSpy.raise = true;
    EXPECT_THROW(main->Upload(), std::runtime_error);
    EXPECT_TRUE(lockedMeanwhile);
    EXPECT_FALSE(main->CommsInProgress());
    EXPECT_FALSE(main->ProgressBar->isVisible());
    EXPECT_EQ(EnabledControls(main), enabled);
    EXPECT_TRUE(main->CurrentDesigner()->GetForm()->isEnabled());
    EXPECT_TRUE(main->AutoSaveTimer->isActive());
}

TEST_F(ZdmTransfer, DownloadSwitchesToTheDevicesTypeAfterTheQuestions) {
    StartWithSpies();
    auto device = Plug(TavexPND);
    main->SetKeypadDeviceClass(tPNB::StaticClass());
    main->GetCurrentKeypad()->SetNeedsSaving(true);
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_YES); // continue
    scope.answers.QueueAnswer(platform::MB_NO);  // do not save
    main->ActionDownloadExecute();
    ASSERT_EQ(scope.answers.Boxes().size(), 2u);
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Download"));
    // Its lines break between paragraphs only; the box wraps the sentences.
    const QStringList paragraphs = scope.answers.Boxes()[0].text.split(QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs[0], QStringLiteral("Please note that downloading a project from a keypad should only be used "
                                            "as a last resort if the original project file is not available. "
                                            "Depending on the type of project, some settings may not be restored, "
                                            "image quality may be reduced, etc."));
    EXPECT_EQ(paragraphs[1], QStringLiteral("Would you like to continue?"));
    EXPECT_EQ(ClassNameOf(main), QStringLiteral("TPND"));
    EXPECT_EQ(gSpy.downloads, 1);
    EXPECT_EQ(StatusText(main), QStringLiteral("Download complete"));
    EXPECT_EQ(main->AutoSaveTimer->interval(), 1);

    // Answering No to the warning does nothing.
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_NO);
    main->ActionDownloadExecute();
    EXPECT_EQ(gSpy.downloads, 1);
    Unplug(device);
}

TEST_F(ZdmTransfer, DownloadFromADeviceWithoutAConfigurationClassChangesNothing) {
    StartWithSpies();
    // An amplifier on a USB-serial line, chosen as the bus scan would: no
    // configuration class fits it.
    peers::SimKeypadBus line;
    ASSERT_TRUE(line.Plug());
    peers::PlugUsbSerial(line.PtyPath(), TavexAmp);
    Settle();
    main->ChangeConnection(TavexAmp, line.PtyPath(), 7);
    ASSERT_TRUE(main->GetConnected());
    ASSERT_EQ(main->mBusComms->GetConnectedUSBDeviceType(), TavexAmp);
    EXPECT_EQ(main->GetConnectedKeypadClass(), nullptr);
    main->SetKeypadDeviceClass(tPNB::StaticClass());
    QWidget* designer = main->CurrentDesigner()->GetForm();
    scope.answers.Clear();
    main->Download();
    EXPECT_EQ(main->CurrentDesigner()->GetForm(), designer);
    EXPECT_EQ(ClassNameOf(main), QStringLiteral("tPNB"));
    EXPECT_EQ(gSpy.downloads, 0);
    EXPECT_FALSE(main->CommsInProgress());
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

TEST_F(ZdmTransfer, RecheckDuringATransferRunsAfterTheUnlockAndClosingIsRefused) {
    StartWithSpies();
    auto amplifier = Plug(TavexAmp_620MV);
    main->SetKeypadDeviceClass(TVX_620MV_GUI::StaticClass());
    QWidget* designer = main->CurrentDesigner()->GetForm();
    auto* floating = new QWidget(main, Qt::Window);
    floating->show();
    bool mainClosed = true, floatingClosed = true;
    int rechecksDuring = -1;
    // The amplifier pulled and a display keypad plugged in during the upload
    // would switch the type of the (empty) document being uploaded.
    auto device = peers::MakeWinUsbDevice(TavexPND);
    gSpy.during = [&] {
        main->rechecks = 0;
        scope.bus.Unplug(amplifier);
        scope.bus.Plug(device);
        testsupport::WaitFor([&] { return main->rechecks >= 1; }, 5000); // the monitor's notice may take a while
        rechecksDuring = main->rechecks;
        mainClosed = main->close();
        floatingClosed = floating->close();
    };
    main->Upload();
    EXPECT_EQ(gSpy.uploads, 1);
    EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
    // The check came during the upload and was held; the document stayed.
    EXPECT_GE(rechecksDuring, 1);
    EXPECT_EQ(main->CurrentDesigner()->GetForm(), designer);
    EXPECT_FALSE(mainClosed);
    EXPECT_FALSE(floatingClosed);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(floating->isVisible());
    // After the unlock the held check runs: the untouched document takes the
    // keypad's type. Windows close again.
    ASSERT_TRUE(testsupport::WaitFor([&] { return ClassNameOf(main) == QStringLiteral("TPND"); }));
    EXPECT_TRUE(main->GetConnected());
    EXPECT_TRUE(floating->close());
}

// --- a colour touch keypad on the simulated panel

class ZdmPanelTransfer : public ZdmTransfer {
protected:
    void StartWithPanel() {
        device = peers::MakeWinUsbDevice(TavexPNC);
        panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::ColourKeypad);
        scope.bus.Plug(device);
        main = StartMain<TLinkMain>();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
        ASSERT_EQ(ClassNameOf(main), QStringLiteral("TPNC_2_8"));
        auto* doc = qobject_cast<TTouchPanel*>(main->GetCurrentKeypad());
        ASSERT_NE(doc, nullptr);
        for (int i = 0; i < 6; ++i) {
            TIRStream stream;
            stream.SetNameField(QStringLiteral("Code %1").arg(i));
            stream.SetModulationPeriod(uint16_t(300 + i));
            doc->AddNewIRStream(&stream);
        }
        scope.answers.Clear();
    }
    void TearDown() override {
        delete main;
        main = nullptr;
        panel.reset();
        ZdmTransfer::TearDown();
    }
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimPanel> panel;
};

// Tools > Advanced > Object Manager over a main window at the corner of the
// screen: the window opens whole inside the screen's available area and
// lists the panel's objects without a click on Refresh.
TEST_F(ZdmPanelTransfer, ObjectManagerOpensOnTheScreenAndListsThePanelsObjectsAtOnce) {
    StartWithPanel();
    panel->Put(1, 14, QByteArray(40, 'd'));
    panel->Put(2, 11, QByteArray(1200, 'f'));
    const QRect avail = main->screen()->availableGeometry();
    main->move(avail.right() - 200, avail.bottom() - 150);
    QCoreApplication::processEvents();
    testsupport::FindControl<QAction>(main, "ActionObjectManager")->trigger();
    const QList<TfrmTPTest*> managers = main->findChildren<TfrmTPTest*>();
    ASSERT_EQ(managers.size(), 1);
    TfrmTPTest* manager = managers[0];
    ASSERT_TRUE(manager->isVisible());
    EXPECT_TRUE(avail.contains(manager->frameGeometry()))
        << "avail " << avail.x() << "," << avail.y() << " " << avail.width() << "x" << avail.height() << "; window "
        << manager->frameGeometry().x() << "," << manager->frameGeometry().y() << " "
        << manager->frameGeometry().width() << "x" << manager->frameGeometry().height();
    auto* list = testsupport::FindControl<QTreeWidget>(manager, "lstObjects");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return list->topLevelItemCount() > 0; }, 10000)) << "listed at once";
    QStringList ids;
    for (int i = 0; i < list->topLevelItemCount(); ++i) ids << list->topLevelItem(i)->text(0);
    EXPECT_TRUE(ids.contains(QStringLiteral("1")) && ids.contains(QStringLiteral("2"))) << ids.join(u',').toStdString();
    testsupport::SaveScreenshot(manager, QStringLiteral("zdm_object_manager_at_once"));
}

TEST_F(ZdmPanelTransfer, UploadMovesTheProgressBarAndEndsComplete) {
    StartWithPanel();
    int highest = 0;
    bool shot = false;
    QObject::connect(main->ProgressBar, &QProgressBar::valueChanged, main, [&](int v) {
        highest = std::max(highest, v);
        if (!shot && v > 0) shot = testsupport::SaveScreenshot(main, QStringLiteral("zdm_transfer_upload"));
    });
    main->Upload();
    EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
    EXPECT_GT(highest, 0);
    EXPECT_TRUE(shot);
    EXPECT_FALSE(panel->IDs().isEmpty());
    EXPECT_FALSE(main->CommsInProgress());
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

TEST_F(ZdmPanelTransfer, CancelAndAPulledPanelEndTheUpload) {
    StartWithPanel();
    struct Case {
        const char* name;
        bool pull;
        const char* status;
    } cases[] = {
        {"Cancel", false, "Upload cancelled"},
        {"pulled halfway", true, "Upload failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool acted = false;
        auto conn = QObject::connect(main->ProgressBar, &QProgressBar::valueChanged, main, [&](int v) {
            if (acted || v <= 0) return;
            acted = true;
            if (!c.pull) main->btnCommsCancel->click();
        });
        if (c.pull) panel->DisconnectAfter(40);
        main->Upload();
        QObject::disconnect(conn);
        EXPECT_EQ(StatusText(main), QString::fromLatin1(c.status));
        EXPECT_FALSE(main->CommsInProgress());
        EXPECT_TRUE(main->menuBar()->actions().front()->isEnabled());
        EXPECT_FALSE(main->ProgressBar->isVisible());
        scope.answers.Clear();
    }
}

// A panel lost in the middle of an upload: the link's own reports (the
// failed read, the attempts to open it again) go to the status bar, and the
// upload's box alone tells the user, with the reason.
TEST_F(ZdmPanelTransfer, APanelLostDuringAnUploadIsToldOnceByTheUpload) {
    StartWithPanel();
    const struct {
        const char* what;
        bool offTheBus;
    } cases[] = {
        {"stops answering, still listed", false},
        {"taken off the bus", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (main->GetSerialNumber() < 0) {
            // A new panel in the lost one's place.
            scope.bus.Unplug(device);
            panel.reset();
            device = peers::MakeWinUsbDevice(TavexPNC);
            panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::ColourKeypad);
            scope.bus.Plug(device);
            ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
        }
        bool acted = false;
        auto conn = QObject::connect(main->ProgressBar, &QProgressBar::valueChanged, main, [&](int v) {
            if (acted || v <= 0) return;
            acted = true;
            if (c.offTheBus) scope.bus.Unplug(device);
        });
        if (!c.offTheBus) panel->DisconnectAfter(40);
        scope.answers.Clear();
        main->Upload();
        QObject::disconnect(conn);
        EXPECT_EQ(StatusText(main), QStringLiteral("Upload failed"));
        // Past the link's retry interval: its attempts to open the panel again stay out of boxes too.
        Settle(2500);
        EXPECT_EQ(main->GetSerialNumber(), -1);
        QStringList told;
        for (const auto& box : scope.answers.Boxes()) told << box.caption + QStringLiteral(": ") + box.text;
        EXPECT_EQ(told, QStringList{QStringLiteral("Upload: Upload failed: the panel was disconnected (device "
                                                   "removed).\r\n\r\nThe panel holds an incomplete configuration "
                                                   "and must be uploaded again.")});
    }
}

// --- a colour keypad and a display keypad on one bus, as sim-panel plugs them

class ZdmTwoPanelTransfer : public ZdmTransfer {
protected:
    void TearDown() override {
        delete main;
        main = nullptr;
        panels.clear();
        ZdmTransfer::TearDown();
    }
    // Plugs a simulated keypad of that kind; the window sees it once started.
    peers::SimPanel* PlugPanel(TCommsDeviceType Type, peers::SimPanel::Kind Kind) {
        auto device = peers::MakeWinUsbDevice(Type);
        panels.push_back(std::make_unique<peers::SimPanel>(device, Kind));
        scope.bus.Plug(device);
        return panels.back().get();
    }
    TCommsDeviceType Connected() const { return main->mBusComms->GetConnectedUSBDeviceType(); }
    // The configuration type Name with a few codes of its own, as a user's document.
    TTouchPanel* Document(const char* Name) {
        main->SetKeypadDeviceClass(ClassNamed(Name));
        auto* doc = qobject_cast<TTouchPanel*>(main->GetCurrentKeypad());
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        for (int i = 0; i < 3; ++i) {
            TIRStream stream;
            stream.SetNameField(QStringLiteral("Code %1").arg(i));
            stream.SetModulationPeriod(uint16_t(300 + i));
            doc->AddNewIRStream(&stream);
        }
        doc->SetNeedsSaving(false);
        return doc;
    }
    // The link on the plugged device of that type, as the window would show it.
    void PutLinkOn(TCommsDeviceType Type) {
        for (const TUSBDeviceEntry& d : main->mBusComms->mUSBDevices)
            if (d.Type == Type) ASSERT_TRUE(main->mBusComms->SetDevicePath(d.Path, false));
        main->RequestDeviceInformation();
        ASSERT_EQ(Connected(), Type);
    }

    std::vector<std::unique_ptr<peers::SimPanel>> panels;
};

TEST_F(ZdmTwoPanelTransfer, EachDocumentReachesThePluggedKeypadOfItsType) {
    peers::SimPanel* colour = PlugPanel(TavexPNC, peers::SimPanel::Kind::ColourKeypad);
    peers::SimPanel* display = PlugPanel(TavexPND, peers::SimPanel::Kind::DisplayKeypad);
    main = StartMain<TLinkMain>();
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 1; }));
    const struct {
        const char* className;
        TCommsDeviceType device;
        const char* status;
        peers::SimPanel* reached;
        peers::SimPanel* other;
    } cases[] = {
        {"TPND", TavexPND, " connected.", display, colour},
        {"TPNC_2_8", TavexPNC, " connected", colour, display},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        // Opening a document of the type connects its keypad.
        Document(c.className);
        EXPECT_EQ(Connected(), c.device);
        EXPECT_EQ(ClassNameOf(main), QString::fromLatin1(c.className)) << "the document keeps its type";
        EXPECT_TRUE(StatusText(main).endsWith(QString::fromLatin1(c.status))) << StatusText(main).toStdString();
        const QList<uint16_t> otherHeld = c.other->IDs();
        scope.answers.Clear();
        main->Upload();
        EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
        EXPECT_FALSE(c.reached->IDs().isEmpty());
        EXPECT_EQ(c.other->IDs(), otherHeld) << "the other keypad is left alone";
        main->Verify();
        EXPECT_EQ(StatusText(main), QStringLiteral("Verify complete"));
        EXPECT_TRUE(scope.answers.Boxes().empty());
    }
    // With the link on the other keypad (as the first found), upload and
    // download still go to the keypad of the document's type.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        QWidget* designer = nullptr;
        Document(c.className);
        designer = main->CurrentDesigner()->GetForm();
        PutLinkOn(c.other == colour ? TavexPNC : TavexPND);
        main->Upload();
        EXPECT_EQ(Connected(), c.device);
        EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
        PutLinkOn(c.other == colour ? TavexPNC : TavexPND);
        const int readBefore = int(c.other->ReadIDs().size());
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_YES); // download all the same
        main->ActionDownloadExecute();
        EXPECT_EQ(Connected(), c.device);
        EXPECT_EQ(StatusText(main), QStringLiteral("Download complete"));
        EXPECT_EQ(ClassNameOf(main), QString::fromLatin1(c.className));
        EXPECT_EQ(main->CurrentDesigner()->GetForm(), designer) << "the open document took the configuration";
        EXPECT_FALSE(c.reached->ReadIDs().isEmpty());
        EXPECT_EQ(int(c.other->ReadIDs().size()), readBefore);
        ASSERT_EQ(scope.answers.Boxes().size(), 1u) << "the download's warning alone";
        // A firmware update is for the keypad of the document's type: the type stays.
        PutLinkOn(c.other == colour ? TavexPNC : TavexPND);
        scope.answers.Clear();
        EXPECT_TRUE(main->ActionFirmwareUpdateBeforeExecute());
        EXPECT_EQ(Connected(), c.device);
        EXPECT_EQ(main->CurrentDesigner()->GetForm(), designer);
        EXPECT_TRUE(scope.answers.Boxes().empty()) << "no change of the configuration type";
    }
}

TEST_F(ZdmTwoPanelTransfer, AKeypadOfTheDocumentsTypePluggedBesideAnotherTakesTheLink) {
    PlugPanel(TavexPNC, peers::SimPanel::Kind::ColourKeypad);
    main = StartMain<TLinkMain>();
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
    Document("TPND");
    // Only the colour keypad: the refusal says which keypad the document needs.
    EXPECT_EQ(Connected(), TavexPNC);
    scope.answers.Clear();
    main->Upload();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text,
              QStringLiteral("A VX-PND must be connected for this type of configuration."));
    // The display keypad comes: the link moves to it, the document stays.
    peers::SimPanel* display = PlugPanel(TavexPND, peers::SimPanel::Kind::DisplayKeypad);
    ASSERT_TRUE(testsupport::WaitFor([&] { return Connected() == TavexPND; }));
    EXPECT_EQ(ClassNameOf(main), QStringLiteral("TPND"));
    EXPECT_GE(main->GetSerialNumber(), 1);
    scope.answers.Clear();
    main->Upload();
    EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
    EXPECT_FALSE(display->IDs().isEmpty());
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

// Both keypads plugged, the link on the first found: File > Open of a file
// of the other keypad's type moves the link to that keypad, and the status
// bar names the keypad the link reaches (not the one it had while the file
// loaded); an upload then goes there without moving the link again.
TEST_F(ZdmTwoPanelTransfer, OpeningAFileOfTheOtherKeypadsTypeNamesTheKeypadTheLinkReaches) {
    peers::SimPanel* colour = PlugPanel(TavexPNC, peers::SimPanel::Kind::ColourKeypad);
    peers::SimPanel* display = PlugPanel(TavexPND, peers::SimPanel::Kind::DisplayKeypad);
    main = StartMain<TLinkMain>();
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 1; }));
    ASSERT_EQ(Connected(), TavexPNC) << "the first keypad found";
    ASSERT_EQ(StatusText(main), QStringLiteral("VX-PNC 2.8 connected"));
    QTemporaryDir dir;
    const auto save = [&](TTouchPanel& Document, const char* Name) {
        {
            TUndoSuspension suspension;
            Document.InitNew();
        }
        Document.SetNameField(dir.filePath(QString::fromLatin1(Name)));
        EXPECT_TRUE(Document.FileSave());
        return Document.GetName();
    };
    TPND displayDocument;
    TPNC_2_8 colourDocument;
    const struct {
        const char* name;
        QString file;
        const char* className;
        TCommsDeviceType device;
        const char* status;
        peers::SimPanel* reached;
    } cases[] = {
        {"a display-keypad file", save(displayDocument, "Display.keycfg"), "TPND", TavexPND, "VX-PND connected.",
         display},
        {"then a colour-keypad file", save(colourDocument, "Colour.keycfg"), "TPNC_2_8", TavexPNC,
         "VX-PNC 2.8 connected", colour},
    };
    // File > Open, its dialog a window of its own, the main window active again when it is answered.
    platform::RecordingFileDialogAnswerer files;
    zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
    QAction* open = testsupport::FindControl<QAction>(main, "ActionFileOpen");
    ASSERT_NE(open, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scope.answers.Clear();
        files.QueueAnswer(c.file);
        open->trigger();
        EXPECT_EQ(files.Requests().size(), 1u);
        files.Clear();
        ASSERT_EQ(ClassNameOf(main), QString::fromLatin1(c.className));
        ASSERT_EQ(main->GetCurrentKeypad()->GetName(), c.file);
        EXPECT_EQ(Connected(), c.device);
        EXPECT_EQ(StatusText(main), QString::fromLatin1(c.status)) << StatusText(main).toStdString();
        if (c.device == TavexPND) testsupport::SaveScreenshot(main, QStringLiteral("zdm_display_file_names_display_keypad"));
        main->Upload();
        EXPECT_EQ(Connected(), c.device);
        EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
        EXPECT_FALSE(c.reached->IDs().isEmpty());
        EXPECT_TRUE(scope.answers.Boxes().empty());
    }
}

// A panel session as a user runs it from a terminal: the panel found, an
// upload, a verify, a download and the window closed. By default not one
// debug or info line reaches the console; the logging rule brings the
// link's lines (its threads and command trace, "tavex.link") and the
// others ("tavex").
TEST_F(ZdmPanelTransfer, APanelSessionWritesDebugLinesOnlyWhenAskedFor) {
    const struct {
        const char* rules;
        bool asked;
    } cases[] = {{"", false}, {"tavex*.debug=true", true}};
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
        QStringList lines;
        {
            testsupport::TMessageCapture capture;
            StartWithPanel();
            main->Upload();
            EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
            main->Verify();
            EXPECT_EQ(StatusText(main), QStringLiteral("Verify complete"));
            scope.answers.Clear();
            scope.answers.QueueAnswer(platform::MB_YES); // download all the same
            scope.answers.QueueAnswer(platform::MB_NO);  // do not save the open configuration
            main->ActionDownloadExecute();
            EXPECT_EQ(StatusText(main), QStringLiteral("Download complete"));
            delete main;
            main = nullptr;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            lines = capture.DebugAndInfo();
        }
        scope.bus.Unplug(device);
        panel.reset();
        if (!c.asked) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_FALSE(lines.filter(QStringLiteral("tavex.link: Created")).isEmpty())
                << lines.join(QLatin1Char('\n')).toStdString();
        }
    }
}

} // namespace

#include "ZdmTransferTests.moc"
