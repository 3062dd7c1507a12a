// The add-command assistant: the themed button it places for a command
// wrapper, its zone and overlay, the maker's own classes, the Shift repeat
// of the last finished choice and Cancel.
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/assistants/AddIRStreamFrm.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "tests/designer/assistants/ThemeAssistantFixture.h"

#include <QPushButton>
#include <QStackedWidget>

using namespace assisttest;
using zdm::TfrmAddIRStream;

namespace {

// Each test gets a new TfrmAddIRStream on top of the theme fixture; TearDown destroys the form
// before the fixture's own teardown runs.
class AddCommandAssistant : public ThemeAssistantFixture {
protected:
    void SetUp() override {
        ThemeAssistantFixture::SetUp();
        mForm = std::make_unique<TfrmAddIRStream>();
    }
    void TearDown() override {
        mForm.reset();
        ThemeAssistantFixture::TearDown();
    }
    // A wrapper of the panel around an IR code of the maker for Zone of Type,
    // named Name with the first class Class.
    TTouchPanelIRStream* ZoneCommand(const char* Name, int Zone, TTavexCommandType Type, const TButtonClass& Class) {
        // SetTavex makes this a maker code for Zone and Type with vxMuteCmd as the command, and
        // the wrapper takes its zone from it: the first test reads 5 back from the wrapper.
        TTavexIRStream stream;
        stream.SetTavex(Zone, vxMuteCmd, Type);
        stream.SetButtonClasses({Class});
        stream.SetName(QString::fromLatin1(Name));
        return mPanel->AddNewIRStream(&stream);
    }
    // Next, the button of Index chosen, then Finish.
    void FinishWithButton(int Index) {
        // Runs when the assistant is shown modally: it selects the gallery button at Index,
        // expects Next to be enabled, moves to the second page and finishes, and the dialog's
        // result becomes the modal return value.
        Answer([Index](QDialog& Dialog) {
            auto& form = dynamic_cast<TfrmAddIRStream&>(Dialog);
            form.cmbButtonSelect->setCurrentIndex(Index);
            EXPECT_TRUE(form.btnNext->isEnabled());
            form.btnNext->click();
            form.btnFinish->click();
            return Dialog.result();
        });
    }

    std::unique_ptr<TfrmAddIRStream> mForm;
};

// With a maker preamp code for zone 5, the assistant offers two buttons and starts on the first
// (Round). The placed button is bound to the wrapper, takes its zone and zone type from the
// command, and gets an alpha text overlay carrying the command's name.
TEST_F(AddCommandAssistant, IRCommandForPreampZoneFiveGivesAZonedBoundButtonWithOverlay) {
    TTouchPanelIRStream* wrapper = ZoneCommand("Zone 5 play", 5, PreampCommand, PlayClass);
    ASSERT_EQ(wrapper->GetZone(), 5);
    Answer([](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmAddIRStream&>(Dialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Add Command Assistant - Zone 5 play"));
        EXPECT_TRUE(form.cmbButtonSelect->isEnabled());
        EXPECT_EQ(form.cmbButtonSelect->count(), 2);
        EXPECT_EQ(form.cmbButtonSelect->currentIndex(), 0);
        testsupport::SaveScreenshot(&form, QStringLiteral("AddCommandAssistantPage1"));
        form.btnNext->click();
        EXPECT_EQ(form.Notebook->currentIndex(), 1);
        testsupport::SaveScreenshot(&form, QStringLiteral("AddCommandAssistantPage2"));
        form.btnFinish->click();
        return Dialog.result();
    });
    TTouchPanelButton* button = nullptr;
    ASSERT_TRUE(mForm->AddCommand(wrapper, mPage, mPanel.get(), button));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetPage(), mPage);
    EXPECT_EQ(button->GetName(), QStringLiteral("Round"));
    EXPECT_EQ(button->GetButtonClass(), PlayClass);
    EXPECT_EQ(button->GetZone(), 5);
    EXPECT_EQ(button->GetZoneType(), int(PreampZone));
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), wrapper);
    auto* overlay = qobject_cast<TTouchPanelTextImage*>(button->GetImageReference(ort_OverlayImage));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetName(), QStringLiteral("Zone 5 play"));
    EXPECT_EQ(overlay->GetText(), QStringLiteral("Zone 5 play"));
    EXPECT_EQ(overlay->GetTransparencyMode(), int(TTouchPanelImage::tmAlpha));
    EXPECT_TRUE(button->GetOverlayOffsetAuto());
    // The page had no background; the theme's came with the button, once.
    ASSERT_NE(mPage->GetBackground(), nullptr);
    EXPECT_EQ(mPage->GetBackground()->GetImage()->GetName(), QStringLiteral("Wood"));
    EXPECT_EQ(mPanel->GetThemeName(), QStringLiteral("Studio - Wood"));
    // Finishing on index 0 is what the form remembers as the previous button.
    EXPECT_EQ(mForm->mPreviousButton, 0);

    // A second add on the same page still leaves one static image on it, so the theme background
    // is not placed twice.
    TTouchPanelButton* second = nullptr;
    FinishWithButton(0);
    ASSERT_TRUE(mForm->AddCommand(wrapper, mPage, mPanel.get(), second));
    EXPECT_EQ(ItemsOf<TTouchPanelStaticImage>(mPage).size(), 1);
}

