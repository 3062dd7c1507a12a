/*
 * Builds and runs a tool window for editing presets. The left side has a choice among 16 presets
 * with sound, DND and alarm sheets; the right side has zone lists and a key macro. Values flow
 * from the shared AmpSettings model into the controls through the Show* methods, each wrapped in a
 * TNesting that raises mRefreshing so that control signals fired by the refresh send nothing. User
 * edits flow back through the Click/Change handlers, which set a value of the current preset and
 * call SendSetting. MayWrite refuses edits until the present link connection has been read, and
 * most handlers also refuse while the main form is Busy. Choosing a preset sends PresetModeSetting
 * and sets mReading; the amplifier's report of a preset setting then ends the wait, while
 * ZoneSettingChange and the link's Changed signal drive the refreshes.
 */
#include "ampcontrol/forms/PresetSetupFrm.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

namespace zcs {

namespace {

// Check list in two columns filled row by row; it scrolls only vertically.
class TTwoColumnList : public QListWidget {
public:
    // A left-to-right flow with wrapping, on a grid half the viewport wide, gives two columns
    // filled row by row. Adjust re-lays out the items when the list resizes.
    explicit TTwoColumnList(QWidget* parent) : QListWidget(parent) {
        setViewMode(QListView::ListMode);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextElideMode(Qt::ElideRight);
        UpdateGrid();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QListWidget::resizeEvent(event);
        // The grid is recomputed on every resize, because a column is half the viewport's width.
        UpdateGrid();
    }

private:
    void UpdateGrid() {
        // Row height is the taller of the text and the check indicator, plus 4.
        const int h = qMax(fontMetrics().height(), style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this)) + 4;
        // qMax(1, ...) keeps the grid width positive before the viewport has any width.
        const QSize grid(qMax(1, viewport()->width() / 2), h);
        // The grid is set only when it changes, so an unchanged size causes no re-layout.
        if (gridSize() != grid) setGridSize(grid);
    }
};

// Names are indexed by preset number 0–15.
const char* const kPresetNames[16] = {
    "Standard", "Page preset", "Preset 1", "Preset 2",  "Preset 3",  "Preset 4",  "Preset 5",  "Preset 6",
    "Preset 7", "Preset 8",    "Preset 9", "Preset 10", "Preset 11", "Preset 12", "Preset 13", "Preset 14"};

// Each of keypad types 0–2 has 32 key names, indexed by key number. Empty strings are keys with no
// name in that layout.
const char* const kKeyNames[3][32] = {
    {"Aux",      "Tuner", "CDSel", "CD",  "VolUp", "Up",      "Random", "Play", "Power", "Next", "Prev",
     "DiscSkip", "Mute",  "FF",    "Rew", "Pause", "VolDown", "Down",   "Band", "Stop",  "",     "",
     "",         "",      "",      "",    "",      "",        "",       "",     "",      ""},
    {"VolDown", "VolUp",  "DVD",  "Aux", "MCD",        "DMS", "Tuner", "CD", "Play", "FF",   "Power",
     "Down",    "Up",     "Mute", "Rew", "Pause/Stop", "1",   "4",     "7",  "-/--", "Disc", "Select",
     "Group",   "Random", "2",    "5",   "8",          "0",   "3",     "6",  "9",    "AV"},
    {"Bank 6", "Bank 5", "Bank 4", "Bank 3",      "Bank 2", "Bank 1",       "",  "",  "Volume Up",
     "",       "",       "",       "Volume Down", "",       "Standby/Mute", "",  "5", "4",
     "3",      "2",      "1",      "Skip",        "Stop",   "Play",         "0", "9", "8",
     "7",      "6",      "-Track", "Pause",       "+Track"}};

bool Busy() {
    return TAmpCtrlMainForm::Busy();
}

using platform::Guarded;

// The first window's update nesting, so that control events of a refresh send nothing.
class TNesting {
public:
    // Raises the window's own counter and calls the main form's BeginUpdate. The form pointer is
    // kept so that EndUpdate goes only to the form that got BeginUpdate, and only if that form is
    // still the main form; if there was no main form at construction, nothing is ended.
    explicit TNesting(int& own) : mOwn(own) {
        ++mOwn;
        if (TAmpCtrlMainForm::AmpCtrlMainForm) TAmpCtrlMainForm::AmpCtrlMainForm->BeginUpdate();
        mForm = TAmpCtrlMainForm::AmpCtrlMainForm;
    }
    ~TNesting() {
        --mOwn;
        if (mForm && TAmpCtrlMainForm::AmpCtrlMainForm == mForm) mForm->EndUpdate();
    }
    // Copying is deleted because a copy would lower the counter and end the update a second time.
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

private:
    int& mOwn;
    TAmpCtrlMainForm* mForm;
};

QTimeEdit* MakeTimePicker(QWidget* parent) {
    auto* t = new QTimeEdit(parent);
    // Shows hours and minutes in 24-hour form, without seconds.
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
}

} // namespace

QString TfrmPresetSetup::PresetName(int preset) {
    // Any number outside 0–15 gives an empty name.
    return preset >= 0 && preset < 16 ? QString::fromLatin1(kPresetNames[preset]) : QString();
}

