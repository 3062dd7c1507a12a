/*
 * Runs a TCP client link to a device on the GUI thread and feeds received bytes to the owning
 * link's stream parser. All socket signals are connected with mContext as the receiver, so
 * disconnecting or destroying that object stops every callback into the transport. Outgoing bytes
 * collect in mWriteBuffer and are flushed when the socket connects and after each bytesWritten.
 * Errors are classified, with a reset told apart from an orderly close through a duplicated
 * descriptor. Error handling is deferred to a zero-delay timer, and reconnects go through the
 * single-shot mReopenTimer, paced by the process-wide delay.
 */
#include "devlink/TcpTransport.h"

#include "devlink/TavexBusForm.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::atomic<quint16> gPort{17037};
std::atomic<int> gReconnectDelay{1000};
} // namespace

QString SocketErrorCaption(TSocketErrorKind kind) {
    static const char* const captions[] = {"General error",       "Error sending",
                                           "Error receiving",     "Error connecting",
                                           "Error disconnecting", "Error accepting connection",
                                           "Error in lookup"};
    // A kind beyond seLookup falls back to the general caption instead of indexing past the array.
    return QString::fromLatin1(captions[kind <= seLookup ? kind : seGeneral]);
}

quint16 TTcpTransport::Port() {
    return gPort.load();
}
void TTcpTransport::SetPort(quint16 port) {
    gPort.store(port);
}
int TTcpTransport::ReconnectDelayMs() {
    return gReconnectDelay.load();
}
void TTcpTransport::SetReconnectDelayMs(int ms) {
    gReconnectDelay.store(ms);
}

TTcpTransport::TTcpTransport(TTavexBusComms& link, const QString& host)
    : TBusTransport(link), mHost(host), mReopenTimer(std::make_unique<QTimer>()),
      mContext(std::make_unique<QObject>()) {
    mSocket = new QTcpSocket();
    QObject* ctx = mContext.get();
    QObject::connect(mSocket, &QTcpSocket::readyRead, ctx, [this] { EthernetRead(); });
    QObject::connect(mSocket, &QTcpSocket::bytesWritten, ctx, [this] { EthernetWrite(); });
    QObject::connect(mSocket, &QTcpSocket::connected, ctx, [this] {
        mWasConnected = true;
        // The duplicate keeps the connection's descriptor open after Qt closes its own, so
        // EthernetError can still query the kernel's TCP state.
        mDupFd = ::dup(static_cast<int>(mSocket->socketDescriptor()));
        EthernetWrite(); // what was sent while connecting
        EthernetConnect();
    });
    QObject::connect(mSocket, &QTcpSocket::disconnected, ctx, [this] { EthernetConnect(); });
    QObject::connect(mSocket, &QTcpSocket::errorOccurred, ctx,
                     [this](QAbstractSocket::SocketError e) { EthernetError(e); });
    mReopenTimer->setSingleShot(true);
    QObject::connect(mReopenTimer.get(), &QTimer::timeout, ctx, [this] {
        // The timer only reopens a socket that is still unconnected, and does nothing once Close
        // has cleared mSocket.
        if (mSocket && mSocket->state() == QAbstractSocket::UnconnectedState) Open();
    });
}

TTcpTransport::~TTcpTransport() {
    Close();
}

bool TTcpTransport::IsActive() const {
    return mSocket && mSocket->state() != QAbstractSocket::UnconnectedState;
}

bool TTcpTransport::IsOpening() const {
    return mSocket && (mSocket->state() == QAbstractSocket::HostLookupState ||
                       mSocket->state() == QAbstractSocket::ConnectingState);
}

void TTcpTransport::Open() {
    // Cleared so that errors before the next connected signal are classified as connect failures.
    mWasConnected = false;
    CloseDup();
    mSocket->connectToHost(mHost, Port());
}

bool TTcpTransport::Close() {
    mReopenTimer->stop();
    if (mSocket) {
        QTcpSocket* s = mSocket;
        // mSocket is cleared before the socket is torn down, so handlers and timers that still run
        // see the transport as closed. Disconnecting from mContext stops any further lambdas.
        mSocket = nullptr;
        s->disconnect(mContext.get());
        s->abort();
        s->deleteLater(); // may be inside one of its own signals
    }
    CloseDup();
    return true;
}

