#pragma once
// The amplifier control program's main window: zone choice, source and preset
// buttons, volume bars, standby, mute, tracking and party mode, the status bar
// and the menus. The first window opens and owns the program's device link;
// further windows ("New window") share it. Every control changes the global
// settings model and asks it to send; the controls follow the model's change
// events.
#include "ampcontrol/settings/SettingTypes.h"
#include "devlink/TavexBusForm.h"
#include "devlink/UsbObjectTransfer.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QTabBar;
class QToolButton;
class QPushButton;
class QSplitter;
class TZoneSettings;
class TZoneLabels;

namespace platform {
class TSingleInstance;
}

namespace zcs {

class TZoneCombo;
class TVolumeTrackBar;
class TResizePanel;
class TfrmPresetSetup;

class TAmpCtrlMainForm : public QMainWindow, public TTavexBusForm, public usbxfer::TUSBReplySink {
    Q_OBJECT
public:
    // The first window: reads the options, opens the link on the stored port.
    explicit TAmpCtrlMainForm(QWidget* parent = nullptr);
    // A further window on the first window's link (File > New window).
    TAmpCtrlMainForm(TTavexBusComms* link, QWidget* parent);
    ~TAmpCtrlMainForm() override;

    // The window created by the program entry; null when it is gone.
    static TAmpCtrlMainForm* AmpCtrlMainForm;
    // Every open main window, the first one first.
    static const QList<TAmpCtrlMainForm*>& Windows();

    // Windows that later parts of the program add. Each is empty until the
    // window exists; its menu entry or button stays disabled while it is.
    struct TWindowHooks {
        std::function<void(TAmpCtrlMainForm* owner, QPoint at)> ShowZoneSetup;
        std::function<void(TAmpCtrlMainForm* owner, int which)> OpenKeypad; // 0 VX-PNB, 1 PSLm, 2 PSL
        std::function<void(TAmpCtrlMainForm* owner, quint16 serial, int zone)> OpenAudioUpload;
        std::function<void(TAmpCtrlMainForm* owner)> OpenEventViewer;
        std::function<void(TAmpCtrlMainForm* owner)> OpenIRRouting;
        std::function<void(TAmpCtrlMainForm* owner)> OpenMediaServers;
        std::function<void(TAmpCtrlMainForm* owner)> OpenNetworkSettings;
        std::function<void(TAmpCtrlMainForm* owner)> OpenPartyMode;
        std::function<void(TAmpCtrlMainForm* owner)> OpenRestoreDefaults;
        std::function<void(TAmpCtrlMainForm* owner)> OpenUserAccounts;
        std::function<bool(TAmpCtrlMainForm* owner)> OpenZoneAssignments; // true: OK
        std::function<void(TAmpCtrlMainForm* owner)> OpenFirmwareUpdate;
        std::function<void(TAmpCtrlMainForm* owner)> OpenMemoryManagement;
        std::function<void(TAmpCtrlMainForm* owner)> OpenDiagnosticsLog;
        // The maintenance windows that follow the connection.
        std::function<void()> MaintenanceConnectionChange;
        // A log notification for the diagnostics log; false when the window does not exist.
        std::function<bool(const QString& text)> AppendLog;
    };
    static TWindowHooks& Hooks();

    // --- TTavexBusForm
    int GetZone() const override;
    void SetZone(int zone) override;
    TSource GetSource() const override;
    void SetSource(TSource source) override;
    void ProcessCommand(const TCommandPacket& packet) override;
    bool ProcessRawData(QByteArray& data) override;
    bool ProcessNotification(TUSBNotification notification, const QByteArray& data) override;
    void ConnectionChange() override;
    void Disconnected() override {}
    void WMRecheckConnection() override;
    // --- usbxfer::TUSBReplySink (replies of the link's USB object transfers)
    void FirmwareVersionReceived(uint8_t major, uint8_t minor) override;
    void ShowTransferError(const QString& text) override;
    void WMEthernetConnect() override;

    // The first window is busy: its update nesting is raised or the link is
    // handling a received command. Control handlers then send nothing.
    static bool Busy();

    // The model's send event: the only way settings reach the bus.
    void SendCommand(uint8_t cmd, uint8_t zone, const TCommandData& data);
    void StartDevicePolling();
    void RequestZoneParameters();
    void SendClockToAmplifier();
    void SendAllZoneSettings();
    void ProcessAmplifierTypes();

