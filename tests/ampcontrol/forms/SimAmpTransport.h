#pragma once
// Puts the simulated amplifier behind the link's transport seam: a serial
// port (the bus echoes every line) or a TCP connection (no echo), delivering
// the amplifier's answers asynchronously as the receive path would.
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "tests/peers/SimAmplifier.h"

#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

namespace zcstest {

struct SimLinkState {
    std::shared_ptr<peers::SimAmplifier> amp = std::make_shared<peers::SimAmplifier>();
    bool silent = false;           // the amplifier and the bus stay silent
    std::vector<QByteArray> lines; // every line written by the program
    std::vector<QString> opened;   // device paths opened
    QByteArray pending;            // bytes on their way to the program
    QString missingPath;           // a port that fails to open
};

class SimAmpTransport : public TBusTransport {
public:
    SimAmpTransport(TTavexBusComms& link, std::shared_ptr<SimLinkState> s, bool tcp)
        : TBusTransport(link), mState(std::move(s)), mTcp(tcp), mAlive(std::make_shared<bool>(true)) {
        if (mTcp) {
            // The connection comes up a moment later, as a socket's does.
            std::weak_ptr<bool> alive = mAlive;
            TTavexBusComms* l = &mLink;
            QTimer::singleShot(1, [alive, l] {
                if (alive.lock()) l->PostConnectionEvent();
            });
        }
    }
    ~SimAmpTransport() override { *mAlive = false; }
    bool IsActive() const override { return true; }
    bool HasTransmitThread() const override { return !mTcp; }
    void Send(const TTXItem& item) override {
        if (item.USBCommand == usb_no_command) Feed(item.RawData);
    }
    void WriteStream(const QByteArray& bytes) override { Feed(bytes); }
    bool TakeReceived(int, QByteArray& out) override {
        out.append(mState->pending);
        mState->pending.clear();
        return true;
    }
    bool Close() override { return true; }

private:
    void Feed(const QByteArray& bytes) {
        mBuffer += bytes;
        int nl;
        while ((nl = mBuffer.indexOf('\n')) >= 0) {
            const QByteArray line = mBuffer.left(nl + 1);
            mBuffer.remove(0, nl + 1);
            mState->lines.push_back(line.trimmed());
            if (mState->silent) continue;
            if (!mTcp) mState->pending += line; // the bus returns what was sent
            for (const QByteArray& reply : mState->amp->HandleLine(line))
                mState->pending += reply;
        }
        if (mState->pending.isEmpty()) return;
        std::weak_ptr<bool> alive = mAlive;
        TTavexBusComms* l = &mLink;
        auto state = mState;
        const bool tcp = mTcp;
        QPointer<QObject> receiver = mLink.EventReceiver();
        QTimer::singleShot(1, [alive, l, state, tcp, receiver] {
            if (!alive.lock() || state->pending.isEmpty()) return;
            if (tcp) {
                const QByteArray data = state->pending;
                state->pending.clear();
                l->StreamDataReceived(data);
            } else if (receiver) {
                PostBusEvent(receiver, BusEvent_Receive, PipeSerial);
            }
        });
    }

    std::shared_ptr<SimLinkState> mState;
    bool mTcp;
    std::shared_ptr<bool> mAlive;
    QByteArray mBuffer;
};

// Installs the simulated amplifier for serial and TCP links while alive.
class SimAmpScope {
public:
    SimAmpScope() : state(std::make_shared<SimLinkState>()) {
        for (TTransportKind k : {TransportSerial, TransportTCP}) {
            auto st = state;
            const bool tcp = k == TransportTCP;
            mOld[k] = TTavexBusComms::SetTransportFactory(
                k, [st, tcp](TTavexBusComms& link, const QString& path, TCommsDeviceType) {
                    TTransportOpenResult r;
                    st->opened.push_back(path);
                    if (path == st->missingPath) {
                        r.Message = QStringLiteral("Cannot open port ") + path;
                        r.ErrorCode = 2;
                        return r;
                    }
                    r.Transport = std::make_unique<SimAmpTransport>(link, st, tcp);
                    return r;
                });
        }
        mOldSearch =
            TTavexBusComms::SetUSBDeviceSearch([](const TCommsDeviceTypes&) { return TUSBDeviceList{}; });
    }
    ~SimAmpScope() {
        for (auto& [k, f] : mOld)
            TTavexBusComms::SetTransportFactory(k, f);
        TTavexBusComms::SetUSBDeviceSearch(mOldSearch);
    }
    // Lines written by the program since `from`.
    std::vector<QByteArray> LinesSince(size_t from) const {
        return std::vector<QByteArray>(state->lines.begin() + long(std::min(from, state->lines.size())),
                                       state->lines.end());
    }
    std::shared_ptr<SimLinkState> state;

private:
    std::map<TTransportKind, TTransportFactory> mOld;
    TUSBDeviceSearch mOldSearch;
};

} // namespace zcstest