// For plain TIRStream codes, which are not the maker's, the button class alone decides whether the
// short press is bound: the transport class binds the wrapper and Vol Up does not. The zone stays
// at the gallery button's -1 in both cases.
TEST_F(AddCommandAssistant, CommandClassesDecideShortPressAndZone) {
    struct Case {
        const char* Name;
        TButtonClass Class;
        bool ShortPress;
    };
    const Case cases[] = {
        {"transport class", PlayClass, true},
        {"the maker's Vol Up", VolUpClass, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIRStream stream;
        stream.SetName(QString::fromLatin1(c.Name));
        stream.SetButtonClasses({c.Class});
        TTouchPanelIRStream* wrapper = mPanel->AddNewIRStream(&stream);
        FinishWithButton(1);
        TTouchPanelButton* button = nullptr;
        ASSERT_TRUE(mForm->AddCommand(wrapper, mPage, mPanel.get(), button));
        EXPECT_EQ(button->GetName(), QStringLiteral("Square"));
        EXPECT_EQ(button->GetButtonClass(), c.Class);
        EXPECT_EQ(button->GetObjectReference(ort_ShortPress) != nullptr, c.ShortPress);
        // An IR code that is not the maker's keeps the gallery button's zone.
        EXPECT_EQ(button->GetZone(), -1);
    }
}

// The text written over a made button: a button whose gallery gives its
// generated text a font and colour (overlay font, text colour) has its
// caption in them, the panel's theme font once chosen taking the font's
// place; other buttons keep the theme font in black.
TEST_F(AddCommandAssistant, CaptionsTakeTheStyleTheButtonGivesItsText) {
    TTouchPanelFont* themeFont = mPanel->GetThemeFont();
    ASSERT_NE(themeFont, nullptr);
    TTouchPanelFont* bold = mPanel->AddNewFont();
    QFont boldFont(QStringLiteral("DejaVu Sans"));
    boldFont.setPixelSize(16);
    boldFont.setBold(true);
    bold->SetFont(boldFont);
    // Any non-zero colour sets the styled button's text apart from the 0 (black) that the plain
    // button keeps.
    const TColor white = 0x00FAF0EB;
    auto* other = qobject_cast<TTouchPanelPage*>(mPanel->AddNewPage(nullptr, false));
    TTouchPanelButton* plain = other->AddNewButton(nullptr);
    TTouchPanelButton* styled = other->AddNewButton(nullptr);
    // Only styled gets an overlay font and a text colour; plain has neither, which makes it the
    // case that falls back to the theme font in black.
    styled->SetObjectReference(ort_OverlayFont, bold);
    styled->SetTextColour(white);
    TTouchPanelIRStream* wrapper = ZoneCommand("Lounge TV", 1, AmpCommand, PlayClass);
    // Two source buttons crossed with the theme font on and off give four rows. The font and
    // colour in each row are what both the overlay and CaptionStyle must report.
    const struct {
        const char* what;
        TTouchPanelButton* source;
        bool themeFont;
        QFont font;
        TColor colour;
    } rows[] = {
        {"plain button, theme font", plain, true, themeFont->GetFont(), 0},
        {"plain button, no theme font", plain, false, QFont(), 0},
        {"styled button, theme font", styled, true, themeFont->GetFont(), white},
        {"styled button, no theme font", styled, false, boldFont, white},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The theme font changes per row; with none set, the styled button's bold font is used,
        // and the plain button gets a default QFont.
        mPanel->SetThemeFont(row.themeFont ? themeFont : nullptr);
        TTouchPanelButton* made = zdm::AddThemedButton(mPage, mPanel.get(), nullptr, row.source, wrapper);
        ASSERT_NE(made, nullptr);
        auto* overlay = qobject_cast<TTouchPanelTextImage*>(made->GetImageReference(ort_OverlayImage));
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->GetText(), QStringLiteral("Lounge TV"));
        EXPECT_EQ(overlay->GetFont(), row.font);
        EXPECT_EQ(overlay->GetFontColour(), row.colour);
        const zdm::TCaptionStyle style = zdm::CaptionStyle(mPanel.get(), made);
        EXPECT_EQ(style.Font, row.font) << "the list previews the caption as it comes";
        EXPECT_EQ(style.Colour, row.colour);
    }
}

