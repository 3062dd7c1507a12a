#pragma once
// "Preset setup": the user chooses a preset (which the amplifiers then load)
// and edits that preset's zones, macro, alarm, "do not disturb" window and
// sounds, and the choice of page preset 2. Every edit is stored in the current
// preset and sent at once. The window always shows the model's current preset.
// When the link reaches another device (or the window is shown again after it
// did), the window chooses its preset again, so that the device now connected
// loads and reports it; until that report has come an edit sends nothing and
// says so: what was read from one amplifier never goes into another.
#include "ampcontrol/forms/AmplifierRead.h"
#include "ampcontrol/settings/SettingTypes.h"

#include <QWidget>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class TPresetSettings;

namespace zcs {

class TfrmPresetSetup : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPresetSetup(QWidget* owner);
    ~TfrmPresetSetup() override;

    void LoadZoneLabels(const QStringList& labelList);
    void LoadPresetLabels();
    void ShowMacro();
    void ShowPlaySound();
    void SetKeypadType(int index);
    int GetKeypadType() const;
    void UpdatePresetControls(TPreset preset);
    void PresetSettingChanged(TSetting setting, int zone);

    // Name of key `key` in the macro list for a keypad type.
    static QString KeyName(int keypadType, int key);
    static QString PresetName(int preset);

    // Controls (named as in the window's design).
    QButtonGroup* PresetRadioGroup = nullptr;
    std::array<QRadioButton*, 16> PresetRadios{};
    QLabel* txtPresetStatus = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tabSounds = nullptr;
    QWidget* tabDND = nullptr;
    QWidget* tabSchedule = nullptr;
    QCheckBox* chkPlaySoundOnPageContactClosure = nullptr;
    QCheckBox* chkEnableSoundOnCommand = nullptr;
    QComboBox* cmbSoundSelection = nullptr;
    QCheckBox* chkLoopSound = nullptr;
    QComboBox* cmbPagePreset2 = nullptr;
    QLabel* lblDND = nullptr;
    QTimeEdit* ctrlDNDTime_from = nullptr;
    QTimeEdit* ctrlDNDTime_to = nullptr;
    QComboBox* cmbDNDPreset = nullptr;
    QCheckBox* optAlarmEnable = nullptr;
    QTimeEdit* ctrlActivationTime = nullptr;
    std::array<QCheckBox*, 7> optDays{}; // optSun .. optSat
    QTabWidget* ZonesSelectTabs = nullptr;
    QWidget* AmpZonesSheet = nullptr;
    QWidget* PreampZonesSheet = nullptr;
    QWidget* MacroSheet = nullptr;
    QListWidget* lstAmpZones = nullptr;
    QListWidget* lstPreampZones = nullptr;
    QCheckBox* optSelectAllAmpZones = nullptr;
    QCheckBox* optSelectAllPreampZones = nullptr;
    QTreeWidget* ctrlMacroList = nullptr;
    QComboBox* cmbKeypadType = nullptr;
    QPushButton* btnClearMacro = nullptr;
    QPushButton* btnClose = nullptr;

    void optPresetClick(int index);
    void lstZonesClickCheck();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TPresetSettings* Current() const;
    void optAlarmEnableClick();
    void optWeekdayClick(int day);
    void ctrlActivationTimeChange();
    void btnClearMacroClick();
    void chkEnableSoundOnCommandClick();
    void chkLoopSoundClick();
    void chkPlaySoundOnPageContactClosureClick();
    void cmbKeypadTypeClick();
    void optSelectAllZonesClick(bool amp);
    void DNDTimeChange(bool from);
    void cmbDNDPresetChange();
    void cmbPagePreset2Change();
    void cmbSoundSelectionChange();
    void ShowDND();
    void ShowAlarm();
    void ShowZones(bool amp);
    void AddZoneItem(QListWidget* list, int zone, const QString& part);
    void SetCheck(QCheckBox* box, bool checked);
    void EnableDNDPickers();

    // The link's connection changed: read the window's preset from the device
    // it reaches now.
    void LinkChanged(bool up);
    void ReadAgain();
    // Edits go to the amplifier the window was read from; otherwise the
    // controls show the model again and the user is told that nothing was sent.
    bool MayWrite();
    void ShowAll();

    bool mNewKeypresses = false;
    TAmplifierRead mRead;
    bool mReading = false; // the preset was chosen again; its report has not come yet
    int mRefreshing = 0; // own refreshes in progress (their control events send nothing)
};

} // namespace zcs
