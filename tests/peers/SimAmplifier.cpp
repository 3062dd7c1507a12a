/*
 * Plays the amplifier end of a hex line protocol. Each line is a command byte, a zone byte and
 * data bytes, written as upper-case hex and ended by CR LF. HandleLine records every line and
 * parses it. Extensions get the first chance to answer it; otherwise Apply either answers a query
 * with lines built by the Report helpers, or changes the stored state and reports the change
 * through Stored. The state holds sixteen presets of zone settings, plus labels, preset blocks and
 * names, gains and unit data. Every public method takes mMutex, and Apply and its helpers run
 * under the lock that HandleLine holds.
 */
#include "tests/peers/SimAmplifier.h"

#include <QStringList>
#include <cctype>

namespace peers {

namespace {
// A zone byte of 0xFF addresses every zone. DecodeZone turns it into -1, and TargetPreset never
// reads a page-preset flag from it.
constexpr uint8_t AllZones = 0xFF;
}

// Every served zone starts with default settings in all sixteen presets, so ReportZone and Zone
// find an entry for each configured zone in any preset.
SimAmplifier::SimAmplifier(SimAmpConfig config) : mConfig(std::move(config)) {
    for (int p = 0; p < 16; ++p) {
        for (int z : mConfig.zones)
            mZones[p][z] = SimAmpZone{};
        mPresetBlocks[p] = DefaultBlock(p);
    }
    // The zone assignments start as the configured zones, in the order in which the
    // configuration's container iterates them.
    for (size_t i = 0; i < mConfig.zones.size(); ++i)
        mZoneAssignments.push_back(*std::next(mConfig.zones.begin(), long(i)));
}

std::vector<int> SimAmplifier::DefaultBlock(int preset) const {
    // Alarm off at 00:00, no zones, no "do not disturb", sounds on contact
    // closure and on command, no macro.
    std::vector<int> b(24, 0);
    // Byte 0 of a preset block carries the preset's own number; SetPresetBlock forces the same
    // rule.
    b[0] = preset;
    b[3] = 0x80;
    b[15] = 0x04 | 0x08 | 0x20;
    return b;
}

// Each data value is reduced to its low byte before encoding, so 300 is sent as 2C. For example,
// Line(0x09, 0x03) gives "0903" followed by CR LF.
QByteArray SimAmplifier::Line(uint8_t cmd, uint8_t zone, const std::vector<int>& data) {
    QByteArray bytes;
    bytes.append(char(cmd));
    bytes.append(char(zone));
    for (int v : data)
        bytes.append(char(v & 0xFF));
    return bytes.toHex().toUpper() + "\r\n";
}

QByteArray SimAmplifier::AskForSettingsLine(int zone) const {
    // A parameter request (0x09) for one zone, using the plain zone byte with neither the preamp
    // flag nor the page-preset flag.
    return Line(0x09, ZoneByte(zone, false, false));
}

QByteArray SimAmplifier::ErrorLine(const std::vector<int>& data) const {
    return Line(0x0A, AllZones, data);
}

// Rejects lines shorter than a command and a zone byte, lines with an odd digit count and lines
// with any non-hex character, leaving p unchanged in those cases. For example, "1E05" gives
// command 0x1E, zone 0x05 and no data; lower-case digits are accepted too.
bool SimAmplifier::Parse(const QByteArray& line, Packet& p) {
    const QByteArray t = line.trimmed();
    if (t.size() < 4 || t.size() % 2 != 0) return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const QByteArray bytes = QByteArray::fromHex(t);
    p.cmd = uint8_t(bytes[0]);
    p.zone = uint8_t(bytes[1]);
    p.data.clear();
    for (int i = 2; i < bytes.size(); ++i)
        p.data.push_back(uint8_t(bytes[i]));
    return true;
}

// The two top bits choose the range: 10 is zones 32 to 63 and 11 is zones 64 and up. For zones
// below 32, the low five bits are the zone, so the preamp bit (0x40) and the page-preset bit
// (0x20) are dropped. For example, 0x85 gives 37 and 0x45 gives 5.
int SimAmplifier::DecodeZone(uint8_t b) {
    if (b == AllZones) return -1;
    if ((b & 0xC0) == 0x80) return 32 + (b & 0x1F);
    if ((b & 0xC0) == 0xC0) return 64 + (b & 0x1F);
    return b & 0x1F;
}

// This is the inverse of DecodeZone. The preamp flag only takes effect for zones below 32, and the
// page-preset flag adds 0x20. For example, zone 37 with the page flag gives 0x85 + 0x20 = 0xA5,
// and DecodeZone(0xA5) gives 37 again.
uint8_t SimAmplifier::ZoneByte(int zone, bool preamp, bool pagePreset) {
    uint8_t b;
    if (zone < 32)
        b = uint8_t(zone + (preamp ? 0x40 : 0));
    else if (zone < 64)
        b = uint8_t(0x80 + zone - 32);
    else
        b = uint8_t(0xC0 + zone - 64);
    if (pagePreset) b += 0x20;
    return b;
}

// Each UTF-8 byte becomes one value in 0 to 255, ready for Line.
std::vector<int> SimAmplifier::Utf8(const QString& s) {
    std::vector<int> out;
    for (char c : s.toUtf8())
        out.push_back(uint8_t(c));
    return out;
}

// Decodes the bytes from index `from` on as UTF-8. It then strips trailing whitespace and control
// characters, such as zero padding, and finally leading whitespace. For example, {'A','B',0,0}
// gives "AB".
QString SimAmplifier::FromBytes(const std::vector<int>& d, size_t from) {
    QByteArray b;
    for (size_t i = from; i < d.size(); ++i)
        b.append(char(d[i]));
    QString s = QString::fromUtf8(b);
    while (!s.isEmpty() && (s.back().isSpace() || s.back().unicode() < 32))
        s.chop(1);
    return s.trimmed();
}

// A zone byte with the page-preset bit set addresses preset 1; any other byte addresses the preset
// currently selected.
int SimAmplifier::TargetPreset(uint8_t zoneByte) const {
    if (zoneByte != AllZones && (zoneByte & 0x20)) return 1;
    return mPresetMode;
}

// The trimmed line is recorded even when it fails to parse, and an unparsable line gets no answer.
// Extensions run while mMutex is held, so they must not call this class's locking methods. The
// first extension that returns true ends the handling, and Apply never sees that line.
std::vector<QByteArray> SimAmplifier::HandleLine(const QByteArray& line) {
    std::lock_guard<std::mutex> lock(mMutex);
    mReceived.push_back(line.trimmed());
    Packet p;
    std::vector<QByteArray> out;
    if (!Parse(line, p)) return out;
    for (const Extension& e : mExtensions)
        if (e(p.cmd, p.zone, p.data, out)) return out;
    Apply(p, out);
    return out;
}

void SimAmplifier::SetOnStored(StoredObserver observer) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOnStored = std::move(observer);
}

