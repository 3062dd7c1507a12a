// A 4 MB object upload to the simulated amplifier through the program's
// upload path (main window, device link, WinUSB transport and its worker
// threads, the main window's reply handling), beside the simulated pipe's own
// raw rate: the same request, the same bytes written straight to the pipe and
// the status reply read straight back. Likewise a 4 MB download to a file
// through the memory-management window's "Download file" beside the same
// requests with the reply read straight from the pipe in the link's block size.
// Prints each transfer's share of the raw rate, from pairs of the two run
// moments apart, and from the separate benchmarks for information.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include "ampcontrol/forms/usbtools/ObjectManagerFrm.h"
#include "ampcontrol/forms/usbtools/UsbToolWindows.h"
#include "bench/RatioReporter.h"
#include "devlink/UsbObjectTransfer.h"
#include "devlink/WinUSBPipes.h"
#include "platform/DeviceDiscovery.h"
#include "platform/FileDialog.h"
#include "platform/Memory.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/UsbDevice.h"
#include "tests/peers/SimAmpUsbSide.h"
#include "tests/peers/SimUsbDevices.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using zcs::frmObjectManager;
using zcs::InstallMemoryFirmwareWindows;
using zcs::TAmpCtrlMainForm;
using zcs::TfrmObjectManager;

namespace {

constexpr int kObjectSize = 4 * 1024 * 1024;
// The simulated data pipes move bytes at the practical bulk rate of a
// high-speed USB 2.0 device.
constexpr double kPipeBytesPerSecond = 40e6;
// The object the download cases fetch from partition 0.
constexpr uint16_t kDownloadID = 20001;
constexpr uint8_t kDownloadType = 24;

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
    QTemporaryDir files;
    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device = peers::MakeWinUsbDevice(TavexAmp_620MV);
    peers::SimAmpUsbSide amp{device};
    platform::RecordingAnswerer boxes;
    platform::RecordingFileDialogAnswerer dialogs;
    TAmpCtrlMainForm* form = nullptr;
    TfrmObjectManager* memory = nullptr;

    Rig() {
        platform::SetSettingsRootForTests(settings.path());
        platform::SetRealSerialPortsHidden(true);
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(QStringLiteral("Port"), QStringLiteral("USB"));
        key.Flush();
        device->SetBulkRate(0x01, kPipeBytesPerSecond);
        device->SetBulkRate(0x82, kPipeBytesPerSecond);
        amp.Put(0, kDownloadID, kDownloadType, Object());
        bus.Plug(device);
        InstallMemoryFirmwareWindows();
        form = new TAmpCtrlMainForm;
        form->PollZonesForDevicesTimer.stop();
    }
    ~Rig() { delete form; }

    // The memory-management window with the download object listed and selected.
    TfrmObjectManager* MemoryWindow() {
        if (memory) return memory;
        TAmpCtrlMainForm::Hooks().OpenMemoryManagement(form);
        memory = frmObjectManager;
        if (!memory) return nullptr;
        memory->cmbPartition->setCurrentIndex(0);
        memory->btnListObjectsClick();
        for (int i = 0; i < memory->lstObjects->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = memory->lstObjects->topLevelItem(i);
            if (item->text(1) == QString::number(kDownloadID)) {
                item->setSelected(true);
                memory->lstObjects->setCurrentItem(item);
                return memory;
            }
        }
        return nullptr;
    }
};

// Created by main after the application object and deleted before it.
Rig* gRig = nullptr;

Rig& TheRig() {
    return *gRig;
}

