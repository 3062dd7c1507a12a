// The amplifier configuration file: layout, round trip, golden file, sound
// loading and failures that leave the model as it was.
#include "AmpTestSupport.h"

#include "ampcontrol/settings/SettingsXml.h"
#include "platform/FileIO.h"
#include "platform/MessageBox.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <string_view>
#include <sys/stat.h>

namespace {

using namespace amptest;

// Returns an empty array when the file cannot be opened, so a missing file looks the same as an
// empty one; the golden check relies on that and stops on an empty result.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Truncate makes sure that a shorter payload replaces the whole of a longer file already at that
// path. Several tests reuse the same name, such as bad.ampcfg or in.ampcfg, from case to case.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString GoldenPath() {
    // The folder macro and the file name are adjacent string literals, so they join at compile
    // time into one path.
    return QStringLiteral(TAVEX_AMPSETTINGS_TESTDATA "/rich.ampcfg");
}

// A model with something of every kind in it.
void BuildRichModel(TTavexAmpSettings& m) {
    // Unit 0x1234 shows up in error texts as "unit id=4660", which is its decimal form. The zone
    // lists of the two units do not overlap.
    AddAmplifier(0x1234, vx_620MV, {0, 1, 2, 3, 5, 6, 7, 40});
    AddAmplifier(0x0042, vx4862, {8, 9});

    TUnitSettings* u = m.GetUnitSettings(0x1234);
    u->SetZoneAssignments({0, 1, 2, 3});
    TUnitSettings::TNetworkSettings net;
    net.HostName = QStringLiteral("amp-1");
    net.TimeServerName = QStringLiteral("pool.ntp.org");
    net.StaticIP = true;
    net.IPAddress = QStringLiteral("192.168.1.20");
    net.SubnetMask = QStringLiteral("255.255.255.0");
    net.DNS = QStringLiteral("8.8.8.8");
    net.DefaultRouter = QStringLiteral("192.168.1.1");
    net.KNXIPAddress = QStringLiteral("0.0.0.0");
    net.KNXInterfaceType = 2;
    u->SetNetworkSettings(net);
    // The doubled backslashes are C++ escapes, so at run time the path starts with two
    // backslashes. The password holds a double quote and an ampersand so that escaping is
    // exercised; the round-trip test checks that it reads back unchanged.
    u->SetMediaServers({{QStringLiteral("\\\\nas\\music"), QStringLiteral("bob"), QStringLiteral("s3cr\"t&")},
                        {QStringLiteral("\\\\pc\\share"), QString(), QString()}});
    TUnitSettings::TUserAccount ann;
    ann.Username = QStringLiteral("ann");
    ann.Password = QStringLiteral("pw<1>");
    // Zone 95 is the highest index that the empty layout writes, so the account's zone set spans
    // the whole range.
    ann.Zones = TZoneSet{0, 9, 95};
    ann.Sources = TSourceSet{S1, SourceMediaPlayer};
    ann.Presets = TPresetSet{Preset1, Preset14};
    ann.SettingsPageAccess = true;
    TUnitSettings::TUserAccount guest;
    guest.Username = QStringLiteral("guest");
    u->SetUserAccounts({ann, guest});
    m.GetUnitSettings(0x0042)->SetZoneAssignments({8, 9});

    m.GetZoneLabels(0)->SetLabelAmp(QStringLiteral("Lounge"));
    // The ampersand and angle brackets must be escaped when written. FailedLoadsChangeNothing and
    // LoadReportsEverything also read this label back from the registry cache.
    m.GetZoneLabels(1)->SetLabelAmp(QStringLiteral("Kitchen & <Dining>"));
    m.GetZoneLabels(2)->SetLabelAmp(QStringLiteral("K\u00FCche"));
    m.GetZoneLabels(8)->SetLabelAmp(QStringLiteral("Pool"));
    m.GetZoneLabels(8)->SetLabelPreamp(QStringLiteral("Pool sub"));
    m.GetZoneLabels(0)->SetSourceLabels(S1, QStringLiteral("TV"), QStringLiteral("Television"), false);
    m.GetZoneLabels(0)->SetSourceLabels(S13, QStringLiteral("Rad"), QStringLiteral("Radio"), false);
    // Empty texts for S5 put a source with blank labels into the file next to the filled S1 and
    // S13.
    m.GetZoneLabels(0)->SetSourceLabels(S5, QString(), QString(), false);

    TZoneSettings* z0 = m.GetZoneSettings(0);
    z0->SetSource(S2);
    z0->SetIntegerSetting(TrackOffsetSetting, -4);
    z0->SetIntegerSetting(VolumeAmpSetting, 40);
    z0->SetIntegerSetting(VolumePreampSetting, 36);
    z0->SetIntegerSetting(MaxVolumeAmpSetting, 150);
    z0->SetIntegerSetting(MaxVolumePreampSetting, 140);
    z0->SetIntegerSetting(BassSetting, -3);
    z0->SetIntegerSetting(TrebleSetting, 2);
    z0->SetIntegerSetting(GainSetting, -1);
    z0->SetIntegerSetting(BalanceAmpSetting, -5);
    z0->SetIntegerSetting(BalancePreampSetting, 5);
    z0->SetBooleanSetting(StandbyOnAmpSetting, true);
    z0->SetBooleanSetting(MuteAmpSetting, true); // on and muted
    z0->SetBooleanSetting(StandbyOnPreampSetting, false);
    z0->SetBooleanSetting(MutePreampSetting, false);
    z0->SetBooleanSetting(IndependentSetting, false);
    z0->SetBooleanSetting(LoudnessSetting, true);
    z0->SetBooleanSetting(PreampDrivesAmpOnSetting, true);
    z0->SetBooleanSetting(PlaySoundSetting, true);
    z0->SetIntegerSetting(AudioDelaySetting, 10);
    TZoneSettings* z1 = m.GetZoneSettings(1);
    z1->SetBooleanSetting(IndependentSetting, true);
    z1->SetIntegerSetting(VolumeAmpSetting, 20);
    // Preset zone volumes 55 and 65 become the values the round-trip test reads back for Preset1,
    // zones 2 and 3.
    m.GetPresetZoneSettings(Preset1, 2)->SetIntegerSetting(VolumeAmpSetting, 55);
    m.GetPresetZoneSettings(Preset1, 3)->SetIntegerSetting(VolumeAmpSetting, 65);
    m.GetPresetZoneSettings(PresetPagePreset, 95)->SetSource(SourceMediaPlayer);

    TZoneGroup* g1 = m.FindZoneGroup(-1);
    // The two groups get different zones ({2,3} and {5,6,7}) and different link flags, so the file
    // holds each kind of link flag in more than one state.
    g1->SetLinkVolume(true);
    g1->SetZones(TZoneSet{2, 3});
    TZoneGroup* g2 = m.FindZoneGroup(-1);
    g2->SetLinkSource(false);
    g2->SetLinkStandby(true);
    g2->SetZones(TZoneSet{5, 6, 7});

    TPresetSettings* def = m.GetPresetSettings(PresetDefault);
    def->SetPresetLabel(QStringLiteral("Standard"));
    def->SetPartyModeSelection(false);
    TPresetSettings* page = m.GetPresetSettings(PresetPagePreset);
    // The do-not-disturb window runs past midnight (23:00 to 07:15), so the "from" time is later
    // than the "to" time.
    page->SetDNDTimeFrom(QTime(23, 0));
    page->SetDNDTimeTo(QTime(7, 15));
    page->SetDNDSubstitutePreset(Preset4);
    page->SetPlaySoundOnContactClosure(false);
    TPresetSettings* p1 = m.GetPresetSettings(Preset1);
    p1->SetPresetLabel(QStringLiteral("Morning"));
    // The value 2 in the first keypress is what the file writes as <repeats>2</repeats> under
    // macro item index 0. FailedLoadsChangeNothing raises it to 8 to get an out-of-range error at
    // that element.
    p1->AddMacroKeypress(3, false, 2, 5, true);
    p1->AddMacroKeypress(40, true, 0, 1, true);
    // This is written as <time>07:30</time>. The failure test changes it to 25:30.
    p1->SetAlarmTime(QTime(7, 30));
    p1->SetAlarmDays(TextToDaySet(QStringLiteral("mon,tue,wed,thu,fri")));
    p1->SetAlarmEnable(true);
    // This is written as <enabled_zones_amp>0,1,40</enabled_zones_amp>. The failure test replaces
    // it with a list holding zone 96.
    p1->SetEnabledZonesAmp(TZoneSet{0, 1, 40});
    p1->SetEnabledZonesPreamp(TZoneSet{1});
    p1->SetDNDTimeFrom(QTime(22, 0));
    p1->SetDNDTimeTo(QTime(6, 45));
    p1->SetDNDSubstitutePreset(Preset3);
    p1->SetPlaySoundOnContactClosure(false);
    p1->SetEnableSoundOnCommand(true);
    p1->SetEnableSoundLooping(true);
    p1->SetSoundSelection(2);
    p1->SetPartyModeSelection(true);
    TPresetSettings* p2 = m.GetPresetSettings(Preset2);
    p2->SetAlarmTime(QTime(6, 15));
    p2->SetAlarmDays(TextToDaySet(QStringLiteral("sun,sat")));
    p2->SetAlarmEnable(false); // disabled, keeps time and days
    p2->ClearMacro(true);
    p2->NotifyPresetSetting(PresetMacroSetting); // an empty macro

    // Page preset 2 and the two source gains fill the optional top-level elements that the empty
    // layout test expects to be missing.
    m.SetPagePreset2(Preset5);
    m.SetSourceGain(S1, -3);
    m.SetSourceGain(S12, 4);
}

