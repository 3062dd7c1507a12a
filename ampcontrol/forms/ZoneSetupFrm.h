#pragma once
// "Setup": the audio settings of the zone selected in the main window that
// owns the window: tone, gain, balance of both outputs, audio delay, the
// source gains (global to the amplifier), loudness, which output drives the
// amp-on signal, the settings lock and the linking of zones into groups.
// Every control sets the value in the settings model and asks it to send; the
// controls follow the model's change events, so a report from the amplifier
// shows the same way. Controls are offered per the models serving the zone.
#include "ampcontrol/settings/SettingTypes.h"

#include <QPointer>
#include <QWidget>
#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class TZoneGroup;
class TZoneSettings;

namespace zcs {

class TAmpCtrlMainForm;

class TfrmSetup : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSetup(TAmpCtrlMainForm* owner);
    ~TfrmSetup() override;

    // The zone setup window of a main window, created at its first use.
    static TfrmSetup* ForOwner(TAmpCtrlMainForm* owner, bool create);

    // Text of a balance value: "3 dB R", "0 dB", "3 dB L".
    static QString BalanceText(int value);
    // The members of a group in ascending order as runs: each entry after
    // ", ", the first after a line break; consecutive zones as "first..last".
    static QString ZoneRunsText(const TZoneSet& zones);

    // Controls (named as in the window's design).
    QSlider* ctrlBass = nullptr;
    QSlider* ctrlTreble = nullptr;
    QSlider* ctrlGain = nullptr;
    QSlider* ctrlDelay = nullptr;
    QSlider* ctrlAmpBalance = nullptr;
    QSlider* ctrlPreampBalance = nullptr;
    QLabel* lblBass = nullptr;
    QLabel* lblTreble = nullptr;
    QLabel* lblGain = nullptr;
    QLabel* lblDelay = nullptr;
    QLabel* lblGainHeading = nullptr;
    QLabel* lblDelayHeading = nullptr;
    QLabel* lblBalance = nullptr;
    QLabel* lblAmpBalance = nullptr;
    QLabel* lblPreampBalance = nullptr;
    std::array<QSlider*, 6> ctrlSourceGain{};
    std::array<QLabel*, 6> lblSourceGain{};
    std::array<QLabel*, 6> lblSourceHeading{};
    QWidget* PanelSourceGains = nullptr;
    QCheckBox* optLoudness = nullptr;
    QGroupBox* optAmpOnDrive = nullptr;
    QButtonGroup* AmpOnDriveGroup = nullptr; // item 0 "Amp", 1 "Preamp"
    QCheckBox* optSettingsLocked = nullptr;
    QGroupBox* grpZoneLinking = nullptr;
    QPushButton* btnLinkZone = nullptr;
    QPushButton* btnUnlinkZone = nullptr;
    QCheckBox* optLinkVol = nullptr;
    QCheckBox* optLinkStdby = nullptr;
    QLabel* lblZones = nullptr;
    QMenu* PopupZoneList = nullptr;

    // The zone items of the popup as last filled (each carries its zone).
    const QList<QAction*>& PopupZoneItems() const { return mPopupItems; }
    int AmpOnDriveIndex() const;

    // --- handlers (public for the tests that drive them)
    void ctrlBassChange();
    void ctrlTrebleChange();
    void ctrlGainChange();
    void ctrlDelayChange();
    void ctrlBalanceChange(QSlider* sender);
    void ctrlSourceGainChange(int index);
    void optFeaturesClick();
    void optSettingsLockedClick();
    void btnLinkZoneClick();
    void btnUnlinkZoneClick();
    void ZoneLinkClick(int zone);
    void ZoneUnlinkClick(int zone);
    void ZoneLinkOptionsChange();

    // The model's change report; only the owner's selected zone is shown.
    void ZoneSettingChanged(TSetting setting, int zone);

private:
    void BuildControls();
    int Zone() const;
    TZoneSettings* Settings() const;
    // The group of the selected zone, else the first free group; may be null.
    TZoneGroup* CurrentGroup() const;
    // Refresh or handler: control events send nothing.
    bool Blocked() const;
    void FitToAmplifiers(int zone);
    void ShowSetting(TSetting setting);
    void ShowZoneLinking();
    void ShowClipStates();
    void ShowSourceGain(int index);
    void SetBar(QSlider* bar, int position);
    void SetCheck(QCheckBox* box, bool checked);
    void ChangeToneSetting(QSlider* bar, TSetting setting);
    void SendGroupSettings();
    void FillPopup(const QList<int>& zones, bool link);

    QPointer<TAmpCtrlMainForm> mOwner;
    int mUpdating = 0;
    QList<QAction*> mPopupItems;
    QWidget* mPopupGrid = nullptr;
    int mShownGainCount = -1;
};

// Installs the zone setup window behind the main windows' "Setup..." button:
// the first click creates it, later clicks show it below the button or hide it.
void InstallZoneSetup();

} // namespace zcs
