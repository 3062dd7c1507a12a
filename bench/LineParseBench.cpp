// Command-line parsing of the device link: 1 MB of random valid lines delivered
// once as one buffer and once in 1 KiB blocks, against a reference that only
// splits the same bytes at line feeds with memchr. Prints both ratios (goal:
// at least 1/4 of the reference's throughput) and the blocks' time over the
// one buffer's (goal: within 0.80-1.20), each from pairs of runs moments
// apart, and from the separate benchmarks for information.
#include "bench/RatioReporter.h"
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "platform/Memory.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <random>

namespace {

// Hands the link whatever was put in `pending`, as a receive thread would.
class BenchTransport : public TBusTransport {
public:
    using TBusTransport::TBusTransport;
    bool IsActive() const override { return true; }
    bool TakeReceived(int, QByteArray& out) override {
        out.append(pending);
        pending.resize(0);
        return true;
    }
    bool Close() override { return true; }
    QByteArray pending;
};

class CountingForm : public TTavexBusForm {
public:
    void ProcessCommand(const TCommandPacket& p) override { count += 1 + p.Data.size(); }
    size_t count = 0;
};

const QByteArray& Lines() {
    static const QByteArray data = [] {
        std::mt19937 rng(12345);
        QByteArray d;
        const char* hex = "0123456789ABCDEF";
        while (d.size() < 1000000) {
            const int bytes = 2 + int(rng() % 20); // command, zone, 0..19 data bytes
            for (int i = 0; i < bytes; ++i) {
                const unsigned b = rng() & 0xFF;
                d.append(hex[b >> 4]);
                d.append(hex[b & 15]);
            }
            d.append("\r\n");
        }
        return d;
    }();
    return data;
}

struct Rig {
    Rig() {
        TTavexBusComms::SetTransportFactory(TransportSerial,
                                            [this](TTavexBusComms& l, const QString&, TCommsDeviceType) {
                                                TTransportOpenResult r;
                                                auto t = std::make_unique<BenchTransport>(l);
                                                transport = t.get();
                                                r.Transport = std::move(t);
                                                return r;
                                            });
        link = new TTavexBusComms(QStringLiteral("bench"), &form);
    }
    ~Rig() { form.Disconnect(); }
    void Deliver(const char* p, qsizetype n) {
        transport->pending.append(p, n);
        link->RXEvent(PipeSerial);
    }
    CountingForm form;
    TTavexBusComms* link = nullptr;
    BenchTransport* transport = nullptr;
};

// The reference: the lines split at their line feeds, and counted.
size_t SplitLines(const QByteArray& d) {
    size_t lines = 0;
    const char* p = d.constData();
    const char* end = p + d.size();
    while (const void* hit = std::memchr(p, '\n', size_t(end - p))) {
        ++lines;
        p = static_cast<const char*>(hit) + 1;
    }
    return lines;
}

void DeliverInBlocks(Rig& rig, const QByteArray& d) {
    for (qsizetype off = 0; off < d.size(); off += 1024)
        rig.Deliver(d.constData() + off, std::min<qsizetype>(1024, d.size() - off));
}

void BM_Reference_memchr(benchmark::State& state) {
    const QByteArray& d = Lines();
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitLines(d));
    state.SetBytesProcessed(int64_t(state.iterations()) * d.size());
}

void BM_Parse_OneBuffer(benchmark::State& state) {
    const QByteArray& d = Lines();
    Rig rig;
    for (auto _ : state)
        rig.Deliver(d.constData(), d.size());
    benchmark::DoNotOptimize(rig.form.count);
    state.SetBytesProcessed(int64_t(state.iterations()) * d.size());
}

void BM_Parse_1KiBBlocks(benchmark::State& state) {
    const QByteArray& d = Lines();
    Rig rig;
    for (auto _ : state)
        DeliverInBlocks(rig, d);
    benchmark::DoNotOptimize(rig.form.count);
    state.SetBytesProcessed(int64_t(state.iterations()) * d.size());
}

// The goals' ratios, each side timed moments before the other on the same
// processor (MeasurePairs): the processors of a shared machine differ in
// speed, and separate benchmarks may run on different ones.
int64_t ReferenceNs() {
    return TimeNs([] { benchmark::DoNotOptimize(SplitLines(Lines())); });
}

int64_t OneBufferNs(Rig& rig) {
    const QByteArray& d = Lines();
    return TimeNs([&] { rig.Deliver(d.constData(), d.size()); });
}

int64_t BlocksNs(Rig& rig) {
    return TimeNs([&] { DeliverInBlocks(rig, Lines()); });
}

void BM_OneBufferPaired(benchmark::State& state) {
    Rig rig;
    MeasurePairs(state, ReferenceNs, [&] { return OneBufferNs(rig); });
}

void BM_BlocksPaired(benchmark::State& state) {
    Rig rig;
    MeasurePairs(state, ReferenceNs, [&] { return BlocksNs(rig); });
}

void BM_BlocksOverOneBufferPaired(benchmark::State& state) {
    Rig one, blocks;
    MeasurePairs(state, [&] { return OneBufferNs(one); }, [&] { return BlocksNs(blocks); });
}

BENCHMARK(BM_Reference_memchr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_OneBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_1KiBBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBufferPaired)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlocksPaired)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlocksOverOneBufferPaired)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    const double ref = t["BM_Reference_memchr"], one = t["BM_Parse_OneBuffer"],
                 blocks = t["BM_Parse_1KiBBlocks"];
    std::printf("\nPer byte the parse finds the line feed, reads each pair of hex digits into a byte\n"
                "(rejecting a line with any other character), keeps the line's bytes, and then hands\n"
                "every line as a command packet to the link's command handling (echo matching, replies,\n"
                "the form's handler); the reference only finds the line feeds.\n");
    // A paired ratio is the parse's time over the reference's: the throughput
    // ratio is its inverse.
    const auto throughput = [](double ratio) { return ratio > 0 ? 1.0 / ratio : 0.0; };
    PrintGoal("parser throughput / reference throughput, one buffer",
              throughput(reporter.PairedRatio("BM_OneBufferPaired")), Goal::AtLeast, 0.25, "%.3f");
    PrintInfo("parser throughput / reference throughput, one buffer, in separate runs", one > 0 ? ref / one : 0);
    PrintGoal("parser throughput / reference throughput, 1 KiB blocks",
              throughput(reporter.PairedRatio("BM_BlocksPaired")), Goal::AtLeast, 0.25, "%.3f");
    PrintInfo("parser throughput / reference throughput, 1 KiB blocks, in separate runs",
              blocks > 0 ? ref / blocks : 0);
    const double steady = reporter.PairedRatio("BM_BlocksOverOneBufferPaired");
    // Blocks should cost about what one buffer does: neither bound is a
    // repeat of the other.
    PrintGoal("1 KiB blocks / one buffer time, blocks not slower", steady, Goal::AtMost, 1.20);
    PrintGoal("1 KiB blocks / one buffer time, blocks not faster", steady, Goal::AtLeast, 0.80);
    PrintInfo("1 KiB blocks / one buffer time, in separate runs", one > 0 ? blocks / one : 0);
    benchmark::Shutdown();
    return 0;
}
