// The router manager's main window end to end: the simulated router on a
// pseudo-terminal is listed as the router's USB-serial port, and the window
// finds it, connects and talks to it through the real serial transport.
#include "devlink/USBDeviceSearch.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/FileIO.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "routermanager/Ethernet232RoutingFrm.h"
#include "routermanager/Q9Defs.h"
#include "routermanager/Q9ManagerFrm.h"
#include "tests/peers/RouterPeer.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace q9 {
namespace {

// In SetUp, the peer's device path is listed under this hardware ID so that the window finds it as
// the router.
const QString kRouterHardwareId = QStringLiteral("USB\\VID_1781&PID_07E0");

// Every button whose handling talks to the router.
const char* const kRouterButtons[] = {
    "btnMemUsage", "btnLoggingOptions", "btnUpdate",    "btnListObjects", "btnDownload",      "btnUpload",
    "btnDelete",   "btnListFragments",  "btnBulkErase", "btnMemTest",     "btnSettingsUpdate"};

// QByteArray::fromHex skips characters that are not hex digits, so the frames below can be written
// in groups: "00 0A05" gives 00 0A 05.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The peer plays the router. boxes, files and inputs record every message box, file dialog and
// input box and hand out queued answers. dir holds the files the tests write, and win is made anew
// in each test.
struct Q9ManagerTest : ::testing::Test {
    peers::RouterPeer peer;
    platform::RecordingAnswerer boxes;
    platform::RecordingFileDialogAnswerer files;
    platform::RecordingInputAnswerer inputs;
    QTemporaryDir dir;
    std::unique_ptr<TfrmQ9Manager> win;

    void SetUp() override {
        // Real serial ports are hidden, so the simulated device is the only one the window can
        // find.
        platform::SetRealSerialPortsHidden(true);
        platform::AddSimulatedSerialDevice(peer.DevicePath(), kRouterHardwareId);
    }
    void TearDown() override {
        // The window is destroyed before its device is removed, and real ports are shown again
        // last.
        win.reset();
        platform::RemoveAllSimulatedSerialDevices();
        platform::SetRealSerialPortsHidden(false);
    }

    // Opens the window and waits until the router has its token.
    void Open() {
        // The window finds the device and connects on its own. The test waits until the peer
        // reports it is ready, that is, until it has the token.
        win = std::make_unique<TfrmQ9Manager>();
        ASSERT_TRUE(testsupport::WaitFor([&] { return peer.Ready(); }));
    }
    // Finds a named control in the window.
    template <typename T> T* W(const char* name) { return testsupport::FindControl<T>(win.get(), name); }
    QString Status() { return W<QStatusBar>("StatusBar")->currentMessage(); }
    // The decoder's current command. NoCommsCommand means no exchange is under way.
    TTPCommsCommand State() { return win->Decoder().CommsCommand(); }
    bool WaitIdle(int ms = 5000) {
        return testsupport::WaitFor([&] { return State() == NoCommsCommand; }, ms);
    }
    void ShowPage(const char* name) {
        auto* pages = W<QTabWidget>("PageControl");
        pages->setCurrentWidget(W<QWidget>(name));
    }
    // Requests the window sent of one command, without the log polls.
    std::vector<QByteArray> Frames(uint8_t command) {
        std::vector<QByteArray> out;
        for (const auto& r : peer.Requests())
            if (r.command == command) out.push_back(r.frame);
        return out;
    }
    // The path is returned even if opening failed; only an EXPECT records the failure.
    QString WriteFile(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // Matches column 1, which holds the decimal ID, so 0xFF01 is found as "65281". Returns null if
    // no row has that ID.
    QTreeWidgetItem* SelectObject(uint16_t id) {
        auto* list = W<QTreeWidget>("lstObjects");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (item->text(1) == QString::number(id)) {
                list->setCurrentItem(item);
                item->setSelected(true);
                return item;
            }
        }
        return nullptr;
    }
    void ListObjects() {
        // The listing state may come and go within one round of events: wait
        // for the router to have the request instead, then for the end.
        const int before = peer.RequestCount(usb_enumerate_objects);
        W<QPushButton>("btnListObjects")->click();
        ASSERT_TRUE(testsupport::WaitFor([&] { return peer.RequestCount(usb_enumerate_objects) > before; }));
        ASSERT_TRUE(WaitIdle());
    }
};

} // namespace

