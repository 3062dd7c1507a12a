#pragma once
// "Preset setup": the user chooses a preset (which the amplifiers then load)
// and edits that preset's zones, macro, alarm, "do not disturb" window and
// sounds, and the choice of page preset 2. Every edit is stored in the current
// preset and sent at once. The window always shows the model's current preset.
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

    bool mNewKeypresses = false;
    int mRefreshing = 0; // own refreshes in progress (their control events send nothing)
};

} // namespace zcs
