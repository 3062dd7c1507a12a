#include "platform/SingleInstance.h"

#include "platform/DebugOutput.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QtEndian>
#include <unistd.h>

namespace platform {

QByteArray CutUtf8(const QString& text, int maxBytes) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes) return bytes;
    // Cut before a character's continuation bytes, never inside a character.
    int n = maxBytes;
    while (n > 0 && (uchar(bytes[n]) & 0xC0) == 0x80)
        --n;
    return bytes.left(n);
}

TSingleInstance::TSingleInstance(const QString& name, int maxArgumentBytes, QObject* parent)
    : QObject(parent), mServerName(ServerName(name)), mMaxArgumentBytes(maxArgumentBytes) {}

TSingleInstance::~TSingleInstance() {
    if (mServer) mServer->close();
}

QString TSingleInstance::ServerName(const QString& name) {
    const QByteArray over = qgetenv("TAVEX_SINGLE_INSTANCE_NAME");
    if (!over.isEmpty()) return QString::fromLocal8Bit(over);
    // The runtime folder belongs to the user alone; without it the user id
    // keeps the names of different users apart in the shared temp folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return runtime + QLatin1Char('/') + name;
    return name + QLatin1Char('-') + QString::number(getuid());
}

bool TSingleInstance::IsFirst() const {
    return mServer && mServer->isListening();
}

bool TSingleInstance::Start(const QString& argument, int timeoutMs) {
    // Two rounds: a start that loses the race to listen tries the hand-over again.
    for (int round = 0; round < 2; ++round) {
        if (HandOver(argument, timeoutMs)) return false;
        mServer = std::make_unique<QLocalServer>();
        mServer->setSocketOptions(QLocalServer::UserAccessOption);
        if (mServer->listen(mServerName)) {
            connect(mServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnection);
            return true;
        }
        if (mServer->serverError() == QAbstractSocket::AddressInUseError) {
            // Nobody answered on the name: a crashed instance left it behind.
            QLocalServer::removeServer(mServerName);
            if (mServer->listen(mServerName)) {
                connect(mServer.get(), &QLocalServer::newConnection, this,
                        &TSingleInstance::AcceptConnection);
                return true;
            }
        }
        OutputDebugString(QStringLiteral("Single instance: cannot listen on ") + mServerName +
                          QStringLiteral(": ") + mServer->errorString());
        mServer.reset();
    }
    // Neither first nor able to reach the first: run alone rather than not at all.
    return true;
}

bool TSingleInstance::HandOver(const QString& argument, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(mServerName);
    if (!socket.waitForConnected(qMin(timeoutMs, 1000))) return false;
    const QByteArray payload = CutUtf8(argument, mMaxArgumentBytes);
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    socket.write(frame);
    QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
        socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
    // The first instance answers one byte once it has handled the request.
    while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState &&
           !deadline.hasExpired())
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    return true;
}

void TSingleInstance::AcceptConnection() {
    while (QLocalSocket* s = mServer->nextPendingConnection()) {
        QPointer<QLocalSocket> socket(s);
        auto buffer = std::make_shared<QByteArray>();
        auto handle = [this, socket, buffer]() {
            if (!socket) return;
            *buffer += socket->readAll();
            if (buffer->size() < 4) return;
            const quint32 len = qFromBigEndian<quint32>(buffer->constData());
            if (len > quint32(mMaxArgumentBytes)) {
                // Not one of ours: drop it.
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (buffer->size() < qsizetype(4 + len)) return;
            const QString arg = QString::fromUtf8(buffer->mid(4, len));
            buffer->clear();
            if (OnHandOver) {
                try {
                    OnHandOver(arg);
                } catch (const std::exception& e) {
                    OutputDebugString(QStringLiteral("Hand-over failed: ") + QString::fromUtf8(e.what()));
                }
            }
            if (socket) {
                socket->write("\1", 1);
                socket->flush();
                socket->disconnectFromServer();
            }
        };
        connect(s, &QLocalSocket::readyRead, this, handle);
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        handle();
    }
}

} // namespace platform
