// The display-keypad settings panel on the panel package: zone and its
// automatic home-page keys, brightness limits, password, colours, font,
// background, source labels and the action boxes with their menu.
#include "designer/macroeditor/ActionCommandForm.h"
#include "designer/imagetools/ColourSwatch.h"
#include "designer/displaykeypad/PNDPageTree.h"
#include "designer/displaykeypad/PNDSettingsPanel.h"
#include "designer/macroeditor/PasswordDlg.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/widgets/AdjustBackgroundFrm.h"
#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/designer/displaykeypad/PNDTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace pndtest;
using webapptest::DragOf;
using zdm::TfrmPNDDesigner;
using zdm::TPNDActionBox;
using zdm::TPNDSettingsPanel;

namespace {

// A display keypad with a home page whose keys have no actions yet, and a second page.
std::unique_ptr<TPND> MakePlainPND() {
    // Init runs before any page is added.
    auto pnd = std::make_unique<TPND>();
    pnd->Init();
    // Every edit below runs under this suspension, so building the keypad records nothing to undo.
    TUndoSuspension suspension;
    // The first page becomes the home page. Its keys start without actions, which the first-zone
    // test relies on.
    auto* home = qobject_cast<TPNDPage*>(pnd->AddNewPage());
    home->SetNameField(QStringLiteral("Main"));
    home->SetHomePage(true);
    pnd->AddNewPage()->SetNameField(QStringLiteral("Rooms"));
    pnd->AddNewMacro()->SetNameField(QStringLiteral("Evening"));
    // Cleared after the last edit, so the returned keypad starts as saved.
    pnd->SetNeedsSaving(false);
    return pnd;
}

} // namespace