void SimAmplifier::AddExtension(Extension extension) {
    std::lock_guard<std::mutex> lock(mMutex);
    mExtensions.push_back(std::move(extension));
}

// Emits nothing for a zone that has no entry in this preset. Lines for preset 1 carry the
// page-preset flag in their zone byte. Mute is reported inverted (1 means sound on), matching what
// command 0x02 accepts.
void SimAmplifier::ReportZone(int preset, int zone, std::vector<QByteArray>& out) const {
    const auto it = mZones[preset].find(zone);
    if (it == mZones[preset].end()) return;
    const SimAmpZone& z = it->second;
    const uint8_t zb = ZoneByte(zone, false, preset == 1);
    out.push_back(Line(0x1D, zb, {z.volumeMode}));
    out.push_back(Line(0x03, zb, {z.source}));
    out.push_back(Line(0x0D, zb, {z.amp.maxVolume}));
    out.push_back(Line(0x04, zb, {z.amp.volume}));
    out.push_back(Line(0x07, zb, {z.amp.balance}));
    out.push_back(Line(0x05, zb, {z.bass}));
    out.push_back(Line(0x06, zb, {z.treble}));
    out.push_back(Line(0x44, zb, {z.gain}));
    out.push_back(Line(0x0C, zb, {z.features}));
    out.push_back(Line(0x31, zb, {z.audioDelay}));
    out.push_back(Line(0x01, zb, {z.amp.on ? 1 : 0}));
    out.push_back(Line(0x02, zb, {z.amp.muted ? 0 : 1}));
    // Preamp outputs exist only for zones below 32, because ZoneByte can set the preamp flag only
    // there.
    if (mConfig.preampOutputs && zone < 32) {
        const uint8_t pb = ZoneByte(zone, true, preset == 1);
        out.push_back(Line(0x0D, pb, {z.preamp.maxVolume}));
        out.push_back(Line(0x04, pb, {z.preamp.volume}));
        out.push_back(Line(0x07, pb, {z.preamp.balance}));
        out.push_back(Line(0x01, pb, {z.preamp.on ? 1 : 0}));
        out.push_back(Line(0x02, pb, {z.preamp.muted ? 0 : 1}));
    }
}

