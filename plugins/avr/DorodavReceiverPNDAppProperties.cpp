/*
 * Builds the receiver controls below the tuner frame's own rows and moves values between them and
 * a TDorodavReceiverPNDApplet. ShowProperties fills the controls while mUpdating is raised, so
 * SetSetting and the handlers' guards ignore anything the filling sets off. The user-driven
 * handlers then each write one setting back to the applet. A change of receiver type is the one
 * edit that refills the whole frame, because the zone list and whether the port device can be
 * changed depend on the model. The display check boxes have no handlers of their own and write
 * named applet properties through SetSetting.
 */
#include "plugins/avr/DorodavReceiverPNDAppProperties.h"

#include "platform/MessageBox.h"
#include "plugins/avr/DorodavReceiverAppProperties.h"
#include "plugins/avr/DorodavReceiverApplets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>

using namespace receiverediting;

TFrameDorodavReceiverPNDAppProperties::TFrameDorodavReceiverPNDAppProperties(QWidget* Parent)
    : TFrameTunerPNDAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameDorodavReceiverPNDAppProperties"));
    // Sets the object name and, only when a hint is given, the tooltip, so the labels get no
    // tooltip.
    const auto named = [](QWidget* w, const char* name, const char* hint = nullptr) {
        w->setObjectName(QString::fromLatin1(name));
        if (hint) w->setToolTip(QString::fromLatin1(hint));
    };
    QWidget* box = GroupBoxProperties;
    Label30 = new QLabel(QStringLiteral("Receiver type"), box);
    named(Label30, "Label30");
    cmbReceiverFamily = new QComboBox(box);
    named(cmbReceiverFamily, "cmbReceiverFamily", "Receiver family selection");
    cmbReceiverFamily->setMaxVisibleItems(16);
    Label40 = new QLabel(QStringLiteral("-"), box);
    named(Label40, "Label40");
    cmbReceiverType = new QComboBox(box);
    named(cmbReceiverType, "cmbReceiverType", "Receiver type selection");
    cmbReceiverType->setMaxVisibleItems(16);
    lblZone = new QLabel(QStringLiteral("Zone"), box);
    named(lblZone, "lblZone");
    cmbZone = new QComboBox(box);
    named(cmbZone, "cmbZone", "Zone to control (main zone is zone 1)");
    lblUniversalPort = new QLabel(QStringLiteral("Universal port"), box);
    named(lblUniversalPort, "lblUniversalPort");
    cmbPortDevice = new QComboBox(box);
    named(cmbPortDevice, "cmbPortDevice", "Type of device connected to the universal port");
    optShowSource = new QCheckBox(QStringLiteral("Show source"), box);
    named(optShowSource, "optShowSource", "Show the selected source name in the applet.");
    optShowProgressbar = new QCheckBox(QStringLiteral("Show progress bar"), box);
    named(optShowProgressbar, "optShowProgressbar", "Show progressbar when track playback information is available.");
    optShowVolumebar = new QCheckBox(QStringLiteral("Show volume bar"), box);
    named(optShowVolumebar, "optShowVolumebar", "Show receiver volume");
    optEnableTavexCtrl = new QCheckBox(QStringLiteral("Tavex control"), box);
    named(optEnableTavexCtrl, "optEnableTavexCtrl",
          "Enables Tavex control via the standby, +Vol, -Vol and mute buttons. The volume bar will also be the Tavex "
          "volume.");
    Label1 = new QLabel(QStringLiteral("Up/down keys"), box);
    named(Label1, "Label1");
    cmbUpDownKeys = new QComboBox(box);
    named(cmbUpDownKeys, "cmbUpDownKeys", "Function of the up and down keys");
    // The item order fixes the stored value: the item index plus one is the TUpDownKeys value that
    // cmbUpDownKeysClick writes and ShowProperties reads back.
    cmbUpDownKeys->addItems({QStringLiteral("Source up/down"), QStringLiteral("Tune up/down"),
                             QStringLiteral("Preset up/down"), QStringLiteral("DAB preset up/down")});
    Label2 = new QLabel(QStringLiteral("Long press"), box);
    named(Label2, "Label2");
    cmbUpDownKeysLong = new QComboBox(box);
    named(cmbUpDownKeysLong, "cmbUpDownKeysLong", "Function of the up and down keys on a long key press");
    // Here the item index is the stored value itself, so '(none)' is 0 and each function has the
    // same value in both lists, e.g. Tune up/down is 2 in each.
    cmbUpDownKeysLong->addItems({QStringLiteral("(none)"), QStringLiteral("Source up/down"),
                                 QStringLiteral("Tune up/down"), QStringLiteral("Preset up/down"),
                                 QStringLiteral("DAB preset up/down")});
    // The new rows start below whatever the base frame already placed in the grid. Each label goes
    // in column 0 with its control across columns 1 to 2, and the check boxes span all three
    // columns. Without a grid layout the widgets stay unplaced.
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) {
        int row = grid->rowCount();
        grid->addWidget(Label30, row, 0);
        auto* types = new QHBoxLayout;
        types->addWidget(cmbReceiverFamily);
        types->addWidget(Label40);
        types->addWidget(cmbReceiverType);
        grid->addLayout(types, row++, 1, 1, 2);
        grid->addWidget(lblZone, row, 0);
        grid->addWidget(cmbZone, row++, 1, 1, 2);
        grid->addWidget(lblUniversalPort, row, 0);
        grid->addWidget(cmbPortDevice, row++, 1, 1, 2);
        for (QCheckBox* check : {optShowSource, optShowProgressbar, optShowVolumebar, optEnableTavexCtrl})
            grid->addWidget(check, row++, 0, 1, 3);
        grid->addWidget(Label1, row, 0);
        grid->addWidget(cmbUpDownKeys, row++, 1, 1, 2);
        grid->addWidget(Label2, row, 0);
        grid->addWidget(cmbUpDownKeysLong, row++, 1, 1, 2);
    }
    using F = TFrameDorodavReceiverPNDAppProperties;
    // activated and clicked are emitted only for user interaction, so setting these controls in
    // code does not reach the handlers.
    connect(cmbReceiverFamily, &QComboBox::activated, this, platform::Guard(this, &F::cmbReceiverFamilyChange));
    connect(cmbReceiverType, &QComboBox::activated, this, platform::Guard(this, &F::cmbReceiverTypeChange));
    connect(cmbZone, &QComboBox::activated, this, platform::Guard(this, &F::cmbZoneChange));
    connect(cmbPortDevice, &QComboBox::activated, this, platform::Guard(this, &F::cmbPortDeviceChange));
    connect(cmbUpDownKeys, &QComboBox::activated, this, platform::Guard(this, &F::cmbUpDownKeysClick));
    connect(cmbUpDownKeysLong, &QComboBox::activated, this, platform::Guard(this, &F::cmbUpDownKeysLongClick));
    connect(optEnableTavexCtrl, &QCheckBox::clicked, this, platform::Guard(this, &F::optEnableTavexCtrlClick));
    // Each display check writes its applet property by name through SetSetting, which does nothing
    // while ShowProperties is filling the frame.
    connect(optShowSource, &QCheckBox::clicked, this,
            platform::Guard([this](bool Checked) { SetSetting("DisplaySource", Checked); }));
    connect(optShowProgressbar, &QCheckBox::clicked, this,
            platform::Guard([this](bool Checked) { SetSetting("DisplayProgressbar", Checked); }));
    connect(optShowVolumebar, &QCheckBox::clicked, this,
            platform::Guard([this](bool Checked) { SetSetting("DisplayVolume", Checked); }));
}

