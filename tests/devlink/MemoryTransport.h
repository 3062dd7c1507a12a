#pragma once
// An in-memory transport for link tests: records what the link sends and
// delivers bytes to the link as a receive thread would.
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace devlinktest {

struct MemoryState {
    std::vector<TTXItem> sent;         // data transmit queue (serial port / data pipe)
    std::vector<TTXItem> commandPipe;  // command-line pipe items
    QByteArray stream;                 // stream writes (TCP)
    std::map<int, QByteArray> pending; // per pipe: bytes a receive thread holds
    std::set<int> pipes{PipeSerial, PipeUSBData, PipeUSBNotify};
    bool active = true;
    bool hasTransmit = true;
    bool hasCommandPipe = false;
    bool closeFails = false;
    int queueLength = 0;
    int closes = 0;
    int discards = 0;
    std::vector<QString> opened; // paths opened, in order
    std::set<QString> missing;   // paths that fail to open
};

class MemoryTransport : public TBusTransport {
public:
    MemoryTransport(TTavexBusComms& link, std::shared_ptr<MemoryState> s)
        : TBusTransport(link), mState(std::move(s)) {}
    bool IsActive() const override { return mState->active; }
    bool HasTransmitThread() const override { return mState->hasTransmit; }
    void Send(const TTXItem& item) override { mState->sent.push_back(item); }
    int TXQueueLength() const override { return mState->queueLength; }
    bool HasCommandPipe() const override { return mState->hasCommandPipe; }
    void SendCommandPipe(const TTXItem& item) override { mState->commandPipe.push_back(item); }
    void WriteStream(const QByteArray& bytes) override { mState->stream.append(bytes); }
    bool TakeReceived(int pipeId, QByteArray& out) override {
        if (!mState->pipes.count(pipeId)) return false;
        out.append(mState->pending[pipeId]);
        mState->pending[pipeId].clear();
        return true;
    }
    void DiscardReceived(int pipeId) override {
        ++mState->discards;
        mState->pending[pipeId].clear();
    }
    bool Close() override {
        ++mState->closes;
        return !mState->closeFails;
    }

private:
    std::shared_ptr<MemoryState> mState;
};

// Installs the memory transport for every transport kind while alive.
class MemoryTransportScope {
public:
    MemoryTransportScope() : state(std::make_shared<MemoryState>()) {
        for (TTransportKind k : {TransportSerial, TransportTCP, TransportWinUSB}) {
            auto st = state;
            mOld[k] = TTavexBusComms::SetTransportFactory(
                k, [st](TTavexBusComms& link, const QString& path, TCommsDeviceType) {
                    TTransportOpenResult r;
                    st->opened.push_back(path);
                    if (st->missing.count(path)) {
                        r.Message = QStringLiteral("Cannot open port ") + path;
                        r.ErrorCode = 2;
                        return r;
                    }
                    r.Transport = std::make_unique<MemoryTransport>(link, st);
                    return r;
                });
        }
    }
    ~MemoryTransportScope() {
        for (auto& [k, f] : mOld)
            TTavexBusComms::SetTransportFactory(k, f);
        TTavexBusComms::SetUSBDeviceSearch({});
    }
    // Bytes arriving on a pipe, handed to the link as the receive event would.
    void Deliver(TTavexBusComms* link, const QByteArray& bytes, int pipe = PipeSerial) {
        state->pending[pipe].append(bytes);
        link->RXEvent(pipe);
    }
    // The command lines written so far (data items only), joined.
    QByteArray Written() const {
        QByteArray all;
        for (const auto& i : state->sent)
            if (i.USBCommand == usb_no_command) all += i.RawData;
        return all;
    }
    std::shared_ptr<MemoryState> state;

private:
    std::map<TTransportKind, TTransportFactory> mOld;
};

// A bus form that records what the link hands it.
class RecordingForm : public TTavexBusForm {
public:
    RecordingForm() = default;
    explicit RecordingForm(TTavexBusComms* link) : TTavexBusForm(link) {}
    ~RecordingForm() override { Disconnect(); }

    void ProcessCommand(const TCommandPacket& p) override {
        packets.push_back(p);
        echoes.push_back(mBusComms && mBusComms->ProcessingEcho());
        if (onCommand) onCommand(p);
    }
    bool ProcessRawData(QByteArray& data) override {
        raw.push_back(data);
        if (takeRaw < 0) return false;
        data = data.mid(takeRaw);
        return true;
    }
    bool ProcessNotification(TUSBNotification n, const QByteArray& d) override {
        notifications.push_back({n, d});
        return takeNotifications;
    }
    void ConnectionChange() override { ++connectionChanges; }
    void Disconnected() override { ++disconnects; }
    void WMEthernetConnect() override { ++ethernetEvents; }
    void WMRecheckConnection() override { ++rechecks; }

    std::vector<TCommandPacket> packets;
    std::vector<bool> echoes;
    std::vector<QByteArray> raw;
    std::vector<std::pair<TUSBNotification, QByteArray>> notifications;
    std::function<void(const TCommandPacket&)> onCommand;
    int takeRaw = -1; // bytes consumed when taking raw data; -1 = do not take
    bool takeNotifications = false;
    int connectionChanges = 0;
    int disconnects = 0;
    int ethernetEvents = 0;
    int rechecks = 0;
};

} // namespace devlinktest
