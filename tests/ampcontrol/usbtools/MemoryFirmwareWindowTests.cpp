// The memory-management and firmware-update windows end to end: the main
// window opens its USB link to the simulated amplifier, the windows run their
// requests through it and the amplifier's flash is checked byte for byte.
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/usbtools/FirmwareFiles.h"
#include "ampcontrol/forms/usbtools/FirmwareUpdateFrm.h"
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include "ampcontrol/forms/usbtools/ObjectManagerFrm.h"
#include "ampcontrol/forms/usbtools/UsbToolWindows.h"
#include "ampcontrol/settings/AmpModels.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "tests/peers/SimAmpUsbSide.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using zcs::frmFirmwareUpdate;
using zcs::frmObjectManager;
using zcs::InstallMemoryFirmwareWindows;
using zcs::TAmpCtrlMainForm;
using zcs::TfrmFirmwareUpdate;
using zcs::TfrmObjectManager;
using zcs::UploadIDFromPath;
using zcs::UploadTypeFromPath;

using platform::RegistryScope;
using platform::TRegistryKey;
using testsupport::WaitFor;

namespace {

// Builds a deterministic test payload of size bytes. The i >> 7 term shifts every 128-byte run, so
// the data does not repeat every 256 bytes. For seed 1, byte 0 is 7 and byte 256 is 9 (256 * 31 is
// a multiple of 256, and 256 >> 7 adds 2). A block written at the wrong offset therefore shows up
// in the byte-for-byte comparisons.
QByteArray Pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7 + (i >> 7)) & 0xFF);
    return b;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only if the file opened for writing and every byte was written. A short write counts as
    // failure, so an ASSERT on the result catches a truncated fixture file.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened yields an empty array. A missing target compares equal to an
    // empty payload, never to real content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Records what the main window's raw-data handling reports to the transfer user.
class RecordingUser : public TIUSBCommandUser {
public:
    // Keeps every progress position in the order it arrives, so a test can compare the whole
    // sequence, including a trailing 0.
    void USBCommandProgress(TTavexBusComms*, int position) override { progress.push_back(position); }
    // Each change is stored as the (new, old) pair in the order the link passes them.
    void USBCommandStatusChanged(TTavexBusComms*, TUSBCommandStatus now, TUSBCommandStatus old) override {
        changes.push_back({now, old});
    }
    // Returns false for every data callback; this user only observes progress and status.
    bool USBCommandData(TTavexBusComms*, QByteArray&) override { return false; }
    std::vector<int> progress;
    std::vector<std::pair<TUSBCommandStatus, TUSBCommandStatus>> changes;
};

// Fixture: a simulated 620MV on a simulated USB bus, a main window connected to it over USB, and
// both tool windows open. Message boxes, file dialogs and input boxes go to recording answerers,
// so no dialog blocks.
class MemoryFirmwareWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // Real serial ports are hidden, so the main window sees only the simulated bus.
        platform::SetRealSerialPortsHidden(true);
        TRegistryKey key(RegistryScope::CurrentUser, ampctrl::OptionsKey);
        // Every stored option is removed before Port is set to USB. Options left by an earlier
        // test cannot change how the window connects.
        for (const QString& n : key.ValueNames())
            key.DeleteValue(n);
        key.WriteString(QStringLiteral("Port"), QStringLiteral("USB"));
        key.Flush();
        // The shared settings and amplifier list are emptied too; otherwise one test's zones would
        // leak into the next.
        AmpSettings->Clear();
        Amplifiers.clear();
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(dir.path().contains(u'.')); // the upload defaults read the first dot of the path
        // The device must be on the bus before the main window is built, because the connected
        // check on the link follows right after construction.
        Plug(TavexAmp_620MV);
        // The window hooks are installed before the form exists and before
        // OpenMemoryManagement/OpenFirmwareUpdate are called through them.
        InstallMemoryFirmwareWindows();
        form = new TAmpCtrlMainForm;
        // A 2 ms poll interval lets the zone poll finish quickly, which the zone-hint test waits
        // for.
        form->PollZonesForDevicesTimer.setInterval(2);
        ASSERT_TRUE(form->mBusComms && form->mBusComms->GetConnected());
        form->Hooks().OpenMemoryManagement(form);
        form->Hooks().OpenFirmwareUpdate(form);
        // The windows are reached through the globals the hooks fill in. A null global fails the
        // next assertion, which stops the test.
        mm = frmObjectManager;
        fw = frmFirmwareUpdate;
        ASSERT_TRUE(mm && fw);
    }
    void TearDown() override {
        // The sleep hook goes first, because several tests install hooks that capture their own
        // locals, which are destroyed after the test body.
        platform::SetSleepHook({});
        delete form;
        // The static hooks are reset so a later fixture starts without handlers bound to this
        // test's objects.
        TAmpCtrlMainForm::Hooks().OpenMemoryManagement = {};
        TAmpCtrlMainForm::Hooks().OpenFirmwareUpdate = {};
        TAmpCtrlMainForm::Hooks().MaintenanceConnectionChange = {};
        // Runs pending deleteLater deletions, then pumps the remaining events. Both happen before
        // the simulated amplifier is destroyed, while objects that may still use the device can
        // finish.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
        amp.reset();
        platform::SetRealSerialPortsHidden(false);
    }
    // Makes a fresh device, puts a simulated amplifier behind its USB side and lists it on the
    // bus. The amplifier and the bus share the device.
    void Plug(TCommsDeviceType type) {
        device = peers::MakeWinUsbDevice(type);
        amp = std::make_unique<peers::SimAmpUsbSide>(device);
        bus.Plug(device);
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    TTavexBusComms* Link() const { return form->mBusComms; }
    // Counts the vendor requests with this request code among those the device has recorded. Tests
    // call device->ClearRecords() before a count that must cover only one operation.
    int Requests(uint8_t request) const {
        int n = 0;
        for (const peers::SimVendorRequest& r : device->VendorRequests())
            if (r.request == request) ++n;
        return n;
    }
    // All message-box texts in the order they were shown. The failure messages in the tests print
    // the first or last one.
    std::vector<QString> Texts() const {
        std::vector<QString> t;
        for (const platform::MessageBoxRequest& b : boxes.Boxes())
            t.push_back(b.text);
        return t;
    }
    bool Shown(const QString& text) const {
        for (const platform::MessageBoxRequest& b : boxes.Boxes())
            if (b.text == text) return true;
        return false;
    }
    // Finds a list row by its decimal ID in column 1. Returns the first match, or null when no row
    // has that ID.
    QTreeWidgetItem* Item(uint16_t id) const {
        for (int i = 0; i < mm->lstObjects->topLevelItemCount(); ++i)
            if (mm->lstObjects->topLevelItem(i)->text(1) == QString::number(id))
                return mm->lstObjects->topLevelItem(i);
        return nullptr;
    }
    // Replaces the selection with exactly these IDs. setCurrentItem uses the Select flag, so each
    // call adds to the selection instead of replacing it. An ID that is not listed fails the
    // ASSERT, which only returns from this helper.
    void Select(std::initializer_list<uint16_t> ids) {
        mm->lstObjects->clearSelection();
        for (uint16_t id : ids) {
            QTreeWidgetItem* item = Item(id);
            ASSERT_TRUE(item) << id;
            item->setSelected(true);
            mm->lstObjects->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
    }
    // Chooses the partition by combo index (0 is the first partition) and lists it, as a click on
    // the button would.
    void List(int partitionIndex) {
        mm->cmbPartition->setCurrentIndex(partitionIndex);
        mm->btnListObjectsClick();
    }

    // Scratch folder for every file the tests write. SetUp checks that its path has no dot,
    // because the upload defaults parse the path.
    QTemporaryDir dir;
    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimAmpUsbSide> amp;
    // The three recording answerers reply to dialogs from queued answers and keep every request
    // for later checks.
    platform::RecordingAnswerer boxes;
    platform::RecordingFileDialogAnswerer dialogs;
    platform::RecordingInputAnswerer inputs;
    TAmpCtrlMainForm* form = nullptr;
    // QPointer becomes null if a window is deleted. The Escape test depends on this to prove that
    // the window survives being closed.
    QPointer<TfrmObjectManager> mm;
    QPointer<TfrmFirmwareUpdate> fw;
};

} // namespace

