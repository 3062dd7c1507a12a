/*
 * Builds and drives the floating setup window of the main form's selected zone: tone, gain, delay
 * and balance bars, six source gain bars, loudness, lock, the amp-on choice and zone linking. Data
 * moves both ways through ShowSetting: a control handler writes its value into the zone's settings
 * and sends it, then redraws the control from the model, and model changes arrive through
 * ZoneSettingChange and ZoneSettingChanged to the same ShowSetting. Each refresh runs under
 * TNesting, which raises mUpdating so that Blocked() stops the control events it raises from
 * sending. The hook InstallZoneSetup registers finds or creates the window through ForOwner and
 * toggles it.
 */
#include "ampcontrol/forms/ZoneSetupFrm.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneGroup.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <exception>

namespace zcs {

namespace {

// The sources of the six gain controls.
constexpr TSource kGainSources[6] = {S1, S2, S3, S4, S5, S6};

using platform::Guarded;

// Raises the window's own counter and the first main window's update nesting
// for a scope, so that the control events of a refresh send nothing.
class TNesting {
public:
    // The form is held in a QPointer, so the destructor skips EndUpdate if the main form was
    // destroyed inside the scope; otherwise BeginUpdate and EndUpdate stay paired with the
    // counter.
    explicit TNesting(int& own) : mOwn(own), mForm(TAmpCtrlMainForm::AmpCtrlMainForm) {
        ++mOwn;
        if (mForm) mForm->BeginUpdate();
    }
    ~TNesting() {
        --mOwn;
        if (mForm) mForm->EndUpdate();
    }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

private:
    int& mOwn;
    QPointer<TAmpCtrlMainForm> mForm;
};

// Creates a slider with its range, arrow-key step, page step and tick spacing, starting at 0; for
// example the tone bars use -12..12 with steps of 2 and 6 and a tick every 2.
QSlider* MakeBar(Qt::Orientation orientation, int minimum, int maximum, int line, int page, int ticks,
                 QWidget* parent) {
    auto* bar = new QSlider(orientation, parent);
    bar->setRange(minimum, maximum);
    bar->setSingleStep(line);
    bar->setPageStep(page);
    bar->setTickInterval(ticks);
    bar->setTickPosition(QSlider::TicksBothSides);
    bar->setValue(0);
    if (orientation == Qt::Vertical) {
        // The lowest position is at the top; the up key moves the thumb up.
        bar->setInvertedAppearance(true);
        bar->setInvertedControls(true);
    }
    return bar;
}

QString DbText(int value) {
    return QString::number(value) + QStringLiteral(" dB");
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfrmSetup::TfrmSetup(TAmpCtrlMainForm* owner) : QWidget(owner, Qt::Tool), mOwner(owner) {
    setWindowTitle(QStringLiteral("Setup"));
    BuildControls();

    connect(AmpSettings, &TTavexAmpSettings::ZoneSettingChange, this,
            [this](TSetting s, int z) { Guarded([&] { ZoneSettingChanged(s, z); }); });
    const int zone = Zone();
    // The loop then shows each source gain setting through the same path as a model change, so
    // each call also runs FitToAmplifiers and the bars start from the model.
    Settings()->Refresh();
    for (int s = SourceGainSetting1; s <= SourceGainSetting12; ++s)
        ZoneSettingChanged(static_cast<TSetting>(s), zone);
    ShowClipStates();
}

TfrmSetup::~TfrmSetup() {
    disconnect(AmpSettings, nullptr, this, nullptr);
}

// Looks only at the owner's direct children and returns the first TfrmSetup found; with create
// false a missing window gives null instead of a new one.
TfrmSetup* TfrmSetup::ForOwner(TAmpCtrlMainForm* owner, bool create) {
    if (!owner) return nullptr;
    auto* w = owner->findChild<TfrmSetup*>(QString(), Qt::FindDirectChildrenOnly);
    if (!w && create) w = new TfrmSetup(owner);
    return w;
}

void TfrmSetup::BuildControls() {
    // Held for the whole build, so any control event raised while the controls are made is
    // blocked.
    TNesting nest(mUpdating);
    auto* top = new QHBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Tone, gain and delay bars with their headings and value labels.
    auto* left = new QVBoxLayout;
    auto* bars = new QHBoxLayout;
    // Adds one column of heading, bar and value label; headingOut hands back the heading for the
    // gain and delay columns, whose enabled state FitToAmplifiers switches.
    auto column = [&](const QString& heading, QSlider* bar, QLabel*& value, QLabel** headingOut) {
        auto* col = new QVBoxLayout;
        auto* h = new QLabel(heading, this);
        h->setAlignment(Qt::AlignHCenter);
        bar->setMinimumHeight(170);
        value = new QLabel(this);
        value->setAlignment(Qt::AlignHCenter);
        value->setMinimumWidth(56);
        col->addWidget(h);
        col->addWidget(bar, 1, Qt::AlignHCenter);
        col->addWidget(value);
        bars->addLayout(col);
        if (headingOut) *headingOut = h;
    };
    ctrlBass = MakeBar(Qt::Vertical, -12, 12, 2, 6, 2, this);
    ctrlTreble = MakeBar(Qt::Vertical, -12, 12, 2, 6, 2, this);
    ctrlGain = MakeBar(Qt::Vertical, -12, 12, 2, 6, 2, this);
    // The model stores the delay in 5 ms units: ShowSetting places the bar at -5 times the value,
    // so 24 units gives position -120 and the label "120 ms", and -600 allows up to 120 units.
    ctrlDelay = MakeBar(Qt::Vertical, -600, 0, 5, 20, 20, this);
    column(QStringLiteral("Bass"), ctrlBass, lblBass, nullptr);
    column(QStringLiteral("Treble"), ctrlTreble, lblTreble, nullptr);
    column(QStringLiteral("Gain"), ctrlGain, lblGain, &lblGainHeading);
    column(QStringLiteral("Delay"), ctrlDelay, lblDelay, &lblDelayHeading);
    left->addLayout(bars);

    // Balance of both outputs.
    lblBalance = new QLabel(QStringLiteral("Amplifier / Preamplifier Balance"), this);
    left->addWidget(lblBalance);
    auto* balance = new QGridLayout;
    // Balance bars are horizontal and not inverted, so position equals the model value: left of
    // centre is left, right is right.
    ctrlAmpBalance = MakeBar(Qt::Horizontal, -20, 20, 1, 8, 2, this);
    ctrlPreampBalance = MakeBar(Qt::Horizontal, -20, 20, 1, 8, 2, this);
    ctrlAmpBalance->setMinimumWidth(190);
    ctrlPreampBalance->setMinimumWidth(190);
    lblAmpBalance = new QLabel(this);
    lblPreampBalance = new QLabel(this);
    lblAmpBalance->setMinimumWidth(60);
    lblPreampBalance->setMinimumWidth(60);
    balance->addWidget(ctrlAmpBalance, 0, 0);
    balance->addWidget(lblAmpBalance, 0, 1);
    balance->addWidget(ctrlPreampBalance, 1, 0);
    balance->addWidget(lblPreampBalance, 1, 1);
    left->addLayout(balance);
    left->addStretch(1);
    top->addLayout(left);

    // Features, lock and zone linking.
    auto* middle = new QVBoxLayout;
    optLoudness = new QCheckBox(QStringLiteral("Loudness"), this);
    optLoudness->setToolTip(QStringLiteral(
        "Select to enable loudness. Not available when preamp is independent of the amplifier."));
    optSettingsLocked = new QCheckBox(QStringLiteral("Locked"), this);
    optSettingsLocked->setToolTip(QStringLiteral("Settings are locked when selected."));
    middle->addWidget(optLoudness);
    middle->addWidget(optSettingsLocked);

    grpZoneLinking = new QGroupBox(QStringLiteral("Zone linking"), this);
    auto* linking = new QVBoxLayout(grpZoneLinking);
    btnLinkZone = new QPushButton(QStringLiteral("Link zone"), grpZoneLinking);
    btnLinkZone->setToolTip(QStringLiteral("Links a zone to the current zone."));
    btnUnlinkZone = new QPushButton(QStringLiteral("Unlink zone"), grpZoneLinking);
    btnUnlinkZone->setToolTip(QStringLiteral("Unlinks a zone from the group."));
    optLinkVol = new QCheckBox(QStringLiteral("Link volume"), grpZoneLinking);
    optLinkStdby = new QCheckBox(QStringLiteral("Link standby"), grpZoneLinking);
    lblZones = new QLabel(QStringLiteral("Linked zones: none"), grpZoneLinking);
    lblZones->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblZones->setMinimumWidth(150);
    linking->addWidget(btnLinkZone);
    linking->addWidget(btnUnlinkZone);
    linking->addWidget(optLinkVol);
    linking->addWidget(optLinkStdby);
    linking->addWidget(lblZones, 1);
    middle->addWidget(grpZoneLinking, 1);

    optAmpOnDrive = new QGroupBox(QStringLiteral("Ampon"), this);
    optAmpOnDrive->setToolTip(QStringLiteral(
        "Selects whether the amplifier or the preamplifier standby status controls the ampon output."));
    auto* ampOn = new QHBoxLayout(optAmpOnDrive);
    AmpOnDriveGroup = new QButtonGroup(this);
    auto* itemAmp = new QRadioButton(QStringLiteral("Amp"), optAmpOnDrive);
    auto* itemPreamp = new QRadioButton(QStringLiteral("Preamp"), optAmpOnDrive);
    AmpOnDriveGroup->addButton(itemAmp, 0);
    AmpOnDriveGroup->addButton(itemPreamp, 1);
    itemAmp->setChecked(true);
    ampOn->addWidget(itemAmp);
    ampOn->addWidget(itemPreamp);
    middle->addWidget(optAmpOnDrive);
    top->addLayout(middle);

    // Source gains: sources 1 to 3 above 4 to 6.
    PanelSourceGains = new QWidget(this);
    auto* gains = new QGridLayout(PanelSourceGains);
    gains->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        auto* cell = new QVBoxLayout;
        lblSourceHeading[i] = new QLabel(QStringLiteral("Source %1").arg(i + 1), PanelSourceGains);
        lblSourceHeading[i]->setAlignment(Qt::AlignHCenter);
        // Together with the negation in ShowSourceGain, this bar covers model gains from 0 to 18
        // dB, 0 dB at the top.
        ctrlSourceGain[i] = MakeBar(Qt::Vertical, -18, 0, 2, 6, 2, PanelSourceGains);
        ctrlSourceGain[i]->setMinimumHeight(80);
        lblSourceGain[i] = new QLabel(PanelSourceGains);
        lblSourceGain[i]->setAlignment(Qt::AlignHCenter);
        lblSourceGain[i]->setMinimumWidth(56);
        cell->addWidget(lblSourceHeading[i]);
        cell->addWidget(ctrlSourceGain[i], 1, Qt::AlignHCenter);
        cell->addWidget(lblSourceGain[i], 0, Qt::AlignHCenter);
        // Cells fill three per row: index 4 (source 5) goes to row 1, column 1.
        gains->addLayout(cell, i / 3, i % 3);
    }
    top->addWidget(PanelSourceGains);

    // Filled again by FillPopup on each link or unlink click.
    PopupZoneList = new QMenu(this);

    // Every control event goes through its handler; refreshes are blocked there.
    connect(ctrlBass, &QSlider::valueChanged, this, platform::Guard(this, &TfrmSetup::ctrlBassChange));
    connect(ctrlTreble, &QSlider::valueChanged, this, platform::Guard(this, &TfrmSetup::ctrlTrebleChange));
    connect(ctrlGain, &QSlider::valueChanged, this, platform::Guard(this, &TfrmSetup::ctrlGainChange));
    connect(ctrlDelay, &QSlider::valueChanged, this, platform::Guard(this, &TfrmSetup::ctrlDelayChange));
    // Both balance bars share one handler, which tells them apart by the captured bar pointer.
    for (QSlider* bar : {ctrlAmpBalance, ctrlPreampBalance})
        connect(bar, &QSlider::valueChanged, this, [this, bar] { Guarded([&] { ctrlBalanceChange(bar); }); });
    for (int i = 0; i < 6; ++i)
        connect(ctrlSourceGain[i], &QSlider::valueChanged, this,
                [this, i] { Guarded([&] { ctrlSourceGainChange(i); }); });
    // Loudness and the amp-on radio buttons share optFeaturesClick, which writes both flags.
    connect(optLoudness, &QCheckBox::clicked, this, platform::Guard(this, &TfrmSetup::optFeaturesClick));
    connect(AmpOnDriveGroup, &QButtonGroup::idClicked, this,
            platform::Guard(this, &TfrmSetup::optFeaturesClick));
    connect(optSettingsLocked, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmSetup::optSettingsLockedClick));
    connect(btnLinkZone, &QPushButton::clicked, this, platform::Guard(this, &TfrmSetup::btnLinkZoneClick));
    connect(btnUnlinkZone, &QPushButton::clicked, this,
            platform::Guard(this, &TfrmSetup::btnUnlinkZoneClick));
    connect(optLinkVol, &QCheckBox::clicked, this, platform::Guard(this, &TfrmSetup::ZoneLinkOptionsChange));
    connect(optLinkStdby, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmSetup::ZoneLinkOptionsChange));
}

