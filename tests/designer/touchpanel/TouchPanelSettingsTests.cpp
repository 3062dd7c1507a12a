// The touch-panel designer's settings panel and its font editing, offscreen:
// filling writes nothing; the number edits take any text (not a number: the
// default, else clamped) on Enter, on leaving and from their up-downs; the
// lists and the macro defaults; the 32 programmed-action boxes; the
// password placeholder through a save and a reload; the one font dialog.
#include "designer/macroeditor/ActionCommandForm.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "designer/touchpanel/TouchPanelSettingsRules.h"
#include "designer/seams/DesignerWindows.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/PanelSound.h"
#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "platform/ModalDialog.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using zdm::TfrmTouchPanel;

namespace {

// The designer on a document of the given class, its protected state at hand.
class TTestTouchPanel : public TfrmTouchPanel {
public:
    // mClass is set in the initializer list, so it already holds the class when Create runs in the
    // body.
    TTestTouchPanel(QWidget* Owner, TZDMObjectClass Class) : TfrmTouchPanel(Owner), mClass(Class) {
        Create();
    }
    // Empty overrides: no button-class entries and no applet classes, so the designer builds
    // without them.
    void BuildButtonClassMenu(QMenu*) override {}
    QList<TZDMObjectClass> GetAppletClasses() override { return {}; }
    // The settings class shown depends on this class; the fixture passes TPNC_2_8 by default, and
    // one test passes TPND.
    TZDMObjectClass GetKeypadDeviceClass() const override { return mClass; }
    using TfrmTouchPanel::mExtendedChars;
    using TfrmTouchPanel::mProgrammedActionPaintBoxes;

private:
    TZDMObjectClass mClass;
};

// Counts the Enter keys that reach a widget.
class TEnterCounter : public QObject {
public:
    // The filter is installed on the watched widget and sees the key presses that reach it.
    explicit TEnterCounter(QWidget* Watched) { Watched->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) ++Count;
        }
        // Returning false lets every event go on, so counting never changes what the widget does.
        return false;
    }
};

} // namespace

class TouchPanelSettingsFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The modal runner and the two static macro defaults are saved here because the tests
        // change them and TearDown puts them back; the setup-configuration hook is replaced with
        // one that does nothing.
        mOldRunner = platform::GetModalRunner();
        mRepeats = TTouchPanel::mDefaultMacroItemRepeats;
        mDelay = TTouchPanel::mDefaultMacroItemDelay;
        zdm::SetSetupConfigurationHook([](TTouchPanel*) {});
        MakeWindow(TPNC_2_8::StaticClass());
    }
    void TearDown() override {
        // The window is freed first, while the hooks it may still use are in place; restoring
        // happens afterwards.
        FreeWindow();
        zdm::SetSetupConfigurationHook({});
        platform::SetModalRunner(mOldRunner);
        TTouchPanel::mDefaultMacroItemRepeats = mRepeats;
        TTouchPanel::mDefaultMacroItemDelay = mDelay;
        PanelFixture::TearDown();
    }
    void MakeWindow(TZDMObjectClass Class) {
        // Any earlier window is freed first, so calling this again swaps the document class.
        FreeWindow();
        owner = std::make_unique<QWidget>();
        owner->resize(1000, 720);
        w = new TTestTouchPanel(owner.get(), Class);
        w->setGeometry(0, 0, 1000, 720);
        owner->show();
        owner->activateWindow();
        // The window must be active before the focus moves in the tests can work offscreen.
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get()));
        Doc()->Clear();
        // The update timer is stopped, so the designer only refreshes when the tests trigger it.
        w->TimerUpdate->stop();
    }
    void FreeWindow() {
        // The needs-saving flag is cleared before the window is destroyed; w is owned by owner as
        // its Qt child, so resetting owner deletes it and the raw pointer is then cleared.
        if (w) Doc()->SetNeedsSaving(false);
        owner.reset();
        w = nullptr;
    }
    TTouchPanel* Doc() const { return w->TouchPanel(); }
    // Null when the document's settings are not TPNCSettings.
    TPNCSettings* Settings() const { return qobject_cast<TPNCSettings*>(Doc()->GetSettings()); }
    void ShowSettings() {
        w->SelectObject(Doc()->GetSettings());
        ASSERT_TRUE(w->PanelTouchPanelSettings->isVisible());
    }
    // Replaces an edit's text as typing does.
    static void Type(QLineEdit* Edit, const QString& Text) {
        Edit->setFocus();
        // Selecting everything first makes the typed text replace the old text; an empty text is a
        // Backspace over the selection, since typing an empty string would send no keys.
        Edit->selectAll();
        if (Text.isEmpty())
            QTest::keyClick(Edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(Edit, Text);
    }
    // Moves the focus somewhere else in the window.
    void Leave() { w->ListViewResources->setFocus(); }
    // What the user's choice in a list emits.
    static void Choose(QComboBox* List, int Index) {
        // setCurrentIndex alone does not emit activated, which Qt sends only for the user's
        // choice, so the signal is emitted by hand.
        List->setCurrentIndex(Index);
        emit List->activated(Index);
    }
    // The password prompt answered with Text; prompts counted.
    void AnswerPassword(const QString& Text) {
        // Every dialog run is accepted and counted, not only password prompts; the line edit named
        // "Password" is filled only when the dialog has one.
        platform::SetModalRunner([this, Text](QDialog& Dialog) {
            ++Prompts;
            if (auto* edit = Dialog.findChild<QLineEdit*>(QStringLiteral("Password"))) edit->setText(Text);
            return int(QDialog::Accepted);
        });
    }

    std::unique_ptr<QWidget> owner;
    TTestTouchPanel* w = nullptr;
    int Prompts = 0;

private:
    platform::ModalRunner mOldRunner;
    int mRepeats = 0;
    int mDelay = 0;
};