// A USB device that answers no bus command (the fixture's has no amplifier
// behind its USB side) reports no zones: once the device poll has gone
// out to every zone with no amplifier found, the status says which port to
// choose for the zones (the light is green: the link itself is up).
TEST_F(MemoryFirmwareWindows, UsbLinkWithoutZonesSaysWhichPortToChooseForThem) {
    // The exact status hint expected while the USB link is up but no zone answers.
    const QString hint =
        QStringLiteral("No zones over USB: for the zones choose Options > Port > Ethernet or a serial port");
    // The poll timer stops once the device poll has reached every zone. The 5 s limit keeps a
    // stuck poll from hanging the test.
    ASSERT_TRUE(testsupport::WaitFor([&] { return !form->PollZonesForDevicesTimer.isActive(); }, 5000));
    EXPECT_TRUE(Amplifiers.empty());
    EXPECT_TRUE(Link()->GetConnected());
    EXPECT_EQ(form->StatusText(), hint);
    // The whole sentence shows in the status bar, also in a narrow window
    // (the text wraps; the status bar grows for it).
    QLabel* status = form->StatusMessage;
    // The whole text fits when its word-wrapped bounding box, laid out at the label's current
    // width with an effectively unlimited height, fits inside the label's contents rect. The label
    // must also be visible and lie entirely inside its window.
    const auto showsWhole = [status] {
        const QRect room = status->contentsRect();
        const QRect needed = status->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                                 int(status->alignment()) | Qt::TextWordWrap,
                                                                 status->text());
        return status->isVisible() && needed.width() <= room.width() && needed.height() <= room.height() &&
               status->window()->rect().contains(QRect(status->mapTo(status->window(), QPoint(0, 0)),
                                                       status->size()));
    };
    form->show();
    // 640 and 400 pixels cover a normal and a narrow window. At 400 the hint has to wrap onto more
    // lines, and the status bar must grow to hold them.
    for (const int width : {640, 400}) {
        SCOPED_TRACE(width);
        form->resize(width, 420);
        // The wait gives the layout time to settle after the resize. On failure the message shows
        // the label size and the unwrapped text width.
        EXPECT_TRUE(testsupport::WaitFor(showsWhole, 2000))
            << "status " << status->width() << " x " << status->height() << " for text "
            << status->fontMetrics().horizontalAdvance(hint) << " wide";
    }
    EXPECT_TRUE(testsupport::SaveScreenshot(form, QStringLiteral("zcs-usb-without-zones")));
    // An amplifier that reports its zones after all takes the hint away.
    Amplifiers.push_back(TAmplifierInformation{});
    form->ProcessAmplifierTypes();
    EXPECT_EQ(form->StatusText(), QString());
}