QString TfrmPresetSetup::KeyName(int keypadType, int key) {
    // Types 0–2 have key tables. Any other type names a key as an action counted from 1, so key 0
    // becomes "Action 1".
    if (keypadType >= 0 && keypadType <= 2) {
        // Keys beyond the table (possible only in files) are shown by number.
        if (key >= 0 && key < 32) return QString::fromLatin1(kKeyNames[keypadType][key]);
        return QString::number(key);
    }
    return QStringLiteral("Action ") + QString::number(key + 1);
}

// The Qt::Tool flag makes this a tool window over its owner.
TfrmPresetSetup::TfrmPresetSetup(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setWindowTitle(QStringLiteral("Preset setup"));
    auto* top = new QHBoxLayout(this);

    // Left panel: preset choice, status and the three sheets.
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    auto* radioBox = new QWidget(left);
    auto* radioGrid = new QGridLayout(radioBox);
    // Button ids equal preset numbers, so checkedId() is the preset. Preset i sits at row i/2,
    // column i%2, and preset 0 is captioned "Default" instead of its table name.
    PresetRadioGroup = new QButtonGroup(this);
    for (int i = 0; i < 16; ++i) {
        auto* r = new QRadioButton(i == 0 ? QStringLiteral("Default") : PresetName(i), radioBox);
        PresetRadioGroup->addButton(r, i);
        radioGrid->addWidget(r, i / 2, i % 2);
        PresetRadios[i] = r;
    }
    PresetRadios[0]->setChecked(true);
    leftLayout->addWidget(new QLabel(QStringLiteral("Set up selection"), left));
    leftLayout->addWidget(radioBox);
    txtPresetStatus = new QLabel(QStringLiteral("Standard"), left);
    leftLayout->addWidget(txtPresetStatus);
    PageControl1 = new QTabWidget(left);
    leftLayout->addWidget(PageControl1);

    // Sheets are created without a parent; addTab reparents them into the tab widget.
    tabSounds = new QWidget;
    auto* sounds = new QFormLayout(tabSounds);
    chkPlaySoundOnPageContactClosure =
        new QCheckBox(QStringLiteral("Play sound on page contact closure"), tabSounds);
    chkPlaySoundOnPageContactClosure->setToolTip(QStringLiteral(
        "Plays a sound when the preset is activated by page contact closure. The sound must be "
        "first uploaded to the amplifier."));
    chkEnableSoundOnCommand =
        new QCheckBox(QStringLiteral("Play sound on commanded preset activation"), tabSounds);
    cmbSoundSelection = new QComboBox(tabSounds);
    // The sound number is the combo index 0–3. Refreshes clamp the model's value into that range.
    cmbSoundSelection->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    chkLoopSound = new QCheckBox(QStringLiteral("Loop sound"), tabSounds);
    cmbPagePreset2 = new QComboBox(tabSounds);
    cmbPagePreset2->setToolTip(
        QStringLiteral("The preset to be activated when the second paging contact is closed."));
    sounds->addRow(chkPlaySoundOnPageContactClosure);
    sounds->addRow(chkEnableSoundOnCommand);
    sounds->addRow(QStringLiteral("Sound"), cmbSoundSelection);
    sounds->addRow(chkLoopSound);
    sounds->addRow(QStringLiteral("Page Preset 2"), cmbPagePreset2);
    PageControl1->addTab(tabSounds, QStringLiteral("Paging && Sounds"));

    tabDND = new QWidget;
    auto* dnd = new QFormLayout(tabDND);
    lblDND = new QLabel(tabDND);
    ctrlDNDTime_from = MakeTimePicker(tabDND);
    ctrlDNDTime_to = MakeTimePicker(tabDND);
    ctrlDNDTime_from->setToolTip(QStringLiteral("Times are in quarter hour steps."));
    ctrlDNDTime_to->setToolTip(QStringLiteral("Times are in quarter hour steps."));
    ctrlDNDTime_from->setEnabled(false);
    ctrlDNDTime_to->setEnabled(false);
    cmbDNDPreset = new QComboBox(tabDND);
    dnd->addRow(lblDND);
    dnd->addRow(QStringLiteral("From"), ctrlDNDTime_from);
    dnd->addRow(QStringLiteral("To"), ctrlDNDTime_to);
    dnd->addRow(QStringLiteral("Substitute Preset:"), cmbDNDPreset);
    PageControl1->addTab(tabDND, QStringLiteral("DND"));

    tabSchedule = new QWidget;
    auto* schedule = new QGridLayout(tabSchedule);
    optAlarmEnable = new QCheckBox(QStringLiteral("Alarm enable"), tabSchedule);
    optAlarmEnable->setToolTip(
        QStringLiteral("When selected, the preset settings are automatically loaded at the "
                       "selected time and on the selected days."));
    ctrlActivationTime = MakeTimePicker(tabSchedule);
    schedule->addWidget(optAlarmEnable, 0, 0, 1, 4);
    schedule->addWidget(ctrlActivationTime, 1, 0, 1, 4);
    const char* days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int d = 0; d < 7; ++d) {
        auto* c = new QCheckBox(QString::fromLatin1(days[d]), tabSchedule);
        // Day index d serves as the tag, as the box's slot in optDays, and as the bit of
        // mAlarmDays that optWeekdayClick changes, counting from Sunday.
        c->setProperty("tag", d);
        // Days start disabled. UpdatePresetControls enables the whole Alarm sheet for numbered
        // presets.
        c->setEnabled(false);
        schedule->addWidget(c, 2 + d / 4, d % 4);
        optDays[d] = c;
        // clicked fires only for the user, so refreshes that check these boxes send nothing.
        connect(c, &QCheckBox::clicked, this, [this, d] { Guarded([&] { optWeekdayClick(d); }); });
    }
    PageControl1->addTab(tabSchedule, QStringLiteral("Alarm"));
    top->addWidget(left);

    // Right panel: zones and the macro.
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    ZonesSelectTabs = new QTabWidget(right);
    // Builds one zone sheet and hands its list and select-all box back through the references.
    auto makeZoneSheet = [&](QListWidget*& list, QCheckBox*& all) {
        auto* sheet = new QWidget;
        auto* v = new QVBoxLayout(sheet);
        list = new TTwoColumnList(sheet);
        all = new QCheckBox(QStringLiteral("Select / deselect all"), sheet);
        v->addWidget(list);
        v->addWidget(all);
        return sheet;
    };
    AmpZonesSheet = makeZoneSheet(lstAmpZones, optSelectAllAmpZones);
    PreampZonesSheet = makeZoneSheet(lstPreampZones, optSelectAllPreampZones);
    ZonesSelectTabs->addTab(AmpZonesSheet, QStringLiteral("Amp Zones"));
    ZonesSelectTabs->addTab(PreampZonesSheet, QStringLiteral("Preamp Zones"));
    MacroSheet = new QWidget;
    auto* macro = new QVBoxLayout(MacroSheet);
    ctrlMacroList = new QTreeWidget(MacroSheet);
    // The macro list is read-only, with no root decoration, and ShowMacro rebuilds it.
    ctrlMacroList->setHeaderLabels({QStringLiteral("Key / Action"), QStringLiteral("Repeats")});
    ctrlMacroList->setRootIsDecorated(false);
    ctrlMacroList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmbKeypadType = new QComboBox(MacroSheet);
    cmbKeypadType->addItems({QStringLiteral("PSL"), QStringLiteral("PSLm"), QStringLiteral("VX-PNB"),
                             QStringLiteral("VX-PNC"), QStringLiteral("VX-PND")});
    // Index 4 is the starting keypad type, and GetKeypadType also returns 4 when nothing is
    // selected.
    cmbKeypadType->setCurrentIndex(4);
    cmbKeypadType->setToolTip(QStringLiteral(
        "A keypad is used to send preset macros. The amplifier sends keypress commands to the keypad "
        "which triggers the keypad to send commands. On the VX-PNC and PND these keypress commands "
        "trigger the programmed actions."));
    btnClearMacro = new QPushButton(QStringLiteral("Clear"), MacroSheet);
    macro->addWidget(ctrlMacroList);
    macro->addWidget(cmbKeypadType);
    macro->addWidget(btnClearMacro);
    ZonesSelectTabs->addTab(MacroSheet, QStringLiteral("Macro"));
    rightLayout->addWidget(ZonesSelectTabs);
    btnClose = new QPushButton(QStringLiteral("Close"), right);
    rightLayout->addWidget(btnClose, 0, Qt::AlignRight);
    top->addWidget(right, 1);

    // Handlers: user events only; refreshes of the window send nothing.
    connect(PresetRadioGroup, &QButtonGroup::idClicked, this,
            [this](int id) { Guarded([&] { optPresetClick(id); }); });
    connect(optAlarmEnable, &QCheckBox::clicked, this,
            [this] { Guarded([this] { optAlarmEnableClick(); }); });
    // timeChanged and itemChanged also fire on changes made in code, so these handlers test
    // mRefreshing. clicked and activated fire only for the user and need no test.
    connect(ctrlActivationTime, &QTimeEdit::timeChanged, this, [this] {
        if (!mRefreshing) Guarded([this] { ctrlActivationTimeChange(); });
    });
    connect(lstAmpZones, &QListWidget::itemChanged, this, [this] {
        if (!mRefreshing) Guarded([this] { lstZonesClickCheck(); });
    });
    connect(lstPreampZones, &QListWidget::itemChanged, this, [this] {
        if (!mRefreshing) Guarded([this] { lstZonesClickCheck(); });
    });
    connect(btnClearMacro, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnClearMacroClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, platform::Guard(this, &QWidget::close));
    connect(chkEnableSoundOnCommand, &QCheckBox::clicked, this,
            [this] { Guarded([this] { chkEnableSoundOnCommandClick(); }); });
    connect(chkLoopSound, &QCheckBox::clicked, this, [this] { Guarded([this] { chkLoopSoundClick(); }); });
    connect(chkPlaySoundOnPageContactClosure, &QCheckBox::clicked, this,
            [this] { Guarded([this] { chkPlaySoundOnPageContactClosureClick(); }); });
    connect(cmbKeypadType, &QComboBox::activated, this,
            [this] { Guarded([this] { cmbKeypadTypeClick(); }); });
    connect(optSelectAllAmpZones, &QCheckBox::clicked, this,
            [this] { Guarded([this] { optSelectAllZonesClick(true); }); });
    connect(optSelectAllPreampZones, &QCheckBox::clicked, this,
            [this] { Guarded([this] { optSelectAllZonesClick(false); }); });
    connect(ctrlDNDTime_from, &QTimeEdit::timeChanged, this, [this] {
        if (!mRefreshing) Guarded([this] { DNDTimeChange(true); });
    });
    connect(ctrlDNDTime_to, &QTimeEdit::timeChanged, this, [this] {
        if (!mRefreshing) Guarded([this] { DNDTimeChange(false); });
    });
    connect(cmbDNDPreset, &QComboBox::activated, this, [this] { Guarded([this] { cmbDNDPresetChange(); }); });
    connect(cmbPagePreset2, &QComboBox::activated, this,
            [this] { Guarded([this] { cmbPagePreset2Change(); }); });
    connect(cmbSoundSelection, &QComboBox::activated, this,
            [this] { Guarded([this] { cmbSoundSelectionChange(); }); });

    // FormCreate.
    UpdatePresetControls(PresetDefault);
    // Enable states start as for the default preset, which matches the checked Default radio.
    mNewKeypresses = false;
    // Changes to any zone's settings arrive here; PresetSettingChanged keeps only those of zone 0.
    connect(AmpSettings, &TTavexAmpSettings::ZoneSettingChange, this,
            [this](TSetting s, int z) { Guarded([&] { PresetSettingChanged(s, z); }); });
    {
        // The combos are filled inside a TNesting, as every refresh is. cmbPagePreset2 lists
        // presets 1–15, so its index is the preset minus 1.
        TNesting nest(mRefreshing);
        for (int p = 1; p <= 15; ++p)
            cmbPagePreset2->addItem(PresetName(p));
        cmbPagePreset2->setCurrentIndex(int(AmpSettings->mPagePreset2) - 1);
        // Index 0 ("-") stands for no DND substitute, and index k names preset k+1, which is
        // "Preset k".
        cmbDNDPreset->addItem(QStringLiteral("-"));
        for (int n = 1; n <= 14; ++n)
            cmbDNDPreset->addItem(QString::number(n));
    }
    ShowDND();
    ShowAlarm();
    ShowMacro();
    ShowPlaySound();
    resize(640, 420);
    // The model holds what the link's present connection reported.
    mRead.Read();
    // A connection that comes up or goes down makes the earlier read void; see LinkChanged.
    connect(&TLinkConnection::Instance(), &TLinkConnection::Changed, this,
            [this](bool up) { Guarded([&] { LinkChanged(up); }); });
}

