// What arrives by itself while the designer's current document is in use
// waits for that use, in the main window as a user starts it: a keypad that
// connects, or a file a later start hands over, while the new-configuration
// assistant (the real one, in its own modal loop) is open; a keypad picked in
// Tools > Find keypads, or a keypad bus plugged, while the colour keypad just
// picked there is still being connected. Each with its control: the same
// steps once the assistant was answered, or with nothing during the wait.
#include "designer/assistants/NewTPConfigFrm.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "designer/bustools/FindKeypadsForm.h"
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/PanelSettings.h"
#include "platform/EventPump.h"
#include "platform/SingleInstance.h"
#include "tests/designer/buttonkeypad/SimKeypadProgram.h"
#include "tests/peers/SimButtonKeypad.h"
#include "tests/peers/SimKeypadBus.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

QString StatusText(zdm::TfrmMain* main) {
    auto* label = main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    return label ? label->text() : QString();
}

QString Connected(int serial) { return QStringLiteral("Keypad #%1 connected.").arg(serial); }

QString ClassOf(zdm::TfrmMain* main) {
    return main->GetKeypadDeviceClass() ? main->GetKeypadDeviceClass()->GetClassName() : QString();
}

// The main window with the colour keypads' designers and the galleries of
// the starter content, whose themes the assistant offers.
class DocumentInUse : public simkeypad::MainWindowBesidePrograms {
protected:
    void SetUp() override {
        MainWindowBesidePrograms::SetUp();
        mOldDataDirs = qgetenv("XDG_DATA_DIRS");
        QDir share(QStringLiteral(TAVEX_CONTENT_DIR));
        ASSERT_TRUE(share.cd(QStringLiteral("../..")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(share.path()));
        static const bool registered = [] {
            zdm::RegisterThemeAssistants();
            zdm::RegisterImageGalleryPane();
            return true;
        }();
        (void)registered;
        zdm::RegisterTouchPanelDesigners();
    }
    void TearDown() override {
        MainWindowBesidePrograms::TearDown();
        zdm::UnregisterDesignerWindowClass(TPNC_2_8::StaticClass());
        zdm::SetSetupConfigurationHook({});
        qputenv("XDG_DATA_DIRS", mOldDataDirs);
    }
    // The designer as a user starts it: its shared forms made first, so the
    // start shows the assistant; OnAssistant answers it.
    void StartWithAssistant(std::function<void(QDialog*)> OnAssistant) {
        main = new zdm::TfrmMain;
        zdm::CreateSharedForms(main);
        AnswerAssistant(std::move(OnAssistant));
        main->show();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->FirstActivationDone(); }, 30000));
        ASSERT_TRUE(mAssistantShown);
    }
    void AnswerAssistant(std::function<void(QDialog*)> OnAssistant) {
        mAssistantShown = false;
        testsupport::OnModal<QDialog>([this, OnAssistant](QDialog* Dialog) {
            if (Dialog->objectName() != QStringLiteral("frmNewTPConfig")) return;
            mAssistantShown = true;
            OnAssistant(Dialog);
        });
    }
    // The user's two answers: Escape, or landscape, Next and Finish.
    static void Escape(QDialog* Dialog) { QTest::keyClick(Dialog, Qt::Key_Escape); }
    static void Finish(QDialog* Dialog) {
        auto* assistant = qobject_cast<zdm::TfrmNewTPConfig*>(Dialog);
        ASSERT_NE(assistant, nullptr);
        assistant->optLandscape->click();
        ASSERT_TRUE(assistant->btnNext->isEnabled()) << "no theme offered";
        assistant->btnNext->click();
        assistant->btnFinish->click();
    }
    // The current document is the colour keypad's, with the orientation
    // and a theme the assistant gave it.
    void ExpectFinishedColourKeypad() {
        EXPECT_EQ(ClassOf(main).toStdString(), zdm::ColourKeypadClassName);
        auto* panel = qobject_cast<TTouchPanel*>(main->GetCurrentKeypad());
        ASSERT_NE(panel, nullptr);
        auto* settings = qobject_cast<TPNCSettings*>(panel->GetSettings());
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->GetRotation(), TPNCSettings::Rotation90) << "landscape";
        EXPECT_FALSE(panel->GetThemeName().isEmpty());
        ASSERT_NE(main->CurrentDesigner(), nullptr);
        EXPECT_TRUE(main->CurrentDesigner()->GetForm()->isVisible());
    }
    // A new button-keypad configuration goes to the keypad the status names.
    void UploadReaches(peers::SimButtonKeypad& memory, int serial) {
        // What the user made is given up without a question.
        main->GetCurrentKeypad()->SetNeedsSaving(false);
        testsupport::FindControl<QAction>(main, "ActionNewPNB")->trigger();
        auto* doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
        ASSERT_NE(doc, nullptr);
        simkeypad::Fill(*doc);
        main->Upload();
        EXPECT_EQ(StatusText(main).toStdString(), "Upload complete");
        EXPECT_EQ(memory.Definitions(uint16_t(serial)).size(), size_t(simkeypad::FilledDefinitions));
        doc->SetNeedsSaving(false);
    }
    void EndMain() {
        TearDownDesigners();
        delete main;
        main = nullptr;
        platform::PumpEvents();
        ClearSettings();
    }
    void TearDownDesigners() {
        if (main)
            for (QWidget* w : main->findChildren<QWidget*>())
                if (auto* designer = qobject_cast<IKeypadDesigner*>(w)) designer->GetKeypad()->SetNeedsSaving(false);
    }

    bool mAssistantShown = false;
    QByteArray mOldDataDirs;
};

