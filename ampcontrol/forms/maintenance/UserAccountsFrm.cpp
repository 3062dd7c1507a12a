/*
 * Edits the web-app user accounts of the selected unit on a working copy and writes them back on
 * OK. Picking a unit loads its accounts from the settings store, or requests them and fills the
 * list when UnitSettingChanged reports them. Selecting an account runs ShowSelection, then
 * ShowChecks, then ShowSelectAll. These copy the account into the name and password fields, the
 * zone, source and preset check lists, and the three select-all boxes. The handlers write user
 * changes straight into the selected account. Updating is raised around every change the code
 * makes, so the handlers ignore the signals those changes fire.
 */
#include "ampcontrol/forms/maintenance/UserAccountsFrm.h"

#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zcs {

using namespace zcsmaint;

namespace {
// Shown for an account that has a password; the password itself never
// reaches the window.
const QString PasswordPlaceholder(10, u'*');

// Zones 0 to 95, the same range as the rows of the zone check list.
TZoneSet MakeAllZones() {
    TZoneSet s;
    for (int z = 0; z < 96; ++z)
        s.Include(z);
    return s;
}
// Every source value from 0 up to SourceMediaPlayer, whether or not a given unit offers it.
TSourceSet MakeAllSources() {
    TSourceSet s;
    for (int v = 0; v <= SourceMediaPlayer; ++v)
        s.Include(TSource(v));
    return s;
}
// Preset1 to Preset14 inclusive, one for each row of the preset check list.
TPresetSet MakeAllPresets() {
    TPresetSet s;
    for (int p = Preset1; p <= Preset14; ++p)
        s.Include(TPreset(p));
    return s;
}

// Builds a tab page with the check list above its select-all box; the tab widget takes ownership
// of the page through addTab.
QWidget* CheckPage(QListWidget* list, QCheckBox* all) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(list);
    l->addWidget(all);
    return page;
}

// Warns the user and returns true when the text contains a colon; the callers then restore the
// previous value.
bool RefuseColon(const QString& text) {
    if (!text.contains(u':')) return false;
    platform::ShowMessageBox(QStringLiteral("The string must not contain a ':'"),
                             QStringLiteral("Invalid character"), platform::MsgIcon::Warning);
    return true;
}

// Sets a select-all box from how much of full the value covers: all of it gives Checked, none
// gives Unchecked, anything else gives PartiallyChecked. Members of the value that are outside
// full are dropped first by the intersection, so they never make the box look fully or partly set.
template <class Set> void ShowAllBox(QCheckBox* box, const Set& value, const Set& full) {
    const Set members = value * full;
    // Greyed only as a display; a click then checks all.
    box->setTristate(members != full && !members.IsEmpty());
    box->setCheckState(members == full     ? Qt::Checked
                       : members.IsEmpty() ? Qt::Unchecked
                                           : Qt::PartiallyChecked);
}
} // namespace

// Built once from the helpers above. They serve as the "all" value of the select-all boxes and as
// the rights of a new account.
const TZoneSet TfrmUserAccounts::AllZones = MakeAllZones();
const TSourceSet TfrmUserAccounts::AllSources = MakeAllSources();
const TPresetSet TfrmUserAccounts::AllPresets = MakeAllPresets();