class SettingsPanel : public TouchPanelSettingsFixture {};
class FontEdit : public TouchPanelSettingsFixture {};

// --- the headless rules ------------------------------------------------------------

TEST(SettingsPanelRules, TextsThatAreNoNumberGiveTheDefaultAndNumbersAreClampedToTheRange) {
    using zdm::DimSettingValue;
    struct TCase {
        const char* Text;
        zdm::TDimSetting Setting;
        int Expected;
    };
    // "12x" counts as no number and gives the default, " 45 " is trimmed to 45, and a number too
    // large for an int is clamped to the maximum.
    const TCase cases[] = {
        {"abc", zdm::BrightnessSetting, TKeypadSettings::GetDimLimits(2)},
        {"", zdm::DimBrightnessSetting, TKeypadSettings::GetDimLimits(5)},
        {"12x", zdm::DimTimeSetting, TKeypadSettings::GetDimLimits(8)},
        {"999", zdm::BrightnessSetting, TKeypadSettings::GetDimLimits(1)},
        {"1", zdm::BrightnessSetting, TKeypadSettings::GetDimLimits(0)},
        {"-5", zdm::DimBrightnessSetting, TKeypadSettings::GetDimLimits(3)},
        {"5", zdm::DimTimeSetting, TKeypadSettings::GetDimLimits(6)},
        {"99999999999999", zdm::DimTimeSetting, TKeypadSettings::GetDimLimits(7)},
        {" 45 ", zdm::DimTimeSetting, 45},
        {"60", zdm::BrightnessSetting, 60},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DimSettingValue(QString::fromLatin1(c.Text), c.Setting), c.Expected);
    }
    // The second argument is what a text that is no number gives back, including one too long for
    // an int.
    EXPECT_EQ(zdm::TypedInteger(QStringLiteral("x"), 0), 0);
    EXPECT_EQ(zdm::TypedInteger(QStringLiteral("7"), 0), 7);
    EXPECT_EQ(zdm::TypedInteger(QStringLiteral("99999999999"), 0), 0) << "too long for an int";
}

// --- filling ------------------------------------------------------------

