// The button keypad's designer window: bank selection and its indicator,
// drops and pastes onto keys with the memory budget, the key pop-up menu,
// bank-key labels, and the key editor's rows, warnings and long-press time.
#include "designer/buttonkeypad/KeyFrm.h"
#include "designer/buttonkeypad/PNBDesignerRules.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "model/Exceptions.h"
#include "model/widgets/CaptionedDock.h"
#include "model/widgets/ZDMDrag.h"
#include "platform/MessageBox.h"
#include "tests/model/LearnedIRCaptures.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace zdm;

namespace {

// Every stream added by this file's helpers gets this code unless a test sets its own.
const QString ValidHex = QStringLiteral("0000 006D 0000 0001 0010 0020");
// The shape of a hex code, but its pair count does not match its words.
const QString InvalidHex = QStringLiteral("0000 006D 0000 0003 0010 0020");
// Text of the box shown when an addition would go past the keypad's stream capacity. CountBoxes
// matches it exactly.
const QString MemoryFull = QStringLiteral("Keypad memory is full");

// ValidHex as a stream writes it back.
QString StoredHex() {
    // The code is passed through a stream because GetHexCode may write it differently from how it
    // was entered. Tests compare against this round trip, not against ValidHex.
    TIRStream s;
    s.SetHexCode(ValidHex);
    return s.GetHexCode();
}

// These key numbers agree with the tags checked in WindowHasTheKeypadPicture (Digit5Key 16,
// PlayKey 23, StandbyKey 14).
constexpr int Digit5 = 16, Digit0 = 24, Play = 23, Standby = tPNB::StandbyKey;

// Adds a stream with ValidHex and the given name to the end of Macro, and returns it so the test
// can change it later.
TIRStream* AddStream(TIRMacro* Macro, const QString& Name) {
    auto* s = static_cast<TIRStream*>(Macro->AddNewCommandObject(TIRStream::StaticClass()));
    s->SetHexCode(ValidHex);
    s->SetName(Name);
    return s;
}

int StreamCount(const tPNB& Doc) {
    return Doc.CountIRStreams();
}

// Counts recorded boxes by exact text only. Caption and icon are not compared.
int CountBoxes(const platform::RecordingAnswerer& Answers, const QString& Text) {
    return int(std::count_if(Answers.Boxes().begin(), Answers.Boxes().end(),
                             [&](const platform::MessageBoxRequest& b) { return b.text == Text; }));
}

// Fills the document to exactly Count streams on the banked keys 17..22 of
// every bank (keys 16 and 23..31 stay free).
void FillTo(tPNB& Doc, int Count) {
    // Fills key by key: key 17 in bank 0, then key 17 in bank 1, and so on, up to 8 short-press
    // streams per key per bank, stopping as soon as Count is reached. So a key in a later bank may
    // be left partly filled.
    for (int key = 17; key <= 22 && StreamCount(Doc) < Count; ++key)
        for (int bank = 0; bank < PNBBankCount && StreamCount(Doc) < Count; ++bank)
            while (StreamCount(Doc) < Count &&
                   Doc.GetKeyInBank(key, bank)->GetMacro(Press_Short)->GetCommandCount() < 8)
                AddStream(Doc.GetKeyInBank(key, bank)->GetMacro(Press_Short), QStringLiteral("Fill"));
}

// Each test gets a fresh button keypad designer on an undo-enabled fixture, with an empty
// clipboard and a recorder for message boxes.
class ButtonKeypadDesigner : public UndoOnTest {
protected:
    void SetUp() override {
        UndoOnTest::SetUp();
        RegisterButtonKeypadClasses();
        // Both the clipboard object and the system clipboard text are cleared, so paste items
        // start disabled whatever an earlier test copied.
        ReleaseClipboardObject();
        QGuiApplication::clipboard()->clear();
        // The form is shown because tests check visibility (close, the label editor) and click key
        // pictures by position.
        mForm = std::make_unique<TfrmPNB>();
        mForm->resize(260, 520);
        mForm->show();
    }
    // The form goes first, and the clipboard object is released after it, before the undo fixture
    // tears down.
    void TearDown() override {
        mForm.reset();
        ReleaseClipboardObject();
        UndoOnTest::TearDown();
    }

    // Doc is the form's keypad document and Image is the key picture widget for a key number. Both
    // come straight from the form.
    tPNB& Doc() { return *mForm->Keypad(); }
    TPNBKeyImage* Image(int Key) { return mForm->KeyImage(Key); }

    // Drops Object on the key picture as a drag from the library would.
    bool Drop(int Key, TZDMObject* Object) {
        // Sends a drag-enter and then a drop at (5, 5), as the library would. The drop is sent
        // whatever the enter reply, so tests that expect a refusal also check that the document
        // did not change.
        TZDMDragObject data(nullptr);
        data.SetZDMObject(Object);
        const QPointF at(5, 5);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Image(Key), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Image(Key), &drop);
        // The result is the enter event's acceptance only. A drop refused later, such as an
        // undefined command, still returns true.
        return enter.isAccepted();
    }

    void ClickKey(int Key) { QTest::mouseClick(Image(Key), Qt::LeftButton, {}, QPoint(5, 5)); }

    // Reads a colour from the label's rendered pixmap, so the bank indicator is checked as drawn.
    static QColor Pixel(const QLabel* Label, int X, int Y) {
        return Label->pixmap().toImage().pixelColor(X, Y);
    }