// Each test gets its own folder named after it, so files of different tests never meet. boxes
// collects the message boxes raised during a test so that their text, caption and icon can be
// checked.
class AmpConfigFile : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        dir = testsupport::SettingsRoot() + QStringLiteral("/files-") +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // mkpath creates any missing parent folders and also succeeds when the folder already
        // exists.
        QDir().mkpath(dir);
    }
    QString Path(const char* name) const { return dir + QLatin1Char('/') + QString::fromLatin1(name); }
    // EXPECT rather than ASSERT lets a failed save still return whatever is on disk, so the byte
    // comparisons that follow report the difference as well.
    QByteArray Save(TTavexAmpSettings& m, const char* name) {
        EXPECT_TRUE(m.FileSave(Path(name)));
        return ReadAll(Path(name));
    }
    QString dir;
    platform::RecordingAnswerer boxes;
};

// An empty model still writes the type, 96 top-level zones and 16 presets of 96 zones each. Lines
// end in CR LF and each depth adds one tab.
TEST_F(AmpConfigFile, EmptyModelLayout) {
    const QByteArray text = Save(model, "empty.ampcfg");
    EXPECT_TRUE(
        text.startsWith("<?xml version='1.0'?>\r\n<amplifier_configuration>\r\n\t<amplifier_type>vx4860 "
                        "series</amplifier_type>\r\n\t<zone index=\"0\"/>\r\n\t<zone index=\"1\"/>"));
    EXPECT_TRUE(text.contains("\r\n\t<preset index=\"15\">\r\n\t\t<zone index=\"0\"/>"));
    // The last zone of preset 15 closes both the preset and the root without a line break in
    // between.
    EXPECT_TRUE(text.endsWith("\t\t<zone index=\"95\"/></preset></amplifier_configuration>\r\n"));
    // 96 + 16 * 96 = 1632 zone elements, with or without content.
    EXPECT_EQ(text.count("<zone index="), 96 + 16 * 96);
    EXPECT_EQ(text.count("<preset index="), 16);
    // The optional sections are left out entirely when the model holds none of them.
    for (const char* absent : {"zone_group", "page_preset2", "source_gain", "<unit", "<amplifier>"})
        EXPECT_FALSE(text.contains(absent)) << absent;
}