// Window fixture that replaces the modal runner. Each modal dialog is counted in mRuns and starts
// as Rejected. If mAnswer is set, its result is returned, which lets a test fill in and accept a
// dialog without blocking.
class PNDSettingsFixture : public PNDWindowFixture {
protected:
    void SetUp() override {
        PNDWindowFixture::SetUp();
        platform::SetModalRunner([this](QDialog& Dialog) -> int {
            ++mRuns;
            Dialog.setResult(QDialog::Rejected);
            // Without an answer, every dialog counts as rejected.
            if (mAnswer) return mAnswer(Dialog);
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override {
        // Puts back the runner saved when the fixture was constructed. It also clears ColorDialog,
        // which a test may have pointed at a local QColorDialog.
        platform::SetModalRunner(mPreviousRunner);
        ColorDialog = nullptr;
        PNDWindowFixture::TearDown();
    }
    // Opens Bytes and shows the settings panel.
    void Open(const QByteArray& Bytes) {
        // Loads the bytes into the window's document and selects its settings. The assertion
        // checks that the settings panel is the one showing, so P() is the panel under test.
        LoadBytes(*Doc(), Bytes);
        w->SelectObject(Doc()->GetSettings());
        ASSERT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::Settings);
    }
    TPNDSettingsPanel* P() const { return w->SettingsPanel; }
    TPNDSettings* S() const { return Doc()->GetPNDSettings(); }
    TPNDPage* Home() const { return qobject_cast<TPNDPage*>(Doc()->GetHomePage()); }
    // A choice as the user makes it: the entry, then the user's signal.
    static void Choose(QComboBox* Box, int Index) {
        Box->setCurrentIndex(Index);
        emit Box->activated(Index);
    }
    // Sends a focus-out straight to the widget. This commits the edit as leaving the field would,
    // without moving focus elsewhere.
    static void Leave(QWidget* Edit) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(Edit, &out);
    }
    // Focus and select-all make the typed text replace the old text. For an empty Text, one
    // Backspace deletes the selection and leaves the field empty.
    static void Type(QLineEdit* Edit, const QString& Text) {
        Edit->setFocus();
        Edit->selectAll();
        if (Text.isEmpty())
            QTest::keyClick(Edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(Edit, Text);
    }

    // Initialised when the fixture object is constructed, before SetUp installs the counting
    // runner, so TearDown can restore it.
    platform::ModalRunner mPreviousRunner = platform::GetModalRunner();
    // Null unless a test sets it; until then every dialog is rejected.
    std::function<int(QDialog&)> mAnswer;
    int mRuns = 0;
};

// --- zone ---------------------------------------------------------------------------------------

TEST_F(PNDSettingsFixture, FirstZoneFillsTheHomePagesEmptyKeysOnce) {
    Open(SaveBytes(*MakePlainPND()));
    TPNDTavexCommand* mute = Doc()->AddNewPNDTavexCommand();
    mute->SetTavexCommand(vxSrc2Cmd);
    // Mute gets an action beforehand, to check that choosing the first zone fills only the empty
    // keys.
    Home()->SetButtonAction(TPNDPage::Mute, mute);
    // The plain keypad starts without a zone, shown as "(none)" at index 0. Combo index n stands
    // for zone n - 1.
    ASSERT_EQ(S()->GetDefaultZone(), TPNDSettings::NoZone);
    ASSERT_EQ(P()->cmbZone->currentText(), QStringLiteral("(none)"));
    const int commands = Doc()->GetPNDCommandCount();

    // Index 1 is zone 0. Going from no zone to a zone gives the empty Power, VolUp and VolDown
    // keys new bus commands of the matching kind, each contained in the document.
    Choose(P()->cmbZone, 1);
    EXPECT_EQ(S()->GetDefaultZone(), 0);
    const struct {
        TPNDPage::TButton Button;
        int Command;
    } keys[] = {{TPNDPage::Power, vxStandbyCmd}, {TPNDPage::VolUp, vxVolUpCmd}, {TPNDPage::VolDown, vxVolDownCmd}};
    for (const auto& k : keys) {
        SCOPED_TRACE(int(k.Button));
        auto* command = qobject_cast<TPNDTavexCommand*>(Home()->GetButtonAction(k.Button));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetTavexCommand(), k.Command);
        EXPECT_EQ(command->GetContainer(), Doc());
    }
    EXPECT_EQ(Home()->GetButtonAction(TPNDPage::Mute), mute) << "a key with an action keeps it";
    // Exactly three commands are added, one for each empty key; Mute is skipped.
    EXPECT_EQ(Doc()->GetPNDCommandCount(), commands + 3);
    // The commands were made in key order.
    EXPECT_EQ(Doc()->GetPNDCommand(commands), Home()->GetButtonAction(TPNDPage::Power));
    EXPECT_EQ(Doc()->GetPNDCommand(commands + 2), Home()->GetButtonAction(TPNDPage::VolDown));

    // From one zone to another nothing is added, even for emptied keys.
    Home()->SetButtonAction(TPNDPage::Power, nullptr);
    Choose(P()->cmbZone, 2);
    EXPECT_EQ(S()->GetDefaultZone(), 1);
    EXPECT_EQ(Doc()->GetPNDCommandCount(), commands + 3);
    EXPECT_EQ(Home()->GetButtonAction(TPNDPage::Power), nullptr);
}

TEST_F(PNDSettingsFixture, ZoneTypeIsOfferedForZonesZeroToThirtyOne) {
    Open(SaveBytes(*MakePlainPND()));
    struct TCase {
        int Index;
        int Zone;
        bool Typed;
    };
    // The index is the zone plus one, and index 0 means no zone (-1). The type buttons are enabled
    // only for zones 0 to 31: zones 31 and 32 test the edge, and index 96 is the last zone, 95.
    const TCase cases[] = {{0, -1, false}, {1, 0, true}, {32, 31, true}, {33, 32, false}, {41, 40, false},
                           {96, 95, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Zone);
        Choose(P()->cmbZone, c.Index);
        EXPECT_EQ(S()->GetDefaultZone(), c.Zone);
        EXPECT_EQ(P()->optAmpZone->isEnabled(), c.Typed);
        EXPECT_EQ(P()->optPreampZone->isEnabled(), c.Typed);
    }
    // Zone 4 lies in the typed range, so both type buttons are enabled for the clicks.
    Choose(P()->cmbZone, 5);
    P()->optPreampZone->click();
    EXPECT_EQ(S()->GetDefaultZoneType(), PreampZone);
    P()->optAmpZone->click();
    EXPECT_EQ(S()->GetDefaultZoneType(), AmpZone);
}

// --- brightness and dim time ---------------------------------------------------------------------

TEST_F(PNDSettingsFixture, DimSettingsAreClampedToTheLimitsAndShownAsStored) {
    Open(SaveBytes(*MakePlainPND()));
    // GetDimLimits indexes as the cases use them: 1 is the brightness maximum, 2 its value when no
    // number is given, 3 the dimmed minimum, 5 the dimmed value when no number is given, and 6 and
    // 7 the dim time's minimum and maximum.
    const auto limit = [](int i) { return int(TKeypadSettings::GetDimLimits(i)); };
    // Maps an edit to the setting behind it. Any edit other than the two brightness fields is
    // taken as the dim time.
    const auto stored = [this](QLineEdit* Edit) {
        return Edit == P()->txtBrightness      ? S()->GetBrightness()
               : Edit == P()->txtDimBrightness ? S()->GetDimBrightness()
                                                : S()->GetDimTime();
    };
    enum TCommit { Enter, FocusOut };
    struct TCase {
        const char* Name;
        QLineEdit* Edit;
        QString Text;
        int Expected;
        TCommit Commit;
    };
    // Each case commits with Return or with focus-out, so both paths are covered. For example, 150
    // in brightness is stored as limit(1), and the field is rewritten to show that stored value.
    const TCase cases[] = {
        {"above the maximum", P()->txtBrightness, QStringLiteral("150"), limit(1), Enter},
        {"in range", P()->txtBrightness, QStringLiteral("50"), 50, FocusOut},
        {"no number: the default", P()->txtBrightness, QStringLiteral("abc"), limit(2), FocusOut},
        {"below the minimum", P()->txtDimBrightness, QStringLiteral("-5"), limit(3), Enter},
        {"dimmed, no number", P()->txtDimBrightness, QString(), limit(5), FocusOut},
        {"dim time too short", P()->txtDimTime, QStringLiteral("5"), limit(6), Enter},
        {"dim time too long", P()->txtDimTime, QStringLiteral("5000"), limit(7), FocusOut},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Type(c.Edit, c.Text);
        if (c.Commit == Enter)
            QTest::keyClick(c.Edit, Qt::Key_Return);
        else
            Leave(c.Edit);
        EXPECT_EQ(stored(c.Edit), c.Expected);
        // The field shows the stored number formatted for the current locale, not the text that
        // was typed.
        EXPECT_EQ(c.Edit->text(), QLocale().toString(c.Expected));
    }

    // An up or down step commits at once.
    Type(P()->txtBrightness, QStringLiteral("50"));
    Leave(P()->txtBrightness);
    P()->UpDownBrightness->btnUp->click();
    EXPECT_EQ(S()->GetBrightness(), 51);
    // The dim time was last clamped to limit(7), so one Down gives limit(7) - 1, and the field
    // follows at once.
    P()->UpDownDimTime->btnDown->click();
    EXPECT_EQ(S()->GetDimTime(), limit(7) - 1);
    EXPECT_EQ(P()->txtDimTime->text(), QLocale().toString(limit(7) - 1));
}

TEST_F(PNDSettingsFixture, EnterInANumberEditGoesNoFurther) {
    Open(SaveBytes(*MakePlainPND()));
    // A key that reaches the panel would press a dialog's default button.
    struct TWatch : QObject {
        int Keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++Keys;
            return false;
        }
    } watch;
    P()->installEventFilter(&watch);
    // Return is pressed in a number edit and in the password edit; neither key press may reach the
    // panel.
    for (QLineEdit* edit : {P()->txtBrightness, P()->txtPassword}) QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(watch.Keys, 0);
}