    platform::RecordingAnswerer mAnswers;
    std::unique_ptr<TfrmPNB> mForm;
};

} // namespace

// The window keeps a fixed layout of key pictures and cannot be closed by the user.
TEST_F(ButtonKeypadDesigner, WindowHasTheKeypadPictureAndKeepsOpen) {
    EXPECT_EQ(mForm->windowTitle(), QStringLiteral("VX-PNB"));
    EXPECT_GE(mForm->KeypadBox->width(), 205);
    EXPECT_GE(mForm->KeypadBox->height(), 300);
    // Each row gives a key picture's object name, its tag (key number) and its position inside the
    // keypad picture. Its tooltip must be the key's name.
    const struct {
        const char* name;
        int key;
        QPoint pos;
    } places[] = {{"Bank5Key", 5, {12, 14}},   {"Bank0Key", 0, {142, 50}},    {"StandbyKey", 14, {77, 92}},
                  {"PlayKey", 23, {154, 132}}, {"Digit5Key", 16, {167, 172}}, {"VolUpKey", 8, {154, 260}}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        auto* image = testsupport::FindControl<TPNBKeyImage>(mForm.get(), p.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Tag(), p.key);
        EXPECT_EQ(image->pos(), p.pos);
        EXPECT_EQ(image->toolTip(), tPNB::KeyName(p.key));
    }
    EXPECT_EQ(Image(3)->size(), QSize(54, 28));
    EXPECT_EQ(mForm->txtKeyLabel->maxLength(), 20);
    EXPECT_FALSE(mForm->txtKeyLabel->isVisible());
    // close() is refused and the window stays visible, yet FormCloseQuery leaves canClose true. So
    // the refusal does not come from that query.
    EXPECT_FALSE(mForm->close());
    EXPECT_TRUE(mForm->isVisible());
    bool canClose = true;
    mForm->FormCloseQuery(mForm.get(), canClose);
    EXPECT_TRUE(canClose);
}

// bar and glow are the selected bank key's colours at x 4 and x 8 on row 14. off is the colour at
// x 8 of a key that is not selected.
TEST_F(ButtonKeypadDesigner, BankKeySelectsItsBankAndGlows) {
    const QColor bar(96, 112, 224), glow(136, 152, 255), off(224, 224, 240);
    ClickKey(3);
    // Clicking bank key 3 selects bank 3 and shows key 3 in the key editor. Bank 5, selected at
    // start, goes dark.
    EXPECT_EQ(Doc().GetSelectedBank(), 3);
    EXPECT_EQ(Pixel(Image(3), 4, 14), bar);
    EXPECT_EQ(Pixel(Image(3), 8, 14), glow);
    EXPECT_EQ(Pixel(Image(5), 8, 14), off) << "the bank selected before";
    EXPECT_EQ(mForm->frmKey()->Key(), Doc().GetKey(3));
    EXPECT_FALSE(mForm->KeyDock()->isHidden()) << "docked at the first selection";

    // Bank key 0 switches amplifier and preamplifier in both-zones mode.
    Doc().SetZoneType(BothZones);
    ClickKey(0);
    EXPECT_EQ(Doc().GetSelectedBank(), 3);
    EXPECT_EQ(mForm->frmKey()->Key(), Doc().GetKey(0));
    EXPECT_EQ(mForm->frmKey()->windowTitle(), QStringLiteral("Bank 6 (reserved)"));
    EXPECT_TRUE(mForm->frmKey()->Rows().isEmpty());
    // Other keys still select nothing but themselves.
    ClickKey(Play);
    EXPECT_EQ(Doc().GetSelectedBank(), 3);
}

// A drop lands only on the key of the selected bank. The other banks' Digit5 keys stay empty.
TEST_F(ButtonKeypadDesigner, DropsAddToTheKeyOfTheSelectedBank) {
    Doc().SetSelectedBank(2);
    TIRStream stream;
    stream.SetHexCode(ValidHex);
    stream.SetName(QStringLiteral("Power"));
    EXPECT_TRUE(Drop(Digit5, &stream));
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        SCOPED_TRACE(bank);
        EXPECT_EQ(Doc().GetKeyInBank(Digit5, bank)->GetMacro(Press_Short)->GetCommandCount(),
                  bank == 2 ? 1 : 0);
    }
    EXPECT_EQ(Doc().GetKeyInBank(Digit5, 2)->GetMacro(Press_Short)->GetCommand(0)->GetName(),
              QStringLiteral("Power"));
    EXPECT_EQ(mForm->frmKey()->Key(), Doc().GetKeyInBank(Digit5, 2));
    ASSERT_NE(mForm->KeyFrame(Digit5), nullptr);
    EXPECT_EQ(mForm->KeyFrame(Digit5)->frameShape(), QFrame::Panel);
    // A key that holds streams gets a Panel frame 4 pixels wider than its picture on each side.
    EXPECT_EQ(mForm->KeyFrame(Digit5)->geometry(), Image(Digit5)->geometry().adjusted(-4, -4, 4, 4));

    // A reserved key refuses; an empty command is refused with a box.
    Doc().SetZoneType(BothZones);
    // In both-zones mode the standby key is reserved. It gets a Box frame and its drag-enter is
    // refused.
    ASSERT_NE(mForm->KeyFrame(Standby), nullptr);
    EXPECT_EQ(mForm->KeyFrame(Standby)->frameShape(), QFrame::Box);
    EXPECT_FALSE(Drop(Standby, &stream));
    EXPECT_TRUE(Doc().GetKey(Standby)->IsEmpty());
    // A stream without a code is accepted at drag-enter, then refused at the drop with an
    // "Undefined Command" box. The key stays empty and gets no frame.
    TIRStream empty;
    EXPECT_TRUE(Drop(Digit0, &empty));
    EXPECT_TRUE(Doc().GetKey(Digit0)->IsEmpty());
    ASSERT_EQ(mAnswers.Boxes().size(), 1u);
    EXPECT_EQ(mAnswers.Boxes()[0].text, QStringLiteral("Cannot add undefined commands to the project."));
    EXPECT_EQ(mAnswers.Boxes()[0].caption, QStringLiteral("Undefined Command"));
    EXPECT_EQ(mForm->KeyFrame(Digit0), nullptr);
}

