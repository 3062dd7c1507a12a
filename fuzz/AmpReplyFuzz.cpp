// What an amplifier sends, from a fuzzer: command lines as they arrive on the
// line, split into pieces the input chooses, decoded by the link and applied
// to a fresh settings model as ZCS applies them. No crash, and whatever the
// model took in saves to a configuration file that opens again and saves to
// the same bytes. One difference is the reading's own rule: a file whose page
// preset has no contact-closure flag takes it from the zones' play-sound flags
// (older files keep it only there), so a model that never had that flag gains
// it on the first reading; from then on the file reads back unchanged.
#include "FuzzSupport.h"
#include "ampcontrol/settings/PresetSettings.h"
#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneSettings.h"
#include "devlink/TavexBusForm.h"

#include <cstdint>

using namespace fuzzsupport;

namespace {

// The program's window as the link sees it: every decoded packet that is not
// an echo goes to the settings model of the input being run.
class TSettingsUser : public TTavexBusForm {
public:
    explicit TSettingsUser(TTavexBusComms* link) : TTavexBusForm(link), mLink(link) {}
    void ProcessCommand(const TCommandPacket& packet) override {
        if (!mModel || mLink->ProcessingEcho()) return;
        // The window's slot boundary shows a refusal in a box and goes on.
        try {
            mModel->ProcessCommand(packet.Cmd, packet.Zone, packet.Data);
        } catch (const std::exception&) {
        }
    }
    TTavexAmpSettings* mModel = nullptr;

private:
    TTavexBusComms* mLink;
};

TTavexBusComms* gLink = nullptr;
TSettingsUser* gUser = nullptr;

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

QByteArray Saved(TTavexAmpSettings& model, const char* name) {
    const QString path = Path(name);
    if (!model.FileSave(path)) Fail("saving the model");
    return ReadFile(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    // No interface and no device kinds: nothing is opened, text is parsed as it comes.
    gLink = new TTavexBusComms(NoCommsInterface, TCommsDeviceTypes{}, QString(), nullptr);
    gUser = new TSettingsUser(gLink);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TTavexAmpSettings model;
    // Requests the model makes while it takes the reports in go nowhere.
    model.SetSendCommandEvent([](const TCommandPacket&) {});
    gUser->mModel = &model;
    const size_t step = static_cast<size_t>(data[0]) * 8 + 1;
    for (size_t at = 1; at < size; at += step)
        gLink->StreamDataReceived(
            QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(std::min(step, size - at))));
    gLink->FlushRawData();
    gUser->mModel = nullptr;
    const QByteArray saved = Saved(model, "replies.ampcfg");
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
    TTavexAmpSettings third;
    if (!third.FileOpen(Path("again.ampcfg")) || Saved(third, "third.ampcfg") != again)
        Fail("the saved model does not read back after its first reading");
    return 0;
}