TEST_F(MemoryFirmwareWindows, ListDownloadUploadAndDeleteByteExact) {
    // The 70000-byte bitmap and the 513-byte sound use different seeds, so their contents cannot
    // be mistaken for each other.
    const QByteArray bitmap = Pattern(70000, 1);
    const QByteArray sound = Pattern(513, 2);
    amp->Put(0, 100, 2, bitmap);
    // The trailing false stores the sound as not valid; the list shows "invalid" in column 3 for
    // it.
    amp->Put(0, 513, 9, sound, false);
    // Host-specific data holding names: records separated by \r and fields by tabs (ID, name,
    // optional description). The explicit length of 48 keeps the embedded \0 and the junk after
    // it. The test expects names for 513 and 100 only, so the non-numeric record and the junk must
    // not produce a name.
    amp->Put(0, 0xFFFE, 8, QByteArray("513\tChime\tdoorbell\r100\tLogo\rx\tnot a number\r\0junk", 48));
    amp->Put(0, 0xFFFD, 23, QByteArray("log"));
    // An object in the second partition. Listing partition 0 must not show it, which keeps the
    // count at 4.
    amp->Put(1, 0xFFC5, 10, QByteArray("in partition 2"));

    // Partition 0 holds 100, 513, 0xFFFE and 0xFFFD, hence four rows and the "4 objects" label.
    List(0);
    ASSERT_EQ(mm->lstObjects->topLevelItemCount(), 4);
    EXPECT_EQ(mm->lblNumObjects->text(), QStringLiteral("4 objects"));
    ASSERT_TRUE(Item(513) && Item(100) && Item(0xFFFD));
    EXPECT_EQ(Item(513)->text(0), QStringLiteral("9 - sound"));
    EXPECT_EQ(Item(513)->text(3), QStringLiteral("invalid"));
    EXPECT_EQ(Item(513)->text(4), QStringLiteral("Chime (doorbell)"));
    EXPECT_EQ(Item(100)->text(4), QStringLiteral("Logo"));
    EXPECT_EQ(Item(0xFFFD)->text(3), QStringLiteral("-"));
    EXPECT_EQ(Item(0xFFFE)->text(0), QStringLiteral("8 - host specific data"));
    // Sorting by size compares numbers, not text.
    mm->lstObjectsColumnClick(2);
    EXPECT_EQ(mm->lstObjects->topLevelItem(0)->text(1), QStringLiteral("65533"));
    EXPECT_EQ(mm->lstObjects->topLevelItem(3)->text(1), QStringLiteral("100"));
    testsupport::SaveScreenshot(mm, QStringLiteral("memory_management"));

    // Download: the proposed name carries ID and type; an older file of that name is replaced.
    const QString target = Path(QStringLiteral("ObjectID_100.Type_2"));
    // A file already at the target path; the download must replace its contents completely.
    ASSERT_TRUE(WriteFile(target, "old content"));
    Select({100});
    // The dialog answer is queued before the click. The request records the proposed file name,
    // which is built from the object ID and type.
    dialogs.QueueAnswer(target);
    mm->btnDownloadClick();
    ASSERT_FALSE(dialogs.Requests().empty());
    EXPECT_EQ(dialogs.Requests().back().fileName, QStringLiteral("ObjectID_100.Type_2"));
    EXPECT_EQ(ReadFile(target), bitmap);
    EXPECT_TRUE(Shown(QStringLiteral("Object successfully downloaded"))) << Texts().back().toStdString();
    // The bar is empty again after the download, and stays so once a count
    // held back during it would have been due.
    platform::SleepPumping(80);
    EXPECT_EQ(mm->ProgressBar->value(), 0);

    // Upload, with progress records split across reads: the defaults come from
    // the file name, the amplifier stores the bytes, no false error appears.
    amp->SetSplitProgress(true);
    const QString upload = Path(QStringLiteral("ObjectID_777.Type_9"));
    const QByteArray clip = Pattern(200000, 3);
    // 200000 bytes, so the upload spans many progress reports.
    ASSERT_TRUE(WriteFile(upload, clip));
    dialogs.QueueAnswer(upload);
    boxes.Clear();
    mm->btnUploadClick();
    // Exactly two prompts, ID and then type, each prefilled from the file name
    // ObjectID_777.Type_9.
    ASSERT_EQ(inputs.Requests().size(), 2u);
    EXPECT_EQ(inputs.Requests()[0].value, QStringLiteral("777"));
    EXPECT_EQ(inputs.Requests()[1].value, QStringLiteral("9"));
    EXPECT_EQ(amp->Get(0, 777).data, clip);
    EXPECT_EQ(amp->Get(0, 777).type, 9);
    // Exactly one box, and it is the success message. A false error raised by a split progress
    // record would add a second box.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << Texts().front().toStdString();
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Object successfully uploaded"));

    // Delete: the item goes at once, the object in the amplifier too.
    Select({513});
    // Delete works on the current selection, which is now only 513.
    mm->btnDeleteClick();
    EXPECT_FALSE(amp->Has(0, 513));
    EXPECT_EQ(Item(513), nullptr);
    // After the delete the link is idle and the last result is success, so the next command starts
    // from a clean state.
    EXPECT_EQ(Link()->USBCommandStatus(), NoUSBCommand);
    EXPECT_EQ(Link()->USBCommandResult(), USBCommand_Success);

    // A device error in the status byte is shown with its text.
    amp->FailNextWith(2);
    Select({100});
    boxes.Clear();
    mm->btnDeleteClick();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().front().text, QStringLiteral("Memory error"));
    EXPECT_EQ(Link()->USBCommandResult(), USBCommand_Failure);
}

TEST_F(MemoryFirmwareWindows, UploadDefaultsFromThePath) {
    // Each case pairs a path with the ID and type defaults expected from it; an empty string means
    // no default.
    struct Case {
        const char* path;
        const char* id;
        const char* type;
    } cases[] = {
        {"/home/user/ObjectID_513.Type_9", "513", "9"},
        {"/home/user.name/ObjectID_513.Type_9", "", "9"}, // a dot before the ID
        {"/home/user/sound.wav", "", ""},
        {"ObjectID_5.Type_1", "", "1"}, // at the very start: no default
    };
    // Each expectation carries the path, so a failing case can be identified.
    for (const Case& c : cases) {
        EXPECT_EQ(UploadIDFromPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.id)) << c.path;
        EXPECT_EQ(UploadTypeFromPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.type)) << c.path;
    }
}

TEST_F(MemoryFirmwareWindows, EmptyAndOversizedUploadsRefusedBeforeAnyRequest) {
    const QString empty = Path(QStringLiteral("empty.bin"));
    const QString huge = Path(QStringLiteral("huge.bin"));
    // Zero bytes. The upload must be refused before any request is sent or any input is asked for.
    ASSERT_TRUE(WriteFile(empty, {}));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the upload limit. resize sets the size without writing the data.
        ASSERT_TRUE(f.resize(kMaxUploadObjectSize + 1));
    }
    for (const QString& path : {empty, huge}) {
        dialogs.QueueAnswer(path);
        boxes.Clear();
        mm->btnUploadClick();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        // The expected phrase depends on the file: the empty file gets "is empty", the other gets
        // the size-limit message.
        EXPECT_TRUE(boxes.Boxes()[0].text.contains(path.endsWith(QStringLiteral("empty.bin"))
                                                       ? QStringLiteral("is empty")
                                                       : QStringLiteral("is larger than 16777215 bytes")))
            << boxes.Boxes()[0].text.toStdString();
    }
    // Neither file reached the amplifier, and no ID or type prompt was shown.
    EXPECT_EQ(Requests(peers::SimAmpUsbSide::SendObject), 0);
    EXPECT_TRUE(inputs.Requests().empty());
}