// ---------------------------------------------------------------------------
// Helpers

int TfrmSetup::Zone() const {
    // Zone 0 stands in when the window has no owner.
    return mOwner ? mOwner->GetZone() : 0;
}

TZoneSettings* TfrmSetup::Settings() const {
    return AmpSettings->GetZoneSettings(Zone());
}

// When the zone is in no group, the group found for -1 is used; ZoneLinkClick starts a new link in
// a group that has no zones.
TZoneGroup* TfrmSetup::CurrentGroup() const {
    TZoneGroup* g = AmpSettings->FindZoneGroup(Zone());
    return g ? g : AmpSettings->FindZoneGroup(-1);
}

// Sends are blocked while this window refreshes itself and while the main form reports itself
// busy.
bool TfrmSetup::Blocked() const {
    return mUpdating > 0 || TAmpCtrlMainForm::Busy();
}

// Button id 0 is Amp, 1 is Preamp, matching the ids given in BuildControls.
int TfrmSetup::AmpOnDriveIndex() const {
    return AmpOnDriveGroup->checkedId();
}

// Positive values read as right, negative as left: 3 gives "3 dB R", -4 gives "4 dB L".
QString TfrmSetup::BalanceText(int value) {
    if (value >= 1) return QString::number(value) + QStringLiteral(" dB R");
    if (value == 0) return QStringLiteral("0 dB");
    return QString::number(-value) + QStringLiteral(" dB L");
}

