#include "designer/bustools/FindKeypadsForm.h"

#include "designer/seams/ShellInterfaces.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zdm {

namespace {

// Item data role holding a node's serial number (0: structure and message nodes).
constexpr int SerialRole = Qt::UserRole;

// Programmatic tree changes (and the scan) run under this scope: selection
// events are ignored meanwhile.
class TNesting {
public:
    explicit TNesting(int& depth) : mDepth(depth) { ++mDepth; }
    ~TNesting() { --mDepth; }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

private:
    int& mDepth;
};

int SerialOf(const QTreeWidgetItem* node) { return node ? node->data(0, SerialRole).toInt() : 0; }

TFindKeypadsHost& FindKeypadsHost() {
    static TFindKeypadsHost host;
    return host;
}

} // namespace

void SetFindKeypadsHost(TFindKeypadsHost Host) { FindKeypadsHost() = std::move(Host); }

TfrmFindKeypads::TfrmFindKeypads(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("frmFindKeypads"));
    setWindowTitle(QStringLiteral("Find keypads"));
    resize(260, 320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ctrlKeypads = new QTreeWidget(this);
    ctrlKeypads->setObjectName(QStringLiteral("ctrlKeypads"));
    ctrlKeypads->setHeaderHidden(true);
    ctrlKeypads->setRootIsDecorated(false);
    ctrlKeypads->setItemsExpandable(false);
    ctrlKeypads->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ctrlKeypads->setSelectionMode(QAbstractItemView::SingleSelection);
    // Hot tracking.
    ctrlKeypads->setMouseTracking(true);
    layout->addWidget(ctrlKeypads);
    connect(ctrlKeypads, &QTreeWidget::itemSelectionChanged, this, platform::Guard([this] {
                const QList<QTreeWidgetItem*> selected = ctrlKeypads->selectedItems();
                ctrlKeypadsChange(selected.isEmpty() ? nullptr : selected.front());
            }));
    connect(ctrlKeypads, &QTreeWidget::itemCollapsed, this, platform::Guard(this, &TfrmFindKeypads::ctrlKeypadsCollapsing));
}

TfrmFindKeypads::~TfrmFindKeypads() {
    Disconnect();
}

QTreeWidgetItem* TfrmFindKeypads::AddNode(QTreeWidgetItem* Parent, const QString& Text, int SerialNumber) {
    auto* node = Parent ? new QTreeWidgetItem(Parent, QStringList{Text}) : new QTreeWidgetItem(ctrlKeypads, QStringList{Text});
    node->setData(0, SerialRole, SerialNumber);
    node->setExpanded(true);
    if (Parent) Parent->setExpanded(true);
    return node;
}

void TfrmFindKeypads::FindKeypads() {
    if (FindKeypadsHost().ShowDockable)
        FindKeypadsHost().ShowDockable(this);
    else
        show();
    if (mUpdating != 0) return;
    TNesting nesting(mUpdating);
    // The link is the window's for the scan only.
    struct TLeave {
        TfrmFindKeypads* self;
        ~TLeave() {
            self->Disconnect();
            self->mParentNode = nullptr;
            self->mCurrSerialNumber = -1;
        }
    } leave{this};
    ScanDevices();
    // A scan that heard from nothing says so rather than leave "USB" bare.
    if (mUSBNode && mUSBNode->childCount() == 0) AddNode(mUSBNode, QStringLiteral("<nothing found>"), 0);
}