TEST_F(MemoryFirmwareWindows, FragmentsMemoryTestAndReformat) {
    // A 600-byte object with type 3 and ID 0x1234; the fragment listing must show this one object
    // exactly as the expected line.
    amp->Put(0, 0x1234, 3, Pattern(600, 4));
    // The listing goes to the clipboard; a box says so.
    mm->btnListFragmentsClick();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Type: 03, ID: 1234, Addr: 0000, Pages: 3, Fragment ID: 0, Fragmented: 0\r\n"));
    EXPECT_TRUE(Shown(QStringLiteral("Fragment listing has been copied to the clipboard")));

    // The simulated amplifier fails the memory test at sector 0x0102. The message prints that
    // sector in decimal, 258.
    amp->SetBadSector(0x0102);
    mm->btnMemTestClick();
    EXPECT_TRUE(Shown(QStringLiteral("Test failed on sector 258")));
    // The next expectation shows that -1 leaves no sector failing.
    amp->SetBadSector(-1);
    mm->btnMemTestClick();
    EXPECT_TRUE(Shown(QStringLiteral("All free sectors passed test")));
    // The link is idle after the memory test.
    EXPECT_EQ(Link()->USBCommandStatus(), NoUSBCommand);

    // Split progress records again, this time during the bulk erase, which must still end with a
    // single success box.
    amp->SetSplitProgress(true);
    boxes.Clear();
    mm->btnBulkEraseClick();
    // Partition 0 was erased exactly once, and the stored object is gone.
    EXPECT_EQ(amp->EraseCount(0), 1);
    EXPECT_FALSE(amp->Has(0, 0x1234));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << Texts().front().toStdString();
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Memory erased."));
}

// The main window's reply handling while an upload runs: progress records and
// busy bytes may be cut anywhere between reads.
TEST_F(MemoryFirmwareWindows, UploadRepliesCutAnywhereBetweenReads) {
    // Each case is one reply stream cut into reads at a different point. progress lists what the
    // user must record, in order, and result is the link's final result.
    struct Case {
        std::vector<QByteArray> reads;
        std::vector<int> progress;
        TUSBCommandResult result;
    } cases[] = {
        {{QByteArray("\xFF\xFE\x32\xFF\xFE\x64\x00", 7)}, {50, 100, 0}, USBCommand_Success},
        {{QByteArray("\xFF", 1), QByteArray("\xFE\x32", 2), QByteArray("\x00", 1)},
         {50, 0},
         USBCommand_Success},
        {{QByteArray("\xFF\xFE", 2), QByteArray("\x19\xFF", 2), QByteArray("\xFE\x32\x00", 3)},
         {25, 50, 0},
         USBCommand_Success},
        {{QByteArray("\xFF", 1), QByteArray("\xFF", 1), QByteArray("\x00", 1)}, {0}, USBCommand_Success},
        // An error code ends the transfer and releases the user: no final progress.
        {{QByteArray("\xFF\xFE\x0A\xFF", 4), QByteArray("\x02", 1)}, {10}, USBCommand_Failure},
    };
    // A fresh user per case, so the recorded progress belongs to that case only.
    for (const Case& c : cases) {
        auto user = std::make_shared<RecordingUser>();
        // The link is put into the uploading state by hand, with success as the starting result,
        // just as an upload sets it up.
        Link()->SetUSBCommandResult(USBCommand_Success);
        Link()->SetUSBCommandStatus(UploadingObject, user);
        // Mimics the link's own read handling: each read is appended to the buffer, the whole
        // buffer is handed to ProcessRawData, and whatever it leaves in work is put back. A record
        // cut between reads is completed by the next read.
        for (const QByteArray& r : c.reads) {
            Link()->mRawData.append(r);
            QByteArray work = std::move(Link()->mRawData);
            Link()->mRawData.clear();
            Link()->ProcessRawData(work);
            Link()->mRawData = work;
        }
        // Each stream must end the transfer: the link becomes idle and has the case's result.
        EXPECT_EQ(user->progress, c.progress);
        EXPECT_EQ(Link()->USBCommandStatus(), NoUSBCommand);
        EXPECT_EQ(Link()->USBCommandResult(), c.result);
        // Leftover bytes are dropped, so they cannot be joined to the next case's reads.
        Link()->mRawData.clear();
    }
    // The only box: the memory error of the last case.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Memory error"));
}

TEST_F(MemoryFirmwareWindows, ImageWrittenThenFlashedBackByTheFirmwareWindow) {
    // Two components of partition 1, each with its own seed.
    const QByteArray fpga = Pattern(30000, 5);
    const QByteArray mp3 = Pattern(9000, 6);
    amp->Put(1, 0xFFC5, 10, fpga);
    amp->Put(1, 0xFFCA, 10, mp3);
    // A third object in the same partition that is not selected; the image must leave it out.
    amp->Put(1, 0x0042, 3, QByteArray("not in the image"));
    List(1);
    ASSERT_EQ(mm->lstObjects->topLevelItemCount(), 3);
    Select({0xFFC5, 0xFFCA});
    const QString image = Path(QStringLiteral("components.img"));
    dialogs.QueueAnswer(image);
    mm->btnCreateImageClick();
    EXPECT_TRUE(Shown(QStringLiteral("Successfully created image of 2 objects.")))
        << Texts().back().toStdString();
    const QByteArray bytes = ReadFile(image);
    // The image size: a 10-byte header plus, for each object, 8 bytes followed by its data. This
    // holds only if just the two selected objects were written.
    ASSERT_EQ(bytes.size(), 10 + 8 + fpga.size() + 8 + mp3.size());
    QList<TImageBlock> blocks;
    QString error;
    ASSERT_TRUE(ParseObjectImage(bytes, blocks, error)) << error.toStdString();
    // Both objects come from partition 1, so the image parses into one block for that partition.
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].Partition, 1);

    // The flash changes; the image puts it back.
    amp->Put(1, 0xFFC5, 10, QByteArray("other"));
    amp->Put(1, 0xFFCA, 10, QByteArray("other"));
    fw->PageControl->setCurrentWidget(fw->tabImage);
    fw->txtImageFile->setText(image);
    boxes.Clear();
    // The queued Yes answers the confirmation question.
    boxes.QueueAnswer(platform::MB_YES);
    fw->btnUpdateClick();
    ASSERT_GE(boxes.Boxes().size(), 2u);
    // The first box is the question; it includes the firmware version reported by the amplifier.
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral(
                  "Are you sure you want to update the firmware?\r\n\r\nCurrent firmware is version 3.14"));
    EXPECT_EQ(boxes.Boxes().back().text, QStringLiteral("Firmware image upload successful."));
    // The partition is erased once before writing, so afterwards it holds exactly the image's two
    // objects and 0x0042 is gone.
    EXPECT_EQ(amp->EraseCount(1), 1);
    EXPECT_EQ(amp->IDs(1), (QList<uint16_t>{0xFFC5, 0xFFCA}));
    EXPECT_EQ(amp->Get(1, 0xFFC5).data, fpga);
    EXPECT_EQ(amp->Get(1, 0xFFCA).data, mp3);
    // The progress reports go without waiting for the transmit queue.
    EXPECT_TRUE(WaitFor(
        [&] {
            // The last progress report sent to the amplifier reaches 100 of 100. The wait allows
            // reports that are still in flight when the click returns.
            return !amp->ProgressReports().isEmpty() && amp->ProgressReports().back() == qMakePair(100, 100);
        },
        5000));
    // After the update Update is shown again and Cancel is hidden.
    EXPECT_TRUE(fw->btnUpdate->isVisibleTo(fw));
    EXPECT_FALSE(fw->btnCancel->isVisibleTo(fw));
    // The name is kept for the model.
    TFirmwareFileNames names;
    // The image path is stored under the amplifier model and read back from there.
    ASSERT_TRUE(LoadFirmwareFileNames(TavexAmp_620MV, names));
    EXPECT_EQ(names.Image, image);
}

