// The Settings page of the router manager's main window: the router's
// settings object read into the page, and the page written back to the
// router it was read from.
#include "platform/MessageBox.h"
#include "routermanager/Ethernet232RoutingFrm.h"
#include "routermanager/Q9Defs.h"
#include "routermanager/Q9ManagerFrm.h"
#include "routermanager/ui_Q9ManagerFrm.h"

#include <QTimer>

using namespace q9;

// Only a switch to the Settings tab made by the user with a router connected reads the router; a
// switch made by the program, or to any other page, leaves the page as it is.
void TfrmQ9Manager::PageControlChange(int index) {
    if (mChangingPage || ui->PageControl->widget(index) != ui->tabSettings) return;
    if (!GetConnected()) return;
    ReadSettingsPage();
}

// If the device information cannot be read, nothing changes. Otherwise the firmware's major
// version decides: 1.x disables the routing button and shows the defaults, while 2.x or higher
// enables it and asks for the settings object.
void TfrmQ9Manager::ReadSettingsPage() {
    if (!FetchDeviceInfo()) return;
    const uint8_t major = mDecoder.FirmwareVerMajor();
    ui->btnEthernet232Routing->setEnabled(major > 1);
    if (major < 2) {
        // No settings to read: another router's values make way for the
        // defaults the text names.
        if (mSettingsConnection != 0) ShowDefaultSettings();
        ShowStatus(QStringLiteral("Settings are unavailable. Showing default settings only."));
    } else {
        RequestSettings();
    }
}

// Clearing mSettingsConnection makes btnSettingsUpdateClick skip its same-router check, since
// these values came from no router.
void TfrmQ9Manager::ShowDefaultSettings() {
    ui->optGetInternetTime->setChecked(true);
    ui->txtSNTPServer->setText(QString::fromLatin1(kDefaultTimeServer));
    ui->optDHCP->setChecked(true);
    ui->txtIPAddress->setText(QStringLiteral("192.168.0.2"));
    ui->txtSubnetMask->setText(QStringLiteral("255.255.255.0"));
    ui->txtDefaultRouter->setText(QStringLiteral("192.168.0.1"));
    ui->txtDNS->setText(QStringLiteral("192.168.0.1"));
    RoutingRecords = DefaultRoutingRecords();
    mSettingsConnection = 0;
}

// ProcessSettings stops the timer when the object arrives; without it, TimerSettingsDownloadTimer
// reports a time-out. Without a link the request is not sent, but the timer still runs and ends in
// that time-out.
void TfrmQ9Manager::RequestSettings() {
    mDecoder.SetCommsCommand(q9::DownloadSettings_status);
    if (mBusComms) mBusComms->SendRaw(BuildDownloadRequest(kSettingsObjectID));
    TimerSettingsDownload->start();
}

void TfrmQ9Manager::TimerSettingsDownloadTimer() {
    TimerSettingsDownload->stop();
    const TTPCommsCommand state = mDecoder.CommsCommand();
    // Only an exchange still in a settings state is cut off, so one started meanwhile by another
    // action keeps running.
    if (state == q9::DownloadSettings_status || state == q9::DownloadSettings_header ||
        state == q9::DownloadSettings_data) {
        mDecoder.SetCommsCommand(q9::NoCommsCommand);
        if (mBusComms) mBusComms->FlushRawData(); // a partial object must not prefix the next answer
    }
    ShowStatus(QStringLiteral("Timeout fetching settings. Showing default settings only."));
}

// Fills the page from a settings object and marks it as read from the current connection.
void TfrmQ9Manager::ProcessSettings(const QByteArray& object) {
    TimerSettingsDownload->stop();
    const auto settings = ParseSettingsObject(object);
    if (!settings) { // too short to hold its addresses
        ShowStatus(QStringLiteral("Error downloading settings"));
        return;
    }
    // An empty time-server name means no internet time; the old server text then stays in its
    // field.
    ui->optGetInternetTime->setChecked(!settings->TimeServer.isEmpty());
    if (ui->optGetInternetTime->isChecked()) ui->txtSNTPServer->setText(settings->TimeServer);
    ui->optStaticIP->setChecked(true);
    const std::pair<const TIPAddress*, QLineEdit*> fields[] = {
        {&settings->IPAddress, ui->txtIPAddress},
        {&settings->SubnetMask, ui->txtSubnetMask},
        {&settings->DNSServer, ui->txtDNS},
        {&settings->DefaultRouter, ui->txtDefaultRouter},
    };
    for (const auto& [address, field] : fields) {
        const QString text = IPAddressText(*address);
        if (text == QLatin1String("0.0.0.0"))
            ui->optDHCP->setChecked(true);
        else
            field->setText(text);
    }
    // Routing records are replaced only when the object carries them.
    if (settings->HasRouting) RoutingRecords = settings->Routing;
    mSettingsConnection = RouterConnection();
}