// --- other settings -----------------------------------------------------------------------------

TEST_F(PNDSettingsFixture, BusIDSerialDeviceAndIRReceiverFollowTheUser) {
    Open(SaveBytes(*MakePlainPND()));
    EXPECT_EQ(P()->cmbSerialDevice->count(), 4);
    EXPECT_EQ(P()->cmbSerialDevice->itemText(1), QStringLiteral("VX-Q9 Router"));
    // Combo index 2 stores bus ID 3.
    Choose(P()->cmbBusID, 2);
    EXPECT_EQ(S()->GetBusID(), 3);
    // Index 3, the last of the four serial devices, stores sdDisable.
    Choose(P()->cmbSerialDevice, 3);
    EXPECT_EQ(S()->GetSerialDevice(), int(TKeypadSettings::sdDisable));
    // The value is compared with its prior state, so the check holds whichever way the receiver
    // starts.
    const bool ir = S()->GetEnableIRReceiver();
    P()->optEnableIRReceiver->click();
    EXPECT_EQ(S()->GetEnableIRReceiver(), !ir);
}

TEST_F(PNDSettingsFixture, PasswordIsWrittenOnlyWhenTyped) {
    auto pnd = MakePlainPND();
    const QString secret = QStringLiteral("Sesame-42");
    {
        TUndoSuspension quiet;
        // The hash is set before saving. Loading these bytes then runs a password dialog, which
        // mAnswer fills with the secret and accepts.
        pnd->GetPNDSettings()->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(secret));
    }
    mAnswer = [&](QDialog& Dialog) {
        auto* prompt = qobject_cast<TPasswordDlg*>(&Dialog);
        // Every other dialog is rejected.
        if (!prompt) return int(QDialog::Rejected);
        prompt->Password->setText(secret);
        return int(QDialog::Accepted);
    };
    Open(SaveBytes(*pnd));
    // Kept so the first case can check that focus without typing leaves the stored hash as it was.
    const QString hash = S()->GetPasswordHash();
    ASSERT_FALSE(hash.isEmpty());
    EXPECT_EQ(P()->txtPassword->text(), QStringLiteral("*****")) << "a placeholder, not the hash";
    EXPECT_EQ(P()->txtPassword->echoMode(), QLineEdit::Password);

    struct TCase {
        const char* Name;
        bool Edit;
        QString Text;
        std::function<void(const QString&)> Check;
    };
    // The first case only focuses and leaves, so the placeholder is never taken as a password. A
    // typed password is stored as a hash that matches it but does not contain it as plain text. An
    // emptied field clears the hash.
    const TCase cases[] = {
        {"focus in and out over the placeholder", false, {},
         [&](const QString& Stored) { EXPECT_EQ(Stored, hash); }},
        {"a typed password", true, QStringLiteral("abc"),
         [&](const QString& Stored) {
             EXPECT_TRUE(TTouchPanelSettings::MatchesPasswordHash(QStringLiteral("abc"), Stored));
             EXPECT_FALSE(Stored.contains(QStringLiteral("abc")));
         }},
        {"an emptied field", true, QString(), [&](const QString& Stored) { EXPECT_EQ(Stored, QString()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Edit)
            Type(P()->txtPassword, c.Text);
        else
            P()->txtPassword->setFocus();
        Leave(P()->txtPassword);
        c.Check(S()->GetPasswordHash());
        // Leaving again without typing changes nothing.
        const QString now = S()->GetPasswordHash();
        Leave(P()->txtPassword);
        EXPECT_EQ(S()->GetPasswordHash(), now);
    }

    // Without a password the saved file opens without a prompt.
    const QByteArray bytes = SaveBytes(*Doc());
    mRuns = 0;
    LoadBytes(*Doc(), bytes);
    EXPECT_EQ(mRuns, 0);
    EXPECT_EQ(Doc()->GetPageCount(), 2);
}

TEST_F(PNDSettingsFixture, ColourShapesGoThroughTheSharedColourDialog) {
    Open(SaveBytes(*MakePND()));
    // Without the shared dialog a click does nothing.
    P()->ShapeTextColour->clicked();
    EXPECT_EQ(mRuns, 0);

    QColorDialog colours;
    // The shared pointer is set to a local dialog, and TearDown sets it back to null.
    ColorDialog = &colours;
    QColor offered;
    // Records the colour each dialog opens with and answers with one fixed colour, so every shape
    // must end with chosen.
    mAnswer = [&](QDialog& Dialog) {
        auto* d = qobject_cast<QColorDialog*>(&Dialog);
        if (!d) return int(QDialog::Rejected);
        offered = d->currentColor();
        d->setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    };
    const TColor chosen = zdm::FromQColor(QColor(0x12, 0x34, 0x56));
    struct TCase {
        const char* Name;
        zdm::TColourSwatch* Shape;
        std::function<TColor()> Read;
    };
    const TCase cases[] = {
        {"text", P()->ShapeTextColour, [&] { return S()->GetTextColour(); }},
        {"header text", P()->ShapeHeaderTextColour, [&] { return S()->GetHeaderTextColour(); }},
        {"selected text", P()->ShapeSelectedTextColour, [&] { return S()->GetSelectedTextColour(); }},
        {"selected text background", P()->ShapeSelectedTextBackgroundColour,
         [&] { return S()->GetSelectedTextBackgroundColour(); }},
        {"background", P()->ShapeBackColour, [&] { return S()->GetBackgroundColour(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TColor before = c.Read();
        // This holds for every case up to the last. The background-colour case comes last because,
        // as checked after the loop, it switches the image off.
        ASSERT_TRUE(S()->GetEnableBackgroundImage() || c.Shape == P()->ShapeBackColour);
        c.Shape->clicked();
        EXPECT_EQ(offered, zdm::ToQColor(before)) << "the dialog starts with the shape's colour";
        EXPECT_EQ(c.Read(), chosen);
        EXPECT_EQ(c.Shape->Colour(), chosen);
    }
    EXPECT_FALSE(S()->GetEnableBackgroundImage()) << "a background colour switches the image off";
    EXPECT_TRUE(P()->optBackgroundColour->isChecked());
}

TEST_F(PNDSettingsFixture, FontDialogStoresFontAndSubsetsOnlyOnOK) {
    Open(SaveBytes(*MakePND()));
    TTouchPanelFont* font = S()->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(P()->txtFont->text(), font->GetName());
    const QFont before = font->GetFont();
    const uint16_t subsets = font->GetCharSubsets();
    QFont wanted = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A size unlike the current one: 19 if the size is 17, otherwise 17. An accepted dialog
    // therefore always changes the point size.
    wanted.setPointSize(before.pointSize() == 17 ? 19 : 17);

    // Cancel runs first, so the font is still the original when OK is tried.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        bool editorKept = false;
        mAnswer = [&](QDialog& Dialog) {
            auto* editor = qobject_cast<TfrmExtendedChars*>(&Dialog);
            if (!editor) return int(QDialog::Rejected);
            // Checks that the panel holds the editor while it runs; after the click it must have
            // released it.
            editorKept = P()->mExtendedChars == editor;
            EXPECT_EQ(editor->GetCharSubsets(), subsets);
            EXPECT_EQ(editor->GetFontDialog()->currentFont(), before);
            editor->GetFontDialog()->setCurrentFont(wanted);
            // Both the font and the subsets are changed inside the dialog, and only an accepted
            // dialog may store them.
            editor->SetCharSubsets(0x0005);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        };
        mRuns = 0;
        P()->btnFont->click();
        EXPECT_EQ(mRuns, 1);
        EXPECT_TRUE(editorKept);
        EXPECT_TRUE(P()->mExtendedChars.isNull()) << "released afterwards";
        if (ok) {
            EXPECT_EQ(font->GetFont().pointSize(), wanted.pointSize());
            EXPECT_EQ(font->GetCharSubsets(), 0x0005);
        } else {
            EXPECT_EQ(font->GetFont(), before);
            EXPECT_EQ(font->GetCharSubsets(), subsets);
        }
    }

    // Settings without a font: no dialog.
    S()->SetFont(nullptr);
    mRuns = 0;
    P()->btnFont->click();
    EXPECT_EQ(mRuns, 0);
}

class OutsideFaultsWindow : public PNDSettingsFixture {};

// The settings' font button runs the one font dialog with its colour row:
// it starts with the keypad's text colour, and a chosen colour other than
// black becomes the text colour. Screenshot of the dialog.
TEST_F(OutsideFaultsWindow, DisplayKeypadFontDialogTakesTheTextColour) {
    Open(SaveBytes(*MakePND()));
    ASSERT_NE(S()->GetFont(), nullptr);
    QColorDialog colours;
    ColorDialog = &colours;
    const TColor before = S()->GetTextColour();
    const struct {
        QColor chosen;
        TColor expected;
    } rows[] = {{QColor(0x10, 0x20, 0x30), 0x302010}, {QColor(0, 0, 0), 0x302010}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chosen.name().toStdString());
        // -1 marks that the font editor was never reached.
        TColor offered = -1;
        mAnswer = [&](QDialog& Dialog) {
            // The editor's colour button opens the picker through the same runner, so one answer
            // serves both dialogs.
            if (auto* picker = qobject_cast<QColorDialog*>(&Dialog)) {
                picker->setCurrentColor(row.chosen);
                return int(QDialog::Accepted);
            }
            auto* editor = qobject_cast<TfrmExtendedChars*>(&Dialog);
            if (!editor) return int(QDialog::Rejected);
            EXPECT_TRUE(editor->TakesFontColour());
            offered = editor->GetFontColour();
            // The colour button runs while the editor is open, so the picker's answer comes nested
            // inside this call.
            editor->btnFontColourClick();
            editor->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/pnd-font-dialog-colour.png"));
            return int(QDialog::Accepted);
        };
        // Read in each row, so the second row checks that the dialog starts with the first row's
        // result.
        const TColor current = S()->GetTextColour();
        P()->btnFont->click();
        EXPECT_EQ(offered, current) << "the dialog starts with the text colour";
        EXPECT_EQ(S()->GetTextColour(), row.expected);
    }
    // The starting text colour differs from the first row's value, so the first row cannot pass
    // without a change.
    EXPECT_NE(before, 0x302010);
}

// A new display-keypad configuration (a Clear, as File > New makes it) opens
// on its home page "Home" with the page's tree of items and keys, as the
// touch-panel designers do; it is still empty and has nothing to undo.
// Pages added with the "New Page" button, the tree's Add menu and a zone
// selection get names "Page N" that no page has (shown in the list and the
// page designer's caption); one Undo takes a new page back, name and all.
// Screenshot of the new configuration.
TEST_F(OutsideFaultsWindow, NewDisplayKeypadShowsItsHomePageAndNewPagesHaveNames) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    w->activateWindow();
    // The window is activated and awaited, because ending the name edit later sends Escape to the
    // focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Doc()->Clear();
    const auto pageNames = [&] {
        QStringList names;
        for (int i = 0; i < Doc()->GetPageCount(); ++i) names << Doc()->GetPage(i)->GetName();
        return names;
    };
    TTouchPanelPageBase* home = Doc()->GetHomePage();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(pageNames(), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(w->GetSelectedObject(), home);
    EXPECT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::PageDesigner);
    EXPECT_TRUE(w->PanelPageProperties->isVisible());
    EXPECT_EQ(w->PageHeaderCaption(), QStringLiteral("Page Designer - Home"));
    EXPECT_EQ(w->TreeViewPageItems->topLevelItemCount(), 6) << "the page's items, its four keys and its load";
    EXPECT_EQ(GroupCaptions(TfrmPNDDesigner::PagesGroup), QStringList{QStringLiteral("Home")});
    EXPECT_TRUE(w->optHomePage->isChecked());
    EXPECT_TRUE(Doc()->GetEmpty()) << "the home page is no content";
    EXPECT_FALSE(Doc()->NeedsSaving());
    MaintainUndo();
    EXPECT_FALSE(Undo->CanRevert());
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/outside-faults-new-pnd.png")));

    // The "New Page" button: the name shows in the list and the caption.
    const auto endEditing = [&] {
        if (!w->ListViewResources->Editing()) return;
        if (QWidget* editor = QApplication::focusWidget()) QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(testsupport::WaitFor([&] { return !w->ListViewResources->Editing(); }, 2000));
    };
    w->btnNewPage->click();
    auto* second = qobject_cast<TTouchPanelPageBase*>(w->GetSelectedObject());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), QStringLiteral("Page 2"));
    EXPECT_EQ(Entry(second)->text(), QStringLiteral("Page 2"));
    EXPECT_EQ(w->PageHeaderCaption(), QStringLiteral("Page Designer - Page 2"));
    endEditing();
    EXPECT_EQ(second->GetName(), QStringLiteral("Page 2"));
    MaintainUndo();
    // One Undo removes the page; Redo brings it back with its name.
    Undo->Revert();
    EXPECT_EQ(pageNames(), QStringList{QStringLiteral("Home")}) << "one Undo takes the page back";
    Redo->Revert();
    EXPECT_EQ(pageNames(), (QStringList{QStringLiteral("Home"), QStringLiteral("Page 2")}));
    MaintainUndo();

    // A name a page already has (in any case) is skipped.
    Doc()->GetPage(1)->SetName(QStringLiteral("page 3"));
    w->btnNewPage->click();
    endEditing();
    EXPECT_EQ(pageNames().last(), QStringLiteral("Page 4"));

    // The page tree's Add menu: "New Page" and "New Page & Zone Selection".
    for (const auto& [tag, expected] : {std::pair{-1, "Page 5"}, std::pair{1, "Page 6"}}) {
        SCOPED_TRACE(expected);
        w->SelectObject(home);
        w->TreeViewPageItems->setCurrentItem(w->TreeViewPageItems->topLevelItem(0));
        ASSERT_NE(w->TreeViewPageItems->SelectedPageNode(), nullptr);
        if (tag == -1)
            w->AddNewPageClick(tag);
        else
            w->AddZoneClick(tag);
        EXPECT_EQ(pageNames().last(), QString::fromLatin1(expected));
    }
    // No page is left with an empty name.
    EXPECT_FALSE(pageNames().contains(QString()));
}

