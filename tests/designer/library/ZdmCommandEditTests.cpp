// The serial and network command editors: the ASCII view's escapes and its
// parser, the hexadecimal view, the radio groups, the clamped delay and
// port, the control-character menu and input box, the header wrap, and
// applying and closing with the library's commands.
#include "designer/library/CommandDataEdit.h"
#include "designer/library/CommandEditRules.h"
#include "designer/mainwindow/LibraryTree.h"
#include "model/IRDatabase.h"
#include "platform/InputBox.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QToolButton>

using zdm::TCommandDataEdit;
using zdm::TfrmIPCommandEdit;
using zdm::TfrmRS232Edit;
using namespace zdm::cmdedit;

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Decodes pairs of hex digits into bytes, so each expected value reads as the hexadecimal view
// shows it: Hex("41420D") gives the three bytes A, B and a carriage return.
QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Goes through all 256 byte values. Each one is escaped alone and parsed back to the same single
// byte. Then the whole run of bytes is escaped and parsed together, so an escape also survives
// when its neighbours follow it.
TEST(ZdmCommandEditText, EveryByteRoundTripsThroughItsEscape) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const QString escape = EscapeDataByte(uint8_t(b));
        // A byte is escaped if it is a control byte below 32, the backslash (92), or 127 and
        // above. Printable ASCII from 32 to 126 stays as itself.
        const bool escaped = b < 32 || b == 92 || b >= 127;
        EXPECT_EQ(escape.startsWith(QLatin1Char('\\')), escaped);
        // Gives the expected escape length. Kept bytes are 1 character. Named escapes are 2: \0,
        // the codes 7 to 13 (\a to \r) and \\. All other escaped bytes are 4, as in \x01. For
        // example, 9 gives \t (2) and 200 gives \xC8 (4).
        EXPECT_EQ(escape.size(), !escaped ? 1 : (b == 0 || (b >= 7 && b <= 13) || b == 92) ? 2 : 4);
        EXPECT_EQ(ParseDataText(escape), QByteArray(1, char(b)));
        all += char(b);
    }
    EXPECT_EQ(EscapeDataByte(1), QStringLiteral("\\x01"));
    EXPECT_EQ(EscapeDataByte(200), QStringLiteral("\\xC8"));
    // The ASCII view of all 256 bytes in a row must parse to exactly those bytes, so an escape
    // never swallows the next character.
    EXPECT_EQ(ParseDataText(DataText(all, false)), all);
    // The false argument selects the ASCII view. 41 42 0D 0A 5C FF is shown as AB\r\n\\\xFF, with
    // the backslash doubled and 0xFF as an upper-case \x escape.
    EXPECT_EQ(DataText(Hex("41420D0A5CFF"), false), QStringLiteral("AB\\r\\n\\\\\\xFF"));
    // With true the hexadecimal view is produced: upper-case digit pairs joined by single spaces.
    EXPECT_EQ(DataText(Hex("41420D"), true), QStringLiteral("41 42 0D"));
}

