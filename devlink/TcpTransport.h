#pragma once
// TCP transport: a QTcpSocket client on the GUI thread to the amplifier
// (port 17037). Received bytes are always parsed as command lines; sends made
// while the socket connects wait in mWriteBuffer until it is connected.
//
// Errors: connect failures are silent and the socket reopens about once a
// second; other errors show a box with the caption of their kind; a reset by
// the peer ("Error disconnecting") calls ConnectionChange on every user and
// reopens. An orderly close by the peer posts the connect/disconnect event and
// reopens silently about a second later, as after a refused connect.
#include "devlink/TavexBusComms.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>
#include <memory>

class QTcpSocket;
class QTimer;

// Error kinds of the socket, in caption order.
enum TSocketErrorKind : uint8_t {
    seGeneral,
    seSend,
    seReceive,
    seConnect,
    seDisconnect,
    seAccept,
    seLookup,
};
// "General error", "Error sending", ... "Error in lookup".
QString SocketErrorCaption(TSocketErrorKind kind);

class TTcpTransport : public TBusTransport {
public:
    TTcpTransport(TTavexBusComms& link, const QString& host);
    ~TTcpTransport() override;

    bool IsActive() const override;
    bool IsOpening() const override;
    void WriteStream(const QByteArray& bytes) override;
    bool TakeReceived(int, QByteArray&) override { return false; }
    bool Close() override;

    // Starts (or restarts) the asynchronous connect.
    void Open();
    QTcpSocket* Socket() const { return mSocket; }

    // The amplifier's port (17037); tests use ephemeral ports.
    static quint16 Port();
    static void SetPort(quint16 port);
    // Pause before a silent reopen after a failed connect (1000 ms).
    static int ReconnectDelayMs();
    static void SetReconnectDelayMs(int ms);

private:
    void EthernetRead();
    void EthernetWrite();
    void EthernetConnect();
    void EthernetError(QAbstractSocket::SocketError error);
    void HandleError(TSocketErrorKind kind, const QString& text);
    void CloseDup();

    QString mHost;
    QTcpSocket* mSocket = nullptr;
    QByteArray mWriteBuffer;
    std::unique_ptr<QTimer> mReopenTimer;
    std::unique_ptr<QObject> mContext; // receiver of the socket's signals; dies with the transport
    int mDupFd = -1;                   // second descriptor of the connection: tells a reset from a close
    bool mWasConnected = false;
};
