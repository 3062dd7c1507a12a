/*
 * Describes each music-server applet class to the rest of the program: its button-class table, the
 * setup text shown to the user, demo lines for previews, its firmware test and preset source
 * names. Small helpers in the anonymous namespace build these lists and texts. The media player
 * applet also stores an amplifier zone. The zone passes through the binary block, the XML element,
 * AssignTo and SetZone, and each path either rejects an out-of-range zone or maps it to the
 * default, so mZone stays within 0..95. MediaPluginClasses lists the classes for the package to
 * register.
 */
#include "plugins/media/MusicServerApplets.h"

#include "model/Utils.h"
#include "plugins/media/VXPlayCtrlAppProperties.h"

#include <array>

namespace {

// Name of the XML child element that holds the zone; Save writes it and LoadElement matches
// children against it.
const char* const TagZone = "zone";

// Joins the texts with CR LF between entries and none after the last, so an empty entry gives a
// blank line: "a", "", "b" becomes a, CR LF, CR LF, b. Where one sentence is split over two
// entries, the line break falls at the split.
QString Lines(std::initializer_list<const char*> Texts) {
    QStringList lines;
    for (const char* text : Texts) lines << QString::fromUtf8(text);
    return lines.join(QStringLiteral("\r\n"));
}

// Appends to whatever Lines already holds and clears nothing, so a caller's demo lines follow any
// earlier ones.
void Append(QStringList& Lines, std::initializer_list<const char*> Texts) {
    for (const char* text : Texts) Lines << QString::fromUtf8(text);
}

// Builds the classes in the order the IDs are given, all in one group. An ID may repeat, as the
// None entries do in the tables below.
TButtonClasses Table(TButtonClassGroup Group, std::initializer_list<uint8_t> IDs) {
    TButtonClasses classes;
    for (uint8_t id : IDs) classes.append(TButtonClass(Group, id));
    return classes;
}

// Firmware below 4.0 (major and minor as one number).
bool Below4(uint8_t Major, uint8_t Minor) {
    // Major and minor combine as Major * 256 + Minor. So 3.255 gives 1023 and counts as below 4.0,
    // while 4.0 gives 1024 and does not. The uint8_t operands promote to int, so the sum cannot
    // overflow.
    return Major * 256 + Minor < 1024;
}

// A zone number as files and blocks hold it: outside 0..95 is the default.
int ValidZone(int Zone) {
    // Used where a zone comes from stored data, so a bad value becomes DefaultZone instead of
    // being dropped by SetZone, which would leave the old zone. A byte of 200 gives zone 1; 95
    // stays 95.
    return Zone >= 0 && Zone <= TVXPlayCtrlApplet::MaxZone ? Zone : TVXPlayCtrlApplet::DefaultZone;
}

} // namespace

// ---- iPort ----

TButtonClasses TiPortApplet::ClassButtonClasses() {
    // Sixteen entries. The two None IDs separate the navigation, transport and repeat/shuffle
    // blocks, the same layout Autonomic and Vantage DMM use with their own IDs.
    return Table(iPortClassGroup,
                 {ButtonClass_iPort_Menu, ButtonClass_iPort_Select, ButtonClass_iPort_Up, ButtonClass_iPort_Down,
                  ButtonClass_iPort_PageUp, ButtonClass_iPort_PageDown, ButtonClass_iPort_None, ButtonClass_iPort_Play,
                  ButtonClass_iPort_Pause, ButtonClass_iPort_PlayPause, ButtonClass_iPort_Stop, ButtonClass_iPort_Next,
                  ButtonClass_iPort_Previous, ButtonClass_iPort_None, ButtonClass_iPort_Repeat,
                  ButtonClass_iPort_Shuffle});
}

QString TiPortApplet::ClassSettingsInfo() {
    // Shown as the applet's settings help; each entry becomes one line of the result.
    return Lines({
        "FS-22 (or earlier): the port type must be set to \"RS-232\" in the assigned device.",
        "",
        "FS-23: the port type must be set to \"Ethernet\" in the assigned device and a constant IP address must be "
        "assigned to the iPort and to the device.",
        "There are two ways to do this:",
        "1. Connect the FS-23 to a TV and use the remote to access the \"Status\" screen and note the MAC address. "
        "The MAC address can then be",
        "used in the DHCP server to assign a constant IP address to the iPort.",
        "2. Enter the current IP address shown in the \"Status\" screen (on the TV) into a web browser and select the "
        "\"Configuration\" tab (use \"root\" for the",
        "user name and leave the password blank). Here DHCP can be disabled and a static address can be assigned.",
        "The port must be set to 47678 in the device.",
    });
}