// Maps typed texts to their stored bytes. A literal tab is kept as it is, é is stored as '?', and
// a trailing lone backslash stays a backslash. An unknown escape such as \q yields just q,
// lower-case \x digits are accepted, and empty text gives no bytes.
TEST(ZdmCommandEditText, TypedTextsAndTheirBytes) {
    struct Row {
        QString text;
        QByteArray bytes;
    } rows[] = {
        {QStringLiteral("AB\\r\\n\\\\\\xFF"), Hex("41420D0A5CFF")},
        {QStringLiteral("a\tb"), QByteArray("a\tb")},
        {QStringLiteral("é"), QByteArray("?")},
        {QStringLiteral("A\\"), QByteArray("A\\")},
        {QStringLiteral("\\q"), QByteArray("q")},
        {QStringLiteral("\\xff\\x0a"), Hex("FF0A")},
        {QStringLiteral("\\0\\a\\b\\t\\n\\v\\f\\r"), Hex("000708090A0B0C0D")},
        {QString(), QByteArray()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(ParseDataText(r.text), r.bytes);
    }
    // An incomplete or non-hexadecimal "\x" is an error; nothing is read past the end.
    for (const QString& text : {QStringLiteral("AB\\x4"), QStringLiteral("\\x"), QStringLiteral("\\xZZ"),
                                QStringLiteral("\\x4G")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(ParseDataText(text), EConvertError);
    }
}

// ReadClampedField trims spaces around the text. A value above the maximum becomes the maximum
// (300 with 255 gives 255). A negative number, a non-number, or a number too long to read gives 0,
// not the maximum.
TEST(ZdmCommandEditText, FieldsHexAnswersAndWrap) {
    struct Clamp {
        QString text;
        int max, value;
    } clamps[] = {
        {QStringLiteral("300"), 255, 255},   {QStringLiteral("70000"), 65535, 65535},
        {QStringLiteral("-5"), 255, 0},      {QStringLiteral("abc"), 255, 0},
        {QStringLiteral(" 17 "), 65535, 17}, {QStringLiteral("99999999999999999999"), 255, 0},
    };
    for (const Clamp& c : clamps) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ReadClampedField(c.text, c.max), c.value);
    }
    // HexEscapeFor takes one or two hex digits in either case and returns an upper-case,
    // zero-padded escape: "7" gives \x07.
    EXPECT_EQ(HexEscapeFor(QStringLiteral("1b")), QStringLiteral("\\x1B"));
    EXPECT_EQ(HexEscapeFor(QStringLiteral("7")), QStringLiteral("\\x07"));
    EXPECT_EQ(HexEscapeFor(QStringLiteral("FF")), QStringLiteral("\\xFF"));
    // Three digits or non-hex letters give no escape, so the caller inserts nothing.
    EXPECT_EQ(HexEscapeFor(QStringLiteral("123")), std::nullopt);
    EXPECT_EQ(HexEscapeFor(QStringLiteral("hh")), std::nullopt);
    // WrapDorodav puts a fixed 16-byte header in front of the payload and leaves the payload bytes
    // unchanged after it.
    EXPECT_EQ(WrapDorodav(QByteArray("AB\r")), Hex("49534350000000100000000301000000"
                                                   "41420D"));
}

// The control-character menu has ten entries. A menu text is the escape, a tab and a description.
// The insert text is just the escape, so entry 8 inserts a doubled backslash.
TEST(ZdmCommandEditText, ControlCharacterMenu) {
    ASSERT_EQ(CtrlCharItems.size(), 10u);
    EXPECT_EQ(CtrlCharMenuText(CtrlCharItems[0].caption), QStringLiteral("\\0\tNull (00h)"));
    EXPECT_EQ(CtrlCharInsertText(CtrlCharItems[0].caption), QStringLiteral("\\0"));
    EXPECT_EQ(CtrlCharInsertText(CtrlCharItems[8].caption), QStringLiteral("\\\\"));
    EXPECT_EQ(CtrlCharMenuText(CtrlCharItems[9].caption), QStringLiteral("\\xhh\tHexadecimal code"));
}