// Collapses the set into runs of consecutive zones among 0..95: {2,3,4,7} gives "\n2..4, 7". The
// first run starts with a newline so the list sits below its heading; an empty set gives an empty
// string.
QString TfrmSetup::ZoneRunsText(const TZoneSet& zones) {
    QString text;
    int z = 0;
    while (z < 96) {
        if (!zones.Contains(z)) {
            ++z;
            continue;
        }
        int last = z;
        while (last + 1 < 96 && zones.Contains(last + 1))
            ++last;
        text += text.isEmpty() ? QStringLiteral("\n") : QStringLiteral(", ");
        text += QString::number(z);
        if (last > z) text += QStringLiteral("..") + QString::number(last);
        z = last + 1;
    }
    return text;
}

void TfrmSetup::SetBar(QSlider* bar, int position) {
    if (bar->value() != position) bar->setValue(position);
}

void TfrmSetup::SetCheck(QCheckBox* box, bool checked) {
    if (box->isChecked() != checked) box->setChecked(checked);
}

// ---------------------------------------------------------------------------
// Showing the model

void TfrmSetup::FitToAmplifiers(int zone) {
    // 1. The preamplifier balance and the amp-on choice exist only for zones
    //    with a preamplifier output.
    const bool preamp = ZoneHasPreampOutputs(zone);
    // Touched only when the enabled state or the visibility no longer match the zone, so the
    // balance label is not reset on every refresh.
    if (preamp != ctrlPreampBalance->isEnabled() || optAmpOnDrive->isHidden() == preamp) {
        ctrlPreampBalance->setEnabled(preamp);
        lblPreampBalance->setEnabled(preamp);
        optAmpOnDrive->setVisible(preamp);
        lblBalance->setText(preamp ? QStringLiteral("Amplifier / Preamplifier Balance")
                                   : QStringLiteral("Balance"));
    }
    // 2. The source gains the zone's amplifiers offer; none cuts them off.
    const int n = ZoneSourceGainCount(zone);
    // The source gain controls are redone only when the count differs from the one last shown.
    if (n != mShownGainCount) {
        mShownGainCount = n;
        PanelSourceGains->setVisible(n > 0);
        for (int i = 0; i < 6; ++i) {
            // The first three stay enabled whenever any gains exist; above that one slot per gain:
            // n = 4 enables sources 1 to 4, n = 2 still enables 1 to 3, n = 0 hides the whole
            // panel.
            const bool on = n > 0 && (i < 3 || n >= i + 1);
            ctrlSourceGain[i]->setEnabled(on);
            lblSourceGain[i]->setEnabled(on);
            lblSourceHeading[i]->setEnabled(on);
        }
    }
    // 3. Audio delay and zone gain.
    const bool delay = ZoneHasAudioDelay(zone);
    ctrlDelay->setEnabled(delay);
    lblDelay->setEnabled(delay);
    lblDelayHeading->setEnabled(delay);
    const bool gain = ZoneHasGain(zone);
    ctrlGain->setEnabled(gain);
    lblGain->setEnabled(gain);
    lblGainHeading->setEnabled(gain);
}