    QString GetIPAddress() const;
    void SetIPAddress(const QString& address);

    // A device was plugged in or removed: one re-check is queued at a time.
    void DeviceChange();
    // A second start handed its argument over: the window comes to the front.
    void HandOverReceived(const QString& argument);
    int HandOverCount() const { return mHandOverCount; }

    // Time source of the clock push (tests fix it).
    static std::function<QDateTime()>& ClockSource();

    // --- controls (named as in the window's design)
    TZoneCombo* cmbZone = nullptr;
    TResizePanel* PanelSourceSelects = nullptr;
    std::array<QToolButton*, 17> SourceButtons{}; // S1..S16, Media (S13..S16 null)
    QPushButton* btnSetup = nullptr;
    QPushButton* btnAllOff = nullptr;
    QToolButton* btnAmpStby = nullptr;
    QToolButton* btnAmpMute = nullptr;
    QToolButton* btnPreampStby = nullptr;
    QToolButton* btnPreampMute = nullptr;
    QToolButton* btnPreampVolMode = nullptr;
    TVolumeTrackBar* ctrlAmpVolume = nullptr;
    TVolumeTrackBar* ctrlPreampVolume = nullptr;
    QWidget* PanelAmpVol = nullptr;
    QWidget* PanelPreampVol = nullptr;
    std::array<QPushButton*, 14> btnPreset{};
    QToolButton* btnPartyMode = nullptr;
    QPushButton* btnPresetSetup = nullptr;
    QTabBar* TabSetPresets = nullptr;
    QLabel* StatusConnection = nullptr; // panel 0
    QLabel* StatusMessage = nullptr;    // panel 1
    QProgressBar* ProgressBar = nullptr;

    QAction* mnuNewWindow = nullptr;
    QMenu* mnuKeypadWindow = nullptr;
    QAction* mnuSaveConfig = nullptr;
    QAction* mnuLoadConfig = nullptr;
    QMenu* mnuUploadSoundFileMenu = nullptr; // shown with two or more amplifiers: one item each
    QAction* mnuUploadSoundFile = nullptr;   // shown otherwise: opens the upload itself
    QAction* mnuEventViewer = nullptr;
    QAction* mnuIRRouting = nullptr;
    QAction* mnuMediaServers = nullptr;
    QAction* mnuNetworkSettings = nullptr;
    QAction* mnuPartyMode = nullptr;
    QAction* mnuRestoreDefaults = nullptr;
    QAction* mnuUserAccounts = nullptr;
    QAction* mnuZoneAssignments = nullptr;
    QAction* mnuFirmwareUpdate = nullptr;
    QAction* mnuMemoryManagement = nullptr;
    QAction* mnuDiagnosticsLog = nullptr;
    QMenu* mnuPort = nullptr;
    QAction* mnuUSB = nullptr;
    QMenu* mnuEthernet = nullptr;
    QAction* mnuEthernetSelect = nullptr;
    QAction* mnuIPAddress = nullptr;
    QAction* mnuOpenHelp = nullptr;
    QAction* mnuHelpAbout = nullptr;
    QActionGroup* PortGroup = nullptr;

    QTimer SendAllParamsTimer;
    QTimer ErrorMsgTimer;
    QTimer PollZonesForDevicesTimer;
    QTimer ConnectionRetryTimer;

    // --- handlers (public for the tests that drive them)
    void cmbZoneChange();
    void btnSourceSelectClick(TSource source);
    void btnSourceSelectMouseUp(TSource source);
    void ctrlVolumeChange(TVolumeTrackBar* sender);
    void btnStbyClick(bool amp);
    void btnStbyMouseUp(bool amp);
    void btnMuteClick(bool amp);
    void btnPreampVolModeClick();
    void btnPartyModeClick();
    void btnAllOffClick();
    void btnPresetClick(int tag);
    void btnPresetMouseUp(int tag);
    void TabSetPresetsClick();
    void btnPresetSetupClick();
    void btnSetupClick();
    void StatusBarClick();
    void mnuComClick(QAction* item);
    void mnuIPAddressClick();
    void mnuNewWindowClick();
    void mnuSaveConfigClick();
    void mnuLoadConfigClick();
    void mnuOpenHelpClick();
    void mnuHelpAboutClick();
    TAmpCtrlMainForm* CreateZoneWindow();