void TiPortApplet::FillDemoList(QStringList& Lines) const {
    Append(Lines, {"My iPod", "Playlists", "Artists", "Albums", "Songs", "Genres", "Composers"});
}

// ---- DLO ----

TButtonClasses TDLOApplet::ClassButtonClasses() {
    // Built by GetButtonClassSequence from 1 and 10 in the DLO group, not from a listed table like
    // the other music servers.
    return GetButtonClassSequence(DLOClassGroup, 1, 10);
}

void TDLOApplet::FillDemoList(QStringList& Lines) const {
    // Ten lines: a menu line and nine numbered ones.
    Append(Lines, {"Menu", "Line 1", "Line 2", "Line 3", "Line 4", "Line 5", "Line 6", "Line 7", "Line 8", "Line 9"});
}

// ---- Autonomic ----

TButtonClasses TAutonomicApplet::ClassButtonClasses() {
    return Table(AutonomicClassGroup,
                 {ButtonClass_Autonomic_Menu, ButtonClass_Autonomic_Select, ButtonClass_Autonomic_Up,
                  ButtonClass_Autonomic_Down, ButtonClass_Autonomic_PageUp, ButtonClass_Autonomic_PageDown,
                  ButtonClass_Autonomic_None, ButtonClass_Autonomic_Play, ButtonClass_Autonomic_Pause,
                  ButtonClass_Autonomic_PlayPause, ButtonClass_Autonomic_Stop, ButtonClass_Autonomic_Next,
                  ButtonClass_Autonomic_Previous, ButtonClass_Autonomic_None, ButtonClass_Autonomic_Repeat,
                  ButtonClass_Autonomic_Shuffle});
}

QString TAutonomicApplet::ClassSettingsInfo() {
    return Lines({
        "RS-232 control: select \"Enabled\", 38400 baud, 8 databits, no parity and 1 stop bit on the appropriate "
        "serial port in the MCS Configuration utility.",
        "",
        "Ethernet control: for Q9 firmware v2.3 or higher, the computer name can be used. Otherwise use a static IP "
        "address on the media server and enter its ",
        "IP address into the device assigned to the Autonomic applet. The server uses TCP port 5004 by default.",
        "",
        "Autonomic Controls Media Control Server Version 2 or above is required.",
    });
}

// Incompatible when the inherited multi-source test already says so, or else when the firmware is
// below 4.0. Below4 runs only when the base test passes.
bool TAutonomicApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                              uint8_t FirmwareTypeCode) const {
    return TMultiSourceMusicServerApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor,
                                                                 FirmwareTypeCode) ||
           Below4(FirmwareVerMajor, FirmwareVerMinor);
}

void TAutonomicApplet::FillDemoList(QStringList& Lines) const {
    Append(Lines, {"Source 1", "Playlists", "Artists", "Albums", "Tracks", "Genres", "Composers", "Now Playing"});
}

// ---- Vantage DMM ----

TVantageDMMApplet::TVantageDMMApplet(TZDMObject* Owner) : TMultiSourceMusicServerApplet(Owner) {
    // Names sources 0 to 3, which matches GetMaxSources of 4; index i gets "Source i+1", so index
    // 0 is "Source 1".
    for (int i = 0; i < 4; ++i) SetSourceName(i, QStringLiteral("Source %1").arg(i + 1));
}

TButtonClasses TVantageDMMApplet::ClassButtonClasses() {
    return Table(VantageDMMClassGroup,
                 {ButtonClass_VantageDMM_Menu, ButtonClass_VantageDMM_Select, ButtonClass_VantageDMM_Up,
                  ButtonClass_VantageDMM_Down, ButtonClass_VantageDMM_PageUp, ButtonClass_VantageDMM_PageDown,
                  ButtonClass_VantageDMM_None, ButtonClass_VantageDMM_Play, ButtonClass_VantageDMM_Pause,
                  ButtonClass_VantageDMM_PlayPause, ButtonClass_VantageDMM_Stop, ButtonClass_VantageDMM_Next,
                  ButtonClass_VantageDMM_Previous, ButtonClass_VantageDMM_None, ButtonClass_VantageDMM_Repeat,
                  ButtonClass_VantageDMM_Shuffle});
}

QString TVantageDMMApplet::ClassSettingsInfo() {
    return QStringLiteral("Use a static IP address on the DMM and enter its IP address into the device assigned to "
                          "this applet.");
}

bool TVantageDMMApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                               uint8_t FirmwareTypeCode) const {
    // Same rule as TAutonomicApplet: the base test, then Below4.
    return TMultiSourceMusicServerApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor,
                                                                 FirmwareTypeCode) ||
           Below4(FirmwareVerMajor, FirmwareVerMinor);
}