namespace {
// A separate suite name for the save-failure cases, using the same fixture.
class SaveFailure : public MemoryFirmwareWindows {};
} // namespace

// A full disk while a downloaded object or an image is written: the box names
// the file and the system's reason, the older file of that name is unchanged
// and no temporary file is left.
TEST_F(SaveFailure, DownloadedObjectAndImage) {
    // Both objects are larger than the 20000-byte file size limit set below, so writing either one
    // fails.
    amp->Put(1, 0xFFC5, 10, Pattern(30000, 5));
    amp->Put(1, 0xFFCA, 10, Pattern(9000, 6));
    List(1);
    ASSERT_EQ(mm->lstObjects->topLevelItemCount(), 2);
    struct Case {
        const char* name;
        QString file;
        // Each case runs one save through the memory window; its file dialog answer is queued by
        // the loop.
        std::function<void()> run;
    } cases[] = {
        {"object", Path(QStringLiteral("ObjectID_65477.Type_10")),
         [&] {
             Select({0xFFC5});
             mm->btnDownloadClick();
         }},
        {"image", Path(QStringLiteral("components.img")),
         [&] {
             Select({0xFFC5, 0xFFCA});
             mm->btnCreateImageClick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An older file of the same name that must survive the failed write unchanged.
        ASSERT_TRUE(WriteFile(c.file, "old content"));
        // A snapshot of the folder before the save; afterwards it must be identical, with no
        // temporary file left.
        const auto before = testsupport::FolderState(dir.path());
        boxes.Clear();
        dialogs.QueueAnswer(c.file);
        {
            // The limit applies only inside this scope, so the old-content file is written before
            // it and the comparisons run after it.
            testsupport::TFileSizeLimit limit(20000);
            ASSERT_TRUE(limit.Ok());
            c.run();
        }
        // Exactly one box, naming the file and the reason the system gave for the failure.
        EXPECT_EQ(Texts(), std::vector<QString>{QStringLiteral("Cannot write the file ") + c.file + QStringLiteral(": ") +
                                                testsupport::TFileSizeLimit::Reason()});
        EXPECT_EQ(testsupport::FolderState(dir.path()), before);
    }
}

TEST_F(MemoryFirmwareWindows, CorruptOrMismatchedImageRefusedBeforeAnyRequest) {
    // A valid one-object image of partition 1; each damaged case starts from a copy of it.
    TImageWriter good(1);
    good.AppendObject({0xFFC5, 10, NegatedSum(QByteArray("fpga")), QByteArray("fpga")});
    const QByteArray valid = good.Finish();
    // A partition-0 image whose object 0xFFF7 carries another model's bytes; the checks must
    // refuse it even though its checksum is correct.
    TImageWriter system(0);
    const QByteArray wrongModel("\x07\x96\x5A\xA5 for the 310M", 17);
    system.AppendObject({0xFFF7, 10, NegatedSum(wrongModel), wrongModel});

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray checkByte = valid;
    // Changes only byte 9 of the first block.
    checkByte[9] = char(checkByte[9] + 1);
    QByteArray crc = valid;
    // Flips bits in the last byte, where the checksum of the data is read.
    crc[crc.size() - 1] = char(crc[crc.size() - 1] ^ 0x55);
    QByteArray tooLong = valid;
    // Byte 0 goes up by one and byte 9 down by one, unlike the check-byte case, which changes byte
    // 9 alone.
    tooLong[0] = char(tooLong[0] + 1);
    tooLong[9] = char(tooLong[9] - 1);
    // Each case must be refused with one box before any request is sent.
    const Case cases[] = {
        {"check byte", checkByte},
        {"crc", crc},
        {"block beyond the file", tooLong},
        {"cut short", valid.left(valid.size() - 2)},
        {"second block damaged", valid + valid.left(12)},
        {"system firmware of another model", valid + system.Finish()},
    };
    for (const Case& c : cases) {
        const QString path = Path(QStringLiteral("bad.img"));
        ASSERT_TRUE(WriteFile(path, c.bytes));
        fw->PageControl->setCurrentWidget(fw->tabImage);
        fw->txtImageFile->setText(path);
        // Records are cleared per case, so the empty vendor-request check covers this update only.
        device->ClearRecords();
        boxes.Clear();
        fw->btnUpdateClick();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
        EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Firmware image upload")) << c.name;
        EXPECT_TRUE(device->VendorRequests().isEmpty()) << c.name;
    }
    // No case started an erase of the components partition.
    EXPECT_EQ(amp->EraseCount(1), 0);
}

TEST_F(MemoryFirmwareWindows, ComponentFirmwareUpdate) {
    const QByteArray fpga = Pattern(40000, 7);
    const QByteArray mp3 = Pattern(12000, 8);
    // The system firmware begins with the four signature bytes the window checks for this model;
    // the rest is pattern data.
    QByteArray sys = QByteArray("\x05\x96\x5A\xA5", 4) + Pattern(50000, 9);
    const QString fpgaPath = Path(QStringLiteral("fpga.rbf"));
    const QString mp3Path = Path(QStringLiteral("decoder.bin"));
    const QString sysPath = Path(QStringLiteral("system.fw"));
    ASSERT_TRUE(WriteFile(fpgaPath, fpga) && WriteFile(mp3Path, mp3));
    fw->PageControl->setCurrentWidget(fw->tabFiles);
    fw->txtLGAFirmwareFile->setText(fpgaPath);
    fw->txtMP3FirmwareFile->setText(mp3Path);
    // The system file does not exist yet, so the first update stops with its message.
    fw->txtFirmwareFile->setText(sysPath);
    // The MP3 option is ticked explicitly; the update below sends all three files.
    fw->optUpdateMP3Firmware->setChecked(true);
    testsupport::SaveScreenshot(fw, QStringLiteral("firmware_update"));

    // A missing file stops everything.
    fw->btnUpdateClick();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("System firmware file not found"));

    // A system firmware without the 620MV's signature: the user cancels, nothing is sent.
    QByteArray wrong = sys;
    // One signature byte is zeroed, so the file is not accepted as VX-620MV firmware and the
    // window asks before going on.
    wrong[2] = 0;
    ASSERT_TRUE(WriteFile(sysPath, wrong));
    device->ClearRecords();
    boxes.Clear();
    // Cancel answers the question: nothing is sent, and the link's result is Cancel.
    boxes.QueueAnswer(platform::MB_CANCEL);
    fw->btnUpdateClick();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("This file is not a valid firmware for the VX-620MV\r\n\r\nAre you sure?"));
    EXPECT_TRUE(device->VendorRequests().isEmpty());
    EXPECT_EQ(Link()->USBCommandResult(), USBCommand_Cancel);

    ASSERT_TRUE(WriteFile(sysPath, sys));
    boxes.Clear();
    boxes.QueueAnswer(platform::MB_YES);
    // With Yes, the FPGA and MP3 files go to partition 1 and the system firmware to partition 0 as
    // 0xFFF5 with type 10, each byte for byte.
    fw->btnUpdateClick();
    EXPECT_EQ(amp->Get(1, 0xFFC5).data, fpga);
    EXPECT_EQ(amp->Get(1, 0xFFCA).data, mp3);
    EXPECT_EQ(amp->Get(0, 0xFFF5).data, sys);
    EXPECT_EQ(amp->Get(0, 0xFFF5).type, 10);
    EXPECT_TRUE(amp->Restarted());
    // The amplifier restarts with the new firmware, so the link is no longer connected.
    EXPECT_FALSE(Link()->GetConnected()); // the amplifier restarts with its new firmware
    // One box only, even though the link went down during the restart.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << Texts().back().toStdString();
    TFirmwareFileNames names;
    ASSERT_TRUE(LoadFirmwareFileNames(TavexAmp_620MV, names));
    EXPECT_EQ(names.System, sysPath);
    EXPECT_EQ(names.LGA, fpgaPath);
    EXPECT_EQ(names.MP3, mp3Path);
}

