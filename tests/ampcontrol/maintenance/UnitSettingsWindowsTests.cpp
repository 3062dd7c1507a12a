/*
 * Exercises the network-settings, user-account and media-server windows against a simulated
 * amplifier. Each test sets up simulated units and their state, opens a window through its menu
 * action and drives its controls inside the callback passed to Open. It then compares the packets
 * the program wrote, the simulator's state and the model's unit settings. Cancel must leave the
 * amplifier and the model unchanged, while OK writes the window's whole working copy. The
 * BrowseForShare and MountTable hooks are swapped for a test and put back afterwards, and the
 * fixture checks that passwords never appear in the bus trace.
 */
#include "ampcontrol/forms/maintenance/MediaServersFrm.h"
#include "ampcontrol/forms/maintenance/NetworkSettingsFrm.h"
#include "ampcontrol/forms/maintenance/UserAccountsFrm.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <stdexcept>

using zcs::TfrmMediaServers;
using zcs::TfrmNetworkSettings;
using zcs::TfrmUserAccounts;

using namespace mainttest;
using zcs::zcsmaint::SelectedUnitID;

namespace {

using peers::SimMediaServer;
using peers::SimNetwork;
using peers::SimUserAccount;

// Fixture adding shortcuts shared by the window tests below.
class UnitWindows : public MaintTest {
protected:
    // Looks a unit's settings up in the model by ID, narrowed to the 16-bit type the model takes.
    TUnitSettings* UnitOf(int id) { return AmpSettings->GetUnitSettings(quint16(id)); }
    // Leaves an edit as the user would, after typing into it.
    static void Type(QLineEdit* e, const QString& text) {
        // Setting the modified flag and emitting editingFinished directly reproduces leaving a
        // typed edit without moving focus; the windows react to that signal.
        e->setText(text);
        e->setModified(true);
        emit e->editingFinished();
    }
    // A password must never reach the debug output, sent or received.
    void ExpectNoTraceOf(const QString& secret) {
        EXPECT_FALSE(trace.empty()) << "the link traced the packets";
        // Besides the plain text, the secret's UTF-8 bytes are searched as uppercase hex joined by
        // commas, so "ab" is also looked for as 61,62.
        const QString hex = QString::fromLatin1(secret.toUtf8().toHex(',').toUpper());
        for (const QString& t : trace) {
            EXPECT_FALSE(t.contains(secret)) << t.toStdString();
            EXPECT_FALSE(t.contains(hex)) << t.toStdString();
        }
    }
};

// ---------------------------------------------------------------------------
// Network settings

TEST_F(UnitWindows, NetworkSettingsShowCancelAndOk) {
    // Only the 620MV is expected in the unit list; the 4860 added as unit 1 is left out.
    auto amp = UseAmp(Unit(0x0102, Model620MV, {0, 1}));
    AddUnit(Unit(0x0001, Model4860, {2}));
    SimNetwork net;
    net.hostName = "amp-hall";
    net.flags = 3;
    // Sixteen bytes, four addresses of four bytes each; they show in the static-IP boxes and come
    // back unchanged in the third write on OK.
    net.addresses = {192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1, 192, 168, 1, 254};
    amp->SetNetwork(net);
    Start(); // the new amplifier's address makes the program ask for its network settings
    Open<TfrmNetworkSettings>(form->mnuNetworkSettings, [&](TfrmNetworkSettings& w) {
        EXPECT_TRUE(Written(0x3A).empty()) << "a known setting is not requested again";
        EXPECT_EQ(w.cmbUnit->count(), 1);
        EXPECT_EQ(w.txtMACAddress->text(), "00-1B-2C-3D-4E-5F");
        EXPECT_EQ(w.txtHostName->text(), "amp-hall");
        EXPECT_EQ(w.txtTimeServerName->text(), "pool.ntp.org");
        EXPECT_TRUE(w.optStaticIP->isChecked());
        EXPECT_TRUE(w.optGetInternetTime->isChecked());
        EXPECT_EQ(w.txtIPAddress->text(), "192.168.1.20");
        EXPECT_FALSE(w.txtIPAddress->isReadOnly());
        EXPECT_EQ(w.txtKNXIPAddress->text(), "0.0.0.0");
        // The KNX address box stays disabled until a KNX interface type is chosen, as the OK case
        // shows after picking index 3.
        EXPECT_FALSE(w.txtKNXIPAddress->isEnabled());
        testsupport::SaveScreenshot(&w, "NetworkSettings");
        // Cancel sends nothing and leaves the model as it was.
        w.txtHostName->setText("changed");
        // The host name is changed first so that Cancel has an edit to throw away.
        w.btnCancel->click();
    });
    EXPECT_TRUE(Written(0x3A).empty());
    EXPECT_EQ(UnitOf(0x0102)->mNetworkSettings.HostName, "amp-hall");
    EXPECT_EQ(amp->Network(), net);

    // OK sends the four messages; the amplifier and the model follow.
    Open<TfrmNetworkSettings>(form->mnuNetworkSettings, [&](TfrmNetworkSettings& w) {
        w.txtHostName->setText("amp-1");
        w.optDHCP->click();
        w.optGetInternetTime->setChecked(false);
        w.cmbKNXInterfaceType->setCurrentIndex(3);
        EXPECT_TRUE(w.txtKNXIPAddress->isEnabled());
        w.txtKNXIPAddress->setText("10.0.0.9");
        w.btnOK->click();
    });
    EXPECT_TRUE(boxes.Boxes().empty());
    // One write per part, each after the unit ID bytes 1 and 2 and a part number from 1 to 4. The
    // parts are the host name, the time-server name, a flag byte with the sixteen address bytes,
    // and the KNX address with its interface type. The flag byte is 0 here, after DHCP was picked
    // and internet time cleared, against 3 before.
    EXPECT_EQ(Written(0x3A),
              (std::vector<Packet>{{0x3A, 0xFF, Cat({{1, 2, 1}, Text("amp-1")})},
                                   {0x3A, 0xFF, Cat({{1, 2, 2}, Text("pool.ntp.org")})},
                                   {0x3A, 0xFF, {1,   2, 3,   0,   192, 168, 1,   20,  255, 255,
                                                 255, 0, 192, 168, 1,   1,   192, 168, 1,   254}},
                                   {0x3A, 0xFF, {1, 2, 4, 10, 0, 0, 9, 3}}}));
    const SimNetwork now = amp->Network();
    EXPECT_EQ(now.hostName, "amp-1");
    EXPECT_EQ(now.flags, 0);
    EXPECT_EQ(now.addresses, net.addresses) << "DHCP keeps the previous addresses";
    EXPECT_EQ(now.knxAddress, (std::array<int, 4>{10, 0, 0, 9}));
    EXPECT_EQ(now.knxType, 3);
    EXPECT_EQ(UnitOf(0x0102)->mNetworkSettings.HostName, "amp-1");
    EXPECT_FALSE(UnitOf(0x0102)->mNetworkSettings.StaticIP);
}

TEST_F(UnitWindows, NetworkSettingsChecksBeforeStoring) {
    UseAmp(Unit(9, Model310M, {0}));
    Start();
    // A unit whose settings the model does not know is asked for them.
    AmpSettings->Clear();
    Open<TfrmNetworkSettings>(form->mnuNetworkSettings, [&](TfrmNetworkSettings&) {
        EXPECT_EQ(Written(0x3A), (std::vector<Packet>{{0x3A, 0xFF, {0, 9, 0x81}},
                                                      {0x3A, 0xFF, {0, 9, 0x82}},
                                                      {0x3A, 0xFF, {0, 9, 0x83}},
                                                      {0x3A, 0xFF, {0, 9, 0x84}}}));
    });
    // Each case fills the window and clicks OK. An empty caption means the input is accepted and
    // all four parts are sent; otherwise the warning's caption, and its text when given, are
    // expected. The 16-letter name is refused and the 15-letter one accepted, which marks the
    // length limit.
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
        // Boxes accumulate across cases, so each case compares against the count taken before it.
        const size_t boxCount = boxes.Boxes().size();
        bool open = false;
        Open<TfrmNetworkSettings>(form->mnuNetworkSettings, [&](TfrmNetworkSettings& w) {
            w.txtHostName->setText(c.name);
            w.optStaticIP->setChecked(c.staticIP);
            w.optDHCP->setChecked(!c.staticIP);
            // All four address boxes get the same text. With DHCP chosen, empty addresses are
            // accepted, as the accepted 15-letter case shows.
            for (QLineEdit* e : {w.txtIPAddress, w.txtSubnetMask, w.txtDNS, w.txtDefaultRouter})
                e->setText(c.ip);
            w.txtKNXIPAddress->setText(c.knx);
            // The handler is called directly. Visibility is read inside the callback because an
            // accepted input closes the window.
            w.btnOKClick();
            open = w.isVisible();
        });
        const auto sent = Written(0x3A);
        if (c.caption.isEmpty()) {
            EXPECT_EQ(boxes.Boxes().size(), boxCount) << c.name.toStdString();
            EXPECT_EQ(sent.size(), 4u) << c.name.toStdString();
            EXPECT_FALSE(open);
        } else {
            ASSERT_EQ(boxes.Boxes().size(), boxCount + 1) << c.name.toStdString();
            EXPECT_EQ(boxes.Boxes().back().caption, c.caption);
            if (!c.text.isEmpty()) {
                EXPECT_EQ(boxes.Boxes().back().text, c.text);
            }
            // Every refusal uses a warning icon, writes nothing and keeps the window open.
            EXPECT_EQ(boxes.Boxes().back().icon, platform::MsgIcon::Warning);
            EXPECT_TRUE(sent.empty()) << c.name.toStdString();
            EXPECT_TRUE(open) << "the window stays open with the input";
        }
    }
    EXPECT_TRUE(TfrmNetworkSettings::IsValidIPAddress("0.0.0.0"));
    EXPECT_FALSE(TfrmNetworkSettings::IsValidIPAddress("1.2.3.4.5"));
    EXPECT_FALSE(TfrmNetworkSettings::IsValidIPAddress("1.2.-3.4"));
}