// The address fields and their labels can be edited only while static IP is chosen.
void TfrmQ9Manager::optIPClick() {
    const bool isStatic = ui->optStaticIP->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->txtIPAddress, ui->txtSubnetMask, ui->txtDNS,
                                                      ui->txtDefaultRouter, ui->lblIPAddress,
                                                      ui->lblSubnetMask, ui->lblDNS, ui->lblDefaultRouter})
        w->setEnabled(isStatic);
}

void TfrmQ9Manager::optGetInternetTimeClick() {
    const bool on = ui->optGetInternetTime->isChecked();
    ui->txtSNTPServer->setEnabled(on);
    ui->lblTimeServer->setEnabled(on);
}

void TfrmQ9Manager::btnEthernet232RoutingClick() {
    mRoutingDialog->exec();
}

void TfrmQ9Manager::btnSettingsUpdateClick() {
    if (!RequireConnection()) return;
    // Values read from one router are written to that router only.
    if (mSettingsConnection != 0 && mSettingsConnection != RouterConnection()) {
        platform::ShowMessageBox(
            QStringLiteral(
                "These settings were read from a Q9 that was disconnected or replaced since: nothing "
                "was sent.\r\n\r\nThe settings of the Q9 now connected are read; check them and "
                "press Update again."),
            QStringLiteral("Settings update"), platform::MsgIcon::Warning);
        // Reading the new router's settings at once replaces the page's stale values before the
        // user tries again.
        ReadSettingsPage();
        return;
    }
    // Taken before the form is read: StillConnectedTo later checks that the router did not change
    // while a message box was open.
    const quint64 connection = RouterConnection();
    TQ9Settings s;
    // An empty name, which turns internet time off, is how ProcessSettings reads it back.
    s.TimeServer = ui->optGetInternetTime->isChecked() ? ui->txtSNTPServer->text() : QString();
    // The router holds the name in one byte per character: a character the
    // code page lacks would be sent as a wrong byte or cut the name short.
    if (!EncodeTimeServer(s.TimeServer)) {
        platform::ShowMessageBox(
            QStringLiteral("Invalid time server name: the Q9 can store only Western European "
                           "(Windows-1252) characters."),
            QStringLiteral("Error"), platform::MsgIcon::Warning);
        return;
    }
    // With DHCP chosen, the address fields are neither read nor checked.
    if (ui->optStaticIP->isChecked()) {
        const std::pair<TIPAddress*, QLineEdit*> fields[] = {
            {&s.IPAddress, ui->txtIPAddress},
            {&s.SubnetMask, ui->txtSubnetMask},
            {&s.DNSServer, ui->txtDNS},
            {&s.DefaultRouter, ui->txtDefaultRouter},
        };
        for (const auto& [address, field] : fields) {
            const auto parsed = ParseIPAddress(field->text());
            // 0.0.0.0 would read back as DHCP, so a static setting cannot use it.
            if (!parsed || *parsed == TIPAddress{}) {
                platform::ShowMessageBox(QStringLiteral("Invalid IP-address"), QStringLiteral("Error"),
                                         platform::MsgIcon::Warning);
                return;
            }
            *address = *parsed;
        }
    }
    s.Routing = RoutingRecords;
    if (!StillConnectedTo(connection, QStringLiteral("the settings"), QStringLiteral("Settings update")))
        return;
    // The result is read from CommsStatus; `end` only chooses the wording when that status is not
    // success.
    const TUploadEnd end = UploadObject(kSettingsObjectID, kSettingsObjectType, BuildSettingsObject(s));
    if (mDecoder.CommsStatus() != Comm_Success) {
        // Without an answer the settings may well have arrived (a router
        // restarts on new settings): not called failed.
        platform::ShowMessageBox(
            end == TUploadEnd::NoAnswer
                ? QStringLiteral(
                      "The Q9 did not answer the settings update: it may have taken the settings and "
                      "be restarting.\r\n\r\nIf it does, disconnect and re-connect the USB cable, "
                      "then open the Settings page to see what it holds.")
                : QStringLiteral("Settings update failed"),
            QStringLiteral("Settings update"), platform::MsgIcon::Warning);
        return;
    }
    // Firmware below 2 takes the settings but does not restart by itself, so the link keeps the
    // router.
    if (mDecoder.FirmwareVerMajor() < 2) {
        platform::ShowMessageBox(
            QStringLiteral("Settings updated.\r\n\r\nThe Q9 must be restarted for changes to take effect."),
            QStringLiteral("Settings update"), platform::MsgIcon::Information);
        return;
    }
    // The link lets go of the router before the box is shown, so the window already shows it
    // disconnected while the box is open.
    RouterRestarting();
    platform::ShowMessageBox(
        QStringLiteral(
            "Settings updated. Restarting Q9...\r\n\r\nPlease disconnect and re-connect the USB cable."),
        QStringLiteral("Settings update"), platform::MsgIcon::Information);
}
