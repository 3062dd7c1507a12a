/*
 * Builds and runs the amplifier control window. Several of these windows can be open, each showing
 * one zone, and all of them work on the shared AmpSettings model. The first window, built without
 * a link, reads the stored options, creates the link, polls every zone for devices and pushes the
 * clock. Further windows reuse that link, and their commands go out through the first window's
 * SendCommand. Replies come back through ProcessCommand into the model, whose ZoneSettingChange
 * signal updates the controls of each window showing that zone. While TUpdateNesting raises the
 * first window's update count, Busy() is true, so changes the program makes to controls are not
 * sent back as user actions. Configuration transfers hold the device with TDeviceHold and stop
 * once the link reaches another device or none.
 */
#include "ampcontrol/forms/MainForm.h"

#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/AmplifierRead.h"
#include "ampcontrol/forms/DeviceHold.h"
#include "ampcontrol/forms/MainFormWidgets.h"
#include "ampcontrol/forms/PresetSetupFrm.h"
#include "ampcontrol/forms/SourceNameFrm.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "model/widgets/AboutForm.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>

namespace zcs {

// Set by the first window built without a link and cleared in its destructor. It is null while no
// such window exists, and the static helpers and further windows send through it.
TAmpCtrlMainForm* TAmpCtrlMainForm::AmpCtrlMainForm = nullptr;
// The single preset setup window. QPointer turns null once the window is deleted, so every use
// tests it first.
QPointer<TfrmPresetSetup> frmPresetSetup;
const char* const ZCSInstanceName = "3f0d2a6e-5b1c-4c8e-9a47-d2e6b8c1f0a5";

namespace {

// Every open main window. FormCreate appends and the destructor removes, so closing and
// lowest-unshown-zone searches see only live windows.
QList<TAmpCtrlMainForm*> gWindows;
// One re-check of the connection may be queued at a time for the program.
bool gConnectionCheckPending = false;

// Compared by text: ConnectionChange and CreateLink clear the panel only while it still shows
// exactly this message.
const QString kConnecting = QStringLiteral("Connecting...");
// Set by SendAllParamsTimerTimer when no reply for the zone came within 800 ms. The same timer
// clears it once one does, and device errors replace it rather than append to it.
const QString kNotResponding = QStringLiteral("Amplifier not responding");
// After a device poll over USB that found no amplifier: the device there
// reported no zones.
const QString kNoZonesOverUsb =
    QStringLiteral("No zones over USB: for the zones choose Options > Port > Ethernet or a serial port");
// First line of the zone combo's tooltip. StartDevicePolling and ProcessAmplifierTypes append the
// list of devices reported on the zone.
const QString kZoneHint = QStringLiteral("Selects the zone to control.");

// Display order of the source buttons: S1..S16, then the media player.
constexpr TSource kButtonSources[17] = {
    S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12, S13, S14, S15, S16, SourceMediaPlayer};

// Tests bit int(s) of a zone's source mask. A source whose bit is clear has its button disabled or
// hidden.
bool SourceInMask(uint32_t mask, TSource s) {
    return (mask >> int(s)) & 1u;
}

// Qt reads a single & in a caption as a mnemonic marker, so labels from the amplifier double it to
// be shown literally.
QString DoubleAmpersands(QString s) {
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

using platform::Guarded;

// Raises the first window's update nesting for a scope.
class TUpdateNesting {
public:
    // Keeps a guarded pointer, so a first window deleted inside the scope is not ended again. With
    // no first window, both ends do nothing.
    TUpdateNesting() : mForm(TAmpCtrlMainForm::AmpCtrlMainForm) {
        if (mForm) mForm->BeginUpdate();
    }
    ~TUpdateNesting() {
        if (mForm) mForm->EndUpdate();
    }
    TUpdateNesting(const TUpdateNesting&) = delete;
    TUpdateNesting& operator=(const TUpdateNesting&) = delete;

private:
    QPointer<TAmpCtrlMainForm> mForm;
};

// Background of the window: a vertical gradient from the lightened button face.
class TGradientWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints the top 15 lightness steps (on a 0..240 scale) lighter than the button face: 15 * 255
    // / 240 is 15 in integer math, capped at 255. The gradient runs down to the plain face.
    void paintEvent(QPaintEvent*) override {
        try {
            QPainter p(this);
            const QColor face = palette().color(QPalette::Button);
            QColor top = face;
            top.setHsl(face.hslHue(), face.hslSaturation(), qMin(255, face.lightness() + 15 * 255 / 240));
            QLinearGradient g(0, 0, 0, height());
            g.setColorAt(0, top);
            g.setColorAt(1, face);
            p.fillRect(rect(), g);
        } catch (const std::exception& e) {
            // A painting exception is only logged instead of leaving the event handler.
            platform::OutputDebugString(QStringLiteral("exception in TAmpCtrlMainForm.FormPaint: ") +
                                        QString::fromUtf8(e.what()));
        }
    }
};

// Checkable, text-only button of fixed height. The standby, mute, tracking-mode and party-mode
// toggles use it.
QToolButton* MakeToggle(const QString& caption, const QString& hint, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

TAmpCtrlMainForm::TWindowHooks& TAmpCtrlMainForm::Hooks() {
    // Entry points to windows built outside this file. An empty hook leaves its menu item disabled
    // (see ApplyToolHooks), and the hook is looked up again each time its item is triggered.
    static TWindowHooks hooks;
    return hooks;
}

const QList<TAmpCtrlMainForm*>& TAmpCtrlMainForm::Windows() {
    return gWindows;
}

// Replaceable source of the local time the clock push sends. It defaults to the current date and
// time, milliseconds included, which BuildClockCommands rounds.
std::function<QDateTime()>& TAmpCtrlMainForm::ClockSource() {
    static std::function<QDateTime()> source = [] { return QDateTime::currentDateTime(); };
    return source;
}

// Only a window built without a link can become the first window, and only while no first window
// exists. It then opens the link in FormCreate.
TAmpCtrlMainForm::TAmpCtrlMainForm(QWidget* parent) : QMainWindow(parent), TTavexBusForm() {
    if (!AmpCtrlMainForm) AmpCtrlMainForm = this;
    FormCreate();
}

// A further window sharing `link`. Its mBusComms is set, so FormCreate opens no link, reads no
// options and hides the menu bar.
TAmpCtrlMainForm::TAmpCtrlMainForm(TTavexBusComms* link, QWidget* parent)
    : QMainWindow(parent), TTavexBusForm(link) {
    FormCreate();
}

// AmpCtrlMainForm is cleared only after FormDestroy, so the first window still writes its options
// and clears the pending re-check as the first window.
TAmpCtrlMainForm::~TAmpCtrlMainForm() {
    FormDestroy();
    Disconnect();
    gWindows.removeAll(this);
    if (AmpCtrlMainForm == this) AmpCtrlMainForm = nullptr;
}

void TAmpCtrlMainForm::FormCreate() {
    gWindows.append(this);
    // Closing deletes the window, which runs the destructor and takes it out of gWindows.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(473, 351 + 60);
    // Intervals in ms: reply check 800, status message lifetime 30 000, one device poll per 50,
    // connection retry after 2 000.
    SendAllParamsTimer.setInterval(800);
    ErrorMsgTimer.setInterval(30000);
    PollZonesForDevicesTimer.setInterval(50);
    ConnectionRetryTimer.setInterval(2000);
    connect(&SendAllParamsTimer, &QTimer::timeout, this,
            [this] { Guarded([this] { SendAllParamsTimerTimer(); }); });
    connect(&ErrorMsgTimer, &QTimer::timeout, this, [this] { Guarded([this] { ErrorMsgTimerTimer(); }); });
    connect(&PollZonesForDevicesTimer, &QTimer::timeout, this,
            [this] { Guarded([this] { PollZonesForDevicesTimerTimer(); }); });
    connect(&ConnectionRetryTimer, &QTimer::timeout, this,
            [this] { Guarded([this] { ConnectionRetryTimerTimer(); }); });

    // Controls come before menus, because ApplyToolHooks at the end of BuildMenus enables
    // btnSetup, which BuildControls creates.
    BuildControls();
    BuildMenus();

    // 1. Zone 0 and the 96 zone items.
    mInUpdate = 0;
    CtrlPressed = ShiftPressed = false;
    OrigVolume = OrigOffset = 0;
    // Flags of WMRecheckConnection's guard against a re-check running inside another.
    mInWMUSBConnect = mPostNewWMUSBConnect = false;
    {
        // A further window's zone change may fill the list while it grows.
        // Filling it selects zone 0 without a zone change of this window: it
        // asks for its zone's parameters once, below.
        TUpdateNesting nest;
        // The inner Begin/EndUpdate raises this window's own count, which the zone combo's change
        // slot tests. The outer nesting raises only the first window's count, which Busy() tests.
        BeginUpdate();
        // Items are named by their index until UpdateZoneComboItems replaces the names with the
        // zone labels.
        while (cmbZone->count() < 96)
            cmbZone->addItem(QString::number(cmbZone->count()));
        cmbZone->setCurrentIndex(0);
        EndUpdate();
    }

    // 2..9: the first window opens the link.
    if (!mBusComms) {
        QString port;
        // ReadOptions needs the combo filled, because it selects the stored zone, and the port
        // menu built, because it adds the serial ports to it.
        ReadOptions(port);
        CreateLink(port);
        // 255 marks the firmware version as unknown. ConnectionChange resets it to 255 the same
        // way on every change.
        mFirmwareVerMajor = mFirmwareVerMinor = 255;
        // The model's commands leave through this window's SendCommand, and so only over a link
        // that reaches a device. FormDestroy removes the hook again if this window owns the link.
        AmpSettings->SetSendCommandEvent(
            [this](const TCommandPacket& p) { SendCommand(p.Cmd, p.Zone, p.Data); });
        // Clears the amplifier list and starts a round over all 96 zones. Nothing goes out while
        // the link is down, and the timer starts only once it is up.
        StartDevicePolling();
        // USB devices coming and going re-check the connection.
        if (platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance())
            connect(monitor, &platform::DeviceMonitor::DeviceChanged, this,
                    [this] { Guarded([this] { DeviceChange(); }); });
        // Clip balloons follow whether the application is active: they show only while it is.
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState) { Guarded([this] { ShowClipBalloons(false); }); });
        mAppMinimized = false;
    } else {
        // A further window: no main menu.
        menuBar()->hide();
        resize(width(), height() - 16);
    }

    // 10. For every window.
    connect(AmpSettings, &TTavexAmpSettings::ZoneSettingChange, this,
            [this](TSetting s, int z) { Guarded([&] { ZoneSettingChanged(s, z); }); });
    UpdateZoneLabels();
    UpdatePresetCaptions();
    cmbZone->setToolTip(kZoneHint);
    RequestZoneParameters();
    // Every window pushes the clock when it is created, always through the first window, to all
    // zones.
    SendClockToAmplifier();
    setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Tavex Music Centre 3.2")
                                                                    : QApplication::applicationDisplayName());
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavex-zcs.png")));
    // Sets the menus, source buttons, preamp column and zone count from the amplifier list the
    // window has now.
    ProcessAmplifierTypes();
    UpdateStatusIndicator();
}

void TAmpCtrlMainForm::FormDestroy() {
    // Model signals stop first, so no setting change reaches a window that is being torn down.
    disconnect(AmpSettings, nullptr, this, nullptr);
    if (mBusComms && mBusComms->mOwner == this) AmpSettings->SetSendCommandEvent({});
    if (IsFirstWindow()) {
        WriteOptionsOnClose();
        // A re-check queued to this window dies with it: a later window may queue its own.
        gConnectionCheckPending = false;
    }
    SendAllParamsTimer.stop();
    PollZonesForDevicesTimer.stop();
    ConnectionRetryTimer.stop();
    ErrorMsgTimer.stop();
}

void TAmpCtrlMainForm::closeEvent(QCloseEvent* event) {
    // Closing the first window ends the program: the preset window goes with it.
    if (IsFirstWindow() && frmPresetSetup) frmPresetSetup->close();
    event->accept();
    if (IsFirstWindow()) {
        // Iterates a copy of the list, because the windows it closes leave gWindows while it runs.
        for (TAmpCtrlMainForm* w : QList<TAmpCtrlMainForm*>(gWindows))
            if (w != this) w->close();
        // A preset window that did not close is deleted outright with the program.
        if (frmPresetSetup) delete frmPresetSetup.data();
    }
}