TEST_F(Q9ManagerTest, ConnectsSendsTokenAndFollowsPlugging) {
    Open();
    EXPECT_EQ(win->windowTitle(), "Q9 Manager");
    EXPECT_FALSE(win->windowIcon().pixmap(32, 32).isNull()) << "the window carries the program icon";
    EXPECT_EQ(Status(), "Q9 connected.");
    // The token comes first, as its 32 ASCII bytes.
    EXPECT_EQ(peer.ReceivedBytes().left(kConnectTokenLength), QByteArray(kConnectToken, kConnectTokenLength));
    for (const char* b : kRouterButtons)
        EXPECT_TRUE(W<QPushButton>(b)->isEnabled()) << b;
    // The arguments are the object ID, the object type and the data.
    peer.PutObject(0xFF01, 10, QByteArray(16, 'f'));
    ListObjects();
    EXPECT_EQ(W<QTreeWidget>("lstObjects")->topLevelItemCount(), 1);

    // Unplugged: the device notification brings the window to "No connection".
    platform::RemoveSimulatedSerialDevice(peer.DevicePath());
    ASSERT_TRUE(testsupport::WaitFor([&] { return Status() == "No connection"; }));
    EXPECT_EQ(W<QTreeWidget>("lstObjects")->topLevelItemCount(), 0);
    for (const char* b : kRouterButtons)
        EXPECT_FALSE(W<QPushButton>(b)->isEnabled()) << b;
    // The log poll timer stops while there is no connection.
    EXPECT_FALSE(W<QTimer>("LogPollTimer")->isActive());

    // Plugged in again: connected, and the token is sent again.
    platform::AddSimulatedSerialDevice(peer.DevicePath(), kRouterHardwareId);
    // After re-plugging, the window reconnects, and the peer has seen a second token.
    ASSERT_TRUE(testsupport::WaitFor([&] { return Status() == "Q9 connected." && peer.TokensSeen() >= 2; }));
    EXPECT_TRUE(W<QTimer>("LogPollTimer")->isActive());
}

// Without a router every button that needs one is greyed out beside "No
// connection", on every page; a request that still comes (the logging menu
// left open while the link went) says "No connection" instead of vanishing.
TEST_F(Q9ManagerTest, WithoutARouterItsButtonsAreGreyedAndRequestsSayNoConnection) {
    // The device is removed before the window exists, so the window starts with no connection.
    platform::RemoveSimulatedSerialDevice(peer.DevicePath());
    win = std::make_unique<TfrmQ9Manager>();
    win->show();
    EXPECT_EQ(Status().toStdString(), "No connection");
    // Checking the firmware option does not enable btnUpdate when there is no router.
    W<QCheckBox>("optUpdateFirmware")->click(); // a firmware chosen does not enable the update
    struct Row {
        const char* page;
        const char* button;
    };
    const Row rows[] = {
        {"tabLog", "btnMemUsage"},
        {"tabLog", "btnLoggingOptions"},
        {"tabFirmwareUpdate", "btnUpdate"},
        {"tabObjectManager", "btnListObjects"},
        {"tabObjectManager", "btnDownload"},
        {"tabObjectManager", "btnUpload"},
        {"tabObjectManager", "btnDelete"},
        {"tabObjectManager", "btnListFragments"},
        {"tabObjectManager", "btnBulkErase"},
        {"tabObjectManager", "btnMemTest"},
        {"tabSettings", "btnSettingsUpdate"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        ShowPage(row.page);
        auto* button = W<QPushButton>(row.button);
        EXPECT_FALSE(button->isEnabled());
        // A click on a disabled button does nothing. The status stays "No connection" and no
        // command starts.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Status().toStdString(), "No connection");
        EXPECT_EQ(State(), NoCommsCommand);
    }
    ShowPage("tabLog");
    testsupport::SaveScreenshot(win.get(), QStringLiteral("q9manager-no-connection"));
    // The menu actions are triggered directly. Setting another status first proves that each
    // action itself writes "No connection".
    for (QAction* option : win->PopupMenuLoggingOptions()->actions()) {
        SCOPED_TRACE(option->text().toStdString());
        win->ShowStatus(QStringLiteral("Cannot open port x"));
        option->trigger();
        EXPECT_EQ(Status().toStdString(), "No connection");
    }
    // With no link there are no boxes, no file dialogs and no token.
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(files.Requests().empty());
    EXPECT_EQ(peer.TokensSeen(), 0);
}

TEST_F(Q9ManagerTest, AThrowingHandlerShowsItsTextAndTheWindowGoesOn) {
    Open();
    // The answerer throws from inside the click handler. The window shows the exception text in an
    // error box and carries on.
    platform::SetFileDialogAnswerer([](const platform::FileDialogRequest&) -> QStringList {
        throw std::runtime_error("file dialog failed");
    });
    W<QToolButton>("btnFirmwareFile")->click();
    // The answerer is restored before any ASSERT can end the test early.
    platform::SetFileDialogAnswerer({});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "file dialog failed");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
    // The window goes on: it still lists the router's objects.
    peer.PutObject(0xFF01, 10, QByteArray(16, 'f'));
    ListObjects();
    EXPECT_EQ(W<QTreeWidget>("lstObjects")->topLevelItemCount(), 1);
}