// Starts the recording main window and builds one make and one model holding two serial commands
// and one network command. Each command is given a GUID if it has none, so the tests can tell
// whether applying kept or replaced it.
class ZdmCommandEdit : public ::testing::Test {
protected:
    void SetUp() override {
        main = zdmtest::StartMain();
        TIRDB* user = main->GetUserDatabase();
        // Keeps the whole setup inside one update scope on the user database, which closes when
        // SetUp returns.
        TUpdateScope batch(user);
        make = user->AddNewMake();
        make->SetName(QStringLiteral("Beta"));
        model = make->AddNewModel();
        model->SetName(QStringLiteral("Receiver"));
        // The static_cast depends on AddNewCommandObject creating an object of the class it is
        // passed.
        serial = static_cast<TRS232Command*>(model->AddNewCommandObject(TRS232Command::StaticClass()));
        serial->SetName(QStringLiteral("Power"));
        serial->SetData(Hex("41420D0A5CFF"));
        serial2 = static_cast<TRS232Command*>(model->AddNewCommandObject(TRS232Command::StaticClass()));
        serial2->SetName(QStringLiteral("Mute"));
        serial2->SetData("M");
        net = static_cast<TIPCommand*>(model->AddNewCommandObject(TIPCommand::StaticClass()));
        net->SetName(QStringLiteral("Volume"));
        net->SetData("AB\r");
        // 60128 is the value the network test expects to see in the port field when the editor
        // opens.
        net->SetPort(60128);
        for (TCommandObject* c : std::initializer_list<TCommandObject*>{serial, serial2, net})
            if (c->GetGUID() == NoGUID) c->AssignNewGUID();
    }
    void TearDown() override { delete main; }
    // Expands the make and model nodes so the command's tree node can be selected, then triggers
    // the edit action. Returns the first child of type T, or null, which every caller checks with
    // ASSERT_NE.
    template <typename T> T* Open(TCommandObject* command) {
        main->FindTreeNode(make)->setExpanded(true);
        main->FindTreeNode(model)->setExpanded(true);
        main->ctrlDBTree->setCurrentItem(main->FindTreeNode(command));
        main->ActionEditCommand->trigger();
        return main->findChild<T*>();
    }
    // Types `text` into the memo and leaves it.
    void Type(TCommandDataEdit* f, const QString& text) {
        // Sets the memo text and then calls the exit handler directly, as if focus had left. That
        // is when the editor parses the text and either stores it or shows a warning.
        f->txtData->setPlainText(text);
        f->txtDataExit();
    }

    // Records the message boxes the code shows and answers them from a queue. Tests clear it
    // before a step whose boxes they count.
    zdmtest::ShellScope scope;
    zdmtest::TRecordingMain* main = nullptr;
    TMake* make = nullptr;
    TModel* model = nullptr;
    TRS232Command *serial = nullptr, *serial2 = nullptr;
    TIPCommand* net = nullptr;
};

// Opening a serial command docks its editor and titles it "name (category)". It starts in the
// ASCII view with the control-character button enabled.
TEST_F(ZdmCommandEdit, AsciiAndHexViews) {
    TfrmRS232Edit* f = Open<TfrmRS232Edit>(serial);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(main->frmRS232Edit, f);
    EXPECT_NE(main->DockOf(f), nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Power (") + serial->GetCategory() + QStringLiteral(")"));
    EXPECT_TRUE(f->optASCII->isChecked());
    EXPECT_TRUE(f->btnCtrlChar->isEnabled());
    EXPECT_EQ(f->txtData->toPlainText(), QStringLiteral("AB\\r\\n\\\\\\xFF"));

    struct Row {
        QString typed;
        QByteArray stored;
        QString shown;
    } rows[] = {
        {QStringLiteral("AB\\r\\n\\\\\\xFF"), Hex("41420D0A5CFF"), QStringLiteral("AB\\r\\n\\\\\\xFF")},
        {QStringLiteral("\t"), Hex("09"), QStringLiteral("\\t")},
        {QStringLiteral("é"), Hex("3F"), QStringLiteral("?")},
        {QStringLiteral("X\\"), Hex("585C"), QStringLiteral("X\\\\")},
        {QStringLiteral("\\q"), Hex("71"), QStringLiteral("q")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        // Each typed text is stored as upper-case hex in DataString and shown again in its
        // canonical form, so a typed tab comes back as \t and a trailing backslash is doubled.
        Type(f, r.typed);
        EXPECT_EQ(f->Working()->property("DataString").toString(),
                  QString::fromLatin1(r.stored.toHex().toUpper()));
        EXPECT_EQ(f->txtData->toPlainText(), r.shown);
    }
    EXPECT_TRUE(scope.answers.Boxes().empty());

    // Bad escapes: the error under the window's caption, the data unchanged.
    for (const QString& bad : {QStringLiteral("AB\\x4"), QStringLiteral("\\xZZ")}) {
        SCOPED_TRACE(bad.toStdString());
        scope.answers.Clear();
        // A bad escape gives a single warning under the editor's caption. The memo returns to the
        // last good data, "q" from the previous row.
        Type(f, bad);
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("RS-232 Command"));
        EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Warning);
        EXPECT_EQ(f->txtData->toPlainText(), QStringLiteral("q"));
    }

    // The hex view belongs to the command; lower case and spaces are normalised.
    scope.answers.Clear();
    // Switching to hex shows the same stored byte as 71 and disables the control-character button,
    // which only fits the ASCII view.
    f->optHex->click();
    EXPECT_FALSE(f->btnCtrlChar->isEnabled());
    EXPECT_EQ(f->txtData->toPlainText(), QStringLiteral("71"));
    Type(f, QStringLiteral("41 42 0d"));
    EXPECT_EQ(f->txtData->toPlainText(), QStringLiteral("41 42 0D"));
    EXPECT_TRUE(scope.answers.Boxes().empty());

    // Line breaks separate like spaces; a stray character or an odd digit is an
    // error and leaves the data as it was (never read as 0 or dropped).
    Type(f, QStringLiteral("41\n42\r\n\t0d"));
    EXPECT_EQ(f->Working()->property("DataString").toString(), QStringLiteral("41420D"));
    EXPECT_TRUE(scope.answers.Boxes().empty());
    for (const QString& bad : {QStringLiteral("41 4G 0D"), QStringLiteral("41 42 0"), QStringLiteral("41,42")}) {
        SCOPED_TRACE(bad.toStdString());
        scope.answers.Clear();
        // A bad digit, an odd digit count, or a comma gives one warning. Both DataString and the
        // memo keep 41420D.
        Type(f, bad);
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("RS-232 Command"));
        EXPECT_EQ(f->Working()->property("DataString").toString(), QStringLiteral("41420D"));
        EXPECT_EQ(f->txtData->toPlainText(), QStringLiteral("41 42 0D"));
    }
    scope.answers.Clear();
    // Apply copies the working data to the library command. After editing in the hex view the
    // command is marked binary.
    f->btnApply->click();
    EXPECT_EQ(serial->GetData(), Hex("41420D"));
    EXPECT_TRUE(serial->GetBinary());
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