TfrmPresetSetup::~TfrmPresetSetup() {
    // Drops every connection from AmpSettings to this window before its widgets are destroyed, so
    // no model signal reaches a half-destroyed window.
    if (AmpSettings) disconnect(AmpSettings, nullptr, this, nullptr);
}

TPresetSettings* TfrmPresetSetup::Current() const {
    // Returns the preset the model has selected; every edit and refresh works on it.
    return AmpSettings->GetCurrentPresetSettings();
}

void TfrmPresetSetup::SetCheck(QCheckBox* box, bool checked) {
    // Sets the box only when it differs, so an unchanged box emits no toggled signal.
    if (box->isChecked() != checked) box->setChecked(checked);
}

// ---------------------------------------------------------------------------
// Refreshes

void TfrmPresetSetup::PresetSettingChanged(TSetting setting, int zone) {
    // Preset settings are reported under zone 0; changes to other zones do not concern this
    // window.
    if (zone != 0) return;
    // The amplifier now connected reported the preset chosen again.
    if (mReading && Busy() && setting >= PresetMacroEnableSetting && setting <= PresetEnableSoundLoopingSetting) {
        // While mReading is set, the first setting in the preset range (PresetMacroEnableSetting
        // through PresetEnableSoundLoopingSetting, in TSetting order) reported while the main form
        // is Busy marks the present connection as read and ends the wait.
        mReading = false;
        mRead.Read();
    }
    TPresetSettings* ps = Current();
    switch (setting) {
    case PresetModeSetting: {
        TNesting nest(mRefreshing);
        // A mode change refreshes every sheet. The macro is rebuilt only when the checked radio
        // differs from the new mode, and this test happens before the radio is checked.
        if (PresetRadioGroup->checkedId() != int(AmpSettings->mPresetMode)) ShowMacro();
        // mPresetMode indexes PresetRadios directly, so it must be 0–15.
        PresetRadios[AmpSettings->mPresetMode]->setChecked(true);
        UpdatePresetControls(AmpSettings->mPresetMode);
        ShowDND();
        ShowAlarm();
        ShowZones(true);
        ShowZones(false);
        ShowPlaySound();
        break;
    }
    case PresetStatusSetting:
        txtPresetStatus->setText(PresetName(AmpSettings->mPresetStatus));
        break;
    case PresetPagePreset2Setting: {
        TNesting nest(mRefreshing);
        // The index is page preset 2 minus 1, as in the constructor.
        cmbPagePreset2->setCurrentIndex(int(AmpSettings->mPagePreset2) - 1);
        break;
    }
    case PresetLabelSetting:
        LoadPresetLabels();
        break;
    case PresetMacroSetting:
        ShowMacro();
        break;
    case PresetAlarmEnableSetting:
    case PresetAlarmTimeSetting:
    case PresetAlarmDaysSetting:
        ShowAlarm();
        break;
    case PresetEnabledZonesAmpSetting:
        ShowZones(true);
        break;
    case PresetEnabledZonesPreampSetting:
        ShowZones(false);
        break;
    case PresetDNDSetting:
        ShowDND();
        break;
    case PresetPlaySoundOnContactClosureSetting:
    case PresetEnableSoundOnCommandSetting:
    case PresetSoundSelectionSetting:
    case PresetEnableSoundLoopingSetting: {
        TNesting nest(mRefreshing);
        SetCheck(chkPlaySoundOnPageContactClosure, ps->mPlaySoundOnContactClosure);
        SetCheck(chkEnableSoundOnCommand, ps->mEnableSoundOnCommand);
        SetCheck(chkLoopSound, ps->mEnableSoundLooping);
        // Any one of the four sound settings refreshes all four controls. The sound number is
        // clamped to the combo's 0–3.
        cmbSoundSelection->setCurrentIndex(qBound(0, ps->mSoundSelection, 3));
        break;
    }
    default:
        break;
    }
}