TEST_F(Q9ManagerTest, DeviceChangesCoalesceIntoOneRecheck) {
    Open();
    // Only the notifications below count: the monitor's own signals (the
    // second one of an arrival comes a second later, maybe from a case
    // before) would be re-checks of their own.
    QObject::disconnect(platform::DeviceMonitor::Instance(), nullptr, win.get(), nullptr);
    int searches = 0;
    std::function<void()> during;
    // The search hook counts searches and wraps FindUSBDevices. A pending "during" is moved out,
    // so it runs in only one search.
    TTavexBusComms::SetUSBDeviceSearch([&](const TCommsDeviceTypes& types) {
        ++searches;
        if (during) {
            auto f = std::move(during);
            f();
        }
        TUSBDeviceList list;
        for (const auto& d : FindUSBDevices(types))
            list.push_back({d.Path, d.Type});
        return list;
    });
    // The destructor restores the default search on any exit, including an ASSERT that returns
    // early.
    struct SearchReset {
        ~SearchReset() { TTavexBusComms::SetUSBDeviceSearch({}); }
    } searchReset;
    // Three notifications in a row lead to a single search.
    for (int i = 0; i < 3; ++i)
        win->WMDeviceChange();
    ASSERT_TRUE(testsupport::WaitFor([&] { return searches >= 1; }));
    // The extra 100 ms gives a late second search time to show up.
    platform::SleepPumping(100);
    EXPECT_EQ(searches, 1);

    // Notifications during a re-check lead to exactly one more.
    searches = 0;
    // Two notifications arrive while a search is under way. Counting the search that is running,
    // the expected total is exactly 2.
    during = [&] {
        win->WMDeviceChange();
        QCoreApplication::processEvents();
        win->WMDeviceChange();
        QCoreApplication::processEvents();
    };
    win->WMDeviceChange();
    ASSERT_TRUE(testsupport::WaitFor([&] { return searches >= 2; }));
    platform::SleepPumping(100);
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(Status(), "Q9 connected.");
}

TEST_F(Q9ManagerTest, LinkErrorsGoToTheStatusBarOnOneLine) {
    Open();
    bool handled = false;
    ASSERT_TRUE(win->mBusComms);
    // OnError() returns the handler, which takes the message and the handled flag. The CR LF
    // inside the message becomes one space: "x\r\nError" turns into "x Error".
    win->mBusComms->OnError()(QStringLiteral("Cannot open port x\r\nError: gone (5)"), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Status(), "Cannot open port x Error: gone (5)");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Q9ManagerTest, LogIsRenderedAndPolledAdaptively) {
    // The log text is queued before Open, so the first poll reads it.
    peer.AppendLog(QByteArray("A\x07\r\nB", 5));
    Open();
    auto* log = W<QPlainTextEdit>("txtLog");
    auto* timer = W<QTimer>("LogPollTimer");
    // The window shows byte 0x07 as "#7", and CR LF becomes a line break in the plain text.
    ASSERT_TRUE(testsupport::WaitFor([&] { return log->toPlainText() == "A#7\nB"; }));
    // Control bytes become "#" plus their decimal value, so 0x1F becomes "#31", while CR and LF
    // pass through.
    EXPECT_EQ(TfrmQ9Manager::RenderLogText(QByteArray("A\x07\r\nB\x1F", 6)), QString("A#7\r\nB#31"));
    // Quiet router: the interval doubles up to 500 ms.
    ASSERT_TRUE(testsupport::WaitFor([&] { return timer->interval() == 500; }));
    peer.AppendLog("more text");
    ASSERT_TRUE(testsupport::WaitFor([&] { return log->toPlainText().endsWith("Bmore text"); }));
    // Text sets the interval back to 50 ms, and at most one quiet poll then doubles it to 100 ms.
    EXPECT_LE(timer->interval(), 100); // 50 after text, doubled by the next poll at most once
    // Memory usage and logging options answer in the log.
    W<QPushButton>("btnMemUsage")->click();
    ASSERT_TRUE(testsupport::WaitFor([&] { return log->toPlainText().contains("Memory used: "); }));
    // The second logging option sends two 0x0E frames, in the order checked below.
    win->PopupMenuLoggingOptions()->actions().at(1)->trigger();
    ASSERT_TRUE(testsupport::WaitFor([&] { return Frames(0x0E).size() == 2; }));
    EXPECT_EQ(Frames(0x0E)[0], Hex("12340E00"));
    EXPECT_EQ(Frames(0x0E)[1], Hex("12340E03"));
    W<QPushButton>("btnClear")->click();
    EXPECT_TRUE(log->toPlainText().isEmpty());

    // Another page showing: no polls.
    ShowPage("tabObjectManager");
    ASSERT_TRUE(WaitIdle());
    // 0x0D is the log read. On another page, 700 ms passes without a single new poll.
    const int polls = peer.RequestCount(0x0D);
    platform::SleepPumping(700);
    EXPECT_EQ(peer.RequestCount(0x0D), polls);
}

TEST_F(Q9ManagerTest, PendingLogReadIsNotRepeatedUntilStale) {
    Open();
    // Starts from a state with no polls, so the read counted below is the first one.
    ShowPage("tabObjectManager"); // no polls while another page shows
    ASSERT_TRUE(WaitIdle());
    platform::SleepPumping(50);
    // The age of the pending read is measured on a clock the test moves.
    platform::ManualClock clock(platform::GetTickCount());
    const int base = peer.RequestCount(0x0D);
    // With the peer silent, the read it receives stays pending.
    peer.SetSilent(true);
    ShowPage("tabLog");
    ASSERT_TRUE(testsupport::WaitFor([&] { return peer.RequestCount(0x0D) == base + 1; }));
    EXPECT_EQ(State(), ReadingLogHeader);
    platform::SleepPumping(700); // timer ticks come and go
    // 1000 ms is not "more than a second", so the read is not repeated yet. The Advance(1) below
    // makes it 1001 ms.
    clock.Advance(1000);
    platform::SleepPumping(700);
    EXPECT_EQ(peer.RequestCount(0x0D), base + 1); // still pending: not asked again
    peer.SetSilent(false);
    // Pending for more than a second: the read is asked again and the log goes on.
    peer.AppendLog("alive");
    clock.Advance(1);
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return W<QPlainTextEdit>("txtLog")->toPlainText().contains("alive"); }, 4000));
    // Exactly one repeat of the read was sent.
    EXPECT_EQ(peer.RequestCount(0x0D), base + 2);
}