TEST_F(SettingsPanel, FillingShowsTheSettingsAndWritesNothing) {
    TPNCSettings* settings = Settings();
    settings->SetBrightness(50);
    settings->SetDimBrightness(30);
    settings->SetDimTime(120);
    settings->SetRotation(2);
    settings->SetSerialDevice(1);
    settings->SetBusID(1);
    settings->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(QStringLiteral("secret")));
    TTouchPanel::mDefaultMacroItemRepeats = 3;
    TTouchPanel::mDefaultMacroItemDelay = 5;
    // The undo list is emptied and the save flag cleared, so any write made by filling would show
    // in the checks at the end.
    Undo->Empty();
    Doc()->SetNeedsSaving(false);
    const QString hash = settings->GetPasswordHash();

    ShowSettings();
    // The panel is filled a second and a third time, through both paths, before the checks.
    w->ShowTouchPanelSettings();
    w->RefreshFromModel(nullptr);
    EXPECT_EQ(w->txtBrightness->text(), QStringLiteral("50"));
    EXPECT_EQ(w->txtDimBrightness->text(), QStringLiteral("30"));
    EXPECT_EQ(w->txtDimTime->text(), QStringLiteral("120"));
    EXPECT_EQ(w->UpDownDimTime->value(), 120);
    EXPECT_EQ(w->cmbRotation->currentText(), QStringLiteral("180°"));
    EXPECT_EQ(w->cmbSerialDevice->currentText(), QStringLiteral("VX-Q9 Router"));
    EXPECT_EQ(w->cmbBusID->currentText(), QStringLiteral("1"));
    EXPECT_EQ(w->txtDefaultMacroItemRepeats->text(), QStringLiteral("3"));
    EXPECT_EQ(w->cmbDefaultMacroItemDelay->currentText(), QStringLiteral("200 ms"));
    EXPECT_EQ(w->txtPassword->text(), QStringLiteral("*****")) << "the placeholder of a stored hash";
    EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);

    // Passing through every edit without typing changes nothing either.
    for (QLineEdit* edit : {w->txtBrightness, w->txtDimBrightness, w->txtDimTime, w->txtPassword}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        Leave();
    }
    EXPECT_EQ(settings->GetPasswordHash(), hash);
    EXPECT_EQ(Undo->Count(), 0);
    EXPECT_FALSE(Doc()->NeedsSaving());
    testsupport::SaveScreenshot(w, QStringLiteral("SettingsPanel"));
}

// --- the number edits ------------------------------------------------------------

TEST_F(SettingsPanel, NumberEditsStoreTheirTextOnEnterOnLeavingAndFromTheirUpDowns) {
    ShowSettings();
    TPNCSettings* settings = Settings();
    // The counter watches the window, so an Enter that the edit lets through would be counted.
    TEnterCounter enters(w);
    enum THow { Enter, Exit };
    struct TCase {
        const char* Name;
        QLineEdit* Edit;
        const char* Text;
        THow How;
        int (TKeypadSettings::*Get)() const;
        int Expected;
    };
    const TCase cases[] = {
        {"brightness, not a number", w->txtBrightness, "abc", Enter, &TKeypadSettings::GetBrightness,
         TKeypadSettings::GetDimLimits(2)},
        {"brightness, a number", w->txtBrightness, "60", Exit, &TKeypadSettings::GetBrightness, 60},
        {"brightness, above the maximum", w->txtBrightness, "999", Enter, &TKeypadSettings::GetBrightness,
         TKeypadSettings::GetDimLimits(1)},
        {"dimmed, below the minimum", w->txtDimBrightness, "-7", Exit, &TKeypadSettings::GetDimBrightness,
         TKeypadSettings::GetDimLimits(3)},
        {"dimmed, not a number", w->txtDimBrightness, "x", Enter, &TKeypadSettings::GetDimBrightness,
         TKeypadSettings::GetDimLimits(5)},
        {"dim time, a number", w->txtDimTime, "45", Enter, &TKeypadSettings::GetDimTime, 45},
        {"dim time, below the minimum", w->txtDimTime, "3", Exit, &TKeypadSettings::GetDimTime,
         TKeypadSettings::GetDimLimits(6)},
    };
    settings->SetBrightness(40); // so that the default is a change
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Reset for each case, so each count covers one case only.
        enters.Count = 0;
        Type(c.Edit, QString::fromLatin1(c.Text));
        if (c.How == Enter)
            QTest::keyClick(c.Edit, Qt::Key_Return);
        else
            Leave();
        EXPECT_EQ((settings->*c.Get)(), c.Expected);
        // The edit is rewritten with the stored value, so "999" in the brightness edit shows the
        // maximum.
        EXPECT_EQ(c.Edit->text(), QString::number(c.Expected)) << "the edit shows what was stored";
        EXPECT_EQ(enters.Count, 0) << "the Enter does not reach the window";
    }

    // An up-down steps from the number in its edit, takes the focus there
    // and stores at once.
    Type(w->txtDimTime, QStringLiteral("50"));
    Leave();
    // The up-down steps from the edit's 50, stores 51, and moves the focus back to the edit.
    w->UpDownDimTime->stepBy(1);
    EXPECT_EQ(settings->GetDimTime(), 51);
    EXPECT_EQ(w->txtDimTime->text(), QStringLiteral("51"));
    EXPECT_TRUE(w->txtDimTime->hasFocus());
    Type(w->txtBrightness, QStringLiteral("70"));
    // The 70 is typed but not yet stored when the step runs; stepping down from it gives 69, so
    // the up-down reads the edit's text.
    w->UpDownBrightness->stepBy(-1);
    EXPECT_EQ(settings->GetBrightness(), 69);
}