void TfrmFindKeypads::ScanDevices() {
    ctrlKeypads->clear();
    mUSBNode = AddNode(nullptr, QStringLiteral("USB"), 0);
    mParentNode = mUSBNode;
    // The link's errors are bound before its first attempt: a port it cannot
    // open (held by another program, no permission) is a node that says so.
    new TTavexBusComms(USBInterface, TCommsDeviceTypes{}, QString(), this);
    if (!mBusComms) return;
    mBusComms->SetOnError([this](const QString& msg, bool& handled) { CommsErrorHandler(msg, handled); });
    mBusComms->SetSelectedDeviceTypes(TCommsDeviceTypes{TavexPNB, DorodavKey});
    if (!mBusComms) return;
    mKeypadInfos.clear();
    mCurrSerialNumber = -1;

    // Button keypads behind the USB-serial keypad interfaces.
    if (GetConnected())
        for (int i = 0; mBusComms && i < mBusComms->GetUSBDeviceCount(); ++i) {
            platform::PumpEvents();
            if (!mBusComms) return;
            mBusComms->SetUSBDeviceIndex(i);
            if (GetConnected()) ScanBusInterfaces(true);
        }
    if (!mBusComms) return;

    // Colour and display keypads, numbered by their place in the list.
    mBusComms->SetSelectedDeviceTypes(TCommsDeviceTypes{TavexPNC_legacy, TavexPNC, TavexPND});
    if (GetConnected()) {
        QString text;
        for (int i = 0; mBusComms && i < mBusComms->GetUSBDeviceCount(); ++i) {
            platform::PumpEvents();
            if (!mBusComms) return;
            mBusComms->SetUSBDeviceIndex(i);
            if (!GetConnected()) continue;
            switch (mBusComms->GetConnectedUSBDeviceType()) {
            case TavexPNC_legacy:
            case TavexPNC:
                text = QStringLiteral("VX-PNC 2.8");
                break;
            case TavexPND:
                text = QStringLiteral("VX-PND");
                break;
            default:
                break;
            }
            TNesting adding(mUpdating);
            AddNode(mUSBNode, text, i + 1);
            mKeypadInfos.push_back(
                TKeypadInfo{i + 1, mBusComms->GetUSBDeviceType(i), mBusComms->GetUSBDevicePath(i), -1, AmpZone});
        }
    }
    if (!mBusComms) return;

    // The keypads on the bus of each amplifier stack.
    mBusComms->SetSelectedDeviceTypes(
        TCommsDeviceTypes{TavexAmp, DorodavAmp, TavexAmp_620MV, TavexAmp_310M, VantageAmp_740M_DA});
    if (GetConnected())
        for (int i = 0; mBusComms && i < mBusComms->GetUSBDeviceCount(); ++i) {
            platform::PumpEvents();
            if (!mBusComms) return;
            mBusComms->SetUSBDeviceIndex(i);
            if (!GetConnected()) continue;
            mParentNode = AddNode(mUSBNode, QStringLiteral("Amplifier stack"), 0);
            // The full quiet period: a stack has several keypads to hear from.
            ScanBusInterfaces(false);
        }
}

// Asks every device on the open bus who it is, then the setups of the
// keypads that answered; a bus that sends nothing at all gets "<no reply>".
void TfrmFindKeypads::ScanBusInterfaces(bool StopAtFirst) {
    mAnyResponseReceived = false;
    mBusComms->SendCmd(BuildCommandPacket(cmdDeviceInformation, 0xFF, {}));
    WaitForReply(ReplyQuietMs, StopAtFirst);
    if (!mBusComms) return;
    if (mResponseReceived)
        RequestKeypadSetups();
    else if (!mAnyResponseReceived)
        AddNode(mParentNode, QStringLiteral("<no reply>"), 0);
}

void TfrmFindKeypads::WaitForReply(uint32_t Timeout, bool StopAtFirst) {
    const uint32_t begun = platform::GetTickCount();
    mWaitStartTime = begun;
    mResponseReceived = false;
    for (;;) {
        const uint32_t now = platform::GetTickCount();
        // Every packet restarts the quiet period; the cap ends a wait on a
        // bus that never falls silent.
        if (platform::TicksSince(mWaitStartTime, now) >= Timeout ||
            platform::TicksSince(begun, now) >= MaxReplyWaitMs)
            return;
        platform::SleepPumping(10);
        if (!mBusComms) return;
        if (StopAtFirst && mResponseReceived) return;
    }
}

void TfrmFindKeypads::ProcessCommand(const TCommandPacket& Packet) {
    platform::Guarded([&] {
        mAnyResponseReceived = true;
        if (const int serial = KeypadSerialOf(Packet); serial >= 0) {
            TKeypadInfo& info = FindOrAddKeypadInfo(serial);
            if (!FindKeypadNode(serial)) {
                TNesting adding(mUpdating);
                AddNode(mParentNode, KeypadInfoText(info), serial);
                // Found on the open bus: that is the way to it.
                if (mBusComms) {
                    info.USBDeviceType = mBusComms->GetConnectedUSBDeviceType();
                    info.DevicePath = mBusComms->mDevicePath;
                }
            }
            mResponseReceived = true;
        } else if (Packet.Cmd == cmdKeypadSetup && mCurrSerialNumber >= 0) {
            // A setup without a usable zone only counts as the keypad's answer.
            TKeypadInfo& info = FindOrAddKeypadInfo(mCurrSerialNumber);
            if (ReadKeypadSetup(Packet, info)) {
                if (QTreeWidgetItem* node = FindKeypadNode(mCurrSerialNumber)) node->setText(0, KeypadInfoText(info));
            }
            mResponseReceived = true;
        }
        mWaitStartTime = platform::GetTickCount();
    });
}