void TfrmPresetSetup::ShowAlarm() {
    TNesting nest(mRefreshing);
    TPresetSettings* ps = Current();
    // The time is set only when it differs from the picker's current value.
    if (ctrlActivationTime->time() != ps->mAlarmTime) ctrlActivationTime->setTime(ps->mAlarmTime);
    SetCheck(optAlarmEnable, ps->mAlarmEnable);
    // Bit d of mAlarmDays drives day box d, with Sunday first.
    for (int d = 0; d < 7; ++d)
        SetCheck(optDays[d], ps->mAlarmDays.test(d));
}

void TfrmPresetSetup::ShowZones(bool amp) {
    TNesting nest(mRefreshing);
    TPresetSettings* ps = Current();
    QListWidget* list = amp ? lstAmpZones : lstPreampZones;
    const TZoneSet& zones = amp ? ps->mEnabledZonesAmp : ps->mEnabledZonesPreamp;
    // At most 96 zones, and never more than the list holds. The preamp list has only 32 items, so
    // zones above 31 are not shown there.
    for (int n = 0; n < list->count() && n <= 95; ++n) {
        const Qt::CheckState st = zones.Contains(n) ? Qt::Checked : Qt::Unchecked;
        if (list->item(n)->checkState() != st) list->item(n)->setCheckState(st);
    }
    QCheckBox* all = amp ? optSelectAllAmpZones : optSelectAllPreampZones;
    // For amp zones the box is checked when all 96 are enabled, unchecked when none are, and
    // partial otherwise. For example, zones {0,1} give a partial box.
    if (amp) {
        all->setCheckState(zones.Count() == 96 ? Qt::Checked
                           : zones.IsEmpty()   ? Qt::Unchecked
                                               : Qt::PartiallyChecked);
    } else {
        TZoneSet first32;
        for (int z = 0; z < 32; ++z)
            first32.Include(z);
        // For preamp zones, checked means exactly zones 0–31; a set holding other zones as well is
        // partial.
        all->setCheckState(zones == first32  ? Qt::Checked
                           : zones.IsEmpty() ? Qt::Unchecked
                                             : Qt::PartiallyChecked);
    }
}

