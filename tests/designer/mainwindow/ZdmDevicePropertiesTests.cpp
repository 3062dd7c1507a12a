// The device properties frame and its tool window, offscreen, on the panel
// fixture's documents.
#include "designer/mainwindow/DeviceProperties.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "model/widgets/CaptionedDock.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelMacros.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>

using zdm::TFrameDeviceProperties;
using zdm::TfrmDevicesToolWindow;

// An applet whose default TCP/UDP port the test sets.
class TPortApplet : public TTestApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A3D1E52-8C47-4B19-9F20-3E5D7C1B0A48}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPortApplet)
public:
    // Takes the owner through to TTestApplet; the default port starts at 0.
    explicit TPortApplet(TZDMObject* Owner = nullptr) : TTestApplet(Owner) {}
    // The frame reads this when the device's port type changes; a 0 here makes it warn that no
    // default port is known.
    uint16_t GetDefaultIPPort() const override { return mDefaultPort; }
    uint16_t mDefaultPort = 0;
};

namespace {

// Builds a panel with two devices through PanelFixture and shows a 243×334 frame, so that
// isVisible on the frame's fields reflects the frame's own layout.
class ZdmDeviceProperties : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The static local's initializer runs once per process, so the class is registered once
        // although SetUp runs for every test.
        static const bool registered = [] {
            RegisterZDMObjectClass<TPortApplet>();
            return true;
        }();
        (void)registered;
        mPanel = MakePanel();
        mTuner = mPanel->GetDevice(0);  // RS-232 / IR, router port 3
        mPlayer = mPanel->GetDevice(1); // Ethernet, port 5000
        mFrame = std::make_unique<TFrameDeviceProperties>();
        mFrame->resize(243, 334);
        mFrame->show();
    }
    void TearDown() override {
        // The frame is destroyed first, while the devices it may still show exist.
        mFrame.reset();
        mPanel.reset();
        PanelFixture::TearDown();
    }

    // Adds an applet to the panel, gives it a name and a default port, and assigns it to `Device`,
    // whose port-type change will ask it.
    TPortApplet* AddPortApplet(const QString& Name, uint16_t Port, TTouchPanelDevice* Device) {
        auto* applet = qobject_cast<TPortApplet*>(mPanel->AddNewApplet(TPortApplet::StaticClass()));
        applet->SetNameField(Name);
        applet->mDefaultPort = Port;
        applet->SetDevice(Device);
        return applet;
    }
    // With a null Owner the caller owns the command, as the tests do with unique_ptr.
    static TIPCommand* IPCommand(TZDMObject* Owner, const QString& Name, uint16_t Port) {
        auto* command = new TIPCommand(Owner);
        command->SetNameField(Name);
        command->SetPort(Port);
        return command;
    }
    // Item captions of the frame's command list, in list order.
    QStringList Captions() const {
        // Reads every row in list order, so sorting is checked as well as the contents.
        QStringList result;
        for (int i = 0; i < mFrame->lstCommands->count(); ++i) result << mFrame->lstCommands->item(i)->text();
        return result;
    }
    // The list gets focus first: the frame's edit actions act only when the list has focus, and
    // WaitFor covers focus arriving through events.
    void SelectItem(int Row) {
        mFrame->lstCommands->setFocus();
        mFrame->lstCommands->setCurrentRow(Row);
        ASSERT_TRUE(testsupport::WaitFor([&] { return mFrame->lstCommands->hasFocus(); }, 5000));
    }
    // Texts of the recorded boxes, in the order they were raised.
    QStringList BoxTexts() const {
        QStringList result;
        for (const platform::MessageBoxRequest& box : mBoxes->Boxes()) result << box.text;
        return result;
    }

    std::unique_ptr<TPNC_2_8> mPanel;
    TTouchPanelDevice* mTuner = nullptr;
    TTouchPanelDevice* mPlayer = nullptr;
    std::unique_ptr<TFrameDeviceProperties> mFrame;
};