TEST_F(Q9ManagerTest, ObjectsListUploadDownloadDelete) {
    // The false makes the peer list this object as invalid, as checked below.
    peer.PutObject(0xFF01, 10, Hex("0102030405"));
    peer.PutObject(0xFF00, 3, QByteArray(150, 's'), false);
    Open();
    ShowPage("tabObjectManager");
    ListObjects();
    auto* list = W<QTreeWidget>("lstObjects");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The list is in the order checked here: the settings object (type 3) in row 0 and 0xFF01 in
    // row 1.
    QTreeWidgetItem* fw = list->topLevelItem(1);
    // The columns are "type - name", the decimal ID, the size and the validity.
    EXPECT_EQ(fw->text(0), "10 - firmware");
    EXPECT_EQ(fw->text(1), "65281");
    EXPECT_EQ(fw->text(2), "5");
    EXPECT_EQ(fw->text(3), "valid");
    EXPECT_EQ(list->topLevelItem(0)->text(0), "3 - settings");
    EXPECT_EQ(list->topLevelItem(0)->text(3), "invalid");

    // Upload: the sample object, byte for byte.
    QByteArray hundred(99, char(0x2F));
    hundred.append(char(0x07));
    files.QueueAnswer(WriteFile("obj.bin", hundred));
    // "258" is ID 0x0102 and "7" is the type. The frame below carries the ID as bytes 02 01.
    inputs.QueueAnswer("258");
    inputs.QueueAnswer("7");
    W<QPushButton>("btnUpload")->click();
    ASSERT_EQ(inputs.Requests().size(), 2u);
    EXPECT_EQ(inputs.Requests()[0].caption, "Upload object");
    EXPECT_EQ(inputs.Requests()[0].prompt, "Enter the object ID:");
    EXPECT_EQ(inputs.Requests()[1].prompt, "Enter the object type:");
    // The type prompt starts with "-1" filled in.
    EXPECT_EQ(inputs.Requests()[1].value, "-1");
    ASSERT_EQ(Frames(0x01).size(), 1u);
    // The whole frame: its header bytes followed by the 100 payload bytes, byte for byte.
    EXPECT_EQ(Frames(0x01)[0], Hex("1234010201076400 00CC") + hundred);
    EXPECT_EQ(win->Decoder().CommsStatus(), Comm_Success);
    ASSERT_TRUE(peer.Object(0x0102));
    EXPECT_TRUE(boxes.Boxes().empty());

    // Out-of-range ID or type: refused, nothing sent.
    files.QueueAnswer(WriteFile("obj.bin", hundred));
    // 65536 is one past the 16-bit range, and in the next upload 256 is one past the type's range.
    // Both are refused with a box, and only the first upload frame was ever sent.
    inputs.QueueAnswer("65536");
    inputs.QueueAnswer("3");
    W<QPushButton>("btnUpload")->click();
    files.QueueAnswer(WriteFile("obj.bin", hundred));
    inputs.QueueAnswer("1");
    inputs.QueueAnswer("256");
    W<QPushButton>("btnUpload")->click();
    EXPECT_EQ(Frames(0x01).size(), 1u);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The object ID must be between 0 and 65535.");

    // Download of the selected object, under the proposed name.
    ListObjects();
    ASSERT_TRUE(SelectObject(0xFF01));
    const QString target = dir.filePath("fw.bin");
    files.QueueAnswer(target);
    W<QPushButton>("btnDownload")->click();
    // The proposed name is built from the decimal ID and the type.
    EXPECT_EQ(files.Requests().back().fileName, "ObjectID_65281.Type_10");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Object successfully downloaded");
    QFile got(target);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), Hex("0102030405"));
    got.close();

    // A failed download leaves the existing file as it was.
    peer.FailNext(0x02, 3);
    files.QueueAnswer(target);
    W<QPushButton>("btnDownload")->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Error 3");
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), Hex("0102030405"));
    got.close();
    // An answer whose checksum does not match is reported as an error, and the chosen file is
    // never created.
    peer.SetNextAnswer(0x02, Hex("00 0A05 0000F0 0102030405")); // checksum off by one
    const QString bad = dir.filePath("bad.bin");
    files.QueueAnswer(bad);
    W<QPushButton>("btnDownload")->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Error downloading object");
    EXPECT_FALSE(QFile::exists(bad));

    // Delete: the item goes at once, the router confirms.
    ASSERT_TRUE(SelectObject(0xFF01));
    W<QPushButton>("btnDelete")->click();
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Frames(0x03).empty());
    EXPECT_EQ(Frames(0x03).back(), Hex("12340301FF"));
    EXPECT_FALSE(peer.Object(0xFF01));
    // The listing at the download step had three objects (0xFF01, 0xFF00 and the uploaded 0x0102),
    // so deleting one leaves 2.
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // With nothing selected, both buttons only set a status message.
    list->clearSelection();
    list->setCurrentItem(nullptr);
    W<QPushButton>("btnDelete")->click();
    EXPECT_EQ(Status(), "Select an object to delete first.");
    W<QPushButton>("btnDownload")->click();
    EXPECT_EQ(Status(), "Select an object to download first.");
}