// The firmware window's Cancel ends the running transfer through the link, so
// the registered transfer user hears of it.
TEST_F(MemoryFirmwareWindows, FirmwareCancelEndsTheTransferAndTellsItsUser) {
    // A transfer set up by hand on the link, with a user that records its status changes.
    auto user = std::make_shared<RecordingUser>();
    Link()->SetUSBCommandResult(USBCommand_Success);
    Link()->SetUSBCommandStatus(UploadingObject, user);
    // Cancel goes through the link and does not just stop the window.
    fw->btnCancelClick();
    EXPECT_EQ(Link()->USBCommandStatus(), NoUSBCommand);
    EXPECT_EQ(Link()->USBCommandResult(), USBCommand_Cancel);
    ASSERT_EQ(user->changes.size(), 1u);
    // One change from UploadingObject to NoUSBCommand, then the link releases the user.
    EXPECT_EQ(user->changes[0], std::make_pair(NoUSBCommand, UploadingObject));
    EXPECT_EQ(Link()->USBCommandUser(), nullptr);
}

// Escape closes the idle firmware window as its close button does (the one
// instance stays for the next use); during an image upload it is Cancel: the
// upload ends without a box and the buttons come back; a component upload,
// which offers no Cancel, goes on to its end.
TEST_F(MemoryFirmwareWindows, FirmwareEscapeClosesWhenIdleAndIsCancelDuringAnImageUpload) {
    // Sends Escape to the given widget, as a key press while that widget has focus would.
    const auto escape = [&](QWidget* focus) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(focus, &key);
    };
    fw->show();
    ASSERT_TRUE(fw->isVisible());
    // While idle, Escape hides the window. The QPointer check shows the instance still exists, so
    // show() can reuse it.
    escape(fw->txtImageFile);
    EXPECT_FALSE(fw->isVisible());
    ASSERT_TRUE(fw);
    fw->show();

    // An image of two objects of partition 1, taken from the amplifier.
    const QByteArray fpga = Pattern(30000, 21);
    const QByteArray mp3 = Pattern(9000, 22);
    amp->Put(1, 0xFFC5, 10, fpga);
    amp->Put(1, 0xFFCA, 10, mp3);
    List(1);
    Select({0xFFC5, 0xFFCA});
    const QString image = Path(QStringLiteral("escape.img"));
    dialogs.QueueAnswer(image);
    mm->btnCreateImageClick();
    ASSERT_TRUE(QFile::exists(image));
    const QString fpgaPath = Path(QStringLiteral("escape.rbf"));
    ASSERT_TRUE(WriteFile(fpgaPath, fpga));

    struct TCase {
        const char* Name;
        bool Image;
        const char* Status; // Escape is pressed once while the window shows this status
    };
    // Each case names the status text during which Escape is pressed: the image upload must stop,
    // the component upload must go on.
    const TCase cases[] = {
        {"image upload: Cancel", true, "Uploading components..."},
        {"component upload: goes on", false, "Uploading FPGA firmware..."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The objects are replaced, so each run has something to write back and its result can be
        // checked.
        amp->Put(1, 0xFFC5, 10, QByteArray("other"));
        amp->Put(1, 0xFFCA, 10, QByteArray("other"));
        bool pressed = false;
        // The window sleeps while it waits. The hook presses Escape once, the first time the
        // window is busy with the chosen status, and still sleeps the requested time.
        platform::SetSleepHook([&](int ms) {
            if (!pressed && fw->Busy() && fw->lblStatus->text() == QLatin1String(c.Status)) {
                pressed = true;
                escape(fw->PageControl);
            }
            QThread::msleep(ms);
        });
        if (c.Image) {
            fw->PageControl->setCurrentWidget(fw->tabImage);
            fw->txtImageFile->setText(image);
        } else {
            // Only the FPGA option is ticked, so the component upload is one file.
            fw->PageControl->setCurrentWidget(fw->tabFiles);
            fw->optUpdateLGAFirmware->setChecked(true);
            fw->optUpdateMP3Firmware->setChecked(false);
            fw->optUpdateFirmware->setChecked(false);
            fw->txtLGAFirmwareFile->setText(fpgaPath);
        }
        boxes.Clear();
        boxes.QueueAnswer(platform::MB_YES);
        fw->btnUpdateClick();
        // The hook is removed before any check; it captures c and pressed, which change with the
        // next case.
        platform::SetSleepHook({});
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(fw->isVisible()) << "a running update keeps its window";
        EXPECT_FALSE(fw->Busy());
        EXPECT_TRUE(fw->btnUpdate->isVisibleTo(fw));
        EXPECT_FALSE(fw->btnCancel->isVisibleTo(fw));
        EXPECT_TRUE(fw->lblStatus->text().isEmpty());
        if (c.Image) {
            // Only the update's question: no error and no success box.
            EXPECT_EQ(Texts().size(), 1u) << Texts().back().toStdString();
            EXPECT_NE(amp->Get(1, 0xFFCA).data, mp3) << "the upload stopped before its last object";
        } else {
            // No box at all, and the FPGA object was written in full.
            EXPECT_TRUE(Texts().empty()) << Texts().back().toStdString();
            EXPECT_EQ(amp->Get(1, 0xFFC5).data, fpga);
        }
    }
}