void TAmpCtrlMainForm::WriteOptionsOnClose() {
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
    key.WriteString(QStringLiteral("Zone"), QString::number(GetZone()));
    // 2 means maximised and 0 anything else. ReadOptions maximises only on 2.
    key.WriteInteger(QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
    // The size is stored only from the normal state, so a maximised or minimised size never
    // replaces the last normal one.
    if (!isMaximized() && !isMinimized()) {
        key.WriteInteger(QStringLiteral("Width"), width());
        key.WriteInteger(QStringLiteral("Height"), height());
    }
    // Only the left and right panes are stored. The centre pane stretches and takes what is left
    // (see the stretch factors in BuildControls).
    const QList<int> sizes = Splitter->sizes();
    key.WriteInteger(QStringLiteral("PanelLeftWidth"), sizes.value(0));
    key.WriteInteger(QStringLiteral("PanelRightWidth"), sizes.value(2));
    key.Flush();
}

// Reads the stored options into this window's controls and returns the normalised port name in
// `port` for CreateLink to open.
void TAmpCtrlMainForm::ReadOptions(QString& port) {
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
    port = ampctrl::NormalisePort(key.ReadString(QStringLiteral("Port")));
    // A non-empty stored address puts it in the IP Address caption and enables Ethernet > Select.
    SetIPAddress(key.ReadString(QStringLiteral("IPAddress")));
    bool ok = false;
    const int zone = key.ReadString(QStringLiteral("Zone")).toInt(&ok);
    // A stored zone outside the combo box's range keeps zone 0.
    if (ok && zone >= 0 && zone < 96) {
        // With the nesting, the selection is not taken as a zone change. FormCreate asks for the
        // zone's parameters once afterwards.
        TUpdateNesting nest;
        cmbZone->setCurrentIndex(zone);
    }
    // Without a screen, the limits are wide enough that any positive stored size is accepted.
    const QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 100000, 100000);
    int w = width(), h = height();
    if (key.ValueExists(QStringLiteral("Width"))) {
        const int v = key.ReadInteger(QStringLiteral("Width"));
        // A stored width of zero, a negative width or a width beyond the work area keeps the
        // current one. Height follows the same rule.
        if (v > 0 && v <= work.width()) w = v;
    }
    if (key.ValueExists(QStringLiteral("Height"))) {
        const int v = key.ReadInteger(QStringLiteral("Height"));
        if (v > 0 && v <= work.height()) h = v;
    }
    resize(w, h);
    if (key.ReadInteger(QStringLiteral("WindowState")) == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    QList<int> sizes = Splitter->sizes();
    if (key.ValueExists(QStringLiteral("PanelLeftWidth"))) {
        const int v = key.ReadInteger(QStringLiteral("PanelLeftWidth"));
        // Pane widths must be positive and narrower than the window. Otherwise the default from
        // BuildControls stays.
        if (v > 0 && v < width()) sizes[0] = v;
    }
    if (key.ValueExists(QStringLiteral("PanelRightWidth"))) {
        const int v = key.ReadInteger(QStringLiteral("PanelRightWidth"));
        if (v > 0 && v < width()) sizes[2] = v;
    }
    Splitter->setSizes(sizes);
    // Memory Management is hidden from BuildMenus on and shows only when this option exists and is
    // non-zero.
    if (key.ValueExists(QStringLiteral("ObjectManagerEnable")))
        mnuMemoryManagement->setVisible(key.ReadInteger(QStringLiteral("ObjectManagerEnable")) != 0);

    // The port menu: USB, Ethernet and one item per serial port.
    mnuUSB->setChecked(true);
    // Serial items follow USB and the Ethernet submenu. mnuComClick takes an item's text as the
    // port name to store and open.
    for (const QString& name : GetComPorts()) {
        QAction* a = mnuPort->addAction(name);
        a->setCheckable(true);
        PortGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { Guarded([&] { mnuComClick(a); }); });
    }
    // A stored Ethernet port checks Ethernet > Select through PortAction.
    if (QAction* a = PortAction(port)) a->setChecked(true);
}

void TAmpCtrlMainForm::CreateLink(const QString& port) {
    // The amplifier types the link accepts: given to the Ethernet and serial links at
    // construction, and to the USB link afterwards through SetSelectedDeviceTypes.
    const TCommsDeviceTypes types{TavexAmp, DorodavAmp, TavexAmp_620MV, TavexAmp_310M, VantageAmp_740M_DA};
    TTavexBusComms* link;
    // The link opens once the window hears its errors: by the port's name, or
    // (USB) the first device of the amplifier types found.
    QString path;
    if (port == QLatin1String("USB")) {
        link = new TTavexBusComms(USBInterface, TCommsDeviceTypes{}, QString(), this);
    } else if (port == QLatin1String("Ethernet")) {
        link = new TTavexBusComms(EthernetInterface, types, QString(), this);
        path = GetIPAddress();
        mnuEthernetSelect->setChecked(true);
    } else {
        link = new TTavexBusComms(RS232Interface, types, QString(), this);
        path = port;
    }
    // Set before any call that can report, because OnCommsError and LinkUp read mBusComms.
    mBusComms = link;
    mBusComms->SetOnError([this](const QString& msg, bool& handled) { OnCommsError(msg, handled); });
    // The first open reports as every later one does: in the status, never in
    // a box (a port another program holds among them), and the retry starts.
    if (port == QLatin1String("USB"))
        mBusComms->SetSelectedDeviceTypes(types);
    else if (!path.isEmpty())
        mBusComms->SetDevicePath(path, false);
    // Ethernet shows Connecting until the connected change arrives. A link that is already up
    // clears a Connecting left in the panel.
    if (port == QLatin1String("Ethernet")) {
        if (!LinkUp())
            ShowStatusMessage(kConnecting, false);
        else if (StatusMessage->text() == kConnecting)
            ClearStatusMessage();
    } else if (port != QLatin1String("USB") && !GetConnected()) {
        // Opening failures of the constructor reported to no event: retry. A
        // USB device that is not there is looked for again when one arrives.
        ConnectionRetryTimer.start();
    }
}

// ---------------------------------------------------------------------------
// Controls

void TAmpCtrlMainForm::BuildControls() {
    auto* central = new TGradientWidget(this);
    setCentralWidget(central);
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 2);
    Splitter = new QSplitter(Qt::Horizontal, central);
    // Panes cannot be dragged to nothing, which keeps every control reachable.
    Splitter->setChildrenCollapsible(false);
    outer->addWidget(Splitter);

    // Left: zone, sources, "Setup..." and "All off".
    PanelLeft = new QWidget(Splitter);
    PanelLeft->setMinimumSize(120, 290);
    auto* left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(4, 4, 4, 4);
    cmbZone = new TZoneCombo(PanelLeft);
    // Lets the combo tell zones some amplifier serves from those none does, using the amplifier
    // list as it is when asked.
    cmbZone->IsServedZone = [](int zone) { return AllAmplifierZones().Contains(zone); };
    // Only a selection made while this window's update count is 0 runs cmbZoneChange. Filling,
    // trimming and restoring the combo under a nesting do not.
    connect(cmbZone, &QComboBox::currentIndexChanged, this, [this](int) {
        if (mInUpdate == 0) Guarded([this] { cmbZoneChange(); });
    });
    left->addWidget(cmbZone);
    PanelSourceSelects = new TResizePanel(PanelLeft);
    PanelSourceSelects->OnResize = [this] { PanelSourceSelectsResize(); };
    left->addWidget(PanelSourceSelects, 1);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 17; ++i) {
        const TSource s = kButtonSources[i];
        // S13..S16 get no button, and SourceButton returns none for them. The layout and balloon
        // loops skip slots that hold no button.
        if (s >= S13 && s <= S16) continue;
        auto* b = new QToolButton(PanelSourceSelects);
        b->setText(s == SourceMediaPlayer ? QStringLiteral("Media") : SourceNames[s]);
        b->setCheckable(true);
        // The source is kept on the button for SourceOfButton.
        b->setProperty("source", int(s));
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        group->addButton(b);
        connect(b, &QToolButton::clicked, this, [this, s] { Guarded([&] { btnSourceSelectClick(s); }); });
        connect(b, &QWidget::customContextMenuRequested, this,
                [this, s](const QPoint&) { Guarded([&] { btnSourceSelectMouseUp(s); }); });
        // These start hidden. ProcessAmplifierTypes shows them once the zone's source mask
        // includes them.
        if (s == S9 || s == S10 || s == S11 || s == S12 || s == SourceMediaPlayer) b->hide();
        // Index i follows kButtonSources, the same order SourceButton searches and the balloon
        // arrays use.
        SourceButtons[i] = b;
    }
    auto* below = new QWidget(PanelLeft);
    auto* belowLayout = new QHBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    btnSetup = new QPushButton(QStringLiteral("Setup..."), below);
    btnSetup->setToolTip(QStringLiteral("Opens / closes the setup window"));
    btnAllOff = new QPushButton(QStringLiteral("All off"), below);
    btnAllOff->setToolTip(QStringLiteral("Turns all amplifiers and preamplifiers off"));
    belowLayout->addWidget(btnSetup, 1);
    belowLayout->addWidget(btnAllOff, 1);
    left->addWidget(below);
    connect(btnSetup, &QPushButton::clicked, this, [this] { Guarded([this] { btnSetupClick(); }); });
    connect(btnAllOff, &QPushButton::clicked, this, [this] { Guarded([this] { btnAllOffClick(); }); });

    // Centre: amplifier and preamplifier columns.
    auto* center = new TResizePanel(Splitter);
    PanelCenter = center;
    PanelCenter->setMinimumSize(150, 200);
    center->OnResize = [this] { PanelCenterResize(); };
    // Builds one output column. `amp` picks the amplifier or preamplifier members, and the setting
    // each control sends.
    auto makeColumn = [&](bool amp) {
        auto* col = new QWidget(PanelCenter);
        auto* v = new QVBoxLayout(col);
        v->setContentsMargins(0, 4, 0, 4);
        QToolButton* stby =
            MakeToggle(amp ? QStringLiteral("Amp") : QStringLiteral("Preamp"),
                       amp ? QStringLiteral("Switches amp on and off. Right mouse click sets label.")
                           : QStringLiteral("Switches preamp on and off. Right mouse click sets label."),
                       col);
        stby->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* bar = new TVolumeTrackBar(col);
        QToolButton* mute = MakeToggle(QStringLiteral("Mute"), QString(), col);
        v->addWidget(stby, 0, Qt::AlignHCenter);
        v->addWidget(bar, 1, Qt::AlignHCenter);
        v->addWidget(mute, 0, Qt::AlignHCenter);
        connect(stby, &QToolButton::clicked, this, [this, amp] { Guarded([&] { btnStbyClick(amp); }); });
        connect(stby, &QWidget::customContextMenuRequested, this,
                [this, amp](const QPoint&) { Guarded([&] { btnStbyMouseUp(amp); }); });
        connect(mute, &QToolButton::clicked, this, [this, amp] { Guarded([&] { btnMuteClick(amp); }); });
        // Every value change reaches ctrlVolumeChange, those from ZoneSettingChanged included.
        // Busy() there drops changes made under a nesting.
        connect(bar, &QSlider::valueChanged, this,
                [this, bar](int) { Guarded([&] { ctrlVolumeChange(bar); }); });
        // The bar reports Shift and Ctrl, which switch ctrlVolumeChange to setting the maximum or
        // the tracking offset.
        bar->OnKeyDown = [this, bar](QKeyEvent* e) { ctrlVolumeKeyDown(bar, e); };
        bar->OnKeyUp = [this, bar](QKeyEvent* e) { ctrlVolumeKeyUp(bar, e); };
        if (amp) {
            PanelAmpVol = col;
            btnAmpStby = stby;
            btnAmpMute = mute;
            ctrlAmpVolume = bar;
        } else {
            PanelPreampVol = col;
            btnPreampStby = stby;
            btnPreampMute = mute;
            ctrlPreampVolume = bar;
        }
    };
    makeColumn(true);
    makeColumn(false);
    // Checked means tracking: ZoneSettingChanged checks it when the zone is not independent, and a
    // click sends independent = !checked.
    btnPreampVolMode =
        MakeToggle(QStringLiteral("<>"), QStringLiteral("Independent / tracking mode"), PanelCenter);
    btnPreampVolMode->setFixedSize(28, 24);
    connect(btnPreampVolMode, &QToolButton::clicked, this,
            [this] { Guarded([this] { btnPreampVolModeClick(); }); });

    // Right: presets, party mode, preset setup and the two preset pages.
    PanelRight = new QWidget(Splitter);
    PanelRight->setMinimumSize(80, 330);
    auto* right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(4, 4, 4, 4);
    auto* presets = new TResizePanel(PanelRight);
    PresetButtonsBox = presets;
    // Room for one page of seven buttons, 27 pixels each.
    presets->setMinimumHeight(7 * 27);
    presets->OnResize = [this] { LayoutPresetButtons(); };
    for (int i = 0; i < 14; ++i) {
        // Tags run 1..14. Presets are selected and labelled as tag + 1, so the buttons cover
        // presets 2..15.
        const int tag = i + 1;
        auto* b = new QPushButton(QStringLiteral("Preset %1").arg(tag), presets);
        b->setToolTip(QStringLiteral("Select preset %1").arg(tag));
        b->setProperty("tag", tag);
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QPushButton::clicked, this, [this, tag] { Guarded([&] { btnPresetClick(tag); }); });
        connect(b, &QWidget::customContextMenuRequested, this,
                [this, tag](const QPoint&) { Guarded([&] { btnPresetMouseUp(tag); }); });
        // The second page's seven buttons start hidden. LayoutPresetButtons shows one page at a
        // time.
        if (tag >= 7) b->hide();
        btnPreset[i] = b;
    }
    right->addWidget(presets, 1);
    btnPartyMode =
        MakeToggle(QStringLiteral("Party Mode"),
                   QStringLiteral("Selects or deselects party mode. Party mode is usually used in presets."),
                   PanelRight);
    btnPartyMode->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    right->addWidget(btnPartyMode);
    btnPresetSetup = new QPushButton(QStringLiteral("Setup..."), PanelRight);
    btnPresetSetup->setToolTip(QStringLiteral("Setup presets"));
    right->addWidget(btnPresetSetup);
    TabSetPresets = new QTabBar(PanelRight);
    TabSetPresets->addTab(QStringLiteral("1"));
    TabSetPresets->addTab(QStringLiteral("2"));
    TabSetPresets->setShape(QTabBar::TriangularSouth);
    right->addWidget(TabSetPresets);
    connect(btnPartyMode, &QToolButton::clicked, this, [this] { Guarded([this] { btnPartyModeClick(); }); });
    connect(btnPresetSetup, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnPresetSetupClick(); }); });
    connect(TabSetPresets, &QTabBar::currentChanged, this,
            [this](int) { Guarded([this] { TabSetPresetsClick(); }); });

    Splitter->addWidget(PanelLeft);
    Splitter->addWidget(PanelCenter);
    Splitter->addWidget(PanelRight);
    // Only the centre pane grows and shrinks with the window. The side panes keep their widths.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    Splitter->setSizes({150, 200, 110});

    // Status bar: the connection indicator and the message panel.
    StatusConnection = new QLabel(this);
    StatusConnection->setFixedWidth(20);
    StatusMessage = new TStatusLabel(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->hide();
    statusBar()->addWidget(StatusConnection);
    statusBar()->addWidget(StatusMessage, 1);
    statusBar()->addPermanentWidget(ProgressBar);
    statusBar()->setSizeGripEnabled(true);
    // A mouse press on the status bar or either of its labels clears the message (see
    // eventFilter).
    statusBar()->installEventFilter(this);
    StatusMessage->installEventFilter(this);
    StatusConnection->installEventFilter(this);
}

void TAmpCtrlMainForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuNewWindow = file->addAction(QStringLiteral("New &window"));
    connect(mnuNewWindow, &QAction::triggered, this, [this] { Guarded([this] { mnuNewWindowClick(); }); });
    mnuKeypadWindow = file->addMenu(QStringLiteral("&Keypad window"));
    const QStringList keypads{QStringLiteral("VX-PNB / PAD-6.2"), QStringLiteral("PSLm"),
                              QStringLiteral("PSL")};
    for (int i = 0; i < keypads.size(); ++i) {
        QAction* a = mnuKeypadWindow->addAction(keypads[i]);
        // The keypad window is chosen by its index in the list above.
        connect(a, &QAction::triggered, this, [this, i] {
            Guarded([&] {
                if (Hooks().OpenKeypad) Hooks().OpenKeypad(this, i);
            });
        });
    }
    file->addSeparator();
    mnuSaveConfig = file->addAction(QStringLiteral("&Download and save configuration"));
    connect(mnuSaveConfig, &QAction::triggered, this, [this] { Guarded([this] { mnuSaveConfigClick(); }); });
    mnuLoadConfig = file->addAction(QStringLiteral("&Upload a saved configuration"));
    connect(mnuLoadConfig, &QAction::triggered, this, [this] { Guarded([this] { mnuLoadConfigClick(); }); });
    // With fewer than two amplifiers the item itself opens the upload; with
    // more the submenu in its place lists them. A submenu item only opens its
    // submenu, so the two are separate items of which one is shown.
    mnuUploadSoundFile = file->addAction(QStringLiteral("Upload &Audio File..."));
    // Enabled only by ProcessAmplifierTypes, once a single amplifier is listed and the upload hook
    // exists.
    mnuUploadSoundFile->setEnabled(false);
    connect(mnuUploadSoundFile, &QAction::triggered, this, [this] {
        // The single amplifier's serial is kept in the item's data by ProcessAmplifierTypes.
        Guarded([this] { mnuUploadSoundFileClick(quint16(mnuUploadSoundFile->data().toUInt())); });
    });
    mnuUploadSoundFileMenu = file->addMenu(QStringLiteral("Upload &Audio File..."));
    mnuUploadSoundFileMenu->menuAction()->setVisible(false);
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, platform::Guard(this, &QWidget::close));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    // Adds an item that calls the TWindowHooks member named by a member pointer. The hook is read
    // when the item is triggered, and nothing happens while it is empty.
    auto hookAction = [this](QMenu* menu, const QString& caption, auto member) {
        QAction* a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, member] {
            Guarded([&] {
                if (auto& h = Hooks().*member) h(this);
            });
        });
        return a;
    };
    mnuEventViewer = tools->addAction(QStringLiteral("&Event Viewer"));
    connect(mnuEventViewer, &QAction::triggered, this, [this] {
        Guarded([this] {
            // The event viewer needs an amplifier that has reported itself, and says so otherwise.
            if (Amplifiers.empty()) {
                platform::ShowMessageBox(QStringLiteral("No amplifiers reported"), QStringLiteral("Log"),
                                         platform::MsgIcon::Warning);
                return;
            }
            if (Hooks().OpenEventViewer) Hooks().OpenEventViewer(this);
        });
    });
    mnuIRRouting = hookAction(tools, QStringLiteral("&IR Routing Tables"), &TWindowHooks::OpenIRRouting);
    mnuMediaServers = hookAction(tools, QStringLiteral("&Media Servers"), &TWindowHooks::OpenMediaServers);
    mnuNetworkSettings =
        hookAction(tools, QStringLiteral("&Network Settings"), &TWindowHooks::OpenNetworkSettings);
    mnuPartyMode = hookAction(tools, QStringLiteral("&Party Mode Set up"), &TWindowHooks::OpenPartyMode);
    mnuRestoreDefaults =
        hookAction(tools, QStringLiteral("&Restore Defaults"), &TWindowHooks::OpenRestoreDefaults);
    mnuUserAccounts = hookAction(tools, QStringLiteral("&User Accounts"), &TWindowHooks::OpenUserAccounts);
    mnuZoneAssignments = tools->addAction(QStringLiteral("&Zone Assignments"));
    connect(mnuZoneAssignments, &QAction::triggered, this, [this] {
        Guarded([this] {
            // A zone assignment dialog that returns true polls the devices again, which clears the
            // amplifier list and rebuilds it from the replies.
            if (Hooks().OpenZoneAssignments && Hooks().OpenZoneAssignments(this)) StartDevicePolling();
        });
    });
    QMenu* advanced = tools->addMenu(QStringLiteral("&Advanced"));
    mnuFirmwareUpdate =
        hookAction(advanced, QStringLiteral("Firmware Update"), &TWindowHooks::OpenFirmwareUpdate);
    mnuMemoryManagement =
        hookAction(advanced, QStringLiteral("Memory Management"), &TWindowHooks::OpenMemoryManagement);
    // Shown only through the ObjectManagerEnable option in ReadOptions.
    mnuMemoryManagement->setVisible(false);
    mnuDiagnosticsLog =
        hookAction(advanced, QStringLiteral("Diagnostics Log"), &TWindowHooks::OpenDiagnosticsLog);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuPort = options->addMenu(QStringLiteral("&Port"));
    PortGroup = new QActionGroup(this);
    PortGroup->setExclusive(true);
    mnuUSB = mnuPort->addAction(QStringLiteral("&USB"));
    mnuUSB->setCheckable(true);
    PortGroup->addAction(mnuUSB);
    connect(mnuUSB, &QAction::triggered, this, [this] { Guarded([this] { mnuComClick(mnuUSB); }); });
    mnuEthernet = mnuPort->addMenu(QStringLiteral("&Ethernet"));
    mnuEthernetSelect = mnuEthernet->addAction(QStringLiteral("&Select"));
    mnuEthernetSelect->setCheckable(true);
    // Stays disabled until SetIPAddress receives a non-empty address.
    mnuEthernetSelect->setEnabled(false);
    PortGroup->addAction(mnuEthernetSelect);
    connect(mnuEthernetSelect, &QAction::triggered, this,
            [this] { Guarded([this] { mnuComClick(mnuEthernetSelect); }); });
    mnuIPAddress = mnuEthernet->addAction(QStringLiteral("IP &Address"));
    connect(mnuIPAddress, &QAction::triggered, this, [this] { Guarded([this] { mnuIPAddressClick(); }); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    mnuOpenHelp = help->addAction(QStringLiteral("Help"));
    connect(mnuOpenHelp, &QAction::triggered, this, [this] { Guarded([this] { mnuOpenHelpClick(); }); });
    mnuHelpAbout = help->addAction(QStringLiteral("About"));
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { Guarded([this] { mnuHelpAboutClick(); }); });
    ApplyToolHooks();
}

// Entries whose windows do not exist yet stay disabled.
void TAmpCtrlMainForm::ApplyToolHooks() {
    const TWindowHooks& h = Hooks();
    for (QAction* a : mnuKeypadWindow->actions())
        a->setEnabled(bool(h.OpenKeypad));
    mnuKeypadWindow->setEnabled(bool(h.OpenKeypad));
    mnuEventViewer->setEnabled(bool(h.OpenEventViewer));
    mnuMediaServers->setEnabled(bool(h.OpenMediaServers));
    mnuNetworkSettings->setEnabled(bool(h.OpenNetworkSettings));
    mnuPartyMode->setEnabled(bool(h.OpenPartyMode));
    mnuRestoreDefaults->setEnabled(bool(h.OpenRestoreDefaults));
    mnuUserAccounts->setEnabled(bool(h.OpenUserAccounts));
    mnuFirmwareUpdate->setEnabled(bool(h.OpenFirmwareUpdate));
    mnuMemoryManagement->setEnabled(bool(h.OpenMemoryManagement));
    mnuDiagnosticsLog->setEnabled(bool(h.OpenDiagnosticsLog));
    btnSetup->setEnabled(bool(h.ShowZoneSetup));
}