TEST_F(ZdmDeviceProperties, TypedPortsAreClampedAndTheFieldsShowWhatWasStored) {
    struct TCase {
        const char* Text;
        int RouterPort;
        int IPPort;
    };
    // A router port is clamped to 1..255 and an IP port to 0..65535; text that is empty, negative,
    // unparsable or too long for any integer gives the low bound, e.g. "0" gives router port 1.
    const std::vector<TCase> cases = {
        {"7", 7, 7},     {"255", 255, 255}, {"256", 255, 256},   {"300", 255, 300},
        {"0", 1, 0},     {"70000", 255, 65535}, {"65536", 255, 65535}, {"abc", 1, 0},
        {"", 1, 0},      {"-5", 1, 0},      {"99999999999999999999", 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(TFrameDeviceProperties::RouterPortFromText(QString::fromLatin1(c.Text)), c.RouterPort);
        EXPECT_EQ(TFrameDeviceProperties::IPPortFromText(QString::fromLatin1(c.Text)), c.IPPort);
    }

    // Through the fields: 300 stores 255 (not 44), 70000 stores 65535 (not 4464).
    mFrame->SetDevice(mTuner);
    // The tuner's router port 3 is set by the panel fixture.
    EXPECT_EQ(mFrame->txtRouterPort->value(), 3);
    // Typing into the spin box's line editor stores at once, already clamped: 300 is stored as
    // 255.
    mFrame->txtRouterPort->findChild<QLineEdit*>()->setText(QStringLiteral("300"));
    EXPECT_EQ(mTuner->GetRouterPort(), 255);
    // Leaving the field rewrites it from the stored value, so it shows "255" and not the typed
    // "300".
    mFrame->txtRouterPortExit();
    EXPECT_EQ(mFrame->txtRouterPort->findChild<QLineEdit*>()->text(), QStringLiteral("255"));

    // An Ethernet device hides the router-port field and shows the IP-port field.
    mFrame->SetDevice(mPlayer);
    EXPECT_FALSE(mFrame->txtRouterPort->isVisible());
    EXPECT_TRUE(mFrame->txtIPPort->isVisible());
    EXPECT_EQ(mFrame->txtIPPort->text(), QStringLiteral("5000"));
    // 70000 is stored as 65535 as soon as the text changes.
    mFrame->txtIPPort->setText(QStringLiteral("70000"));
    EXPECT_EQ(mPlayer->GetIPPort(), 65535);
    mFrame->txtIPPortExit();
    EXPECT_EQ(mFrame->txtIPPort->text(), QStringLiteral("65535"));
    // The URL is stored on every text change, without leaving the field.
    mFrame->txtURL->setText(QStringLiteral("amp.local"));
    EXPECT_EQ(mPlayer->GetURL(), QStringLiteral("amp.local"));
    // Filling the controls changes nothing.
    mFrame->SetDevice(mTuner);
    EXPECT_EQ(mTuner->GetRouterPort(), 255);
    EXPECT_EQ(mPlayer->GetIPPort(), 65535);
}

TEST_F(ZdmDeviceProperties, PortTypeChangeRefusesIncompatibleCommandsAndAdoptsAppletPorts) {
    auto library = std::make_unique<TModel>();
    auto* ir = qobject_cast<TIRStream*>(library->AddNewCommandObject(TIRStream::StaticClass()));
    ir->SetNameField(QStringLiteral("Power"));
    // An IR command on the serial tuner makes a switch to Ethernet impossible.
    mTuner->AddCommand(ir);
    mFrame->SetDevice(mTuner);
    EXPECT_EQ(mFrame->lblPort->text(), QStringLiteral("Router Port"));
    // Setting the index alone applies nothing; cmbPortTypeClick does, and index 1 is Ethernet.
    mFrame->cmbPortType->setCurrentIndex(1);
    mFrame->cmbPortTypeClick(1);
    // The refusal raises one warning box, keeps the serial type and sets the combo back to "RS-232
    // / IR".
    ASSERT_EQ(BoxTexts(), QStringList{QStringLiteral("Please remove incompatible commands before changing port type.")});
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Port type selection"));
    EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(mTuner->GetRouterPortType(), TTouchPanelDevice::RouterPortType_Serial);
    EXPECT_EQ(mFrame->cmbPortType->currentText(), QStringLiteral("RS-232 / IR"));
    EXPECT_TRUE(mFrame->txtRouterPort->isVisible());

    struct TCase {
        const char* Name;
        std::vector<uint16_t> Defaults;
        uint16_t Port;
        const char* Box; // caption of the one box, or none
    };
    const std::vector<TCase> cases = {
        {"one applet", {5004}, 5004, nullptr},
        {"two applets, same port", {5004, 5004}, 5004, nullptr},
        {"conflicting defaults", {5004, 47678}, 5004, "TCP/UDP Port conflict"},
        {"no default", {0, 5004}, 0, "TCP/UDP Port unknown"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        mBoxes->Clear();
        // A fresh device for each case, so only that case's applets are assigned to it.
        TTouchPanelDevice* device = mPanel->AddNewDevice();
        device->SetNameField(QStringLiteral("Receiver"));
        for (size_t i = 0; i < c.Defaults.size(); ++i)
            AddPortApplet(QStringLiteral("Applet %1").arg(i + 1), c.Defaults[i], device);
        // An applet of another device is not asked.
        AddPortApplet(QStringLiteral("Other"), 1234, mTuner);
        mFrame->SetDevice(device);
        mFrame->cmbPortType->setCurrentIndex(1);
        mFrame->cmbPortTypeClick(1);
        // The device has no commands, so the switch happens whatever its applets say.
        EXPECT_EQ(device->GetRouterPortType(), TTouchPanelDevice::RouterPortType_Ethernet);
        // The adopted port is the applets' shared default; on a conflict it is the first applet's
        // 5004; when the first applet has no default it is 0.
        EXPECT_EQ(device->GetIPPort(), c.Port);
        EXPECT_EQ(mFrame->txtIPPort->text(), QString::number(c.Port));
        EXPECT_EQ(mFrame->lblPort->text(), QStringLiteral("URL/Port"));
        EXPECT_FALSE(mFrame->txtRouterPort->isVisible());
        if (!c.Box) {
            EXPECT_TRUE(mBoxes->Boxes().empty());
            continue;
        }
        ASSERT_EQ(mBoxes->Boxes().size(), 1u);
        EXPECT_EQ(mBoxes->Boxes()[0].caption, QString::fromLatin1(c.Box));
        EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Warning);
        // The port-0 case names the first applet that has no default.
        if (c.Port == 0)
            EXPECT_EQ(mBoxes->Boxes()[0].text,
                      QStringLiteral("No default TCP/UDP port for Applet 1 is known. Connection by Ethernet is improbable."));
        else
            EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("Conflicting default TCP/UDP ports used by assigned applets"));
    }
}