// Dropping key onto key copies both macros and the long-press time, while the target keeps its own
// name and label.
TEST_F(ButtonKeypadDesigner, KeyOntoKeyCopiesMacrosAndTimeNotNameOrLabel) {
    tKey* source = Doc().GetKey(Play);
    AddStream(source->GetMacro(Press_Short), QStringLiteral("A"));
    AddStream(source->GetMacro(Press_Short), QStringLiteral("B"));
    AddStream(source->GetMacro(Press_Long), QStringLiteral("L"));
    source->SetLongPressTime(9);
    source->SetKeyLabel(QStringLiteral("Source label"));
    tKey* target = Doc().GetKey(Digit0);
    target->SetKeyLabel(QStringLiteral("Target label"));
    // Source Play has two short-press streams, one long-press stream and time 9. Target Digit0
    // ends with 2, 1 and 9, but keeps its name and "Target label".
    EXPECT_TRUE(Drop(Digit0, source));
    EXPECT_EQ(target->GetMacro(Press_Short)->GetCommandCount(), 2);
    EXPECT_EQ(target->GetMacro(Press_Long)->GetCommandCount(), 1);
    EXPECT_EQ(target->GetLongPressTime(), 9);
    EXPECT_EQ(target->GetName(), tPNB::KeyName(Digit0));
    EXPECT_EQ(target->GetKeyLabel(), QStringLiteral("Target label"));
    EXPECT_EQ(source->GetMacro(Press_Short)->GetCommandCount(), 2) << "the source keeps its streams";
}

// Four ways of adding to a full keypad each show the full-memory box exactly once and add nothing.
TEST_F(ButtonKeypadDesigner, FullMemoryRefusesEveryAdditionOnce) {
    FillTo(Doc(), PNBMemoryCapacity);
    ASSERT_EQ(StreamCount(Doc()), PNBMemoryCapacity);
    TIRStream stream;
    stream.SetHexCode(ValidHex);
    // Clears the recorder, runs the action and expects exactly one box in all, the full-memory
    // one, with the stream count still at capacity.
    const auto refusedOnce = [&](const char* what, const std::function<void()>& act) {
        SCOPED_TRACE(what);
        mAnswers.Clear();
        act();
        EXPECT_EQ(CountBoxes(mAnswers, MemoryFull), 1);
        EXPECT_EQ(mAnswers.Boxes().size(), 1u);
        EXPECT_EQ(StreamCount(Doc()), PNBMemoryCapacity);
    };
    refusedOnce("drop", [&] { Drop(Digit5, &stream); });
    refusedOnce("paste", [&] {
        // The stream goes to the clipboard as an object. Opening the pop-up on Digit5 sets the key
        // the menu item acts on.
        stream.CopyToClipboard();
        mForm->KeypadPopupMenuPopup(Image(Digit5));
        mForm->mnuKeyPaste->trigger();
    });
    refusedOnce("paste new", [&] {
        // Plain hex text on the clipboard feeds "paste new", which builds a new stream from the
        // text.
        QGuiApplication::clipboard()->setText(ValidHex);
        mForm->KeypadPopupMenuPopup(Image(Digit5));
        mForm->mnuKeyPopupNewHexCodePaste->trigger();
    });
    refusedOnce("key editor paste new", [&] {
        // From the key editor, "paste new" goes through the pop-up of row 0 of the selected key.
        mForm->SelectKey(Doc().GetKey(Digit5));
        mForm->frmKey()->RowPopup(mForm->frmKey()->Rows().value(0));
        mForm->frmKey()->mnuPopupHexCodePaste->trigger();
    });

    // Replacing a key's two streams by another key's two adds nothing: it fits.
    tKey* full = Doc().GetKeyInBank(17, 0);
    // FillTo gave keys 17 and 18 of bank 0 eight streams each. Replacing 8 by 8 adds nothing, so
    // the drop fits with no box, and key 17 takes the renamed first stream.
    ASSERT_EQ(full->IRStreamCount(), 8);
    Doc().SetSelectedBank(0);
    tKey* other = Doc().GetKeyInBank(18, 0);
    ASSERT_EQ(other->IRStreamCount(), 8);
    other->GetMacro(Press_Short)->GetCommand(0)->SetName(QStringLiteral("Moved"));
    mAnswers.Clear();
    EXPECT_TRUE(Drop(17, other));
    EXPECT_TRUE(mAnswers.Boxes().empty());
    EXPECT_EQ(full->GetMacro(Press_Short)->GetCommand(0)->GetName(), QStringLiteral("Moved"));
    EXPECT_EQ(StreamCount(Doc()), PNBMemoryCapacity);
    // A key with more streams than the one it replaces still needs room.
    AddStream(Doc().GetKey(Play)->GetMacro(Press_Short), QStringLiteral("One more"));
    Doc().GetKeyInBank(17, 1)->GetMacro(Press_Short)->GetCommand(0)->Delete();
    ASSERT_EQ(StreamCount(Doc()), PNBMemoryCapacity);
    // Digit0 holds no streams, so copying eight onto it needs eight more slots and is refused
    // once.
    refusedOnce("larger key onto a smaller one", [&] { Drop(Digit0, Doc().GetKeyInBank(18, 0)); });
}

