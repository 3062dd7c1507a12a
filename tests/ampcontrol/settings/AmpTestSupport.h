/*
 * SetUp wires the fixture model's send event to append every outgoing packet to sent, and clears
 * the global Amplifiers list, LockCode and cached zone labels before each test; TearDown clears
 * them again. Receive feeds a packet to ProcessCommand as if it came from the bus. Tests then
 * compare sent with Sent lists and read signals through a ChangeRecorder attached to the model.
 * AddAmplifier pushes entries straight into the global amplifier list that the model consults for
 * per-zone rules.
 */
#pragma once
// Fixture pieces shared by the settings model tests: a model with a recording
// send event, a recorder of change signals and amplifier-list helpers.
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "ampcontrol/settings/ZoneGroup.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace amptest {

// One packet as it would go on the bus: command, zone byte, data bytes.
struct Sent {
    int Cmd;
    int Zone;
    std::vector<int> Data;
    // The defaulted comparison checks command, zone and every data byte, so vector comparisons
    // also check packet order.
    bool operator==(const Sent&) const = default;
};

// Prints packets in hex in gtest failure messages and switches the stream back to decimal at the
// end.
inline std::ostream& operator<<(std::ostream& os, const Sent& s) {
    os << "{cmd 0x" << std::hex << s.Cmd << ", zone 0x" << s.Zone << ", [";
    for (size_t i = 0; i < s.Data.size(); ++i)
        os << (i ? " " : "") << "0x" << s.Data[i];
    return os << "]}" << std::dec;
}

// Records every signal of a model.
class ChangeRecorder {
public:
    // Zone collects (setting, zone) pairs and Unit collects (setting, unit id) pairs, both in the
    // order the signals are emitted.
    explicit ChangeRecorder(TTavexAmpSettings& model) {
        QObject::connect(&model, &TTavexAmpSettings::ZoneSettingChange,
                         [this](TSetting s, int z) { Zone.emplace_back(int(s), z); });
        QObject::connect(&model, &TTavexAmpSettings::UnitSettingChange,
                         [this](TSetting s, quint16 id) { Unit.emplace_back(int(s), int(id)); });
    }
    int CountZone(int setting) const {
        int n = 0;
        for (const auto& [s, z] : Zone)
            n += s == setting;
        return n;
    }
    int CountZone(int setting, int zone) const {
        int n = 0;
        for (const auto& [s, z] : Zone)
            n += s == setting && z == zone;
        return n;
    }
    void Clear() {
        Zone.clear();
        Unit.clear();
    }
    std::vector<std::pair<int, int>> Zone;
    std::vector<std::pair<int, int>> Unit;
};

// Removes every cached zone label of the test user.
inline void ClearLabelCache() {
    // Deletes every subkey under this registry key and flushes, so no zone label from an earlier
    // test is read back.
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser,
                               QStringLiteral("\\SOFTWARE\\Tavex\\ZCS"));
    for (const QString& sub : key.KeyNames())
        key.DeleteKey(sub);
    key.Flush();
}

// Appends an amplifier with the given serial, type, zones and firmware. Version and the extended
// fields keep their defaults.
inline void AddAmplifier(uint16_t serial, TAmpSubType type, std::initializer_list<int> zones,
                         uint8_t major = 0, uint8_t minor = 0) {
    TAmplifierInformation a;
    a.SerialNumber = serial;
    a.AmpSubType = type;
    for (int z : zones)
        a.Zones.Include(z);
    a.FirmwareMajor = major;
    a.FirmwareMinor = minor;
    Amplifiers.push_back(a);
}

// A model whose send event records the packets.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Amplifiers.clear();
        LockCode.clear();
        ClearLabelCache();
        model.SetSendCommandEvent([this](const TCommandPacket& p) {
            std::vector<int> data(p.Data.begin(), p.Data.end());
            sent.push_back(Sent{p.Cmd, p.Zone, data});
        });
    }
    void TearDown() override {
        Amplifiers.clear();
        LockCode.clear();
        ClearLabelCache();
    }
    // Only cmd and zone are narrowed to a byte. Data values pass through unchanged, so tests can
    // feed values such as 300 to check that out-of-byte data is refused.
    void Receive(int cmd, int zone, std::vector<int> data) {
        model.ProcessCommand(static_cast<uint8_t>(cmd), static_cast<uint8_t>(zone),
                             TCommandData(data.begin(), data.end()));
    }

    TTavexAmpSettings model;
    std::vector<Sent> sent;
};

} // namespace amptest
