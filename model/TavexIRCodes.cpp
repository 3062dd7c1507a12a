/*
 * Builds infrared codes for bus commands. A table, built once on first use, gives each command a
 * display name, a header byte, up to two data bytes and a class ID. TavexCodeBytes turns a command
 * and zone into a byte string; TavexCode appends a checksum and spells each bit as a timing pair;
 * TavexStr reads such a timing back as hex text. TavexFunctionUseful and the category helpers
 * decide which commands a device type and zone offers, and how they are labelled. TavexCodeOld
 * encodes an older 5-bit zone and 8-bit command form, and Swt7CommandName names relay module
 * commands.
 */
#include "model/TavexIRCodes.h"

#include "devlink/TavexGlobal.h"

#include <QByteArray>

namespace {

// Bus source code of source n (1..16).
int SourceCode(int n) {
    // Callers pass only 1..16, as the table loop does.
    return SortedSources[n - 1];
}
constexpr int MediaSourceCode = SourceMediaPlayer;

// bytes holds byteCount data bytes, from zero to two, which are sent after the header and zone
// bytes.
struct CommandEntry {
    QString name;
    uint8_t header = 0;
    uint8_t bytes[2] = {0, 0};
    uint8_t byteCount = 0;
    uint8_t classID = 0;
};

using CommandTable = std::array<CommandEntry, TavexCommandCount>;

// Entries that are not set keep their defaults: an empty name, header 0, no data bytes and class
// ID 0.
CommandTable BuildTable() {
    CommandTable t;
    // Copies the listed bytes into a two-byte array; every call below passes zero, one or two of
    // them.
    auto set = [&t](int cmd, QString name, uint8_t header, std::initializer_list<int> bytes, int classID) {
        CommandEntry& e = t[cmd];
        e.name = std::move(name);
        e.header = header;
        e.byteCount = 0;
        for (int b : bytes)
            e.bytes[e.byteCount++] = uint8_t(b);
        e.classID = uint8_t(classID);
    };
    set(vxStandbyCmd, QStringLiteral("Standby"), 0x01, {0x04}, 1);
    set(vxMuteCmd, QStringLiteral("Mute"), 0x02, {0x02}, 2);
    set(vxVolUpCmd, QStringLiteral("Vol Up"), 0x11, {}, 3);
    set(vxVolDownCmd, QStringLiteral("Vol Down"), 0x12, {}, 4);
    // For source n, audio adds 0x40 and on-and-source adds 0x80 to the same source code. Class IDs
    // are 4 + n up to source 8 and 31 + n after it; for example, source 3 gives 7 and source 12
    // gives 43.
    for (int n = 1; n <= 16; ++n) {
        const QString num = QString::number(n);
        set(vxSrc1Cmd + n - 1, QStringLiteral("Source ") + num, 0x03, {SourceCode(n)},
            n <= 8 ? 4 + n : 31 + n);
        set(vxSrc1AudioCmd + n - 1, QStringLiteral("Audio source ") + num, 0x03, {0x40 + SourceCode(n)}, 0);
        set(vxSrc1VideoCmd + n - 1, QStringLiteral("Video source ") + num, 0x28, {SourceCode(n)}, 0);
        set(vxOnSrc1Cmd + n - 1, QStringLiteral("On and Source ") + num, 0x03, {0x80 + SourceCode(n)}, 0);
    }
    set(vxSrcMediaCmd, QStringLiteral("Source Media"), 0x03, {MediaSourceCode}, 50);
    set(vxSrcMediaAudioCmd, QStringLiteral("Audio source Media"), 0x03, {0x40 + MediaSourceCode}, 0);
    set(vxOnCmd, QStringLiteral("On"), 0x01, {0x07}, 0);
    set(vxOffCmd, QStringLiteral("Off"), 0x01, {0x06}, 22);
    set(vxOnSrcMediaCmd, QStringLiteral("On and Source Media"), 0x03, {0x80 + MediaSourceCode}, 0);
    // The preset data byte is 0x81 + n, so preset 1 sends 0x82. Class IDs are 13..18 for presets
    // 1..6 and 60..67 for presets 7..14.
    for (int n = 1; n <= 14; ++n)
        set(vxSelectPreset1Cmd + n - 1, QStringLiteral("Select preset ") + QString::number(n), 0x1E,
            {0x81 + n}, n <= 6 ? 12 + n : 53 + n);
    set(vxAlarmOff, QStringLiteral("Alarms off"), 0x23, {0xFF, 0x00}, 19);
    set(vxAlarmOn, QStringLiteral("Alarms on"), 0x23, {0xFF, 0x01}, 20);
    set(vxAlarmSleep, QStringLiteral("Alarm sleep"), 0x23, {0xFF, 0x02}, 21);
    return t;
}

// Built on the first call; a function-local static is initialised once, even when several threads
// call it.
const CommandTable& Table() {
    static const CommandTable table = BuildTable();
    return table;
}

// Compares the command as an int against the table size before any table lookup.
bool InTable(TTavexCommand command) {
    return int(command) < TavexCommandCount;
}

// Preamp types set the preamp flag when the zone is encoded.
bool IsPreampType(TTavexCommandType type) {
    return type == PreampCommand || type == DorodavPreampCommand;
}

// Lengths of the generated code (units of 1/3 µs, ID 14 in units of 256/3 µs).
constexpr uint16_t BurstLength = 3000;
constexpr uint16_t LeadInLength = 9000;
constexpr uint16_t ZeroBitLength = 3000;
constexpr uint16_t OneBitLength = 6000;
// The closing gap after Vol Up and Vol Down codes; every other command uses WordGap.
constexpr uint16_t VolumeWordGap = 938;
constexpr uint16_t WordGap = 176;
constexpr uint16_t GeneratedCarrierPeriod = 272;

// Zeroes every length and clears the pairs, so TavexCode and TavexCodeOld set only the entries
// they use.
void ResetTiming(TIRTiming& t) {
    t.ModulationPeriod = GeneratedCarrierPeriod;
    t.Format = RepeatWord1;
    t.Repeats = 0;
    t.PeriodLengths.fill(0);
    t.ClearIDPairs();
}

} // namespace