// Maps a port name to its item: USB, Ethernet > Select, or a serial item whose text matches
// exactly. Submenus such as Ethernet are skipped, and an unknown name gives null.
QAction* TAmpCtrlMainForm::PortAction(const QString& caption) const {
    if (caption == QLatin1String("USB")) return mnuUSB;
    if (caption == QLatin1String("Ethernet")) return mnuEthernetSelect;
    for (QAction* a : mnuPort->actions())
        if (a != mnuUSB && !a->menu() && a->text() == caption) return a;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Bus form operations

int TAmpCtrlMainForm::GetZone() const {
    // currentIndex is -1 while nothing is selected, and zone 0 is used then.
    return qMax(0, cmbZone->currentIndex());
}

void TAmpCtrlMainForm::SetZone(int zone) {
    // A zone outside the present item count is ignored, and the selection stays.
    if (zone >= 0 && zone < cmbZone->count()) cmbZone->setCurrentIndex(zone);
}

TSource TAmpCtrlMainForm::GetSource() const {
    return CurrentZoneSettings()->mSource;
}

void TAmpCtrlMainForm::SetSource(TSource source) {
    CurrentZoneSettings()->SetSource(source);
}

// Static and keyed on the first window. It is true inside any update nesting or while the link
// processes a command, and the user handlers return early then. It is false without a first
// window.
bool TAmpCtrlMainForm::Busy() {
    const TAmpCtrlMainForm* f = AmpCtrlMainForm;
    if (!f) return false;
    return f->mInUpdate >= 1 || (f->mBusComms && f->mBusComms->mInProcessCmd > 0);
}

TZoneSettings* TAmpCtrlMainForm::CurrentZoneSettings() const {
    return AmpSettings->GetZoneSettings(GetZone());
}

TZoneLabels* TAmpCtrlMainForm::CurrentZoneLabels() const {
    return AmpSettings->GetZoneLabels(GetZone());
}

uint8_t TAmpCtrlMainForm::ZoneByte(int zone, bool pagePreset) {
    uint8_t b = EncodeZone(zone, false, pagePreset);
    // Zone 95 with the page-preset mark is 0xFF, the all-zones byte: address
    // the zone without the mark rather than every zone.
    if (b == AllZonesByte && zone >= 0) b = EncodeZone(zone, false, false);
    return b;
}

// ---------------------------------------------------------------------------
// Send path and request sequences

bool TAmpCtrlMainForm::LinkUp() const {
    return LinkReaches(mBusComms);
}

// Commands go out only over a link that reaches a device. Otherwise they are dropped, not queued.
void TAmpCtrlMainForm::SendCommand(uint8_t cmd, uint8_t zone, const TCommandData& data) {
    if (!LinkUp()) return;
    const TCommandPacket packet = BuildCommandPacket(cmd, zone, data);
    mBusComms->SendCmd(packet);
    // With an echo expected and command processing on, a command to this zone or to all zones
    // restarts the 800 ms reply check and marks the amplifier as not responding. A reply for the
    // zone sets mAmpResponding again.
    if (mBusComms && mBusComms->ExpectEcho() && AmpSettings->mEnableCommandProcessing) {
        if (zone == AllZonesByte || GetDecodedZone(zone) == GetZone()) {
            SendAllParamsTimer.stop();
            SendAllParamsTimer.start();
            mAmpResponding = false;
        }
        // Each volume command waits up to 50 ms for its echo, so a dragged slider sends no faster
        // than the echoes come back.
        if (cmd == cmdVolume) mBusComms->WaitUntilEchoReceived(50);
    }
}

void TAmpCtrlMainForm::StartDevicePolling() {
    TAmpCtrlMainForm* owner = AmpCtrlMainForm ? AmpCtrlMainForm : this;
    // The current zone is asked first. The timer then asks the rest, one zone per tick.
    owner->SendCommand(cmdDeviceInformation, EncodeZone(GetZone(), false, false), {});
    // Polling waits for the link: a TCP connect's own change starts it again.
    if (LinkUp()) PollZonesForDevicesTimer.start();
    // With the polled set emptied, the timer goes through all 96 zones again, the current one
    // included.
    mPolledZonesForDevices.Clear();
    // The window follows the emptied list at once (a port switch to a port
    // where nothing answers leaves no amplifier's entries behind).
    const bool hadAmplifiers = !Amplifiers.empty();
    Amplifiers.clear();
    if (hadAmplifiers) ProcessAmplifierTypes();
    cmbZone->setToolTip(kZoneHint + QStringLiteral("\n\nDevices on zone ") + QString::number(GetZone()) +
                        QStringLiteral(":\n  (none reported)"));
}

// Each tick polls the lowest zone not yet polled. A full round of 96 at 50 ms takes about 4.8 s,
// and the 96th zone ends it through DevicePollEnded.
void TAmpCtrlMainForm::PollZonesForDevicesTimerTimer() {
    for (int z = 0; z < 96; ++z) {
        if (mPolledZonesForDevices.Contains(z)) continue;
        TAmpCtrlMainForm* owner = AmpCtrlMainForm ? AmpCtrlMainForm : this;
        owner->SendCommand(cmdDeviceInformation, EncodeZone(z, false, false), {});
        mPolledZonesForDevices.Include(z);
        if (mPolledZonesForDevices.Count() >= 96) {
            PollZonesForDevicesTimer.stop();
            DevicePollEnded();
        }
        return;
    }
    // Reached only if every zone was already polled before this tick, so DevicePollEnded does not
    // run twice.
    PollZonesForDevicesTimer.stop();
}

// Over USB, a finished round that found no amplifier explains why, unless another message is
// showing. ProcessAmplifierTypes clears that text once an amplifier appears.
void TAmpCtrlMainForm::DevicePollEnded() {
    if (Amplifiers.empty() && LinkUp() && mBusComms->mConnectedCommsInterface == USBInterface &&
        StatusMessage->text().isEmpty())
        ShowStatusMessage(kNoZonesOverUsb, false);
}

void TAmpCtrlMainForm::RequestZoneParameters() {
    TAmpCtrlMainForm* owner = AmpCtrlMainForm ? AmpCtrlMainForm : this;
    const int z = GetZone();
    // Asks the zone's parameters in normal form and then in page-preset form.
    owner->SendCommand(cmdSendParams, EncodeZone(z, false, false), {});
    // Zone 95's page-preset parameters cannot be addressed (0xFF is every zone).
    if (EncodeZone(z, false, true) != AllZonesByte)
        owner->SendCommand(cmdSendParams, EncodeZone(z, false, true), {});
    if (!LinkUp()) return;
    // Preset names are asked in the addressing the model's preset status calls for. ZoneByte keeps
    // zone 95 from turning into the all-zones byte.
    const uint8_t nameZone = ZoneByte(z, AmpSettings->mPresetStatus == PresetPagePreset);
    // Presets 2..15 go straight to the link, without SendCommand's reply timer. The loop stops as
    // soon as the link drops between two sends.
    for (int p = 2; p <= 15; ++p) {
        if (!LinkUp()) return;
        mBusComms->SendCmd(BuildCommandPacket(cmdPresetNameReq, nameZone, {p}));
    }
}

void TAmpCtrlMainForm::SendClockToAmplifier() {
    const QDateTime now = ClockSource()();
    // The system's zone, as the designer's clock applets take it.
    const ampctrl::TTimeZoneInformation tzi = platform::GetTimeZoneInformation(now.toUTC());
    const ampctrl::TClockCommands c = ampctrl::BuildClockCommands(now, tzi);
    TAmpCtrlMainForm* owner = AmpCtrlMainForm ? AmpCtrlMainForm : this;
    // All three go to every zone: time zone first, then date, then time.
    owner->SendCommand(cmdTimeZone, AllZonesByte, c.TimeZone);
    owner->SendCommand(cmdDate, AllZonesByte, c.Date);
    owner->SendCommand(cmdTime, AllZonesByte, c.Time);
}

// Answers the amplifier's parameter request: the preset mode, then every zone setting from
// ZoneLinkSetting to ExtDeviceInfoSetting and every label of this window's zone, in enum order.
void TAmpCtrlMainForm::SendAllZoneSettings() {
    AmpSettings->SendSetting(PresetModeSetting);
    TZoneSettings* zs = CurrentZoneSettings();
    for (int s = ZoneLinkSetting; s <= ExtDeviceInfoSetting; ++s)
        zs->SendSetting(static_cast<TSetting>(s));
    TZoneLabels* labels = CurrentZoneLabels();
    for (int s = LabelAmpSetting; s <= SourceLabelSetting12; ++s)
        labels->SendSetting(static_cast<TSetting>(s));
}

// Fires 800 ms after the last command to this zone. A reply in the meantime clears "not
// responding" and stops the timer. No reply sets the message and asks again, and the still-running
// timer repeats this every 800 ms.
void TAmpCtrlMainForm::SendAllParamsTimerTimer() {
    if (mAmpResponding) {
        SendAllParamsTimer.stop();
        if (StatusMessage->text() == kNotResponding) {
            StatusMessage->clear();
            statusBar()->setToolTip(QString());
            ErrorMsgTimer.stop();
        }
        return;
    }
    StatusMessage->setText(kNotResponding);
    statusBar()->setToolTip(QStringLiteral("Click to clear"));
    RequestZoneParameters();
}

// ---------------------------------------------------------------------------
// Connection

void TAmpCtrlMainForm::UpdateStatusIndicator() {
    // A green disc while the link reaches a device, grey otherwise, with a matching tooltip.
    const bool on = LinkUp();
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(on ? QColor(0x20, 0xc0, 0x20) : QColor(0x90, 0x90, 0x90));
    p.setPen(Qt::darkGray);
    p.drawEllipse(2, 2, 12, 12);
    p.end();
    StatusConnection->setPixmap(pm);
    StatusConnection->setToolTip(on ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
}

// Runs on every connection change. When the link is up, it clears the failures and starts the
// session (model connect, device polling, zone parameters, clock). When it is down, it disconnects
// the model and empties the amplifier list. Both paths reset the firmware version and tell the
// maintenance hook and the windows opened for an amplifier.
void TAmpCtrlMainForm::ConnectionChange() {
    // A TCP connect still in progress is not a connection yet: its own event
    // brings the connected change, so the start-up requests go out once.
    if (LinkUp()) {
        if (StatusMessage->text() == kConnecting) StatusMessage->clear();
        // Failure texts recorded while the link was down leave the panel now that it is up.
        ClearConnectFailures();
        UpdateStatusIndicator();
        AmpSettings->Connect();
        StartDevicePolling();
        RequestZoneParameters();
        SendClockToAmplifier();
    } else {
        AmpSettings->Disconnect();
        // The Ethernet interface selected, not the one connected, decides whether a drop shows
        // Connecting.
        if (mBusComms && mBusComms->mSelectedCommsInterface == EthernetInterface)
            StatusMessage->setText(kConnecting);
        UpdateStatusIndicator();
        Amplifiers.clear();
        ProcessAmplifierTypes();
    }
    mFirmwareVerMajor = mFirmwareVerMinor = 255;
    if (Hooks().MaintenanceConnectionChange) Hooks().MaintenanceConnectionChange();
    // Windows opened for an amplifier read again or say it is gone.
    TLinkConnection::Instance().NoteChange(LinkUp());
}

// Collapses bursts of device events into one queued re-check for the whole program.
// WMRecheckConnection clears the flag when the re-check runs.
void TAmpCtrlMainForm::DeviceChange() {
    if (gConnectionCheckPending) return;
    gConnectionCheckPending = true;
    PostRecheckConnection();
}

// The queued re-check. One arriving while another runs is only remembered, and a fresh one is
// queued once this one ends, so none is lost and none runs inside another.
void TAmpCtrlMainForm::WMRecheckConnection() {
    gConnectionCheckPending = false;
    if (mInWMUSBConnect) {
        mPostNewWMUSBConnect = true;
        return;
    }
    mInWMUSBConnect = true;
    Guarded([this] {
        if (mBusComms && mBusComms->CheckConnections()) ConnectionChange();
    });
    mInWMUSBConnect = false;
    if (mPostNewWMUSBConnect) PostRecheckConnection();
    mPostNewWMUSBConnect = false;
}

// Ethernet connect event. A connected Ethernet link gets its device type set to TavexAmp_620MV
// before the change runs. The address in the menu is stored on every such event.
void TAmpCtrlMainForm::WMEthernetConnect() {
    Guarded([this] {
        if (mBusComms && mBusComms->GetConnected() &&
            mBusComms->mConnectedCommsInterface == EthernetInterface)
            mBusComms->SetConnectedDeviceType(TavexAmp_620MV);
        ConnectionChange();
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(QStringLiteral("IPAddress"), GetIPAddress());
        key.Flush();
    });
}

// Link errors show in the status panel only. Each one is recorded while the link is down, so
// ClearConnectFailures can take it out once the link is up.
void TAmpCtrlMainForm::OnCommsError(const QString& msg, bool& handled) {
    QString text = TTavexBusComms::ErrorTextLine(msg);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A port that keeps failing reports the same error on every retry: the
    // panel shows it once, and the error timer clears it once the retries stop.
    const QString current = StatusMessage->text();
    // A repeat is text that fills the panel or ends it after ", ". Only the tooltip and the 30 s
    // lifetime are renewed then, so retries do not pile up copies.
    if (current == text || current.endsWith(QStringLiteral(", ") + text)) {
        statusBar()->setToolTip(QStringLiteral("Click to clear"));
        ErrorMsgTimer.stop();
        ErrorMsgTimer.start();
    } else {
        ShowStatusMessage(text, true);
    }
    handled = true;
    if (!GetConnected()) {
        // Why the link is not up: said until it is.
        if (!mConnectFailures.contains(text)) mConnectFailures.append(text);
        // Each failure while the link is down schedules one more attempt in 2 s.
        ConnectionRetryTimer.start();
    }
}

// Takes every recorded failure text out of the panel, whether it is all of it, its first part or
// an appended part. With failures A and B, "A, X, B" becomes "X". The panel is only touched when
// something changed, and cleared when nothing is left.
void TAmpCtrlMainForm::ClearConnectFailures() {
    QString current = StatusMessage->text();
    for (const QString& text : std::as_const(mConnectFailures)) {
        if (current == text) {
            current.clear();
            break;
        }
        const QString joined = QStringLiteral(", ") + text;
        if (current.startsWith(text + QStringLiteral(", "))) current.remove(0, text.size() + 2);
        while (current.contains(joined))
            current.remove(current.indexOf(joined), joined.size());
    }
    mConnectFailures.clear();
    if (current == StatusMessage->text()) return;
    if (current.isEmpty())
        ClearStatusMessage();
    else
        StatusMessage->setText(current);
}

// One attempt per tick. A failure reported to OnCommsError starts the timer again, so retries
// continue every 2 s until the link connects.
void TAmpCtrlMainForm::ConnectionRetryTimerTimer() {
    ConnectionRetryTimer.stop();
    if (!GetConnected()) SetConnected(true);
}

// ---------------------------------------------------------------------------
// Status bar

QString TAmpCtrlMainForm::StatusText() const {
    return StatusMessage->text();
}

// With `append`, the text is added to a non-empty panel after ", ". Each message clears itself
// after 30 s or on a click.
void TAmpCtrlMainForm::ShowStatusMessage(const QString& text, bool append) {
    const QString current = StatusMessage->text();
    if (append && !current.isEmpty())
        StatusMessage->setText(current + QStringLiteral(", ") + text);
    else
        StatusMessage->setText(text);
    statusBar()->setToolTip(QStringLiteral("Click to clear"));
    ErrorMsgTimer.stop();
    ErrorMsgTimer.start();
}

void TAmpCtrlMainForm::ClearStatusMessage() {
    StatusMessage->clear();
    statusBar()->setToolTip(QString());
    ErrorMsgTimer.stop();
}

void TAmpCtrlMainForm::ErrorMsgTimerTimer() {
    ClearStatusMessage();
}

void TAmpCtrlMainForm::StatusBarClick() {
    ClearStatusMessage();
}

bool TAmpCtrlMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == statusBar() || watched == StatusMessage || watched == StatusConnection))
        StatusBarClick();
    // The click is acted on and the event passed on: nothing is filtered out.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Received data

