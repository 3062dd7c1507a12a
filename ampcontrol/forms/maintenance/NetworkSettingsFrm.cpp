/*
 * Edits the network settings of one digital amplifier chosen by serial number. Picking a unit
 * shows its stored settings at once, or requests them and shows them when UnitSettingChanged hears
 * the reply; it also shows the unit's MAC address from the amplifier list. optIPAddressSourceClick
 * decides which fields are editable from the radio buttons and the KNX choice. OK validates the
 * fields, copies them over the unit's current settings and sends them, but only while mRead still
 * reports the connection recorded when the window opened.
 */
#include "ampcontrol/forms/maintenance/NetworkSettingsFrm.h"

#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zcs {

using namespace zcsmaint;

namespace {
// Characters a network name may not contain; btnOKClick checks the name against each one and lists
// them all in its warning.
const QString ForbiddenNameChars = QStringLiteral("_\\/:*?\";|+");
}

TfrmNetworkSettings::TfrmNetworkSettings(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Network Settings"));

    cmbUnit = new QComboBox(this);
    cmbUnit->setToolTip(QStringLiteral("Unit selection"));
    txtHostName = new QLineEdit(this);
    txtMACAddress = new QLineEdit(this);
    txtMACAddress->setReadOnly(true);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Unit ID"), cmbUnit);
    top->addRow(QStringLiteral("Network name"), txtHostName);
    top->addRow(QStringLiteral("MAC address:"), txtMACAddress);

    auto* grpIP = new QGroupBox(QStringLiteral("IP Addresses"), this);
    optDHCP = new QRadioButton(QStringLiteral("DHCP"), grpIP);
    optStaticIP = new QRadioButton(QStringLiteral("Static"), grpIP);
    optDHCP->setChecked(true);
    txtIPAddress = new QLineEdit(grpIP);
    txtSubnetMask = new QLineEdit(grpIP);
    txtDNS = new QLineEdit(grpIP);
    txtDefaultRouter = new QLineEdit(grpIP);
    auto* ipLayout = new QFormLayout(grpIP);
    auto* radios = new QHBoxLayout;
    radios->addWidget(optDHCP);
    radios->addWidget(optStaticIP);
    ipLayout->addRow(radios);
    ipLayout->addRow(QStringLiteral("IP address:"), txtIPAddress);
    ipLayout->addRow(QStringLiteral("Subnet mask:"), txtSubnetMask);
    ipLayout->addRow(QStringLiteral("DNS server:"), txtDNS);
    ipLayout->addRow(QStringLiteral("Default router:"), txtDefaultRouter);

    auto* grpTime = new QGroupBox(QStringLiteral("Internet Time"), this);
    optGetInternetTime = new QCheckBox(QStringLiteral("Synchronize with an Internet time server"), grpTime);
    txtTimeServerName = new QLineEdit(grpTime);
    LinkLabelTimeServer = new QLabel(
        QStringLiteral("See <a href=\"https://www.ntppool.org/en/use.html\">the NTP pool project</a> for "
                       "alternative time servers. The PC's time-zone settings are used to convert Internet "
                       "time to local time."),
        grpTime);
    LinkLabelTimeServer->setWordWrap(true);
    LinkLabelTimeServer->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(LinkLabelTimeServer, &QLabel::linkActivated, this,
            platform::Guard([](const QString& link) { QDesktopServices::openUrl(QUrl(link)); }));
    auto* timeLayout = new QFormLayout(grpTime);
    timeLayout->addRow(optGetInternetTime);
    timeLayout->addRow(QStringLiteral("Time server"), txtTimeServerName);
    timeLayout->addRow(LinkLabelTimeServer);

    auto* grpKNX = new QGroupBox(QStringLiteral("KNX"), this);
    // Index 0 disables KNX, indexes 1..2 are the 771 interface for amps 1..2, and indexes 3..10
    // the 772 for amps 1..8. The index itself is stored as KNXInterfaceType, so reordering these
    // items changes what is sent.
    cmbKNXInterfaceType = new QComboBox(grpKNX);
    cmbKNXInterfaceType->addItem(QStringLiteral("(Disabled)"));
    for (int amp = 1; amp <= 2; ++amp)
        cmbKNXInterfaceType->addItem(QStringLiteral("Weinzierl KNX IP BAOS 771 / amp %1").arg(amp));
    for (int amp = 1; amp <= 8; ++amp)
        cmbKNXInterfaceType->addItem(QStringLiteral("Weinzierl KNX IP BAOS 772 / amp %1").arg(amp));
    txtKNXIPAddress = new QLineEdit(grpKNX);
    lblKNXIPAddress = new QLabel(QStringLiteral("Interface IP address:"), grpKNX);
    auto* knxLayout = new QFormLayout(grpKNX);
    knxLayout->addRow(QStringLiteral("Interface type:"), cmbKNXInterfaceType);
    knxLayout->addRow(lblKNXIPAddress, txtKNXIPAddress);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grpIP);
    layout->addWidget(grpTime);
    layout->addWidget(grpKNX);
    layout->addLayout(buttons);

    // The initial fill happens before the signals are connected, so the first unit is shown by one
    // explicit cmbUnitChange; optIPAddressSourceClick sets the read-only state for the default
    // DHCP choice.
    ++Updating;
    FillUnitList(cmbUnit, IsDigitalAmp);
    cmbKNXInterfaceType->setCurrentIndex(0);
    optIPAddressSourceClick();
    if (cmbUnit->count() > 0) {
        cmbUnit->setCurrentIndex(0);
        cmbUnitChange();
    }
    --Updating;

    connect(cmbUnit, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmNetworkSettings::cmbUnitChange));
    connect(optDHCP, &QRadioButton::clicked, this,
            platform::Guard(this, &TfrmNetworkSettings::optIPAddressSourceClick));
    connect(optStaticIP, &QRadioButton::clicked, this,
            platform::Guard(this, &TfrmNetworkSettings::optIPAddressSourceClick));
    connect(cmbKNXInterfaceType, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmNetworkSettings::optIPAddressSourceClick));
    connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &TfrmNetworkSettings::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, platform::Guard(this, &QDialog::reject));
    // Records the current connection once the window is built; btnOKClick checks against it before
    // sending.
    mRead.Read();
    if (AmpSettings)
        connect(AmpSettings, &TTavexAmpSettings::UnitSettingChange, this,
                platform::Guard(this, &TfrmNetworkSettings::UnitSettingChanged));
}

