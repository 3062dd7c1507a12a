#include "ampcontrol/forms/maintenance/MediaServersFrm.h"
#include "ampcontrol/forms/maintenance/NetworkSettingsFrm.h"
#include "ampcontrol/forms/maintenance/UserAccountsFrm.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace mainttest;
using zcsmaint::SelectedUnitID;

namespace {

Bytes Text(const char* s) {
    Bytes b;
    for (const char* p = s; *p; ++p)
        b.push_back(uint8_t(*p));
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class UnitWindows : public MaintTest {
protected:
    // A packet from the amplifier to the model, as the main window passes it on.
    void ModelReceives(int cmd, const Bytes& data) {
        AmpSettings->ProcessCommand(uint8_t(cmd), 0xFF, TCommandData(data.begin(), data.end()));
    }
    TUnitSettings* Unit(int id) { return AmpSettings->GetUnitSettings(quint16(id)); }
    // Leaves an edit as the user would, after typing into it.
    static void Type(QLineEdit* e, const QString& text) {
        e->setText(text);
        e->setModified(true);
        emit e->editingFinished();
    }
    // A password must never reach the debug output.
    void ExpectNoTraceOf(const QString& secret) {
        EXPECT_FALSE(trace.empty()) << "the link traced the packets";
        const QString hex = QString::fromLatin1(secret.toUtf8().toHex(',').toUpper());
        for (const QString& t : trace) {
            EXPECT_FALSE(t.contains(secret)) << t.toStdString();
            EXPECT_FALSE(t.contains(hex)) << t.toStdString();
        }
    }
};

// ---------------------------------------------------------------------------
// Network settings

TEST_F(UnitWindows, NetworkSettingsRequestShowCancelAndOk) {
    AddAmp(0x0102, vx_620MV, {0, 1});
    AddAmp(0x0001, vx4860, {2});
    auto* w = new TfrmNetworkSettings;
    QPointer<TfrmNetworkSettings> guard(w);
    EXPECT_EQ(w->cmbUnit->count(), 1);
    EXPECT_EQ(w->txtMACAddress->text(), "00-1A-2B-3C-4D-FE");
    EXPECT_EQ(TakeModelSent(), (std::vector<Packet>{{0x3A, 0xFF, {1, 2, 0x81}},
                                                    {0x3A, 0xFF, {1, 2, 0x82}},
                                                    {0x3A, 0xFF, {1, 2, 0x83}},
                                                    {0x3A, 0xFF, {1, 2, 0x84}}}));
    // The amplifier reports; the window shows.
    ModelReceives(0x3A, Cat({{1, 2, 1}, Text("amp-hall")}));
    ModelReceives(0x3A, Cat({{1, 2, 2}, Text("pool.ntp.org")}));
    ModelReceives(0x3A, {1, 2, 3, 3, 192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1, 192, 168, 1, 254});
    ModelReceives(0x3A, {1, 2, 4, 0, 0, 0, 0, 0});
    EXPECT_EQ(w->txtHostName->text(), "amp-hall");
    EXPECT_EQ(w->txtTimeServerName->text(), "pool.ntp.org");
    EXPECT_TRUE(w->optStaticIP->isChecked());
    EXPECT_TRUE(w->optGetInternetTime->isChecked());
    EXPECT_EQ(w->txtIPAddress->text(), "192.168.1.20");
    EXPECT_FALSE(w->txtIPAddress->isReadOnly());
    EXPECT_EQ(w->txtKNXIPAddress->text(), "0.0.0.0");
    EXPECT_FALSE(w->txtKNXIPAddress->isEnabled());
    SaveShot(w, "NetworkSettings");

    // Cancel sends nothing and leaves the model as it was.
    const auto before = Unit(0x0102)->mNetworkSettings;
    w->txtHostName->setText("changed");
    w->btnCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(TakeModelSent().empty());
    EXPECT_EQ(Unit(0x0102)->mNetworkSettings, before);

    // OK sends the four messages and the model follows.
    TfrmNetworkSettings w2;
    EXPECT_TRUE(TakeModelSent().empty()) << "a known setting is not requested again";
    EXPECT_EQ(w2.txtHostName->text(), "amp-hall");
    w2.txtHostName->setText("amp-1");
    w2.optDHCP->click();
    w2.optGetInternetTime->setChecked(false);
    w2.cmbKNXInterfaceType->setCurrentIndex(3);
    EXPECT_TRUE(w2.txtKNXIPAddress->isEnabled());
    w2.txtKNXIPAddress->setText("10.0.0.9");
    w2.btnOK->click();
    EXPECT_EQ(w2.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(TakeModelSent(),
              (std::vector<Packet>{{0x3A, 0xFF, Cat({{1, 2, 1}, Text("amp-1")})},
                                   {0x3A, 0xFF, Cat({{1, 2, 2}, Text("pool.ntp.org")})},
                                   {0x3A, 0xFF, {1,   2, 3,   0,   192, 168, 1,   20,  255, 255,
                                                 255, 0, 192, 168, 1,   1,   192, 168, 1,   254}},
                                   {0x3A, 0xFF, {1, 2, 4, 10, 0, 0, 9, 3}}}));
    EXPECT_EQ(Unit(0x0102)->mNetworkSettings.HostName, "amp-1");
    EXPECT_FALSE(Unit(0x0102)->mNetworkSettings.StaticIP);
    EXPECT_EQ(Unit(0x0102)->mNetworkSettings.IPAddress, "192.168.1.20")
        << "DHCP keeps the previous addresses";
}

TEST_F(UnitWindows, NetworkSettingsChecksBeforeStoring) {
    AddAmp(9, vx_310M, {0});
    TfrmNetworkSettings w;
    TakeModelSent();
    struct Case {
        QString name;
        bool staticIP;
        QString ip;
        QString knx;
        QString caption; // empty: accepted
        QString text;
    } cases[] = {
        {"abcdefghijklmnop", false, "", "0.0.0.0", "Invalid network name",
         "The network name must be 15 characters or less."},
        {"amp_1", false, "", "0.0.0.0", "Invalid network name",
         "The network name cannot contain the following characters:\n\n_ \\ / : * ? \" ; | +"},
        {"amp+1", false, "", "0.0.0.0", "Invalid network name", ""},
        {"amp-1", true, "192.168.1.256", "0.0.0.0", "Error", "Invalid IP-address"},
        {"amp-1", true, "", "0.0.0.0", "Error", "Invalid IP-address"},
        {"amp-1", false, "", "", "Error", "Invalid KNX-IP-address"},
        {"amp-1", false, "", "1.2.3", "Error", "Invalid KNX-IP-address"},
        {"abcdefghijklmno", false, "", "0.0.0.0", "", ""},
        {"amp-1", true, "10.0.0.1", "0.0.0.0", "", ""},
    };
    for (const auto& c : cases) {
        const size_t boxCount = boxes.Boxes().size();
        w.txtHostName->setText(c.name);
        w.optStaticIP->setChecked(c.staticIP);
        w.optDHCP->setChecked(!c.staticIP);
        for (QLineEdit* e : {w.txtIPAddress, w.txtSubnetMask, w.txtDNS, w.txtDefaultRouter})
            e->setText(c.ip);
        w.txtKNXIPAddress->setText(c.knx);
        w.btnOKClick();
        const auto sent = TakeModelSent();
        if (c.caption.isEmpty()) {
            EXPECT_EQ(boxes.Boxes().size(), boxCount) << c.name.toStdString();
            EXPECT_EQ(sent.size(), 4u) << c.name.toStdString();
        } else {
            ASSERT_EQ(boxes.Boxes().size(), boxCount + 1) << c.name.toStdString();
            EXPECT_EQ(boxes.Boxes().back().caption, c.caption);
            if (!c.text.isEmpty()) {
                EXPECT_EQ(boxes.Boxes().back().text, c.text);
            }
            EXPECT_EQ(boxes.Boxes().back().icon, platform::MsgIcon::Warning);
            EXPECT_TRUE(sent.empty()) << c.name.toStdString();
        }
    }
    EXPECT_TRUE(TfrmNetworkSettings::IsValidIPAddress("0.0.0.0"));
    EXPECT_FALSE(TfrmNetworkSettings::IsValidIPAddress("1.2.3.4.5"));
    EXPECT_FALSE(TfrmNetworkSettings::IsValidIPAddress("1.2.-3.4"));
}

// ---------------------------------------------------------------------------
// User accounts

TEST_F(UnitWindows, UserAccountsUnitListAndSources) {
    AddAmp(18, vx_620MV, {0}, 1, 8);
    AddAmp(19, vx_310M, {1, 2}, 1, 9);
    AddAmp(20, vx_620MV, {3}, 2, 0);
    TfrmUserAccounts w;
    ASSERT_EQ(w.cmbUnit->count(), 2) << "firmware 1.8 is not listed";
    EXPECT_EQ(w.cmbUnit->itemText(0), "19 (zones 1,2)");
    EXPECT_EQ(TakeModelSent(), (std::vector<Packet>{{0x45, 0xFF, {0, 19, 0xFF}}}));
    ASSERT_EQ(w.lstSources->count(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(bool(w.lstSources->item(i)->flags() & Qt::ItemIsEnabled), i < 6) << i;
    EXPECT_EQ(w.lstSources->item(16)->text(), "Media");
    EXPECT_EQ(w.lstPresets->item(13)->text(), "Preset 14 ");
    EXPECT_FALSE(w.btnRemove->isEnabled());
}

TEST_F(UnitWindows, UserAccountsEditCancelAndOk) {
    AddAmp(0x1234, vx_620MV, {0, 1}, 1, 9);
    auto* w = new TfrmUserAccounts;
    QPointer<TfrmUserAccounts> guard(w);
    TakeModelSent();
    // The amplifier reports one account with a password.
    ModelReceives(0x45, Cat({{0x12, 0x34, 0},
                             Text("anna"),
                             {0},
                             Text("s3cret"),
                             {0, 1},
                             {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01},
                             {0x04, 0x00, 0x01},
                             {0x20, 0x01},
                             {1}}));
    ModelReceives(0x45, {0x12, 0x34, 1});
    ASSERT_EQ(w->lstAccounts->count(), 1);
    w->lstAccounts->setCurrentRow(0);
    EXPECT_EQ(w->txt_Username->text(), "anna");
    EXPECT_EQ(w->txt_Password->text().size(), 10) << "a placeholder, not the password";
    EXPECT_NE(w->txt_Password->text(), "s3cret");
    EXPECT_EQ(w->lstZones->item(9)->checkState(), Qt::Checked);
    EXPECT_EQ(w->optSelectAllZones->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(w->lstSources->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w->lstSources->item(16)->checkState(), Qt::Checked);
    EXPECT_TRUE(w->optSettingsPageAccess->isChecked());

    // Tabbing through the password keeps it; a colon is refused.
    emit w->txt_Password->editingFinished();
    Type(w->txt_Username, "an:na");
    EXPECT_EQ(boxes.Boxes().back().text, "The string must not contain a ':'");
    EXPECT_EQ(boxes.Boxes().back().caption, "Invalid character");
    EXPECT_EQ(w->txt_Username->text(), "anna");
    EXPECT_EQ(w->UserAccounts[0].Password, "s3cret");

    // Zones by hand: all checked turns select-all on, one off greys it.
    for (int z = 0; z < 96; ++z)
        w->lstZones->item(z)->setCheckState(Qt::Checked);
    EXPECT_EQ(w->optSelectAllZones->checkState(), Qt::Checked);
    w->lstZones->item(40)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w->optSelectAllZones->checkState(), Qt::PartiallyChecked);
    w->optSelectAllZones->click();
    EXPECT_EQ(w->optSelectAllZones->checkState(), Qt::Checked);
    EXPECT_EQ(w->UserAccounts[0].Zones, TfrmUserAccounts::AllZones);
    SaveShot(w, "UserAccounts");

    // Cancel leaves the unit's accounts and sends nothing.
    const auto before = Unit(0x1234)->mUserAccounts;
    w->btnCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(TakeModelSent().empty());
    EXPECT_EQ(Unit(0x1234)->mUserAccounts, before);

    // OK sends the working copy: an added account, the kept password.
    TfrmUserAccounts w2;
    w2.btnAdd->click();
    EXPECT_EQ(w2.lstAccounts->currentItem()->text(), "user");
    Type(w2.txt_Username, "guest");
    Type(w2.txt_Password, "pw2");
    w2.optSelectAllSources->click(); // none
    w2.lstPresets->item(0)->setCheckState(Qt::Unchecked);
    w2.optSettingsPageAccess->click();
    RouteModelToLink();
    TTavexBusComms::SetTraceEnabled(true);
    w2.btnOK->click();
    const auto sent = TakeModelSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].Data, Cat({{0x12, 0x34, 0},
                                 Text("anna"),
                                 {0},
                                 Text("s3cret"),
                                 {0, 1},
                                 {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01},
                                 {0x04, 0x00, 0x01},
                                 {0x20, 0x01},
                                 {1}}));
    EXPECT_EQ(sent[1].Data, Cat({{0x12, 0x34, 1},
                                 Text("guest"),
                                 {0},
                                 Text("pw2"),
                                 {0, 1},
                                 Bytes(12, 0xFF),
                                 {0, 0, 0},
                                 {0x3F, 0xFE},
                                 {0}}));
    EXPECT_EQ(sent[2], (Packet{0x45, 0xFF, {0x12, 0x34, 2}}));
    EXPECT_EQ(Unit(0x1234)->mUserAccounts.size(), 2u);
    EXPECT_EQ(Unit(0x1234)->mUserAccounts[1].Password, "pw2");
    ExpectNoTraceOf("s3cret");
    ExpectNoTraceOf("pw2");

    // Remove: later accounts move up, nothing stays selected.
    w2.lstAccounts->setCurrentRow(0);
    w2.btnRemove->click();
    EXPECT_EQ(w2.UserAccounts.size(), 1u);
    EXPECT_EQ(w2.UserAccounts[0].Username, "guest");
    EXPECT_EQ(w2.lstAccounts->currentRow(), -1);
    EXPECT_FALSE(w2.btnRemove->isEnabled());
}

// ---------------------------------------------------------------------------
// Media servers

TEST_F(UnitWindows, MediaServersPathsAndUnits) {
    AddAmp(31, vx_310M, {0});
    AddAmp(62, vx_620MV, {1});
    AddAmp(74, Vantage_740M_DA, {2});
    TfrmMediaServers w;
    ASSERT_EQ(w.cmbUnit->count(), 2) << "a 310M is not listed";
    EXPECT_EQ(SelectedUnitID(w.cmbUnit), 62);
    EXPECT_EQ(TakeModelSent(), (std::vector<Packet>{{0x3B, 0xFF, {0, 62, 0xFF}}}));

    EXPECT_TRUE(TfrmMediaServers::IsValidUNCPath("\\\\nas\\music"));
    EXPECT_FALSE(TfrmMediaServers::IsValidUNCPath("\\\\nas\\"));
    EXPECT_FALSE(TfrmMediaServers::IsValidUNCPath("\\nas\\music"));
    EXPECT_FALSE(TfrmMediaServers::IsValidUNCPath("\\\\nas"));

    w.btnAdd->click();
    EXPECT_EQ(w.txt_UNCPath->text(), "\\\\server\\share");
    EXPECT_EQ(w.MediaServers[0].Username, "guest");
    Type(w.txt_UNCPath, "\\nas\\music");
    EXPECT_EQ(boxes.Boxes().back().text, "The UNC Path must be in the form '\\\\server\\share'.");
    EXPECT_EQ(boxes.Boxes().back().caption, "UNC Path");
    EXPECT_EQ(w.txt_UNCPath->text(), "\\\\server\\share");
    Type(w.txt_UNCPath, "\\\\nas\\music");
    EXPECT_EQ(w.lstMediaServers->item(0)->text(), "\\\\nas\\music");

    // Browse: the chosen share is handled as a typed one.
    QString startSeen = "-";
    TfrmMediaServers::BrowseForShare = [&](QWidget*, const QString& start) {
        startSeen = start;
        return QStringLiteral("\\\\nas2\\films");
    };
    w.btnBrowse->click();
    EXPECT_EQ(startSeen, "\\\\nas\\music");
    EXPECT_EQ(w.MediaServers[0].UNC_Path, "\\\\nas2\\films");
    SaveShot(&w, "MediaServers");
}

TEST_F(UnitWindows, MediaServersCancelAndOk) {
    AddAmp(62, vx_620MV, {1});
    Unit(62)->SetMediaServers({{"\\\\nas\\music", "bob", "hunter2"}});
    auto* w = new TfrmMediaServers;
    QPointer<TfrmMediaServers> guard(w);
    EXPECT_TRUE(TakeModelSent().empty());
    w->lstMediaServers->setCurrentRow(0);
    EXPECT_EQ(w->txt_Username->text(), "bob");
    EXPECT_EQ(w->txt_Password->text().size(), 10);
    Type(w->txt_Username, "alice");
    w->btnCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(TakeModelSent().empty());
    EXPECT_EQ(Unit(62)->mMediaServers[0].Username, "bob");

    TfrmMediaServers w2;
    w2.lstMediaServers->setCurrentRow(0);
    emit w2.txt_Password->editingFinished(); // tabbing through keeps the password
    Type(w2.txt_Username, "alice");
    w2.btnAdd->click();
    Type(w2.txt_Password, "pw");
    RouteModelToLink();
    TTavexBusComms::SetTraceEnabled(true);
    w2.btnOK->click();
    EXPECT_EQ(TakeModelSent(),
              (std::vector<Packet>{
                  {0x3B, 0xFF,
                   Cat({{0, 62, 0}, Text("\\\\nas\\music"), {0}, Text("alice"), {0}, Text("hunter2"), {0}})},
                  {0x3B, 0xFF,
                   Cat({{0, 62, 1}, Text("\\\\server\\share"), {0}, Text("guest"), {0}, Text("pw"), {0}})},
                  {0x3B, 0xFF, {0, 62, 2}}}));
    EXPECT_EQ(Unit(62)->mMediaServers.size(), 2u);
    ExpectNoTraceOf("hunter2");
}

} // namespace