TEST_F(AmpConfigFile, RichModelMatchesTheGoldenFile) {
    BuildRichModel(model);
    const QByteArray text = Save(model, "rich.ampcfg");
    // After a deliberate change of the format, TAVEX_UPDATE_GOLDEN=1 rewrites the file for review.
    if (qEnvironmentVariableIsSet("TAVEX_UPDATE_GOLDEN")) WriteAll(GoldenPath(), text);
    const QByteArray golden = ReadAll(GoldenPath());
    // An unreadable or missing golden file gives an empty array; the test stops here instead of
    // comparing against nothing.
    ASSERT_FALSE(golden.isEmpty()) << GoldenPath().toStdString();
    EXPECT_EQ(text, golden);
    // Indentation by depth.
    EXPECT_TRUE(text.contains(
        "\r\n\t<preset index=\"2\">\r\n\t\t<label>Morning</label>\r\n\t\t<macro>\r\n\t\t\t<item "
        "index=\"0\">\r\n\t\t\t\t<zone>3</zone>"));
    // A zone inside a preset sits at two tabs and its children at three.
    EXPECT_TRUE(text.contains("<zone index=\"0\">\r\n\t\t\t<source>S2</source>"));
}

// Saving, loading and saving again must give the same bytes. The field checks after that show that
// the loaded values are real and not just written back unchanged.
TEST_F(AmpConfigFile, SaveLoadSaveIsByteIdentical) {
    BuildRichModel(model);
    const QByteArray first = Save(model, "first.ampcfg");
    TTavexAmpSettings loaded;
    ASSERT_TRUE(loaded.FileOpen(Path("first.ampcfg")));
    EXPECT_EQ(Save(loaded, "second.ampcfg"), first);
    // A clean load raises no message box.
    EXPECT_TRUE(boxes.Boxes().empty());

    // What the file held is what the loaded model holds.
    const TZoneSettings* z0 = loaded.GetZoneSettings(0);
    EXPECT_TRUE(z0->mStandbyOnAmp);
    EXPECT_TRUE(z0->mMuteAmp);
    EXPECT_EQ(z0->mTrackOffset, -4);
    EXPECT_EQ(z0->mVolumePreamp, 36);
    const TPresetSettings* p2 = loaded.GetPresetSettings(Preset2);
    EXPECT_FALSE(p2->mAlarmEnable);
    EXPECT_EQ(p2->mAlarmTime, QTime(6, 15));
    EXPECT_EQ(p2->mAlarmDays, TextToDaySet(QStringLiteral("sun,sat")));
    EXPECT_FALSE(loaded.GetPresetSettings(PresetPagePreset)->mPlaySoundOnContactClosure);
    // Preset1 zones 2 and 3 keep their separate volumes, 55 and 65, after loading.
    EXPECT_EQ(loaded.GetPresetZoneSettings(Preset1, 2)->mVolumeAmp, 55);
    EXPECT_EQ(loaded.GetPresetZoneSettings(Preset1, 3)->mVolumeAmp, 65);
    EXPECT_EQ(loaded.GetUnitSettings(0x1234)->mMediaServers[0].Password, QStringLiteral("s3cr\"t&"));

    // Loading the golden file reproduces it too.
    TTavexAmpSettings fromGolden;
    // The stored golden file, and not only a freshly saved one, loads and saves back to its own
    // bytes.
    ASSERT_TRUE(fromGolden.FileOpen(GoldenPath()));
    EXPECT_EQ(Save(fromGolden, "third.ampcfg"), ReadAll(GoldenPath()));
}