namespace {
// A separate fixture name groups the save-failure test.
class SaveFailure : public Q9ManagerTest {};
} // namespace

// A full disk while a downloaded object is written: the box names the file and
// the system's reason, the older file is unchanged and no temporary file is left.
TEST_F(SaveFailure, DownloadedRouterObject) {
    // 30000 bytes is more than the 10000-byte limit set below.
    peer.PutObject(0xFF01, 10, QByteArray(30000, 'r'));
    Open();
    ShowPage("tabObjectManager");
    ListObjects();
    ASSERT_TRUE(SelectObject(0xFF01));
    const QString target = WriteFile("fw.bin", "old content");
    // This snapshot, compared at the end, shows the old file unchanged and no stray file left
    // behind.
    const auto before = testsupport::FolderState(dir.path());
    files.QueueAnswer(target);
    {
        // The size limit applies only inside this block, which covers the whole download.
        testsupport::TFileSizeLimit limit(10000);
        ASSERT_TRUE(limit.Ok());
        W<QPushButton>("btnDownload")->click();
        ASSERT_TRUE(WaitIdle());
    }
    EXPECT_EQ(Status(), "Error downloading object");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("Cannot write file ") + target + "\r\n\r\n" + testsupport::TFileSizeLimit::Reason());
    EXPECT_EQ(testsupport::FolderState(dir.path()), before);
}

TEST_F(Q9ManagerTest, ReformatMemoryTestAndFragments) {
    peer.PutObject(0xFF01, 10, QByteArray(600, 'f'));
    Open();
    ShowPage("tabObjectManager");
    W<QPushButton>("btnListFragments")->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Fragment listing has been copied to the clipboard");
    // The listing goes to the clipboard, one CR LF line per fragment.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Type: 0A, ID: FF01, Addr: 0100, Pages: 3, Fragment ID: 0, Fragmented: 0\r\n");
    W<QPushButton>("btnBulkErase")->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Memory erased.");
    ASSERT_FALSE(Frames(0x04).empty());
    // The bulk erase frame is the command header followed by the four bytes of kBulkEraseGuard.
    EXPECT_EQ(Frames(0x04).back(),
              Hex("123404") + QByteArray(reinterpret_cast<const char*>(kBulkEraseGuard.data()), 4));
    EXPECT_TRUE(peer.Objects().empty());
    W<QPushButton>("btnMemTest")->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "All free sectors passed test");
    // Sector 0x0203 is 515 in decimal, and the status shows it in decimal.
    peer.SetMemoryTestFailure(0x0203);
    W<QPushButton>("btnMemTest")->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "Test failed on sector 515");
    // The busy cursor is removed once the operations finish.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Q9ManagerTest, MemoryTestProgressStartsFromZero) {
    Open();
    ShowPage("tabObjectManager");
    auto* bar = W<QProgressBar>("ProgressBar");
    // A whole test: 25..100, then the result empties the bar.
    W<QPushButton>("btnMemTest")->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Status(), "All free sectors passed test");
    EXPECT_EQ(bar->value(), 0);
    // A test whose router stopped after reporting 100: the next test starts
    // at 0 before the router answers.
    peer.SetNextAnswer(usb_memory_test, Hex("FFFE32FFFE64"));
    W<QPushButton>("btnMemTest")->click();
    ASSERT_TRUE(testsupport::WaitFor([&] { return bar->value() == 100; }));
    EXPECT_EQ(State(), MemoryTest);
    peer.SetSilent(true);
    // A second click while still in MemoryTest resets the bar to 0 of 100 before any answer
    // arrives.
    W<QPushButton>("btnMemTest")->click();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(State(), MemoryTest);
}

TEST_F(Q9ManagerTest, SplitAnswersAreDecoded) {
    // Five objects with IDs 1 to 5 and sizes 10 to 50 bytes.
    for (uint16_t id = 1; id <= 5; ++id)
        peer.PutObject(id, 7, QByteArray(id * 10, 'x'));
    // The peer's answers now arrive in pieces, which the decoder must join back together.
    peer.SetSplitAnswers(4, 20);
    Open();
    ShowPage("tabObjectManager");
    ListObjects();
    EXPECT_EQ(W<QTreeWidget>("lstObjects")->topLevelItemCount(), 5);
}