TEST_F(SettingsPanel, ListsAndMacroDefaultsStoreTheUsersChoice) {
    ShowSettings();
    TPNCSettings* settings = Settings();
    // The bus list starts at "1", so index 6 is bus ID 7.
    Choose(w->cmbBusID, 6);
    EXPECT_EQ(settings->GetBusID(), 7) << "\"7\" is bus ID 7";
    Choose(w->cmbRotation, 3);
    EXPECT_EQ(settings->GetRotation(), TPNCSettings::Rotation270);
    Choose(w->cmbSerialDevice, 3);
    EXPECT_EQ(settings->GetSerialDevice(), TKeypadSettings::sdDisable);

    struct TCase {
        const char* Text;
        int Expected;
    };
    for (const TCase& c : {TCase{"7", 7}, TCase{"x", 0}, TCase{"12", 12}}) {
        SCOPED_TRACE(c.Text);
        // The repeats edit stores as it is typed, with no Enter and no leaving; a text that is no
        // number gives 0.
        Type(w->txtDefaultMacroItemRepeats, QString::fromLatin1(c.Text));
        EXPECT_EQ(TTouchPanel::mDefaultMacroItemRepeats, c.Expected);
    }
    // The step starts from the 12 stored last, giving 13.
    w->UpDownDefaultMacroItemRepeats->stepBy(1);
    EXPECT_EQ(TTouchPanel::mDefaultMacroItemRepeats, 13);
    EXPECT_EQ(w->txtDefaultMacroItemRepeats->text(), QStringLiteral("13"));
    Choose(w->cmbDefaultMacroItemDelay, w->cmbDefaultMacroItemDelay->findText(QStringLiteral("1 s")));
    EXPECT_EQ(TTouchPanel::mDefaultMacroItemDelay, 7);

    // A loaded bus ID 1 shows "1".
    TPNC_2_8 source;
    source.Init();
    // A freshly initialised panel is saved and loaded into the window's document, and its stored
    // bus ID is shown as "1".
    const QByteArray file = SaveBytes(source);
    LoadBytes(*Doc(), file);
    ShowSettings();
    EXPECT_EQ(w->cmbBusID->currentText(), QStringLiteral("1"));
}

TEST_F(SettingsPanel, SettingsOfAnotherClassAreShownUnchangedAndNotEdited) {
    // A TPND document's settings are keypad settings but not TPNCSettings, and the panel must
    // leave them as they are.
    MakeWindow(TPND::StaticClass());
    auto* settings = qobject_cast<TKeypadSettings*>(Doc()->GetSettings());
    ASSERT_TRUE(settings && !qobject_cast<TPNCSettings*>(settings));
    const int brightness = settings->GetBrightness();
    const int busID = settings->GetBusID();
    ShowSettings();
    Undo->Empty();
    Type(w->txtBrightness, QStringLiteral("55"));
    QTest::keyClick(w->txtBrightness, Qt::Key_Return);
    Choose(w->cmbBusID, 4);
    Type(w->txtPassword, QStringLiteral("abc"));
    Leave();
    EXPECT_EQ(settings->GetBrightness(), brightness);
    EXPECT_EQ(settings->GetBusID(), busID);
    EXPECT_TRUE(settings->GetPasswordHash().isEmpty());
    EXPECT_EQ(Undo->Count(), 0);
    // For this class, even box 32 gives no programmed-action index.
    EXPECT_EQ(w->GetProgrammedActionIndex(w->mProgrammedActionPaintBoxes[31]), -1);
}

// --- the programmed-action boxes ------------------------------------------------------------

