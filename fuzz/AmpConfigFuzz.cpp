// An amplifier configuration file from a fuzzer, opened over a model that
// holds settings: no crash, and a load that fails leaves the model as it was.
#include "FuzzSupport.h"
#include "ampcontrol/settings/SettingsXml.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "ampcontrol/settings/ZoneLabels.h"

using namespace fuzzsupport;

namespace {
TTavexAmpSettings* gLive = nullptr;
QByteArray gBefore;

QByteArray Saved() {
    const QString path = Path("saved.ampcfg");
    if (!gLive->FileSave(path)) Fail("saving the model");
    return ReadFile(path);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    gLive = new TTavexAmpSettings;
    gLive->GetZoneLabels(0)->SetLabelAmp(QStringLiteral("Live label"));
    gLive->SetPagePreset2(Preset7);
    gBefore = Saved();
    WriteFile(Path("before.ampcfg"), gBefore);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFile(Path("input.ampcfg"), Bytes(data, size));
    bool loaded = false;
    try {
        loaded = gLive->FileOpen(Path("input.ampcfg"));
    } catch (const ESettingsError&) {
    }
    if (!loaded) {
        if (Saved() != gBefore) Fail("a failed load changed the model");
        return 0;
    }
    // Loaded: what was read saves and opens again; then the model goes back.
    const QByteArray saved = Saved();
    WriteFile(Path("again.ampcfg"), saved);
    if (!gLive->FileOpen(Path("again.ampcfg")) || Saved() != saved) Fail("a loaded file does not read back");
    if (!gLive->FileOpen(Path("before.ampcfg")) || Saved() != gBefore) Fail("restoring the model");
    return 0;
}