void TAmpCtrlMainForm::ProcessCommand(const TCommandPacket& packet) {
    Guarded([&] {
        // -1 stands for a packet to all zones, which every window takes as its own.
        const int z = packet.Zone == AllZonesByte ? -1 : GetDecodedZone(packet.Zone);
        // Only the link's owner feeds the model and handles device information, so each reply is
        // processed once however many windows are open.
        if (mBusComms && mBusComms->mOwner == this) {
            // Echoes of the program's own commands are not fed back into the model.
            if (!mBusComms->mProcessingEcho)
                AmpSettings->ProcessCommand(packet.Cmd, packet.Zone, packet.Data);
            if (packet.Cmd == ReplyCode(cmdDeviceInformation) && packet.Zone != AllZonesByte) {
                const size_t before = Amplifiers.size();
                if (ProcessDeviceInformation(packet.Zone, packet.Data)) {
                    ProcessAmplifierTypes();
                    // A newly listed amplifier is asked for its extended information by serial,
                    // high byte first: 0x1234 gives {0x12, 0x34}.
                    if (Amplifiers.size() > before) {
                        const quint16 serial = Amplifiers.back().SerialNumber;
                        SendCommand(cmdExtDeviceInformation, AllZonesByte, {serial >> 8, serial & 0xFF});
                    }
                    // A zone's labels are requested when its device information arrives and its
                    // amplifier label is not known yet.
                    if (z >= 0 && !AmpSettings->GetZoneLabels(z)->mAvailableSettings.test(LabelAmpSetting) &&
                        mBusComms)
                        mBusComms->SendCmd(
                            BuildCommandPacket(cmdZoneLabelsReq, EncodeZone(z, false, false), {}));
                }
            }
        }
        if (!mBusComms) return;
        // From here on, only replies for this window's zone or for all zones count, and any of
        // them marks the amplifier as responding for the reply check.
        if (z != GetZone() && z != -1) return;
        mAmpResponding = true;
        switch (packet.Cmd) {
        case cmdRequestVersion:
            // A version request is acknowledged with 1 for this zone, in page-preset form when the
            // model's preset status asks for it.
            mBusComms->AckCmd(BuildCommandPacket(
                cmdRequestVersion, ZoneByte(GetZone(), AmpSettings->mPresetStatus == PresetPagePreset), {1}));
            break;
        case cmdSendParams:
            // A parameter request from the amplifier is answered with all of this zone's settings,
            // but an echo of the program's own request is not.
            if (!mBusComms->mProcessingEcho) SendAllZoneSettings();
            break;
        case cmdError:
            if (!packet.Data.empty()) {
                const QString text = ampctrl::DeviceErrorText(packet.Data);
                const QString current = StatusMessage->text();
                // An error report is appended to other messages but replaces an empty panel or
                // "not responding".
                ShowStatusMessage(text, !(current.isEmpty() || current == kNotResponding));
            }
            break;
        default:
            break;
        }
    });
}

bool TAmpCtrlMainForm::ProcessRawData(QByteArray& data) {
    // Without a link, nothing is decoded and the data is reported as not processed.
    return mBusComms && mReplyDecoder.ProcessRawData(*mBusComms, data);
}

void TAmpCtrlMainForm::FirmwareVersionReceived(uint8_t major, uint8_t minor) {
    mFirmwareVerMajor = major;
    mFirmwareVerMinor = minor;
}

void TAmpCtrlMainForm::ShowTransferError(const QString& text) {
    platform::ShowMessageBox(text, QStringLiteral("Error"), platform::MsgIcon::Error);
}

bool TAmpCtrlMainForm::ProcessNotification(TUSBNotification notification, const QByteArray& data) {
    if (notification == usb_log_event) {
        // The device writes its log in the single-byte code page.
        const QString text = QString::fromLatin1(data);
        if (Hooks().AppendLog) Hooks().AppendLog(text);
    } else {
        platform::OutputDebugString(QStringLiteral("Unknown notification ") + QString::number(data.size()) +
                                    QStringLiteral(" bytes"));
    }
    // Reports every notification as taken, known or not.
    return true;
}

// ---------------------------------------------------------------------------
// Model changes

void TAmpCtrlMainForm::ZoneSettingChanged(TSetting setting, int zone) {
    // For other zones only the labels matter, because the combo shows them.
    if (zone != GetZone()) {
        if (setting == LabelAmpSetting || setting == LabelPreampSetting) UpdateZoneComboItems();
        return;
    }
    // The nesting makes Busy() true, so the control updates below are not sent back to the
    // amplifier.
    TUpdateNesting nest;
    TZoneSettings* zs = CurrentZoneSettings();
    switch (setting) {
    case SourceClipState:
        ShowClipBalloons(false);
        break;
    case IndependentSetting:
        btnPreampVolMode->setChecked(!zs->mIndependent);
        break;
    case SourceSetting:
        if (QToolButton* b = SourceButton(zs->mSource)) b->setChecked(true);
        break;
    case VolumeAmpSetting:
        // The slider runs top-down: position is 160 - volume, so volume 40 sits at 120.
        // SetShownVolume shows the volume itself.
        ctrlAmpVolume->setValue(160 - zs->mVolumeAmp);
        ctrlAmpVolume->SetShownVolume(zs->mVolumeAmp);
        break;
    case VolumePreampSetting:
        ctrlPreampVolume->setValue(160 - zs->mVolumePreamp);
        ctrlPreampVolume->SetShownVolume(zs->mVolumePreamp);
        break;
    case MaxVolumeAmpSetting:
        SetVolumeSelection(ctrlAmpVolume, zs->mMaxVolumeAmp);
        break;
    case MaxVolumePreampSetting:
        SetVolumeSelection(ctrlPreampVolume, zs->mMaxVolumePreamp);
        break;
    case PlaySoundSetting:
        if (frmPresetSetup) frmPresetSetup->ShowPlaySound();
        break;
    case StandbyOnAmpSetting:
        btnAmpStby->setChecked(zs->mStandbyOnAmp);
        break;
    case StandbyOnPreampSetting:
        btnPreampStby->setChecked(zs->mStandbyOnPreamp);
        break;
    case MuteAmpSetting:
        btnAmpMute->setChecked(zs->mMuteAmp);
        break;
    case MutePreampSetting:
        btnPreampMute->setChecked(zs->mMutePreamp);
        break;
    case ExtDeviceInfoSetting:
        ProcessAmplifierTypes();
        break;
    case LabelAmpSetting:
    case LabelPreampSetting:
        UpdateStandbyCaptions();
        UpdateZoneComboItems();
        break;
    case PresetLabelSetting:
        UpdatePresetCaptions();
        break;
    case PartyModeSelectSetting:
        btnPartyMode->setChecked(AmpSettings->GetPartyModeSelect());
        break;
    default:
        // Source labels 1..12 map to sources by their offset from SourceLabelSetting1.
        if (setting >= SourceLabelSetting1 && setting <= SourceLabelSetting12)
            UpdateSourceButtonCaption(static_cast<TSource>(setting - SourceLabelSetting1));
        break;
    }
}

// The selection marks the allowed range. Positions from 160 - maximum to 160 are volumes from
// maximum down to 0, so maximum 100 gives 60..160.
void TAmpCtrlMainForm::SetVolumeSelection(TVolumeTrackBar* bar, int maximum) {
    bar->SetSelection(160 - maximum, 160);
}

void TAmpCtrlMainForm::UpdateControlsFromModel() {
    TZoneSettings* zs = CurrentZoneSettings();
    zs->Refresh();
}

// Null for a source without a button: S13..S16, SourceUnknown and any other source outside
// kButtonSources.
QToolButton* TAmpCtrlMainForm::SourceButton(TSource source) const {
    for (int i = 0; i < 17; ++i)
        if (kButtonSources[i] == source) return SourceButtons[i];
    return nullptr;
}

TSource TAmpCtrlMainForm::SourceOfButton(const QObject* button) {
    if (!button) return SourceUnknown;
    const QVariant v = button->property("source");
    // A button without the property, or no button, gives SourceUnknown.
    return v.isValid() ? static_cast<TSource>(v.toInt()) : SourceUnknown;
}

void TAmpCtrlMainForm::UpdateSourceButtonCaption(TSource source) {
    QToolButton* b = SourceButton(source);
    if (!b) return;
    // The short label is shown, with & doubled.
    b->setText(DoubleAmpersands(CurrentZoneLabels()->GetShortSourceLabel(source)));
}

void TAmpCtrlMainForm::UpdateStandbyCaptions() {
    TZoneLabels* labels = CurrentZoneLabels();
    QString amp = labels->mLabelAmp;
    // Without a label, the amp button says Amp in zones with preamp outputs and "Zone <n>"
    // elsewhere, e.g. "Zone 7".
    if (amp.isEmpty())
        amp = ZoneHasPreampOutputs(GetZone()) ? QStringLiteral("Amp")
                                              : QStringLiteral("Zone ") + QString::number(GetZone());
    btnAmpStby->setText(DoubleAmpersands(amp));
    const QString pre = labels->mLabelPreamp.isEmpty() ? QStringLiteral("Preamp") : labels->mLabelPreamp;
    btnPreampStby->setText(DoubleAmpersands(pre));
}

void TAmpCtrlMainForm::UpdateZoneLabels() {
    for (int s = 0; s < SourceCount; ++s)
        UpdateSourceButtonCaption(static_cast<TSource>(s));
    UpdateStandbyCaptions();
    UpdateZoneComboItems();
}

void TAmpCtrlMainForm::UpdateZoneComboItems() {
    TUpdateNesting nest;
    const int selected = cmbZone->currentIndex();
    QStringList items;
    // Each item shows the amp label, followed by a tab and the preamp label when there is one.
    // Only items whose text differs are set, and the selection is put back if it moved.
    for (int z = 0; z < cmbZone->count(); ++z) {
        TZoneLabels* labels = AmpSettings->GetZoneLabels(z);
        QString text = labels->mLabelAmp;
        if (!labels->mLabelPreamp.isEmpty()) text += QLatin1Char('\t') + labels->mLabelPreamp;
        if (cmbZone->itemText(z) != text) cmbZone->setItemText(z, text);
        items << text;
    }
    if (cmbZone->currentIndex() != selected) cmbZone->setCurrentIndex(selected);
    // The preset window's zone list follows the combo's texts.
    if (frmPresetSetup) frmPresetSetup->LoadZoneLabels(items);
    // The left panel is wide enough for the combo's longest labels.
    const QMargins m = PanelLeft->layout()->contentsMargins();
    // The left pane is at least 120 pixels, or as wide as the combo's size hint plus the layout
    // margins.
    PanelLeft->setMinimumWidth(qMax(120, cmbZone->minimumSizeHint().width() + m.left() + m.right()));
    cmbZone->updateGeometry();
    cmbZone->update();
}

void TAmpCtrlMainForm::UpdatePresetCaptions() {
    int widest = 0;
    for (int i = 0; i < 14; ++i) {
        const TPreset p = static_cast<TPreset>(Preset1 + i);
        QString label = AmpSettings->GetPresetSettings(p)->mPresetLabel;
        if (label.isEmpty()) label = QStringLiteral("Preset ") + QString::number(int(p) - 1);
        btnPreset[i]->setText(DoubleAmpersands(label));
        // The widest button's size hint sets the minimum width of the panel holding them.
        widest = qMax(widest, btnPreset[i]->sizeHint().width());
    }
    // The buttons share one width: the panel is as wide as the longest label needs.
    PresetButtonsBox->setMinimumWidth(widest);
    const QMargins m = PanelRight->layout()->contentsMargins();
    // The right pane is at least 80 pixels, or the widest button plus the margins.
    PanelRight->setMinimumWidth(qMax(80, widest + m.left() + m.right()));
    if (frmPresetSetup) frmPresetSetup->LoadPresetLabels();
}

// ---------------------------------------------------------------------------
// Zone and amplifiers

