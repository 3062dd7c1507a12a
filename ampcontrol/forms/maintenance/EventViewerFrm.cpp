/*
 * Reads one amplifier's event log into a table, one row per entry. DisplayLog stores the serial
 * number and model and sends the first request. ProcessCommand passes on only replies of this zone
 * and serial, and HandleReply adds each as a row and asks for more. The analog models are read one
 * entry per request and the digital ones in blocks of 32. The end code or the ID limit disconnects
 * the viewer from the link.
 */
#include "ampcontrol/forms/maintenance/EventViewerFrm.h"

#include "ampcontrol/forms/maintenance/EventLogRecord.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zcs {

using namespace zcsmaint;

TfrmLog::TfrmLog(QWidget* parent, TTavexBusComms* busComms)
    : QWidget(parent, Qt::Window), TTavexBusForm(busComms) {
    // The viewer is deleted when it closes, so the caller keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(460, 400);
    lvLog = new QTreeWidget(this);
    lvLog->setRootIsDecorated(false);
    lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLog->setSortingEnabled(false);
    lvLog->header()->setSectionsClickable(false);
    // No columns are shown until DisplayLog sets the headers.
    lvLog->setColumnCount(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvLog);
}

TfrmLog::~TfrmLog() {
    Disconnect();
}

void TfrmLog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmLog::Request(const TCommandData& data) {
    if (mBusComms)
        mBusComms->SendCmd(BuildCommandPacket(cmdDeviceLogEntry, EncodeZone(mZone, false, false), data));
}

void TfrmLog::DisplayLog(int serialNumber, TAmpSubType ampSubType) {
    mSerialNumber = serialNumber;
    mAmpSubType = ampSubType;
    // The first request carries the serial number's high and low bytes, then two zero bytes.
    Request({(serialNumber >> 8) & 0xFF, serialNumber & 0xFF, 0, 0});
    // IDs count from 0 for each reading, and HandleReply advances them.
    mCurrID = 0;
    setWindowTitle(QStringLiteral("Event Viewer, unit ID: ") + QString::number(serialNumber));
    show();
    lvLog->setHeaderLabels(
        {QStringLiteral("Event"), QStringLiteral("Date / Time"), QStringLiteral("Message")});
    lvLog->setColumnWidth(0, 60);
    lvLog->setColumnWidth(1, 150);
    lvLog->setColumnWidth(2, 220);
}

void TfrmLog::ProcessCommand(const TCommandPacket& packet) {
    // Runs inside the link's delivery: nothing may escape from here.
    try {
        // Only this zone's log replies with at least the serial, entry and code bytes get through.
        if (packet.Cmd != ReplyCode(cmdDeviceLogEntry) || GetDecodedZone(packet.Zone) != mZone ||
            packet.Data.size() < 4)
            return;
        // Bytes 0x12 0x34 give 4660, which must equal the serial number asked for.
        if (((packet.Data[0] & 0xFF) << 8 | (packet.Data[1] & 0xFF)) != mSerialNumber) return;
        HandleReply(packet.Data);
    } catch (...) {
    }
}

void TfrmLog::HandleReply(const TCommandData& data) {
    const int entry = data[2] & 0xFF;
    const int code = data[3] & 0xFF;
    const int hi = (mSerialNumber >> 8) & 0xFF, lo = mSerialNumber & 0xFF;
    if (code != EventLogEndCode) {
        if (!IsDigital()) {
            // Analog models go on from the reported entry: entry 7 asks for 8, and entry 255 ends
            // the reading.
            mCurrID = entry;
            if (mCurrID < 255) {
                ++mCurrID;
                Request({hi, lo, mCurrID});
            } else {
                Disconnect();
            }
        } else if (mCurrID >= 65535) {
            Disconnect();
        } else if ((entry & 0x1F) == 0) {
            ++mCurrID;
            Request({hi, lo, mCurrID & 0xFF, (mCurrID >> 8) & 0xFF, 32});
            mCurrID += 31;
        }
    }
    auto* row = new QTreeWidgetItem(lvLog);
    // The row count already includes this row, so numbering starts at 1.
    row->setText(0, QString::number(lvLog->topLevelItemCount()));
    // The end row shows only its message and ends the reading.
    if (code == EventLogEndCode) {
        row->setText(2, QStringLiteral("End of log"));
        Disconnect();
        return;
    }
    row->setText(1, EventDateTimeText(data));
    // The column starts at its design width and grows to show the whole time.
    const int need = lvLog->sizeHintForIndex(lvLog->model()->index(lvLog->indexOfTopLevelItem(row), 1)).width();
    if (need > lvLog->columnWidth(1)) lvLog->setColumnWidth(1, need);
    // The detail byte is optional; a shorter entry gives 0.
    const int detail = data.size() > 11 ? (data[11] & 0xFF) : 0;
    row->setText(2, EventText(code, detail, IsDigital()));
}

} // namespace zcs
