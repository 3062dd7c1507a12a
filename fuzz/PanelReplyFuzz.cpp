// The panel's replies from a fuzzer, as a panel document reads them: an
// object listing and a received object fed in reads of the size the input
// chooses, the names object, and download blocks read back through the
// objects' SetData. No crash; a listing or object taken as whole checks out
// (the listing's records, end record and result came, an object's size and
// checksum are as announced); a names
// object written from what was read reads back the same.
#include "FuzzSupport.h"
#include "model/Exceptions.h"
#include "panelkit/PanelKit.h"
#include "panelkit/TransferSession.h"
#include "platform/EventPump.h"
#include "tests/support/NullKeypadClient.h"

#include <memory>

using namespace fuzzsupport;

namespace {

// Answers every request with the input's bytes, in reads of a chosen size,
// then reports the device gone so that an unfinished reply ends the wait.
class ReplyClient : public TNullKeypadClient {
public:
    panelkit::TPanelTransfer* transfer = nullptr;
    QByteArray reply;
    int chunk = 1;
    bool connected = true;

    void SendUSBCommand(TUSBCommand, uint16_t, uint16_t, const QByteArray&, TKeypadDeviceClass) override {
        for (qsizetype pos = 0; pos < reply.size() && transfer->Running(); pos += chunk) {
            QByteArray read = reply.mid(pos, chunk);
            transfer->ProcessRawData(read);
        }
        connected = false;
    }
    bool GetConnected() override { return connected; }
};

ReplyClient* gClient = nullptr;
TPNC_2_8* gDocument = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    RegisterPanelKitClasses();
    platform::SetSleepHook([](int) {});
    gClient = new ReplyClient;
    KeypadClient = gClient;
    gDocument = new TPNC_2_8;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const QByteArray input = Bytes(data + 2, size - 2);
    panelkit::TPanelTransfer transfer(TPNC_2_8::StaticClass());
    gClient->transfer = &transfer;
    gClient->reply = input;
    gClient->chunk = 1 + data[1] % 64;
    gClient->connected = true;
    switch (data[0] % 4) {
    case 0: {
        QList<usbxfer::TObjectRecord> records;
        // Taken whole: every record, the end record and the result byte came.
        if (transfer.ListObjects(records) == USBCommand_Success &&
            (records.size() + 1) * usbxfer::kObjectRecordSize + 1 > input.size())
            Fail("a listing taken before it was whole");
        break;
    }
    case 1: {
        usbxfer::TObjectHeader header;
        QByteArray bytes;
        if (transfer.ReceiveObject(1, header, bytes, 1000) == USBCommand_Success &&
            (bytes.size() != qsizetype(header.size) || usbxfer::ObjectChecksum(bytes) != header.checksum))
            Fail("an object taken that does not check");
        break;
    }
    case 2: {
        const QList<panelkit::TNamesEntry> entries = panelkit::ParseNamesObject(input);
        const QList<panelkit::TNamesEntry> again =
            panelkit::ParseNamesObject(panelkit::BuildNamesObject(entries));
        if (again.size() != entries.size()) Fail("names written from a names object read back differently");
        for (int i = 0; i < entries.size(); ++i)
            if (again[i].id != entries[i].id || again[i].classGUID != entries[i].classGUID ||
                again[i].objectGUID != entries[i].objectGUID)
                Fail("names written from a names object read back differently");
        break;
    }
    default: {
        // A download block read back into a new object of the document.
        std::unique_ptr<TTouchPanelStoredObject> object;
        switch (data[1] % 5) {
        case 0:
            object = std::make_unique<TTouchPanelFont>(gDocument);
            break;
        case 1:
            object = std::make_unique<TTouchPanelDevice>(gDocument);
            break;
        case 2:
            object = std::make_unique<TTouchPanelIRStream>(gDocument);
            break;
        case 3:
            object = std::make_unique<TTouchPanelRS232Command>(gDocument);
            break;
        default:
            object = std::make_unique<TTouchPanelIPCommand>(gDocument);
            break;
        }
        TBinData block(input);
        try {
            TUndoSuspension suspension;
            object->GetObjectHardwareLoader()->SetData(object.get(), block);
            (void)object->GetData();
        } catch (const ETavexError&) {
        }
        break;
    }
    }
    gClient->transfer = nullptr;
    return 0;
}