TfrmNetworkSettings::~TfrmNetworkSettings() = default;

bool TfrmNetworkSettings::IsValidIPAddress(const QString& text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) return false;
    for (const QString& p : parts) {
        // Up to three digits are allowed per part, so 010 is accepted and read as 10.
        if (p.isEmpty() || p.size() > 3) return false;
        // The digit check rejects signs such as -0 or +1, which toInt would read as numbers in
        // range.
        for (QChar c : p)
            if (c < u'0' || c > u'9') return false;
        if (p.toInt() > 255) return false;
    }
    return true;
}

void TfrmNetworkSettings::cmbUnitChange() {
    const int unit = SelectedUnitID(cmbUnit);
    if (unit >= 0 && AmpSettings) {
        TUnitSettings* u = AmpSettings->GetUnitSettings(quint16(unit));
        // Settings already read are shown at once; otherwise the reply reaches UnitSettingChanged
        // through the UnitSettingChange signal.
        if (u->mAvailableSettings.test(NetworkSetting))
            UnitSettingChanged(NetworkSetting, quint16(unit));
        else
            u->RequestSetting(NetworkSetting);
    }
    QString mac;
    if (const auto* a = unit >= 0 ? FindAmplifier(unit) : nullptr) {
        QStringList bytes;
        // Each byte becomes two upper-case hex digits, joined by dashes; for example, bytes 0, 26
        // and 255 give 00-1A-FF. The field stays empty when the serial number is not in the
        // amplifier list.
        for (uint8_t b : a->mac_address)
            bytes << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        mac = bytes.join(u'-');
    }
    txtMACAddress->setText(mac);
    btnOK->setEnabled(unit >= 0);
}