void TAmpCtrlMainForm::cmbZoneChange() {
    TZoneSettings* zs = CurrentZoneSettings();
    zs->Refresh();
    // The zone is complete when every setting from ZoneLinkSetting to LoudnessSetting and every
    // standby and mute setting is known. Otherwise its parameters are asked for again, and Refresh
    // shows what the model already holds.
    bool complete = true;
    for (int s = ZoneLinkSetting; s <= LoudnessSetting; ++s)
        complete = complete && zs->mAvailableSettings.test(s);
    for (int s = StandbyOnAmpSetting; s <= MutePreampSetting; ++s)
        complete = complete && zs->mAvailableSettings.test(s);
    if (!complete) RequestZoneParameters();
    ProcessAmplifierTypes();
    UpdateZoneLabels();
}

void TAmpCtrlMainForm::ProcessAmplifierTypes() {
    const int zone = GetZone();
    // An amplifier now listed clears the "no zones over USB" text.
    if (!Amplifiers.empty() && StatusMessage->text() == kNoZonesOverUsb) ClearStatusMessage();
    // 1. Reset the amplifier-dependent menu entries.
    for (QAction* a : mnuUploadSoundFileMenu->actions()) {
        mnuUploadSoundFileMenu->removeAction(a);
        a->deleteLater();
    }
    // With one amplifier or none, the plain item carries the serial. With two or more, the submenu
    // gets one item each.
    const bool severalAmplifiers = Amplifiers.size() >= 2;
    mnuUploadSoundFile->setVisible(!severalAmplifiers);
    mnuUploadSoundFile->setEnabled(false);
    mnuUploadSoundFileMenu->menuAction()->setVisible(severalAmplifiers);
    mnuUploadSoundFileMenu->menuAction()->setEnabled(severalAmplifiers && Hooks().OpenAudioUpload);
    mnuZoneAssignments->setEnabled(false);
    mnuIRRouting->setEnabled(false);
    QString description;
    // The combo shrinks to the lowest top zone among the amplifiers serving this zone, or stays at
    // 95 (all 96 items) when none serves it.
    int highestZone = 95;
    // 2. Each amplifier of the list.
    for (const TAmplifierInformation& info : Amplifiers) {
        if (info.Zones.Contains(zone)) {
            if (!description.isEmpty()) description += QLatin1Char('\n');
            // An amplifier with a non-zero address fills the IP address for a later Ethernet
            // switch, unless Ethernet is already the selected interface.
            const bool hasAddress = info.ip_address != std::array<uint8_t, 4>{0, 0, 0, 0};
            if (hasAddress && mBusComms && mBusComms->mSelectedCommsInterface != EthernetInterface)
                SetIPAddress(QString::asprintf("%u.%u.%u.%u", info.ip_address[0], info.ip_address[1],
                                               info.ip_address[2], info.ip_address[3]));
            description += QStringLiteral("  ") + AmplifierDescription(info);
            highestZone = qMin(highestZone, AmplifierMaxZone(info));
        }
        if (!severalAmplifiers) {
            mnuUploadSoundFile->setData(info.SerialNumber);
            mnuUploadSoundFile->setEnabled(bool(Hooks().OpenAudioUpload));
        } else {
            QAction* a = mnuUploadSoundFileMenu->addAction(AmplifierDescription(info));
            a->setData(info.SerialNumber);
            const quint16 serial = info.SerialNumber;
            connect(a, &QAction::triggered, this,
                    [this, serial] { Guarded([&] { mnuUploadSoundFileClick(serial); }); });
            a->setEnabled(bool(Hooks().OpenAudioUpload));
        }
        // Zone assignments need an amplifier of subtype vx_620MV or above. IR routing needs one
        // with IR inputs.
        if (info.AmpSubType >= vx_620MV) mnuZoneAssignments->setEnabled(bool(Hooks().OpenZoneAssignments));
        if (IRRoutingInputCount(info) != 0) mnuIRRouting->setEnabled(bool(Hooks().OpenIRRouting));
    }
    // 3. Source buttons of the zone's source set.
    const uint32_t mask = ZoneSourceMask(zone);
    // S1..S3 always show and are only enabled or disabled. S7..S12 and the media player are shown
    // or hidden. S4..S6 are left as they are.
    for (TSource s : {S1, S2, S3})
        SourceButton(s)->setEnabled(SourceInMask(mask, s));
    for (TSource s : {S7, S8, S9, S10, S11, S12, SourceMediaPlayer})
        SourceButton(s)->setVisible(SourceInMask(mask, s));
    // 4. The preamplifier column.
    const bool preamp = ZoneHasPreampOutputs(zone);
    // Acts only when the column appears or goes away, then lays out the centre again.
    if (preamp != mHasPreampColumn) {
        mHasPreampColumn = preamp;
        PanelPreampVol->setVisible(preamp);
        btnPreampVolMode->setVisible(preamp);
        PanelCenterResize();
    }
    // 5. Lay out the buttons again.
    PanelSourceSelectsResize();
    // Lays out the preset page again, since the zone's preset count may differ.
    TabSetPresetsClick();
    // 6. The zone hint.
    cmbZone->setToolTip(kZoneHint + QStringLiteral("\n\nDevices on zone ") + QString::number(zone) +
                        QStringLiteral(":\n") +
                        (description.isEmpty() ? QStringLiteral("  (none reported)") : description));
    // 7. The number of zone items.
    {
        TUpdateNesting nest;
        const int selected = cmbZone->currentIndex();
        // Items are removed or added until there are highestZone + 1, e.g. 24 items for a highest
        // zone of 23. A selection beyond the new end is not restored.
        while (cmbZone->count() > highestZone + 1)
            cmbZone->removeItem(cmbZone->count() - 1);
        while (cmbZone->count() < highestZone + 1)
            cmbZone->addItem(QString::number(cmbZone->count()));
        if (selected >= 0 && selected < cmbZone->count() && cmbZone->currentIndex() != selected)
            cmbZone->setCurrentIndex(selected);
    }
    cmbZone->update();
}

// ---------------------------------------------------------------------------
// Sources

void TAmpCtrlMainForm::btnSourceSelectClick(TSource source) {
    // Sets the source in the model and sends it. A click during a nesting or command processing
    // does nothing.
    if (Busy()) return;
    TZoneSettings* zs = CurrentZoneSettings();
    zs->SetSource(source);
    zs->SendSetting(SourceSetting);
}

// Right-click edits the short and long label of the source. The zone's labels are fetched again
// after the modal dialog, because the zone can change while it runs. Only this zone's labels are
// sent; the other zones are set locally, under a nesting.
void TAmpCtrlMainForm::btnSourceSelectMouseUp(TSource source) {
    if (Busy() || source == SourceUnknown) return;
    TZoneLabels* labels = CurrentZoneLabels();
    TfrmSourceName dlg(this);
    dlg.SetShortLabel(labels->GetShortSourceLabel(source));
    dlg.SetLongLabel(labels->GetSourceLabel(source));
    if (platform::RunModal(dlg) != QDialog::Accepted) return;
    const QString shortLabel = dlg.ShortLabel();
    const QString longLabel = dlg.LongLabel();
    labels = CurrentZoneLabels();
    labels->SetSourceLabels(source, shortLabel, longLabel, false);
    labels->SendSetting(LabelSettingOfSource(source));
    UpdateSourceButtonCaption(source);
    TUpdateNesting nest;
    for (int z = 0; z < 96; ++z)
        if (z != GetZone())
            AmpSettings->GetZoneLabels(z)->SetSourceLabels(source, shortLabel, longLabel, false);
}

// Lays the shown buttons out in two columns, the left one filled first: 7 buttons give 4 rows,
// with buttons 0..3 on the left and 4..6 on the right.
void TAmpCtrlMainForm::PanelSourceSelectsResize() {
    const uint32_t mask = ZoneSourceMask(GetZone());
    QList<QToolButton*> shown;
    for (int i = 0; i < 17; ++i)
        if (SourceButtons[i] && SourceInMask(mask, kButtonSources[i])) shown << SourceButtons[i];
    const int n = int(shown.size());
    if (n == 0) return;
    const int margin = 2;
    const int rows = (n + 1) / 2;
    // Each column is half the width less the margins and the 3-pixel gap. Each row gets an equal
    // share of the height less 3. Both are kept at 1 pixel or more.
    const int w = (PanelSourceSelects->width() - 2 * margin - 3) / 2;
    const int h = (PanelSourceSelects->height() - 2 * margin) / rows - 3;
    for (int i = 0; i < n; ++i) {
        const int col = i < rows ? 0 : 1;
        const int row = i < rows ? i : i - rows;
        shown[i]->setGeometry(margin + col * (w + 3), margin + row * (h + 3), qMax(1, w), qMax(1, h));
    }
    ShowClipBalloons(true);
}

// Shows a balloon at each visible clipping source while the program is active and not minimised. A
// source that stops clipping keeps its balloon for 2.5 s, and an inactive or minimised program
// hides the balloons at once. `reposition` moves balloons already shown to their buttons.
void TAmpCtrlMainForm::ShowClipBalloons(bool reposition) {
    const bool visible = QGuiApplication::applicationState() == Qt::ApplicationActive && !mAppMinimized;
    for (int i = 0; i < 17; ++i) {
        QToolButton* b = SourceButtons[i];
        if (!b) continue;
        const bool clipping = AmpSettings->GetSourceClip(kButtonSources[i]);
        if (clipping && visible && b->isVisible()) {
            if (!mBalloons[i]) {
                auto* l = new QLabel(this, Qt::ToolTip);
                l->setText(QStringLiteral("<b>Source Clipping</b><br>Reduce the gain on this source."));
                l->setStyleSheet(
                    QStringLiteral("background: #ffffe1; border: 1px solid #808080; padding: 4px;"));
                l->adjustSize();
                mBalloons[i] = l;
            }
            // A source that clips again cancels its pending hide.
            if (mBalloonHideTimers[i]) mBalloonHideTimers[i]->stop();
            if (!mBalloons[i]->isVisible() || reposition) {
                mBalloons[i]->move(b->mapToGlobal(b->rect().center()));
                mBalloons[i]->show();
            }
        } else if (mBalloons[i]) {
            if (visible) {
                if (!mBalloonHideTimers[i]) {
                    mBalloonHideTimers[i] = new QTimer(this);
                    mBalloonHideTimers[i]->setSingleShot(true);
                    // The timer holds a guarded pointer, so it does nothing once the balloon is
                    // gone.
                    QPointer<QLabel> balloon = mBalloons[i];
                    connect(mBalloonHideTimers[i], &QTimer::timeout, this, platform::Guard([balloon] {
                                if (balloon) balloon->hide();
                            }));
                }
                // Not restarted while running, so repeated calls do not push the hide back.
                if (!mBalloonHideTimers[i]->isActive()) mBalloonHideTimers[i]->start(2500);
            } else {
                mBalloons[i]->hide();
            }
        }
    }
}

void TAmpCtrlMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Only the first window's state sets mAppMinimized, which every window's balloons follow.
    if (event->type() == QEvent::WindowStateChange && IsFirstWindow()) {
        mAppMinimized = isMinimized();
        Guarded([this] { ShowClipBalloons(false); });
    }
}

void TAmpCtrlMainForm::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    Guarded([this] { ShowClipBalloons(true); });
}

// ---------------------------------------------------------------------------
// Volume

void TAmpCtrlMainForm::ctrlVolumeChange(TVolumeTrackBar* sender) {
    if (!Busy()) {
        const bool amp = sender == ctrlAmpVolume;
        TUpdateNesting nest;
        TZoneSettings* zs = CurrentZoneSettings();
        // Positions are 160 - volume: the top of the slider is the loudest.
        int position = sender->value();
        // 2. Shift sets the maximum volume (not below 32); otherwise the
        //    position stays within the permitted range.
        if (ShiftPressed && 160 - position >= 32) {
            sender->SetSelection(position, 160);
            const TSetting s = amp ? MaxVolumeAmpSetting : MaxVolumePreampSetting;
            zs->SetIntegerSetting(s, 160 - sender->SelStart());
            zs->SendSetting(s);
        } else if (position < sender->SelStart()) {
            position = sender->SelStart();
            sender->setValue(position);
        }
        // 3. Tracking keeps the other output within its maximum.
        const bool tracking = !zs->mIndependent;
        if (tracking && !CtrlPressed) {
            TUpdateNesting inner;
            if (amp) {
                // In tracking mode the amp position may go no lower than the offset plus the
                // preamp's SelStart. With offset 10 and a preamp maximum of 100 (SelStart 60), the
                // amp stops at position 70, volume 90.
                const int minPos = zs->mTrackOffset + ctrlPreampVolume->SelStart();
                if (position < minPos) {
                    position = qBound(0, minPos, 160);
                    sender->setValue(position);
                }
            } else {
                // The preamp position may go no lower than the amp's SelStart minus the offset.
                const int minPos = ctrlAmpVolume->SelStart() - zs->mTrackOffset;
                if (position < minPos) {
                    position = qBound(0, minPos, 160);
                    sender->setValue(position);
                }
            }
        }
        // 4..6.
        const int v = 160 - position;
        // A Ctrl drag in tracking mode changes the offset from the values saved when Ctrl went
        // down, within -60..40. The amp moving from 50 to 60 with an offset of 5 gives -5.
        if (CtrlPressed && tracking) {
            int offset = amp ? OrigOffset - (v - OrigVolume) : (v - OrigVolume) + OrigOffset;
            offset = qBound(-60, offset, 40);
            zs->SetIntegerSetting(TrackOffsetSetting, offset);
            zs->SendSetting(TrackOffsetSetting);
        }
        const TSetting s = amp ? VolumeAmpSetting : VolumePreampSetting;
        const int current = amp ? zs->mVolumeAmp : zs->mVolumePreamp;
        // Only a changed volume is sent. In tracking mode the other output is set locally by the
        // offset, not sent from here.
        if (v != current) {
            zs->SetIntegerSetting(s, v);
            zs->SendSetting(s);
            if (tracking) {
                if (amp)
                    zs->SetIntegerSetting(VolumePreampSetting, v + zs->mTrackOffset);
                else
                    zs->SetIntegerSetting(VolumeAmpSetting, v - zs->mTrackOffset);
            }
        }
    }
    // The bar repaints even when Busy() dropped the change.
    sender->update();
}

