#pragma once
// "Log": the diagnostic text of a networked digital amplifier. Over USB it
// arrives as log-event notifications (handed in by the main window); over
// Ethernet the window keeps its own connection to the amplifier's
// diagnostics port. One instance for the run; closing hides it.
#include "devlink/TavexBusComms.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTcpSocket;

namespace zcs {

class TfrmDebugLog : public QWidget {
    Q_OBJECT
public:
    static constexpr quint16 DefaultDiagnosticsPort = 17038;

    explicit TfrmDebugLog(QWidget* parent = nullptr);
    ~TfrmDebugLog() override;

    // Adds text at the end; LF becomes CR LF, CR CR then CR.
    void Append(const QString& s);
    // The link's state changed (or a new link): enables the controls and
    // opens, follows or closes the diagnostics connection. Null: no link.
    void ConnectionChange(TTavexBusComms* link);
    // The memo's text with CR LF line ends.
    const QString& Text() const { return mText; }

    void btnClearClick();
    void btnMemUsageClick();
    void optEthernetBusLoggingClick();

    // Port of the diagnostics connection (tests use an ephemeral one).
    static void SetDiagnosticsPort(quint16 port);
    static quint16 DiagnosticsPort();

    QPlainTextEdit* txtLog = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnMemUsage = nullptr;
    QCheckBox* optEthernetBusLogging = nullptr;
    QTcpSocket* mTCPClient = nullptr;

private:
    void FreeSocket();
    void SocketRead();
    TTavexBusComms* mLink = nullptr;
    QString mText;
};

// The program's one diagnostics window, created at the first use of its menu
// entry; null before.
extern QPointer<TfrmDebugLog> frmDebugLog;

} // namespace zcs