void SimAmplifier::ReportLabels(int zone, std::vector<QByteArray>& out) const {
    const uint8_t zb = ZoneByte(zone, false, false);
    const auto a = mLabelsAmp.find(zone);
    // An unset label is sent as an empty label, which is a line holding only the command and zone
    // bytes.
    out.push_back(Line(0x1C, zb, Utf8(a == mLabelsAmp.end() ? QString() : a->second)));
    if (mConfig.preampOutputs && zone < 32) {
        const auto p = mLabelsPreamp.find(zone);
        out.push_back(
            Line(0x1C, ZoneByte(zone, true, false), Utf8(p == mLabelsPreamp.end() ? QString() : p->second)));
    }
    // Only sources with a non-empty short label are reported. The short label is cut or
    // zero-padded to exactly three bytes, so the long label always starts at data byte 4, where
    // command 0x29 reads it.
    for (int s = 0; s < 19; ++s) {
        if (mShortSourceLabels[s].isEmpty()) continue;
        std::vector<int> d{s};
        std::vector<int> shortBytes = Utf8(mShortSourceLabels[s]);
        shortBytes.resize(3, 0);
        d.insert(d.end(), shortBytes.begin(), shortBytes.end());
        const std::vector<int> longBytes = Utf8(mSourceLabels[s]);
        d.insert(d.end(), longBytes.begin(), longBytes.end());
        out.push_back(Line(0x29, zb, d));
    }
}

// Sends the 24-value block, then the name prefixed by the preset number, then party mode as 1 or
// 0.
void SimAmplifier::ReportPreset(int preset, std::vector<QByteArray>& out) const {
    out.push_back(Line(0x1B, AllZones, mPresetBlocks[preset]));
    std::vector<int> name{preset};
    const std::vector<int> bytes = Utf8(mPresetNames[preset]);
    name.insert(name.end(), bytes.begin(), bytes.end());
    out.push_back(Line(0x2A, AllZones, name));
    out.push_back(Line(0x36, AllZones, {mPartyMode[preset] ? 1 : 0}));
}