// What the amplifiers report saves to a file that reads back as it was
// written: saved, read, saved again, the same bytes, and the same model.
TEST_F(AmpConfigFile, ReportedGroupsAndLabelsReadBackAsSaved) {
    // A command and its data as an amplifier reports them, passed through ProcessCommand to fill
    // the model before it is saved.
    struct Report {
        uint8_t cmd;
        uint8_t zone;
        TCommandData data;
    };
    struct Case {
        const char* name;
        std::vector<Report> reports;
        // The group of zone 0 after the reading (empty: none).
        TZoneSet group;
        // The label of source 0 in zone 0 after the reading.
        QString label;
    } cases[] = {
        // A link list that names zone 0 twice and no other zone links nothing.
        {"one zone reported twice", {{0x30, 0xFF, {0x00, 0, 0}}}, {}, {}},
        // Control: two zones link.
        {"two zones", {{0x30, 0xFF, {0x00, 0, 5}}}, {0, 5}, {}},
        // Labels lose blanks and control characters at their ends.
        {"label holding CR", {{0x29, 0, {0, 'T', 'V', 0, 'T', 'e', 'l', 'e', 'v', 'i', '\r', 's', 'i', 'o', 'n'}}},
         {}, QStringLiteral("Televi\rsion")},
        {"label holding CR LF and TAB", {{0x29, 0, {0, 'T', 'V', 0, 'a', '\r', '\n', 'b', '\t', 'c'}}}, {},
         QStringLiteral("a\r\nb\tc")},
        // Control: a plain label.
        {"plain label", {{0x29, 0, {0, 'T', 'V', 0, 'T', 'e', 'l', 'e', 'v', 'i', 's', 'i', 'o', 'n'}}}, {},
         QStringLiteral("Television")},
    };
    // Each case starts from a fresh model and reuses the same two file names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTavexAmpSettings reported;
        // A do-nothing send handler is installed before any report is processed, so that nothing
        // reaches a real handler.
        reported.SetSendCommandEvent([](const TCommandPacket&) {});
        for (const Report& r : c.reports)
            reported.ProcessCommand(r.cmd, r.zone, r.data);
        const QByteArray first = Save(reported, "first.ampcfg");
        // The file holds a zone_group element exactly when the case expects zone 0 to end up in a
        // group.
        EXPECT_EQ(first.contains("<zone_group>"), !c.group.IsEmpty());
        TTavexAmpSettings read;
        ASSERT_TRUE(read.FileOpen(Path("first.ampcfg")));
        // FindZoneGroup returns null when zone 0 is in no group; that case is compared as an empty
        // set.
        const TZoneGroup* group = read.FindZoneGroup(0);
        EXPECT_EQ(group ? group->mZones : TZoneSet{}, c.group);
        // The label is checked only for cases that name one; the link cases leave it empty.
        if (!c.label.isEmpty()) EXPECT_EQ(read.GetZoneLabels(0)->GetSourceLabel(static_cast<TSource>(0)), c.label);
        // Both sides are converted to std::string so that the test output shows them as text when
        // they differ.
        EXPECT_EQ(Save(read, "second.ampcfg").toStdString(), first.toStdString());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A group of one zone is no group: the file has none, whichever way the model
// came to hold one. Control: the same with a second zone.
TEST_F(AmpConfigFile, AOneZoneGroupIsNotWrittenAndAFileReadsBackTheSame) {
    // The one-zone pass is the case under test; the two-zone pass shows that the same steps do
    // write and read a real group.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "two zones" : "one zone");
        TTavexAmpSettings m;
        // The group is filled with AddZone, one zone at a time, rather than by setting the whole
        // set as BuildRichModel does.
        TZoneGroup* group = m.GetZoneGroup(1);
        group->AddZone(0);
        if (second) group->AddZone(7);
        const QByteArray first = Save(m, "first.ampcfg");
        EXPECT_EQ(first.contains("<zone_group>"), second);
        TTavexAmpSettings read;
        ASSERT_TRUE(read.FileOpen(Path("first.ampcfg")));
        // Zone 7 belongs to a group after reading only when it was added and the group was
        // written.
        EXPECT_EQ(read.FindZoneGroup(7) != nullptr, second);
        EXPECT_EQ(Save(read, "second.ampcfg").toStdString(), first.toStdString());
    }
}

TEST_F(AmpConfigFile, SourceGainsInSourceOrderReadInEitherOrder) {
    model.SetSourceGain(S1, -3);
    model.SetSourceGain(S4, 7);
    model.SetSourceGain(S5, 2);
    model.SetSourceGain(S12, 4);
    // The writer puts the gains in source order, not number order: S5, S4, S1, S12.
    const QByteArray text = Save(model, "gains.ampcfg");
    // Source order: S5, S6, S7, S4, S8, S1, S2, S3, S9 .. S12.
    const QByteArray sourceOrder = "<source_gain name=\"S5\">2</source_gain>\r\n\t"
                                   "<source_gain name=\"S4\">7</source_gain>\r\n\t"
                                   "<source_gain name=\"S1\">-3</source_gain>\r\n\t"
                                   "<source_gain name=\"S12\">4</source_gain>";
    EXPECT_TRUE(text.contains(sourceOrder)) << text.right(300).toStdString();
    // Files written S1 first read back the same.
    QByteArray numberOrder = text;
    // The same four gains are rewritten in number order to show that the reader does not depend on
    // the order in the file.
    numberOrder.replace(sourceOrder, "<source_gain name=\"S1\">-3</source_gain>\r\n\t"
                                     "<source_gain name=\"S4\">7</source_gain>\r\n\t"
                                     "<source_gain name=\"S5\">2</source_gain>\r\n\t"
                                     "<source_gain name=\"S12\">4</source_gain>");
    // If the source-order text had not been found, replace would change nothing and the second
    // pass would only repeat the first.
    ASSERT_NE(numberOrder, text);
    for (const QByteArray& bytes : {text, numberOrder}) {
        WriteAll(Path("in.ampcfg"), bytes);
        TTavexAmpSettings loaded;
        ASSERT_TRUE(loaded.FileOpen(Path("in.ampcfg")));
        EXPECT_EQ(loaded.GetSourceGain(S1), -3);
        EXPECT_EQ(loaded.GetSourceGain(S4), 7);
        EXPECT_EQ(loaded.GetSourceGain(S5), 2);
        EXPECT_EQ(loaded.GetSourceGain(S12), 4);
        // Both input orders save back to the source-order text.
        EXPECT_EQ(Save(loaded, "out.ampcfg"), text);
    }
}

// Permissions as the designer's files get them through the atomic-write
// helper: a new file the umask's usual ones, a replaced file its own; a
// configuration with passwords in it is its owner's alone, new or replaced.
TEST_F(AmpConfigFile, FileGetsThePermissionsTheDesignersFilesGet) {
    // umask returns the old mask, which is put back once the files are written. With mask 022, new
    // files get 0666 & ~022 = 0644.
    const mode_t umask = ::umask(022);
    // This file exists beforehand with mode 0640, so the save replaces an existing file.
    WriteAll(Path("perm.ampcfg"), "old");
    ::chmod(Path("perm.ampcfg").toLocal8Bit().constData(), 0640);
    model.FileSave(Path("perm.ampcfg"));
    model.FileSave(Path("new.ampcfg"));
    QString error;
    // A file written directly through the shared atomic-write helper, used to compare against the
    // mode of a newly saved configuration.
    ASSERT_TRUE(platform::WriteFileAtomically(Path("designer.keycfg"), "<keypad_configuration/>", error));
    TTavexAmpSettings withPasswords;
    // BuildRichModel gives this model media server and account passwords. Its saves are expected
    // to come out as 0600 whether the target is new or already existed with mode 0644.
    BuildRichModel(withPasswords);
    WriteAll(Path("secret-old.ampcfg"), "old");
    ::chmod(Path("secret-old.ampcfg").toLocal8Bit().constData(), 0644);
    withPasswords.FileSave(Path("secret-old.ampcfg"));
    withPasswords.FileSave(Path("secret-new.ampcfg"));
    ::umask(umask);
    const auto mode = [&](const char* name) {
        struct stat st {};
        EXPECT_EQ(::stat(Path(name).toLocal8Bit().constData(), &st), 0) << name;
        // Masking with 0777 drops the file-type bits and keeps only the permission bits.
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode("new.ampcfg"), 0644u);
    EXPECT_EQ(mode("new.ampcfg"), mode("designer.keycfg"));
    // The existing 0640 file keeps its own mode instead of getting the umask default.
    EXPECT_EQ(mode("perm.ampcfg"), 0640u);
    EXPECT_EQ(mode("secret-old.ampcfg"), 0600u);
    EXPECT_EQ(mode("secret-new.ampcfg"), 0600u);
    // Saving into a folder that does not exist throws ESettingsError; it does not return false.
    EXPECT_THROW(model.FileSave(Path("missing-dir/x.ampcfg")), ESettingsError);
}