// For each case the pop-up's six items are enabled by the kind of key and by what the clipboard
// holds.
TEST_F(ButtonKeypadDesigner, KeyPopupMenuEnablesByKeyAndClipboard) {
    Doc().SetZoneType(BothZones);
    AddStream(Doc().GetKey(Play)->GetMacro(Press_Short), QStringLiteral("Filled"));
    AddStream(Doc().GetKey(Digit0)->GetMacro(Press_Short), QStringLiteral("Copied"));
    enum Clip { Nothing, Stream, Key, HexText };
    const struct {
        const char* name;
        int key;
        Clip clip;
        TKeyMenuState want; // Label, Cut, Copy, Paste, Clear, PasteNew
    } cases[] = {
        {"reserved bank key, nothing", 3, Nothing, {true, false, false, false, false, false}},
        {"reserved bank key, stream", 3, Stream, {true, false, false, false, false, false}},
        {"reserved standby, hex", Standby, HexText, {false, false, false, false, false, false}},
        {"empty key, nothing", Digit5, Nothing, {false, false, false, false, false, false}},
        {"empty key, stream", Digit5, Stream, {false, false, false, true, false, false}},
        {"empty key, key", Digit5, Key, {false, false, false, true, false, false}},
        {"empty key, hex", Digit5, HexText, {false, false, false, false, false, true}},
        {"filled key, nothing", Play, Nothing, {false, true, true, false, true, false}},
        {"filled key, key", Play, Key, {false, true, true, true, true, false}},
        {"filled key, hex", Play, HexText, {false, true, true, false, true, true}},
    };
    // Each case starts from an empty clipboard and no clipboard object, so one case's copy cannot
    // enable items in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseClipboardObject();
        QGuiApplication::clipboard()->clear();
        // The clipboard source is always Digit0: its first stream, the whole key, or ValidHex as
        // plain text.
        if (c.clip == Stream) Doc().GetKey(Digit0)->GetMacro(Press_Short)->GetCommand(0)->CopyToClipboard();
        if (c.clip == Key) Doc().GetKey(Digit0)->CopyToClipboard();
        if (c.clip == HexText) QGuiApplication::clipboard()->setText(ValidHex);
        mForm->KeypadPopupMenuPopup(Image(c.key));
        const TKeyMenuState got{
            mForm->mnuKeyLabel->isEnabled(), mForm->mnuKeyCut->isEnabled(),
            mForm->mnuKeyCopy->isEnabled(),  mForm->mnuKeyPaste->isEnabled(),
            mForm->mnuKeyClear->isEnabled(), mForm->mnuKeyPopupNewHexCodePaste->isEnabled()};
        EXPECT_EQ(got, c.want);
    }
    // Commands come only from the menu.
    QAction stranger;
    // The clear handler throws "Unsupported sender" for an action that is not its menu item. The
    // check after the block shows Play was not emptied.
    try {
        mForm->mnuKeyClearClick(&stranger);
        ADD_FAILURE() << "no error";
    } catch (const ETavexError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unsupported sender"));
    }
    EXPECT_FALSE(Doc().GetKey(Play)->IsEmpty());
    // Cut empties Play, and a paste onto empty Digit5 then brings back its stream "Filled", so cut
    // leaves the key on the clipboard.
    mForm->KeypadPopupMenuPopup(Image(Play));
    mForm->mnuKeyCut->trigger();
    EXPECT_TRUE(Doc().GetKey(Play)->IsEmpty());
    mForm->KeypadPopupMenuPopup(Image(Digit5));
    mForm->mnuKeyPaste->trigger();
    EXPECT_EQ(Doc().GetKey(Digit5)->GetMacro(Press_Short)->GetCommand(0)->GetName(),
              QStringLiteral("Filled"));
}