// Reports for other zones, or arriving after the owner is gone, are ignored.
void TfrmSetup::ZoneSettingChanged(TSetting setting, int zone) {
    if (!mOwner || zone != Zone()) return;
    TNesting nest(mUpdating);
    FitToAmplifiers(zone);
    ShowSetting(setting);
}

void TfrmSetup::ShowSetting(TSetting setting) {
    TNesting nest(mUpdating);
    TZoneSettings* zs = Settings();
    switch (setting) {
    case SourceGainSetting1:
    case SourceGainSetting2:
    case SourceGainSetting3:
    case SourceGainSetting4:
    case SourceGainSetting5:
    case SourceGainSetting6:
        // The index 0..5 comes from the offset to SourceGainSetting1, so the six settings must
        // follow each other in the enum.
        ShowSourceGain(setting - SourceGainSetting1);
        break;
    case SourceClipState:
        ShowClipStates();
        break;
    case ZoneLinkSetting:
        ShowZoneLinking();
        break;
    case BassSetting:
        // Tone bars show the negated value, so with the inverted vertical bar a +6 dB bass sits at
        // -6, above the centre.
        SetBar(ctrlBass, -zs->mBass);
        lblBass->setText(DbText(zs->mBass));
        break;
    case TrebleSetting:
        SetBar(ctrlTreble, -zs->mTreble);
        lblTreble->setText(DbText(zs->mTreble));
        break;
    case GainSetting:
        SetBar(ctrlGain, -zs->mGain);
        lblGain->setText(DbText(zs->mGain));
        break;
    case BalanceAmpSetting:
        SetBar(ctrlAmpBalance, zs->mBalanceAmp);
        lblAmpBalance->setText(BalanceText(zs->mBalanceAmp));
        break;
    case BalancePreampSetting:
        SetBar(ctrlPreampBalance, zs->mBalancePreamp);
        lblPreampBalance->setText(BalanceText(zs->mBalancePreamp));
        break;
    case LoudnessSetting:
        SetCheck(optLoudness, zs->mLoudness);
        break;
    case PreampDrivesAmpOnSetting: {
        const int index = zs->mPreampDrivesAmpOn ? 1 : 0;
        // Checking a button only when the id differs keeps the exclusive group from being re-set
        // on each refresh.
        if (AmpOnDriveGroup->checkedId() != index) AmpOnDriveGroup->button(index)->setChecked(true);
        break;
    }
    case AudioDelaySetting:
        SetBar(ctrlDelay, -5 * zs->mAudioDelay);
        lblDelay->setText(QString::number(5 * zs->mAudioDelay) + QStringLiteral(" ms"));
        break;
    case LockedSetting:
        SetCheck(optSettingsLocked, zs->GetLocked());
        break;
    default:
        break;
    }
}

