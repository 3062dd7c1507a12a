#pragma once
// "Event Viewer": reads an amplifier's event log entry by entry over the bus
// and shows it as a table. One viewer per amplifier; it frees itself when
// closed and leaves the link once the log has been read.
#include "ampcontrol/settings/AmpModels.h"
#include "devlink/TavexBusForm.h"

#include <QWidget>

class QKeyEvent;
class QTreeWidget;

namespace zcs {

class TfrmLog : public QWidget, public TTavexBusForm {
    Q_OBJECT
public:
    TfrmLog(QWidget* parent, TTavexBusComms* busComms);
    ~TfrmLog() override;

    void DisplayLog(int serialNumber, TAmpSubType ampSubType);

    int GetZone() const override { return mZone; }
    void SetZone(int zone) override { mZone = zone; }
    void ProcessCommand(const TCommandPacket& packet) override;

    QTreeWidget* lvLog = nullptr;
    int mZone = -1;
    int mSerialNumber = 0;
    TAmpSubType mAmpSubType = unknown_amp_type;
    int mCurrID = 0;

protected:
    // Escape closes the viewer, as it closes the other windows of the program.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool IsDigital() const { return mAmpSubType >= vx_620MV; }
    void Request(const TCommandData& data);
    void HandleReply(const TCommandData& data);
};

} // namespace zcs