// 31250 matches no baud button, so none is checked. The button ids 4, 0, 1 and 3 set 9600 baud, 7
// data bits, 1.5 stop bits and mark parity on the working copy only.
TEST_F(ZdmCommandEdit, SerialSettingsAndDelay) {
    serial->SetBaudRate(31250);
    serial->SetAutoRepeatDelay(7);
    TfrmRS232Edit* f = Open<TfrmRS232Edit>(serial);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GroupBaudrate->checkedButton(), nullptr);
    EXPECT_EQ(f->GroupDataBits->checkedButton()->text(), QStringLiteral("8"));
    EXPECT_EQ(f->GroupParity->checkedId(), int(parity_none));
    EXPECT_EQ(f->txtAutoRepeatDelay->text(), QStringLiteral("7"));
    f->GroupBaudrate->button(4)->click();
    f->GroupDataBits->button(0)->click();
    f->GroupStopBits->button(1)->click();
    f->GroupParity->button(3)->click();
    auto* w = static_cast<const TRS232Command*>(f->Working());
    EXPECT_EQ(w->GetBaudRate(), 9600);
    EXPECT_EQ(w->GetDatabits(), 7);
    EXPECT_EQ(w->GetStopbits(), stop_bits_1_5);
    EXPECT_EQ(w->GetParity(), parity_mark);
    EXPECT_EQ(f->GroupBaudrate->checkedButton()->text(), QStringLiteral("9600"));
    struct Row {
        QString typed;
        int stored;
    } rows[] = {{QStringLiteral("300"), 255}, {QStringLiteral("12"), 12}, {QStringLiteral("x"), 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        f->txtAutoRepeatDelay->setText(r.typed);
        // The delay follows the same clamping: 300 becomes 255 and "x" becomes 0. The field is
        // rewritten to show the value that was stored.
        f->txtAutoRepeatDelayExit();
        EXPECT_EQ(w->GetAutoRepeatDelay(), r.stored);
        EXPECT_EQ(f->txtAutoRepeatDelay->text(), QString::number(r.stored));
    }
    // The library command is untouched until the changes are applied.
    EXPECT_EQ(serial->GetBaudRate(), 31250);

    // Another command: the question, Yes writes without a new GUID.
    const QUuid guid = serial->GetGUID();
    // Selecting another command asks "Apply changes?" with Yes/No. The queued Yes writes 9600 and
    // the last delay of 0, loads serial2, and keeps the command's GUID.
    scope.answers.QueueAnswer(platform::MB_YES);
    main->ctrlDBTree->setCurrentItem(main->FindTreeNode(serial2));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Apply changes?"));
    EXPECT_EQ(scope.answers.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(f->Loaded(), serial2);
    EXPECT_EQ(serial->GetBaudRate(), 9600);
    EXPECT_EQ(serial->GetAutoRepeatDelay(), 0);
    EXPECT_EQ(serial->GetGUID(), guid);
}

TEST_F(ZdmCommandEdit, ControlCharactersAtTheCaret) {
    TfrmRS232Edit* f = Open<TfrmRS232Edit>(serial2);
    ASSERT_NE(f, nullptr);
    f->txtData->setPlainText(QStringLiteral("AB"));
    QTextCursor cursor = f->txtData->textCursor();
    // Puts the caret between A and B, where the menu's escape is inserted.
    cursor.setPosition(1);
    f->txtData->setTextCursor(cursor);
    f->btnCtrlCharClick();
    QStringList texts;
    for (QAction* a : f->PopupMenuCtrlChars->actions())
        texts << a->text();
    EXPECT_EQ(texts.first(), QStringLiteral("\\0\tNull (00h)"));
    EXPECT_EQ(texts.last(), QStringLiteral("\\xhh\tHexadecimal code"));
    // Closes the popup that btnCtrlCharClick opened, then triggers the carriage-return action
    // directly by its object name.
    f->PopupMenuCtrlChars->hide();
    for (QAction* a : f->PopupMenuCtrlChars->actions())
        if (a->objectName() == QStringLiteral("mnuCR")) a->trigger();
    EXPECT_EQ(f->txtData->toPlainText(), QStringLiteral("A\\rB"));
    // The caret ends up after the two inserted characters: 1 + 2 = 3.
    EXPECT_EQ(f->txtData->textCursor().position(), 3);

    // Answers three hex prompts. "1b" inserts \x1B, "123" is rejected by HexEscapeFor and inserts
    // nothing, and Cancel inserts nothing. Each prompt offers "hh" as its default.
    platform::RecordingInputAnswerer input;
    input.QueueAnswer(QStringLiteral("1b"));
    input.QueueAnswer(QStringLiteral("123"));
    input.QueueCancel();
    for (int i = 0; i < 3; ++i)
        f->mnuHexClick();
    ASSERT_EQ(input.Requests().size(), 3u);
    EXPECT_EQ(input.Requests()[0].caption, QStringLiteral("Insert control character"));
    EXPECT_EQ(input.Requests()[0].prompt, QStringLiteral("Hexadecimal character code:"));
    EXPECT_EQ(input.Requests()[0].value, QStringLiteral("hh"));
    EXPECT_EQ(f->txtData->toPlainText(), QStringLiteral("A\\r\\x1BB"));
    // Leaving the memo parses A, \r, \x1B, B into 41 0D 1B 42.
    f->txtDataExit();
    EXPECT_EQ(f->Working()->property("DataString").toString(), QStringLiteral("410D1B42"));
    EXPECT_TRUE(f->btnApply->isEnabled());
}

// The network editor shows the stored port and starts on TCP, with the wrap button hidden. A port
// of 70000 is clamped to 65535, and button 1 selects UDP.
TEST_F(ZdmCommandEdit, NetworkCommandPortWrapAndClose) {
    TfrmIPCommandEdit* f = Open<TfrmIPCommandEdit>(net);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(main->frmIPCommandEdit, f);
    EXPECT_EQ(f->txtPort->text(), QStringLiteral("60128"));
    EXPECT_EQ(f->GroupProtocol->checkedId(), int(TCP_IP));
    EXPECT_FALSE(f->btnDorodav_ize->isVisibleTo(f));
    auto* w = static_cast<const TIPCommand*>(f->Working());
    f->txtPort->setText(QStringLiteral("70000"));
    f->txtPortExit();
    EXPECT_EQ(w->GetPort(), 65535);
    EXPECT_EQ(f->txtPort->text(), QStringLiteral("65535"));
    f->GroupProtocol->button(1)->click();
    EXPECT_EQ(w->GetIPProtocol(), UDP_IP);

    // Wrapping switches to the hex view and shows the header followed by the unchanged payload 41
    // 42 0D.
    f->btnDorodav_izeClick();
    EXPECT_TRUE(f->optHex->isChecked());
    EXPECT_EQ(f->txtData->toPlainText(),
              QStringLiteral("49 53 43 50 00 00 00 10 00 00 00 03 01 00 00 00 41 42 0D"));
    // Apply writes with a new GUID.
    const QUuid guid = net->GetGUID();
    // Apply writes the clamped port and gives the command a new GUID, unlike the Yes answer in the
    // serial test.
    f->btnApplyClick();
    EXPECT_EQ(net->GetPort(), 65535);
    EXPECT_NE(net->GetGUID(), guid);

    // A typed port, then the dock's close box: the entry is taken over and asked about.
    f->txtPort->setText(QStringLiteral("8080"));
    // The change handler marks the typed port as pending and enables Apply.
    f->txtPortChange();
    EXPECT_TRUE(f->btnApply->isEnabled());
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_CANCEL);
    QDockWidget* dock = main->DockOf(f);
    ASSERT_NE(dock, nullptr);
    // Closing the dock asks Yes/No/Cancel with no caption. Cancel keeps the editor open and leaves
    // the library port at 65535.
    dock->close();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Apply changes?"));
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QString());
    EXPECT_EQ(scope.answers.Boxes()[0].buttons, unsigned(platform::MB_YESNOCANCEL));
    EXPECT_FALSE(main->frmIPCommandEdit.isNull());
    EXPECT_EQ(net->GetPort(), 65535);
    scope.answers.QueueAnswer(platform::MB_NO);
    // No on the close button discards 8080. The editor is deleted later, so the posted deferred
    // deletes are run before checking that the pointer became null.
    f->btnClose->click();
    EXPECT_EQ(scope.answers.Boxes().size(), 2u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->frmIPCommandEdit.isNull());
    EXPECT_EQ(net->GetPort(), 65535);
}

