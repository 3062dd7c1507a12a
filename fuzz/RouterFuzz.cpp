// Router replies and settings objects from a fuzzer: the reply decoder is fed
// the input in pieces for the exchange the first byte picks; it never crashes,
// always consumes or hands back, and passes on no more data than it received.
// A settings object that parses writes out and parses back the same.
#include "FuzzSupport.h"
#include "routermanager/Q9Protocol.h"
#include "routermanager/Q9Settings.h"

#include <cstdint>

namespace {

struct TSink : q9::TQ9DecoderSink {
    qint64 passed = 0;
    void AddObjectItem(uint8_t, uint16_t, uint32_t, bool) override {}
    void AppendFragmentLine(const QString&) override {}
    void ReportStatus(const QString&) override {}
    void ShowRouterError(const QString&) override {}
    void SetBusyCursor(bool) override {}
    void SetProgressMax(int) override {}
    void SetProgress(int) override {}
    bool WriteDownloadData(const QByteArray& data) override {
        passed += data.size();
        return true;
    }
    void DownloadFinished(bool) override {}
    void SettingsReceived(const QByteArray& object) override { passed += object.size(); }
    void LogTextReceived(const QByteArray& text) override { passed += text.size(); }
};

} // namespace

using fuzzsupport::Fail;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::InitQuiet(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto command = static_cast<q9::TTPCommsCommand>(data[0] % (q9::ReadingLogHeader + 1));
    const size_t step = size_t(data[1]) + 1;
    TSink sink;
    q9::TQ9ReplyDecoder decoder(sink);
    decoder.SetCommsCommand(command);
    QByteArray pending;
    qint64 received = 0;
    for (size_t at = 2; at < size; at += step) {
        const size_t n = std::min(step, size - at);
        pending.append(reinterpret_cast<const char*>(data + at), qsizetype(n));
        received += qsizetype(n);
        const qsizetype before = pending.size();
        if (!decoder.ProcessRawData(pending)) pending.clear(); // handed to the bus link
        if (pending.size() > before) Fail("the decoder grew its input");
    }
    if (sink.passed > received) Fail("the decoder passed on more than it received");

    const QByteArray object(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    if (const auto settings = q9::ParseSettingsObject(object)) {
        const QByteArray built = q9::BuildSettingsObject(*settings);
        const auto again = q9::ParseSettingsObject(built);
        if (!again) Fail("a written settings object does not parse");
        if (again->TimeServer != settings->TimeServer || again->IPAddress != settings->IPAddress ||
            again->DNSServer != settings->DNSServer || again->Routing != settings->Routing)
            Fail("a settings object does not read back");
    }
    if (object.size() >= q9::kRoutingRecordSize) {
        const q9::TRS232Routing r = q9::DecodeRouting(object.constData());
        if (q9::EncodeRouting(r).size() != q9::kRoutingRecordSize) Fail("routing record size");
    }
    return 0;
}