TEST_F(SettingsPanel, ProgrammedActionBoxesAlternateInColourAndStandOneBelowTheOther) {
    ShowSettings();
    QWidget* first = w->mProgrammedActionPaintBoxes[0]->parentWidget();
    QWidget* last = w->mProgrammedActionPaintBoxes[31]->parentWidget();
    // The layout places the panels later, so the loop waits until the last panel has moved below
    // the top.
    ASSERT_TRUE(testsupport::WaitFor([&] { return last->y() > 0; }));
    for (int i = 1; i <= 32; ++i) {
        SCOPED_TRACE(i);
        QWidget* box = w->mProgrammedActionPaintBoxes[size_t(i - 1)];
        ASSERT_TRUE(box);
        QWidget* panel = box->parentWidget();
        EXPECT_EQ(box->property("Tag").toInt(), i - 1);
        EXPECT_EQ(panel->property("Caption").toString(), QString::number(i));
        // Odd numbers get 0xF8F8FF and even ones 0xFFFFF0, so box 1 has the first colour and box 2
        // the second.
        EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(i % 2 ? 0xF8F8FF : 0xFFFFF0));
        // Each panel is the first one moved down by its number less one heights: box 3 sits two
        // panel heights below box 1.
        EXPECT_EQ(panel->geometry(), first->geometry().translated(0, first->height() * (i - 1)));
        EXPECT_EQ(box->geometry(), panel->contentsRect()) << "the paint box fills its panel";
        EXPECT_EQ(panel->toolTip(), first->toolTip());
        EXPECT_EQ(w->GetProgrammedActionIndex(box), i - 1);
    }
    EXPECT_EQ(w->mProgrammedActionPaintBoxes[1]->parentWidget()->palette().color(QPalette::Window),
              QColor(0xFFFFF0));
    EXPECT_EQ(w->mProgrammedActionPaintBoxes[2]->parentWidget()->palette().color(QPalette::Window),
              QColor(0xF8F8FF));
    // Boxes other than the 32 programmed ones, and null, have no programmed-action index.
    EXPECT_EQ(w->GetProgrammedActionIndex(w->PaintBoxDimAction), -1);
    EXPECT_EQ(w->GetProgrammedActionIndex(nullptr), -1);
    struct TBox {
        QWidget* Box;
        const char* Caption;
        QRgb Colour;
    };
    for (const TBox& b : {TBox{w->PaintBoxDimAction, "Dim action", 0xF8F8FF},
                          TBox{w->PaintBoxUndimAction, "Undim action", 0xFFFFF0},
                          TBox{w->PaintBoxStandardSound, "Standard action sound", 0xFFF0E0}}) {
        SCOPED_TRACE(b.Caption);
        EXPECT_EQ(b.Box->parentWidget()->property("Caption").toString(), QString::fromLatin1(b.Caption));
        EXPECT_EQ(b.Box->parentWidget()->palette().color(QPalette::Window), QColor(b.Colour));
    }
}

TEST_F(SettingsPanel, TheBoxesAreActionBoxesShowingTheirSettingsWithHints) {
    using namespace zdm;
    TTouchPanelMacro* evening = Doc()->AddNewMacro();
    evening->SetName(QStringLiteral("Evening"));
    TTouchPanelSound* beep = Doc()->AddNewSound();
    beep->SetName(QStringLiteral("Beep"));
    Settings()->SetOnDimAction(evening);
    Settings()->SetStandardButtonSound(beep);
    Settings()->SetProgrammedAction(31, evening);
    ShowSettings();
    struct TCase {
        const char* Name;
        QWidget* Box;
        TActionBoxKind Kind;
        QRgb Colour;
        TTouchPanelStoredObject* Object;
    };
    // Each box's kind, colour and object must match its settings; box 32 holds the macro set as
    // programmed action 31.
    const TCase cases[] = {
        {"dim", w->PaintBoxDimAction, abDimAction, 0xF8F8FF, evening},
        {"undim", w->PaintBoxUndimAction, abUndimAction, 0xFFFFF0, nullptr},
        {"standard sound", w->PaintBoxStandardSound, abStandardSound, 0xFFF0E0, beep},
        {"box 2", w->mProgrammedActionPaintBoxes[1], abProgrammedAction, 0xFFFFF0, nullptr},
        {"box 3", w->mProgrammedActionPaintBoxes[2], abProgrammedAction, 0xF8F8FF, nullptr},
        {"box 32", w->mProgrammedActionPaintBoxes[31], abProgrammedAction, 0xFFFFF0, evening},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* box = qobject_cast<TActionBox*>(c.Box);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->Kind(), c.Kind);
        EXPECT_EQ(box->Colour(), QColor(c.Colour));
        EXPECT_EQ(box->Caption(), c.Box->parentWidget()->property("Caption").toString());
        EXPECT_EQ(w->GetActionBoxObject(box), c.Object);
    }
    EXPECT_EQ(w->GetProgrammedActionIndex(w->mProgrammedActionPaintBoxes[31]), 31);
    // The hint names the object after "|": the status tip.
    EXPECT_EQ(w->PaintBoxDimAction->toolTip(), QStringLiteral("Action executed when display is dimmed."));
    EXPECT_EQ(w->PaintBoxDimAction->statusTip(), QStringLiteral("Evening"));
    EXPECT_EQ(w->PaintBoxStandardSound->statusTip(), QStringLiteral("Beep"));
    EXPECT_EQ(w->PaintBoxUndimAction->statusTip(), QString());
    // No refresh is called here; the change to the settings alone must update the box's status
    // tip.
    Settings()->SetOnDimAction(nullptr);
    EXPECT_EQ(w->PaintBoxDimAction->statusTip(), QString()) << "the refresh renews the hints";
    // A filled box paints its object over the caption.
    const QImage filled = w->mProgrammedActionPaintBoxes[31]->grab().toImage();
    const QImage empty = w->mProgrammedActionPaintBoxes[29]->grab().toImage();
    EXPECT_EQ(filled.size(), empty.size());
    EXPECT_NE(filled, empty);
}