void TfrmSetup::ShowSourceGain(int index) {
    // kGainSources maps the slot index to its source; the gain is read from the amplifier
    // settings, not the zone's.
    const int gain = AmpSettings->GetSourceGain(kGainSources[index]);
    SetBar(ctrlSourceGain[index], -gain);
    lblSourceGain[index]->setText(DbText(gain));
}

void TfrmSetup::ShowClipStates() {
    for (int i = 0; i < 6; ++i) {
        QLabel* l = lblSourceGain[i];
        const bool clip = AmpSettings->GetSourceClip(kGainSources[i]);
        // autoFillBackground marks whether the red clip colouring is already shown, so unchanged
        // labels are skipped.
        if (clip == l->autoFillBackground()) continue;
        if (clip) {
            QPalette p = l->palette();
            p.setColor(QPalette::Window, Qt::red);
            p.setColor(QPalette::WindowText, Qt::white);
            l->setPalette(p);
            l->setAutoFillBackground(true);
        } else {
            // A default QPalette removes the red and white colours set for clipping.
            l->setPalette(QPalette());
            l->setAutoFillBackground(false);
        }
    }
}

void TfrmSetup::ShowZoneLinking() {
    const TZoneGroup* g = CurrentGroup();
    // Volume and standby linking are shown unchecked and disabled unless the group has at least
    // one zone.
    const bool linked = g && g->ZoneCount() > 0;
    SetCheck(optLinkVol, linked && g->mLinkVolume);
    SetCheck(optLinkStdby, linked && g->mLinkStandby);
    optLinkVol->setEnabled(linked);
    optLinkStdby->setEnabled(linked);
    btnUnlinkZone->setEnabled(linked);
    lblZones->setText(QStringLiteral("Linked zones: ") +
                      (linked ? ZoneRunsText(g->mZones) : QStringLiteral("none")));
}

