// Undo over command objects: clipboard copies record nothing, a key's macro
// replaced and undone comes back whole, a cleared macro keeps its
// alternation, an editor's Apply is undone whole.
#include "tests/model/ModelTestSupport.h"
#include "tests/model/UndoTestSupport.h"

#include "model/IRStream.h"
#include "model/RS232Commands.h"

namespace {

// Idle runs MaintainUndo between edits, so each Revert in these tests takes back only what was
// done since the previous Idle, as the two separate reverts of the replacement and the earlier
// baud edit show.
class CommandUndoSnapshot : public UndoOnTest {
protected:
    static void Idle() { MaintainUndo(); }
    // The command is created through the list so that the list holds it. The cast relies on
    // AddNewCommandObject returning an object of the class passed. The default of 9600 is the baud
    // that the clipboard test checks on the copy.
    static TRS232Command* AddSerial(TCommandObjectList* list, const QByteArray& data, int baud = 9600) {
        auto* command = static_cast<TRS232Command*>(list->AddNewCommandObject(TRS232Command::StaticClass()));
        command->SetData(data);
        command->SetBaudRate(baud);
        return command;
    }
    // Reads every command as a TRS232Command, so this is only for lists holding serial commands
    // alone. The order of the list is kept, which the comparisons rely on.
    static QList<QByteArray> SerialData(const TCommandObjectList* list) {
        QList<QByteArray> data;
        for (int i = 0; i < list->GetCommandCount(); ++i)
            data << static_cast<TRS232Command*>(list->GetCommand(i))->GetData();
        return data;
    }
};

} // namespace

TEST_F(CommandUndoSnapshot, CopyingAMacroToTheClipboardRecordsNothing) {
    TKeyDocument doc;
    TTestKey* key = doc.AddKey();
    TIRMacro* macro = key->GetShortPress();
    AddSerial(macro, "PWR ON\r");
    Idle();
    key->SetKeyLabel(QStringLiteral("Power"));
    Idle();
    Undo->Revert(); // something to redo
    // The count is taken after the revert, with one redo pending. A copy whose commands recorded
    // changes would raise this count, and the redo check guards against the copy counting as an
    // edit.
    const int undoCount = Undo->Count();
    ASSERT_EQ(Redo->Count(), 1);

    macro->CopyToClipboard();
    EXPECT_EQ(Undo->Count(), undoCount) << "the clone's commands record nothing";
    EXPECT_EQ(Redo->Count(), 1) << "copying is no change: redo stays";
    // The clipboard holds its own macro, checked here to be a different object from the key's
    // macro that still carries the same data.
    auto* copy = qobject_cast<TIRMacro*>(GetClipboardObject());
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, macro);
    EXPECT_EQ(SerialData(copy), QList<QByteArray>{"PWR ON\r"});

    Idle();
    Undo->Revert(); // undoes the document's own change, never the copy
    EXPECT_EQ(SerialData(copy), QList<QByteArray>{"PWR ON\r"});
    // 9600 comes from AddSerial's default, and it survives the document's revert unchanged.
    EXPECT_EQ(static_cast<TRS232Command*>(copy->GetCommand(0))->GetBaudRate(), 9600);
}

TEST_F(CommandUndoSnapshot, ReplacingAKeysMacroThenUndoRestoresCommandsAndAlternation) {
    TKeyDocument doc;
    TTestKey* key = doc.AddKey();
    TIRMacro* macro = key->GetShortPress();
    TRS232Command* on = AddSerial(macro, "ON", 19200);
    TRS232Command* off = AddSerial(macro, "OFF");
    macro->SetAlternating(true);
    Idle();
    on->SetBaudRate(38400); // an edit of a command the replacement removes
    Idle();
    // before is the XML with baud 38400, the state just ahead of the replacement.
    const std::string before = doc.Xml();

    TIRMacro replacement;
    replacement.SetName(QStringLiteral("Single"));
    AddSerial(&replacement, "MUTE");
    // The key keeps its own macro object and takes over the replacement's content: one command,
    // alternation off and the name Single. The stack object is never adopted.
    key->SetShortPress(&replacement);
    ASSERT_EQ(macro->GetCommandCount(), 1);
    EXPECT_FALSE(macro->GetAlternating());
    EXPECT_EQ(macro->GetName(), QStringLiteral("Single"));
    const std::string after = doc.Xml();
    Idle();

    // One revert after Idle takes back the whole replacement, including the identity of the
    // command objects.
    Undo->Revert();
    EXPECT_EQ(key->GetShortPress(), macro);
    EXPECT_EQ(SerialData(macro), (QList<QByteArray>{"ON", "OFF"}));
    EXPECT_TRUE(macro->GetAlternating());
    EXPECT_EQ(macro->GetName(), QString()) << "the empty name comes back";
    EXPECT_EQ(macro->GetCommand(0), on) << "the very commands come back";
    EXPECT_EQ(macro->GetCommand(1), off);
    EXPECT_EQ(doc.Xml(), before);

    Undo->Revert(); // the earlier edit of a command that was replaced meanwhile
    EXPECT_EQ(on->GetBaudRate(), 19200);
    Idle();
    // The two redos mirror the two undos: first the baud edit, then the replacement, ending at
    // after.
    Redo->Revert();
    Idle();
    Redo->Revert();
    EXPECT_EQ(doc.Xml(), after);
    EXPECT_EQ(macro->GetName(), QStringLiteral("Single"));
}

