// A 4 MB object upload to the simulated amplifier through the program's
// upload path (main window, device link, WinUSB transport and its worker
// threads, the main window's reply handling), beside the simulated pipe's own
// raw rate: the same request, the same bytes written straight to the pipe and
// the status reply read straight back. Prints the upload's share of the raw rate.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include "ampcontrol/forms/usbtools/UsbObjectTransfer.h"
#include "bench/RatioReporter.h"
#include "platform/DeviceDiscovery.h"
#include "platform/Settings.h"
#include "platform/UsbDevice.h"
#include "tests/peers/SimAmpUsbSide.h"
#include "tests/peers/SimUsbDevices.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using zcs::TAmpCtrlMainForm;

namespace {

constexpr int kObjectSize = 4 * 1024 * 1024;
// The simulated data-out pipe moves bytes at the practical bulk rate of a
// high-speed USB 2.0 device.
constexpr double kPipeBytesPerSecond = 40e6;

QByteArray Object() {
    static const QByteArray data = [] {
        QByteArray b(kObjectSize, '\0');
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((i * 131 + (i >> 9)) & 0xFF);
        return b;
    }();
    return data;
}

struct Rig {
    QTemporaryDir settings;
    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device = peers::MakeWinUsbDevice(TavexAmp_620MV);
    peers::SimAmpUsbSide amp{device};
    TAmpCtrlMainForm* form = nullptr;

    Rig() {
        platform::SetSettingsRootForTests(settings.path());
        platform::SetRealSerialPortsHidden(true);
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(QStringLiteral("Port"), QStringLiteral("USB"));
        key.Flush();
        device->SetBulkRate(0x01, kPipeBytesPerSecond);
        bus.Plug(device);
        form = new TAmpCtrlMainForm;
        form->PollZonesForDevicesTimer.stop();
    }
    ~Rig() { delete form; }
};

// Created by main after the application object and deleted before it.
Rig* gRig = nullptr;

Rig& TheRig() {
    return *gRig;
}

// The raw pipe: the upload request, the object written to the pipe in the
// link's 64 KiB chunks, then the replies read until the status byte.
void BM_Reference_RawPipe(benchmark::State& state) {
    Rig& rig = TheRig();
    const QByteArray data = Object();
    int stage = 0, error = 0;
    std::unique_ptr<platform::IUsbDevice> handle = rig.bus.Open(rig.bus.PathOf(rig.device), stage, error);
    if (!handle) {
        state.SkipWithError("cannot open the simulated device");
        return;
    }
    // The link's data receive thread would compete for the replies: it is closed meanwhile.
    rig.form->mBusComms->SetConnected(false);
    for (auto _ : state) {
        platform::VendorRequestOut(*handle, usb_send_object, 20000, 24,
                                   usbxfer::UploadRequestData(data.size(), NegatedSum(data)));
        for (qsizetype pos = 0; pos < data.size(); pos += 0x10000)
            platform::WritePipe(*handle, 0x01, data.constData() + pos,
                                int(std::min<qsizetype>(0x10000, data.size() - pos)), 64, 15000);
        char reply[1024];
        bool done = false;
        while (!done) {
            const platform::UsbResult r = platform::ReadPipe(*handle, 0x82, reply, sizeof reply, 100);
            for (int i = 0; i < r.transferred; ++i)
                if (reply[i] == 0 && (i < 2 || uchar(reply[i - 2]) != 0xFF)) done = true;
            if (!r.ok() && r.status != platform::UsbStatus::Timeout) break;
        }
        rig.device->ClearRecords();
    }
    handle.reset();
    rig.form->mBusComms->SetConnected(true);
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_UploadObject(benchmark::State& state) {
    Rig& rig = TheRig();
    const QByteArray data = Object();
    TTavexBusComms* link = rig.form->mBusComms;
    if (!link->GetConnected()) {
        state.SkipWithError("the link did not connect");
        return;
    }
    for (auto _ : state) {
        if (!usbxfer::UploadObject(link, 20000, 24, data, NegatedSum(data), nullptr)) {
            state.SkipWithError("upload failed");
            break;
        }
        rig.device->ClearRecords();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

BENCHMARK(BM_Reference_RawPipe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadObject)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto rig = std::make_unique<Rig>();
    gRig = rig.get();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    const double raw = t["BM_Reference_RawPipe"];
    const double ours = t["BM_UploadObject"];
    if (raw > 0 && ours > 0)
        std::printf("\n4 MB object upload: %.1f %% of the simulated pipe's raw rate (goal: at least 90 %%)\n",
                    100.0 * raw / ours);
    gRig = nullptr;
    rig.reset();
    benchmark::Shutdown();
    return 0;
}