TEST_F(ZdmDeviceProperties, DropsFollowThePortTypeAndIPCommandsSettleTheDevicePort) {
    auto model = std::make_unique<TModel>();
    model->SetNameField(QStringLiteral("Receiver"));
    auto* ir = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
    ir->SetNameField(QStringLiteral("Power"));
    auto* rs232 = qobject_cast<TRS232Command*>(model->AddNewCommandObject(TRS232Command::StaticClass()));
    rs232->SetNameField(QStringLiteral("Input"));
    // IP commands with no owner, held by unique_ptr so they are freed when the test ends.
    std::unique_ptr<TIPCommand> web(IPCommand(nullptr, QStringLiteral("Web"), 80));
    std::unique_ptr<TIPCommand> telnet(IPCommand(nullptr, QStringLiteral("Telnet"), 8080));

    // The control given as the drag's source matters: a drag that starts from the list itself is
    // refused.
    auto dragOf = [&](TZDMObject* object, QObject* control) {
        auto* drag = new TZDMDragObject(control);
        drag->SetZDMObject(object);
        return std::unique_ptr<TZDMDragObject>(drag);
    };
    struct TCase {
        const char* Name;
        TZDMObject* Object;
        bool Serial;
        bool Ethernet;
    };
    const std::vector<TCase> cases = {
        {"model", model.get(), true, true},
        {"IR", ir, true, false},
        {"RS-232", rs232, true, false},
        {"IP", web.get(), false, true},
        {"device", mTuner, false, false},
    };
    // A drag source that is not the frame's list.
    QObject otherControl;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto drag = dragOf(c.Object, &otherControl);
        mFrame->SetDevice(mTuner);
        // Whether a drag is accepted depends on the device's port type: the model goes on both, IR
        // and RS-232 only on serial, IP only on Ethernet, a device on neither.
        EXPECT_EQ(mFrame->lstCommandsDragOver(drag.get()), c.Serial);
        mFrame->SetDevice(mPlayer);
        EXPECT_EQ(mFrame->lstCommandsDragOver(drag.get()), c.Ethernet);
    }
    // A drag that started in the list itself, and one without a device, are refused.
    mFrame->SetDevice(mPlayer);
    EXPECT_FALSE(mFrame->lstCommandsDragOver(dragOf(web.get(), mFrame->lstCommands).get()));
    mFrame->SetDevice(nullptr);
    EXPECT_FALSE(mFrame->lstCommandsDragOver(dragOf(web.get(), &otherControl).get()));

    // A model dropped on the serial device: one item per command, sorted, with their images.
    mFrame->SetDevice(mTuner);
    // Dropping a model adds one wrapper item for each of its commands, sorted by caption, so
    // "Input" comes before "Power", each with its command kind's image.
    mFrame->lstCommandsDragDrop(dragOf(model.get(), &otherControl).get());
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Input"), QStringLiteral("Power")}));
    EXPECT_EQ(mFrame->lstCommands->item(0)->data(TFrameDeviceProperties::ImageIndexRole).toInt(),
              TFrameDeviceProperties::ImageRS232);
    EXPECT_EQ(mFrame->lstCommands->item(1)->data(TFrameDeviceProperties::ImageIndexRole).toInt(),
              TFrameDeviceProperties::ImageIR);
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(GetZDMObjectFromListItem(mFrame->lstCommands->item(1)));
    ASSERT_TRUE(wrapper);
    // The tooltip is the name, CR LF, then the wrapper's category.
    EXPECT_EQ(mFrame->lstCommands->item(1)->toolTip(), QStringLiteral("Power\r\n") + wrapper->GetCategory());

    // An IP command with port 80 on a port-less Ethernet device sets 80 silently ...
    TTouchPanelDevice* bare = mPanel->AddNewDevice();
    bare->SetRouterPortType(TTouchPanelDevice::RouterPortType_Ethernet);
    mFrame->SetDevice(bare);
    mBoxes->Clear();
    // The device takes the command's port 80 without a box, because it had none.
    mFrame->lstCommandsDragDrop(dragOf(web.get(), &otherControl).get());
    EXPECT_EQ(bare->GetIPPort(), 80);
    EXPECT_EQ(mFrame->txtIPPort->text(), QStringLiteral("80"));
    EXPECT_TRUE(mBoxes->Boxes().empty());
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Web")});
    EXPECT_EQ(mFrame->lstCommands->item(0)->data(TFrameDeviceProperties::ImageIndexRole).toInt(),
              TFrameDeviceProperties::ImageIP);
    // ... one with another port only reports that the device's port wins.
    mFrame->lstCommandsDragDrop(dragOf(telnet.get(), &otherControl).get());
    EXPECT_EQ(bare->GetIPPort(), 80);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Port conflict"));
    EXPECT_EQ(mBoxes->Boxes()[0].text,
              QStringLiteral("The command's port selection will be overridden by the device's port."));
    // A typed device port that differs from a command's is reported on leaving the field.
    mBoxes->Clear();
    // The device port is typed as 80; on leaving the field, Telnet's 8080 still differs, so an
    // information box follows.
    mFrame->txtIPPort->setText(QStringLiteral("80"));
    mFrame->txtIPPortExit();
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].text,
              QStringLiteral("The device's port selection will override the port selections in the commands."));
    EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Information);
}

