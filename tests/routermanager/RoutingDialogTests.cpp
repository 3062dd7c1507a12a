/*
 * Tests drive the Ethernet-to-RS232 routing dialog through its named child controls. A fixture
 * builds the dialog over a copy of the routing records. Each case opens the dialog, edits fields,
 * switches ports or uses the control-character popup menu, then clicks OK or Cancel and checks the
 * records. The records change only on OK; until then, edits to each port are kept inside the
 * dialog as the port selection changes.
 */
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "routermanager/Ethernet232RoutingFrm.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace q9;

namespace {
// records must stay declared above dlg, since members are built in declaration order and dlg is
// constructed from records.
struct RoutingDialogTest : ::testing::Test {
    TRoutingRecords records = DefaultRoutingRecords();
    TfrmEthernet232Routing dlg{records};

    // Looks up a child control of the dialog by its object name.
    template <typename T> T* W(const char* name) { return testsupport::FindControl<T>(&dlg, name); }
    void Open() {
        dlg.show();
        // Processing events lets the dialog's show-time handling finish before a test reads any
        // field.
        QCoreApplication::processEvents();
    }
    void Ok() { W<QPushButton>("btnOK")->click(); }
    // Returns null when no popup action has that object name.
    QAction* MenuItem(const char* name) {
        for (QAction* a : dlg.PopupMenuCtrlChars()->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }
};
} // namespace

TEST_F(RoutingDialogTest, EditsAllFourPortsAndOkStoresThem) {
    records[2].TCPPort = 4002;
    records[2].PreambleLength = 3;
    records[2].Preamble = {0xC8, 0x5C, 'A'};
    // The dialog reads the records when it is shown, so the changes to records[2] above appear
    // once port 3 is selected.
    Open();
    EXPECT_EQ(W<QComboBox>("cmbRS232Port")->currentIndex(), 0);
    EXPECT_EQ(W<QLineEdit>("txtTCPPort")->text(), "0");
    EXPECT_EQ(W<QComboBox>("cmbBaudRate")->currentText(), "9600");
    EXPECT_EQ(W<QLineEdit>("txtMaxPacketSize")->text(), "255");
    EXPECT_EQ(W<QLineEdit>("txtPacketTimeout")->text(), "100");
    EXPECT_TRUE(W<QRadioButton>("optDataBits8")->isChecked());
    EXPECT_TRUE(W<QRadioButton>("optParityNone")->isChecked());

    W<QLineEdit>("txtTCPPort")->setText("4001");
    // The field holds the escaped text \x02AB\r, which is stored as the four bytes 02, 'A', 'B',
    // 0D.
    W<QLineEdit>("txtPreamble")->setText("\\x02AB\\r");
    // 5000 is stored as 1500 and the unparsable "abc" as 0, as checked after OK.
    W<QLineEdit>("txtMaxPacketSize")->setText("5000");
    W<QLineEdit>("txtPacketTimeout")->setText("abc");
    W<QRadioButton>("optParityEven")->setChecked(true);
    W<QRadioButton>("optStopBits2")->setChecked(true);
    W<QCheckBox>("optRemovePostamble")->setChecked(true);
    W<QComboBox>("cmbBaudRate")->setCurrentIndex(0);
    // The byte 0x5C in port 3's preamble is a backslash, so the field shows it escaped as \\.
    W<QComboBox>("cmbRS232Port")->setCurrentIndex(2); // saves port 1, shows port 3
    EXPECT_EQ(W<QLineEdit>("txtTCPPort")->text(), "4002");
    EXPECT_EQ(W<QLineEdit>("txtPreamble")->text(), "\\xC8\\\\A");
    // Only the first eight of these ten characters are stored.
    W<QLineEdit>("txtPostamble")->setText("abcdefghij");
    W<QRadioButton>("optDataBits7")->setChecked(true);
    EXPECT_EQ(records[0].TCPPort, 0); // nothing stored before OK
    Ok();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    const TRS232Routing& p1 = records[0];
    EXPECT_EQ(p1.TCPPort, 4001);
    EXPECT_EQ(p1.PreambleLength, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p1.Preamble.data()), 4), QByteArray("\x02"
                                                                                           "AB\r"));
    EXPECT_EQ(p1.MaxPacketLength, 1500);
    EXPECT_EQ(p1.PacketTimeout, 0);
    // The parity and stop-bit selections are stored as numeric codes, not as the captions shown.
    EXPECT_EQ(p1.Parity, 2);
    EXPECT_EQ(p1.StopBits, 3);
    EXPECT_TRUE(p1.RemovePostamble);
    EXPECT_EQ(p1.BaudRate, 115200u);
    const TRS232Routing& p3 = records[2];
    EXPECT_EQ(p3.PostambleLength, 8);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p3.Postamble.data()), 8), QByteArray("abcdefgh"));
    EXPECT_EQ(p3.DataBits, 7);
    EXPECT_EQ(p3.PreambleLength, 3);
    EXPECT_EQ(p3.Preamble[0], 0xC8);
    EXPECT_EQ(records[1], DefaultRouting()); // untouched port
}