// Each pass clears the key and the recorder. The invalid code shows one box and adds nothing, and
// the valid one adds a stream named "unknown" without a second box.
TEST_F(ButtonKeypadDesigner, PasteNewAddsOnlyAValidCode) {
    tKey* key = Doc().GetKey(Digit5);
    for (const bool keyEditor : {false, true}) {
        SCOPED_TRACE(keyEditor ? "key editor" : "key pop-up");
        key->Clear();
        mAnswers.Clear();
        const auto pasteNew = [&](const QString& text) {
            QGuiApplication::clipboard()->setText(text);
            if (keyEditor) {
                mForm->SelectKey(key);
                mForm->frmKey()->RowPopup(mForm->frmKey()->Rows().value(0));
                mForm->frmKey()->mnuPopupHexCodePaste->trigger();
            } else {
                mForm->KeypadPopupMenuPopup(Image(Digit5));
                mForm->mnuKeyPopupNewHexCodePaste->trigger();
            }
        };
        pasteNew(InvalidHex);
        EXPECT_EQ(key->GetMacro(Press_Short)->GetCommandCount(), 0);
        ASSERT_EQ(mAnswers.Boxes().size(), 1u);
        EXPECT_EQ(mAnswers.Boxes()[0].text, QStringLiteral("Invalid Total number of tokens detected."));
        pasteNew(ValidHex);
        ASSERT_EQ(key->GetMacro(Press_Short)->GetCommandCount(), 1);
        auto* added = qobject_cast<TIRStream*>(key->GetMacro(Press_Short)->GetCommand(0));
        EXPECT_EQ(added->GetName(), QStringLiteral("unknown"));
        // The stored code is compared with the round-tripped form, not with the pasted text.
        EXPECT_EQ(added->GetHexCode(), StoredHex());
        EXPECT_EQ(mAnswers.Boxes().size(), 1u);
    }
}

// Paste new of a learned capture whose gap between frames is longer than a
// word holds adds the code with the gap at the longest length and says once
// what was shortened; the code's library form, the control, says nothing.
TEST_F(ButtonKeypadDesigner, PasteNewSaysOnceWhatWasShortened) {
    // Each of the two captures is pasted through both menus. Only a capture marked pausesShortened
    // must show the one information box, and the rest must show none.
    tKey* key = Doc().GetKey(Digit5);
    for (const bool keyEditor : {false, true})
        for (const irtest::TLearnedCapture* code :
             {&irtest::LearnedCaptures[1], &irtest::LearnedCaptures[2]}) {
            SCOPED_TRACE(std::string(keyEditor ? "key editor, " : "key pop-up, ") + code->name);
            key->Clear();
            mAnswers.Clear();
            // The capture's hex is pasted as plain text. The added stream's period lengths and
            // pairs must match the capture's expected strings.
            QGuiApplication::clipboard()->setText(QString::fromLatin1(code->hex));
            if (keyEditor) {
                mForm->SelectKey(key);
                mForm->frmKey()->RowPopup(mForm->frmKey()->Rows().value(0));
                mForm->frmKey()->mnuPopupHexCodePaste->trigger();
            } else {
                mForm->KeypadPopupMenuPopup(Image(Digit5));
                mForm->mnuKeyPopupNewHexCodePaste->trigger();
            }
            ASSERT_EQ(key->GetMacro(Press_Short)->GetCommandCount(), 1);
            auto* added = qobject_cast<TIRStream*>(key->GetMacro(Press_Short)->GetCommand(0));
            EXPECT_EQ(added->GetPeriodLengthsString(), code->lengths);
            EXPECT_EQ(added->GetPeriodIDPairsString(), code->pairs);
            if (!code->pausesShortened) {
                EXPECT_TRUE(mAnswers.Boxes().empty());
                continue;
            }
            ASSERT_EQ(mAnswers.Boxes().size(), 1u);
            EXPECT_EQ(mAnswers.Boxes()[0].caption, QStringLiteral("Hex Code"));
            EXPECT_EQ(mAnswers.Boxes()[0].icon, platform::MsgIcon::Information);
            EXPECT_EQ(mAnswers.Boxes()[0].text,
                      QStringLiteral(
                          "1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds."));
        }
}

// The label editor stops at 20 characters: the typed text is cut to "A label much longer " with
// its trailing space. Return commits it and hides the editor.
TEST_F(ButtonKeypadDesigner, BankLabelEditAndLayout) {
    mForm->KeypadPopupMenuPopup(Image(3));
    mForm->mnuKeyLabel->trigger();
    ASSERT_TRUE(mForm->txtKeyLabel->isVisible());
    EXPECT_EQ(mForm->txtKeyLabel->pos(), Image(3)->pos() + QPoint(12, 5));
    QTest::keyClicks(mForm->txtKeyLabel, QStringLiteral("A label much longer than twenty"));
    QTest::keyClick(mForm->txtKeyLabel, Qt::Key_Return);
    EXPECT_FALSE(mForm->txtKeyLabel->isVisible());
    EXPECT_EQ(Doc().GetKey(3)->GetKeyLabel(), QStringLiteral("A label much longer "));

    mForm->KeypadPopupMenuPopup(Image(3));
    mForm->mnuKeyLabel->trigger();
    EXPECT_EQ(mForm->txtKeyLabel->text(), QStringLiteral("A label much longer "));
    mForm->txtKeyLabel->setText(QStringLiteral("Dropped"));
    // Escape hides the editor and drops "Dropped", so the label keeps its earlier text.
    QTest::keyClick(mForm->txtKeyLabel, Qt::Key_Escape);
    EXPECT_FALSE(mForm->txtKeyLabel->isVisible());
    EXPECT_EQ(Doc().GetKey(3)->GetKeyLabel(), QStringLiteral("A label much longer "));
    // Play is no bank key, so its pop-up offers no label item.
    mForm->KeypadPopupMenuPopup(Image(Play));
    EXPECT_FALSE(mForm->mnuKeyLabel->isEnabled());

    // The label starts at 26 - width / 3, never left of 13, and is cut with an ellipsis.
    const struct { int width, left; } lefts[] = {{0, 26}, {12, 22}, {38, 14}, {39, 13}, {90, 13}};
    // Integer division: width 38 gives 26 - 12 = 14, and width 39 gives 26 - 13 = 13. Width 90
    // would give -4, so it is raised to the floor of 13.
    for (const auto& l : lefts) {
        SCOPED_TRACE(l.width);
        EXPECT_EQ(BankLabelLeft(l.width), l.left);
    }
    const QFontMetrics fm(mForm->font());
    EXPECT_EQ(BankLabelText(fm, QStringLiteral("TV")), QStringLiteral("TV"));
    // The 20-character label is too wide for the room after its left offset, so it is cut and ends
    // with an ellipsis (U+2026).
    const QString cut = BankLabelText(fm, Doc().GetKey(3)->GetKeyLabel());
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    // The cut text must fit within 51 pixels less the left offset computed from the full label's
    // width.
    EXPECT_LE(fm.horizontalAdvance(cut),
              51 - BankLabelLeft(fm.horizontalAdvance(Doc().GetKey(3)->GetKeyLabel())));
}