TEST_F(ZdmDeviceProperties, EditActionsWorkOnTheSelectedWrapper) {
    auto model = std::make_unique<TModel>();
    auto* power = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
    power->SetNameField(QStringLiteral("Power"));
    auto* mute = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
    mute->SetNameField(QStringLiteral("Mute"));
    TTouchPanelCommandWrapper* powerWrapper = mTuner->AddCommand(power);
    TTouchPanelCommandWrapper* muteWrapper = mTuner->AddCommand(mute);
    // The mute command is used by a macro.
    TTouchPanelMacro* macro = mPanel->AddNewMacro();
    macro->SetNameField(QStringLiteral("Quiet"));
    // The macro now uses the mute wrapper, which makes deleting it ask first.
    macro->AddNewMacroCommand(muteWrapper, -1, -1);
    mFrame->SetDevice(mTuner);
    // Sorted by caption: Mute is row 0 and Power is row 1.
    ASSERT_EQ(Captions(), (QStringList{QStringLiteral("Mute"), QStringLiteral("Power")}));

    // Nothing selected or the list without focus: the main window handles the actions.
    EXPECT_FALSE(mFrame->CanProcessEditAction());
    EXPECT_FALSE(mFrame->ProcessDeleteAction());

    // An unused wrapper goes without a question.
    SelectItem(1);
    EXPECT_TRUE(mFrame->CanProcessEditAction());
    EXPECT_TRUE(mFrame->ProcessDeleteAction());
    EXPECT_TRUE(mBoxes->Boxes().empty());
    EXPECT_EQ(mTuner->GetCommandCount(), 1);
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Mute")});
    (void)powerWrapper;

    // A used one asks, naming its users; No keeps it.
    SelectItem(0);
    mBoxes->QueueAnswer(platform::MB_NO);
    // Returns true even when the answer is No: the frame has handled the action by asking.
    EXPECT_TRUE(mFrame->ProcessDeleteAction());
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    const platform::MessageBoxRequest box = mBoxes->Boxes()[0];
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("This item is used. Usage:\r\n\r\n"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Quiet"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("\r\n\r\nAre you sure you want to delete \"Mute\"?")));
    EXPECT_EQ(box.caption, QStringLiteral("Delete"));
    // The question has Yes and No buttons.
    EXPECT_EQ(box.buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(mTuner->GetCommandCount(), 1);

    // Copy, then paste into another device: a new wrapper of that device, its caption being edited.
    SelectItem(0);
    // Copy puts the wrapper itself on the clipboard.
    EXPECT_TRUE(mFrame->ProcessCopyAction());
    EXPECT_EQ(GetClipboardObject(), muteWrapper);
    EXPECT_TRUE(mFrame->CanProcessPasteAction());
    TTouchPanelDevice* second = mPanel->AddNewDevice();
    mFrame->SetDevice(second);
    // Paste returns false, so the main window still goes on, as it does with every paste.
    EXPECT_FALSE(mFrame->ProcessPasteAction()); // the main window goes on, as with every paste
    ASSERT_EQ(second->GetCommandCount(), 1);
    // The pasted item is a new wrapper owned by the second device, not the copied one.
    EXPECT_NE(second->GetCommand(0), muteWrapper);
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Mute")});
    // The new item's caption is left in edit mode.
    EXPECT_TRUE(mFrame->lstCommands->Editing());

    // Yes deletes the used one.
    mFrame->SetDevice(mTuner);
    SelectItem(0);
    mBoxes->QueueAnswer(platform::MB_YES);
    // Yes deletes the wrapper although the macro uses it.
    EXPECT_TRUE(mFrame->ProcessDeleteAction());
    EXPECT_EQ(mTuner->GetCommandCount(), 0);
    EXPECT_TRUE(Captions().isEmpty());

    // Cut detaches the wrapper and takes it off the list.
    mFrame->SetDevice(second);
    SelectItem(0);
    TTouchPanelCommandWrapper* cut = second->GetCommand(0);
    // Cut puts the wrapper on the clipboard and detaches it from its device.
    EXPECT_TRUE(mFrame->ProcessCutAction());
    EXPECT_EQ(GetClipboardObject(), cut);
    EXPECT_FALSE(cut->GetDevice());
    EXPECT_EQ(second->GetCommandCount(), 0);
    EXPECT_TRUE(Captions().isEmpty());
    // Select all is not handled by the frame.
    EXPECT_FALSE(mFrame->ProcessSelectAllAction());
    // Once the clipboard is released there is nothing left to paste.
    ReleaseClipboardObject();
    EXPECT_FALSE(mFrame->CanProcessPasteAction());
}