TEST_F(SettingsPanel, BoxMenuClearsDropsFillAndShowCommandNamesTheBox) {
    TTouchPanelSound* beep = Doc()->AddNewSound();
    Settings()->SetStandardButtonSound(beep);
    TTouchPanelMacro* lights = Doc()->AddNewMacro();
    lights->SetName(QStringLiteral("Lights"));
    ShowSettings();
    // Opens a box's context menu as a right click does.
    const auto openMenu = [&](QWidget* Box) {
        // The event is sent at (5, 5) inside the box, as a mouse right click would deliver it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(Box, &event);
        EXPECT_TRUE(w->PopupMenuAction->isVisible());
    };

    // "Clear" on the standard sound box removes the standard sound.
    openMenu(w->PaintBoxStandardSound);
    // The sound box's menu offers Play and hides Show Command.
    EXPECT_TRUE(w->mnuActionPlay->isVisible());
    EXPECT_FALSE(w->mnuActionShowCommand->isVisible());
    ASSERT_TRUE(w->mnuActionClear->isEnabled());
    w->mnuActionClear->trigger();
    w->PopupMenuAction->close();
    EXPECT_EQ(Settings()->GetStandardButtonSound(), nullptr);

    // A macro dropped on box 5 becomes programmed action 4.
    QWidget* box5 = w->mProgrammedActionPaintBoxes[4];
    TZDMDragObject drag(w->ListViewResources);
    drag.SetZDMObject(lights);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(box5, &enter);
    // The drop is sent only after the enter was accepted, because a refused enter would not be
    // followed by a drop.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box5, &drop);
    // The drop is handled through a queue, so the test waits up to 5000 ms until nothing is
    // pending.
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
    EXPECT_EQ(Settings()->GetProgrammedAction(4), lights);
    // Only box 5 is filled; every other programmed action stays empty.
    for (int i = 0; i < 32; ++i) {
        if (i == 4) continue;
        EXPECT_EQ(Settings()->GetProgrammedAction(i), nullptr) << i;
    }

    // "Show Command" opens the command of the box's programmed action.
    int shown = -1;
    // The runner records which action number the command form opened with, then closes it
    // rejected.
    platform::SetModalRunner([&](QDialog& Dialog) {
        if (auto* form = qobject_cast<TfrmActionCommand*>(&Dialog))
            shown = form->cmbActionNumber->currentIndex();
        return int(QDialog::Rejected);
    });
    openMenu(box5);
    ASSERT_TRUE(w->mnuActionShowCommand->isVisible());
    EXPECT_TRUE(w->mnuActionCut->isEnabled());
    w->mnuActionShowCommand->trigger();
    w->PopupMenuAction->close();
    EXPECT_EQ(shown, 4);
}

// --- the password ------------------------------------------------------------