// A separate suite name for save failures that reuses the AmpConfigFile fixture.
class SaveFailure : public AmpConfigFile {};

// A full disk while the configuration is saved: the error names the file and
// the system's reason, and the old file stays as it was, with no temporary
// file beside it.
TEST_F(SaveFailure, AmplifierConfiguration) {
    // The rich model saves to more than the 1000-unit size limit set below, since even the empty
    // layout holds 1632 zone elements.
    BuildRichModel(model);
    WriteAll(Path("rich.ampcfg"), "<?xml version='1.0'?>\r\n<amplifier_configuration/>\r\n");
    const auto before = testsupport::FolderState(dir);
    // The placeholder stays when no exception arrives, so the comparison below fails instead of
    // passing without a save error.
    QString message = QStringLiteral("(no error)");
    {
        // The limit lasts only for this block, so the folder snapshot below is taken with normal
        // limits back in place.
        testsupport::TFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Ok());
        try {
            model.FileSave(Path("rich.ampcfg"));
        } catch (const ESettingsError& e) {
            message = QString::fromStdString(e.what());
        }
    }
    // The message is "Cannot write file", the quoted path, and the reason that the size-limit
    // helper reports.
    EXPECT_EQ(message, QStringLiteral("Cannot write file \"%1\". %2").arg(Path("rich.ampcfg"), testsupport::TFileSizeLimit::Reason()));
    // The snapshot must match: the old small file is unchanged and no temporary file is left
    // behind.
    EXPECT_EQ(testsupport::FolderState(dir), before);
}

TEST_F(AmpConfigFile, LoadReportsEverythingAndKeepsTheSendEvent) {
    BuildRichModel(model);
    Save(model, "rich.ampcfg");
    // Clears the fixture's list of amplifiers so that loading runs with no amplifier known.
    Amplifiers.clear();
    TTavexAmpSettings live;
    // Records every zone and unit change that the load reports, counted below per setting and
    // zone.
    ChangeRecorder rec(live);
    std::vector<Sent> liveSent;
    live.SetSendCommandEvent([&liveSent](const TCommandPacket& p) {
        liveSent.push_back(Sent{p.Cmd, p.Zone, std::vector<int>(p.Data.begin(), p.Data.end())});
    });
    ASSERT_TRUE(live.FileOpen(Path("rich.ampcfg")));
    EXPECT_TRUE(liveSent.empty()); // loading never sends
    EXPECT_EQ(rec.CountZone(LabelAmpSetting, 0), 1);
    // Two preset names, plus the S13 label of zone 0, whose setting number (42 + 12) is shared.
    EXPECT_EQ(rec.CountZone(PresetLabelSetting), 2 * 96 + 1);
    // The source gain is reported once for each of the 96 zones.
    EXPECT_EQ(rec.CountZone(SourceGainSetting1), 96);
    EXPECT_EQ(rec.CountZone(MuteAmpSetting, 0), 1);
    EXPECT_EQ(rec.CountZone(ZoneLinkSetting, 6), 1);
    EXPECT_EQ(rec.Unit.size(), 5u);
    // Labels loaded while no amplifier is known are kept, and cached.
    EXPECT_EQ(live.GetZoneLabels(0)->mLabelAmp, QStringLiteral("Lounge"));
    // The registry key for Zone1 holds the label of zone index 1, the one set to "Kitchen &
    // <Dining>".
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser,
                               QStringLiteral("\\SOFTWARE\\Tavex\\ZCS\\Zone1"));
    EXPECT_EQ(key.ReadString(QStringLiteral("LabelA")), QStringLiteral("Kitchen & <Dining>"));

    // A send after loading still goes to the handler set before the load, so FileOpen keeps the
    // send event it found.
    live.GetPresetSettings(Preset1)->SendSetting(PresetLabelSetting);
    ASSERT_EQ(liveSent.size(), 1u);
    EXPECT_EQ(liveSent[0].Cmd, 0x2A);
}

