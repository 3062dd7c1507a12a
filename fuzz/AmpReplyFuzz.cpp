// What an amplifier sends, from a fuzzer: command lines as they arrive on the
// line, split into pieces the input chooses, decoded by the link and applied
// to a fresh settings model as ZCS applies them. No crash, and whatever the
// model took in saves to a configuration file that opens again and saves to
// the same bytes. One difference is the reading's own rule: a file whose page
// preset has no contact-closure flag takes it from the zones' play-sound flags
// (older files keep it only there), so a model that never had that flag gains
// it on the first reading (every other byte of the second save is that of the
// first); from then on the file reads back unchanged.
//
// The model and the file cost far more than the decoding does (an all-zones
// report touches every zone and its labels, and a file holds every zone of
// every preset), while most inputs decode to packets met before, or leave a
// model that saves to a file met before. Nothing but the packets reaches the
// model (its requests go nowhere, so they never change what the link
// decodes), so the same packets give the same model: a packet list is applied
// once and a saved file read back once. Every input starts with an empty
// label cache, so that its model depends on its packets alone.
#include "FuzzSupport.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "devlink/TavexBusForm.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSettings>
#include <cstdint>
#include <vector>

using namespace fuzzsupport;

namespace {

// The program's window as the link sees it: every decoded packet that is not
// an echo is kept for the settings model of the input being run.
class TSettingsUser : public TTavexBusForm {
public:
    explicit TSettingsUser(TTavexBusComms* link) : TTavexBusForm(link), mLink(link) {}
    void ProcessCommand(const TCommandPacket& packet) override {
        if (!mLink->ProcessingEcho()) mPackets.push_back(packet);
    }
    std::vector<TCommandPacket> mPackets;

private:
    TTavexBusComms* mLink;
};

TTavexBusComms* gLink = nullptr;
TSettingsUser* gUser = nullptr;
// The file behind ZCS's per-user label cache.
QString gLabelCacheFile;

// Digests of what was checked before; a set that grows large starts again.
class TSeen {
public:
    // True when `bytes` were seen before; notes them otherwise.
    bool Check(const QByteArray& bytes) {
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        if (mDigests.contains(digest)) return true;
        if (mDigests.size() >= (1 << 16)) mDigests.clear();
        mDigests.insert(digest);
        return false;
    }

private:
    QSet<QByteArray> mDigests;
};
TSeen gPacketLists;
TSeen gReadBack;

QByteArray Encoded(const std::vector<TCommandPacket>& packets) {
    QByteArray out;
    for (const TCommandPacket& p : packets) {
        out += char(p.Cmd);
        out += char(p.Zone);
        const auto n = static_cast<quint32>(p.Data.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out.append(reinterpret_cast<const char*>(p.Data.data()),
                   static_cast<qsizetype>(p.Data.size() * sizeof(p.Data[0])));
    }
    return out;
}

// The page preset has no contact-closure flag of its own, and some zone has a
// play-sound flag for a reading to give it.
bool PageFlagComesFromZones(TTavexAmpSettings& model) {
    if (model.GetPresetSettings(PresetPagePreset)->mAvailableSettings.test(PresetPlaySoundOnContactClosureSetting))
        return false;
    for (int p = 0; p < TTavexAmpSettings::PresetCount; ++p)
        for (int z = 0; z < TTavexAmpSettings::ZoneCount; ++z)
            if (model.GetPresetZoneSettings(static_cast<TPreset>(p), z)->mAvailableSettings.test(PlaySoundSetting))
                return true;
    return false;
}

// The file without the presets' contact-closure flags, with their lines: the
// one value a first reading may add, so that every other byte is compared.
QByteArray WithoutContactClosureFlags(QByteArray bytes) {
    static const QByteArray open = "<play_sound_on_contact_closure>";
    static const QByteArray close = "</play_sound_on_contact_closure>";
    for (qsizetype at = bytes.indexOf(open); at >= 0; at = bytes.indexOf(open, at)) {
        const qsizetype end = bytes.indexOf(close, at);
        if (end < 0) break;
        qsizetype from = at;
        while (from > 0 && bytes[from - 1] == '\t')
            --from;
        if (from >= 2 && bytes[from - 2] == '\r' && bytes[from - 1] == '\n') from -= 2;
        bytes.remove(from, end + close.size() - from);
        at = from;
    }
    return bytes;
}

QByteArray Saved(TTavexAmpSettings& model, const char* name) {
    const QString path = Path(name);
    if (!model.FileSave(path)) Fail("saving the model");
    return ReadFile(path);
}

} // namespace

// Each new model frees some megabytes of small blocks, which the address
// sanitiser holds back to catch a use after free. Its default hold of 256 MB
// took the process past 500 MB, and on towards the fuzzer's memory limit;
// 40 MB still holds all that the last few inputs freed. ASAN_OPTIONS can
// set it otherwise.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=40";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    // No interface and no device kinds: nothing is opened, text is parsed as it comes.
    gLink = new TTavexBusComms(NoCommsInterface, TCommsDeviceTypes{}, QString(), nullptr);
    gUser = new TSettingsUser(gLink);
    gLabelCacheFile =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavex"), QStringLiteral("ZCS"))
            .fileName();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    gUser->mPackets.clear();
    const size_t step = static_cast<size_t>(data[0]) * 8 + 1;
    for (size_t at = 1; at < size; at += step)
        gLink->StreamDataReceived(
            QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(std::min(step, size - at))));
    gLink->FlushRawData();
    if (gPacketLists.Check(Encoded(gUser->mPackets))) return 0;

    // Labels an earlier input reported stay in the cache and would reach this model.
    QFile::remove(gLabelCacheFile);
    TTavexAmpSettings model;
    // Requests the model makes while it takes the reports in go nowhere.
    model.SetSendCommandEvent([](const TCommandPacket&) {});
    for (const TCommandPacket& packet : gUser->mPackets) {
        // The window's slot boundary shows a refusal in a box and goes on.
        try {
            model.ProcessCommand(packet.Cmd, packet.Zone, packet.Data);
        } catch (const std::exception&) {
        }
    }
    const QByteArray saved = Saved(model, "replies.ampcfg");
    if (gReadBack.Check(saved)) return 0;
    TTavexAmpSettings reopened;
    bool opened = false;
    try {
        opened = reopened.FileOpen(Path("replies.ampcfg"));
    } catch (const ESettingsError&) {
    }
    if (!opened) Fail("the saved model does not open");
    const QByteArray again = Saved(reopened, "again.ampcfg");
    if (again == saved) return 0;
    if (!PageFlagComesFromZones(model)) Fail("the saved model does not read back");
    // Every other byte of the second save is that of the first.
    if (WithoutContactClosureFlags(again) != WithoutContactClosureFlags(saved))
        Fail("the saved model does not read back");
    TTavexAmpSettings third;
    if (!third.FileOpen(Path("again.ampcfg")) || Saved(third, "third.ampcfg") != again)
        Fail("the saved model does not read back after its first reading");
    return 0;
}