TEST_F(SettingsPanel, ThePlaceholderKeepsTheHashATypedPasswordIsAskedForAndAnEmptiedEditRemovesIt) {
    // The macro shows after each reload whether the document was really loaded.
    Doc()->AddNewMacro()->SetName(QStringLiteral("Lights"));
    Settings()->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(QStringLiteral("old")));
    ShowSettings();
    const QString stored = Settings()->GetPasswordHash();
    ASSERT_EQ(w->txtPassword->text(), QStringLiteral("*****"));

    // Leaving the placeholder as it is, on Enter or by leaving, keeps the hash.
    w->txtPassword->setFocus();
    // Enter and then leaving on the placeholder must keep the stored hash.
    QTest::keyClick(w->txtPassword, Qt::Key_Return);
    Leave();
    EXPECT_EQ(Settings()->GetPasswordHash(), stored);

    // A typed password is stored as its hash, and a reload asks for it.
    TEnterCounter enters(w);
    Type(w->txtPassword, QStringLiteral("abc"));
    QTest::keyClick(w->txtPassword, Qt::Key_Return);
    EXPECT_EQ(enters.Count, 0);
    EXPECT_TRUE(
        TTouchPanelSettings::MatchesPasswordHash(QStringLiteral("abc"), Settings()->GetPasswordHash()));
    AnswerPassword(QStringLiteral("abc"));
    // The saved document now carries the new hash, so loading it prompts once; the answer "abc"
    // lets it open with its macro.
    LoadBytes(*Doc(), SaveBytes(*Doc()));
    EXPECT_EQ(Prompts, 1);
    EXPECT_EQ(Doc()->GetMacroCount(), 1) << "opened with the typed password";

    // Emptying the edit removes the password: the reload asks nothing.
    ShowSettings();
    // Backspace over the selected placeholder empties the edit, and leaving it removes the
    // password.
    Type(w->txtPassword, QString());
    Leave();
    EXPECT_TRUE(Settings()->GetPasswordHash().isEmpty());
    EXPECT_EQ(w->txtPassword->text(), QString());
    Prompts = 0;
    // With no hash stored, the reload runs no prompt and still loads the macro.
    LoadBytes(*Doc(), SaveBytes(*Doc()));
    EXPECT_EQ(Prompts, 0);
    EXPECT_EQ(Doc()->GetMacroCount(), 1);
}

// In the main window: a value typed but not yet taken over is taken over
// before any of the main window's actions runs.
TEST(SettingsPanelShell, TypedValuesAreTakenOverBeforeAnyActionOfTheMainWindow) {
    // The galleries and designers are registered before the shell starts, and they are
    // unregistered after the scope ends.
    zdm::RegisterShellGalleries([](zdm::TfrmMain*) { return std::make_unique<zdmtest::TNullGalleries>(); });
    zdm::RegisterTouchPanelDesigners();
    {
        zdmtest::ShellScope scope;
        std::unique_ptr<zdm::TfrmMain> main(zdmtest::StartMain());
        auto* w = qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
        ASSERT_TRUE(w);
        auto* settings = qobject_cast<TPNCSettings*>(w->TouchPanel()->GetSettings());
        w->SelectObject(settings);
        struct TCase {
            QLineEdit* Edit;
            const char* Text;
            std::function<bool()> TakenOver;
        };
        const TCase cases[] = {
            {w->txtBrightness, "60", [&] { return settings->GetBrightness() == 60; }},
            {w->txtDimTime, "45", [&] { return settings->GetDimTime() == 45; }},
            {w->txtPassword, "abc",
             [&] {
                 return TTouchPanelSettings::MatchesPasswordHash(QStringLiteral("abc"),
                                                                 settings->GetPasswordHash());
             }},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Text);
            c.Edit->setFocus();
            ASSERT_TRUE(testsupport::WaitFor([&] { return c.Edit->hasFocus(); }));
            c.Edit->selectAll();
            QTest::keyClicks(c.Edit, QString::fromLatin1(c.Text));
            // Typing alone stores nothing; the action list's execute must store the value first.
            EXPECT_FALSE(c.TakenOver()) << "not yet";
            main->ActionListExecute();
            EXPECT_TRUE(c.TakenOver());
        }
        // Cleared so that closing the main window at the end of the scope does not find unsaved
        // changes.
        w->TouchPanel()->SetNeedsSaving(false);
    }
    zdm::UnregisterDesignerWindowClass(TPNC_2_8::StaticClass());
    zdm::UnregisterDesignerWindowClass(TVX_620MV_GUI::StaticClass());
    zdm::RegisterShellGalleries({});
}

// --- fonts ------------------------------------------------------------