void TAmpCtrlMainForm::ctrlVolumeKeyDown(TVolumeTrackBar* sender, QKeyEvent* key) {
    if (key->key() == Qt::Key_Shift) ShiftPressed = true;
    // Ctrl records the slider's volume and the preamp-minus-amp offset once, until the key goes
    // up.
    if (key->key() == Qt::Key_Control && !CtrlPressed) {
        CtrlPressed = true;
        OrigVolume = 160 - sender->value();
        TZoneSettings* zs = CurrentZoneSettings();
        OrigOffset = zs->mVolumePreamp - zs->mVolumeAmp;
    }
}

void TAmpCtrlMainForm::ctrlVolumeKeyUp(TVolumeTrackBar*, QKeyEvent* key) {
    if (key->key() == Qt::Key_Shift) ShiftPressed = false;
    if (key->key() == Qt::Key_Control) CtrlPressed = false;
}

// ---------------------------------------------------------------------------
// Standby, mute, tracking, party mode, all off

void TAmpCtrlMainForm::btnStbyClick(bool amp) {
    if (Busy()) return;
    TZoneSettings* zs = CurrentZoneSettings();
    const bool on = amp ? btnAmpStby->isChecked() : btnPreampStby->isChecked();
    const TSetting s = amp ? StandbyOnAmpSetting : StandbyOnPreampSetting;
    zs->SetBooleanSetting(s, on);
    zs->SendSetting(s);
    // In tracking mode the other output follows locally, with no command of its own.
    if (!zs->mIndependent) zs->SetBooleanSetting(amp ? StandbyOnPreampSetting : StandbyOnAmpSetting, on);
}

void TAmpCtrlMainForm::btnStbyMouseUp(bool amp) {
    if (Busy()) return;
    TZoneLabels* labels = CurrentZoneLabels();
    QString label = amp ? labels->mLabelAmp : labels->mLabelPreamp;
    if (!platform::InputQuery(amp ? QStringLiteral("Amp standby button")
                                  : QStringLiteral("Preamp standby button"),
                              QStringLiteral("Enter label:"), label))
        return;
    // The labels are fetched again after the modal prompt, because the zone can change while it
    // runs.
    labels = CurrentZoneLabels();
    if (amp) {
        labels->SetLabelAmp(label);
        labels->SendSetting(LabelAmpSetting);
    } else {
        labels->SetLabelPreamp(label);
        labels->SendSetting(LabelPreampSetting);
    }
}

void TAmpCtrlMainForm::btnMuteClick(bool amp) {
    if (Busy()) return;
    TZoneSettings* zs = CurrentZoneSettings();
    const bool muted = amp ? btnAmpMute->isChecked() : btnPreampMute->isChecked();
    const TSetting s = amp ? MuteAmpSetting : MutePreampSetting;
    zs->SetBooleanSetting(s, muted);
    zs->SendSetting(s);
    // In tracking mode the other output's mute follows locally.
    if (!zs->mIndependent) zs->SetBooleanSetting(amp ? MutePreampSetting : MuteAmpSetting, muted);
}

void TAmpCtrlMainForm::btnPreampVolModeClick() {
    if (Busy()) return;
    TZoneSettings* zs = CurrentZoneSettings();
    // Checked means tracking, so independent is sent as its opposite.
    zs->SetBooleanSetting(IndependentSetting, !btnPreampVolMode->isChecked());
    zs->SendSetting(IndependentSetting);
}

void TAmpCtrlMainForm::btnPartyModeClick() {
    if (Busy()) return;
    AmpSettings->SetPartyModeSelect(btnPartyMode->isChecked());
    // The party mode flag is sent as a setting of the current preset.
    AmpSettings->GetCurrentPresetSettings()->SendSetting(PartyModeSelectSetting);
}

void TAmpCtrlMainForm::btnAllOffClick() {
    if (Busy()) return;
    TAmpCtrlMainForm* owner = AmpCtrlMainForm ? AmpCtrlMainForm : this;
    // Two standby commands to all zones, data 0 and then 2, always through the first window. Every
    // zone's standby flags are then cleared locally under a nesting.
    owner->SendCommand(cmdStandby, AllZonesByte, {0});
    owner->SendCommand(cmdStandby, AllZonesByte, {2});
    TUpdateNesting nest;
    for (int z = 0; z < 96; ++z) {
        TZoneSettings* zs = AmpSettings->GetZoneSettings(z);
        zs->SetBooleanSetting(StandbyOnAmpSetting, false);
        zs->SetBooleanSetting(StandbyOnPreampSetting, false);
    }
}

// ---------------------------------------------------------------------------
// Presets

void TAmpCtrlMainForm::btnPresetClick(int tag) {
    if (Busy() || !mBusComms) return;
    // Tag 1 selects preset 2. The command goes straight to the link for all zones, with data
    // preset + 128 and 255.
    const int preset = tag + 1;
    mBusComms->SendCmd(BuildCommandPacket(cmdPresetSelectStatus, AllZonesByte, {preset + 128, 255}));
}

void TAmpCtrlMainForm::btnPresetMouseUp(int tag) {
    if (Busy()) return;
    TPresetSettings* ps = AmpSettings->GetPresetSettings(static_cast<TPreset>(tag + 1));
    QString label = ps->mPresetLabel;
    const QString caption = QStringLiteral("Preset ") + QString::number(tag);
    if (!platform::InputQuery(caption, QStringLiteral("Enter label:"), label)) return;
    // A label equal to the default caption is stored as empty, so the default returns.
    if (label == caption) label.clear();
    // The preset settings are fetched again after the modal prompt.
    ps = AmpSettings->GetPresetSettings(static_cast<TPreset>(tag + 1));
    ps->SetPresetLabel(label);
    ps->SendSetting(PresetLabelSetting);
}

void TAmpCtrlMainForm::TabSetPresetsClick() {
    LayoutPresetButtons();
}

void TAmpCtrlMainForm::LayoutPresetButtons() {
    // Button i sits on page i / 7 in row i % 7. It shows only on the current page and within the
    // zone's preset count, which is at least 6. Rows are 22..30 pixels high.
    const int page = qMax(0, TabSetPresets->currentIndex());
    const int count = qMax(6, ZonePresetCount(GetZone()));
    const int top = 0;
    const int h = qMax(22, qMin(30, PresetButtonsBox->height() / 7 - 2));
    for (int i = 0; i < 14; ++i) {
        const int preset = i + 2;
        const int r = (preset - 2) % 7;
        btnPreset[i]->setGeometry(0, top + r * (h + 2), PresetButtonsBox->width(), h);
        btnPreset[i]->setVisible((preset - 2) / 7 == page && preset - 2 < count);
    }
}

void TAmpCtrlMainForm::btnPresetSetupClick() {
    // The first click creates the window, owned by the first window, and fills its zone and preset
    // lists. Later clicks toggle it.
    if (!frmPresetSetup) {
        frmPresetSetup = new TfrmPresetSetup(AmpCtrlMainForm ? AmpCtrlMainForm : this);
        QStringList items;
        for (int z = 0; z < cmbZone->count(); ++z)
            items << cmbZone->itemText(z);
        frmPresetSetup->LoadZoneLabels(items);
        frmPresetSetup->LoadPresetLabels();
        frmPresetSetup->show();
        return;
    }
    if (frmPresetSetup->isVisible())
        frmPresetSetup->close();
    else
        frmPresetSetup->show();
}

void TAmpCtrlMainForm::btnSetupClick() {
    // The zone setup opens below the button, 2 pixels under its lower edge.
    if (Hooks().ShowZoneSetup)
        Hooks().ShowZoneSetup(this, btnSetup->mapToGlobal(QPoint(0, btnSetup->height() + 2)));
}

// ---------------------------------------------------------------------------
// Layout

void TAmpCtrlMainForm::PanelCenterResize() {
    const int margin = 4;
    const int w = PanelCenter->width();
    const int h = PanelCenter->height();
    // With a preamp column, the two columns split the width and the mode button sits centred on
    // their border, raised above both.
    if (mHasPreampColumn) {
        const int colWidth = (w - 2 * margin) / 2;
        PanelAmpVol->setGeometry(margin, 0, colWidth, h);
        PanelPreampVol->setGeometry(margin + colWidth, 0, colWidth, h);
        btnPreampVolMode->move(margin + colWidth - btnPreampVolMode->width() / 2,
                               h / 2 - btnPreampVolMode->height() / 2);
        btnPreampVolMode->raise();
    } else {
        PanelAmpVol->setGeometry(margin, 0, w - 2 * margin, h);
    }
}

// ---------------------------------------------------------------------------
// File menu

TAmpCtrlMainForm* TAmpCtrlMainForm::CreateZoneWindow() {
    // The new window shares this window's link and the model, and sends through the first window.
    auto* w = new TAmpCtrlMainForm(mBusComms, nullptr);
    // The lowest served zone that no open main window shows.
    const TZoneSet served = AllAmplifierZones();
    // With every served zone already shown, or none served, the window stays on zone 0.
    for (int z = 0; z < 96; ++z) {
        if (!served.Contains(z)) continue;
        bool shown = false;
        for (TAmpCtrlMainForm* other : gWindows)
            if (other != w && other->GetZone() == z) shown = true;
        if (!shown) {
            // Selecting the zone runs no zone change of its own: the one below
            // is the window's only one.
            TUpdateNesting nest;
            w->BeginUpdate();
            w->SetZone(z);
            w->EndUpdate();
            break;
        }
    }
    // The zone change runs exactly once, whatever zone was chosen, and asks for any parameters not
    // yet known.
    w->cmbZoneChange();
    w->show();
    return w;
}

void TAmpCtrlMainForm::mnuNewWindowClick() {
    CreateZoneWindow();
}

void TAmpCtrlMainForm::mnuUploadSoundFileClick(quint16 serial) {
    if (!Hooks().OpenAudioUpload) return;
    int zone = 0;
    for (const TAmplifierInformation& info : Amplifiers)
        if (info.SerialNumber == serial && !info.Zones.IsEmpty()) zone = info.Zones.Members().front();
    Hooks().OpenAudioUpload(this, serial, zone);
}

namespace {
const QString kConfigFilter = QStringLiteral("Amplifier Configuration|*.ampcfg|All files|*.*");

QString WithConfigExtension(const QString& name) {
    // Adds .ampcfg only when the file name has no dot: "a.b" stays as it is, and "conf" becomes
    // "conf.ampcfg".
    return QFileInfo(name).fileName().contains(QLatin1Char('.')) ? name : name + QStringLiteral(".ampcfg");
}

// Configurations are kept in the user's documents folder, as the designer's are.
QString ConfigFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder is created if it does not exist yet.
    QDir().mkpath(documents);
    return documents;
}
} // namespace

bool TAmpCtrlMainForm::AmplifierConnected(const QString& caption) {
    // Needs a link that reaches a device and at least one reported amplifier. Otherwise it says so
    // under the caller's caption.
    if (LinkUp() && !Amplifiers.empty()) return true;
    platform::ShowMessageBox(QStringLiteral("No amplifier is connected."), caption,
                             platform::MsgIcon::Warning);
    return false;
}

