#pragma once
// "User accounts" of the web app of a networked digital amplifier (firmware
// 1.9 or later): user names, passwords and what each user may operate. The
// window edits a working copy; OK stores it in the unit and sends it.
#include "ampcontrol/settings/UnitSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace zcs {

class TfrmUserAccounts : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUserAccounts(QWidget* parent = nullptr);
    ~TfrmUserAccounts() override;

    void cmbUnitChange();
    void lstAccountsClick();
    void btnAddClick();
    void btnRemoveClick();
    void txt_UsernameExit();
    void txt_PasswordExit();
    void lstZonesClickCheck();
    void lstSourcesClickCheck();
    void lstPresetsClickCheck();
    void optSelectAllZonesClick();
    void optSelectAllSourcesClick();
    void optSelectAllPresetsClick();
    void optSettingsPageAccessClick();
    void btnOKClick();
    void UnitSettingChanged(TSetting setting, quint16 unitId);

    QComboBox* cmbUnit = nullptr;
    QListWidget* lstAccounts = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QLineEdit* txt_Username = nullptr;
    QLineEdit* txt_Password = nullptr;
    QTabWidget* OptionsTabs = nullptr;
    QListWidget* lstZones = nullptr;
    QListWidget* lstSources = nullptr;
    QListWidget* lstPresets = nullptr;
    QCheckBox* optSelectAllZones = nullptr;
    QCheckBox* optSelectAllSources = nullptr;
    QCheckBox* optSelectAllPresets = nullptr;
    QCheckBox* optSettingsPageAccess = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    int Updating = 0;
    TUnitSettings::TUserAccounts UserAccounts; // the working copy

    static const TZoneSet AllZones;
    static const TSourceSet AllSources;
    static const TPresetSet AllPresets;

private:
    TUnitSettings::TUserAccount* SelectedAccount();
    void ShowSelection();
    void ShowChecks();
    void ShowSelectAll();
    void FillCheckLists();
};

} // namespace zcs