TEST_F(ZdmCommandEdit, ErrorsUnderTheNetworkCaption) {
    TfrmIPCommandEdit* f = Open<TfrmIPCommandEdit>(net);
    ASSERT_NE(f, nullptr);
    // A bad escape in the network editor warns under "IP Command". The memo shows the original
    // data again and the command's bytes stay AB\r.
    Type(f, QStringLiteral("\\x4"));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("IP Command"));
    EXPECT_EQ(f->txtData->toPlainText(), QStringLiteral("AB\\r"));
    EXPECT_EQ(net->GetData(), QByteArray("AB\r"));
}

// Saves images of both editors at fixed sizes, the serial one showing a baud rate of 19200.
TEST_F(ZdmCommandEdit, Screenshots) {
    serial->SetBaudRate(19200);
    TfrmRS232Edit* rs = Open<TfrmRS232Edit>(serial);
    ASSERT_NE(rs, nullptr);
    rs->resize(471, 256);
    EXPECT_TRUE(testsupport::SaveScreenshot(rs, QStringLiteral("rs232_command_edit")));
    TfrmIPCommandEdit* ip = Open<TfrmIPCommandEdit>(net);
    ASSERT_NE(ip, nullptr);
    ip->resize(433, 196);
    EXPECT_TRUE(testsupport::SaveScreenshot(ip, QStringLiteral("ip_command_edit")));
}

} // namespace
