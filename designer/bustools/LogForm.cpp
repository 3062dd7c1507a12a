/*
 * Device log window: log records that arrive as notifications on the bus link are decoded from the
 * single-byte code page, cut at their 0 character, given the text box's line breaks and appended
 * at the end. Memory asks the panel for its log data and Clear empties the box. The device
 * search's notes are shown first, then arrive live through the device monitor.
 */
#include "designer/bustools/LogForm.h"

#include "platform/CodePage.h"
#include "platform/DeviceDiscovery.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace zdm {

TfrmLog::TfrmLog(QWidget* owner, TTavexBusComms* busComms) : QWidget(owner, Qt::Window), TTavexBusForm(busComms) {
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("Log"));
    // The window frees itself on close, and the destructor then leaves the link.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
    auto* layout = new QVBoxLayout(this);
    txtLog = new QPlainTextEdit(this);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(txtLog);
    auto* buttons = new QHBoxLayout;
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnMemory = new QPushButton(QStringLiteral("Memory"), this);
    btnMemory->setObjectName(QStringLiteral("btnMemory"));
    buttons->addWidget(btnClear);
    buttons->addWidget(btnMemory);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnClear, &QPushButton::clicked, this, platform::Guard(this, &TfrmLog::btnClearClick));
    connect(btnMemory, &QPushButton::clicked, this, platform::Guard(this, &TfrmLog::btnMemoryClick));
    // The device search's lines (serial ports of USB.conf it skipped): those
    // so far, then each new one.
    for (const QString& line : platform::DeviceNotes())
        AddLogText(line + QLatin1Char('\n'));
    // With no device monitor instance, only the notes gathered so far are shown.
    if (platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance())
        connect(monitor, &platform::DeviceMonitor::Note, this,
                [this](const QString& line) { platform::Guarded([&] { AddLogText(line + QLatin1Char('\n')); }); });
}

TfrmLog::~TfrmLog() {
    Disconnect();
}

QString LogText(const QString& Text) {
    QString text = Text;
    // The record's 0 byte ends its text.
    const qsizetype end = text.indexOf(QChar(0));
    // Example: "a\nb" becomes "a\r\nb" and then "a\nb"; "a\r\nb" first becomes "a\r\r\nb",
    // collapses back to "a\r\nb" and ends as "a\nb".
    if (end >= 0) text.truncate(end);
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
    // CR LF is the text box's line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

bool TfrmLog::ProcessNotification(TUSBNotification Notification, const QByteArray& Data) {
    // Other notifications return false, which leaves them to the forms after this one on the link.
    if (Notification != usb_log_event) return false;
    platform::Guarded([&] {
        // A record of one byte or less adds nothing but still counts as handled.
        if (Data.size() > 1) AddLogText(platform::FromSingleByteCodePage(Data));
    });
    return true;
}

void TfrmLog::AddLogText(const QString& Text) {
    QTextCursor cursor = txtLog->textCursor();
    // Moving the cursor to the end first makes the insert append, even after the user has clicked
    // or selected inside the log.
    cursor.movePosition(QTextCursor::End);
    txtLog->setTextCursor(cursor);
    txtLog->insertPlainText(LogText(Text));
}

void TfrmLog::btnClearClick() {
    txtLog->clear();
}

void TfrmLog::btnMemoryClick() {
    // Without a link the button does nothing; the request carries no payload.
    if (mBusComms) mBusComms->SendUSBCommand(usb_log_data, 0, 0, QByteArray(), true);
}

} // namespace zdm