void SimAmplifier::Apply(const Packet& p, std::vector<QByteArray>& out) {
    const int zone = DecodeZone(p.zone);
    const bool preamp = p.zone != AllZones && (p.zone & 0xC0) == 0x40;
    const std::vector<int>& d = p.data;
    const uint16_t serial = mConfig.serial;
    // A unit command starts with the serial number, high byte first. For example, serial 0x1234
    // needs d[0] = 0x12 and d[1] = 0x34; other units' commands are ignored.
    const bool forUnit = d.size() >= 2 && d[0] == serial >> 8 && d[1] == (serial & 0xFF);

    // Zone commands: to one served zone or to all of them; each zone's
    // setting stored is told as `name` and its value.
    const char* name = nullptr;
    // Applies f to the one addressed zone, or to every zone of the target preset. Stored runs only
    // when f accepted the value. `name` is read by reference, so it must be set before each is
    // called. Because each is called only after the empty-data check, d[0] exists inside it.
    auto each = [&](auto&& f) {
        const int preset = TargetPreset(p.zone);
        auto one = [&](int n, SimAmpZone& z) {
            if (!f(z)) return;
            Stored(QStringLiteral("preset %1 zone %2 %3%4 %5")
                       .arg(preset)
                       .arg(n)
                       .arg(preamp ? QStringLiteral("preamp ") : QString(), QLatin1String(name))
                       .arg(d[0]));
        };
        // An unserved single zone is ignored and gets no answer.
        if (zone < 0) {
            for (auto& [n, z] : mZones[preset])
                one(n, z);
        } else if (Serves(zone)) {
            one(zone, mZones[preset][zone]);
        }
    };
    // Volume, balance, maximum volume, power and mute belong to either the amp output or the
    // preamp output. The other zone settings are shared by both outputs.
    auto output = [&](SimAmpZone& z) -> SimAmpOutput& { return preamp ? z.preamp : z.amp; };

    switch (p.cmd) {
    case 0x14: // device information request
        // One 0x94 answer per served zone that matches the address; every served zone answers a
        // request sent to all zones.
        for (int z : mConfig.zones)
            if (zone < 0 || z == zone)
                out.push_back(Line(0x94, ZoneByte(z, false, false),
                                   {0, mConfig.version, mConfig.modelByte, serial >> 8, serial & 0xFF}));
        return;
    case 0x39: // extended device information
        if (forUnit) {
            std::vector<int> r{0,
                               1,
                               serial >> 8,
                               serial & 0xFF,
                               mConfig.firmwareMajor,
                               mConfig.firmwareMinor,
                               mConfig.firmwareBeta,
                               0,
                               0};
            for (uint8_t b : mConfig.ip)
                r.push_back(b);
            // These are fixed bytes that follow the IP address in every 0xB9 answer.
            for (int b : {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F})
                r.push_back(b);
            for (int b : {24, 6, 15, 0})
                r.push_back(b);
            out.push_back(Line(0xB9, AllZones, r));
        }
        return;
    case 0x09: // parameter request
        // A request to all zones sends the preset mode and status, then page preset 2, then the
        // first twelve source gains, then every zone of the current preset.
        if (zone < 0) {
            out.push_back(Line(0x1E, AllZones, {mPresetMode, mPresetStatus}));
            out.push_back(Line(0x33, AllZones, {mPagePreset2}));
            for (int s = 0; s < 12; ++s)
                out.push_back(Line(0x32, AllZones, {s, mGains[s]}));
            for (int z : mConfig.zones)
                ReportZone(mPresetMode, z, out);
        } else if (Serves(zone)) {
            ReportZone(TargetPreset(p.zone), zone, out);
        }
        return;
    case 0x38: // label request
        if (Serves(zone)) ReportLabels(zone, out);
        return;
    case 0x2B: // preset name request
        if (!d.empty() && d[0] < 16) {
            std::vector<int> name{d[0]};
            const std::vector<int> bytes = Utf8(mPresetNames[d[0]]);
            name.insert(name.end(), bytes.begin(), bytes.end());
            out.push_back(Line(0x2A, AllZones, name));
        }
        return;
    case 0x1E: // preset selection
        if (d.empty()) return;
        // With bit 0x80 set, only the preset status (low nibble) changes and the answer is the
        // mode and status alone. Otherwise the mode is chosen: for example, 0x10 selects page
        // preset 2, 0x03 selects 3, and 0x13 also selects 3, because its low five bits are 19
        // rather than 16.
        if (d[0] & 0x80) {
            mPresetStatus = d[0] & 0x0F;
            out.push_back(Line(0x1E, AllZones, {mPresetMode, mPresetStatus}));
        } else {
            mPresetMode = (d[0] & 0x1F) == 16 ? mPagePreset2 : (d[0] & 0x0F);
            out.push_back(Line(0x1E, AllZones, {mPresetMode, mPresetStatus}));
            ReportPreset(mPresetMode, out);
            for (int z : mConfig.zones) {
                ReportZone(mPresetMode, z, out);
                // Labels are sent again only when preset 0 is selected.
                if (mPresetMode == 0) ReportLabels(z, out);
            }
        }
        return;
    case 0x1B:
        // A block needs at least twelve values. Values past 24 are ignored, and block values
        // beyond what was sent keep their previous contents.
        if (d.size() >= 12 && d[0] < 16) {
            std::vector<int> block = mPresetBlocks[d[0]];
            for (size_t i = 0; i < d.size() && i < 24; ++i)
                block[i] = d[i];
            mPresetBlocks[d[0]] = block;
            Stored(QStringLiteral("preset %1 block").arg(d[0]));
        }
        return;
    case 0x2A:
        if (!d.empty() && d[0] < 16) {
            mPresetNames[d[0]] = FromBytes(d, 1);
            Stored(QStringLiteral("preset %1 name '%2'").arg(d[0]).arg(mPresetNames[d[0]]));
        }
        return;
    case 0x36:
        if (!d.empty()) {
            // Party mode is stored for the currently selected preset, whatever the zone byte says;
            // only a value of 1 turns it on.
            mPartyMode[mPresetMode] = d[0] == 1;
            Stored(QStringLiteral("preset %1 party mode %2").arg(mPresetMode).arg(d[0]));
        }
        return;
    case 0x32:
        if (d.size() >= 2 && d[0] < 20) {
            mGains[d[0]] = d[1];
            Stored(QStringLiteral("source %1 gain %2").arg(d[0]).arg(d[1]));
        }
        return;
    case 0x33:
        // Page preset 2 accepts only presets 1 to 15; other values are dropped without an answer.
        if (!d.empty() && d[0] >= 1 && d[0] <= 15) {
            mPagePreset2 = d[0];
            Stored(QStringLiteral("page preset 2 %1").arg(d[0]));
        }
        return;
    case 0x37:
        // Always answers with a single zero, whatever was sent.
        out.push_back(Line(0x37, AllZones, {0}));
        return;
    case 0x1A:
    case 0x20:
    case 0x27:
        // Clock data is kept per command, last one wins, for LastClock; it gets no answer and no
        // Stored report.
        mClock[p.cmd] = d;
        return;
    case 0x2F:
        if (forUnit) {
            std::vector<int> r{serial >> 8, serial & 0xFF};
            r.insert(r.end(), mZoneAssignments.begin(), mZoneAssignments.end());
            out.push_back(Line(0xAF, AllZones, r));
        }
        return;
    case 0x2E:
        if (forUnit) {
            // Everything after the serial number replaces the assignments, so a command carrying
            // only the serial clears them.
            mZoneAssignments.assign(d.begin() + 2, d.end());
            Stored(QStringLiteral("unit %1 zone assignments").arg(serial));
        }
        return;
    case 0x3A:
        if (!forUnit || d.size() < 3) return;
        // Values 0x81 to 0x84 query network record 1 to 4: records 1 and 2 are the names, 3 is a
        // fixed record and 4 is five zeros. Values 1 and 2 store a name taken from byte 3 on.
        if (d[2] >= 0x81 && d[2] <= 0x84) {
            const int m = d[2] - 0x80;
            std::vector<int> r{serial >> 8, serial & 0xFF, m};
            if (m <= 2) {
                const std::vector<int> t = Utf8(mNetworkNames[m - 1]);
                r.insert(r.end(), t.begin(), t.end());
            } else if (m == 3) {
                r.push_back(1);
                for (int b : {192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1, 192, 168, 1, 1})
                    r.push_back(b);
            } else {
                for (int b : {0, 0, 0, 0, 0})
                    r.push_back(b);
            }
            out.push_back(Line(0x3A, AllZones, r));
        } else if (d[2] == 1 || d[2] == 2) {
            mNetworkNames[d[2] - 1] = FromBytes(d, 3);
            Stored(QStringLiteral("unit %1 network name %2 '%3'")
                       .arg(serial)
                       .arg(d[2])
                       .arg(mNetworkNames[d[2] - 1]));
        }
        return;
    case 0x3B:
    case 0x45:
        // This answers only a query that has exactly the serial number and 0xFF.
        if (forUnit && d.size() == 3 && d[2] == 0xFF)
            out.push_back(Line(p.cmd, AllZones, {serial >> 8, serial & 0xFF, 0}));
        return;
    case 0x29:
        if (d.size() >= 4 && d[0] < 19) {
            // The short label comes from exactly bytes 1 to 3, and the long label from byte 4 on,
            // which is the layout ReportLabels sends.
            mShortSourceLabels[d[0]] = FromBytes({d[1], d[2], d[3]}, 0);
            mSourceLabels[d[0]] = FromBytes(d, 4);
            Stored(QStringLiteral("source %1 labels '%2' / '%3'")
                       .arg(d[0])
                       .arg(mShortSourceLabels[d[0]], mSourceLabels[d[0]]));
        }
        return;
    case 0x1C:
        // Labels need a single served zone, so a label sent to all zones is dropped. The text is
        // cut to the configured label length.
        if (zone >= 0 && Serves(zone)) {
            QString& label = (preamp ? mLabelsPreamp : mLabelsAmp)[zone];
            label = FromBytes(d, 0).left(mConfig.labelLength);
            Stored(QStringLiteral("zone %1 %2label '%3'")
                       .arg(zone)
                       .arg(preamp ? QStringLiteral("preamp ") : QString(), label));
        }
        return;
    default:
        break;
    }
    // Zone setting commands without data are ignored, and none of them produces answer lines.
    if (d.empty()) return;
    const int v = d[0];
    // Each zone setting: its name as the amplifier's state calls it, and
    // whether the value was taken.
    switch (p.cmd) {
    case 0x01:
        name = "on";
        each([&](SimAmpZone& z) {
            // Power and mute accept only 0 or 1; any other value leaves the zone unchanged and is
            // not reported to Stored.
            if (v != 0 && v != 1) return false;
            output(z).on = v == 1;
            return true;
        });
        break;
    case 0x02:
        name = "unmuted"; // 1: sound on, 0: muted
        each([&](SimAmpZone& z) {
            if (v != 0 && v != 1) return false;
            output(z).muted = v == 0;
            return true;
        });
        break;
    case 0x03:
        name = "source";
        each([&](SimAmpZone& z) {
            // Only the low five bits select the source, so 0x23 selects source 3.
            z.source = v & 0x1F;
            return true;
        });
        break;
    case 0x04:
        name = "volume";
        each([&](SimAmpZone& z) {
            output(z).volume = v;
            return true;
        });
        break;
    case 0x05:
        name = "bass";
        each([&](SimAmpZone& z) {
            z.bass = v;
            return true;
        });
        break;
    case 0x06:
        name = "treble";
        each([&](SimAmpZone& z) {
            z.treble = v;
            return true;
        });
        break;
    case 0x07:
        name = "balance";
        each([&](SimAmpZone& z) {
            output(z).balance = v;
            return true;
        });
        break;
    case 0x0C:
        name = "features";
        each([&](SimAmpZone& z) {
            z.features = v;
            return true;
        });
        break;
    case 0x0D:
        name = "max volume";
        each([&](SimAmpZone& z) {
            output(z).maxVolume = v;
            return true;
        });
        break;
    case 0x1D:
        name = "volume mode";
        each([&](SimAmpZone& z) {
            z.volumeMode = v;
            return true;
        });
        break;
    case 0x31:
        name = "audio delay";
        each([&](SimAmpZone& z) {
            z.audioDelay = v;
            return true;
        });
        break;
    case 0x44:
        name = "gain";
        each([&](SimAmpZone& z) {
            z.gain = v;
            return true;
        });
        break;
    default:
        // Commands found in neither switch are kept only in the received list that HandleLine
        // fills.
        break; // recorded only (keypresses, links, lock)
    }
}