void TfrmPresetSetup::ShowDND() {
    TNesting nest(mRefreshing);
    TPresetSettings* ps = Current();
    // Times are loaded even when the pickers end up disabled, so they still show the stored
    // values.
    ctrlDNDTime_from->setTime(ps->mDNDTime_from);
    ctrlDNDTime_to->setTime(ps->mDNDTime_to);
    // Default as the substitute means no DND: the combo shows index 0 and the pickers are off.
    // Otherwise the index is the preset minus 1, so preset 3 shows "2".
    if (ps->mDNDSubstitutePreset == PresetDefault) {
        cmbDNDPreset->setCurrentIndex(0);
        ctrlDNDTime_from->setEnabled(false);
        ctrlDNDTime_to->setEnabled(false);
    } else {
        cmbDNDPreset->setCurrentIndex(int(ps->mDNDSubstitutePreset) - 1);
        EnableDNDPickers();
    }
}

void TfrmPresetSetup::EnableDNDPickers() {
    // The pickers are usable only when the substitute combo is enabled (a page preset) and
    // something other than "-" is chosen.
    const bool on = cmbDNDPreset->isEnabled() && cmbDNDPreset->currentIndex() > 0;
    ctrlDNDTime_from->setEnabled(on);
    ctrlDNDTime_to->setEnabled(on);
}

void TfrmPresetSetup::ShowMacro() {
    // The list is rebuilt from scratch. Key names depend on the keypad type, so a type change also
    // calls this.
    ctrlMacroList->clear();
    TPresetSettings* ps = Current();
    const int type = GetKeypadType();
    for (const TMacroItem& item : ps->mMacro) {
        auto* row = new QTreeWidgetItem(ctrlMacroList);
        row->setText(0, KeyName(type, item.Key));
        row->setText(1, QString::number(item.Repeats));
    }
}

void TfrmPresetSetup::ShowPlaySound() {
    TNesting nest(mRefreshing);
    SetCheck(chkPlaySoundOnPageContactClosure, Current()->mPlaySoundOnContactClosure);
}

void TfrmPresetSetup::SetKeypadType(int index) {
    cmbKeypadType->setCurrentIndex(index);
}

int TfrmPresetSetup::GetKeypadType() const {
    // With no selection the type is 4.
    return cmbKeypadType->currentIndex() < 0 ? 4 : cmbKeypadType->currentIndex();
}