// The start's assistant is open when a keypad interface arrives and the
// designer connects behind it; then the user answers it. Escape leaves the
// untouched document to take the keypad's type, Finish keeps the colour
// keypad's document the user made; either way the status names the keypad
// and the link reaches it. The control: the keypad arrives after the answer.
TEST_F(DocumentInUse, AKeypadConnectingBehindTheNewConfigurationAssistant) {
    TAVEX_RUN_AS_ORDINARY_USER();
    struct TRow {
        const char* name;
        bool behind;
        bool finish;
    };
    for (const TRow& row : {TRow{"behind the assistant, Escape", true, false},
                            TRow{"behind the assistant, Finish", true, true},
                            TRow{"control: after the assistant's Escape", false, false},
                            TRow{"control: after the assistant's Finish", false, true}}) {
        SCOPED_TRACE(row.name);
        peers::SimUsbBus usb; // no USB devices
        peers::SimKeypadBus bus;
        peers::SimButtonKeypad memory(bus);
        bus.AddKeypad({1201, 2, 0x01, 0, 0});
        bool connectedBehind = false;
        StartWithAssistant([&](QDialog* Dialog) {
            if (row.behind) {
                // The interface is plugged while the assistant is open.
                EXPECT_TRUE(bus.Plug());
                connectedBehind = testsupport::WaitFor([&] { return StatusText(main) == Connected(1201); });
                testsupport::WaitFor([] { return false; }, 300); // the arrival's second signal comes and goes
            }
            if (row.finish)
                Finish(Dialog);
            else
                Escape(Dialog);
        });
        if (row.behind) {
            ASSERT_TRUE(connectedBehind) << StatusText(main).toStdString();
        } else {
            ASSERT_TRUE(bus.Plug());
        }
        // One consistent document, and the connection named.
        const char* kind = row.finish ? zdm::ColourKeypadClassName : zdm::ButtonKeypadClassName;
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == Connected(1201) && ClassOf(main) == kind; }))
            << StatusText(main).toStdString() << " / " << ClassOf(main).toStdString();
        testsupport::WaitFor([] { return false; }, 300);
        EXPECT_EQ(StatusText(main), Connected(1201));
        ASSERT_NE(main->CurrentDesigner(), nullptr);
        EXPECT_EQ(main->CurrentDesigner()->GetKeypad(), main->GetCurrentKeypad());
        EXPECT_EQ(main->GetCurrentKeypad()->GetClass()->GetClassName(), QLatin1String(kind));
        if (row.finish) {
            ExpectFinishedColourKeypad();
        } else {
            EXPECT_NE(qobject_cast<tPNB*>(main->GetCurrentKeypad()), nullptr);
            EXPECT_TRUE(main->CurrentDesigner()->GetForm()->isVisible());
        }
        // The program runs on, on the keypad named.
        UploadReaches(memory, 1201);
        EndMain();
    }
}