// Returns a copy of the zone's settings, or default settings for a zone that has no entry.
SimAmpZone SimAmplifier::Zone(int preset, int zone) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mZones[preset].find(zone);
    return it == mZones[preset].end() ? SimAmpZone{} : it->second;
}

QString SimAmplifier::ZoneLabel(int zone, bool preamp) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto& m = preamp ? mLabelsPreamp : mLabelsAmp;
    const auto it = m.find(zone);
    return it == m.end() ? QString() : it->second;
}

QString SimAmplifier::PresetName(int preset) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPresetNames[preset];
}

int SimAmplifier::PresetMode() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPresetMode;
}

int SimAmplifier::PresetStatus() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPresetStatus;
}

std::vector<int> SimAmplifier::LastClock(uint8_t cmd) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mClock.find(cmd);
    return it == mClock.end() ? std::vector<int>{} : it->second;
}

// Returns a copy of every line received, trimmed, in order of arrival, including lines that failed
// to parse.
std::vector<QByteArray> SimAmplifier::Received() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReceived;
}

void SimAmplifier::ClearReceived() {
    std::lock_guard<std::mutex> lock(mMutex);
    mReceived.clear();
}

// Renders the whole state as one text line per item, joined by newlines, so two states can be
// compared as strings.
QString SimAmplifier::Dump() const {
    std::lock_guard<std::mutex> lock(mMutex);
    QStringList l;
    auto out = [](const SimAmpOutput& o) {
        return QStringLiteral("v%1 max%2 bal%3 %4 %5")
            .arg(o.volume)
            .arg(o.maxVolume)
            .arg(o.balance)
            .arg(o.on ? "on" : "off")
            .arg(o.muted ? "muted" : "-");
    };
    for (int p = 0; p < 16; ++p)
        for (const auto& [n, z] : mZones[p])
            l << QStringLiteral("preset %1 zone %2: src%3 bass%4 treble%5 gain%6 feat%7 mode%8 delay%9 "
                                "amp[%10] pre[%11]")
                     .arg(p)
                     .arg(n)
                     .arg(z.source)
                     .arg(z.bass)
                     .arg(z.treble)
                     .arg(z.gain)
                     .arg(z.features)
                     .arg(z.volumeMode)
                     .arg(z.audioDelay)
                     .arg(out(z.amp), out(z.preamp));
    // A label never set and an empty one are the same to the amplifier.
    for (const auto& [z, s] : mLabelsAmp)
        if (!s.isEmpty()) l << QStringLiteral("label %1: %2").arg(z).arg(s);
    for (const auto& [z, s] : mLabelsPreamp)
        if (!s.isEmpty()) l << QStringLiteral("preamp label %1: %2").arg(z).arg(s);
    for (int s = 0; s < 20; ++s)
        if (!mShortSourceLabels[s].isEmpty() || !mSourceLabels[s].isEmpty())
            l << QStringLiteral("source %1: %2 / %3").arg(s).arg(mShortSourceLabels[s], mSourceLabels[s]);
    for (int p = 0; p < 16; ++p) {
        QStringList block;
        for (int b : mPresetBlocks[p])
            block << QString::number(b, 16);
        l << QStringLiteral("preset %1: '%2' party %3 block %4")
                 .arg(p)
                 .arg(mPresetNames[p])
                 .arg(mPartyMode[p])
                 .arg(block.join(QLatin1Char(' ')));
    }
    QStringList gains;
    for (int g : mGains)
        gains << QString::number(g);
    l << QStringLiteral("gains ") + gains.join(QLatin1Char(' '));
    l << QStringLiteral("page preset 2: %1").arg(mPagePreset2);
    QStringList za;
    for (int z : mZoneAssignments)
        za << QString::number(z);
    l << QStringLiteral("zone assignments ") + za.join(QLatin1Char(' '));
    l << QStringLiteral("network %1 / %2").arg(mNetworkNames[0], mNetworkNames[1]);
    return l.join(QLatin1Char('\n'));
}