void TAmpCtrlMainForm::mnuSaveConfigClick() {
    // Without an amplifier the file would hold empty zones and presets only.
    if (!AmplifierConnected(QStringLiteral("Download and save configuration"))) return;
    QString name = platform::GetSaveFileName(QStringLiteral("Download and save configuration"), kConfigFilter,
                                             QString(), ConfigFolder());
    if (name.isEmpty()) return;
    name = WithConfigExtension(name);
    // 17 steps: the 16 preset modes, then the final parameter request.
    ProgressBar->setRange(0, 17);
    ProgressBar->setValue(0);
    ProgressBar->show();
    StatusMessage->setText(QStringLiteral("Downloading settings..."));
    // Runs on every way out: it hides the progress bar, clears the panel, and names the file only
    // once it has been written.
    struct Finish {
        TAmpCtrlMainForm* f;
        // Where the file went, once it is written.
        QString saved;
        ~Finish() {
            f->ProgressBar->hide();
            f->StatusMessage->clear();
            if (!saved.isEmpty()) f->ShowStatusMessage(QStringLiteral("Configuration saved to ") + saved, false);
        }
    } finish{this, {}};
    // The file holds what this amplifier gave: a download whose link no
    // longer reaches it saves nothing (a file of that name stays as it was).
    const TDeviceHold hold(mBusComms, QStringLiteral("The configuration download"));
    // Each wait handles events, then the hold decides whether the download goes on. A lost hold
    // shows why and stops before anything is saved.
    auto wait = [&](uint32_t ms) {
        if (mBusComms) mBusComms->WaitForCommands(ms, true);
        const QString lost = hold.Lost(mBusComms);
        if (lost.isEmpty()) return true;
        platform::ShowMessageBox(QStringLiteral("Download failed: ") + lost +
                                     QStringLiteral(".\r\n\r\nThe configuration was not saved."),
                                 QStringLiteral("Error"), platform::MsgIcon::Error);
        return false;
    };
    // Iterates a copy, because the waits handle events that can change Amplifiers.
    for (const TAmplifierInformation& info : std::vector<TAmplifierInformation>(Amplifiers)) {
        TUnitSettings* unit = AmpSettings->GetUnitSettings(info.SerialNumber);
        // Only the unit settings not yet known are requested.
        for (int s = ZoneAssignmentsSetting; s <= UserAccountsSetting; ++s)
            if (!unit->mAvailableSettings.test(s)) unit->RequestSetting(static_cast<TSetting>(s));
        if (!wait(300)) return;
    }
    for (int step = 0; step < 16; ++step) {
        // Steps 0..14 select modes 1..15, and step 15 selects mode 0 last.
        const TPreset mode = static_cast<TPreset>(step < 15 ? step + 1 : 0);
        AmpSettings->SetPresetMode(mode);
        AmpSettings->SendSetting(PresetModeSetting);
        ProgressBar->setValue(step + 1);
        if (!wait(300)) return;
    }
    (AmpCtrlMainForm ? AmpCtrlMainForm : this)->SendCommand(cmdSendParams, AllZonesByte, {});
    ProgressBar->setValue(ProgressBar->maximum());
    if (!wait(300)) return;
    // The file is written only after the last wait confirmed the hold. A failed save leaves no
    // success message.
    if (AmpSettings->FileSave(name)) finish.saved = QDir::toNativeSeparators(name);
}

void TAmpCtrlMainForm::mnuLoadConfigClick() {
    if (!AmplifierConnected(QStringLiteral("Upload a saved configuration"))) return;
    QString name = platform::GetOpenFileName(QStringLiteral("Upload a saved configuration"), kConfigFilter,
                                             QString(), ConfigFolder(), QStringLiteral("ampcfg"));
    if (name.isEmpty()) return;
    name = WithConfigExtension(name);
    ProgressBar->setRange(0, 16);
    ProgressBar->setValue(0);
    ProgressBar->show();
    StatusMessage->setText(QStringLiteral("Uploading settings..."));
    // The first window's nesting stays raised for the whole upload, so controls the model updates
    // meanwhile send nothing back.
    TAmpCtrlMainForm* first = AmpCtrlMainForm ? AmpCtrlMainForm : this;
    first->BeginUpdate();
    struct Finish {
        TAmpCtrlMainForm* f;
        TAmpCtrlMainForm* first;
        bool complete = false;
        // Turns command processing back on and ends the nesting on every way out, a stop included.
        ~Finish() {
            AmpSettings->mEnableCommandProcessing = true;
            if (first) first->EndUpdate();
            f->ProgressBar->hide();
            f->StatusMessage->clear();
            // The end of a long upload is said; a stop has said why in its box.
            if (complete) f->ShowStatusMessage(QStringLiteral("Upload complete"), false);
        }
    } finish{this, first};

    // The upload goes to the amplifier connected when it starts, and to no
    // other: it stops, saying why, once the link no longer reaches that one.
    const TDeviceHold hold(mBusComms, QStringLiteral("The configuration upload"));
    auto held = [&] {
        const QString lost = hold.Lost(mBusComms);
        if (lost.isEmpty()) return true;
        platform::ShowMessageBox(
            QStringLiteral("Upload failed: ") + lost +
                QStringLiteral(".\r\n\r\nThe amplifier holds an incomplete configuration "
                               "and must be uploaded again."),
            QStringLiteral("Error"), platform::MsgIcon::Error);
        return false;
    };
    // A file that does not open ends the upload before anything is sent.
    if (!AmpSettings->FileOpen(name)) return;
    // Turned off for the upload, which also keeps SendCommand from restarting the reply check.
    AmpSettings->mEnableCommandProcessing = false;
    auto waitCommands = [&](uint32_t ms, bool expected) {
        if (mBusComms) mBusComms->WaitForCommands(ms, expected);
        return held();
    };
    // Sends one setting and waits for its echo; false stops the upload.
    auto sendAndWait = [&](auto&& send) {
        // Before each setting, pending commands get 100 ms and the hold is checked. After it, the
        // echo gets up to 2 s. A lost hold is reported in place of a timeout.
        if (!waitCommands(100, false)) return false;
        send();
        const bool echoed = !mBusComms || mBusComms->WaitUntilEchoReceived(2000);
        if (!held()) return false;
        if (!echoed) {
            platform::ShowMessageBox(QStringLiteral("Timeout waiting for response"), QStringLiteral("Error"),
                                     platform::MsgIcon::Error);
            return false;
        }
        return true;
    };
    if (!held()) return;
    // Unit settings go without waiting for echoes. The first mode's wait follows them.
    for (const TAmplifierInformation& info : std::vector<TAmplifierInformation>(Amplifiers)) {
        TUnitSettings* unit = AmpSettings->GetUnitSettings(info.SerialNumber);
        for (int s = ZoneAssignmentsSetting; s <= UserAccountsSetting; ++s)
            if (unit->mAvailableSettings.test(s)) unit->SendSetting(static_cast<TSetting>(s));
    }
    const std::vector<int> zones = AllAmplifierZones().Members();
    // Modes 0..15: zone settings are sent in every mode, preset settings only in modes 1..15. The
    // progress advances once per mode, 16 in all.
    for (int mode = 0; mode <= 15; ++mode) {
        AmpSettings->SetPresetMode(static_cast<TPreset>(mode));
        AmpSettings->SendSetting(PresetModeSetting);
        if (!waitCommands(1000, true)) return;
        for (int z : zones) {
            for (int s = ZoneLinkSetting; s <= ExtDeviceInfoSetting; ++s) {
                if (!sendAndWait(
                        [&] { AmpSettings->GetZoneSettings(z)->SendSetting(static_cast<TSetting>(s)); }))
                    return;
            }
        }
        if (mode != 0) {
            for (int s = PresetLabelSetting; s <= PartyModeSelectSetting; ++s)
                if (!sendAndWait([&] {
                        AmpSettings->GetCurrentPresetSettings()->SendSetting(static_cast<TSetting>(s));
                    }))
                    return;
        }
        ProgressBar->setValue(mode + 1);
    }
    // The upload leaves the amplifier on the default preset mode.
    AmpSettings->SetPresetMode(PresetDefault);
    AmpSettings->SendSetting(PresetModeSetting);
    ProgressBar->setValue(ProgressBar->maximum());
    if (!waitCommands(500, true)) return;
    // Labels go last, once for every served zone, each waiting for its echo.
    for (int z : zones)
        for (int s = LabelAmpSetting; s <= SourceLabelSetting12; ++s)
            if (!sendAndWait([&] { AmpSettings->GetZoneLabels(z)->SendSetting(static_cast<TSetting>(s)); }))
                return;
    // Still the connection the upload began on, after its last label.
    if (!waitCommands(100, false)) return;
    finish.complete = true;
}

// ---------------------------------------------------------------------------
// Options

QString TAmpCtrlMainForm::GetIPAddress() const {
    // The address is kept in the first window's menu caption after ": ". It is empty until one is
    // set.
    const TAmpCtrlMainForm* f = AmpCtrlMainForm ? AmpCtrlMainForm : this;
    const QString caption = f->mnuIPAddress->text();
    const int i = caption.indexOf(QStringLiteral(": "));
    return i < 0 ? QString() : caption.mid(i + 2);
}

// An empty address leaves the caption as it was and only disables Ethernet > Select.
void TAmpCtrlMainForm::SetIPAddress(const QString& address) {
    TAmpCtrlMainForm* f = AmpCtrlMainForm ? AmpCtrlMainForm : this;
    if (!address.isEmpty()) {
        f->mnuIPAddress->setText(QStringLiteral("IP Address: ") + address);
        f->mnuEthernetSelect->setEnabled(true);
    } else {
        f->mnuEthernetSelect->setEnabled(false);
    }
}

// True while a transfer holds the link. The user is told, and the port item the click checked is
// set back to the stored one.
bool TAmpCtrlMainForm::PortChangeRefused() {
    const TDeviceHold* hold = TDeviceHold::Holding(mBusComms);
    if (!hold) return false;
    platform::ShowMessageBox(TDeviceHold::PortChangeRefusal(*hold), QStringLiteral("Port"),
                             platform::MsgIcon::Warning);
    // The menu shows the port in use again.
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
    if (QAction* a = PortAction(ampctrl::NormalisePort(key.ReadString(QStringLiteral("Port")))))
        a->setChecked(true);
    return true;
}

void TAmpCtrlMainForm::mnuComClick(QAction* item) {
    if (PortChangeRefused()) return;
    item->setChecked(true);
    // The stored port name is the item's text without its mnemonic: "&USB" becomes "USB".
    QString caption = item == mnuEthernetSelect ? QStringLiteral("Ethernet") : item->text();
    caption.remove(QLatin1Char('&'));
    {
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
        // Stored before the switch, so a later refusal sets the menu back to this port.
        key.WriteString(QStringLiteral("Port"), caption);
        key.Flush();
    }
    if (!mBusComms) return;
    if (item == mnuUSB) {
        mBusComms->SetSelectedCommsInterface(USBInterface);
    } else if (item == mnuEthernetSelect) {
        mBusComms->SetSelectedCommsInterface(EthernetInterface);
        if (mBusComms) mBusComms->SetDevicePath(GetIPAddress());
    } else {
        mBusComms->SetSelectedCommsInterface(RS232Interface);
        if (mBusComms) mBusComms->SetDevicePath(caption);
    }
    // Runs the connection change for the new port at once, whether it is up or not.
    ConnectionChange();
}

void TAmpCtrlMainForm::mnuIPAddressClick() {
    // Refused like a port change, since a new address can move an Ethernet link.
    if (PortChangeRefused()) return;
    QString address = GetIPAddress();
    if (!platform::InputQuery(QStringLiteral("IP Address"), QStringLiteral("Enter the IP Address:"), address))
        return;
    address = address.trimmed();
    const bool changed = address != GetIPAddress();
    SetIPAddress(address);
    if (!mBusComms) return;
    if (mBusComms->mSelectedCommsInterface == EthernetInterface) {
        // On Ethernet, only a changed address reconnects. Otherwise the user is offered a switch
        // to Ethernet.
        if (changed) mBusComms->SetDevicePath(address);
    } else if (platform::ShowMessageBox(QStringLiteral("Would you like to change to an Ethernet connection?"),
                                        QStringLiteral("IP Address"), platform::MsgIcon::Question,
                                        platform::MB_YESNO) == platform::MB_YES) {
        mnuComClick(mnuEthernetSelect);
    }
}

// ---------------------------------------------------------------------------
// Help, About, hand-over

void TAmpCtrlMainForm::mnuOpenHelpClick() {
    platform::OpenHelpFile(QCoreApplication::applicationFilePath());
}

void TAmpCtrlMainForm::mnuHelpAboutClick() {
    auto* about = new TfrmAbout(this);
    about->show();
}

void TAmpCtrlMainForm::HandOverReceived(const QString&) {
    // A second start of the program hands over here. The window comes to the front, and the
    // argument is not used.
    ++mHandOverCount;
    // Under Wayland a window may not take the focus itself: it is then only flagged.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    QApplication::alert(this);
}

void InstallHandOver(platform::TSingleInstance& instance) {
    // Hand-overs go to the first window and are dropped while none exists.
    instance.OnHandOver = [](const QString& argument) {
        if (TAmpCtrlMainForm::AmpCtrlMainForm) TAmpCtrlMainForm::AmpCtrlMainForm->HandOverReceived(argument);
    };
}

} // namespace zcs