TEST_F(CommandUndoSnapshot, ClearingAnAlternatingMacroIsUndoneWhole) {
    TKeyDocument doc;
    TIRMacro* macro = doc.AddKey()->GetShortPress();
    AddSerial(macro, "A");
    AddSerial(macro, "B");
    macro->SetAlternating(true);
    Idle();
    // Clear drops the commands and also turns alternation off, as the redo check at the end
    // confirms.
    macro->Clear();
    EXPECT_EQ(macro->GetCommandCount(), 0);
    Idle();
    Undo->Revert();
    EXPECT_EQ(SerialData(macro), (QList<QByteArray>{"A", "B"}));
    EXPECT_TRUE(macro->GetAlternating());
    Idle();
    Redo->Revert();
    EXPECT_EQ(macro->GetCommandCount(), 0);
    EXPECT_FALSE(macro->GetAlternating());
}

// An editor's Apply stores every field at once; one undo puts all back.
TEST_F(CommandUndoSnapshot, ApplyWithNewDataIsUndoneWhole) {
    TKeyDocument doc;
    TIRMacro* macro = doc.AddKey()->GetShortPress();
    // A serial and a network command share one macro, so each case can also check that re-setting
    // the other command's unchanged data adds nothing.
    auto* serial = static_cast<TRS232Command*>(macro->AddNewCommandObject(TRS232Command::StaticClass()));
    auto* ip = static_cast<TIPCommand*>(macro->AddNewCommandObject(TIPCommand::StaticClass()));
    serial->SetData("OLD");
    ip->SetData("OLD");
    Idle();
    const std::string saved = doc.Xml();

    // Each case is an editor-style Apply of two fields, plus a reader of the data that it changed.
    struct Case {
        const char* name;
        std::function<void()> apply;
        std::function<QByteArray()> data;
    };
    const std::vector<Case> cases = {
        {"RS-232",
         [&] {
             serial->SetBaudRate(115200);
             // Explicit length 5 keeps the embedded zero byte and everything after it, so bytes
             // beyond a terminator must also pass through undo intact.
             serial->SetData(QByteArray("NEW\x00\xFF", 5));
         },
         [&] { return serial->GetData(); }},
        {"IP",
         [&] {
             ip->SetPort(4998);
             ip->SetData(QByteArray("NEW\x00\xFF", 5));
         },
         [&] { return ip->GetData(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int entries = Undo->Count();
        c.apply();
        // Two entries, one per field set in apply. The single revert below still takes both back
        // because no Idle came between them.
        EXPECT_EQ(Undo->Count(), entries + 2);
        ip->SetData(ip->GetData()); // the same bytes: nothing
        serial->SetData(serial->GetData());
        EXPECT_EQ(Undo->Count(), entries + 2);
        Idle();
        Undo->Revert();
        EXPECT_EQ(c.data(), QByteArray("OLD"));
        EXPECT_EQ(doc.Xml(), saved) << "the document matches its file again";
        Idle();
        Redo->Revert();
        EXPECT_EQ(c.data(), QByteArray("NEW\x00\xFF", 5));
        Idle();
        // Undo again after the redo so that the next case starts from OLD and the saved XML.
        Undo->Revert();
        Idle();
    }
}