TEST_F(MemoryFirmwareWindows, HttpContentUploadThenOneFileAddedAndRepeated) {
    const QString root = Path(QStringLiteral("site"));
    // A site folder with a nested directory, so the map must carry subpaths.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/img")));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/index.html"), "<html>home</html>"));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/img/logo.png"), Pattern(3000, 10)));
    // Both files are dated an hour back, before any upload of this test.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& f : {QStringLiteral("/index.html"), QStringLiteral("/img/logo.png")}) {
        QFile file(root + f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    dialogs.QueueAnswer(root);
    mm->btnHTTPDirUploadClick();
    EXPECT_TRUE(Shown(QStringLiteral("Successfully uploaded directory."))) << Texts().back().toStdString();
    // The files become objects 10000 and 10001 of type 24, numbered in the order in which they are
    // then listed in the map.
    EXPECT_EQ(amp->Get(0, 10000).data, QByteArray("<html>home</html>"));
    EXPECT_EQ(amp->Get(0, 10000).type, 24);
    EXPECT_EQ(amp->Get(0, 10001).data, Pattern(3000, 10));
    // Object 0xFF02 of type 8 maps each path to its ID: path and ID separated by a tab, entries
    // separated by CRLF.
    EXPECT_EQ(amp->Get(0, 0xFF02).data, QByteArray("/index.html\t10000\r\n/img/logo.png\t10001"));
    EXPECT_EQ(amp->Get(0, 0xFF02).type, 8);

    // Nothing changed: only the map goes again.
    device->ClearRecords();
    dialogs.QueueAnswer(root);
    mm->btnHTTPDirUploadClick();
    // Only one object is sent on the repeat, since no file changed.
    EXPECT_EQ(Requests(peers::SimAmpUsbSide::SendObject), 1);

    // A file that sorts first renumbers the others: they are sent again, so
    // the map never points at another file's object.
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/about.html"), "<html>about</html>"));
    device->ClearRecords();
    boxes.Clear();
    dialogs.QueueAnswer(root);
    mm->btnHTTPDirUploadClick();
    EXPECT_TRUE(Shown(QStringLiteral("Successfully uploaded directory.")));
    // Four sends: the three files, now at new IDs, and the map.
    EXPECT_EQ(Requests(peers::SimAmpUsbSide::SendObject), 4);
    // about.html sorts first, so it takes 10000, and the earlier files shift up by one.
    EXPECT_EQ(amp->Get(0, 10000).data, QByteArray("<html>about</html>"));
    EXPECT_EQ(amp->Get(0, 10001).data, QByteArray("<html>home</html>"));
    EXPECT_EQ(amp->Get(0, 10002).data, Pattern(3000, 10));
    EXPECT_EQ(amp->Get(0, 0xFF02).data,
              QByteArray("/about.html\t10000\r\n/index.html\t10001\r\n/img/logo.png\t10002"));
}

// The device disappears in the middle of each kind of transfer: one clear
// message, the wait ends, no file is left behind or destroyed.
TEST_F(MemoryFirmwareWindows, DisconnectInTheMiddleOfEachTransfer) {
    // One pass for each kind of transfer that the disconnect can interrupt.
    enum Kind { Download, Image, Upload, Http, Firmware };
    // A device that has gone is no longer listed on the bus either.
    bool listed = true;
    // Once the device reports itself gone, the hook takes it off the bus during the next sleep,
    // and only once, as an unplugged device would disappear.
    platform::SetSleepHook([&](int ms) {
        if (listed && device->Gone()) {
            bus.Unplug(device);
            listed = false;
        }
        QThread::msleep(ms);
    });
    for (Kind kind : {Download, Image, Upload, Http, Firmware}) {
        SCOPED_TRACE(int(kind));
        // A previous pass left the link down: a new amplifier is plugged in and the main window is
        // told of the device change before the pass goes on.
        if (!Link()->GetConnected()) {
            // The next amplifier is plugged in; the main window finds it.
            if (listed) bus.Unplug(device);
            amp.reset();
            Plug(TavexAmp_620MV);
            listed = true;
            form->DeviceChange();
            ASSERT_TRUE(WaitFor([&] { return Link()->GetConnected(); }, 5000));
        }
        // A 20000-byte object that each download-type pass reads.
        amp->Put(0, 300, 2, Pattern(20000, 11));
        boxes.Clear();
        const QString target = Path(QStringLiteral("target.bin"));
        // No target is left from an earlier pass, so the existence checks see this pass only.
        QFile::remove(target);
        switch (kind) {
        case Download:
            List(0);
            Select({300});
            // An existing file that the interrupted download must leave as it was.
            ASSERT_TRUE(WriteFile(target, "keep me"));
            // The amplifier drops the connection partway through the transfer.
            amp->DisconnectAfter(5000);
            dialogs.QueueAnswer(target);
            mm->btnDownloadClick();
            EXPECT_EQ(ReadFile(target), QByteArray("keep me"));
            break;
        case Image:
            List(0);
            Select({300});
            amp->DisconnectAfter(5000);
            dialogs.QueueAnswer(target);
            mm->btnCreateImageClick();
            // The interrupted image download creates no file.
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_TRUE(Shown(QStringLiteral("Error downloading objects")));
            break;
        case Upload:
            ASSERT_TRUE(WriteFile(target, Pattern(30000, 12)));
            amp->DisconnectAfter(4000);
            dialogs.QueueAnswer(target);
            // The queued answers supply the ID and type prompts for the upload.
            inputs.QueueAnswer(QStringLiteral("301"));
            inputs.QueueAnswer(QStringLiteral("2"));
            mm->btnUploadClick();
            // The partial upload does not leave object 301 stored.
            EXPECT_FALSE(amp->Has(0, 301));
            break;
        case Http: {
            const QString root = Path(QStringLiteral("web"));
            ASSERT_TRUE(QDir().mkpath(root));
            ASSERT_TRUE(WriteFile(root + QStringLiteral("/page.html"), Pattern(30000, 13)));
            amp->DisconnectAfter(4000);
            dialogs.QueueAnswer(root);
            mm->btnHTTPDirUploadClick();
            EXPECT_TRUE(Shown(QStringLiteral("Directory upload failed.")));
            // The map is not written when the upload breaks off.
            EXPECT_FALSE(amp->Has(0, 0xFF02));
            break;
        }
        case Firmware:
            ASSERT_TRUE(WriteFile(target, Pattern(30000, 14)));
            fw->PageControl->setCurrentWidget(fw->tabFiles);
            // Only the FPGA file is uploaded; the other options are unticked.
            fw->optUpdateFirmware->setChecked(false);
            fw->optUpdateMP3Firmware->setChecked(false);
            fw->optUpdateLGAFirmware->setChecked(true);
            fw->txtLGAFirmwareFile->setText(target);
            amp->DisconnectAfter(4000);
            fw->btnUpdateClick();
            EXPECT_TRUE(Shown(QStringLiteral("FPGA firmware was not uploaded.")));
            // The FPGA object is not stored after the break.
            EXPECT_FALSE(amp->Has(1, 0xFFC5));
            break;
        }
        // Every kind ends with the connection-lost message, an idle link and neither window busy.
        EXPECT_TRUE(Shown(QStringLiteral("Connection lost.")))
            << (Texts().empty() ? "" : Texts().front().toStdString());
        EXPECT_EQ(Link()->USBCommandStatus(), NoUSBCommand);
        EXPECT_FALSE(mm->Busy());
        EXPECT_FALSE(fw->Busy());
        const QStringList left = QDir(dir.path()).entryList(QDir::Files);
        // A name starting with "target.bin." would be a temporary file left behind by the save.
        for (const QString& f : left)
            EXPECT_FALSE(f.contains(QStringLiteral("target.bin."))) << f.toStdString(); // no temporary file
    }
}

TEST_F(MemoryFirmwareWindows, SilentAmplifierEndsEachWaitAfterItsLimit) {
    // The test clock runs fast only while the window waits for the silent
    // request and after the amplifier has received it (so no late answer can
    // reach the next step); everything else takes its real time.
    platform::ManualClock clock;
    TUSBCommandStatus silentStatus = DownloadObject_status;
    uint8_t silentRequest = peers::SimAmpUsbSide::ReceiveObject;
    int asked = 0;
    platform::SetSleepHook([&](int ms) {
        const TUSBCommandStatus s = Link()->USBCommandStatus();
        // The image download waits in its own status, so either status counts as waiting for the
        // download request.
        const bool waiting =
            s == silentStatus || (silentStatus == DownloadObject_status && s == ImageDownloadObject_status);
        // The clock advances by a second per sleep only after the amplifier has recorded a new
        // silent request since asked was set, so the timeout comes quickly. Any other sleep takes
        // real time.
        if (waiting && Requests(silentRequest) > asked) {
            clock.Advance(1000);
        } else {
            clock.Advance(uint32_t(ms));
            QThread::msleep(ms);
        }
    });
    // A 100-byte object, so the listing finds it.
    amp->Put(0, 300, 2, Pattern(100, 15));
    List(0);
    ASSERT_NE(Item(300), nullptr);
    Select({300});

    // The amplifier never answers the object requests: the image download and
    // the single download end after their limit, with no file.
    amp->SetSilentFor({peers::SimAmpUsbSide::ReceiveObject});
    const QString target = Path(QStringLiteral("silent.img"));
    boxes.Clear();
    dialogs.QueueAnswer(target);
    // asked is set before each operation, so only this operation's requests count as new.
    asked = Requests(silentRequest);
    mm->btnCreateImageClick();
    // The image download shows two boxes: the timeout, then the error for the whole image.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Timeout waiting for response."));
    EXPECT_EQ(boxes.Boxes()[1].text, QStringLiteral("Error downloading objects"));
    boxes.Clear();
    dialogs.QueueAnswer(target);
    asked = Requests(silentRequest);
    mm->btnDownloadClick();
    // The single download shows only the timeout, and no file appears.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Timeout waiting for response."));
    EXPECT_FALSE(QFile::exists(target));

    // A silent partition selection stops every operation before its request.
    // (The object requests stay unanswered: the last may reach the amplifier
    // only after the wait for it has ended.)
    amp->SetSilentFor({peers::SimAmpUsbSide::ReceiveObject, peers::SimAmpUsbSide::SelectPartition});
    silentStatus = SelectingPartition;
    silentRequest = peers::SimAmpUsbSide::SelectPartition;
    // asked is 0 after the records are cleared, so the first SelectPartition request starts the
    // fast clock.
    device->ClearRecords();
    asked = 0;
    boxes.Clear();
    mm->btnListObjectsClick();
    // The listing ends with two boxes, the second the partition error, and no listing request is
    // sent.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, QStringLiteral("Error selecting partition."));
    EXPECT_EQ(Requests(peers::SimAmpUsbSide::EnumerateObjects), 0);
    // After the timeout neither the window nor the link is left busy.
    EXPECT_FALSE(mm->Busy());
    EXPECT_EQ(Link()->USBCommandStatus(), NoUSBCommand);
}
