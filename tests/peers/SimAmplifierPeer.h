#pragma once
// The simulated amplifier on real transports: a TCP server on loopback (no
// echo, as over the network) and a pseudo-terminal (every line echoed, as the
// bus does). Runs on the thread that creates it, through its event loop.
// Faults: silence (nothing answered or echoed), a dropped connection, and a
// restart (the connection closed in order, nobody listening, then back).
#include "tests/peers/SimAmplifier.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QSocketNotifier;

namespace peers {

class SimAmplifierPeer : public QObject {
    Q_OBJECT
public:
    explicit SimAmplifierPeer(std::shared_ptr<SimAmplifier> amp = std::make_shared<SimAmplifier>(),
                              QObject* parent = nullptr);
    ~SimAmplifierPeer() override;

    // Listens on `address`:`port` (0: any free port). Returns the port, 0 on failure.
    quint16 ListenTcp(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    // Opens a pseudo-terminal; returns the path the program opens, empty on failure.
    QString OpenPty();

    void SetSilent(bool silent) { mSilent = silent; }
    // Sees every complete line that reaches the amplifier (without CR LF), also
    // while it is silent.
    void SetLineObserver(std::function<void(const QByteArray& line)> observer) {
        mLineObserver = std::move(observer);
    }
    // Closes the TCP connection (the server keeps listening).
    void DropConnection();
    // A restart of the amplifier: closes the TCP connection in order (FIN, as
    // its network stack does when it shuts down) and stops listening, so that
    // connects are refused until ComeBack() listens again on the same port.
    void GoDown();
    void ComeBack();
    // TCP connections accepted so far.
    int TcpConnections() const { return mTcpConnections; }
    // Sends a line of the amplifier's own (to the TCP client and the terminal).
    void SendLine(const QByteArray& line);

    SimAmplifier& Amp() { return *mAmp; }
    bool HasClient() const { return mClient != nullptr; }

private:
    void OnTcpData();
    void OnPtyData();
    QByteArray Handle(QByteArray& buffer, const QByteArray& bytes, bool echo);

    std::shared_ptr<SimAmplifier> mAmp;
    bool mSilent = false;
    std::function<void(const QByteArray&)> mLineObserver;
    QTcpServer* mServer = nullptr;
    quint16 mTcpPort = 0;
    QHostAddress mTcpAddress;
    int mTcpConnections = 0;
    QPointer<QTcpSocket> mClient;
    QByteArray mTcpBuffer;
    int mPtyMaster = -1;
    QSocketNotifier* mPtyNotifier = nullptr;
    QByteArray mPtyBuffer;
};

} // namespace peers