// --- background ---------------------------------------------------------------------------------

TEST_F(PNDSettingsFixture, BackgroundImagesMustCoverTheDisplayAndLargerOnesAreFitted) {
    Open(SaveBytes(*MakePlainPND()));
    // Images one pixel short in either dimension are refused, an exact fit is taken as it is, and
    // double size goes through the adjust window.
    const int width = Doc()->GetLogicalDisplayWidth(), height = Doc()->GetLogicalDisplayHeight();
    const auto image = [&](int W, int H) {
        TTouchPanelImage* i = Doc()->AddNewImage();
        i->SetGraphic(SolidImage(W, H, qRgb(20, 90, 160)));
        return i;
    };
    TTouchPanelImage* narrow = image(width - 1, height + 10);
    TTouchPanelImage* low = image(width + 10, height - 1);
    TTouchPanelImage* exact = image(width, height);
    TTouchPanelImage* large = image(width * 2, height * 2);
    // Each is refused at drag-over, and dropping it anyway still leaves no background image.
    for (TTouchPanelImage* refused : {narrow, low}) {
        auto drag = DragOf(&mLibraryView, refused);
        EXPECT_FALSE(P()->ImgBackgroundDragOver(drag.get()));
        P()->ImgBackgroundDragDrop(drag.get());
        EXPECT_EQ(S()->GetBackgroundImage(), nullptr);
    }
    // A page is not an image, so it is refused as a background.
    auto pageDrag = DragOf(&mLibraryView, Doc()->GetPage(0));
    EXPECT_FALSE(P()->ImgBackgroundDragOver(pageDrag.get()));

    // A picture of the display's size is taken as it is.
    auto exactDrag = DragOf(&mLibraryView, exact);
    EXPECT_TRUE(P()->ImgBackgroundDragOver(exactDrag.get()));
    P()->ImgBackgroundDragDrop(exactDrag.get());
    // An exact fit opens no dialog.
    EXPECT_EQ(mRuns, 0);
    EXPECT_EQ(S()->GetBackgroundImage(), exact);
    EXPECT_TRUE(S()->GetEnableBackgroundImage());
    EXPECT_TRUE(P()->optBackgroundImage->isChecked());
    EXPECT_FALSE(P()->ImgBackground->pixmap().isNull());

    // The right-click menu hands the Edit actions to the background image.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), P()->ImgBackground->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(P()->ImgBackground, &menu);
    EXPECT_TRUE(w->PopupMenuEdit->isVisible());
    EXPECT_FALSE(w->mnuPopupEditAdd->menuAction()->isVisible());
    EXPECT_TRUE(w->CanProcessEditAction());
    w->PopupMenuEdit->close();
    w->SetEditPopupOnBackground(false);

    // A larger one goes through the adjust window: declined leaves all as it was.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        // The image is switched off each round, and either outcome switches it on again, even when
        // the adjustment is declined.
        S()->SetEnableBackgroundImage(false);
        mAnswer = [&](QDialog& Dialog) {
            return int(qobject_cast<TfrmAdjustBackground*>(&Dialog) && accept ? QDialog::Accepted : QDialog::Rejected);
        };
        mRuns = 0;
        auto drag = DragOf(&mLibraryView, large);
        ASSERT_TRUE(P()->ImgBackgroundDragOver(drag.get()));
        P()->ImgBackgroundDragDrop(drag.get());
        EXPECT_EQ(mRuns, 1);
        if (accept) {
            TTouchPanelImage* fitted = S()->GetBackgroundImage();
            ASSERT_NE(fitted, nullptr);
            EXPECT_NE(fitted, large);
            EXPECT_EQ(fitted->GetContainer(), Doc());
            EXPECT_EQ(fitted->GetWidth(), width);
            EXPECT_EQ(fitted->GetHeight(), height);
            EXPECT_EQ(large->GetWidth(), width * 2) << "the dropped picture stays as it is";
        } else {
            EXPECT_EQ(S()->GetBackgroundImage(), exact);
        }
        EXPECT_TRUE(S()->GetEnableBackgroundImage());
    }

    // The colour choice switches the image off, the image choice on again.
    P()->optBackgroundColour->click();
    EXPECT_FALSE(S()->GetEnableBackgroundImage());
    EXPECT_TRUE(P()->ShapeBackColour->isVisibleTo(P()));
    EXPECT_FALSE(P()->PanelBackgroundImage->isVisibleTo(P()));
    P()->optBackgroundImage->click();
    EXPECT_TRUE(S()->GetEnableBackgroundImage());
}