TEST_F(RoutingDialogTest, CancelKeepsRecords) {
    Open();
    W<QLineEdit>("txtTCPPort")->setText("5000");
    W<QPushButton>("btnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(records, DefaultRoutingRecords());
    // Opening again starts from the program's records, not the abandoned edit.
    Open();
    EXPECT_EQ(W<QLineEdit>("txtTCPPort")->text(), "0");
}

// Values that no control offers: a baud rate missing from the list is kept on OK, and stop-bit
// code 0 is shown and stored as the "1" selection.
TEST_F(RoutingDialogTest, UnlistedBaudRateAndStopBitCodeZeroAreKept) {
    records[0].BaudRate = 31250;
    records[0].StopBits = 0;
    records[1].StopBits = 2;
    Open();
    // Index -1 means no entry is selected, and OK then leaves the stored rate as it was.
    EXPECT_EQ(W<QComboBox>("cmbBaudRate")->currentIndex(), -1);
    EXPECT_TRUE(W<QRadioButton>("optStopBits1")->isChecked()); // "1" when the dialog opens
    W<QComboBox>("cmbRS232Port")->setCurrentIndex(1);
    EXPECT_TRUE(W<QRadioButton>("optStopBits15")->isChecked());
    Ok();
    EXPECT_EQ(records[0].BaudRate, 31250u);
    EXPECT_EQ(records[0].StopBits, 1); // stored with the selection's code
    EXPECT_EQ(records[1].StopBits, 2);
}

// 70000 is refused both when switching ports and on OK, with one warning box each time. 65535 is
// accepted, so the upper bound is inclusive.
TEST_F(RoutingDialogTest, TcpPortAboveRangeIsRefused) {
    platform::RecordingAnswerer boxes;
    Open();
    W<QLineEdit>("txtTCPPort")->setText("70000");
    W<QComboBox>("cmbRS232Port")->setCurrentIndex(1);
    EXPECT_EQ(W<QComboBox>("cmbRS232Port")->currentIndex(), 0); // stays on the refused port
    Ok();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(records, DefaultRoutingRecords());
    W<QLineEdit>("txtTCPPort")->setText("65535");
    Ok();
    EXPECT_EQ(records[0].TCPPort, 65535);
}

TEST_F(RoutingDialogTest, ControlCharacterMenuInsertsEscapes) {
    Open();
    QStringList captions;
    for (QAction* a : dlg.PopupMenuCtrlChars()->actions())
        captions << a->text();
    EXPECT_EQ(captions.first(), "\\0\tNull (00h)");
    // Each caption is an escape, a tab, then a description.
    EXPECT_EQ(captions.size(), 10);
    EXPECT_TRUE(captions.contains("\\\\\tBackslash"));

    QLineEdit* pre = W<QLineEdit>("txtPreamble");
    pre->setText("AB");
    pre->setCursorPosition(1);
    W<QToolButton>("btnPreambleCtrlChar")->click();
    // The popup remembers which field opened it. Hiding the menu lets the test trigger its actions
    // directly.
    EXPECT_EQ(dlg.PopupTarget(), pre);
    dlg.PopupMenuCtrlChars()->hide();
    MenuItem("mnuCR")->trigger();
    EXPECT_EQ(pre->text(), "A\\rB");
    // The cursor ends just after the inserted two-character escape: 1 + 2 = 3.
    EXPECT_EQ(pre->cursorPosition(), 3);

    platform::RecordingInputAnswerer input;
    input.QueueAnswer("1b");
    input.QueueAnswer("zz");
    // Each hex request takes the next queued answer. "1b" inserts \x1B in upper case; "zz" is not
    // hex, and "1F3" is more than one byte.
    input.QueueAnswer("1F3");
    MenuItem("mnuHex")->trigger();
    EXPECT_EQ(pre->text(), "A\\r\\x1BB");
    MenuItem("mnuHex")->trigger(); // not a number: nothing inserted
    MenuItem("mnuHex")->trigger(); // more than one byte: nothing inserted
    EXPECT_EQ(pre->text(), "A\\r\\x1BB");
    ASSERT_EQ(input.Requests().size(), 3u);
    EXPECT_EQ(input.Requests()[0].caption, "Insert control character");
    EXPECT_EQ(input.Requests()[0].prompt, "Hexadecimal character code:");
    EXPECT_EQ(input.Requests()[0].value, "hh");

    QLineEdit* post = W<QLineEdit>("txtPostamble");
    W<QToolButton>("btnPostambleCtrlChar")->click();
    dlg.PopupMenuCtrlChars()->hide();
    MenuItem("mnuBackslash")->trigger();
    EXPECT_EQ(post->text(), "\\\\");
    Ok();
    EXPECT_EQ(records[0].PreambleLength, 4);
    EXPECT_EQ(records[0].Preamble[2], 0x1B);
    EXPECT_EQ(records[0].PostambleLength, 1);
    EXPECT_EQ(records[0].Postamble[0], '\\');
}

TEST_F(RoutingDialogTest, AThrowingHandlerShowsItsTextAndTheDialogGoesOn) {
    Open();
    platform::RecordingAnswerer boxes;
    QLineEdit* pre = W<QLineEdit>("txtPreamble");
    pre->setText("AB");
    pre->setCursorPosition(1);
    W<QToolButton>("btnPreambleCtrlChar")->click();
    dlg.PopupMenuCtrlChars()->hide();
    // Throwing from the input box makes the menu handler fail, and the dialog shows the exception
    // text as an error box.
    platform::SetInputBoxAnswerer([](const platform::InputBoxRequest&) -> std::optional<QString> {
        throw std::runtime_error("input box failed");
    });
    MenuItem("mnuHex")->trigger();
    // The answerer is cleared so that later menu actions do not throw.
    platform::SetInputBoxAnswerer({});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "input box failed");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Error);
    // The dialog goes on: the next menu entry is inserted as usual.
    MenuItem("mnuCR")->trigger();
    EXPECT_EQ(pre->text(), "A\\rB");
    EXPECT_TRUE(dlg.isVisible());
}