void TfrmPresetSetup::AddZoneItem(QListWidget* list, int zone, const QString& part) {
    // The text is the number, then the label if there is one: zone 5 with "Hall" reads "5 Hall".
    auto* item = new QListWidgetItem(
        part.isEmpty() ? QString::number(zone) : QString::number(zone) + QLatin1Char(' ') + part, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // A label too long for its column is shortened; the tip shows it whole.
    item->setToolTip(item->text());
}

// Each label is "amp\tpreamp". The amp part goes to the amp list for zones 0–95, and the preamp
// part only for zones 0–31. Labels past 96 are ignored, and a shorter list gives fewer items.
void TfrmPresetSetup::LoadZoneLabels(const QStringList& labelList) {
    {
        TNesting nest(mRefreshing);
        lstAmpZones->clear();
        lstPreampZones->clear();
        for (int n = 0; n < 96 && n < labelList.size(); ++n) {
            const QString& text = labelList[n];
            const int tab = text.indexOf(QLatin1Char('\t'));
            const QString ampPart = tab < 0 ? text : text.left(tab);
            const QString preampPart = tab < 0 ? QString() : text.mid(tab + 1);
            AddZoneItem(lstAmpZones, n, ampPart);
            if (n < 32) AddZoneItem(lstPreampZones, n, preampPart);
        }
    }
    // New items start unchecked, so ShowZones reapplies the current preset's zones, each call
    // inside its own nesting.
    ShowZones(true);
    ShowZones(false);
    bool preamp = false;
    // Searches for the first zone among 0–95 that has preamp outputs. Without one, the preamp
    // sheet is hidden and the amp sheet is titled just "Zones".
    for (int z = 0; z < 96 && !preamp; ++z)
        preamp = ZoneHasPreampOutputs(z);
    const int index = ZonesSelectTabs->indexOf(PreampZonesSheet);
    ZonesSelectTabs->setTabVisible(index, preamp);
    ZonesSelectTabs->setTabText(ZonesSelectTabs->indexOf(AmpZonesSheet),
                                preamp ? QStringLiteral("Amp Zones") : QStringLiteral("Zones"));
}

void TfrmPresetSetup::LoadPresetLabels() {
    // Radios 2–15 are Presets 1–14. Radio p is captioned "Preset p-1" plus the quoted label if
    // there is one, so radio 3 with label "A & B" reads Preset 2 "A && B".
    for (int p = 2; p <= 15; ++p) {
        QString caption = QStringLiteral("Preset ") + QString::number(p - 1);
        const QString label = AmpSettings->GetPresetSettings(static_cast<TPreset>(p))->mPresetLabel;
        // "&" would become a mnemonic: it is doubled as on the main window's buttons.
        if (!label.isEmpty())
            caption += QStringLiteral(" \"") + QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")) +
                       QLatin1Char('"');
        PresetRadios[p]->setText(caption);
    }
}

void TfrmPresetSetup::UpdatePresetControls(TPreset p) {
    // The Alarm sheet and the zone lists are editable only from Preset1 on. Default and Page
    // preset keep them disabled.
    const bool numbered = p >= Preset1;
    for (QWidget* w : tabSchedule->findChildren<QWidget*>())
        w->setEnabled(numbered);
    lstAmpZones->setEnabled(numbered);
    lstPreampZones->setEnabled(numbered);
    optSelectAllAmpZones->setEnabled(numbered);
    optSelectAllPreampZones->setEnabled(numbered);

    // DND applies to the preset of page contact 1 and to whichever preset is set as page preset 2.
    // Only these two get the DND controls and the contact-closure sound.
    const bool pagePreset = p == PresetPagePreset || p == AmpSettings->mPagePreset2;
    cmbDNDPreset->setEnabled(pagePreset);
    lblDND->setEnabled(pagePreset);
    ctrlDNDTime_from->setEnabled(pagePreset && cmbDNDPreset->currentIndex() > 0);
    ctrlDNDTime_to->setEnabled(pagePreset && cmbDNDPreset->currentIndex() > 0);
    if (pagePreset) {
        ShowDND();
        lblDND->setText(QStringLiteral("\"Do not disturb\"") + (p == PresetPagePreset
                                                                    ? QStringLiteral(" for page contact 1")
                                                                    : QStringLiteral(" for page contact 2")));
    }
    chkPlaySoundOnPageContactClosure->setEnabled(pagePreset);
    // Commanded sound, looping and the sound choice are enabled from PresetPagePreset on, that is,
    // for every preset except Default.
    const bool anyButDefault = p >= PresetPagePreset;
    chkEnableSoundOnCommand->setEnabled(anyButDefault);
    chkLoopSound->setEnabled(anyButDefault);
    cmbSoundSelection->setEnabled(anyButDefault);
}

// ---------------------------------------------------------------------------
// The device behind the link

void TfrmPresetSetup::LinkChanged(bool up) {
    // A new or lost connection voids the earlier read and any wait. If the link came up while the
    // window is shown, the preset is requested again at once; otherwise showEvent requests it on
    // the next show.
    mRead.Forget();
    mReading = false;
    if (up && isVisible()) ReadAgain();
}

void TfrmPresetSetup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Guarded([this] {
        // Requests the preset only if the present connection is not read yet, no request is
        // waiting, and a link is up.
        if (!mRead.Current() && !mReading && AmplifierLinkUp()) ReadAgain();
    });
}