// No applet gives null, which the callers treat as nothing to edit. An applet of another class
// raises EConvertError instead of returning null.
TDorodavReceiverPNDApplet* TFrameDorodavReceiverPNDAppProperties::GetReceiverApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    if (auto* receiver = qobject_cast<TDorodavReceiverPNDApplet*>(applet)) return receiver;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TDorodavReceiverPNDApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

// Writes through the Qt property system by name, so Property has to be a property the applet
// declares for the value to reach its setter.
void TFrameDorodavReceiverPNDAppProperties::SetSetting(const char* Property, const QVariant& Value) {
    if (mUpdating) return;
    if (TDorodavReceiverPNDApplet* applet = GetReceiverApplet()) applet->setProperty(Property, Value);
}

void TFrameDorodavReceiverPNDAppProperties::ShowProperties() {
    // Raised for the whole call, including the base's fill and a nested call from
    // cmbReceiverTypeChange. It is restored on every exit, including the early return and an
    // exception.
    QScopedValueRollback updating(mUpdating, mUpdating + 1);
    TFrameTunerPNDAppProperties::ShowProperties();
    TDorodavReceiverPNDApplet* applet = GetReceiverApplet();
    if (!applet) return;
    const int type = applet->GetReceiverType();
    ShowReceiverType(cmbReceiverFamily, cmbReceiverType, type);
    QStringList ports;
    // The port list is built from the name table in ordinal order, from none to DAB Tuner.
    for (const char* name : DorodavReceiverPortDeviceNames) ports << QString::fromLatin1(name);
    ShowNamed(cmbPortDevice, ports, applet->GetPortDevice());
    // Models without a universal port still show the port device but cannot change it. Only
    // ordinals 85 to 128 have a port.
    const bool withPort = DorodavReceiversWithPort.Contains(type);
    cmbPortDevice->setEnabled(withPort);
    lblUniversalPort->setEnabled(withPort);
    ShowZones(cmbZone, applet->GetAvailableZones(), applet->GetZone());
    // Blocks these controls' signals while their state is set below. The blockers are released
    // when the function returns.
    const QSignalBlocker q1(optShowSource), q2(optShowProgressbar), q3(optShowVolumebar), q4(optEnableTavexCtrl),
        q5(cmbUpDownKeys), q6(cmbUpDownKeysLong);
    optShowSource->setChecked(applet->GetDisplaySource());
    optShowProgressbar->setChecked(applet->GetDisplayProgressbar());
    optShowVolumebar->setChecked(applet->GetDisplayVolume());
    optEnableTavexCtrl->setChecked(applet->GetEnableTavexControl());
    // While Tavex control is on, the volume bar check is locked, the same rule
    // optEnableTavexCtrlClick applies on a click.
    optShowVolumebar->setEnabled(!applet->GetEnableTavexControl());
    // Outside the lists: no selection.
    const int keys = int(applet->GetUpDownKeys()) - 1;
    // The stored value is one above the item index. Value 1 selects item 0, and value 0 or any
    // value above 4 leaves nothing selected.
    cmbUpDownKeys->setCurrentIndex(keys >= 0 && keys < cmbUpDownKeys->count() ? keys : -1);
    const int longKeys = int(applet->GetUpDownKeysLong());
    // The long-press value is the item index itself: 0 shows '(none)', 4 shows DAB preset up/down,
    // and 5 or more shows nothing.
    cmbUpDownKeysLong->setCurrentIndex(longKeys < cmbUpDownKeysLong->count() ? longKeys : -1);
}