QString TavexFunctionName(TTavexCommand command) {
    return InTable(command) ? Table()[command].name : QString();
}

// Decides whether a device type offers a command in a zone, where -1 means all zones.
bool TavexFunctionUseful(TTavexCommand command, TOptionalZone zone, TTavexCommandType commandType) {
    switch (commandType) {
    case VideoSwitcherCommand:
        return (command >= vxSrc1Cmd && command <= vxSrc16Cmd) ||
               (command >= vxSrc1VideoCmd && command <= vxSrc16VideoCmd);
    case AmpCommand:
    case PreampCommand: {
        bool useful;
        // Presets and alarms are offered only for all zones; Vol Up and Vol Down only for a single
        // zone; everything else for both.
        if (command >= vxSelectPreset1Cmd && command <= vxAlarmSleep)
            useful = zone == -1;
        else if (command == vxVolUpCmd || command == vxVolDownCmd)
            useful = zone != -1;
        else
            useful = true;
        // For example, PreampCommand, zone 40 and vxMuteCmd: the else branch sets true, then this
        // line sets false.
        if (commandType == PreampCommand && zone > 31) useful = false;
        return useful;
    }
    case DorodavAmpCommand:
    case DorodavPreampCommand: {
        // The Dorodav types first narrow the commands to sources 1..8 and the commands before
        // them, On through on-and-source 8, presets 1..6, and the alarms.
        const bool offered = command <= vxSrc8Cmd || (command >= vxOnCmd && command <= vxOnSrc8Cmd) ||
                             (command >= vxSelectPreset1Cmd && command <= vxSelectPreset6Cmd) ||
                             (command >= vxAlarmOff && command <= vxAlarmSleep);
        if (!offered) return false;
        // Reuses the amp or preamp rule for the matching plain type, so the zone rules above still
        // apply.
        const bool useful =
            TavexFunctionUseful(command, zone, commandType == DorodavAmpCommand ? AmpCommand : PreampCommand);
        // Dorodav amps also lose zones above 31, which the plain amp rule allows.
        return useful && zone <= 31;
    }
    // Relay module commands are never offered through this list.
    case Swt7Command:
        return false;
    }
    // Reached only for a type value outside the listed cases.
    return false;
}