void TfrmPresetSetup::ReadAgain() {
    // As a choice of the preset: the amplifiers load it and report it.
    const int preset = qMax(0, PresetRadioGroup->checkedId());
    // The checked radio is sent again as the preset mode, or Default if no radio is checked.
    // mReading then waits for the report that PresetSettingChanged looks for.
    AmpSettings->SetPresetMode(static_cast<TPreset>(preset));
    AmpSettings->SendSetting(PresetModeSetting);
    // Clears the model's macro with ClearMacro(false) and shows the empty list until the report
    // arrives.
    Current()->ClearMacro(false);
    ShowMacro();
    UpdatePresetControls(static_cast<TPreset>(preset));
    mReading = true;
}

bool TfrmPresetSetup::MayWrite() {
    // Edits pass only once the present connection has been read.
    if (mRead.Current()) return true;
    // Otherwise every control is reloaded from the model, which undoes the user's change on
    // screen, and the user is told why.
    ShowAll();
    TellAmplifierGone(windowTitle(), AmplifierLinkUp()
                                         ? QStringLiteral("The window shows the amplifier connected now once it "
                                                          "has reported the preset.")
                                         : QStringLiteral("The window reads the preset again once an amplifier "
                                                          "is connected."));
    return false;
}

void TfrmPresetSetup::ShowAll() {
    ShowDND();
    ShowAlarm();
    ShowZones(true);
    ShowZones(false);
    ShowMacro();
    // The sound controls and page preset 2 are set here inside one nesting; the other sheets use
    // their own Show methods.
    TNesting nest(mRefreshing);
    TPresetSettings* ps = Current();
    SetCheck(chkPlaySoundOnPageContactClosure, ps->mPlaySoundOnContactClosure);
    SetCheck(chkEnableSoundOnCommand, ps->mEnableSoundOnCommand);
    SetCheck(chkLoopSound, ps->mEnableSoundLooping);
    cmbSoundSelection->setCurrentIndex(qBound(0, ps->mSoundSelection, 3));
    cmbPagePreset2->setCurrentIndex(int(AmpSettings->mPagePreset2) - 1);
}

// ---------------------------------------------------------------------------
// Edits

void TfrmPresetSetup::optPresetClick(int index) {
    // While the main form is Busy the choice is only shown, not sent. The enable states follow the
    // radio either way.
    if (!Busy()) {
        AmpSettings->SetPresetMode(static_cast<TPreset>(index));
        AmpSettings->SendSetting(PresetModeSetting);
        Current()->ClearMacro(false);
        ShowMacro();
        // Over a connection the window has not read, the preset's values in
        // the model may be another device's: they count once the amplifier has
        // reported the preset it loads.
        if (!mRead.Current()) mReading = true;
    }
    // Enables controls for the chosen preset even when nothing was sent.
    UpdatePresetControls(static_cast<TPreset>(index));
}

void TfrmPresetSetup::optAlarmEnableClick() {
    // Every edit handler from here on starts with this test: nothing is sent while the main form
    // is Busy or before the connection has been read.
    if (Busy() || !MayWrite()) return;
    Current()->SetAlarmEnable(optAlarmEnable->isChecked());
    Current()->SendSetting(PresetAlarmEnableSetting);
}

void TfrmPresetSetup::optWeekdayClick(int day) {
    if (Busy() || !MayWrite()) return;
    TDaySet days = Current()->mAlarmDays;
    // Starts from the model's days and changes only the clicked day's bit.
    days.set(size_t(day), optDays[day]->isChecked());
    Current()->SetAlarmDays(days);
    Current()->SendSetting(PresetAlarmDaysSetting);
}

void TfrmPresetSetup::ctrlActivationTimeChange() {
    if (Busy() || !MayWrite()) return;
    Current()->SetAlarmTime(ctrlActivationTime->time());
    Current()->SendSetting(PresetAlarmTimeSetting);
}

void TfrmPresetSetup::lstZonesClickCheck() {
    if (Busy() || !MayWrite()) return;
    TZoneSet amp;
    // Both lists are read back in full. Each set is sent only when it differs from the model, so
    // one toggled item sends only its own list's setting.
    for (int n = 0; n < lstAmpZones->count() && n <= 95; ++n)
        if (lstAmpZones->item(n)->checkState() == Qt::Checked) amp.Include(n);
    if (amp != Current()->mEnabledZonesAmp) {
        Current()->SetEnabledZonesAmp(amp);
        Current()->SendSetting(PresetEnabledZonesAmpSetting);
    }
    TZoneSet preamp;
    // Only the first 32 preamp items are read, matching the 32 preamp zones.
    for (int n = 0; n < lstPreampZones->count() && n <= 31; ++n)
        if (lstPreampZones->item(n)->checkState() == Qt::Checked) preamp.Include(n);
    if (preamp != Current()->mEnabledZonesPreamp) {
        Current()->SetEnabledZonesPreamp(preamp);
        Current()->SendSetting(PresetEnabledZonesPreampSetting);
    }
}