TEST_F(Q9ManagerTest, FirmwareUpdateUploadsLgaThenFirmwareAndCloses) {
    Open();
    ShowPage("tabFirmwareUpdate");
    const QByteArray fw = Hex("04965AA5") + QByteArray(200, 'F');
    const QByteArray lga = QByteArray(300, 'L');
    W<QLineEdit>("txtFirmwareFile")->setText(WriteFile("router.fw", fw));
    W<QLineEdit>("txtLGAFirmwareFile")->setText(WriteFile("router.rbf", lga));
    // The one queued YES answers the confirmation box.
    boxes.QueueAnswer(platform::MB_YES);
    W<QPushButton>("btnUpdate")->click();
    ASSERT_GE(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Are you sure you want to update the firmware?\r\n\r\nCurrent firmware is version 2.5");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Firmware update");
    EXPECT_EQ(boxes.Boxes()[1].text,
              "Firmware successfully uploaded.\r\n\r\nPlease disconnect and re-connect the USB cable.");
    const auto uploads = Frames(0x01);
    ASSERT_EQ(uploads.size(), 2u);
    // As in the upload frame above, bytes 3 and 4 hold the ID low byte first and byte 5 holds the
    // type. So the LGA goes first as ID 0xFFC5 with type 1, then the firmware as ID 0xFFF5 with
    // type 0x0A.
    EXPECT_EQ(uploads[0].mid(3, 3), Hex("C5FF01")); // LGA first
    EXPECT_EQ(uploads[1].mid(3, 3), Hex("F5FF0A"));
    EXPECT_EQ(peer.Object(0xFFF5)->data, fw);
    // The router is restarted once, and the window then drops the link.
    EXPECT_EQ(peer.Restarts(), 1);
    EXPECT_EQ(Status(), "No connection");
    EXPECT_FALSE(win->GetConnected());
    // The firmware path is remembered under the current user's settings key.
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, "\\SOFTWARE\\Tavex\\Q9");
    EXPECT_EQ(key.ReadString("FirmwareFilename"), dir.filePath("router.fw"));
}

TEST_F(Q9ManagerTest, BadFirmwareFileSendsNothing) {
    Open();
    ShowPage("tabFirmwareUpdate");
    // This file differs from the accepted one only in its first byte, and it is refused as
    // invalid.
    W<QLineEdit>("txtFirmwareFile")->setText(WriteFile("bad.fw", Hex("05965AA5") + QByteArray(50, 'F')));
    W<QLineEdit>("txtLGAFirmwareFile")->setText(WriteFile("router.rbf", QByteArray(30, 'L')));
    W<QPushButton>("btnUpdate")->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "This file is not a valid firmware for the Q9");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Invalid firmware file");
    // The update ends as cancelled: no version request (0x07) and no upload (0x01) was sent.
    EXPECT_EQ(win->Decoder().CommsStatus(), Comm_Cancel);
    EXPECT_TRUE(Frames(0x07).empty());
    EXPECT_TRUE(Frames(0x01).empty());
    // An empty LGA file is refused before anything is sent too.
    W<QLineEdit>("txtFirmwareFile")->setText(WriteFile("good.fw", Hex("04965AA5")));
    // The empty LGA file brings a second box, and still nothing is sent.
    W<QLineEdit>("txtLGAFirmwareFile")->setText(WriteFile("empty.rbf", QByteArray()));
    W<QPushButton>("btnUpdate")->click();
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_TRUE(Frames(0x07).empty());
    EXPECT_TRUE(Frames(0x01).empty());
}