// Only refills the type list for the chosen family. Nothing is written to the applet until a type
// is picked.
void TFrameDorodavReceiverPNDAppProperties::cmbReceiverFamilyChange() {
    if (cmbReceiverFamily->currentIndex() >= 0) FillReceiverType(cmbReceiverFamily, cmbReceiverType);
}

void TFrameDorodavReceiverPNDAppProperties::cmbReceiverTypeChange() {
    TDorodavReceiverPNDApplet* applet = GetReceiverApplet();
    if (mUpdating || !applet || cmbReceiverType->currentIndex() < 0) return;
    applet->SetReceiverType(uint8_t(SelectedData(cmbReceiverType)));
    // Refills the frame so that the zone list, the port device's enabled state and the rest follow
    // the new model.
    ShowProperties();
}

void TFrameDorodavReceiverPNDAppProperties::cmbZoneChange() {
    // The value written is the item's text read as an integer, e.g. '2' gives zone 2.
    if (cmbZone->currentIndex() >= 0) SetSetting("Zone", cmbZone->currentText().toInt());
}

void TFrameDorodavReceiverPNDAppProperties::cmbPortDeviceChange() {
    if (cmbPortDevice->currentIndex() >= 0) SetSetting("PortDevice", SelectedData(cmbPortDevice));
}

void TFrameDorodavReceiverPNDAppProperties::cmbUpDownKeysClick() {
    TDorodavReceiverPNDApplet* applet = GetReceiverApplet();
    if (mUpdating || !applet || cmbUpDownKeys->currentIndex() < 0) return;
    // Item index plus one, e.g. Preset up/down at index 2 is stored as 3.
    applet->SetUpDownKeys(TDorodavReceiverPNDApplet::TUpDownKeys(cmbUpDownKeys->currentIndex() + 1));
}

void TFrameDorodavReceiverPNDAppProperties::cmbUpDownKeysLongClick() {
    TDorodavReceiverPNDApplet* applet = GetReceiverApplet();
    if (mUpdating || !applet || cmbUpDownKeysLong->currentIndex() < 0) return;
    // The index is stored unchanged, e.g. '(none)' at index 0 is stored as 0.
    applet->SetUpDownKeysLong(TDorodavReceiverPNDApplet::TUpDownKeys(cmbUpDownKeysLong->currentIndex()));
}

void TFrameDorodavReceiverPNDAppProperties::optEnableTavexCtrlClick(bool Checked) {
    SetSetting("EnableTavexControl", Checked);
    // Matches the lock ShowProperties applies, since the tooltip says the volume bar then shows
    // the Tavex volume.
    optShowVolumebar->setEnabled(!Checked);
}
