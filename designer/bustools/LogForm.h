#pragma once
// The designer's device log window "Log": shows the log text the connected
// panel sends on its notification pipe and asks the panel for its memory
// log; the device search's lines about serial ports named in USB.conf that
// it skipped come first. Made on the main window's link (a user of it after
// the main window); it frees itself when closed. It takes the log records only, so windows
// after it on the link (an IR-learn run) still hear their notifications.
// GUI thread.
#include "devlink/TavexBusForm.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace zdm {

// The part of a log record's text the log shows: up to its 0 character, with
// LF and CR LF (and CR CR LF) as one line break.
QString LogText(const QString& Text);

class TfrmLog : public QWidget, public TTavexBusForm {
    Q_OBJECT
public:
    TfrmLog(QWidget* owner, TTavexBusComms* busComms);
    ~TfrmLog() override;

    bool ProcessNotification(TUSBNotification Notification, const QByteArray& Data) override;
    // Appends the text's LogText at the end of the log.
    void AddLogText(const QString& Text);

    void btnClearClick();
    void btnMemoryClick();

    QPlainTextEdit* txtLog = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnMemory = nullptr;
};

} // namespace zdm