TEST_F(ZdmDeviceProperties, RenamingAnItemRenamesItsWrapper) {
    auto model = std::make_unique<TModel>();
    auto* power = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
    power->SetNameField(QStringLiteral("Power"));
    TTouchPanelCommandWrapper* wrapper = mTuner->AddCommand(power);
    mFrame->SetDevice(mTuner);
    // Editing the item's text renames the wrapper and marks it modified.
    mFrame->lstCommands->item(0)->setText(QStringLiteral("Standby"));
    EXPECT_EQ(wrapper->GetName(), QStringLiteral("Standby"));
    EXPECT_TRUE(wrapper->GetModified());
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Standby")});
    // A rename in the document reaches the list on the next refresh.
    wrapper->SetName(QStringLiteral("Off"));
    // UpdateProperties reads the names from the document again, so the outside rename reaches the
    // list.
    mFrame->UpdateProperties();
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Off")});
    // The drag out carries the wrapper.
    mFrame->lstCommands->setCurrentRow(0);
    // The drag data is a TZDMDragObject, which the caller owns.
    std::unique_ptr<QMimeData> drag(mFrame->lstCommandsStartDrag());
    auto* object = qobject_cast<TZDMDragObject*>(drag.get());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->ZDMObject(), wrapper);
    EXPECT_TRUE(object->AlwaysShowDragImages());
    mFrame->lstCommands->clearSelection();
    // With nothing selected no drag is started.
    EXPECT_EQ(mFrame->lstCommandsStartDrag(), nullptr);
}