// ---------------------------------------------------------------------------
// Value changes

void TfrmSetup::ChangeToneSetting(QSlider* bar, TSetting setting) {
    // Sends only when not blocked, yet always redraws from the model: bar position -4 stores and
    // sends 4 dB, and a blocked event just shows the model value again.
    if (!Blocked()) {
        TZoneSettings* zs = Settings();
        zs->SetIntegerSetting(setting, -bar->value());
        zs->SendSetting(setting);
    }
    ShowSetting(setting);
}

void TfrmSetup::ctrlBassChange() {
    ChangeToneSetting(ctrlBass, BassSetting);
}

void TfrmSetup::ctrlTrebleChange() {
    ChangeToneSetting(ctrlTreble, TrebleSetting);
}

void TfrmSetup::ctrlGainChange() {
    ChangeToneSetting(ctrlGain, GainSetting);
}

void TfrmSetup::ctrlDelayChange() {
    if (!Blocked()) {
        TZoneSettings* zs = Settings();
        // Turns the position back into 5 ms units: position -120 stores 24.
        zs->SetIntegerSetting(AudioDelaySetting, -ctrlDelay->value() / 5);
        zs->SendSetting(AudioDelaySetting);
    }
    ShowSetting(AudioDelaySetting);
}

void TfrmSetup::ctrlBalanceChange(QSlider* sender) {
    // Any bar other than the preamp balance is treated as the amp balance.
    const TSetting setting = sender == ctrlPreampBalance ? BalancePreampSetting : BalanceAmpSetting;
    if (!Blocked()) {
        TZoneSettings* zs = Settings();
        zs->SetIntegerSetting(setting, sender->value());
        zs->SendSetting(setting);
    }
    ShowSetting(setting);
}