TEST_F(FontEdit, OkTakesTheChosenFontAndSubsetsAndCancelOrNoFontChangesNothing) {
    TTouchPanelFont* font = Doc()->AddNewFont();
    font->SetCharSubsets(0x0003);
    const QFont before = font->GetFont();
    struct TCase {
        const char* Name;
        bool Accept;
        uint16_t Subsets;
        uint16_t Expected;
    };
    // Cancel keeps the font's subsets 0x0003; OK takes the 0x4009 set in the dialog.
    const TCase cases[] = {{"cancel", false, 0x0100, 0x0003}, {"ok", true, 0x4009, 0x4009}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int runs = 0;
        // The runner checks the editor's set-up, picks 19 points and the case's subsets, then
        // accepts or rejects.
        platform::SetModalRunner([&](QDialog& Dialog) {
            ++runs;
            auto* editor = qobject_cast<TfrmExtendedChars*>(&Dialog);
            EXPECT_TRUE(editor);
            if (!editor) return int(QDialog::Rejected);
            EXPECT_EQ(w->mExtendedChars.data(), editor) << "the running editor is the window's";
            EXPECT_EQ(editor->parent(), w);
            QFontDialog* chooser = editor->GetFontDialog();
            EXPECT_EQ(chooser->parentWidget(), editor) << "the chooser sits inside the editor";
            EXPECT_TRUE(chooser->testOption(QFontDialog::DontUseNativeDialog));
            EXPECT_EQ(chooser->currentFont().family(), before.family());
            EXPECT_EQ(editor->GetCharSubsets(), 0x0003) << "preset to the font's subsets";
            QFont chosen = chooser->currentFont();
            chosen.setPointSize(19);
            chooser->setCurrentFont(chosen);
            editor->SetCharSubsets(c.Subsets);
            testsupport::SaveScreenshot(editor, QStringLiteral("FontEditDialog"));
            return int(c.Accept ? QDialog::Accepted : QDialog::Rejected);
        });
        EXPECT_EQ(w->EditFont(font), c.Accept);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(font->GetCharSubsets(), c.Expected);
        // Only an accepted dialog changes the font's size to 19.
        EXPECT_EQ(font->GetFont().pointSize() == 19, c.Accept);
        // The window's editor pointer is empty again after each run.
        EXPECT_FALSE(w->mExtendedChars) << "released afterwards";
    }
    int runs = 0;
    platform::SetModalRunner([&](QDialog&) {
        ++runs;
        return int(QDialog::Accepted);
    });
    // With no font given, no dialog runs and the result is false.
    EXPECT_FALSE(w->EditFont(nullptr));
    EXPECT_EQ(runs, 0);
}

TEST_F(FontEdit, FontListShowsTheFontsAndMakesANewOneOnlyFromItsLastEntry) {
    TTouchPanelFont* a = Doc()->AddNewFont();
    TTouchPanelFont* b = Doc()->AddNewFont();
    a->SetName(QStringLiteral("Small"));
    b->SetName(QStringLiteral("Large"));
    QComboBox list;
    w->FillFontList(&list, b);
    // The two fonts in document order, followed by "<New font>" as the last entry.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemText(0), QStringLiteral("Small"));
    EXPECT_EQ(list.itemText(2), QStringLiteral("<New font>"));
    EXPECT_EQ(list.currentIndex(), 1);
    bool isNew = true;
    // The list's current entry, b, is returned as an existing font, and isNew is cleared.
    EXPECT_EQ(w->FontListChoice(&list, isNew), b);
    EXPECT_FALSE(isNew);

    w->FillFontList(&list, nullptr);
    EXPECT_EQ(list.currentIndex(), -1) << "no font: nothing selected";
    // No entry selected chooses nothing and creates no font, as the count of 2 shows.
    EXPECT_EQ(w->FontListChoice(&list, isNew), nullptr);
    EXPECT_EQ(Doc()->GetFontCount(), 2);

    list.setCurrentIndex(2);
    // Only the last entry creates a font, which is appended to the document at index 2.
    TTouchPanelFont* made = w->FontListChoice(&list, isNew);
    EXPECT_TRUE(isNew);
    ASSERT_TRUE(made);
    EXPECT_EQ(Doc()->GetFontCount(), 3);
    EXPECT_EQ(Doc()->GetFont(2), made);

    // An entry whose font left the configuration chooses nothing.
    w->FillFontList(&list, a);
    // The entry for a stays selected after a is deleted from the document, yet choosing it returns
    // nothing and creates nothing.
    Doc()->DeleteChild(a);
    EXPECT_EQ(w->FontListChoice(&list, isNew), nullptr);
    EXPECT_FALSE(isNew);
}
