/*
 * Shows an amplifier's diagnostic text in a read-only window, fed either by outside callers
 * through Append or by its own TCP socket through SocketRead. Append keeps a CR LF copy of all
 * text in mText and shows an LF copy in the editor. ConnectionChange is the single point that
 * enables the controls and opens, keeps or drops the socket. FreeSocket runs on destruction and
 * whenever the link is not on Ethernet, points at another host, or its socket has dropped. The
 * port is read only when a socket is opened, so SetDiagnosticsPort affects later connections, not
 * an open one.
 */
#include "ampcontrol/forms/maintenance/DiagnosticsLogFrm.h"

#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpSocket>
#include <QTextCursor>
#include <QVBoxLayout>

namespace zcs {

// Being a QPointer, it turns null once the window is destroyed, so the `!frmDebugLog` checks see
// that.
QPointer<TfrmDebugLog> frmDebugLog;

namespace {
quint16 gDiagnosticsPort = TfrmDebugLog::DefaultDiagnosticsPort;

// The amplifier writes single-byte text; a byte is never lost in decoding.
QString DecodeDeviceText(const QByteArray& bytes) {
    // A copy is trimmed so the caller's bytes stay as they are. Text from the first zero byte on
    // is dropped: "ab\0cd" gives "ab".
    QByteArray b = bytes;
    const int nul = b.indexOf('\0');
    if (nul >= 0) b.truncate(nul);
    return QString::fromLatin1(b);
}
} // namespace

void TfrmDebugLog::SetDiagnosticsPort(quint16 port) {
    gDiagnosticsPort = port;
}
quint16 TfrmDebugLog::DiagnosticsPort() {
    return gDiagnosticsPort;
}

TfrmDebugLog::TfrmDebugLog(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Log"));
    resize(560, 420);
    txtLog = new QPlainTextEdit(this);
    txtLog->setReadOnly(true);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnMemUsage = new QPushButton(QStringLiteral("Resource usage"), this);
    optEthernetBusLogging = new QCheckBox(QStringLiteral("Ethernet bus logging"), this);
    // Hidden until ConnectionChange finds a connected VantageAmp_740M_DA.
    optEthernetBusLogging->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnClear);
    buttons->addWidget(btnMemUsage);
    buttons->addWidget(optEthernetBusLogging);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtLog);
    layout->addLayout(buttons);
    connect(btnClear, &QPushButton::clicked, this, platform::Guard(this, &TfrmDebugLog::btnClearClick));
    connect(btnMemUsage, &QPushButton::clicked, this, platform::Guard(this, &TfrmDebugLog::btnMemUsageClick));
    connect(optEthernetBusLogging, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmDebugLog::optEthernetBusLoggingClick));
    // With no link yet, Resource usage starts disabled and the check box hidden.
    ConnectionChange(nullptr);
}

TfrmDebugLog::~TfrmDebugLog() {
    FreeSocket();
}

void TfrmDebugLog::Append(const QString& s) {
    QString t = s;
    // "a\nb" becomes "a\r\nb". A CR LF already present first turns into CR CR LF, and the next
    // line folds it back to CR LF, so it is never doubled.
    t.replace(u'\n', QStringLiteral("\r\n"));
    t.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
    mText += t;
    // The editor takes LF as its line break; a CR of a CR LF pair is dropped.
    QString shown = t;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone CR also starts a new line in the editor.
    shown.replace(u'\r', u'\n');
    // Text goes in at the document's end, whatever the user selected; the view is then moved to
    // the bottom so the newest text shows.
    QTextCursor c(txtLog->document());
    c.movePosition(QTextCursor::End);
    c.insertText(shown);
    txtLog->setTextCursor(c);
    txtLog->verticalScrollBar()->setValue(txtLog->verticalScrollBar()->maximum());
}

void TfrmDebugLog::btnClearClick() {
    txtLog->clear();
    // Both are cleared so that Text() keeps matching the editor.
    mText.clear();
}

void TfrmDebugLog::btnMemUsageClick() {
    // Without a link the click does nothing.
    if (mLink) mLink->SendUSBCommand(usb_log_data, 0, 0, QByteArray(), true);
}

void TfrmDebugLog::optEthernetBusLoggingClick() {
    if (mLink)
        mLink->SendUSBCommand(usb_log_data, optEthernetBusLogging->isChecked() ? 1 : 2, 0, QByteArray(),
                              true);
}

void TfrmDebugLog::FreeSocket() {
    if (!mTCPClient) return;
    // Signals are cut before abort, so nothing the abort emits reaches this window. The pointer is
    // nulled at once, so later calls see no socket.
    mTCPClient->disconnect(this);
    mTCPClient->abort();
    mTCPClient->deleteLater();
    mTCPClient = nullptr;
}

void TfrmDebugLog::SocketRead() {
    if (!mTCPClient) return;
    // readAll takes all that is buffered; a chunk may end mid-line, which Append takes as it is.
    const QByteArray bytes = mTCPClient->readAll();
    if (!bytes.isEmpty()) Append(DecodeDeviceText(bytes));
}

void TfrmDebugLog::ConnectionChange(TTavexBusComms* link) {
    mLink = link;
    const TCommsDeviceType type = link ? link->mConnectedDeviceType : NoCommsDevice;
    const bool digital = type == TavexAmp_620MV || type == TavexAmp_310M || type == VantageAmp_740M_DA;
    // Resource usage needs all of these: a connected link, one of the three digital types, and the
    // USB interface.
    btnMemUsage->setEnabled(link && link->GetConnected() && digital &&
                            link->mSelectedCommsInterface == USBInterface);
    optEthernetBusLogging->setVisible(link && link->GetConnected() && type == VantageAmp_740M_DA);

    // With no link, or any interface other than Ethernet, no diagnostics socket is kept.
    if (!link || link->mSelectedCommsInterface != EthernetInterface) {
        FreeSocket();
        return;
    }
    // peerName is the host given to connectToHost, so a new device path drops the old socket.
    if (mTCPClient && mTCPClient->peerName() != link->mDevicePath) FreeSocket();
    // A connection the amplifier closed (it restarted) is opened again with
    // the link's next connection change.
    if (mTCPClient && mTCPClient->state() == QAbstractSocket::UnconnectedState) FreeSocket();
    // An empty device path opens nothing.
    if (!mTCPClient && !link->mDevicePath.isEmpty()) {
        mTCPClient = new QTcpSocket(this);
        connect(mTCPClient, &QTcpSocket::readyRead, this, platform::Guard(this, &TfrmDebugLog::SocketRead));
        // Errors of the diagnostics connection are neither raised nor shown:
        // without it the window simply shows no text.
        connect(mTCPClient, &QTcpSocket::errorOccurred, this,
                platform::Guard([](QAbstractSocket::SocketError) {}));
        // The connection is made asynchronously; its text arrives through SocketRead.
        mTCPClient->connectToHost(link->mDevicePath, gDiagnosticsPort);
    }
}

} // namespace zcs