// When a group links volume, loading still keeps each zone's own value from the file. Once loaded,
// the group links live changes.
TEST_F(AmpConfigFile, LoadDoesNotPropagateGroupsIntoOtherPresets) {
    // Written by hand in the file's format: a linked pair and differing volumes.
    const QByteArray file =
        "<?xml version='1.0'?>\r\n<amplifier_configuration>\r\n"
        "\t<amplifier_type>vx4860 series</amplifier_type>\r\n"
        "\t<zone_group><source_link>on</source_link><volume_link>on</volume_link>"
        "<standby_link>on</standby_link><zones>2,3</zones></zone_group>\r\n"
        "\t<preset index=\"4\"><zone index=\"2\"><volume_amp>10</volume_amp>"
        "<standby_amp>on</standby_amp><mute_amp>on</mute_amp></zone>"
        "<zone index=\"3\"><volume_amp>20</volume_amp><standby_amp>off</standby_amp></zone>"
        "</preset></amplifier_configuration>";
    WriteAll(Path("groups.ampcfg"), file);
    // Files number presets one above the Preset enum: Preset1 is index 2, as in the error paths
    // below, and Preset3 is index 4.
    model.mPresetMode = Preset3; // the preset whose zone settings are index 4
    ASSERT_TRUE(model.FileOpen(Path("groups.ampcfg")));
    // Zones 2 and 3 keep 10 and 20 even though the group in the file links volume and standby.
    EXPECT_EQ(model.GetPresetZoneSettings(Preset3, 2)->mVolumeAmp, 10);
    EXPECT_EQ(model.GetPresetZoneSettings(Preset3, 3)->mVolumeAmp, 20);
    EXPECT_TRUE(model.GetPresetZoneSettings(Preset3, 2)->mMuteAmp);
    EXPECT_FALSE(model.GetPresetZoneSettings(Preset3, 3)->mStandbyOnAmp);
    // Zone 3 has no mute_amp element, so mute is not marked as available for it.
    EXPECT_FALSE(model.GetPresetZoneSettings(Preset3, 3)->mAvailableSettings.test(MuteAmpSetting));
    EXPECT_EQ(model.FindZoneGroup(3)->mZones, (TZoneSet{2, 3}));
    // The loaded group links live changes again.
    model.GetPresetZoneSettings(Preset3, 2)->SetIntegerSetting(VolumeAmpSetting, 33);
    // A change made after loading spreads through the loaded group: zone 3 follows zone 2 to 33.
    EXPECT_EQ(model.GetPresetZoneSettings(Preset3, 3)->mVolumeAmp, 33);
}

// Preset index 1 in the file is the page preset, and index 3 is Preset2.
TEST_F(AmpConfigFile, ContactClosureFlagOfThePagePreset) {
    const QByteArray head = "<?xml version='1.0'?><amplifier_configuration>"
                            "<amplifier_type>vx4860 series</amplifier_type>";
    // An older file without the flag: the zones' play-sound value sets it.
    WriteAll(Path("old.ampcfg"),
             head + "<preset index=\"3\"><zone index=\"4\"><play_sound>off</play_sound></zone>"
                    "</preset></amplifier_configuration>");
    // Without the flag element, play_sound off in a zone of preset index 3 leaves the page
    // preset's contact-closure flag off.
    ASSERT_TRUE(model.FileOpen(Path("old.ampcfg")));
    EXPECT_FALSE(model.GetPresetSettings(PresetPagePreset)->mPlaySoundOnContactClosure);
    // A file with the flag keeps it.
    WriteAll(
        Path("new.ampcfg"),
        head +
            "<preset index=\"1\"><play_sound_on_contact_closure>on</play_sound_on_contact_closure></preset>"
            "<preset index=\"3\"><zone index=\"4\"><play_sound>off</play_sound></zone></preset>"
            "</amplifier_configuration>");
    // The explicit flag wins: it stays on even though the same zone's play_sound is off.
    ASSERT_TRUE(model.FileOpen(Path("new.ampcfg")));
    EXPECT_TRUE(model.GetPresetSettings(PresetPagePreset)->mPlaySoundOnContactClosure);
    // The zone's own play_sound value is still read as off.
    EXPECT_FALSE(model.GetPresetZoneSettings(Preset2, 4)->mPlaySound);
}

TEST_F(AmpConfigFile, OlderFormsAndLocaleIndependentTimes) {
    // The default locale is kept so that it can be put back after the Finnish one has been tried.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland)); // uses '.' between hours and minutes
    // Older forms: a zone_link inside a zone, an unpadded 7:05, an unknown weekday name, a
    // non-numeric page_preset2 and an unknown source_gain name. None of these refuses the file.
    WriteAll(
        Path("older.ampcfg"),
        "<?xml version='1.0'?><amplifier_configuration><amplifier_type>vx4860 series</amplifier_type>"
        "<preset index=\"0\"><zone index=\"4\"><zone_link><zone>6</zone><volume_link>on</volume_link>"
        "<standby_link>off</standby_link></zone_link></zone></preset>"
        "<preset index=\"2\"><alarm><enable>on</enable><time>7:05</time><weekdays>mon,xyz</weekdays></alarm>"
        "<dnd><substitute_preset>3</substitute_preset><time_from>22:00</time_from><time_to>6:30</time_to></"
        "dnd>"
        "</preset><page_preset2>x</page_preset2><source_gain name=\"USB\">3</source_gain>"
        "</amplifier_configuration>");
    ASSERT_TRUE(model.FileOpen(Path("older.ampcfg")));
    const TZoneGroup* g = model.FindZoneGroup(4);
    ASSERT_NE(g, nullptr);
    // The zone_link under zone 4 that names zone 6 becomes a group of {4,6}, carrying the link
    // flags given there.
    EXPECT_EQ(g->mZones, (TZoneSet{4, 6}));
    EXPECT_TRUE(g->mLinkVolume);
    EXPECT_FALSE(g->mLinkStandby);
    const TPresetSettings* p = model.GetPresetSettings(Preset1);
    EXPECT_EQ(p->mAlarmTime, QTime(7, 5));
    // "mon,xyz" reads as TDaySet(0b10): the unknown name xyz adds nothing.
    EXPECT_EQ(p->mAlarmDays, TDaySet(0b10));
    EXPECT_EQ(p->mDNDTime_to, QTime(6, 30));
    // substitute_preset 3 maps to Preset2, the same one-above numbering as the preset index.
    EXPECT_EQ(p->mDNDSubstitutePreset, Preset2);
    // The unreadable page_preset2 "x" leaves the value at PresetPagePreset.
    EXPECT_EQ(model.mPagePreset2, PresetPagePreset);
    EXPECT_EQ(model.GetSourceGain(SourceReserved1), 0);
    const QByteArray text = Save(model, "older-saved.ampcfg");
    // Times are saved zero-padded with a colon, whatever separator the default locale uses.
    EXPECT_TRUE(text.contains("<time>07:05</time>"));
    EXPECT_TRUE(text.contains("<time_to>06:30</time_to>"));
    QLocale::setDefault(saved);
}