void TfrmPresetSetup::optSelectAllZonesClick(bool amp) {
    if (Busy() || !MayWrite()) return;
    QCheckBox* box = amp ? optSelectAllAmpZones : optSelectAllPreampZones;
    // A click on a grayed box selects all.
    if (box->checkState() == Qt::PartiallyChecked) box->setCheckState(Qt::Checked);
    // At this point the box is either checked or unchecked, since a partial state was just turned
    // into checked.
    const bool all = box->checkState() == Qt::Checked;
    TZoneSet zones;
    // Checked builds all zones, 96 for amp or 32 for preamp; unchecked sends the empty set.
    if (all)
        for (int z = 0; z < (amp ? 96 : 32); ++z)
            zones.Include(z);
    // The nesting keeps mRefreshing raised through the set and the send, so item changes in the
    // lists during that time are ignored by their handlers.
    TNesting nest(mRefreshing);
    if (amp) {
        Current()->SetEnabledZonesAmp(zones);
        Current()->SendSetting(PresetEnabledZonesAmpSetting);
    } else {
        Current()->SetEnabledZonesPreamp(zones);
        Current()->SendSetting(PresetEnabledZonesPreampSetting);
    }
}

void TfrmPresetSetup::DNDTimeChange(bool from) {
    if (Busy() || !MayWrite()) return;
    // Only the edited end is written, but both ends travel in one PresetDNDSetting.
    if (from)
        Current()->SetDNDTimeFrom(ctrlDNDTime_from->time());
    else
        Current()->SetDNDTimeTo(ctrlDNDTime_to->time());
    Current()->SendSetting(PresetDNDSetting);
}

void TfrmPresetSetup::cmbDNDPresetChange() {
    if (Busy() || !MayWrite()) return;
    const int index = cmbDNDPreset->currentIndex();
    // Index 0 ("-") means no substitute (Default), and index k is preset k+1, the reverse of
    // ShowDND.
    Current()->SetDNDSubstitutePreset(index < 1 ? PresetDefault : static_cast<TPreset>(index + 1));
    Current()->SendSetting(PresetDNDSetting);
    // The pickers turn on or off with the new choice.
    EnableDNDPickers();
}

void TfrmPresetSetup::cmbPagePreset2Change() {
    if (Busy() || !MayWrite()) return;
    // Index i is preset i+1. Page preset 2 decides which preset gets DND, so the enable states are
    // redone for the current mode.
    AmpSettings->SetPagePreset2(static_cast<TPreset>(cmbPagePreset2->currentIndex() + 1));
    AmpSettings->SendSetting(PresetPagePreset2Setting);
    UpdatePresetControls(AmpSettings->mPresetMode);
}

void TfrmPresetSetup::chkEnableSoundOnCommandClick() {
    if (Busy() || !MayWrite()) return;
    Current()->SetEnableSoundOnCommand(chkEnableSoundOnCommand->isChecked());
    Current()->SendSetting(PresetEnableSoundOnCommandSetting);
}

void TfrmPresetSetup::chkLoopSoundClick() {
    if (Busy() || !MayWrite()) return;
    Current()->SetEnableSoundLooping(chkLoopSound->isChecked());
    Current()->SendSetting(PresetEnableSoundLoopingSetting);
}

void TfrmPresetSetup::cmbSoundSelectionChange() {
    if (Busy() || !MayWrite()) return;
    // The combo index 0–3 is stored as the sound number.
    Current()->SetSoundSelection(cmbSoundSelection->currentIndex());
    Current()->SendSetting(PresetSoundSelectionSetting);
}

void TfrmPresetSetup::chkPlaySoundOnPageContactClosureClick() {
    if (Busy() || !MayWrite()) return;
    const bool on = chkPlaySoundOnPageContactClosure->isChecked();
    Current()->SetPlaySoundOnContactClosure(on);
    Current()->SendSetting(PresetPlaySoundOnContactClosureSetting);
    // If any listed amplifier's subtype is in PlaySoundAmpSubTypes, the same flag is also written
    // to this preset's PlaySoundSetting for the main form's current zone.
    bool playSoundModel = false;
    for (const TAmplifierInformation& info : Amplifiers)
        if (PlaySoundAmpSubTypes().test(info.AmpSubType)) playSoundModel = true;
    if (playSoundModel && TAmpCtrlMainForm::AmpCtrlMainForm) {
        TZoneSettings* zs = Current()->ZoneSettingsOf(TAmpCtrlMainForm::AmpCtrlMainForm->GetZone());
        zs->SetBooleanSetting(PlaySoundSetting, on);
        zs->SendSetting(PlaySoundSetting);
    }
}

void TfrmPresetSetup::btnClearMacroClick() {
    // Unlike the other edits, clearing the macro does not test Busy.
    if (!MayWrite()) return;
    Current()->ClearMacro(true);
    Current()->SendSetting(PresetMacroEnableSetting);
    ShowMacro();
}

void TfrmPresetSetup::cmbKeypadTypeClick() {
    // Only the key names change with the keypad type; nothing is sent.
    ShowMacro();
}

void TfrmPresetSetup::closeEvent(QCloseEvent* event) {
    // Closing always leaves the amplifiers in the default preset.
    if (PresetRadioGroup->checkedId() != 0) {
        // optPresetClick(0) sends the default preset unless the main form is Busy, and the window
        // closes either way.
        PresetRadios[0]->setChecked(true);
        Guarded([this] { optPresetClick(0); });
    }
    event->accept();
}

} // namespace zcs