// Firmware files are read only up to a size no firmware reaches; the box
// names the file and the limit, and nothing is sent.
TEST_F(Q9ManagerTest, OversizedOrUnreadableFirmwareFileSendsNothing) {
    Open();
    ShowPage("tabFirmwareUpdate");
    const QString huge = WriteFile("huge.fw", Hex("04965AA5"));
    {
        QFile f(huge);
        // Resizing to one byte past the limit makes a sparse file of that size.
        ASSERT_TRUE(f.resize(platform::MaxProgramFileSize + 1)); // sparse: no disk used
    }
    // A folder named like a firmware file cannot be read. Its reason is not fixed, so only the
    // prefix and a non-empty remainder are checked.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.fw"));
    struct Case {
        QString file;
        QString reason;
    } cases[] = {
        {huge, QStringLiteral("the file is larger than 64 MB")},
        {dir.filePath("folder.fw"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        boxes.Clear();
        W<QLineEdit>("txtFirmwareFile")->setText(c.file);
        W<QLineEdit>("txtLGAFirmwareFile")->setText(QString());
        W<QPushButton>("btnUpdate")->click();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const QString text = boxes.Boxes()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot read firmware file ") + c.file + "\r\n\r\n")) << text.toStdString();
        // Some reason must follow the prefix.
        EXPECT_GT(text.size(), (QStringLiteral("Cannot read firmware file ") + c.file + "\r\n\r\n").size());
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(text.endsWith(c.reason)) << text.toStdString();
        }
    }
    EXPECT_TRUE(Frames(0x07).empty());
    EXPECT_TRUE(Frames(0x01).empty());
}

TEST_F(Q9ManagerTest, SilentRouterTimesOut) {
    Open();
    // Waits run on a manual clock that each 10 ms sleep moves on.
    platform::ManualClock clock(platform::GetTickCount());
    // Each sleep moves the manual clock by the requested time but sleeps only 1 ms for real, so
    // time-outs pass quickly.
    platform::SetSleepHook([&](int ms) {
        clock.Advance(uint32_t(ms));
        QThread::msleep(1);
    });
    // The hook is restored on any exit from the test.
    struct HookReset {
        ~HookReset() { platform::SetSleepHook({}); }
    } hookReset;
    ShowPage("tabFirmwareUpdate");
    W<QLineEdit>("txtFirmwareFile")->setText(WriteFile("router.fw", Hex("04965AA5")));
    // With the LGA option off, only the firmware path runs.
    W<QCheckBox>("optUpdateLGAFirmware")->setChecked(false);
    // The peer stops answering after the version request, which brings the time-out box and then
    // the version error box.
    peer.SilenceAfter(0x07);
    W<QPushButton>("btnUpdate")->click();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Timeout waiting for response.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(boxes.Boxes()[1].text, "Error fetching firmware version from Q9");
    EXPECT_EQ(win->Decoder().CommsStatus(), Comm_Failure);
    EXPECT_TRUE(Frames(0x01).empty());

    // Silent after an upload: the time-out ends the wait as a failure.
    peer.SetSilent(false);
    ShowPage("tabObjectManager");
    files.QueueAnswer(WriteFile("obj.bin", QByteArray(40, 'o')));
    inputs.QueueAnswer("5");
    inputs.QueueAnswer("7");
    // The peer stops answering after the upload, so the wait for its answer ends in a time-out.
    peer.SilenceAfter(0x01);
    boxes.Clear();
    W<QPushButton>("btnUpload")->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Timeout waiting for response.");
    EXPECT_EQ(win->Decoder().CommsStatus(), Comm_Failure);
}

TEST_F(Q9ManagerTest, SettingsReadEditRoutingAndWriteBack) {
    TQ9Settings s;
    s.TimeServer = "time.example";
    s.IPAddress = {10, 1, 2, 3};
    s.SubnetMask = {255, 255, 0, 0};
    s.DNSServer = {10, 1, 0, 1};
    s.DefaultRouter = {10, 1, 0, 254};
    for (int p = 0; p < 4; ++p) {
        s.Routing[p] = DefaultRouting();
        // The ports are 5000 to 5003, each with a two-byte preamble of 0x02 and the digit of the
        // port number.
        s.Routing[p].TCPPort = uint16_t(5000 + p);
        s.Routing[p].PreambleLength = 2;
        s.Routing[p].Preamble = {0x02, uint8_t('0' + p)};
    }
    peer.PutObject(kSettingsObjectID, kSettingsObjectType, BuildSettingsObject(s));
    Open();
    ShowPage("tabSettings");
    // Showing the settings page reads the settings object, so the test waits for its address to
    // appear.
    ASSERT_TRUE(testsupport::WaitFor([&] { return W<QLineEdit>("txtIPAddress")->text() == "10.1.2.3"; }));
    EXPECT_TRUE(W<QRadioButton>("optStaticIP")->isChecked());
    EXPECT_TRUE(W<QLineEdit>("txtIPAddress")->isEnabled());
    EXPECT_EQ(W<QLineEdit>("txtSNTPServer")->text(), "time.example");
    EXPECT_EQ(W<QLineEdit>("txtDefaultRouter")->text(), "10.1.0.254");
    EXPECT_TRUE(W<QPushButton>("btnEthernet232Routing")->isEnabled());
    EXPECT_EQ(win->RoutingRecords, s.Routing);

    // Edit all four ports in the dialog, with escapes.
    QTimer::singleShot(0, [&] {
        TfrmEthernet232Routing* dlg = win->RoutingDialog();
        auto* port = dlg->findChild<QComboBox*>("cmbRS232Port");
        for (int p = 0; p < 4; ++p) {
            port->setCurrentIndex(p);
            EXPECT_EQ(dlg->findChild<QLineEdit*>("txtTCPPort")->text(), QString::number(5000 + p));
            // The preamble is shown as escaped text, "\x02" followed by the digit.
            EXPECT_EQ(dlg->findChild<QLineEdit*>("txtPreamble")->text(), QString("\\x02%1").arg(p));
            dlg->findChild<QLineEdit*>("txtTCPPort")->setText(QString::number(6000 + p));
            dlg->findChild<QLineEdit*>("txtPostamble")->setText("\\r\\n\\\\");
        }
        dlg->findChild<QPushButton*>("btnOK")->click();
    });
    W<QPushButton>("btnEthernet232Routing")->click();
    EXPECT_EQ(win->RoutingRecords[3].TCPPort, 6003);

    W<QLineEdit>("txtIPAddress")->setText("10.1.2.4");
    W<QPushButton>("btnSettingsUpdate")->click();
    const auto written = peer.Object(kSettingsObjectID);
    ASSERT_TRUE(written);
    const auto back = ParseSettingsObject(written->data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->TimeServer, "time.example");
    EXPECT_EQ(IPAddressText(back->IPAddress), "10.1.2.4");
    ASSERT_TRUE(back->HasRouting);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(back->Routing[p].TCPPort, 6000 + p);
        EXPECT_EQ(back->Routing[p].PostambleLength, 3);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back->Routing[p].Postamble.data()), 3), "\r\n\\");
    }
    // Firmware 2 restarts: the link closes and the user is told to re-plug.
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text,
              "Settings updated. Restarting Q9...\r\n\r\nPlease disconnect and re-connect the USB cable.");
    EXPECT_EQ(Status(), "No connection");
    EXPECT_EQ(peer.Restarts(), 1);
}