void TTcpTransport::CloseDup() {
    if (mDupFd >= 0) ::close(mDupFd);
    mDupFd = -1;
}

void TTcpTransport::WriteStream(const QByteArray& bytes) {
    mWriteBuffer.append(bytes);
    EthernetWrite();
}

void TTcpTransport::EthernetRead() {
    if (!mSocket || mSocket->bytesAvailable() == 0) return;
    const QByteArray bytes = mSocket->readAll();
    mLink.StreamDataReceived(bytes); // may close the link and this transport: touch nothing after
}

void TTcpTransport::EthernetWrite() {
    if (mWriteBuffer.isEmpty() || !mSocket || mSocket->state() != QAbstractSocket::ConnectedState) return;
    const qint64 n = mSocket->write(mWriteBuffer);
    // A negative result keeps the whole buffer; it is retried on the next bytesWritten or
    // WriteStream.
    if (n <= 0) return; // stays for the next write event
    // Partial writes drop only the bytes Qt accepted: with 10 buffered and 6 written, the last 4
    // remain.
    if (n >= mWriteBuffer.size())
        mWriteBuffer.clear();
    else
        mWriteBuffer.remove(0, n);
}

void TTcpTransport::EthernetConnect() {
    mLink.PostConnectionEvent();
}

void TTcpTransport::EthernetError(QAbstractSocket::SocketError error) {
    TSocketErrorKind kind = seGeneral;
    QString text = mSocket ? mSocket->errorString() : QString();
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        kind = seLookup;
        break;
    case QAbstractSocket::RemoteHostClosedError: {
        // Qt reports a reset and an orderly close alike; the kept descriptor tells
        // them apart: after a reset the connection is closed, after the peer's
        // close it waits for ours.
        tcp_info info{};
        socklen_t len = sizeof info;
        // On Linux, TCP_INFO reports TCP_CLOSE after a reset; a missing descriptor or a failed
        // query counts as an orderly close.
        const bool reset = mDupFd >= 0 && ::getsockopt(mDupFd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 &&
                           info.tcpi_state == TCP_CLOSE;
        CloseDup();
        if (!reset) {
            // Orderly close (an amplifier that restarts closes this way): the
            // disconnect event tells the owner; reopen silently, paced like a
            // refused connect, so the link comes back with the amplifier.
            platform::OutputDebugString(lcTavexLink(), QStringLiteral("Retrying Ethernet open"));
            mReopenTimer->start(ReconnectDelayMs());
            return;
        }
        kind = seDisconnect;
        text = SystemErrorText(ECONNRESET);
        break;
    }
    default:
        // Errors before the first connected signal count as seConnect, which HandleError keeps
        // silent.
        kind = mWasConnected ? seGeneral : seConnect;
        break;
    }
    // Handled once the socket has finished its own error processing.
    QPointer<QObject> ctx(mContext.get());
    // The QPointer lets the queued call do nothing if mContext, and with it the transport, has
    // been destroyed before the timer fires.
    QTimer::singleShot(0, mContext.get(), [this, ctx, kind, text] {
        if (ctx) HandleError(kind, text);
    });
}

void TTcpTransport::HandleError(TSocketErrorKind kind, const QString& text) {
    QPointer<QObject> alive(mContext.get());
    if (kind != seConnect)
        platform::ShowMessageBox(text, SocketErrorCaption(kind), platform::MsgIcon::Warning, platform::MB_OK);
    // Checked again because the message box and, below, CallConnectionChange may close or destroy
    // this transport.
    if (!alive || !mSocket) return;
    // A socket that is still active needs no reopen, except after a reset.
    if (IsActive() && kind != seDisconnect) return;
    mLink.CallConnectionChange();
    if (!alive || !mSocket) return;
    platform::OutputDebugString(lcTavexLink(), QStringLiteral("Retrying Ethernet open"));
    // A refused connect fails at once here: pace the silent retries.
    mReopenTimer->start(kind == seConnect ? ReconnectDelayMs() : 0);
}

// The device type is ignored and path is used as the host name. The connect is started before
// returning, so the result always carries a transport.
TTransportOpenResult OpenTcpTransport(TTavexBusComms& link, const QString& path, TCommsDeviceType) {
    TTransportOpenResult r;
    auto t = std::make_unique<TTcpTransport>(link, path);
    t->Open();
    r.Transport = std::move(t);
    return r;
}