void TfrmSetup::ctrlSourceGainChange(int index) {
    const TSetting setting = static_cast<TSetting>(SourceGainSetting1 + index);
    if (!Blocked()) {
        // Source gains are written to the amplifier settings rather than the zone's settings and
        // sent from there.
        AmpSettings->SetSourceGain(kGainSources[index], -ctrlSourceGain[index]->value());
        AmpSettings->SendSetting(setting);
    }
    ShowSetting(setting);
}

void TfrmSetup::optFeaturesClick() {
    if (!Blocked()) {
        // One command carries both flags: setting both and sending one is enough.
        TZoneSettings* zs = Settings();
        zs->SetBooleanSetting(PreampDrivesAmpOnSetting, AmpOnDriveIndex() == 1);
        zs->SetBooleanSetting(LoudnessSetting, optLoudness->isChecked());
        zs->SendSetting(LoudnessSetting);
    }
    ShowSetting(PreampDrivesAmpOnSetting);
    ShowSetting(LoudnessSetting);
}

void TfrmSetup::optSettingsLockedClick() {
    // The click has already flipped the check box, so wanted is the state the user asked for;
    // nothing is asked when it already matches the model.
    TZoneSettings* zs = Settings();
    const bool wanted = optSettingsLocked->isChecked();
    if (!Blocked() && wanted != zs->GetLocked()) {
        if (wanted) {
            const unsigned answer = platform::ShowMessageBox(
                QStringLiteral("Are you sure you want to lock the settings on this amplifier?\n\n"
                               "A numeric code is required to unlock again."),
                QStringLiteral("Lock settings"), platform::MsgIcon::Question, platform::MB_YESNO);
            if (answer == platform::MB_YES) {
                // Settings() is called again after the modal dialog, so the change goes to the
                // zone selected when the user answers.
                zs = Settings();
                zs->SetLocked(true);
                zs->SendSetting(LockedSetting);
            }
        } else {
            QString text;
            if (platform::InputQuery(QStringLiteral("Unlock settings"),
                                     QStringLiteral("Enter the numeric code to unlock the settings:"),
                                     text)) {
                // Only a number 0..9999 is a code; anything else is refused like
                // Cancel rather than sent as some other code.
                const QString t = text.trimmed();
                bool digits = !t.isEmpty();
                for (QChar c : t)
                    digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
                bool ok = false;
                const int code = digits ? t.toInt(&ok) : -1;
                if (ok && code >= 0 && code <= 9999) {
                    // The code is stored as four decimal digits, thousands first: 1234 gives
                    // {1,2,3,4}, 7 gives {0,0,0,7}.
                    LockCode = {uint8_t(code / 1000), uint8_t(code / 100 % 10), uint8_t(code / 10 % 10),
                                uint8_t(code % 10)};
                    zs = Settings();
                    zs->SetLocked(false);
                    zs->SendSetting(LockedSetting);
                }
            }
        }
    }
    // The check box always ends showing the model's state.
    ShowSetting(LockedSetting);
}

// ---------------------------------------------------------------------------
// Linking

void TfrmSetup::FillPopup(const QList<int>& zones, bool link) {
    // Every call rebuilds the popup from scratch: the old entries are cleared and a new grid
    // widget is handed to a QWidgetAction.
    PopupZoneList->clear();
    mPopupItems.clear();
    // The zones in columns of 16, like the menu breaks of a long zone list.
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (int i = 0; i < zones.size(); ++i) {
        const int zone = zones[i];
        auto* item = new QAction(QString::number(zone), grid);
        item->setData(zone);
        // The popup is hidden before linking or unlinking runs.
        connect(item, &QAction::triggered, this, [this, zone, link] {
            PopupZoneList->hide();
            Guarded([&] { link ? ZoneLinkClick(zone) : ZoneUnlinkClick(zone); });
        });
        auto* button = new QToolButton(grid);
        button->setDefaultAction(item);
        button->setAutoRaise(true);
        button->setMinimumWidth(34);
        // Zones fill columns of 16 top to bottom: item 20 goes to row 4, column 1, so 96 zones
        // take six columns.
        layout->addWidget(button, i % 16, i / 16);
        mPopupItems.append(item);
    }
    auto* action = new QWidgetAction(PopupZoneList);
    action->setDefaultWidget(grid);
    PopupZoneList->addAction(action);
}