void TfrmFindKeypads::RequestKeypadSetups() {
    // By index: keypads that answer late join the list while it is worked through.
    for (size_t i = 0; mBusComms && i < mKeypadInfos.size(); ++i) {
        const TKeypadInfo info = mKeypadInfos[i];
        if (!mBusComms->mSelectedDeviceTypes.Contains(info.USBDeviceType) || info.DevicePath != mBusComms->mDevicePath)
            continue;
        mCurrSerialNumber = info.SerialNumber;
        mBusComms->SendCmd(
            BuildCommandPacket(cmdRequestKeypadSetup, 0xFF, {info.SerialNumber / 256, info.SerialNumber % 256}));
        WaitForReply(ReplyQuietMs, true);
    }
    mCurrSerialNumber = -1;
}

TKeypadInfo& TfrmFindKeypads::FindOrAddKeypadInfo(int SerialNumber) {
    for (TKeypadInfo& info : mKeypadInfos)
        if (info.SerialNumber == SerialNumber) return info;
    mKeypadInfos.push_back(TKeypadInfo{SerialNumber, NoCommsDevice, QString(), -1, AmpZone});
    return mKeypadInfos.back();
}

QTreeWidgetItem* TfrmFindKeypads::FindKeypadNode(int SerialNumber) const {
    for (QTreeWidgetItemIterator it(ctrlKeypads); *it; ++it)
        if (SerialOf(*it) == SerialNumber) return *it;
    return nullptr;
}

void TfrmFindKeypads::CommsErrorHandler(const QString& Msg, bool& Handled) {
    TNesting nesting(mUpdating);
    const QString text = QLatin1Char('<') + TTavexBusComms::ErrorTextLine(Msg) + QLatin1Char('>');
    Handled = true;
    // A port tried again in the scan says it once.
    if (mParentNode)
        for (int i = 0; i < mParentNode->childCount(); ++i)
            if (mParentNode->child(i)->text(0) == text) return;
    AddNode(mParentNode, text, 0);
}

void TfrmFindKeypads::ShowSelection(int SerialNumber) {
    TNesting nesting(mUpdating);
    QTreeWidgetItem* node = FindKeypadNode(SerialNumber);
    if (node) {
        if (!node->isSelected()) {
            ctrlKeypads->clearSelection();
            ctrlKeypads->setCurrentItem(node);
            node->setSelected(true);
        }
    } else {
        ctrlKeypads->clearSelection();
    }
}

bool TfrmFindKeypads::Lists(int SerialNumber) const {
    for (const TKeypadInfo& info : mKeypadInfos)
        if (info.SerialNumber == SerialNumber) return true;
    return false;
}

void TfrmFindKeypads::CheckConnections(int SerialNumber) {
    for (const TKeypadInfo& entry : mKeypadInfos)
        if (entry.SerialNumber == SerialNumber) {
            // A copy: a device change while the choice opens the port fills
            // the list anew.
            const TKeypadInfo info = entry;
            if (FindKeypadsHost().ChangeConnection)
                FindKeypadsHost().ChangeConnection(info.USBDeviceType, info.DevicePath, SerialNumber);
            return;
        }
}

void TfrmFindKeypads::ctrlKeypadsChange(QTreeWidgetItem* Node) {
    if (mUpdating > 0 || !Node) return;
    if (const int serial = SerialOf(Node)) {
        CheckConnections(serial);
    } else {
        TNesting nesting(mUpdating);
        ctrlKeypads->clearSelection();
    }
}

void TfrmFindKeypads::ctrlKeypadsCollapsing(QTreeWidgetItem* Node) {
    if (Node) Node->setExpanded(true);
}

// ---------------------------------------------------------------------------

void RegisterFindKeypadsWindow() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterSharedForm([](QWidget* owner) -> QWidget* { return new TfrmFindKeypads(owner); });
}

TfrmFindKeypads* FindKeypadsWindow() {
    return qobject_cast<TfrmFindKeypads*>(FindSharedForm(QStringLiteral("frmFindKeypads")));
}

} // namespace zdm