// --- source labels ------------------------------------------------------------------------------

TEST_F(PNDSettingsFixture, SourceLabelsAreEditedInTheValueColumnAndFillingChangesNothing) {
    auto pnd = MakePlainPND();
    LoadBytes(*Doc(), SaveBytes(*pnd));
    const int undoEntries = Undo->Count();
    // Both the undo count and the document's undo position are taken, so selecting the settings
    // and filling the table must record nothing and mark nothing as changed.
    const uint64_t position = UndoPosition(Doc());
    w->SelectObject(Doc()->GetSettings());
    EXPECT_EQ(Undo->Count(), undoEntries) << "filling records nothing";
    EXPECT_EQ(UndoPosition(Doc()), position);
    EXPECT_FALSE(Doc()->NeedsSaving());

    QTableWidget* table = P()->ctrlCommandNames;
    // 34 rows: rows 0 to 16 run from Source 1 to vxSrcMediaCmd, and rows 17 to 33 from vxOnSrc1Cmd
    // to vxOnSrcMediaCmd. The first column is a fixed key, and the second holds the editable
    // label.
    ASSERT_EQ(table->rowCount(), 34);
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Source 1"));
    EXPECT_EQ(table->item(16, 0)->text(), TavexFunctionName(vxSrcMediaCmd));
    EXPECT_EQ(table->item(17, 0)->text(), TavexFunctionName(vxOnSrc1Cmd));
    EXPECT_EQ(table->item(33, 0)->text(), TavexFunctionName(vxOnSrcMediaCmd));
    EXPECT_FALSE(table->item(2, 0)->flags() & Qt::ItemIsEditable) << "the key column is fixed";
    EXPECT_TRUE(table->item(2, 1)->flags() & Qt::ItemIsEditable);

    // Row 2 is Source 3, which is command 6. Setting its value cell writes the document's label at
    // once, while command 5 keeps its function name.
    ASSERT_EQ(table->item(2, 0)->text(), QStringLiteral("Source 3"));
    table->item(2, 1)->setText(QStringLiteral("DVD"));
    EXPECT_EQ(Doc()->GetTavexCommandName(6), QStringLiteral("DVD"));
    EXPECT_EQ(Doc()->GetTavexCommandName(5), TavexFunctionName(vxSrc2Cmd)) << "the others keep their names";
    EXPECT_TRUE(Doc()->NeedsSaving());
}

