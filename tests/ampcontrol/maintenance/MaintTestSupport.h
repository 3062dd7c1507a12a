#pragma once
// Fixture of the maintenance window tests: the program's settings model with
// a recording send event, the amplifier list, a serial link on a memory port
// whose written command lines the test reads back, and screenshots.
#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/UnitSettings.h"
#include "devlink/TavexBusComms.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "tests/devlink/MemoryTransport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace mainttest {

using Bytes = std::vector<int>;

struct Packet {
    int Cmd;
    int Zone;
    Bytes Data;
    bool operator==(const Packet&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Packet& p) {
    os << "{" << std::hex << p.Cmd << " " << p.Zone << " [";
    for (size_t i = 0; i < p.Data.size(); ++i)
        os << (i ? " " : "") << p.Data[i];
    return os << "]}" << std::dec;
}

inline void AddAmp(uint16_t serial, TAmpSubType type, std::initializer_list<int> zones, uint8_t major = 1,
                   uint8_t minor = 9) {
    TAmplifierInformation a;
    a.SerialNumber = serial;
    a.AmpSubType = type;
    for (int z : zones)
        a.Zones.Include(z);
    a.FirmwareMajor = major;
    a.FirmwareMinor = minor;
    a.mac_address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFE};
    Amplifiers.push_back(a);
}

inline void SaveShot(QWidget* w, const QString& name) {
    w->resize(w->sizeHint().expandedTo(w->size()));
    w->grab().save(QStringLiteral(TAVEX_SHOT_DIR) + u'/' + name + QStringLiteral(".png"));
}

class MaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Amplifiers.clear();
        AmpSettings->Clear();
        AmpSettings->mAvailableSettings.reset();
        AmpSettings->SetSendCommandEvent([this](const TCommandPacket& p) {
            modelSent.push_back(Packet{p.Cmd, p.Zone, Bytes(p.Data.begin(), p.Data.end())});
        });
        platform::SetDebugSink([this](const QString& s) { trace.push_back(s); });
    }
    void TearDown() override {
        AmpSettings->SetSendCommandEvent({});
        AmpSettings->Clear();
        Amplifiers.clear();
        zcsmaint::MainWindowBusy = {};
        zcsmaint::MainWindowZone = {};
        owner.reset();
        platform::SetDebugSink({});
        TTavexBusComms::SetTraceEnabled(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A serial link on a memory port, owned by a recording form.
    TTavexBusComms* OpenLink() {
        owner = std::make_unique<devlinktest::RecordingForm>();
        link = new TTavexBusComms(QStringLiteral("ttyS9"), owner.get());
        return link;
    }
    // The model's commands also go out through the link, as the main window
    // binds them.
    void RouteModelToLink() {
        if (!link) OpenLink();
        AmpSettings->SetSendCommandEvent([this](const TCommandPacket& p) {
            modelSent.push_back(Packet{p.Cmd, p.Zone, Bytes(p.Data.begin(), p.Data.end())});
            link->SendCmd(p);
        });
    }
    // The command lines the link wrote since the last call, decoded.
    std::vector<Packet> TakeWritten() {
        const QByteArray all = mem.Written();
        const QByteArray fresh = all.mid(mWrittenSeen);
        mWrittenSeen = all.size();
        std::vector<Packet> out;
        for (const QByteArray& line : fresh.split('\n')) {
            const QByteArray hex = line.trimmed();
            if (hex.size() < 4) continue;
            const QByteArray bytes = QByteArray::fromHex(hex);
            Packet p{uint8_t(bytes[0]), uint8_t(bytes[1]), {}};
            for (int i = 2; i < bytes.size(); ++i)
                p.Data.push_back(uint8_t(bytes[i]));
            out.push_back(p);
        }
        return out;
    }
    // A packet from the amplifier, as a command line on the link.
    void Receive(int cmd, int zone, const Bytes& data) {
        QByteArray line;
        line.append(char(cmd)).append(char(zone));
        for (int b : data)
            line.append(char(b));
        mem.Deliver(link, line.toHex().toUpper() + "\r\n");
    }
    std::vector<Packet> TakeModelSent() { return std::exchange(modelSent, {}); }

    devlinktest::MemoryTransportScope mem;
    platform::RecordingAnswerer boxes;
    std::unique_ptr<devlinktest::RecordingForm> owner;
    TTavexBusComms* link = nullptr;
    std::vector<Packet> modelSent;
    std::vector<QString> trace;

private:
    qsizetype mWrittenSeen = 0;
};

} // namespace mainttest
