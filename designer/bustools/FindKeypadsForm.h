#pragma once
// The designer's bus scan window "Find keypads": a dockable tool window that
// lists every device reachable over USB (the button keypads on the bus behind
// each USB-serial keypad interface, the colour and display keypads, and the
// keypads on the bus of each amplifier stack) and connects the main window's
// link to the one the user selects. One instance is made at start-up (a
// shared form of the main window). A scan opens a link of its own for its
// length; the main window closes its link meanwhile (RefreshFindKeypads),
// since one USB device takes one link at a time. GUI thread; the scan pumps
// events while it waits for replies.
#include "designer/bustools/KeypadReplies.h"
#include "devlink/TavexBusForm.h"

#include <QWidget>
#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace zdm {

// What the scan window asks of the designer's main window: to show it at the
// dock site, and to make a found device the connection. The main window sets
// it while it exists; without it the window shows itself and connects nothing.
struct TFindKeypadsHost {
    std::function<void(QWidget* Window)> ShowDockable;
    std::function<void(TCommsDeviceType DeviceType, const QString& DevicePath, int SerialNumber)> ChangeConnection;
};
void SetFindKeypadsHost(TFindKeypadsHost Host);

class TfrmFindKeypads : public QWidget, public TTavexBusForm {
    Q_OBJECT
public:
    explicit TfrmFindKeypads(QWidget* owner = nullptr);
    ~TfrmFindKeypads() override;

    // The quiet period that ends a wait for replies, and the longest any one
    // wait lasts (a bus that never falls silent).
    static constexpr uint32_t ReplyQuietMs = 500;
    static constexpr uint32_t MaxReplyWaitMs = 10000;

    // Runs a scan (returns at once while one runs or the tree is being changed).
    void FindKeypads();
    // Selects the node of that serial number, or clears the selection.
    void ShowSelection(int SerialNumber);
    // Connects the main window to the device of that serial number.
    void CheckConnections(int SerialNumber);
    // The scan link's error event: the text becomes a node.
    void CommsErrorHandler(const QString& Msg, bool& Handled);
    void ProcessCommand(const TCommandPacket& Packet) override;

    // The devices of the last scan, and a scan or tree change is running.
    const std::vector<TKeypadInfo>& KeypadInfos() const { return mKeypadInfos; }
    bool Updating() const { return mUpdating > 0; }
    // The last scan found the device of that serial number.
    bool Lists(int SerialNumber) const;

    QTreeWidget* ctrlKeypads = nullptr;

protected:
    void ctrlKeypadsChange(QTreeWidgetItem* Node);
    // Collapsing is refused: the node is expanded again.
    void ctrlKeypadsCollapsing(QTreeWidgetItem* Node);
    void RequestKeypadSetups();
    void WaitForReply(uint32_t Timeout, bool StopAtFirst);
    TKeypadInfo& FindOrAddKeypadInfo(int SerialNumber);
    QTreeWidgetItem* FindKeypadNode(int SerialNumber) const;

private:
    QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const QString& Text, int SerialNumber);
    // The scan itself: the "USB" node and what answers under it.
    void ScanDevices();
    void ScanBusInterfaces(bool StopAtFirst);

    uint32_t mWaitStartTime = 0;
    bool mResponseReceived = false;
    bool mAnyResponseReceived = false;
    int mCurrSerialNumber = -1;
    QTreeWidgetItem* mUSBNode = nullptr;
    QTreeWidgetItem* mParentNode = nullptr;
    std::vector<TKeypadInfo> mKeypadInfos;
    int mUpdating = 0;
};

// Adds the scan window to the shared forms made at start-up (once per run).
void RegisterFindKeypadsWindow();
// The scan window made at start-up; null when there is none.
TfrmFindKeypads* FindKeypadsWindow();

} // namespace zdm