void TfrmNetworkSettings::UnitSettingChanged(TSetting setting, quint16 unitId) {
    // Replies for other settings, or for a unit that is no longer selected, are ignored, so a late
    // reply cannot overwrite the unit on show.
    if (setting != NetworkSetting || int(unitId) != SelectedUnitID(cmbUnit) || !AmpSettings) return;
    const TUnitSettings* u = AmpSettings->FindUnitSettings(unitId);
    if (!u) return;
    const auto& n = u->mNetworkSettings;
    ++Updating;
    txtHostName->setText(n.HostName);
    txtTimeServerName->setText(n.TimeServerName);
    optStaticIP->setChecked(n.StaticIP);
    optDHCP->setChecked(!n.StaticIP);
    optGetInternetTime->setChecked(n.GetInternetTime);
    txtIPAddress->setText(n.IPAddress);
    txtSubnetMask->setText(n.SubnetMask);
    txtDNS->setText(n.DNS);
    txtDefaultRouter->setText(n.DefaultRouter);
    txtKNXIPAddress->setText(n.KNXIPAddress.isEmpty() ? QStringLiteral("0.0.0.0") : n.KNXIPAddress);
    cmbKNXInterfaceType->setCurrentIndex(
        n.KNXInterfaceType < cmbKNXInterfaceType->count() ? n.KNXInterfaceType : 0);
    // setChecked does not emit clicked, so the editable state is refreshed here by hand.
    optIPAddressSourceClick();
    --Updating;
}

void TfrmNetworkSettings::optIPAddressSourceClick() {
    // With DHCP the address fields stay visible but read-only; the KNX address is enabled only
    // when an interface type other than index 0 is chosen.
    const bool fixed = !optStaticIP->isChecked();
    for (QLineEdit* e : {txtIPAddress, txtSubnetMask, txtDNS, txtDefaultRouter})
        e->setReadOnly(fixed);
    const bool knx = cmbKNXInterfaceType->currentIndex() > 0;
    txtKNXIPAddress->setEnabled(knx);
    lblKNXIPAddress->setEnabled(knx);
}

void TfrmNetworkSettings::btnOKClick() {
    const int unit = SelectedUnitID(cmbUnit);
    if (unit < 0 || !AmpSettings) return;
    const QString name = txtHostName->text();
    // Checks run in this order: name length, forbidden characters, static addresses, KNX address,
    // then the connection. The first failure warns and leaves the window open with nothing sent.
    if (name.size() > 15) {
        platform::ShowMessageBox(QStringLiteral("The network name must be 15 characters or less."),
                                 QStringLiteral("Invalid network name"), platform::MsgIcon::Warning);
        return;
    }
    for (QChar c : ForbiddenNameChars) {
        if (name.contains(c)) {
            QStringList chars;
            for (QChar f : ForbiddenNameChars)
                chars << QString(f);
            platform::ShowMessageBox(
                QStringLiteral("The network name cannot contain the following characters:\n\n") +
                    chars.join(u' '),
                QStringLiteral("Invalid network name"), platform::MsgIcon::Warning);
            return;
        }
    }
    TUnitSettings* u = AmpSettings->GetUnitSettings(quint16(unit));
    // Starts from the unit's current settings, so with DHCP the stored addresses are kept and the
    // address fields are neither checked nor copied.
    TUnitSettings::TNetworkSettings n = u->mNetworkSettings;
    n.HostName = name;
    n.TimeServerName = txtTimeServerName->text();
    n.StaticIP = optStaticIP->isChecked();
    if (n.StaticIP) {
        for (QLineEdit* e : {txtIPAddress, txtSubnetMask, txtDNS, txtDefaultRouter}) {
            if (!IsValidIPAddress(e->text())) {
                platform::ShowMessageBox(QStringLiteral("Invalid IP-address"), QStringLiteral("Error"),
                                         platform::MsgIcon::Warning);
                return;
            }
        }
        n.IPAddress = txtIPAddress->text();
        n.SubnetMask = txtSubnetMask->text();
        n.DNS = txtDNS->text();
        n.DefaultRouter = txtDefaultRouter->text();
    }
    n.GetInternetTime = optGetInternetTime->isChecked();
    if (!IsValidIPAddress(txtKNXIPAddress->text())) {
        platform::ShowMessageBox(QStringLiteral("Invalid KNX-IP-address"), QStringLiteral("Error"),
                                 platform::MsgIcon::Warning);
        return;
    }
    n.KNXIPAddress = txtKNXIPAddress->text();
    n.KNXInterfaceType = uint8_t(cmbKNXInterfaceType->currentIndex());
    if (!mRead.Current()) {
        TellAmplifierGone(windowTitle(), QStringLiteral("Close the window and open it again to read the "
                                                        "amplifier connected now."));
        return;
    }
    // Stores the settings in the unit before sending them; accept then closes the window, which
    // deletes itself on close.
    u->SetNetworkSettings(n);
    u->SendSetting(NetworkSetting);
    accept();
}

} // namespace zcs