// Each bad file must leave the open model, its recorded changes and the registry label cache
// exactly as they were.
TEST_F(AmpConfigFile, FailedLoadsChangeNothing) {
    BuildRichModel(model);
    const QByteArray rich = Save(model, "rich.ampcfg");
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser,
                               QStringLiteral("\\SOFTWARE\\Tavex\\ZCS\\Zone0"));
    // This label was cached by saving or building the rich model. It must differ from the live one
    // for the cache check below to mean anything.
    const QString cachedLabel = key.ReadString(QStringLiteral("LabelA"));

    TTavexAmpSettings live;
    live.GetZoneLabels(0)->SetLabelAmp(QStringLiteral("Live label"));
    live.SetPagePreset2(Preset7);
    const QByteArray before = Save(live, "before.ampcfg");
    const QString cachedLive = key.ReadString(QStringLiteral("LabelA"));
    // If the two cached labels were equal, a load that rewrote the cache would go unnoticed.
    ASSERT_NE(cachedLive, cachedLabel);
    ChangeRecorder rec(live);

    QByteArray wrongType = rich;
    wrongType.replace("vx4860 series", "vx9999 series");
    QByteArray badZones = rich;
    badZones.replace("<enabled_zones_amp>0,1,40</enabled_zones_amp>",
                     "<enabled_zones_amp>0,96</enabled_zones_amp>");
    QByteArray tooManyUsers = rich;
    // The file still holds two accounts but claims a length of 1, so the second one, guest, is one
    // too many.
    tooManyUsers.replace("<user_accounts length=\"2\">", "<user_accounts length=\"1\">");
    QByteArray badRepeats = rich;
    // Only the first macro item has repeats 2, so the error names item index 0.
    badRepeats.replace("<repeats>2</repeats>", "<repeats>8</repeats>");
    QByteArray badVolume = rich;
    badVolume.replace("<volume_amp>40</volume_amp>", "<volume_amp>256</volume_amp>");
    QByteArray badTime = rich;
    badTime.replace("<time>07:30</time>", "<time>25:30</time>");
    QByteArray noType = rich;
    noType.replace("<amplifier_type>vx4860 series</amplifier_type>", "");
    // Each refusal names the problem, the file and the element at fault.
    const QString file = QDir::toNativeSeparators(Path("bad.ampcfg"));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* box;     // message box text, or null when the read raises
        const char* error;   // expected error text (first line)
        const char* element; // expected element line
    } cases[] = {
        {"truncated", rich.left(rich.size() / 2), "Error loading file", nullptr, nullptr},
        {"foreign", "<?xml version='1.0'?><keypad_configuration/>", nullptr,
         "amplifier_type element not found", "(document)"},
        {"empty", QByteArray(), "Error loading file", nullptr, nullptr},
        {"wrong type", wrongType, "Amplifier type unsupported by this program version.", nullptr, nullptr},
        {"no type", noType, nullptr, "amplifier_type element not found", "(document)"},
        {"zone 96", badZones, nullptr, "'96' is not a valid zone number",
         "amplifier_configuration / preset index=2 / enabled_zones_amp = '0,96'"},
        {"too many users", tooManyUsers, nullptr, "user_accounts holds more entries than its length",
         "amplifier_configuration / unit id=4660 / user_accounts / username = 'guest'"},
        {"repeats 8", badRepeats, nullptr, "repeats out of range",
         "amplifier_configuration / preset index=2 / macro / item index=0 / repeats = '8'"},
        {"volume 256", badVolume, nullptr, "volume_amp out of range",
         "amplifier_configuration / preset index=0 / zone index=0 / volume_amp = '256'"},
        {"time 25:30", badTime, nullptr, "'25:30' is not a valid time",
         "amplifier_configuration / preset index=2 / alarm / time = '25:30'"},
        {"index x", QByteArray(rich).replace("<zone index=\"0\">", "<zone index=\"x\">"), nullptr,
         "'x' is not a valid integer value",
         "amplifier_configuration / unit id=4660 / zone_assignments / zone index=x = '0'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        WriteAll(Path("bad.ampcfg"), c.bytes);
        // c.box decides which way the load is expected to fail.
        if (c.box) {
            EXPECT_FALSE(live.FileOpen(Path("bad.ampcfg")));
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            const QStringList lines = boxes.Boxes()[0].text.split(QLatin1Char('\n'));
            EXPECT_EQ(lines.front(), QString::fromLatin1(c.box));
            // A file that does not load says which file and why.
            if (std::string_view(c.box) == "Error loading file") {
                ASSERT_EQ(lines.size(), 4);
                EXPECT_EQ(lines[2], file);
                EXPECT_FALSE(lines[3].isEmpty());
            }
            EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Error"));
            EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
        } else {
            try {
                live.FileOpen(Path("bad.ampcfg"));
                ADD_FAILURE() << "no error raised";
            } catch (const ESettingsError& e) {
                // A thrown error has the problem, a blank line, "File:" and "Element:". The
                // element is a path joined by " / ", with its key attribute and the offending
                // value in quotes.
                EXPECT_EQ(e.Text().toStdString(),
                          QStringLiteral("%1\n\nFile: %2\nElement: %3")
                              .arg(QString::fromLatin1(c.error), file, QString::fromLatin1(c.element))
                              .toStdString());
            }
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        // A failed load reports no change at all, so none can have been applied halfway.
        EXPECT_TRUE(rec.Zone.empty());
        EXPECT_TRUE(rec.Unit.empty());
        EXPECT_EQ(key.ReadString(QStringLiteral("LabelA")), cachedLive);
        EXPECT_EQ(Save(live, "after.ampcfg"), before);
    }
    // The reasons a file does not load.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } unreadable[] = {
        {"unclosed", "<?xml version='1.0'?>\r\n<amplifier_configuration>\r\n\t<zone>",
         "Start-end tags mismatch at line 3, column"},
        {"no root", "<?xml version='1.0'?>\r\n", "No document element found at line 2, column 1"},
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        WriteAll(Path("bad.ampcfg"), c.bytes);
        EXPECT_FALSE(live.FileOpen(Path("bad.ampcfg")));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(QStringLiteral("Error loading file\n\n%1\n%2")
                                                           .arg(file, QString::fromLatin1(c.reason))))
            << boxes.Boxes()[0].text.toStdString();
    }
    boxes.Clear();
    // A missing file also gives a box, with the path followed by the system's "No such file"
    // reason.
    EXPECT_FALSE(live.FileOpen(Path("does-not-exist.ampcfg")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(QStringLiteral("does-not-exist.ampcfg\nNo such file")))
        << boxes.Boxes()[0].text.toStdString();
    // After every failure above, including the missing file, the model still saves to its original
    // bytes.
    EXPECT_EQ(Save(live, "after.ampcfg"), before);
}

} // namespace