void TVantageDMMApplet::FillDemoList(QStringList& Lines) const {
    Append(Lines,
           {"Source 1", "Playlists", "Artists", "Albums", "Tracks", "Genres", "Internet Radio", "Now Playing"});
}

// ---- ReQuest ----

TReQuestApplet::TReQuestApplet(TZDMObject* Owner) : TMultiSourceMusicServerApplet(Owner) {
    // Only sources 0 and 1 get names here; any others keep what the base constructor gave them.
    SetSourceName(0, QStringLiteral("Zone 1"));
    SetSourceName(1, QStringLiteral("Zone 2"));
}

TButtonClasses TReQuestApplet::ClassButtonClasses() {
    // Twenty-seven entries: navigation and source keys, None, transport and shuffle/repeat, None,
    // then eight keypad letter groups.
    return Table(ReQuestClassGroup,
                 {ButtonClass_ReQuest_Cancel, ButtonClass_ReQuest_Up, ButtonClass_ReQuest_Down,
                  ButtonClass_ReQuest_Left, ButtonClass_ReQuest_Right, ButtonClass_ReQuest_Enter,
                  ButtonClass_ReQuest_PageUp, ButtonClass_ReQuest_PageDown, ButtonClass_ReQuest_Source,
                  ButtonClass_ReQuest_None, ButtonClass_ReQuest_Play, ButtonClass_ReQuest_Pause,
                  ButtonClass_ReQuest_PlayPause, ButtonClass_ReQuest_Stop, ButtonClass_ReQuest_NextTrack,
                  ButtonClass_ReQuest_PrevTrack, ButtonClass_ReQuest_Shuffle, ButtonClass_ReQuest_Repeat,
                  ButtonClass_ReQuest_None, ButtonClass_ReQuest_abc, ButtonClass_ReQuest_def, ButtonClass_ReQuest_ghi,
                  ButtonClass_ReQuest_jkl, ButtonClass_ReQuest_mno, ButtonClass_ReQuest_pqrs, ButtonClass_ReQuest_tuv,
                  ButtonClass_ReQuest_wxyz});
}

QString TReQuestApplet::ClassSettingsInfo() {
    return Lines({
        "RS-232 control: Set control port baud rate to 57600.",
        "",
        "Ethernet control: use a static IP address on the ReQuest media server and enter its IP address into the "
        "device assigned to the ReQuest applet. The server uses TCP port 3663 by default.",
        "",
        "ReQuest firmware 2.2.0 or higher is required.",
    });
}

int TReQuestApplet::GetMaxHeight() const {
    // With a font the height is capped at nine text lines, against a minimum of four from
    // GetMinHeight.
    return GetFont() ? TextLinesHeight(9) : TMultiSourceMusicServerApplet::GetMaxHeight();
}

void TReQuestApplet::FillDemoList(QStringList& Lines) const {
    Append(Lines, {"Home", "All Songs", "Artists =>", "Albums =>", "Genres =>", "Now Playing", "Playlists =>"});
}

// ---- media player ----

namespace {

// Indexed by TPlayerButtonClass value, so the order must match the enum: entry 0 is
// ButtonClass_None and entry 15 is ButtonClass_Back.
const std::array<const char*, 16> PlayerFunctionNames = {
    "(none)",    "Enter",   "Play", "Pause / Stop", "Stop",         "Play/Pause / Stop", "Next track", "Previous track",
    "Page Up",   "Page Down", "Up", "Down",         "Repeat Track", "Repeat Disc",       "Shuffle",    "Back",
};

// Shared by both media-player variants, which pass their panel name ("PNC" or "PND") for each %1.
// The empty QStrings give the blank lines between paragraphs.
QString PlayerSettingsInfo(const char* Panel) {
    const QString panel = QString::fromLatin1(Panel);
    return QStringList{
        QStringLiteral("Direct control: connect the %1 directly to the amplifier. The applet does not need a device "
                       "for configuring the communications mode.")
            .arg(panel),
        QString(),
        QStringLiteral("RS-232 control: connect the %1 to a Q9 and select the RS-232 port in the device assigned to "
                       "the applet.")
            .arg(panel),
        QString(),
        QStringLiteral("Ethernet control: connect the %1 to a Q9. For Q9 firmware v2.3 or higher, the network name "
                       "can be used. Otherwise use a static IP address on the amplifier and enter its IP address "
                       "into the device assigned to the applet.")
            .arg(panel),
        QStringLiteral("The amplifier uses TCP port 17037."),
    }
        .join(QStringLiteral("\r\n"));
}

} // namespace

TVXPlayCtrlApplet::TVXPlayCtrlApplet(TZDMObject* Owner) : TMusicServerApplet(Owner) {}