// The Shift repeat needs a finished choice to repeat, so the first Shift drop still runs the
// dialog once and stores index 1 as the previous button.
TEST_F(AddCommandAssistant, ShiftRepeatsTheLastFinishedChoiceWithoutTheDialog) {
    TTouchPanelIRStream* wrapper = ZoneCommand("Play", 2, AmpCommand, PlayClass);
    TTouchPanelButton* button = nullptr;
    {
        // The first drop of the run with Shift held shows the dialog anyway.
        zdm::TDropModifiersScope shift(Qt::ShiftModifier);
        FinishWithButton(1);
        ASSERT_TRUE(mForm->AddCommand(wrapper, mPage, mPanel.get(), button));
        EXPECT_EQ(mModalRuns, 1);
        EXPECT_EQ(mForm->mPreviousButton, 1);
    }
    {
        zdm::TDropModifiersScope shift(Qt::ShiftModifier);
        // This answer fails the test if any dialog is shown; the second Shift drop must place
        // Square bound to the wrapper with no modal run.
        Answer([](QDialog&) -> int {
            ADD_FAILURE() << "no dialog with Shift";
            return QDialog::Rejected;
        });
        // Reset so that only the modal runs of this drop are counted.
        mModalRuns = 0;
        ASSERT_TRUE(mForm->AddCommand(wrapper, mPage, mPanel.get(), button));
        EXPECT_EQ(mModalRuns, 0);
        EXPECT_EQ(button->GetName(), QStringLiteral("Square"));
        EXPECT_EQ(button->GetObjectReference(ort_ShortPress), wrapper);
    }
    {
        // Without Shift the dialog opens on the remembered button; Cancel keeps it and adds nothing.
        zdm::TDropModifiersScope none(Qt::NoModifier);
        // The item count is taken before the drop to show that Cancel adds nothing. The answer
        // moves the selection to 0 before cancelling, to show that a cancelled choice does not
        // replace mPreviousButton.
        const int items = mPage->GetItemCount();
        Answer([](QDialog& Dialog) {
            auto& form = dynamic_cast<TfrmAddIRStream&>(Dialog);
            EXPECT_EQ(form.cmbButtonSelect->currentIndex(), 1);
            form.cmbButtonSelect->setCurrentIndex(0);
            form.btnCancel1->click();
            return Dialog.result();
        });
        EXPECT_FALSE(mForm->AddCommand(wrapper, mPage, mPanel.get(), button));
        // AddCommand clears the out-parameter on failure, even though it still held the button
        // from the earlier drop.
        EXPECT_EQ(button, nullptr);
        EXPECT_EQ(mForm->mPreviousButton, 1);
        EXPECT_EQ(mPage->GetItemCount(), items);
    }
}