// --- action boxes --------------------------------------------------------------------------------

class PNDSettingsActions : public PNDSettingsFixture {
protected:
    // Opens MakePND's keypad and prepares two library commands that belong to no document: an IR
    // stream and an RS-232 command.
    void SetUp() override {
        PNDSettingsFixture::SetUp();
        Open(SaveBytes(*MakePND()));
        ir.SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
        ir.SetName(QStringLiteral("Play"));
        ir.SetCategory(QStringLiteral("DVD\r\nPlayer"));
        serial.SetData(QByteArray("PWR"));
    }
    // Box numbers are 1-based, so Box(1) is the first entry, and its tag is 0.
    TPNDActionBox* Box(int Number) const { return P()->mProgrammedActionPaintBoxes.at(Number - 1); }

    // Kept as fields so they outlive any clipboard entry or drag that refers to them during a
    // test.
    TIRStream ir;
    TRS232Command serial;
};

TEST_F(PNDSettingsActions, ThirtyTwoBoxesInTheScrollBoxWithAlternatingColours) {
    ASSERT_EQ(P()->mProgrammedActionPaintBoxes.size(), 32);
    for (int n = 1; n <= 32; ++n) {
        SCOPED_TRACE(n);
        // The tag is the action index, one below the caption number. The dim box has tag -1.
        EXPECT_EQ(Box(n)->Tag(), n - 1);
        EXPECT_EQ(Box(n)->Caption(), QString::number(n));
        EXPECT_TRUE(P()->ScrollBoxProgrammedActions->widget()->isAncestorOf(Box(n)));
        if (n > 1) {
            EXPECT_EQ(Box(n)->y(), Box(n - 1)->y() + Box(n - 1)->height()) << "one below the other";
        }
    }
    EXPECT_EQ(P()->PaintBoxDimAction->Tag(), -1);
    EXPECT_EQ(P()->PaintBoxDimAction->Caption(), QStringLiteral("Dim action"));

    // The top edge shows the box's own colour (the gradient darkens downwards).
    const auto top = [](TPNDActionBox* Box) {
        const QImage shot = Box->grab().toImage();
        return shot.pixelColor(shot.width() / 2, Box->contentsRect().top());
    };
    // Within one unit: the gradient is sampled at the pixel's centre.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1;
    };
    // Boxes 3 and 4 start from different colours, so neighbouring boxes alternate.
    EXPECT_TRUE(near(top(Box(3)), QColor(0xF8, 0xF8, 0xFF))) << top(Box(3)).name().toStdString();
    EXPECT_TRUE(near(top(Box(4)), QColor(0xFF, 0xFF, 0xF0))) << top(Box(4)).name().toStdString();
    // The bottom row of box 4 is darker than its top row.
    const QImage shot = Box(4)->grab().toImage();
    EXPECT_LT(shot.pixelColor(shot.width() / 2, Box(4)->contentsRect().bottom()).lightness(),
              top(Box(4)).lightness());
}

