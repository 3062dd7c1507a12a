// What the designer's bus tools read from devices, from a fuzzer: the scan's
// device-information and keypad-setup replies, the panel's log records and
// a learnt IR code read back from the panel's memory. No crash; a reply that
// is not taken leaves the keypad's entry as it was; the log's text holds no
// NUL and no more than the record; a learnt code put into a command library
// saves and opens again unchanged.
#include "FuzzSupport.h"
#include "designer/bustools/KeypadReplies.h"
#include "designer/bustools/LogForm.h"
#include "model/Exceptions.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "model/ZDMUndo.h"
#include "panelkit/BinData.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelKit.h"
#include "platform/CodePage.h"


using namespace fuzzsupport;

namespace {

TPNC_2_8* gDocument = nullptr;

bool Same(const zdm::TKeypadInfo& a, const zdm::TKeypadInfo& b) {
    return a.SerialNumber == b.SerialNumber && a.Zone == b.Zone && a.ZoneType == b.ZoneType &&
           a.USBDeviceType == b.USBDeviceType && a.DevicePath == b.DevicePath;
}

void ScanReply(uint8_t cmd, const QByteArray& data) {
    TCommandPacket packet;
    packet.Cmd = cmd;
    packet.SetDataBytes(data);
    const int serial = zdm::KeypadSerialOf(packet);
    if (serial < -1 || serial > 0xFFFF) Fail("a serial number out of range");
    const zdm::TKeypadInfo before{4660, RS232Device, QStringLiteral("/dev/bus"), -1, AmpZone};
    zdm::TKeypadInfo info = before;
    if (!zdm::ReadKeypadSetup(packet, info)) {
        if (!Same(info, before)) Fail("a setup reply not taken changed the keypad");
        return;
    }
    if (info.Zone < 0 || info.Zone > 31) Fail("a zone out of range");
    if (info.ZoneType != AmpZone && info.ZoneType != PreampZone && info.ZoneType != BothZones)
        Fail("an unknown zone type");
    if (info.SerialNumber != before.SerialNumber || info.DevicePath != before.DevicePath)
        Fail("a setup reply changed more than the zone");
    if (!zdm::KeypadInfoText(info).startsWith(QStringLiteral("Keypad #4660, Zone ")))
        Fail("the keypad's text");
}

void LogRecord(const QByteArray& data) {
    const QString text = zdm::LogText(platform::FromSingleByteCodePage(data));
    if (text.contains(QChar(0))) Fail("a NUL in the log");
    if (text.size() > data.size()) Fail("the log shows more than the record held");
}

void LearntCode(const QByteArray& data) {
    TTouchPanelIRStream learnt(gDocument);
    try {
        TUndoSuspension suspension;
        TBinData bin(data);
        learnt.SetData(bin);
    } catch (const ETavexError&) {
        return;
    }
    const TIRStream* code = learnt.GetIRStream();
    if (!code) return;
    const QString path = Path("Learnt.zdmdb");
    QFile::remove(path);
    {
        TIRDB db(path, false);
        TModel* model = db.AddNewMake()->AddNewModel();
        auto* command = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
        command->SetName(QStringLiteral("Power"));
        command->Assign(code);
        command->AssignNewGUID();
        db.Save();
    }
    TIRDB reopened(path, false);
    if (reopened.LoadFailed()) Fail("a library with a learnt code does not open");
    // A code without timing is undefined, and the library stores no
    // undefined command; every other code is stored and opens unchanged.
    const int expected = code->IsEmpty() ? 0 : 1;
    if (reopened.GetMakeCount() != 1 || reopened.GetMake(0)->GetModelCount() != 1 ||
        reopened.GetMake(0)->GetModel(0)->GetCommandCount() != expected)
        Fail(expected ? "the learnt code was not saved" : "an undefined learnt code was stored");
    if (expected && !reopened.GetMake(0)->GetModel(0)->GetCommand(0)->Match(code))
        Fail("the learnt code opens again changed");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    RegisterPanelKitClasses();
    gDocument = new TPNC_2_8;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const QByteArray input = Bytes(data + 2, size - 2);
    switch (data[0] % 3) {
    case 0:
        ScanReply(data[1], input);
        break;
    case 1:
        LogRecord(Bytes(data + 1, size - 1));
        break;
    default:
        LearntCode(Bytes(data + 1, size - 1));
        break;
    }
    return 0;
}