// Clearing the fixture's galleries leaves no theme to choose: AddCommand must return false without
// a modal run, show exactly that one box, and leave the panel's saved bytes unchanged.
TEST_F(AddCommandAssistant, NoThemeShowsTheBoxAndAddsNothing) {
    mGalleries.clear();
    TTouchPanelIRStream* wrapper = ZoneCommand("Play", 2, AmpCommand, PlayClass);
    const QByteArray before = SaveBytes(*mPanel);
    TTouchPanelButton* button = nullptr;
    EXPECT_FALSE(mForm->AddCommand(wrapper, mPage, mPanel.get(), button));
    EXPECT_EQ(button, nullptr);
    EXPECT_EQ(mModalRuns, 0);
    EXPECT_EQ(BoxTexts(), QStringList{"No suitable themes are available"});
    EXPECT_EQ(SaveBytes(*mPanel).toStdString(), before.toStdString());
}

// The innermost scope's modifiers win, and each scope puts back the value it replaced when it
// ends.
TEST_F(AddCommandAssistant, DropModifiersScopesNest) {
    {
        zdm::TDropModifiersScope outer(Qt::ShiftModifier);
        EXPECT_EQ(zdm::DropModifiers(), Qt::ShiftModifier);
        {
            zdm::TDropModifiersScope inner(Qt::ControlModifier);
            EXPECT_EQ(zdm::DropModifiers(), Qt::ControlModifier);
        }
        EXPECT_EQ(zdm::DropModifiers(), Qt::ShiftModifier);
    }
    // Offscreen nothing is held down.
    EXPECT_EQ(zdm::DropModifiers(), Qt::NoModifier);
}

} // namespace

// Goes through the shared form: RegisterThemeAssistants and CreateSharedForms must run first, so
// that a frmAddIRStream exists under owner before the free zdm::AddCommand is called with the
// drop's modifiers.
TEST_F(AddCommandAssistant, DesignerHookHoldsTheDropsShiftForTheSharedDialog) {
    zdm::RegisterThemeAssistants();
    QWidget owner;
    zdm::CreateSharedForms(&owner);
    ASSERT_NE(qobject_cast<TfrmAddIRStream*>(zdm::FindSharedForm(QStringLiteral("frmAddIRStream"))), nullptr);
    TTouchPanelIRStream* wrapper = ZoneCommand("Play", 2, AmpCommand, PlayClass);
    TTouchPanelButton* button = nullptr;
    FinishWithButton(1);
    // The first drop, with no modifier, runs the dialog once and records choice 1.
    ASSERT_TRUE(zdm::AddCommand(wrapper, mPage, mPanel.get(), button, Qt::NoModifier));
    EXPECT_EQ(mModalRuns, 1);
    // The drop's Shift, recorded with it, repeats the choice: no dialog.
    Answer([](QDialog&) -> int {
        ADD_FAILURE() << "no dialog with Shift";
        return QDialog::Rejected;
    });
    mModalRuns = 0;
    // button is reset so that the later non-null check shows this call set it.
    button = nullptr;
    ASSERT_TRUE(zdm::AddCommand(wrapper, mPage, mPanel.get(), button, Qt::ShiftModifier));
    EXPECT_EQ(mModalRuns, 0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName(), QStringLiteral("Square"));
}