TButtonClasses TVXPlayCtrlApplet::ClassButtonClasses() {
    // StaticClass() serves as the group, so the IDs belong to this client class, from
    // ButtonClass_None through ButtonClass_Back.
    return GetButtonClassSequence(StaticClass(), ButtonClass_None, ButtonClass_Back);
}

QString TVXPlayCtrlApplet::ClassFunctionName(uint32_t FunctionID) {
    // An ID of 16 or more gives an empty string; for example, 5 names "Play/Pause / Stop".
    return FunctionID < PlayerFunctionNames.size() ? QString::fromUtf8(PlayerFunctionNames[FunctionID]) : QString();
}

QString TVXPlayCtrlApplet::ClassSettingsInfo() {
    return PlayerSettingsInfo("PNC");
}

const QMetaObject* TVXPlayCtrlApplet::ClassPropertyFrame() {
    return &TFrameVXPlayCtrlAppProperties::staticMetaObject;
}

void TVXPlayCtrlApplet::SetZone(TZone Value) {
    // An out-of-range value returns without change, so mZone keeps its last valid value. Paths
    // that read stored data call ValidZone first, so a bad value there still resets to the
    // default.
    if (Value < 0 || Value > MaxZone) return;
    SetRecorded(mZone, Value, "Zone");
}

bool TVXPlayCtrlApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                               uint8_t FirmwareTypeCode) const {
    // The base music-server test runs first; Below4 adds firmware before 4.0.
    return TMusicServerApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           Below4(FirmwareVerMajor, FirmwareVerMinor);
}

void TVXPlayCtrlApplet::FillDemoList(QStringList& Lines) const {
    // The doubled backslashes in the literals show on screen as network paths with two leading
    // backslashes.
    Append(Lines, {"Media Servers", "\\\\server1\\music", "\\\\server2\\bob\\music", "USB"});
}

TBinData TVXPlayCtrlApplet::GetData() const {
    // Appends six bytes after the base block, in this order: the zone, a zero byte and a zero
    // dword. GetSize accounts for them with its + 6. The zone fits in one byte because it is at
    // most 95.
    TBinData data = TMusicServerApplet::GetData();
    data.put_byte(uint8_t(mZone));
    data.put_byte(0);
    data.put_dword(0);
    return data;
}

void TVXPlayCtrlApplet::SetData(TBinData& Data) {
    // The base SetData runs first and reads its own block, so get_byte then takes the byte that
    // GetData wrote after it.
    TMusicServerApplet::SetData(Data);
    // The five bytes behind the zone are not read.
    SetZone(ValidZone(Data.get_byte()));
}

void TVXPlayCtrlApplet::AssignTo(QObject* Dest) const {
    // Assigning an applet to itself does nothing.
    if (Dest == this) return;
    TMusicServerApplet::AssignTo(Dest);
    // A destination that is not a media player gets only the base state.
    auto* d = qobject_cast<TVXPlayCtrlApplet*>(Dest);
    if (!d) return;
    // The zone is set within an update scope on the destination. mZone is already in range, so
    // SetZone accepts it.
    TUpdateScope update(d);
    d->SetZone(mZone);
}

void TVXPlayCtrlApplet::Save(pugi::xml_node Element) const {
    TMusicServerApplet::Save(Element);
    applets::SaveInt(Element, TagZone, mZone);
}

void TVXPlayCtrlApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TMusicServerApplet::LoadElement(Child, References);
    // Every child goes to the base loader first. The zone child is then read as well: LoadInt
    // falls back to DefaultZone, and ValidZone maps an out-of-range number.
    if (NameIs(Child.name(), TagZone)) SetZone(ValidZone(applets::LoadInt(Child, DefaultZone)));
}

QString TVXPlayCtrlAppletPND::ClassSettingsInfo() {
    return PlayerSettingsInfo("PND");
}

bool TVXPlayCtrlAppletPND::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                                  uint8_t FirmwareTypeCode) const {
    // Adds a cut-off at firmware 1.0: 1.0 gives 256 and is refused, 1.1 gives 257 and passes, and
    // any 0.x is refused.
    return TPNDApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor <= 256;
}

// ---- registration ----

QList<TZDMObjectClass> MediaPluginClasses() {
    // The classes are registered in the order of this list.
    return {
        TVXPlayCtrlApplet::StaticClass(),   TVXPlayCtrlAppletPND::StaticClass(), TiPortApplet::StaticClass(),
        TiPortPNDApplet::StaticClass(),     TDLOApplet::StaticClass(),           TAutonomicApplet::StaticClass(),
        TAutonomicPNDApplet::StaticClass(), TVantageDMMApplet::StaticClass(),    TReQuestApplet::StaticClass(),
    };
}