    // Menu item of a serial port (tests look them up).
    QAction* PortAction(const QString& caption) const;
    QString StatusText() const;
    bool AmpResponding() const { return mAmpResponding; }
    // Firmware version of the last system-information reply; 255 when unknown.
    uint8_t FirmwareVerMajor() const { return mFirmwareVerMajor; }
    uint8_t FirmwareVerMinor() const { return mFirmwareVerMinor; }
    int UpdateNesting() const { return mInUpdate; }
    void BeginUpdate() { ++mInUpdate; }
    void EndUpdate() {
        if (mInUpdate > 0) --mInUpdate;
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void BuildControls();
    void BuildMenus();
    void ReadOptions(QString& port);
    void CreateLink(const QString& port);
    void ApplyToolHooks();

    void ZoneSettingChanged(TSetting setting, int zone);
    void OnCommsError(const QString& msg, bool& handled);
    // The link is up: what its failed opens said leaves the status.
    void ClearConnectFailures();
    void ShowStatusMessage(const QString& text, bool append);
    void ClearStatusMessage();
    void ConnectionRetryTimerTimer();
    void SendAllParamsTimerTimer();
    void PollZonesForDevicesTimerTimer();
    // The poll of all zones has been sent: over USB with no amplifier found,
    // the status says which port to choose for the zones.
    void DevicePollEnded();
    void ErrorMsgTimerTimer();

    TZoneSettings* CurrentZoneSettings() const;
    TZoneLabels* CurrentZoneLabels() const;
    static TSource SourceOfButton(const QObject* button);
    QToolButton* SourceButton(TSource source) const;
    void UpdateZoneLabels();
    void UpdateSourceButtonCaption(TSource source);
    void UpdateStandbyCaptions();
    void UpdatePresetCaptions();
    void UpdateZoneComboItems();
    void UpdateControlsFromModel();
    void ShowClipBalloons(bool reposition);
    void PanelSourceSelectsResize();
    void PanelCenterResize();
    void LayoutPresetButtons();
    void SetVolumeSelection(TVolumeTrackBar* bar, int maximum);
    void ctrlVolumeKeyDown(TVolumeTrackBar* sender, QKeyEvent* key);
    void ctrlVolumeKeyUp(TVolumeTrackBar* sender, QKeyEvent* key);
    void mnuUploadSoundFileClick(quint16 serial);
    void UpdateStatusIndicator();
    // The link is connected and usable: not disconnected, and no TCP connect
    // still in progress (bytes sent then would wait and go out with the
    // requests of the connection's own change).
    bool LinkUp() const;
    // The link is up and an amplifier has been found; otherwise says so in a
    // box with `caption`.
    bool AmplifierConnected(const QString& caption);
    bool IsFirstWindow() const { return AmpCtrlMainForm == this; }
    // A transfer holds the device the link reaches: a port change is refused
    // with a word until it ends (true), and the port menu shows the port in use.
    bool PortChangeRefused();
    void WriteOptionsOnClose();
    // The zone byte of a command of this window: a page-preset mark that would
    // turn zone 95 into the all-zones byte is left out.
    static uint8_t ZoneByte(int zone, bool pagePreset);

    int mInUpdate = 0;
    bool mAmpResponding = false;
    bool CtrlPressed = false;
    bool ShiftPressed = false;
    int OrigVolume = 0;
    int OrigOffset = 0;
    bool mInWMUSBConnect = false;
    bool mPostNewWMUSBConnect = false;
    uint8_t mFirmwareVerMajor = 255;
    uint8_t mFirmwareVerMinor = 255;
    usbxfer::TUSBReplyDecoder mReplyDecoder{*this};
    TZoneSet mPolledZonesForDevices;
    bool mAppMinimized = false;
    int mHandOverCount = 0;
    QString mIPAddress;
    QStringList mConnectFailures; // texts of the link's errors while it was not up
    bool mHasPreampColumn = true;
    std::array<QPointer<QLabel>, 17> mBalloons{};
    std::array<QTimer*, 17> mBalloonHideTimers{};
    QWidget* PanelCenter = nullptr;
    QWidget* PanelRight = nullptr;
    QWidget* PanelLeft = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* PresetButtonsBox = nullptr;
};

// The preset setup window, created at first use and kept for the run.
extern QPointer<TfrmPresetSetup> frmPresetSetup;

// Routes hand-overs of later starts to the first main window.
void InstallHandOver(platform::TSingleInstance& instance);
// Fixed name of the program's single-instance server.
extern const char* const ZCSInstanceName;

} // namespace zcs