// The key editor shows one row per short-press stream plus a long-press placeholder. Its warnings
// follow the macro's mode and the repeat values.
TEST_F(ButtonKeypadDesigner, KeyEditorRowsSwitchAndWarnings) {
    tKey* key = Doc().GetKey(Play);
    for (int count : {1, 2, 3}) {
        SCOPED_TRACE(count);
        key->Clear();
        for (int i = 0; i < count; ++i)
            AddStream(key->GetMacro(Press_Short), QStringLiteral("S%1").arg(i));
        mForm->SelectKey(key);
        EXPECT_EQ(mForm->frmKey()->Rows().size(), count + 1) << "with the long press placeholder";
        // The alternating button exists only when the short press holds exactly two streams: of 1,
        // 2 and 3, only 2.
        EXPECT_EQ(mForm->frmKey()->AlternatingButton(Press_Short) != nullptr, count == 2);
    }
    key->Clear();
    AddStream(key->GetMacro(Press_Short), QStringLiteral("First"));
    AddStream(key->GetMacro(Press_Short), QStringLiteral("Second"));
    TfrmKey* editor = mForm->frmKey();
    // A QPointer turns null if the row is deleted, so the later contains checks prove the editor
    // kept the same row rather than rebuilding it.
    QPointer<tIRStreamPanel> first = editor->Rows().value(0);
    ASSERT_TRUE(first && first->RepeatBox);
    // A zero repeat on the first of two sequential streams is written to the stream and flagged
    // with the warning tooltip, bold text and red.
    first->RepeatBox->SetValue(0);
    EXPECT_EQ(qobject_cast<TIRStream*>(key->GetMacro(Press_Short)->GetCommand(0))->GetRepeats(), 0);
    ASSERT_TRUE(editor->Rows().contains(first.data())) << "a write does not rebuild the editor";
    EXPECT_EQ(first->RepeatBox->Edit()->toolTip(), QStringLiteral("Sequential macros require repeat > 0"));
    EXPECT_TRUE(first->RepeatBox->Edit()->font().bold());
    EXPECT_EQ(first->RepeatBox->Edit()->palette().color(QPalette::Text), QColor(Qt::red));
    // Switching to alternating removes the warning on the same row: tooltip "Repeat" and normal
    // weight.
    editor->AlternatingButton(Press_Short)->click();
    EXPECT_TRUE(key->GetMacro(Press_Short)->GetAlternating());
    ASSERT_TRUE(editor->Rows().contains(first.data()));
    EXPECT_EQ(first->RepeatBox->Edit()->toolTip(), QStringLiteral("Repeat"));
    EXPECT_FALSE(first->RepeatBox->Edit()->font().bold());

    // A long press makes a zero repeat of a short press wrong too; its slider shows the time.
    key->GetMacro(Press_Short)->SetAlternating(false);
    // With one short-press stream and a long press added, the zero repeat gets the short-press
    // warning instead.
    key->GetMacro(Press_Short)->GetCommand(1)->Delete();
    AddStream(key->GetMacro(Press_Long), QStringLiteral("Long"));
    key->SetLongPressTime(9);
    EXPECT_EQ(editor->Rows().value(0)->RepeatBox->Edit()->toolTip(),
              QStringLiteral("Short press commands require repeat > 0"));
    ASSERT_NE(editor->LongPressTrackbar(), nullptr);
    EXPECT_EQ(editor->LongPressTrackbar()->value(), 9);
    // The label reads 0.2 s plus 0.1 s per slider step: position 9 gives 1.1s and position 4 gives
    // 0.6s.
    EXPECT_EQ(editor->LongPressInfo()->text(), QStringLiteral("1.1s"));
    editor->LongPressTrackbar()->setValue(4);
    EXPECT_EQ(key->GetLongPressTime(), 4);
    EXPECT_EQ(editor->LongPressInfo()->text(), QStringLiteral("0.6s"));
    // Under a German default locale the slider moves to 5 and back to 4, so the label is rewritten
    // and still uses a point.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    editor->LongPressTrackbar()->setValue(5);
    editor->LongPressTrackbar()->setValue(4);
    EXPECT_EQ(editor->LongPressInfo()->text(), QStringLiteral("0.6s"));
    QLocale::setDefault(before);
    // The editor's title is the key's name, while the dock's title follows the key's label once
    // one is set.
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Play"));
    key->SetKeyLabel(QStringLiteral("Deck"));
    EXPECT_EQ(mForm->KeyDock()->windowTitle(), QStringLiteral("Deck"));
}