TEST_F(Q9ManagerTest, StaticAddressesAreValidatedBeforeUpload) {
    // With firmware 1.4 there are no settings to read, so defaults are shown and routing stays
    // disabled.
    peer.SetFirmwareVersion(1, 4);
    Open();
    ShowPage("tabSettings");
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return Status() == "Settings are unavailable. Showing default settings only."; }));
    EXPECT_FALSE(W<QPushButton>("btnEthernet232Routing")->isEnabled());
    W<QRadioButton>("optStaticIP")->setChecked(true);
    // The three refused addresses have only three parts, a part above 255, and all parts zero.
    for (const char* bad : {"192.168.0", "192.168.0.256", "0.0.0.0"}) {
        W<QLineEdit>("txtIPAddress")->setText(bad);
        boxes.Clear();
        W<QPushButton>("btnSettingsUpdate")->click();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << bad;
        EXPECT_EQ(boxes.Boxes()[0].text, "Invalid IP-address") << bad;
    }
    EXPECT_TRUE(Frames(0x01).empty());
    W<QLineEdit>("txtIPAddress")->setText("192.168.0.20");
    W<QCheckBox>("optGetInternetTime")->setChecked(false);
    boxes.Clear();
    W<QPushButton>("btnSettingsUpdate")->click();
    ASSERT_EQ(Frames(0x01).size(), 1u);
    const QByteArray object = peer.Object(kSettingsObjectID)->data;
    ASSERT_EQ(object.size(), 149);
    EXPECT_EQ(object.left(17), Hex("00 C0A80014 FFFFFF00 C0A80001 C0A80001"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Settings updated.\r\n\r\nThe Q9 must be restarted for changes to take effect.");
    // The link stays open, and the box asks for a manual restart.
    EXPECT_TRUE(win->GetConnected()); // old firmware: the link stays open
    EXPECT_EQ(peer.Restarts(), 0);
}

TEST_F(Q9ManagerTest, TimeServerNameOutsideTheCodePageIsRefusedBeforeSending) {
    peer.SetFirmwareVersion(1, 4); // no settings to fetch; the link stays open after an update
    Open();
    ShowPage("tabSettings");
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return Status() == "Settings are unavailable. Showing default settings only."; }));
    W<QCheckBox>("optGetInternetTime")->setChecked(true);
    // None of these characters exist in Windows-1252: U+0100, a CJK character and an emoji.
    for (const QString& bad : {QString::fromUtf8("time\u0100.example"), QString::fromUtf8("\u4e2d.example"),
                               QString::fromUtf8("ntp\U0001F600.org")}) {
        SCOPED_TRACE(bad.toStdString());
        W<QLineEdit>("txtSNTPServer")->setText(bad);
        boxes.Clear();
        W<QPushButton>("btnSettingsUpdate")->click();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Invalid time server name: the Q9 can store only Western European "
                                         "(Windows-1252) characters.");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
    }
    EXPECT_TRUE(Frames(0x01).empty());
    EXPECT_FALSE(peer.Object(kSettingsObjectID));

    // Without internet time the name is not sent, so it does not matter.
    W<QCheckBox>("optGetInternetTime")->setChecked(false);
    boxes.Clear();
    W<QPushButton>("btnSettingsUpdate")->click();
    ASSERT_EQ(Frames(0x01).size(), 1u);
    // With internet time off, the object starts with the same 00 byte as in the case without a
    // name.
    EXPECT_EQ(peer.Object(kSettingsObjectID)->data.left(1), Hex("00"));

    // A name the code page holds goes out one byte per character.
    W<QCheckBox>("optGetInternetTime")->setChecked(true);
    // "zeit.café€.de" is 13 characters. In Windows-1252, é is E9 and € is 80, so the object is 13
    // + 149 bytes, and its first 14 bytes are the name plus the zero byte that follows it.
    W<QLineEdit>("txtSNTPServer")->setText(QString::fromUtf8("zeit.caf\u00e9\u20ac.de"));
    boxes.Clear();
    W<QPushButton>("btnSettingsUpdate")->click();
    ASSERT_EQ(Frames(0x01).size(), 2u);
    const QByteArray object = peer.Object(kSettingsObjectID)->data;
    ASSERT_EQ(object.size(), 13 + 149);
    EXPECT_EQ(object.left(14), QByteArray("zeit.caf\xE9\x80.de", 14));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Settings updated.\r\n\r\nThe Q9 must be restarted for changes to take effect.");
}

TEST_F(Q9ManagerTest, SettingsNotReceivedTimeOut) {
    Open();
    // The peer stops answering after the settings download request, so the page falls back to its
    // defaults.
    peer.SilenceAfter(0x02);
    ShowPage("tabSettings");
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return Status() == "Timeout fetching settings. Showing default settings only."; }, 4000));
    EXPECT_EQ(State(), NoCommsCommand);
    // DHCP is the default that stays selected.
    EXPECT_TRUE(W<QRadioButton>("optDHCP")->isChecked()); // defaults kept
}

} // namespace q9