namespace {

// Elements nested `depth` levels below the root, `inner` at the bottom.
QByteArray Nested(const char* root, int depth, const QByteArray& inner) {
    QByteArray text = "<?xml version='1.0'?>\r\n<" + QByteArray(root) + ">";
    // Each level adds seven bytes, three for "<a>" and four for "</a>", so the text is built
    // without reallocating.
    text.reserve(text.size() + depth * 7 + inner.size() + 64);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text + "</" + QByteArray(root) + ">\r\n";
}

// About 10 MB of empty sibling elements, then `last`.
QByteArray Siblings(const char* root, const QByteArray& first, const QByteArray& last) {
    QByteArray text = "<?xml version='1.0'?>\r\n<" + QByteArray(root) + ">" + first;
    const QByteArray sibling = "<s/>";
    text.reserve(10 * 1024 * 1024 + 256);
    while (text.size() < 10 * 1024 * 1024)
        text += sibling;
    return text + last + "</" + QByteArray(root) + ">\r\n";
}

} // namespace

// Damaged and hostile files: each is refused with a clear error (or a box)
// and without a crash, and the open settings stay as they were.
TEST_F(AmpConfigFile, HostileFilesAreRefusedAndChangeNothing) {
    // The live model gets a label and a page preset so that an unwanted change would show in its
    // saved bytes.
    TTavexAmpSettings live;
    live.GetZoneLabels(0)->SetLabelAmp(QStringLiteral("Live label"));
    live.SetPagePreset2(Preset7);
    const QByteArray before = Save(live, "before.ampcfg");
    ChangeRecorder rec(live);

    const QByteArray type = "<amplifier_type>vx4860 series</amplifier_type>";
    // 100000 levels is far past the 256-level limit; half of it is also used as a truncated case.
    const QByteArray deep = Nested("amplifier_configuration", 100000, type);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* box;   // message box text, or null when the read raises
        const char* error; // expected error text
    } cases[] = {
        {"nested 100k levels", deep, nullptr, "Elements are nested deeper than 256 levels"},
        {"nested one level too deep", Nested("amplifier_configuration", 255, type), nullptr,
         "Elements are nested deeper than 256 levels"},
        {"nested and truncated", deep.left(deep.size() / 2), "Error loading file", nullptr},
        {"10 MB of siblings", Siblings("amplifier_configuration", type, "<page_preset2>99</page_preset2>"),
         nullptr, "page_preset2 out of range"},
        {"unit id of the wrong type", "<amplifier_configuration>" + type + "<unit id=\"abc\"/></amplifier_configuration>",
         nullptr, "'abc' is not a valid integer value"},
        {"preset index of the wrong type",
         "<amplifier_configuration>" + type + "<preset index=\"1.5\"/></amplifier_configuration>", nullptr,
         "'1.5' is not a valid integer value"},
        {"type holding elements",
         "<amplifier_configuration><amplifier_type><b>vx4860 series</b></amplifier_type></amplifier_configuration>",
         "Amplifier type unsupported by this program version.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        WriteAll(Path("hostile.ampcfg"), c.bytes);
        if (c.box) {
            EXPECT_FALSE(live.FileOpen(Path("hostile.ampcfg")));
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            // Only the first line of the box is compared; the rest carries the path and the
            // reason.
            EXPECT_EQ(boxes.Boxes()[0].text.section(QLatin1Char('\n'), 0, 0), QString::fromLatin1(c.box));
        } else {
            // The problem first, then the file (and the element where one is at fault).
            try {
                live.FileOpen(Path("hostile.ampcfg"));
                ADD_FAILURE() << "no error raised";
            } catch (const ESettingsError& e) {
                EXPECT_EQ(e.Text().section(QLatin1Char('\n'), 0, 0), QString::fromLatin1(c.error));
                // The path follows the problem after a blank line; the element line is not checked
                // here.
                EXPECT_TRUE(e.Text().contains(QStringLiteral("\n\nFile: ") +
                                              QDir::toNativeSeparators(Path("hostile.ampcfg"))))
                    << e.Text().toStdString();
            }
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        EXPECT_TRUE(rec.Zone.empty());
        EXPECT_TRUE(rec.Unit.empty());
        EXPECT_EQ(Save(live, "after.ampcfg"), before);
    }

    // As deep as a file may be: read, the type found at the bottom.
    WriteAll(Path("deepest.ampcfg"), Nested("amplifier_configuration", 254, type));
    EXPECT_TRUE(live.FileOpen(Path("deepest.ampcfg")));
}