void SimAmplifier::SetZone(int preset, int zone, const SimAmpZone& settings) {
    std::lock_guard<std::mutex> lock(mMutex);
    mZones[preset][zone] = settings;
}

void SimAmplifier::SetZoneLabel(int zone, bool preamp, const QString& label) {
    std::lock_guard<std::mutex> lock(mMutex);
    (preamp ? mLabelsPreamp : mLabelsAmp)[zone] = label;
}

void SimAmplifier::SetSourceLabel(int source, const QString& shortLabel, const QString& label) {
    std::lock_guard<std::mutex> lock(mMutex);
    mShortSourceLabels[source] = shortLabel;
    mSourceLabels[source] = label;
}

void SimAmplifier::SetPresetName(int preset, const QString& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPresetNames[preset] = name;
}

// The block is cut or zero-padded to 24 values, and byte 0 is always set to the preset number.
void SimAmplifier::SetPresetBlock(int preset, const std::vector<int>& block24) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPresetBlocks[preset] = block24;
    mPresetBlocks[preset].resize(24, 0);
    mPresetBlocks[preset][0] = preset;
}

void SimAmplifier::SetSourceGain(int source, int gain) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Keeps only the low byte, so -1 is stored as 255.
    mGains[source] = gain & 0xFF;
}

void SimAmplifier::SetPagePreset2(int preset) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPagePreset2 = preset;
}

void SimAmplifier::SetPartyMode(int preset, bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPartyMode[preset] = on;
}

} // namespace peers