// ---------------------------------------------------------------------------
// User accounts

TEST_F(UnitWindows, UserAccountsUnitListAndSources) {
    // The trailing numbers give each unit's firmware version: 1.8, 1.9 and 2.0. The 1.8 amplifier
    // itself is left out, so unit 19 comes first and is asked for its accounts.
    UseAmp(Unit(18, Model620MV, {0}, 1, 8));
    AddUnit(Unit(19, Model310M, {1, 2}, 1, 9));
    AddUnit(Unit(20, Model620MV, {3}, 2, 0));
    Start();
    Open<TfrmUserAccounts>(form->mnuUserAccounts, [&](TfrmUserAccounts& w) {
        ASSERT_EQ(w.cmbUnit->count(), 2) << "firmware 1.8 is not listed";
        EXPECT_EQ(w.cmbUnit->itemText(0), "19 (zones 1,2)");
        // The account request names the first listed unit, 19, with 0xFF in its last byte.
        EXPECT_EQ(Written(0x45), (std::vector<Packet>{{0x45, 0xFF, {0, 19, 0xFF}}}));
        ASSERT_EQ(w.lstSources->count(), 17);
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(bool(w.lstSources->item(i)->flags() & Qt::ItemIsEnabled), i < 6) << i;
        EXPECT_EQ(w.lstSources->item(16)->text(), "Media");
        EXPECT_EQ(w.lstPresets->item(13)->text(), "Preset 14 ");
        EXPECT_FALSE(w.btnRemove->isEnabled());
    });
}