TfrmUserAccounts::TfrmUserAccounts(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("User accounts"));

    cmbUnit = new QComboBox(this);
    lstAccounts = new QListWidget(this);
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnRemove->setEnabled(false);
    txt_Username = new QLineEdit(this);
    txt_Password = new QLineEdit(this);
    txt_Password->setEchoMode(QLineEdit::Password);
    txt_Password->setToolTip(QStringLiteral("Password for the account. If the only account has no password, "
                                            "options for the web application can be "
                                            "configured without forcing the user to log on."));

    // These lists and boxes are created without a parent; the tab pages adopt them through
    // CheckPage.
    lstZones = new QListWidget;
    // With 96 zones, top-to-bottom flow with wrapping lays the items out in columns instead of one
    // long list.
    lstZones->setFlow(QListView::TopToBottom);
    lstZones->setWrapping(true);
    lstSources = new QListWidget;
    lstPresets = new QListWidget;
    optSelectAllZones = new QCheckBox(QStringLiteral("Select / deselect all"));
    optSelectAllSources = new QCheckBox(QStringLiteral("Select / deselect all"));
    optSelectAllPresets = new QCheckBox(QStringLiteral("Select / deselect all"));
    optSettingsPageAccess = new QCheckBox(QStringLiteral("Settings page access"));
    OptionsTabs = new QTabWidget(this);
    OptionsTabs->addTab(CheckPage(lstZones, optSelectAllZones), QStringLiteral("Zones"));
    OptionsTabs->addTab(CheckPage(lstSources, optSelectAllSources), QStringLiteral("Sources"));
    OptionsTabs->addTab(CheckPage(lstPresets, optSelectAllPresets), QStringLiteral("Presets"));
    auto* other = new QWidget;
    auto* otherLayout = new QVBoxLayout(other);
    otherLayout->addWidget(optSettingsPageAccess);
    otherLayout->addStretch();
    OptionsTabs->addTab(other, QStringLiteral("Other"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* unitRow = new QFormLayout;
    unitRow->addRow(QStringLiteral("Unit ID"), cmbUnit);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnRemove);
    auto* left = new QVBoxLayout;
    left->addWidget(lstAccounts);
    left->addLayout(listButtons);
    auto* right = new QVBoxLayout;
    auto* edits = new QFormLayout;
    edits->addRow(QStringLiteral("Username"), txt_Username);
    edits->addRow(QStringLiteral("Password"), txt_Password);
    right->addLayout(edits);
    right->addWidget(new QLabel(QStringLiteral("Web application settings")));
    right->addWidget(OptionsTabs);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 1);
    middle->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(unitRow);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    resize(640, 460);

    // The counter stays raised while the form is first filled. cmbUnitChange is called directly
    // because the signals are connected only afterwards.
    ++Updating;
    FillUnitList(cmbUnit, [](const TAmplifierInformation& a) { return IsDigitalAmp(a) && HasFirmware19(a); });
    FillCheckLists();
    if (cmbUnit->count() > 0) {
        cmbUnit->setCurrentIndex(0);
        cmbUnitChange();
    }
    ShowSelection();
    --Updating;

    connect(cmbUnit, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmUserAccounts::cmbUnitChange));
    connect(lstAccounts, &QListWidget::currentRowChanged, this,
            platform::Guard(this, &TfrmUserAccounts::lstAccountsClick));
    connect(btnAdd, &QPushButton::clicked, this, platform::Guard(this, &TfrmUserAccounts::btnAddClick));
    connect(btnRemove, &QPushButton::clicked, this, platform::Guard(this, &TfrmUserAccounts::btnRemoveClick));
    connect(txt_Username, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TfrmUserAccounts::txt_UsernameExit));
    connect(txt_Password, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TfrmUserAccounts::txt_PasswordExit));
    connect(lstZones, &QListWidget::itemChanged, this,
            platform::Guard(this, &TfrmUserAccounts::lstZonesClickCheck));
    connect(lstSources, &QListWidget::itemChanged, this,
            platform::Guard(this, &TfrmUserAccounts::lstSourcesClickCheck));
    connect(lstPresets, &QListWidget::itemChanged, this,
            platform::Guard(this, &TfrmUserAccounts::lstPresetsClickCheck));
    connect(optSelectAllZones, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmUserAccounts::optSelectAllZonesClick));
    connect(optSelectAllSources, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmUserAccounts::optSelectAllSourcesClick));
    connect(optSelectAllPresets, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmUserAccounts::optSelectAllPresetsClick));
    connect(optSettingsPageAccess, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmUserAccounts::optSettingsPageAccessClick));
    connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &TfrmUserAccounts::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, platform::Guard(this, &QDialog::reject));
    // Accounts that arrive later from the unit are taken in through UnitSettingChanged.
    if (AmpSettings)
        connect(AmpSettings, &TTavexAmpSettings::UnitSettingChange, this,
                platform::Guard(this, &TfrmUserAccounts::UnitSettingChanged));
}