TEST_F(ZdmDeviceProperties, ToolWindowNamesItsDeviceAndClosesWhenTheDeviceGoes) {
    QWidget owner;
    // Creates the owner's tool window for this device or returns the one that is already open.
    TfrmDevicesToolWindow* window = TfrmDevicesToolWindow::ShowDevice(&owner, mTuner);
    // The QPointer becomes null when the window is deleted.
    QPointer<TfrmDevicesToolWindow> guard(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Device Properties - Tuner"));
    EXPECT_EQ(window->GetDevice(), mTuner);
    // The tool window hides the frame's header and its show-separate-window button.
    EXPECT_FALSE(window->Frame()->PaintBoxHeader->isVisible());
    EXPECT_FALSE(window->Frame()->btnShowSeparateWindow->isVisible());
    EXPECT_EQ(TfrmDevicesToolWindow::ShowDevice(&owner, mTuner), window); // one per device
    EXPECT_EQ(TfrmDevicesToolWindow::WindowsOf(&owner), QList<TfrmDevicesToolWindow*>{window});
    mTuner->SetName(QStringLiteral("Radio"));
    window->UpdateProperties();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Device Properties - Radio"));
    // The gradient starts with the lightened button face at the top.
    const QImage picture = window->grab().toImage();
    // The button face lightened by 15 is the gradient's top colour.
    const QColor top = GetHighlightColor(window->palette().color(QPalette::Button), 15);
    // The gray levels may differ by 2 to allow for rounding in the gradient.
    EXPECT_LE(std::abs(qGray(picture.pixel(1, 0)) - qGray(top.rgb())), 2);
    testsupport::SaveScreenshot(window, QStringLiteral("DevicesToolWindow"));

    // The device still exists, so its window stays open.
    TfrmDevicesToolWindow::CloseRemovedDevices(&owner);
    EXPECT_FALSE(guard.isNull());
    mTuner->Delete();
    TfrmDevicesToolWindow::CloseRemovedDevices(&owner);
    // The window's deletion may be deferred to the event loop, hence the wait.
    EXPECT_TRUE(testsupport::WaitFor([&] { return guard.isNull(); }, 5000));
    EXPECT_TRUE(TfrmDevicesToolWindow::WindowsOf(&owner).isEmpty());
}

TEST_F(ZdmDeviceProperties, Screenshots) {
    auto model = std::make_unique<TModel>();
    auto* power = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
    power->SetNameField(QStringLiteral("Power"));
    mTuner->AddCommand(power);
    // An IP command with port 0 for the Ethernet screenshot.
    std::unique_ptr<TIPCommand> web(IPCommand(nullptr, QStringLiteral("Web page"), 0));
    mPlayer->AddCommand(web.get());
    mFrame->SetDevice(mTuner);
    testsupport::SaveScreenshot(mFrame.get(), QStringLiteral("DevicePropertiesSerial"));
    mFrame->SetDevice(mPlayer);
    testsupport::SaveScreenshot(mFrame.get(), QStringLiteral("DevicePropertiesEthernet"));
    // The Ethernet device lists its single IP command.
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("Web page")});
}

} // namespace

#include "ZdmDevicePropertiesTests.moc"