// Row pop-ups move, rename, copy and delete streams, and the long-press placeholder takes a
// one-stream key.
TEST_F(ButtonKeypadDesigner, KeyEditorRowCommands) {
    tKey* key = Doc().GetKey(Play);
    TIRStream* a = AddStream(key->GetMacro(Press_Short), QStringLiteral("unknown"));
    AddStream(key->GetMacro(Press_Short), QStringLiteral("B"));
    mForm->SelectKey(key);
    TfrmKey* editor = mForm->frmKey();
    // Opening row 0's pop-up selects that row. Move up is off on the first row, and paste is off
    // because SetUp emptied the clipboard.
    editor->RowPopup(editor->Rows().value(0));
    EXPECT_TRUE(editor->Rows().value(0)->Selected());
    EXPECT_FALSE(editor->mnuMoveUp->isEnabled());
    EXPECT_TRUE(editor->mnuMoveDown->isEnabled());
    EXPECT_TRUE(editor->mnuAutoSetName->isEnabled());
    EXPECT_FALSE(editor->mnuPaste->isEnabled());
    // Auto-set name gives stream a the key's name, "Play".
    editor->mnuAutoSetName->trigger();
    EXPECT_EQ(a->GetName(), QStringLiteral("Play"));
    editor->RowPopup(editor->Rows().value(0));
    editor->mnuMoveDown->trigger();
    // After moving down, a is second, and the former second stream "B" is row 0.
    EXPECT_EQ(key->GetMacro(Press_Short)->GetCommand(1), a);
    // The long press placeholder takes a drop of a key that holds one stream.
    tIRStreamPanel* placeholder = editor->Rows().value(2);
    // The placeholder is row 2, after the two streams, and has no command index. Delete is off
    // there, while clear-all is on.
    ASSERT_EQ(placeholder->CommandIndex(), -1);
    editor->RowPopup(placeholder);
    EXPECT_FALSE(editor->mnuDelete->isEnabled());
    EXPECT_TRUE(editor->mnuClearAll->isEnabled());
    tKey* single = Doc().GetKey(Digit0);
    AddStream(single->GetMacro(Press_Short), QStringLiteral("Single"));
    // The placeholder accepts a key with exactly one stream and refuses Play, which holds two.
    EXPECT_TRUE(editor->RowDragOver(placeholder, single));
    EXPECT_FALSE(editor->RowDragOver(placeholder, key)) << "two streams";
    editor->RowDragDrop(placeholder, single);
    ASSERT_EQ(key->GetMacro(Press_Long)->GetCommandCount(), 1);
    EXPECT_EQ(key->GetMacro(Press_Long)->GetCommand(0)->GetName(), QStringLiteral("Single"));
    editor->RowPopup(editor->Rows().value(0));
    // Copies row 0's code as text in its stored form. Delete then removes that stream, leaving one
    // short-press stream.
    editor->mnuPopupHexCodeCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), StoredHex());
    editor->mnuDelete->trigger();
    EXPECT_EQ(key->GetMacro(Press_Short)->GetCommandCount(), 1);
    editor->RowPopup(editor->Rows().value(0));
    // Clear all empties the whole key, including the long-press stream dropped earlier.
    editor->mnuClearAll->trigger();
    EXPECT_TRUE(key->IsEmpty());
}

// Builds a designer state with a selected bank, zone, source, labels and a key with short and long
// presses, then saves a picture of it.
TEST_F(ButtonKeypadDesigner, Screenshot) {
    Doc().SetSelectedBank(1);
    Doc().SetZone(4);
    Doc().SetBankSourceAssignment(1, S3);
    Doc().SetupVXFunctions(4, AmpCommand);
    Doc().GetKey(1)->SetKeyLabel(QStringLiteral("Tuner"));
    Doc().GetKey(4)->SetKeyLabel(QStringLiteral("A very long source name"));
    tKey* play = Doc().GetKey(Play);
    AddStream(play->GetMacro(Press_Short), QStringLiteral("Play"));
    AddStream(play->GetMacro(Press_Short), QStringLiteral("Pause"));
    AddStream(play->GetMacro(Press_Long), QStringLiteral("Stop"));
    mForm->SelectKey(play);
    mForm->resize(280, 640);
    EXPECT_TRUE(testsupport::SaveScreenshot(mForm.get(), QStringLiteral("ButtonKeypadDesigner")));
}

class OutsideFaults : public ButtonKeypadDesigner {};

