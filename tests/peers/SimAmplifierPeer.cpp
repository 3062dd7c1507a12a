/*
 * Connects a SimAmplifier to a loopback TCP server and a pseudo-terminal, both driven by the Qt
 * event loop of the creating thread. Bytes from either transport go to Handle, which cuts them
 * into lines at LF, shows each to the line observer and, unless silent, passes it to the amplifier
 * and collects the answers. The terminal path also echoes each line ahead of its answers. TCP
 * keeps one client at a time, and GoDown and ComeBack close and reopen the listening socket on the
 * stored address and port.
 */
#include "tests/peers/SimAmplifierPeer.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace peers {

SimAmplifierPeer::SimAmplifierPeer(std::shared_ptr<SimAmplifier> amp, QObject* parent)
    : QObject(parent), mAmp(std::move(amp)) {}

SimAmplifierPeer::~SimAmplifierPeer() {
    // Stop the notifier before its descriptor is closed, since the notifier itself is only deleted
    // later with this QObject's children.
    if (mPtyNotifier) mPtyNotifier->setEnabled(false);
    if (mPtyMaster >= 0) ::close(mPtyMaster);
}

quint16 SimAmplifierPeer::ListenTcp(quint16 port, const QHostAddress& address) {
    mServer = new QTcpServer(this);
    if (!mServer->listen(address, port)) return 0;
    connect(mServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = mServer->nextPendingConnection()) {
            if (mClient) mClient->abort(); // one client at a time, as the amplifier
            ++mTcpConnections;
            mClient = s;
            // A half line left by the previous client must not be prefixed to the new client's
            // first line.
            mTcpBuffer.clear();
            connect(s, &QTcpSocket::readyRead, this, &SimAmplifierPeer::OnTcpData);
            // Once the socket is deleted the QPointer in mClient becomes null, so HasClient,
            // SendLine and OnTcpData see no client.
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    // With port 0 the system picks a free port; the real one is stored so ComeBack listens on that
    // same port again.
    mTcpPort = mServer->serverPort();
    mTcpAddress = address;
    return mTcpPort;
}

QString SimAmplifierPeer::OpenPty() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return QString();
    termios t{};
    // Raw mode keeps the terminal driver from translating or echoing bytes; any echo comes from
    // Handle.
    if (::tcgetattr(slave, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    // The slave stays open on our side too, so the terminal survives the
    // program closing and reopening it.
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    mPtyMaster = master;
    mPtyNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(mPtyNotifier, &QSocketNotifier::activated, this, &SimAmplifierPeer::OnPtyData);
    (void)slave;
    return QString::fromLocal8Bit(name);
}

// Example: the buffer holds "0B" and "FF\r\n0C" arrives; the line "0BFF\r\n" is handled, with its
// CR LF, and "0C" stays for the next call.
QByteArray SimAmplifierPeer::Handle(QByteArray& buffer, const QByteArray& bytes, bool echo) {
    buffer += bytes;
    QByteArray out;
    int nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
        const QByteArray line = buffer.left(nl + 1);
        buffer.remove(0, nl + 1);
        if (mLineObserver) mLineObserver(line.trimmed());
        // Silent lines are still taken out of the buffer, so they are not answered after silence
        // ends.
        if (mSilent) continue; // nothing answered, nothing echoed
        if (echo) out += line;
        for (const QByteArray& reply : mAmp->HandleLine(line))
            out += reply;
    }
    return out;
}

void SimAmplifierPeer::OnTcpData() {
    if (!mClient) return;
    const QByteArray out = Handle(mTcpBuffer, mClient->readAll(), false);
    if (!out.isEmpty()) mClient->write(out);
}

void SimAmplifierPeer::OnPtyData() {
    char buf[4096];
    QByteArray in;
    for (;;) {
        // The master is non-blocking, so this drains everything available and stops at EAGAIN or
        // end.
        const ssize_t n = ::read(mPtyMaster, buf, sizeof buf);
        if (n <= 0) break;
        in.append(buf, int(n));
    }
    const QByteArray out = Handle(mPtyBuffer, in, true);
    qsizetype done = 0;
    while (done < out.size()) {
        // On a short write the rest is retried; once write fails, the remainder is dropped.
        const ssize_t n = ::write(mPtyMaster, out.constData() + done, size_t(out.size() - done));
        if (n <= 0) break;
        done += n;
    }
}

void SimAmplifierPeer::DropConnection() {
    if (mClient) mClient->abort();
}

void SimAmplifierPeer::GoDown() {
    // An orderly close that sends pending data first, unlike the abort in DropConnection.
    if (mClient) mClient->disconnectFromHost();
    if (mServer) mServer->close();
    mTcpBuffer.clear();
}

void SimAmplifierPeer::ComeBack() {
    if (mServer && !mServer->isListening()) mServer->listen(mTcpAddress, mTcpPort);
}

void SimAmplifierPeer::SendLine(const QByteArray& line) {
    if (mClient) mClient->write(line);
    // The line is written as given; the caller supplies CR LF.
    if (mPtyMaster >= 0) (void)::write(mPtyMaster, line.constData(), size_t(line.size()));
}

} // namespace peers