TEST_F(PNDSettingsActions, MenuEnablingFollowsTheBoxAndTheClipboard) {
    TTouchPanelStoredObject* macro = Doc()->GetMacro(0);
    // Clears the dim box and box 0 and puts a macro in box 1, so the cases cover empty and filled
    // boxes.
    w->SetAction(-1, nullptr);
    w->SetAction(0, nullptr);
    w->SetAction(1, macro);
    struct TCase {
        const char* Name;
        int Tag;
        TZDMObject* Clipboard;
        bool Filled;
        bool Paste;
    };
    // Cut, Copy and Clear follow whether the box holds an action. Paste follows the clipboard: a
    // page, a library command or a macro can be pasted, and an image cannot.
    const TCase cases[] = {
        {"empty box, empty clipboard", 0, nullptr, false, false},
        {"empty box, page on the clipboard", 0, Doc()->GetPage(1), false, true},
        {"filled box, image on the clipboard", 1, Doc()->GetImage(0), true, false},
        {"filled box, library command on the clipboard", 1, &ir, true, true},
        {"dim box, macro on the clipboard", -1, macro, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Clipboard)
            c.Clipboard->CopyToClipboard();
        else
            ReleaseClipboardObject();
        // The menu is prepared for the given box before each check.
        P()->PopupMenuActionPopup(P()->ActionBox(c.Tag));
        EXPECT_EQ(P()->mnuActionCut->isEnabled(), c.Filled);
        EXPECT_EQ(P()->mnuActionCopy->isEnabled(), c.Filled);
        EXPECT_EQ(P()->mnuActionClear->isEnabled(), c.Filled);
        EXPECT_EQ(P()->mnuActionPaste->isEnabled(), c.Paste);
        EXPECT_EQ(P()->mnuActionShowCommand->isVisible(), c.Tag >= 0) << "the dim action has no command";
    }
}

TEST_F(PNDSettingsActions, PastedLibraryCommandsBecomeDocumentCommandsAfterTheCheck) {
    // Records message boxes instead of showing them.
    platform::RecordingAnswerer boxes;
    ir.CopyToClipboard();
    P()->PopupMenuActionPopup(Box(1));
    P()->mnuActionPaste->trigger();
    // The pasted IR stream becomes a new wrapper in this document, named after the stream, and no
    // message is shown.
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(S()->GetProgrammedAction(0));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetContainer(), Doc());
    EXPECT_EQ(wrapper->GetName(), QStringLiteral("Play"));
    EXPECT_TRUE(boxes.Boxes().empty());

    // The RS-232 command gets one message box captioned "RS-232 Command", and box 2 stays empty.
    serial.CopyToClipboard();
    P()->PopupMenuActionPopup(Box(2));
    ASSERT_TRUE(P()->mnuActionPaste->isEnabled());
    P()->mnuActionPaste->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("RS-232 Command"));
    EXPECT_EQ(S()->GetProgrammedAction(1), nullptr);

    // A dropped library command takes the same way.
    auto drag = DragOf(&mLibraryView, &ir);
    ASSERT_TRUE(P()->PaintBoxActionDragOver(P()->PaintBoxDimAction, drag.get()));
    P()->PaintBoxActionDragDrop(P()->PaintBoxDimAction, drag.get());
    EXPECT_TRUE(qobject_cast<TTouchPanelCommandWrapper*>(S()->GetOnDimAction()));
}