// The long-press time is written with a point in every locale, both when the
// editor is built and when the slider moves.
TEST_F(OutsideFaults, KeyEditorLongPressLabelWritesAPointInEveryLocale) {
    // The destructor restores the default locale even when an ASSERT leaves the test early.
    struct TDefaultLocale {
        QLocale before;
        ~TDefaultLocale() { QLocale::setDefault(before); }
    } restore;
    tKey* key = Doc().GetKey(Play);
    AddStream(key->GetMacro(Press_Long), QStringLiteral("Long"));
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const char* name;
        QLocale locale;
        int position;
        const char* label;
    } rows[] = {
        {"en 0", QLocale(QLocale::English, QLocale::UnitedStates), 0, "0.2s"},
        {"de 0", german, 0, "0.2s"},
        {"de 8", german, 8, "1.0s"},
        {"fr 15", QLocale(QLocale::French, QLocale::France), 15, "1.7s"},
        // A locale with digits of its own still gets the keypad's digits.
        {"ar 4", QLocale(QLocale::Arabic, QLocale::Egypt), 4, "0.6s"},
    };
    // Each row sets the default locale and a long-press position, then checks the label both when
    // built and after a slider move.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QLocale::setDefault(row.locale);
        key->SetLongPressTime(uint8_t(row.position));
        // Selecting another key and then this one rebuilds the editor, so the "built" check sees
        // the label as made under the new locale.
        mForm->SelectKey(Doc().GetKey(Digit0));
        mForm->SelectKey(key);
        TfrmKey* editor = mForm->frmKey();
        ASSERT_NE(editor->LongPressInfo(), nullptr);
        EXPECT_EQ(editor->LongPressInfo()->text(), QString::fromLatin1(row.label)) << "built";
        // 15 is odd, so 15 - position never equals position. Both calls change the value, and the
        // second rewrites the label.
        editor->LongPressTrackbar()->setValue(15 - row.position);
        editor->LongPressTrackbar()->setValue(row.position);
        EXPECT_EQ(editor->LongPressInfo()->text(), QString::fromLatin1(row.label)) << "moved";
        EXPECT_EQ(key->GetLongPressTime(), row.position);
    }
}

// "Paste new" with a text that makes no code tells the user why (the error
// of the hex code, or "Invalid hex code string." for a text too short to be
// one) and changes nothing, from the key's pop-up and from a row's.
TEST_F(OutsideFaults, PasteNewWithoutACodeSaysWhyAndChangesNothing) {
    // 159 pairs: one more than a code may hold.
    QString tooLong = QStringLiteral("0000 006D 0000 009F");
    // Each step appends one pair (two words) to the four header words.
    for (int i = 0; i < 159; ++i) tooLong += QStringLiteral(" 0010 0020");
    // Eight pairs with fifteen different lengths before the word end.
    QString manyLengths = QStringLiteral("0000 006D 0000 0008");
    // Appends words 0010 through 00f0, with the digits in lower case. With the 0400 word below
    // they make the sixteen words of eight pairs.
    for (int w = 1; w <= 15; ++w) manyLengths += QStringLiteral(" %1").arg(w * 0x10, 4, 16, QLatin1Char('0'));
    manyLengths += QStringLiteral(" 0400");
    const struct {
        const char* name;
        QString text;
        const char* message;
    } cases[] = {
        {"four words", QStringLiteral("0000 006D 0000 0001"), "Invalid hex code string."},
        {"one word", QStringLiteral("0000"), "Invalid hex code string."},
        {"no pairs", QStringLiteral("0000 006D 0000 0000 0010 0020"), "Stream has zero length"},
        {"count off", InvalidHex, "Invalid Total number of tokens detected."},
        {"too long", tooLong, "Hex code is too long."},
        {"fifteen lengths", manyLengths, "Too many different period lengths in infra-red stream."},
    };
    tKey* key = Doc().GetKey(Digit5);
    AddStream(key->GetMacro(Press_Short), QStringLiteral("Kept"));
    // The key already holds "Kept". Every failed paste must leave that stream, its code and the
    // total of one stream unchanged.
    const QString kept = qobject_cast<TIRStream*>(key->GetMacro(Press_Short)->GetCommand(0))->GetHexCode();
    for (const bool keyEditor : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(keyEditor ? "key editor, " : "key pop-up, ") + c.name);
            QGuiApplication::clipboard()->setText(c.text);
            mAnswers.Clear();
            // The undo count is read before each paste, so a refused paste must leave no undo
            // entry.
            const int undoEntries = Undo->Count();
            if (keyEditor) {
                mForm->SelectKey(key);
                mForm->frmKey()->RowPopup(mForm->frmKey()->Rows().value(0));
                // The item must be enabled for each text, so the refusal comes from parsing it,
                // shown as one error box with the reason.
                ASSERT_TRUE(mForm->frmKey()->mnuPopupHexCodePaste->isEnabled());
                mForm->frmKey()->mnuPopupHexCodePaste->trigger();
            } else {
                mForm->KeypadPopupMenuPopup(Image(Digit5));
                ASSERT_TRUE(mForm->mnuKeyPopupNewHexCodePaste->isEnabled());
                mForm->mnuKeyPopupNewHexCodePaste->trigger();
            }
            ASSERT_EQ(mAnswers.Boxes().size(), 1u);
            EXPECT_EQ(mAnswers.Boxes()[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(mAnswers.Boxes()[0].icon, platform::MsgIcon::Error);
            ASSERT_EQ(key->GetMacro(Press_Short)->GetCommandCount(), 1);
            EXPECT_EQ(key->GetMacro(Press_Short)->GetCommand(0)->GetName(), QStringLiteral("Kept"));
            EXPECT_EQ(qobject_cast<TIRStream*>(key->GetMacro(Press_Short)->GetCommand(0))->GetHexCode(), kept);
            EXPECT_EQ(StreamCount(Doc()), 1);
            EXPECT_EQ(Undo->Count(), undoEntries);
        }
    }
}
