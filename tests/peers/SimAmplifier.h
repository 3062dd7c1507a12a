#pragma once
// A simulated multi-zone amplifier at the command level: it keeps a whole
// amplifier's state (zones in each of the sixteen presets, labels, preset
// parameters and names, gains, clock, unit settings), applies the settings it
// receives and answers the requests of the amplifier control program with the
// reports the amplifiers send. It knows nothing of transports: a peer feeds it
// command lines and writes its answers (see SimAmplifierPeer).
//
// Command lines are upper-case hex pairs (command, zone byte, data) ended by
// CR LF. Zone bytes: zones 0..31 as the number (+0x40 for a preamplifier
// output), 32..63 as 0x80 + n, 64..95 as 0xC0 + n, +0x20 for the page preset,
// 0xFF for all zones.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace peers {

struct SimAmpOutput {
    int volume = 40;
    int maxVolume = 160;
    int balance = 0;
    bool on = true;
    bool muted = false;
    bool operator==(const SimAmpOutput&) const = default;
};

struct SimAmpZone {
    int source = 5; // S1
    int bass = 0;
    int treble = 0;
    int gain = 0;
    int features = 0x20;
    int volumeMode = 0x80; // 0x80 independent, else the signed track offset
    int audioDelay = 0;
    SimAmpOutput amp;
    SimAmpOutput preamp;
    bool operator==(const SimAmpZone&) const = default;
};

struct SimAmpConfig {
    uint16_t serial = 0x1234;
    uint8_t modelByte = 0x84; // VX-620MV
    uint8_t version = 23;
    uint8_t firmwareMajor = 1, firmwareMinor = 9, firmwareBeta = 0;
    std::array<uint8_t, 4> ip{192, 168, 1, 20};
    std::set<int> zones{0, 1, 2, 3, 4, 5};
    bool preampOutputs = false;
    int labelLength = 15;
    std::vector<int> sources{5, 6, 7, 3, 0, 1, 2, 4, 18}; // source ordinals the amplifier offers
};

class SimAmplifier {
public:
    explicit SimAmplifier(SimAmpConfig config = {});

    // Handles one received line (CR LF optional). Returns the lines the
    // amplifier answers with, each ended by CR LF. A line that is no command
    // line is ignored.
    std::vector<QByteArray> HandleLine(const QByteArray& line);

    // Lines the amplifier sends by itself.
    static QByteArray Line(uint8_t cmd, uint8_t zone, const std::vector<int>& data = {});
    QByteArray AskForSettingsLine(int zone) const; // 0x09: the amplifier asks for the zone's settings
    QByteArray ErrorLine(const std::vector<int>& data) const;

    // State (thread-safe copies).
    SimAmpZone Zone(int preset, int zone) const;
    QString ZoneLabel(int zone, bool preamp) const;
    QString PresetName(int preset) const;
    int PresetMode() const;
    int PresetStatus() const;
    std::vector<int> LastClock(uint8_t cmd) const; // data of the last 0x27, 0x20 or 0x1A
    std::vector<QByteArray> Received() const;      // every line received, without CR LF
    void ClearReceived();
    // The whole settings state as text; equal texts mean equal settings.
    QString Dump() const;

    // Setting up the state a test starts from.
    void SetZone(int preset, int zone, const SimAmpZone& settings);
    void SetZoneLabel(int zone, bool preamp, const QString& label);
    void SetSourceLabel(int source, const QString& shortLabel, const QString& label);
    void SetPresetName(int preset, const QString& name);
    void SetPresetBlock(int preset, const std::vector<int>& block24);
    void SetSourceGain(int source, int gain);
    void SetPagePreset2(int preset);
    void SetPartyMode(int preset, bool on);

    const SimAmpConfig& Config() const { return mConfig; }

    // Told of every setting the amplifier stores from a command, as a line of
    // text ("preset 3 zone 2 bass 8", "zone 1 label 'Kitchen'"), under the
    // amplifier's lock: it must not call back into this object.
    using StoredObserver = std::function<void(const QString& what)>;
    void SetOnStored(StoredObserver observer);

    // Further behaviour (event log, IR tables, audio slots, ...) is added by
    // extensions. Each sees every parsed packet before the built-in handling,
    // under the amplifier's lock; one that returns true has handled the packet
    // and the built-in handling is skipped. Extensions must not call back into
    // this object's locking members.
    using Extension = std::function<bool(uint8_t cmd, uint8_t zoneByte, const std::vector<int>& data,
                                         std::vector<QByteArray>& out)>;
    void AddExtension(Extension extension);

private:
    struct Packet {
        uint8_t cmd = 0;
        uint8_t zone = 0;
        std::vector<int> data;
    };
    static bool Parse(const QByteArray& line, Packet& p);
    static int DecodeZone(uint8_t zoneByte); // -1 for all zones
    static uint8_t ZoneByte(int zone, bool preamp, bool pagePreset);
    static std::vector<int> Utf8(const QString& s);
    static QString FromBytes(const std::vector<int>& d, size_t from);
    bool Serves(int zone) const { return mConfig.zones.count(zone) != 0; }
    int TargetPreset(uint8_t zoneByte) const;
    void Apply(const Packet& p, std::vector<QByteArray>& out);
    void ReportZone(int preset, int zone, std::vector<QByteArray>& out) const;
    void ReportLabels(int zone, std::vector<QByteArray>& out) const;
    void ReportPreset(int preset, std::vector<QByteArray>& out) const;
    std::vector<int> DefaultBlock(int preset) const;

    mutable std::mutex mMutex;
    SimAmpConfig mConfig;
    std::array<std::map<int, SimAmpZone>, 16> mZones; // by preset, then zone
    std::map<int, QString> mLabelsAmp, mLabelsPreamp;
    std::array<QString, 20> mShortSourceLabels, mSourceLabels;
    std::array<QString, 16> mPresetNames;
    std::array<std::vector<int>, 16> mPresetBlocks;
    std::array<bool, 16> mPartyMode{};
    std::array<int, 20> mGains{};
    int mPresetMode = 0;
    int mPresetStatus = 0;
    int mPagePreset2 = 1;
    std::map<uint8_t, std::vector<int>> mClock;
    std::vector<int> mZoneAssignments;
    std::array<QString, 2> mNetworkNames{QStringLiteral("amp"), QStringLiteral("pool.ntp.org")};
    std::vector<QByteArray> mReceived;
    std::vector<Extension> mExtensions;
    StoredObserver mOnStored;
    void Stored(const QString& what) const {
        if (mOnStored) mOnStored(what);
    }
};

} // namespace peers