TEST_F(PNDSettingsActions, DragCopyCutClearAndObjectsFromElsewhereAreTheDocumentsOwn) {
    TTouchPanelStoredObject* page = Doc()->GetPage(1);
    // A page dropped on box 5 becomes action 4.
    auto drag = DragOf(&mLibraryView, page);
    ASSERT_TRUE(P()->PaintBoxActionDragOver(Box(5), drag.get()));
    P()->PaintBoxActionDragDrop(Box(5), drag.get());
    EXPECT_EQ(w->GetAction(4), page);

    // Not onto the box it came from; objects that are no actions not at all.
    std::unique_ptr<QMimeData> own(P()->PaintBoxActionStartDrag(Box(5)));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(qobject_cast<TZDMDragObject*>(own.get())->ZDMObject(), page);
    EXPECT_FALSE(P()->PaintBoxActionDragOver(Box(5), own.get()));
    EXPECT_TRUE(P()->PaintBoxActionDragOver(Box(6), own.get()));
    EXPECT_EQ(P()->PaintBoxActionStartDrag(Box(6)), nullptr) << "an empty box starts no drag";
    // An image, the settings and a font are not accepted as actions.
    for (TZDMObject* refused : std::initializer_list<TZDMObject*>{Doc()->GetImage(0), S(), Doc()->GetFont(0)}) {
        auto d = DragOf(&mLibraryView, refused);
        EXPECT_FALSE(P()->PaintBoxActionDragOver(Box(6), d.get()));
    }

    // Copy, cut, clear.
    P()->PopupMenuActionPopup(Box(5));
    P()->mnuActionCopy->trigger();
    EXPECT_EQ(GetClipboardObject(), page);
    P()->mnuActionCut->trigger();
    EXPECT_EQ(w->GetAction(4), nullptr);
    EXPECT_EQ(GetClipboardObject(), page);
    // The page cut from box 5 is pasted into the dim box and then cleared from it.
    P()->PopupMenuActionPopup(P()->PaintBoxDimAction);
    P()->mnuActionPaste->trigger();
    EXPECT_EQ(S()->GetOnDimAction(), page);
    P()->mnuActionClear->trigger();
    EXPECT_EQ(S()->GetOnDimAction(), nullptr);

    // An object of another document is stored as a copy of this one's.
    auto other = MakePlainPND();
    TTouchPanelStoredObject* foreign = other->GetMacro(0);
    auto foreignDrag = DragOf(&mLibraryView, foreign);
    const int macros = Doc()->GetMacroCount();
    P()->PaintBoxActionDragDrop(Box(7), foreignDrag.get());
    ASSERT_NE(w->GetAction(6), nullptr);
    EXPECT_NE(w->GetAction(6), foreign);
    EXPECT_EQ(qobject_cast<TTouchPanelObject*>(w->GetAction(6))->GetContainer(), Doc());
    EXPECT_EQ(Doc()->GetMacroCount(), macros + 1);

    // SetAction ignores what is no stored object and out-of-range indexes.
    w->SetAction(2, &ir);
    EXPECT_EQ(w->GetAction(2), nullptr);
    w->SetAction(32, page);
    EXPECT_EQ(w->GetAction(32), nullptr);
    EXPECT_EQ(w->GetAction(-2), nullptr);
}

// The window opens as a child of the designer window, with action number index 4 for box 5. Its
// zone index equals the zone, 17, unlike the settings combo, which is shifted by one.
TEST_F(PNDSettingsActions, ShowCommandOpensTheActionCommandWindowOnTheBoxAndTheDefaultZone) {
    S()->SetDefaultZone(17);
    int action = -1, zone = -1;
    mAnswer = [&](QDialog& Dialog) {
        auto* window = qobject_cast<TfrmActionCommand*>(&Dialog);
        if (!window) return int(QDialog::Rejected);
        action = window->cmbActionNumber->currentIndex();
        zone = window->cmbZone->currentIndex();
        EXPECT_EQ(window->parentWidget(), w.get());
        return int(QDialog::Rejected);
    };
    P()->PopupMenuActionPopup(Box(5));
    P()->mnuActionShowCommand->trigger();
    EXPECT_EQ(mRuns, 1);
    EXPECT_EQ(action, 4);
    EXPECT_EQ(zone, 17);
}

// Quietly fills the dim action and boxes 1, 2 and 4 with a macro, a page, a wrapped IR command and
// a bus command, then refreshes the panel before saving a grab of the window.
TEST_F(PNDSettingsActions, ScreenshotForReview) {
    {
        TUndoSuspension quiet;
        w->SetAction(-1, Doc()->GetMacro(0));
        w->SetAction(0, Doc()->GetPage(1));
        w->SetAction(1, Doc()->AddCommandObject(&ir, false));
        w->SetAction(3, Doc()->GetPNDCommand(0));
    }
    w->UpdateSettingsPanel();
    w->resize(1100, 720);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/pnd-settings.png")));
}