TfrmUserAccounts::~TfrmUserAccounts() = default;

// Creates one unchecked item per zone, source and preset. Zone z is row z and carries the zone's
// label. Source items use the labels of CurrentZone when it lies in 0..95, falling back to the
// default name, and store the source value in UserRole. Preset row i stands for Preset1 + i, and
// its text gets the preset label in quotes when one is set.
void TfrmUserAccounts::FillCheckLists() {
    const int current = CurrentZone();
    for (int z = 0; z < 96; ++z) {
        QString label = AmpSettings ? AmpSettings->GetZoneLabels(z)->mLabelAmp : QString();
        auto* item = new QListWidgetItem(QString::number(z) + u' ' + label, lstZones);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    for (TSource s : SortedSources) {
        QString label;
        if (current >= 0 && current < 96 && AmpSettings)
            label = AmpSettings->GetZoneLabels(current)->GetSourceLabel(s);
        if (label.isEmpty()) label = DefaultSourceName(s);
        auto* item = new QListWidgetItem(label, lstSources);
        item->setData(Qt::UserRole, int(s));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    for (int p = Preset1; p <= Preset14; ++p) {
        QString text = QStringLiteral("Preset ") + QString::number(p - Preset1 + 1) + u' ';
        const QString label =
            AmpSettings ? AmpSettings->GetPresetSettings(TPreset(p))->mPresetLabel : QString();
        if (!label.isEmpty()) text += QStringLiteral(" \"") + label + u'"';
        auto* item = new QListWidgetItem(text, lstPresets);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Returns the working-copy account at the current list row, or null when no row is current. List
// rows and vector entries are kept at the same indices, so the pointer is valid only until the
// vector changes.
TUnitSettings::TUserAccount* TfrmUserAccounts::SelectedAccount() {
    const int row = lstAccounts->currentRow();
    if (row < 0 || row >= int(UserAccounts.size())) return nullptr;
    return &UserAccounts[row];
}

// Drops the working copy and then either shows the unit's accounts at once, when the setting is
// already available, or requests them and waits for UnitSettingChanged. Sources outside the unit's
// mask lose ItemIsEnabled, so they still show but cannot be toggled; with no unit, every source is
// disabled.
void TfrmUserAccounts::cmbUnitChange() {
    ++Updating;
    lstAccounts->clear();
    UserAccounts.clear();
    const int unit = SelectedUnitID(cmbUnit);
    if (unit >= 0 && AmpSettings) {
        TUnitSettings* u = AmpSettings->GetUnitSettings(quint16(unit));
        if (u->mAvailableSettings.test(UserAccountsSetting))
            UnitSettingChanged(UserAccountsSetting, quint16(unit));
        else
            u->RequestSetting(UserAccountsSetting);
    }
    const auto* amp = unit >= 0 ? FindAmplifier(unit) : nullptr;
    const uint32_t mask = amp ? AmplifierSourceMask(*amp) : 0;
    for (int i = 0; i < lstSources->count(); ++i) {
        QListWidgetItem* item = lstSources->item(i);
        const int source = item->data(Qt::UserRole).toInt();
        const bool on = (mask >> source) & 1;
        item->setFlags(on ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) : Qt::ItemIsUserCheckable);
    }
    btnOK->setEnabled(unit >= 0);
    --Updating;
    ShowSelection();
}

void TfrmUserAccounts::UnitSettingChanged(TSetting setting, quint16 unitId) {
    // Ignored unless this is the accounts setting of the unit selected now, so a late reply for a
    // unit chosen earlier does not replace the list.
    if (setting != UserAccountsSetting || int(unitId) != SelectedUnitID(cmbUnit) || !AmpSettings) return;
    const TUnitSettings* u = AmpSettings->FindUnitSettings(unitId);
    if (!u) return;
    ++Updating;
    // Takes a fresh copy, throwing away edits that were not sent. The rebuilt list has no current
    // row, so the editors show no account.
    UserAccounts = u->mUserAccounts;
    lstAccounts->clear();
    for (const auto& a : UserAccounts)
        lstAccounts->addItem(a.Username);
    --Updating;
    ShowSelection();
}

// Copies the selected account's sets into the three check lists and the settings-page box; with no
// account, everything is unchecked. Source rows are matched by their stored value, and preset row
// i by Preset1 + i.
void TfrmUserAccounts::ShowChecks() {
    const auto* a = SelectedAccount();
    ++Updating;
    for (int z = 0; z < lstZones->count(); ++z)
        lstZones->item(z)->setCheckState(a && a->Zones.Contains(z) ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < lstSources->count(); ++i) {
        const TSource s = TSource(lstSources->item(i)->data(Qt::UserRole).toInt());
        lstSources->item(i)->setCheckState(a && a->Sources.Contains(s) ? Qt::Checked : Qt::Unchecked);
    }
    for (int i = 0; i < lstPresets->count(); ++i)
        lstPresets->item(i)->setCheckState(a && a->Presets.Contains(TPreset(Preset1 + i)) ? Qt::Checked
                                                                                          : Qt::Unchecked);
    optSettingsPageAccess->setChecked(a && a->SettingsPageAccess);
    --Updating;
    ShowSelectAll();
}

// Refreshes the three select-all boxes from the account's sets, or clears them all when no account
// is selected.
void TfrmUserAccounts::ShowSelectAll() {
    const auto* a = SelectedAccount();
    ++Updating;
    if (a) {
        ShowAllBox(optSelectAllZones, a->Zones, AllZones);
        ShowAllBox(optSelectAllSources, a->Sources, AllSources);
        ShowAllBox(optSelectAllPresets, a->Presets, AllPresets);
    } else {
        for (QCheckBox* b : {optSelectAllZones, optSelectAllSources, optSelectAllPresets})
            b->setCheckState(Qt::Unchecked);
    }
    --Updating;
}

// Shows the selected account, or blanks and disables every editor when there is none. A stored
// password appears as ten asterisks. setText also clears the field's modified flag, which
// txt_PasswordExit relies on so that it never stores the placeholder.
void TfrmUserAccounts::ShowSelection() {
    const auto* a = SelectedAccount();
    ++Updating;
    txt_Username->setText(a ? a->Username : QString());
    txt_Password->setText(a && !a->Password.isEmpty() ? PasswordPlaceholder : QString());
    const bool on = a != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnRemove, txt_Username, txt_Password, lstZones, lstSources, lstPresets, optSelectAllZones,
             optSelectAllSources, optSelectAllPresets, optSettingsPageAccess})
        w->setEnabled(on);
    --Updating;
    ShowChecks();
}

// Ignores row changes caused by the form rebuilding the list itself.
void TfrmUserAccounts::lstAccountsClick() {
    if (Updating > 0) return;
    ShowSelection();
}

// A new account is named user and gets every zone, source and preset plus settings-page access. It
// is appended and selected, and focus moves to its name so it can be renamed.
void TfrmUserAccounts::btnAddClick() {
    if (Updating > 0 || SelectedUnitID(cmbUnit) < 0) return;
    TUnitSettings::TUserAccount a;
    a.Username = QStringLiteral("user");
    a.Zones = AllZones;
    a.Sources = AllSources;
    a.Presets = AllPresets;
    a.SettingsPageAccess = true;
    UserAccounts.push_back(a);
    ++Updating;
    lstAccounts->addItem(a.Username);
    lstAccounts->setCurrentRow(lstAccounts->count() - 1);
    --Updating;
    ShowSelection();
    txt_Username->setFocus();
}

// The row is read before the check, and the vector entry and list item are removed at that same
// index so they stay aligned; afterwards no account is selected.
void TfrmUserAccounts::btnRemoveClick() {
    const int row = lstAccounts->currentRow();
    if (Updating > 0 || !SelectedAccount()) return;
    ++Updating;
    UserAccounts.erase(UserAccounts.begin() + row);
    delete lstAccounts->takeItem(row);
    lstAccounts->setCurrentRow(-1);
    --Updating;
    ShowSelection();
}

// When the name field is left, a name with a colon is refused and the old name restored. Either
// way the list row then shows the field's text, which matches the stored name.
void TfrmUserAccounts::txt_UsernameExit() {
    auto* a = SelectedAccount();
    if (Updating > 0 || !a) return;
    if (RefuseColon(txt_Username->text()))
        txt_Username->setText(a->Username);
    else
        a->Username = txt_Username->text();
    lstAccounts->currentItem()->setText(txt_Username->text());
}

void TfrmUserAccounts::txt_PasswordExit() {
    auto* a = SelectedAccount();
    // Returns unless the user typed in the field since the last setText, so the asterisk
    // placeholder is never stored as a password.
    if (Updating > 0 || !a || !txt_Password->isModified()) return;
    if (RefuseColon(txt_Password->text())) {
        // A refused entry puts back whatever was shown before: the placeholder if a password is
        // set, else empty text.
        txt_Password->setText(a->Password.isEmpty() ? QString() : PasswordPlaceholder);
        return;
    }
    a->Password = txt_Password->text();
    // Cleared so that leaving the field again without typing keeps the stored password.
    txt_Password->setModified(false);
}

// Rebuilds the zone set from every checked row, where row z is zone z, then updates the select-all
// box.
void TfrmUserAccounts::lstZonesClickCheck() {
    auto* a = SelectedAccount();
    if (Updating > 0 || !a) return;
    a->Zones.Clear();
    for (int z = 0; z < lstZones->count(); ++z)
        if (lstZones->item(z)->checkState() == Qt::Checked) a->Zones.Include(z);
    ShowSelectAll();
}

// Rebuilds the source set from the value stored in each checked row.
void TfrmUserAccounts::lstSourcesClickCheck() {
    auto* a = SelectedAccount();
    if (Updating > 0 || !a) return;
    a->Sources.Clear();
    for (int i = 0; i < lstSources->count(); ++i)
        if (lstSources->item(i)->checkState() == Qt::Checked)
            a->Sources.Include(TSource(lstSources->item(i)->data(Qt::UserRole).toInt()));
    ShowSelectAll();
}

// Rebuilds the preset set, where checked row i adds Preset1 + i.
void TfrmUserAccounts::lstPresetsClickCheck() {
    auto* a = SelectedAccount();
    if (Updating > 0 || !a) return;
    a->Presets.Clear();
    for (int i = 0; i < lstPresets->count(); ++i)
        if (lstPresets->item(i)->checkState() == Qt::Checked) a->Presets.Include(TPreset(Preset1 + i));
    ShowSelectAll();
}

// Replaces the whole zone set with all zones or none, according to the box's state after the
// click, then redraws the rows.
void TfrmUserAccounts::optSelectAllZonesClick() {
    auto* a = SelectedAccount();
    if (Updating > 0 || !a) return;
    a->Zones = optSelectAllZones->isChecked() ? AllZones : TZoneSet();
    ShowChecks();
}

void TfrmUserAccounts::optSelectAllSourcesClick() {
    auto* a = SelectedAccount();
    if (Updating > 0 || !a) return;
    a->Sources = optSelectAllSources->isChecked() ? AllSources : TSourceSet();
    ShowChecks();
}

void TfrmUserAccounts::optSelectAllPresetsClick() {
    auto* a = SelectedAccount();
    if (Updating > 0 || !a) return;
    a->Presets = optSelectAllPresets->isChecked() ? AllPresets : TPresetSet();
    ShowChecks();
}

void TfrmUserAccounts::optSettingsPageAccessClick() {
    auto* a = SelectedAccount();
    if (Updating > 0 || !a) return;
    a->SettingsPageAccess = optSettingsPageAccess->isChecked();
}

// Stores the working copy in the unit's settings and sends it; Cancel simply discards the copy.
// Nothing happens without a selected unit.
void TfrmUserAccounts::btnOKClick() {
    const int unit = SelectedUnitID(cmbUnit);
    if (unit < 0 || !AmpSettings) return;
    TUnitSettings* u = AmpSettings->GetUnitSettings(quint16(unit));
    u->SetUserAccounts(UserAccounts);
    u->SendSetting(UserAccountsSetting);
    accept();
}

} // namespace zcs