// File > New of a colour keypad shows the assistant; meanwhile a later start
// of the designer hands a button-keypad configuration over. The file opens
// once the user answered, into the docked designer (after Finish the user is
// asked about the document made; No). The control: the file handed over
// after the answer.
TEST_F(DocumentInUse, AFileHandedOverBehindTheNewConfigurationAssistant) {
    const QString instanceName =
        testsupport::RuntimeDir() + QStringLiteral("/zdm-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    qputenv("TAVEX_SINGLE_INSTANCE_NAME", QFile::encodeName(instanceName));
    struct TUnset {
        ~TUnset() { qunsetenv("TAVEX_SINGLE_INSTANCE_NAME"); }
    } unset;
    const QString file = mHome.filePath(QStringLiteral("handed over.keycfg"));
    {
        tPNB written;
        simkeypad::Fill(written);
        written.SetFileName(file);
        ASSERT_TRUE(written.FileSave());
    }
    // A later start as a user gives it: the file on its command line.
    const auto handOver = [&] {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(TAVEX_ZDM), {file});
        EXPECT_TRUE(testsupport::WaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    };
    struct TRow {
        const char* name;
        bool behind;
        bool finish;
    };
    for (const TRow& row : {TRow{"behind the assistant, Escape", true, false},
                            TRow{"behind the assistant, Finish", true, true},
                            TRow{"control: after the assistant's Escape", false, false}}) {
        SCOPED_TRACE(row.name);
        peers::SimUsbBus usb; // no devices
        platform::TSingleInstance instance(QString::fromLatin1(zdm::ZDMInstanceName),
                                           platform::TSingleInstance::WholeArgumentBytes);
        ASSERT_TRUE(instance.Start());
        StartWithAssistant(Escape);
        instance.OnHandOver = [this](const QString& path) { main->HandOverReceived(path); };
        bool waited = false;
        AnswerAssistant([&](QDialog* Dialog) {
            if (row.behind) {
                handOver();
                // The hand-over's own handling and its delivery come and go.
                testsupport::WaitFor([] { return false; }, 500);
                waited = main->GetCurrentKeypad() && main->GetCurrentKeypad()->GetName().isEmpty();
            }
            if (row.finish) {
                answers.QueueAnswer(platform::MB_NO);
                Finish(Dialog);
            } else {
                Escape(Dialog);
            }
        });
        testsupport::FindControl<QAction>(main, "ActionNewPNC")->trigger();
        ASSERT_TRUE(mAssistantShown);
        if (row.behind)
            EXPECT_TRUE(waited) << "the file waits while the assistant is open";
        else
            handOver();
        ASSERT_TRUE(testsupport::WaitFor([&] {
            return main->GetCurrentKeypad() && main->GetCurrentKeypad()->GetName() == file;
        })) << ClassOf(main).toStdString();
        EXPECT_EQ(ClassOf(main).toStdString(), zdm::ButtonKeypadClassName);
        auto* doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
        ASSERT_NE(doc, nullptr);
        simkeypad::ExpectFilled(*doc);
        ASSERT_NE(main->CurrentDesigner(), nullptr);
        EXPECT_TRUE(main->CurrentDesigner()->GetForm()->isVisible());
        if (row.finish) {
            // The document the user made was asked about, once.
            ASSERT_EQ(answers.Boxes().size(), size_t(1));
            answers.Clear();
        }
        EndMain();
    }
}

// A colour keypad on USB (its answer to the connection's question held at
// the device until the step of the row is done) and a keypad bus, both
// listed in Tools > Find keypads over an untouched document. The colour
// keypad is picked, and while its connection waits for the panel: the
// keypad picked, or a second keypad bus plugged and then the keypad picked.
// The connection is made, then the pick follows: the keypad's document and
// status, the link on the keypad. Or File > New of a button keypad during
// the wait: the user's new document, beside the colour keypad connected.
// The control: nothing during the wait.
TEST_F(DocumentInUse, APickWhileAColourKeypadIsBeingConnected) {
    TAVEX_RUN_AS_ORDINARY_USER();
    // No assistant over the colour keypad's new document.
    zdm::SetSetupConfigurationHook([](TTouchPanel*) {});
    enum class TDuring { Pick, PlugThenPick, NewButtonKeypad, Nothing };
    struct TRow {
        const char* name;
        TDuring during;
    };
    for (const TRow& row : {TRow{"a keypad picked", TDuring::Pick},
                            TRow{"a keypad bus plugged, then a keypad picked", TDuring::PlugThenPick},
                            TRow{"File > New of a button keypad", TDuring::NewButtonKeypad},
                            TRow{"control: nothing", TDuring::Nothing}}) {
        SCOPED_TRACE(row.name);
        peers::SimUsbBus usb;
        const std::shared_ptr<peers::SimUsbDevice> device = peers::MakeWinUsbDevice(TavexPNC);
        peers::SimPanel panel(device, peers::SimPanel::Kind::ColourKeypad);
        // The panel's answer to "who are you" waits while held.
        std::mutex lock;
        std::condition_variable released;
        bool hold = false;
        std::atomic<bool> asked{false};
        const auto answer = device->onVendorRequest;
        device->onVendorRequest = [&, answer](const peers::SimVendorRequest& request) {
            if (request.request == peers::SimPanel::FetchSystemInfo) {
                std::unique_lock held(lock);
                if (hold) {
                    asked = true;
                    released.wait_for(held, std::chrono::seconds(20), [&] { return !hold; });
                }
            }
            answer(request);
        };
        const auto release = [&] {
            {
                std::lock_guard held(lock);
                hold = false;
            }
            released.notify_all();
        };
        struct TRelease {
            std::function<void()> release;
            ~TRelease() { release(); }
        } releaseAtEnd{release};
        usb.Plug(device);
        peers::SimKeypadBus bus;
        peers::SimButtonKeypad memory(bus);
        bus.AddKeypad({1201, 2, 0x01, 0, 0});
        ASSERT_TRUE(bus.Plug());
        peers::SimKeypadBus secondBus;
        peers::SimButtonKeypad secondMemory(secondBus);
        secondBus.AddKeypad({1301, 2, 0x01, 0, 0});

        ShowMainWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 0; }, 20000));
        testsupport::WaitFor([] { return false; }, 300);
        zdm::CreateSharedForms(main);
        zdm::TfrmFindKeypads* scan = zdm::FindKeypadsWindow();
        ASSERT_NE(scan, nullptr);
        const auto node = [&](const QString& text) -> QTreeWidgetItem* {
            const QList<QTreeWidgetItem*> found =
                scan->ctrlKeypads->findItems(text, Qt::MatchStartsWith | Qt::MatchRecursive);
            return found.isEmpty() ? nullptr : found.front();
        };
        const auto click = [&](QTreeWidgetItem* item) {
            scan->ctrlKeypads->clearSelection();
            scan->ctrlKeypads->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
        };
        // On the keypad, with an untouched button-keypad document.
        testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
        QTreeWidgetItem* keypadNode = node(QStringLiteral("Keypad #1201"));
        ASSERT_NE(keypadNode, nullptr);
        ASSERT_NE(node(QStringLiteral("VX-PNC")), nullptr) << "the colour keypad listed";
        click(keypadNode);
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == Connected(1201); }));
        ASSERT_EQ(ClassOf(main).toStdString(), zdm::ButtonKeypadClassName);
        ASSERT_TRUE(main->GetCurrentKeypad()->Empty());

        // The colour keypad picked; the row's step inside its connection's wait.
        const qsizetype askedBefore = panel.Requests().count(peers::SimPanel::FetchSystemInfo);
        {
            std::lock_guard held(lock);
            hold = true;
        }
        bool stepDone = false;
        auto* during = new QTimer;
        during->setInterval(5);
        QObject::connect(during, &QTimer::timeout, during, [&, during] {
            if (!asked) return;
            during->stop();
            during->deleteLater();
            if (row.during == TDuring::PlugThenPick) {
                EXPECT_TRUE(secondBus.Plug());
                testsupport::WaitFor([] { return false; }, 300); // the device check's turn
            }
            if (row.during == TDuring::NewButtonKeypad) {
                testsupport::FindControl<QAction>(main, "ActionNewPNB")->trigger();
            } else if (row.during != TDuring::Nothing) {
                if (QTreeWidgetItem* item = node(QStringLiteral("Keypad #1201"))) click(item);
                else ADD_FAILURE() << "the keypad is not listed during the wait";
                testsupport::WaitFor([] { return false; }, 100);
            }
            stepDone = true;
            release();
        });
        during->start();
        QTreeWidgetItem* panelNode = node(QStringLiteral("VX-PNC"));
        ASSERT_NE(panelNode, nullptr);
        click(panelNode);
        ASSERT_TRUE(testsupport::WaitFor([&] { return stepDone; }));
        const bool picked = row.during == TDuring::Pick || row.during == TDuring::PlugThenPick;
        const QString status = picked ? Connected(1201) : QStringLiteral("VX-PNC 2.8 connected");
        const char* kind = row.during == TDuring::Nothing ? zdm::ColourKeypadClassName : zdm::ButtonKeypadClassName;
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == status && ClassOf(main) == kind; }))
            << StatusText(main).toStdString() << " / " << ClassOf(main).toStdString();
        testsupport::WaitFor([] { return false; }, 500);
        EXPECT_EQ(StatusText(main), status);
        EXPECT_EQ(ClassOf(main).toStdString(), kind);
        ASSERT_NE(main->CurrentDesigner(), nullptr);
        EXPECT_EQ(main->CurrentDesigner()->GetKeypad()->GetClass()->GetClassName(), QLatin1String(kind));
        // The colour keypad was asked once, and its connection made.
        EXPECT_EQ(panel.Requests().count(peers::SimPanel::FetchSystemInfo), askedBefore + 1);
        if (picked) UploadReaches(memory, 1201);
        EndMain();
    }
}

} // namespace