TEST_F(UnitWindows, UserAccountsEditCancelAndOk) {
    auto amp = UseAmp(Unit(0x1234, Model620MV, {0, 1}, 1, 9));
    // The OK step later expects this rights record sent back byte for byte, because the account is
    // left unchanged.
    const Bytes annaRights{1, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01, 0x04, 0x00, 0x01, 0x20, 0x01, 1};
    amp->SetUserAccounts({SimUserAccount{"anna", "s3cret", annaRights}});
    Start();
    // Tracing is turned on so ExpectNoTraceOf has packets to scan.
    TTavexBusComms::SetTraceEnabled(true);
    Open<TfrmUserAccounts>(form->mnuUserAccounts, [&](TfrmUserAccounts& w) {
        // The amplifier reported one account with a password.
        ASSERT_EQ(w.lstAccounts->count(), 1);
        w.lstAccounts->setCurrentRow(0);
        EXPECT_EQ(w.txt_Username->text(), "anna");
        // The password box holds a ten-character placeholder. The real password stays in the
        // working copy, as the check after the refused colon shows.
        EXPECT_EQ(w.txt_Password->text().size(), 10) << "a placeholder, not the password";
        EXPECT_NE(w.txt_Password->text(), "s3cret");
        EXPECT_EQ(w.lstZones->item(9)->checkState(), Qt::Checked);
        EXPECT_EQ(w.optSelectAllZones->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(w.lstSources->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(w.lstSources->item(16)->checkState(), Qt::Checked);
        EXPECT_TRUE(w.optSettingsPageAccess->isChecked());

        // Tabbing through the password keeps it; a colon is refused.
        emit w.txt_Password->editingFinished();
        // A colon is refused with a box and the name reverts, while the earlier pass over the
        // password box left the stored password untouched.
        Type(w.txt_Username, "an:na");
        EXPECT_EQ(boxes.Boxes().back().text, "The string must not contain a ':'");
        EXPECT_EQ(boxes.Boxes().back().caption, "Invalid character");
        EXPECT_EQ(w.txt_Username->text(), "anna");
        EXPECT_EQ(w.UserAccounts[0].Password, "s3cret");

        // Zones by hand: all checked turns select-all on, one off greys it.
        for (int z = 0; z < 96; ++z)
            w.lstZones->item(z)->setCheckState(Qt::Checked);
        EXPECT_EQ(w.optSelectAllZones->checkState(), Qt::Checked);
        w.lstZones->item(40)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(w.optSelectAllZones->checkState(), Qt::PartiallyChecked);
        w.optSelectAllZones->click();
        EXPECT_EQ(w.optSelectAllZones->checkState(), Qt::Checked);
        EXPECT_EQ(w.UserAccounts[0].Zones, TfrmUserAccounts::AllZones);
        testsupport::SaveScreenshot(&w, "UserAccounts");
        // Empties the record of written packets so the check after Cancel sees only what Cancel
        // caused.
        Written();
        // Cancel leaves the unit's accounts and sends nothing.
        w.btnCancel->click();
    });
    EXPECT_TRUE(Written(0x45).empty());
    ASSERT_EQ(UnitOf(0x1234)->mUserAccounts.size(), 1u);
    // The stored account still has three zones, so the 96 ticked in the working copy were dropped.
    EXPECT_EQ(UnitOf(0x1234)->mUserAccounts[0].Zones.Count(), 3);

    // OK sends the working copy: an added account, the kept password.
    Open<TfrmUserAccounts>(form->mnuUserAccounts, [&](TfrmUserAccounts& w) {
        // A new account appears as user and is renamed; all its sources are cleared, the first
        // preset is unticked and settings-page access is toggled.
        w.btnAdd->click();
        EXPECT_EQ(w.lstAccounts->currentItem()->text(), "user");
        Type(w.txt_Username, "guest");
        Type(w.txt_Password, "pw2");
        w.optSelectAllSources->click(); // none
        w.lstPresets->item(0)->setCheckState(Qt::Unchecked);
        w.optSettingsPageAccess->click();
        w.btnOK->click();
    });
    // Expected record for the new account, byte for byte as the window encodes the edits above.
    const Bytes guestRights = Cat({{1}, Bytes(12, 0xFF), {0, 0, 0}, {0x3F, 0xFE}, {0}});
    const auto sent = Written(0x45);
    ASSERT_EQ(sent.size(), 3u);
    // Each account is sent as the ID bytes 0x12 0x34 and its index, then name and password each
    // ended by a zero byte, then its rights. The kept password goes out as the real one, not the
    // placeholder. A last packet carries only the next index, 2.
    EXPECT_EQ(sent[0].Data, Cat({{0x12, 0x34, 0}, Text("anna"), {0}, Text("s3cret"), {0}, annaRights}));
    EXPECT_EQ(sent[1].Data, Cat({{0x12, 0x34, 1}, Text("guest"), {0}, Text("pw2"), {0}, guestRights}));
    EXPECT_EQ(sent[2], (Packet{0x45, 0xFF, {0x12, 0x34, 2}}));
    EXPECT_EQ(amp->UserAccounts(),
              (std::vector<SimUserAccount>{{"anna", "s3cret", annaRights}, {"guest", "pw2", guestRights}}));
    ASSERT_EQ(UnitOf(0x1234)->mUserAccounts.size(), 2u);
    EXPECT_EQ(UnitOf(0x1234)->mUserAccounts[1].Password, "pw2");
    // Neither password may show in the trace, in plain or in hex form.
    ExpectNoTraceOf("s3cret");
    ExpectNoTraceOf("pw2");

    // Remove: later accounts move up, nothing stays selected.
    Open<TfrmUserAccounts>(form->mnuUserAccounts, [&](TfrmUserAccounts& w) {
        w.lstAccounts->setCurrentRow(0);
        w.btnRemove->click();
        ASSERT_EQ(w.UserAccounts.size(), 1u);
        EXPECT_EQ(w.UserAccounts[0].Username, "guest");
        // After the removal no row is current, so Remove is disabled again.
        EXPECT_EQ(w.lstAccounts->currentRow(), -1);
        EXPECT_FALSE(w.btnRemove->isEnabled());
    });
}

// ---------------------------------------------------------------------------
// Media servers

TEST_F(UnitWindows, MediaServersPathsAndUnits) {
    UseAmp(Unit(31, Model310M, {0}));
    AddUnit(Unit(62, Model620MV, {1}));
    AddUnit(Unit(74, Model740M, {2}));
    Start();
    // A UNC path needs two leading backslashes, a server and a non-empty share.
    EXPECT_TRUE(TfrmMediaServers::IsValidUNCPath("\\\\nas\\music"));
    EXPECT_FALSE(TfrmMediaServers::IsValidUNCPath("\\\\nas\\"));
    EXPECT_FALSE(TfrmMediaServers::IsValidUNCPath("\\nas\\music"));
    EXPECT_FALSE(TfrmMediaServers::IsValidUNCPath("\\\\nas"));
    Open<TfrmMediaServers>(form->mnuMediaServers, [&](TfrmMediaServers& w) {
        // Only the 620MV and the 740M are offered. Unit 62 is selected first and asked for its
        // list with 0xFF in the last byte.
        ASSERT_EQ(w.cmbUnit->count(), 2) << "a 310M is not listed";
        EXPECT_EQ(zcs::zcsmaint::SelectedUnitID(w.cmbUnit), 62);
        EXPECT_EQ(Written(0x3B), (std::vector<Packet>{{0x3B, 0xFF, {0, 62, 0xFF}}}));

        // A new entry starts with a placeholder path and a default user name.
        w.btnAdd->click();
        EXPECT_EQ(w.txt_UNCPath->text(), "\\\\server\\share");
        EXPECT_EQ(w.MediaServers[0].Username, "guest");
        // A path with one leading backslash is refused with a box and the edit reverts to the
        // previous path; the valid path that follows is taken into the list.
        Type(w.txt_UNCPath, "\\nas\\music");
        EXPECT_EQ(boxes.Boxes().back().text, "The UNC Path must be in the form '\\\\server\\share'.");
        EXPECT_EQ(boxes.Boxes().back().caption, "UNC Path");
        EXPECT_EQ(w.txt_UNCPath->text(), "\\\\server\\share");
        Type(w.txt_UNCPath, "\\\\nas\\music");
        EXPECT_EQ(w.lstMediaServers->item(0)->text(), "\\\\nas\\music");

        // Browse: the chosen share is handled as a typed one.
        QString startSeen = "-";
        // BrowseForShare is a replaceable function. The stub records the starting path it gets and
        // returns a fixed share, and the original is put back right after the click.
        const auto browse = TfrmMediaServers::BrowseForShare;
        TfrmMediaServers::BrowseForShare = [&](QWidget*, const QString& start) {
            startSeen = start;
            return QStringLiteral("\\\\nas2\\films");
        };
        w.btnBrowse->click();
        TfrmMediaServers::BrowseForShare = browse;
        // The browser starts from the current path, and its result is stored as a typed one would
        // be.
        EXPECT_EQ(startSeen, "\\\\nas\\music");
        EXPECT_EQ(w.MediaServers[0].UNC_Path, "\\\\nas2\\films");
        testsupport::SaveScreenshot(&w, "MediaServers");
    });
}

TEST_F(UnitWindows, MediaServersBrowseOffersTheMountedShares) {
    UseAmp(Unit(62, Model620MV, {1}));
    Start();
    // The browser reads a mount table of the test's own.
    QTemporaryDir dir;
    // Restores the mount-table path when the test ends, including after an early return from a
    // failed ASSERT.
    struct TableScope {
        QString old = TfrmMediaServers::MountTable;
        ~TableScope() { TfrmMediaServers::MountTable = old; }
    } tableScope;
    TfrmMediaServers::MountTable = dir.filePath("mounts");
    // Rewrites the table file from scratch at each step.
    const auto mount = [&](const QByteArray& table) {
        QFile f(TfrmMediaServers::MountTable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(table);
    };
    Open<TfrmMediaServers>(form->mnuMediaServers, [&](TfrmMediaServers& w) {
        w.btnAdd->click();

        // None mounted: the user learns how to make one known; the path stays.
        mount("/dev/sda1 / ext4 rw 0 0\nnas:/export /mnt/nfs nfs4 rw 0 0\n");
        const size_t before = boxes.Boxes().size();
        w.btnBrowse->click();
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_TRUE(boxes.Boxes().back().text.startsWith("No network share is mounted on this computer."))
            << boxes.Boxes().back().text.toStdString();
        EXPECT_EQ(boxes.Boxes().back().caption, "Select a network share");
        EXPECT_EQ(w.MediaServers[0].UNC_Path, "\\\\server\\share");
        testsupport::SaveScreenshot(&w, "MediaServersNoShareMounted");

        // Mounted shares are offered as the amplifier names them, the
        // current path chosen at first; the one taken is stored.
        mount("//nas/music /mnt/music cifs rw,username=bob 0 0\n"
              "/dev/sda1 / ext4 rw 0 0\n"
              "//nas/films /media/films\\040HD smb3 rw 0 0\n");
        Type(w.txt_UNCPath, "\\\\nas\\films");
        QStringList offered;
        int chosenFirst = -1;
        // WhenModal runs this handler on the share dialog that Browse opens. It records the
        // offered entries and the initial row, then picks the first entry.
        WhenModal([&](QDialog& d) {
            auto* list = testsupport::FindControl<QListWidget>(&d, "lstShares");
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            chosenFirst = list->currentRow();
            testsupport::SaveScreenshot(&d, "MediaServersSelectShare");
            list->setCurrentRow(0);
            d.accept();
        });
        w.btnBrowse->click();
        // Each share is shown as a UNC path built from its slash form, followed by its mount point
        // with the escape decoded. The current path, \\nas\films, is preselected at row 1.
        EXPECT_EQ(offered,
                  QStringList({"\\\\nas\\music    (/mnt/music)", "\\\\nas\\films    (/media/films HD)"}));
        EXPECT_EQ(chosenFirst, 1);
        EXPECT_EQ(w.MediaServers[0].UNC_Path, "\\\\nas\\music");
        EXPECT_EQ(w.lstMediaServers->item(0)->text(), "\\\\nas\\music");

        // Cancel keeps the path.
        WhenModal([](QDialog& d) { d.reject(); });
        w.btnBrowse->click();
        EXPECT_EQ(w.MediaServers[0].UNC_Path, "\\\\nas\\music");
        EXPECT_EQ(w.txt_UNCPath->text(), "\\\\nas\\music");
    });
}

TEST_F(UnitWindows, AThrowingHandlerShowsItsTextAndTheWindowGoesOn) {
    UseAmp(Unit(62, Model620MV, {1}));
    Start();
    Open<TfrmMediaServers>(form->mnuMediaServers, [&](TfrmMediaServers& w) {
        w.btnAdd->click();
        const auto browse = TfrmMediaServers::BrowseForShare;
        // The stub throws, so the test sees that the exception's message is shown in an error box
        // and that the window still handles the next edit.
        TfrmMediaServers::BrowseForShare = [](QWidget*, const QString&) -> QString {
            throw std::runtime_error("share browser failed");
        };
        const size_t before = boxes.Boxes().size();
        w.btnBrowse->click();
        // The stub is put back before the asserts, which could otherwise return with it still
        // installed.
        TfrmMediaServers::BrowseForShare = browse;
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().text, "share browser failed");
        EXPECT_EQ(boxes.Boxes().back().icon, platform::MsgIcon::Error);
        // The window goes on: the next edit is handled.
        Type(w.txt_UNCPath, "\\\\nas\\music");
        EXPECT_EQ(w.lstMediaServers->item(0)->text(), "\\\\nas\\music");
    });
}

TEST_F(UnitWindows, MediaServersCancelAndOk) {
    auto amp = UseAmp(Unit(62, Model620MV, {1}));
    amp->SetMediaServers({{"\\\\nas\\music", "bob", "hunter2"}});
    Start();
    TTavexBusComms::SetTraceEnabled(true);
    Open<TfrmMediaServers>(form->mnuMediaServers, [&](TfrmMediaServers& w) {
        ASSERT_EQ(w.lstMediaServers->count(), 1);
        w.lstMediaServers->setCurrentRow(0);
        EXPECT_EQ(w.txt_Username->text(), "bob");
        // As for accounts, the password box shows a ten-character placeholder.
        EXPECT_EQ(w.txt_Password->text().size(), 10);
        Type(w.txt_Username, "alice");
        // Empties the written record before Cancel, so only what Cancel sends is checked.
        Written();
        w.btnCancel->click();
    });
    EXPECT_TRUE(Written(0x3B).empty());
    EXPECT_EQ(UnitOf(62)->mMediaServers[0].Username, "bob");

    Open<TfrmMediaServers>(form->mnuMediaServers, [&](TfrmMediaServers& w) {
        EXPECT_TRUE(Written(0x3B).empty()) << "a known list is not requested again";
        w.lstMediaServers->setCurrentRow(0);
        emit w.txt_Password->editingFinished(); // tabbing through keeps the password
        Type(w.txt_Username, "alice");
        // A second server is added after the first one's user name is edited, and the typed
        // password goes to the new entry.
        w.btnAdd->click();
        Type(w.txt_Password, "zq9pw");
        w.btnOK->click();
    });
    // Each server is sent as 0 and 62 for the unit and its index, then path, user and password,
    // each ended by a zero byte. The first server carries its original password, since the pass
    // over the box kept it. A bare packet with index 2 follows.
    EXPECT_EQ(Written(0x3B),
              (std::vector<Packet>{
                  {0x3B, 0xFF,
                   Cat({{0, 62, 0}, Text("\\\\nas\\music"), {0}, Text("alice"), {0}, Text("hunter2"), {0}})},
                  {0x3B, 0xFF,
                   Cat({{0, 62, 1}, Text("\\\\server\\share"), {0}, Text("guest"), {0}, Text("zq9pw"), {0}})},
                  {0x3B, 0xFF, {0, 62, 2}}}));
    EXPECT_EQ(amp->MediaServers(), (std::vector<SimMediaServer>{{"\\\\nas\\music", "alice", "hunter2"},
                                                                {"\\\\server\\share", "guest", "zq9pw"}}));
    EXPECT_EQ(UnitOf(62)->mMediaServers.size(), 2u);
    // Tracing was enabled before the window opened, so both passwords are searched for in plain
    // and hex form.
    ExpectNoTraceOf("hunter2");
    ExpectNoTraceOf("zq9pw");
}

} // namespace