void TfrmSetup::btnLinkZoneClick() {
    QList<int> zones;
    // All 96 zones are offered, the selected one included; ZoneLinkClick ignores a click on it.
    for (int z = 0; z < 96; ++z)
        zones.append(z);
    FillPopup(zones, true);
    PopupZoneList->popup(QCursor::pos());
}

void TfrmSetup::btnUnlinkZoneClick() {
    QList<int> zones;
    // Only the current group's members are listed; with none, the popup is filled but not shown.
    if (const TZoneGroup* g = CurrentGroup())
        for (int z = 0; z < 96; ++z)
            if (g->mZones.Contains(z)) zones.append(z);
    FillPopup(zones, false);
    if (!zones.isEmpty()) PopupZoneList->popup(QCursor::pos());
}

void TfrmSetup::ZoneLinkClick(int zone) {
    if (Blocked()) return;
    const int selected = Zone();
    TZoneGroup* g = CurrentGroup();
    if (zone == selected || !g) return;
    // A group with no zones becomes a new link: the selected zone joins first, with source linking
    // on and volume and standby taken from the check boxes.
    if (g->ZoneCount() == 0) {
        g->AddZone(selected);
        g->SetLinkSource(true);
        g->SetLinkVolume(optLinkVol->isChecked());
        g->SetLinkStandby(optLinkStdby->isChecked());
    }
    g->AddZone(zone);
    SendGroupSettings();
}

void TfrmSetup::ZoneUnlinkClick(int zone) {
    if (Blocked()) return;
    TZoneGroup* g = CurrentGroup();
    if (!g) return;
    g->RemoveZone(zone);
    TZoneSettings* zs = Settings();
    // The user set the zone's membership: it is a value to send even when
    // no link report has come from the amplifier yet.
    zs->NotifySetting(ZoneLinkSetting);
    zs->SendSetting(ZoneLinkSetting);
}

void TfrmSetup::ZoneLinkOptionsChange() {
    // Options are written and sent only for a group that has zones; the check boxes are then
    // redrawn from the group.
    if (!Blocked()) {
        TZoneGroup* g = CurrentGroup();
        if (g && g->ZoneCount() > 0) {
            g->SetLinkVolume(optLinkVol->isChecked());
            g->SetLinkStandby(optLinkStdby->isChecked());
            SendGroupSettings();
        }
    }
    ShowZoneLinking();
}

// Marks and sends the link membership, then sends the settings the group links, so the linked
// zones can follow the current zone. The group is looked up again without the fallback used by
// CurrentGroup, and with none only the link and source are sent.
void TfrmSetup::SendGroupSettings() {
    TZoneSettings* zs = Settings();
    zs->NotifySetting(ZoneLinkSetting);
    zs->SendSetting(ZoneLinkSetting);
    zs->SendSetting(SourceSetting);
    const TZoneGroup* g = AmpSettings->FindZoneGroup(Zone());
    if (!g) return;
    if (g->mLinkSource) zs->SendSetting(SourceSetting);
    if (g->mLinkVolume)
        for (TSetting s :
             {IndependentSetting, VolumeAmpSetting, VolumePreampSetting, MuteAmpSetting, MutePreampSetting})
            zs->SendSetting(s);
    if (g->mLinkStandby)
        for (TSetting s : {StandbyOnAmpSetting, StandbyOnPreampSetting})
            zs->SendSetting(s);
}

// ---------------------------------------------------------------------------

void InstallZoneSetup() {
    // The hook toggles the window: a hidden one is moved to the given point and shown, a visible
    // one is hidden.
    TAmpCtrlMainForm::Hooks().ShowZoneSetup = [](TAmpCtrlMainForm* owner, QPoint at) {
        Guarded([&] {
            TfrmSetup* w = TfrmSetup::ForOwner(owner, true);
            if (!w) return;
            if (w->isHidden()) {
                w->move(at);
                w->show();
            } else {
                w->hide();
            }
        });
    };
}

} // namespace zcs