namespace irtiming {

int TavexCommandClassID(TTavexCommand command) {
    return InTable(command) ? Table()[command].classID : 0;
}

// The layout is header, encoded zone, then the entry's data bytes. A command past the table still
// gives two bytes, with header 0.
QByteArray TavexCodeBytes(TOptionalZone zone, TTavexCommand command, TTavexCommandType commandType) {
    QByteArray bytes;
    const CommandEntry* e = InTable(command) ? &Table()[command] : nullptr;
    bytes.append(char(e ? e->header : 0));
    bytes.append(char(EncodeZone(zone, IsPreampType(commandType), false)));
    // bytes[2] is the first data byte; On and Off each have one, so the overwrite below stays
    // within the array.
    if (e) {
        for (int i = 0; i < e->byteCount; ++i)
            bytes.append(char(e->bytes[i]));
        // The relay module and the video switch switch on with 1 and off with 0.
        if ((commandType == Swt7Command || commandType == VideoSwitcherCommand) &&
            (command == vxOnCmd || command == vxOffCmd))
            bytes[2] = char(command == vxOnCmd ? 0x01 : 0x00);
    }
    return bytes;
}

// Off period IDs are 1 for the lead-in, 2 for a zero bit, 3 for a one bit and 14 for the closing
// gap; the first ID of every pair is 0, the burst length.
TIRTiming TavexCode(TOptionalZone zone, TTavexCommand command, TTavexCommandType commandType) {
    TIRTiming t;
    ResetTiming(t);
    t.PeriodLengths[0] = BurstLength;
    t.PeriodLengths[1] = LeadInLength;
    t.PeriodLengths[2] = ZeroBitLength;
    t.PeriodLengths[3] = OneBitLength;
    t.PeriodLengths[14] = command == vxVolUpCmd || command == vxVolDownCmd ? VolumeWordGap : WordGap;
    int k = 0;
    // A fixed preamble of four pairs: the lead-in, two zero bits and a one bit.
    for (TPeriodID off : {1, 2, 2, 3})
        t.PeriodIDPairs[k++] = {0, off};
    QByteArray bytes = TavexCodeBytes(zone, command, commandType);
    // The checksum makes all bytes sum to 0 modulo 256; for example, bytes summing to 5 get 0xFB
    // appended.
    uint8_t sum = 0;
    for (char b : bytes)
        sum = uint8_t(sum + uint8_t(b));
    bytes.append(char(uint8_t(0 - sum)));
    // Each byte goes most significant bit first, one pair per bit.
    for (char c : bytes) {
        const auto b = uint8_t(c);
        for (int bit = 7; bit >= 0; --bit)
            t.PeriodIDPairs[k++] = {0, TPeriodID((b >> bit) & 1 ? 3 : 2)};
    }
    // The pair count is 4 + 8 per byte + 1; a header, zone, two data bytes and a checksum make 45.
    t.PeriodIDPairs[k] = {0, 14};
    return t;
}

// Zones above 31 get no amp or preamp suffix; Dorodav types are labelled under their own prefix.
QString TavexCategory(TOptionalZone zone, TTavexCommandType commandType) {
    const QString z = QString::number(zone);
    if (commandType == DorodavAmpCommand || commandType == DorodavPreampCommand) {
        if (zone == -1) return QStringLiteral("QZB-3.6, all zones");
        if (zone <= 31)
            return QStringLiteral("QZB-3.6, zone ") + z +
                   (commandType == DorodavAmpCommand ? QStringLiteral(" (amp)")
                                                     : QStringLiteral(" (preamp)"));
        return QStringLiteral("QZB-3.6, zone ") + z;
    }
    if (zone == -1) return QStringLiteral("Tavex, all zones");
    if (zone <= 31 && commandType == AmpCommand)
        return QStringLiteral("Tavex, zone ") + z + QStringLiteral(" (amp)");
    if (zone <= 31 && commandType == PreampCommand)
        return QStringLiteral("Tavex, zone ") + z + QStringLiteral(" (preamp)");
    return QStringLiteral("Tavex, zone ") + z;
}

// Off ID 1 encodes a 0 bit and off ID 2 a 1 bit, with the low 5 zone bits and then the low 8
// command bits, most significant first. The two start pairs use IDs 2 and 0, so the code has 16
// pairs in all.
TIRTiming TavexCodeOld(TOptionalZone zone, int command) {
    TIRTiming t;
    ResetTiming(t);
    t.PeriodLengths[0] = 3000;
    t.PeriodLengths[1] = 9000;
    t.PeriodLengths[2] = 15000;
    t.PeriodLengths[14] = 973;
    t.PeriodIDPairs[0] = {0, 2};
    t.PeriodIDPairs[1] = {0, 0};
    int k = 2;
    for (int bit = 4; bit >= 0; --bit)
        t.PeriodIDPairs[k++] = {0, TPeriodID((zone >> bit) & 1 ? 2 : 1)};
    for (int bit = 7; bit >= 0; --bit)
        t.PeriodIDPairs[k++] = {0, TPeriodID((command >> bit) & 1 ? 2 : 1)};
    t.PeriodIDPairs[k] = {0, 14};
    return t;
}

// For example, 66 is Relay 2 off, 72 is Relay 2 on and 78 is Relay 2 toggle; 83..92 are named one
// by one, and any other value gives an empty string.
QString Swt7CommandName(TSwt7Cmd command) {
    if (command >= 65 && command <= 70) return QStringLiteral("Relay %1 off").arg(command - 64);
    if (command >= 71 && command <= 76) return QStringLiteral("Relay %1 on").arg(command - 70);
    if (command >= 77 && command <= 82) return QStringLiteral("Relay %1 toggle").arg(command - 76);
    switch (command) {
    case 83:
        return QStringLiteral("All relays off");
    case 84:
        return QStringLiteral("All relays on");
    case 85:
        return QStringLiteral("Relay 1 on, 2 off");
    case 86:
        return QStringLiteral("Relay 2 on, 1 off");
    case 87:
        return QStringLiteral("Relay 3 on, 4 off");
    case 88:
        return QStringLiteral("Relay 4 on, 3 off");
    case 89:
        return QStringLiteral("Relay 5 on, 6 off");
    case 90:
        return QStringLiteral("Relay 6 on, 5 off");
    case 91:
        return QStringLiteral("Relay 5/6 +1");
    case 92:
        return QStringLiteral("Relay 5/6 -1");
    default:
        return QString();
    }
}

QString Swt7Category(TOptionalZone zone) {
    return QStringLiteral("Tavex Swt7, zone ") + QString::number(zone);
}

// Starts after the four preamble pairs and completes a byte at every eighth pair, printed as two
// upper-case hex digits separated by spaces. Bits that do not complete a byte are not printed.
QString TavexStr(const TIRTiming& t) {
    const int end = t.GetEndPos(true);
    QString s;
    int byte = 0;
    for (int i = 4; i <= end - 8; ++i) {
        // A bit is 1 when its off period has OneBitLength; only the low four bits of the off ID
        // index the lengths.
        const bool one = t.PeriodLengths[t.PeriodIDPairs[i].OffPeriodID & 15] == OneBitLength;
        byte = (byte << 1) | (one ? 1 : 0);
        if ((i - 4) % 8 == 7) {
            if (!s.isEmpty()) s += QLatin1Char(' ');
            s += QStringLiteral("%1").arg(byte & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
            byte = 0;
        }
    }
    return s;
}

} // namespace irtiming