// The raw pipe's upload: the request, the object written to the pipe in the
// link's 64 KiB chunks, then the replies read until the status byte.
void RawUpload(Rig& rig, platform::IUsbDevice& handle, const QByteArray& data) {
    platform::VendorRequestOut(handle, usb_send_object, 20000, 24,
                               usbxfer::UploadRequestData(data.size(), NegatedSum(data)));
    for (qsizetype pos = 0; pos < data.size(); pos += 0x10000)
        platform::WritePipe(handle, 0x01, data.constData() + pos,
                            int(std::min<qsizetype>(0x10000, data.size() - pos)), 64, 15000);
    char reply[1024];
    bool done = false;
    while (!done) {
        const platform::UsbResult r = platform::ReadPipe(handle, 0x82, reply, sizeof reply, 100);
        for (int i = 0; i < r.transferred; ++i)
            if (reply[i] == 0 && (i < 2 || uchar(reply[i - 2]) != 0xFF)) done = true;
        if (!r.ok() && r.status != platform::UsbStatus::Timeout) break;
    }
    rig.device->ClearRecords();
}

// The raw pipe's download: the partition selection and the download request,
// each reply read straight from the pipe in the link's 1024-byte reads until
// the status byte, the header and every data byte are in. False when it failed.
bool RawDownload(Rig& rig, platform::IUsbDevice& handle) {
    auto readAll = [&](qsizetype count, QByteArray& out) {
        char block[WinUSBReadBlockSize];
        while (out.size() < count) {
            const platform::UsbResult r = platform::ReadPipe(handle, 0x82, block, sizeof block, 100);
            out.append(block, r.transferred);
            if (!r.ok() && r.status != platform::UsbStatus::Timeout) return false;
        }
        return true;
    };
    QByteArray reply;
    platform::VendorRequestOut(handle, usb_select_partition, 0, 0, QByteArray());
    bool ok = readAll(1, reply) && reply[0] == 0;
    reply.clear();
    platform::VendorRequestOut(handle, usb_receive_object, kDownloadID, 0, QByteArray());
    ok = ok && readAll(1 + 5 + kObjectSize, reply) && reply.size() == 1 + 5 + kObjectSize;
    rig.device->ClearRecords();
    return ok;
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
    for (auto _ : state)
        RawUpload(rig, *handle, data);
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

// The raw pipe: the partition selection and the download request, each reply
// read straight from the pipe in the link's 1024-byte reads until the status
// byte, the header and every data byte are in.
void BM_Reference_RawPipeDownload(benchmark::State& state) {
    Rig& rig = TheRig();
    int stage = 0, error = 0;
    std::unique_ptr<platform::IUsbDevice> handle = rig.bus.Open(rig.bus.PathOf(rig.device), stage, error);
    if (!handle) {
        state.SkipWithError("cannot open the simulated device");
        return;
    }
    rig.form->mBusComms->SetConnected(false);
    for (auto _ : state)
        if (!RawDownload(rig, *handle)) {
            state.SkipWithError("the raw download failed");
            break;
        }
    handle.reset();
    rig.form->mBusComms->SetConnected(true);
    state.SetBytesProcessed(state.iterations() * kObjectSize);
}

// "Download file" of the memory-management window into Path: partition
// selection, download through the link and the main window's raw-data
// handling into the file. The nanoseconds of the download; -1 when the window
// did not report it done.
int64_t WindowDownloadNs(Rig& rig, TfrmObjectManager* memory, const QString& path) {
    rig.dialogs.QueueAnswer(path);
    rig.boxes.Clear();
    const int64_t ns = TimeNs([&] { memory->btnDownloadClick(); });
    const bool done = !rig.boxes.Boxes().empty() &&
                      rig.boxes.Boxes().back().text == QStringLiteral("Object successfully downloaded");
    rig.device->ClearRecords();
    return done ? ns : -1;
}

void BM_DownloadObject(benchmark::State& state) {
    Rig& rig = TheRig();
    TfrmObjectManager* memory = rig.MemoryWindow();
    if (!rig.form->mBusComms->GetConnected() || !memory) {
        state.SkipWithError("the link did not connect or the object is not listed");
        return;
    }
    const QString path = rig.files.filePath(QStringLiteral("object.bin"));
    for (auto _ : state)
        if (WindowDownloadNs(rig, memory, path) < 0) {
            state.SkipWithError("download failed");
            break;
        }
    if (QFile(path).size() != kObjectSize) state.SkipWithError("the file does not hold the object");
    state.SetBytesProcessed(state.iterations() * kObjectSize);
}

// A raw transfer with the link closed meanwhile (its data receive thread
// would compete for the replies). Nanoseconds; 0 when it failed.
template <class Transfer> int64_t RawNs(Rig& rig, Transfer&& transfer) {
    int stage = 0, error = 0;
    rig.form->mBusComms->SetConnected(false);
    std::unique_ptr<platform::IUsbDevice> handle = rig.bus.Open(rig.bus.PathOf(rig.device), stage, error);
    bool ok = handle != nullptr;
    const int64_t ns = handle ? TimeNs([&] { ok = transfer(*handle); }) : 0;
    handle.reset();
    rig.form->mBusComms->SetConnected(true);
    return ok ? ns : 0;
}

// The goals' ratios: each transfer and its raw one moments apart
// (MeasurePairs), so that a slow spell of the shared machine falls on both.
void BM_UploadPaired(benchmark::State& state) {
    Rig& rig = TheRig();
    const QByteArray data = Object();
    MeasurePairs(
        state,
        [&] {
            return RawNs(rig, [&](platform::IUsbDevice& handle) {
                RawUpload(rig, handle, data);
                return true;
            });
        },
        [&] {
            TTavexBusComms* link = rig.form->mBusComms;
            bool ok = link->GetConnected();
            const int64_t ns = TimeNs(
                [&] { ok = ok && usbxfer::UploadObject(link, 20000, 24, data, NegatedSum(data), nullptr); });
            rig.device->ClearRecords();
            if (!ok) state.SkipWithError("upload failed");
            return ns;
        });
}

void BM_DownloadPaired(benchmark::State& state) {
    Rig& rig = TheRig();
    TfrmObjectManager* memory = rig.MemoryWindow();
    if (!memory) {
        state.SkipWithError("the object is not listed");
        return;
    }
    const QString path = rig.files.filePath(QStringLiteral("paired.bin"));
    MeasurePairs(
        state,
        [&] { return RawNs(rig, [&](platform::IUsbDevice& handle) { return RawDownload(rig, handle); }); },
        [&] {
            const int64_t ns = WindowDownloadNs(rig, memory, path);
            if (ns < 0 || !rig.form->mBusComms->GetConnected()) state.SkipWithError("download failed");
            return std::max<int64_t>(ns, 0);
        });
}

BENCHMARK(BM_Reference_RawPipe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadObject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reference_RawPipeDownload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadObject)->Unit(benchmark::kMillisecond)->UseRealTime();
// A pair takes about a second (the link closes and opens again around the raw
// side): ten of them or so give each run's median.
BENCHMARK(BM_UploadPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10.0);
BENCHMARK(BM_DownloadPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10.0);

} // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto rig = std::make_unique<Rig>();
    gRig = rig.get();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    // A paired ratio is the program's time over the raw one: its share of
    // the raw rate in percent is 100 over it.
    const auto share = [](double ratio) { return ratio > 0 ? 100.0 / ratio : 0.0; };
    const auto separate = [&](const char* raw, const char* ours) {
        return t[raw] > 0 && t[ours] > 0 ? 100.0 * t[raw] / t[ours] : 0.0;
    };
    std::printf("\n");
    PrintGoal("4 MB object upload, % of the simulated pipe's raw rate",
              share(reporter.PairedRatio("BM_UploadPaired")), Goal::AtLeast, 90, "%.1f");
    PrintInfo("4 MB object upload, % of the raw rate, in separate runs",
              separate("BM_Reference_RawPipe", "BM_UploadObject"));
    PrintGoal("4 MB object download, % of the simulated pipe's raw rate",
              share(reporter.PairedRatio("BM_DownloadPaired")), Goal::AtLeast, 90, "%.1f");
    PrintInfo("4 MB object download, % of the raw rate, in separate runs",
              separate("BM_Reference_RawPipeDownload", "BM_DownloadObject"));
    gRig = nullptr;
    rig.reset();
    benchmark::Shutdown();
    return 0;
}
