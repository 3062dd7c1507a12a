// The add-device assistant: which gallery groups it offers, what Finish
// places on the current page or on a new one, the access button, the
// remembered choices and the case without themes.
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/touchpanel/TouchPanelFrm.h"
#include "designer/assistants/AddDeviceFrm.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "tests/designer/assistants/ThemeAssistantFixture.h"
#include "tests/designer/DesignerTestHost.h"
#include "model/widgets/ZDMDrag.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QScopeGuard>
#include <QFontDialog>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

using namespace assisttest;
using zdm::TfrmAddDevice;

namespace {

// Fixture that adds, to the theme fixture, a model named Player with three commands and one
// assistant form. The form lives for the whole test, so tests set its options before a run and
// read its fields after AddCommandList returns.
class AddDeviceAssistant : public ThemeAssistantFixture {
protected:
    void SetUp() override {
        ThemeAssistantFixture::SetUp();
        // PreviousAccessButton is static and outlives each form, so it is set back to the first
        // entry; otherwise one test's chosen access button would carry into the next test's first
        // run.
        TfrmAddDevice::PreviousAccessButton = 0;
        mModel = std::make_unique<TModel>();
        mModel->SetName(QStringLiteral("Player"));
        // Play and Play again share PlayClass, so the gallery's Play button is carried by two
        // commands (the Counts of {2} below); mPlay is kept to check which of the two gets bound.
        mPlay = AddCommand(*mModel, "Play", PlayClass);
        mPlay2 = AddCommand(*mModel, "Play again", PlayClass);
        AddCommand(*mModel, "Menu", MenuClass);
        // One form serves every AddCommandList call in a test, which is how remembered options and
        // choices pass from run to run.
        mForm = std::make_unique<TfrmAddDevice>();
    }
    void TearDown() override {
        // The form is destroyed before the base teardown, the reverse of the order SetUp made them
        // in.
        mForm.reset();
        ThemeAssistantFixture::TearDown();
    }
    // The group named Name among the page's items.
    TTouchPanelPageItemGroup* PlacedGroup(TTouchPanelPage* Page) const {
        // Returns the page's group only when exactly one exists, so a nullptr result fails a test
        // both when no group was placed and when a second one was.
        const QList<TTouchPanelPageItemGroup*> groups = ItemsOf<TTouchPanelPageItemGroup>(Page);
        return groups.size() == 1 ? groups.first() : nullptr;
    }
    // Returns the first button of the group with that exact name, or nullptr when none has it.
    static TTouchPanelButton* Named(const TTouchPanelPageItemGroup* Group, const QString& Name) {
        for (TTouchPanelButton* button : zdm::AllButtons(Group))
            if (button->GetName() == Name) return button;
        return nullptr;
    }
    // Page 1 → "Next >" → (Page2 set-up) → Finish.
    void FinishWith(std::function<void(TfrmAddDevice&)> Page2 = {}) {
        // Answer's callback drives the dialog when AddCommandList shows it, and its return value
        // becomes the dialog's result; nothing runs until AddCommandList is called.
        Answer([Page2](QDialog& Dialog) {
            auto& form = dynamic_cast<TfrmAddDevice&>(Dialog);
            // Next is enabled only when page 1 lists a matching group; clicking a disabled Next
            // would not move on and the page check below would fail.
            EXPECT_TRUE(form.btnNext->isEnabled());
            form.btnNext->click();
            // Page2 runs only on notebook page 1, the placement page, so the options it sets are
            // the ones Finish reads.
            EXPECT_EQ(form.Notebook->currentIndex(), 1);
            if (Page2) Page2(form);
            form.btnFinish->click();
            // Finish closes the dialog, and result() hands back the outcome it set.
            return Dialog.result();
        });
    }

    // mPlay and mPlay2 point into this model, which owns them.
    std::unique_ptr<TModel> mModel;
    TCommandObject* mPlay = nullptr;
    TCommandObject* mPlay2 = nullptr;
    std::unique_ptr<TfrmAddDevice> mForm;
};

TEST_F(AddDeviceAssistant, OffersOnlyGroupsThatFitTheDisplayAndMatchACommand) {
    // MatchGroups filters the gallery's groups by the model's command classes and by the panel's
    // logical display size, and returns the kept groups with their counts and unbound buttons.
    const zdm::TGroupMatches matches = zdm::MatchGroups(zdm::GalleryGroups(mGallery.get()), mModel.get(),
                                                        mPanel->GetLogicalDisplayWidth(),
                                                        mPanel->GetLogicalDisplayHeight());
    // Of the Studio gallery's groups only Transport passes: Huge is taller than the display.
    ASSERT_EQ(matches.Groups.size(), 1);
    EXPECT_EQ(matches.Groups[0]->GetName(), QStringLiteral("Transport"));
    // Play is carried by two commands; Stop by none; Vol Up is one of the maker's classes.
    EXPECT_EQ(matches.Counts, QList<int>{2});
    // EmptyButtons holds the matched group's buttons that no command carries and that are not of a
    // maker's class.
    ASSERT_EQ(matches.EmptyButtons.size(), 1);
    EXPECT_EQ(matches.EmptyButtons[0]->GetName(), QStringLiteral("Stop"));

    // The dialog shows the one group selected, and Cancel changes nothing but the remembered theme.
    const QByteArray before = SaveBytes(*mPanel);
    Answer([](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmAddDevice&>(Dialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Add Device Assistant - Player"));
        EXPECT_EQ(form.txtOverlayText->text(), QStringLiteral("Player"));
        // The two themes are Studio - Wood and Studio - Stone, as the later tests select them.
        EXPECT_EQ(form.cmbTheme->count(), 2);
        EXPECT_EQ(form.ListMatchingGroups->count(), 1);
        EXPECT_EQ(form.ListMatchingGroups->selectedItems().size(), 1);
        EXPECT_TRUE(form.btnNext->isEnabled());
        // btnBackDummy is a Back button on page 1, where there is nowhere to go back to.
        EXPECT_FALSE(form.btnBackDummy->isEnabled());
        testsupport::SaveScreenshot(&form, QStringLiteral("AddDeviceAssistantPage1"));
        form.btnCancel1->click();
        return Dialog.result();
    });
    // Cancel makes AddCommandList return false; mModalRuns counts the dialogs actually shown.
    EXPECT_FALSE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
    EXPECT_EQ(mModalRuns, 1);
    // The theme picked in the dialog is stored on the panel even when the dialog is cancelled.
    EXPECT_EQ(mPanel->GetThemeName(), QStringLiteral("Studio - Wood"));
    // Setting the name back to Studio removes that one change, so the byte comparison shows that
    // nothing else on the panel moved.
    mPanel->SetThemeName(QStringLiteral("Studio"));
    EXPECT_EQ(SaveBytes(*mPanel).toStdString(), before.toStdString());
}

TEST_F(AddDeviceAssistant, EqualCountsKeepTheGalleryOrder) {
    // A separate gallery, so the order of its groups can be chosen freely; all four groups share
    // one face picture.
    TGallery gallery(Path(QStringLiteral("Order.gallery")));
    gallery.CheckLoaded();
    TTouchPanelImage* face = AddPicture(gallery, "Face", 60, 40, FaceColour, true);
    // One and Two each hold only Play, carried by two commands, so they tie.
    TTouchPanelPageItemGroup* one = AddGroup(gallery, "One", face, {{"Play", PlayClass, 0, 0}});
    TTouchPanelPageItemGroup* two = AddGroup(gallery, "Two", face, {{"Play", PlayClass, 0, 0}});
    // Three holds Play and Menu, so more of its buttons are carried than in One or Two, and it
    // leads in every case.
    TTouchPanelPageItemGroup* three =
        AddGroup(gallery, "Three", face, {{"Play", PlayClass, 0, 0}, {"Menu", MenuClass, 70, 0}});
    // None's only button, Stop, is carried by no command, so None is never offered.
    TTouchPanelPageItemGroup* none = AddGroup(gallery, "None", face, {{"Stop", StopClass, 0, 0}});
    struct Case {
        const char* Name;
        QList<TTouchPanelPageItemGroup*> Groups;
        QStringList Expected;
    };
    // Worked through: for {one, two, three, none}, Three leads, the tied One and Two keep the
    // order given, and None drops out; reversing the input reverses only the tie.
    const Case cases[] = {
        {"gallery order", {one, two, three, none}, {"Three", "One", "Two"}},
        {"reversed", {none, three, two, one}, {"Three", "Two", "One"}},
        {"only equals", {two, one}, {"Two", "One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The display size is passed directly here; 320 × 240 leaves room for every group in this
        // gallery.
        const zdm::TGroupMatches matches = zdm::MatchGroups(c.Groups, mModel.get(), 320, 240);
        QStringList names;
        for (TTouchPanelPageItemGroup* group : matches.Groups) names << group->GetName();
        EXPECT_EQ(names, c.Expected);
    }
    // Empties the local gallery before it is destroyed.
    gallery.Clear();
}

TEST_F(AddDeviceAssistant, RemoveUnusedButtonsLeavesStopOutOfThePreview) {
    // The preview: a 320-pixel square (the background) scaled by 0.4, the
    // 200 × 40 group centred on it: Stop's middle lands at (64, 64), Vol Up's at (92, 64).
    const auto isFace = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 80; };
    // Wood is the background's colour, face the buttons' colour; a pixel of the wood background at
    // Stop's place shows that Stop was not drawn.
    const auto isWood = [](QRgb c) { return qRed(c) > 120 && qBlue(c) < 80; };
    Answer([&](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmAddDevice&>(Dialog);
        EXPECT_TRUE(form.optRemoveUnusedButtons->isChecked());
        // The preview is kept on the list item under PreviewRole, so reading it again after the
        // option changes gives the redrawn image.
        QImage preview = form.ListMatchingGroups->item(0)->data(TfrmAddDevice::PreviewRole).value<QImage>();
        // 128 = 320 × 0.4, the scaled square background.
        EXPECT_EQ(preview.size(), QSize(128, 128));
        EXPECT_TRUE(isWood(preview.pixel(64, 64)));
        EXPECT_TRUE(isFace(preview.pixel(92, 64)));
        // Turning the option off redraws the preview with Stop in place, so its middle turns to
        // face colour.
        form.optRemoveUnusedButtons->click();
        preview = form.ListMatchingGroups->item(0)->data(TfrmAddDevice::PreviewRole).value<QImage>();
        EXPECT_TRUE(isFace(preview.pixel(64, 64)));
        EXPECT_TRUE(isFace(preview.pixel(92, 64)));
        // Clicked a second time so that the option is left checked, as it was found.
        form.optRemoveUnusedButtons->click();
        // Returning Rejected closes the dialog without placing anything.
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
    // The gallery's group itself leaves nothing out afterwards.
    EXPECT_TRUE(mGallery->Groups(0)->LeftOutOfDrawing().isEmpty());
}

TEST_F(AddDeviceAssistant, FinishOnTheCurrentPageBindsRemovesAndRegroups) {
    // The command sits in the list as a library command, or inside a wrapper of the panel.
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped command" : "library command");
        // A fresh panel per case, so the wrapper count and the page start out the same both times.
        std::unique_ptr<TPNC_2_8> panel = MakeThemePanel();
        auto* page = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
        TTouchPanelCommandWrapper* expected = nullptr;
        std::unique_ptr<TCommandObjectList> list;
        TCommandObjectList* commands = mModel.get();
        if (wrapped) {
            expected = panel->AddNewCommand(mPlay);
            // A reference list holding only the wrapper's command, so the assistant sees a command
            // the panel already wraps.
            list.reset(TCommandObjectList::CreateReferenceList(nullptr));
            list->AddCommandObject(expected->GetCommand());
            commands = list.get();
        }
        const int wrappersBefore = panel->GetCommandCount();
        FinishWith();
        ASSERT_TRUE(mForm->AddCommandList(commands, page, panel.get()));
        // mPage reports where the group went; with the current page chosen it is the page passed
        // in.
        EXPECT_EQ(mForm->mPage, page);
        TTouchPanelPageItemGroup* group = PlacedGroup(page);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(mForm->mGroup, group);
        // Stop is carried by no command and the remove option is checked by default, so it is
        // dropped; Vol Up stays as a maker's class.
        EXPECT_EQ(ButtonNames(group), (QStringList{"Play", "Vol Up"}));
        auto* shortPress = qobject_cast<TTouchPanelCommandWrapper*>(
            Named(group, QStringLiteral("Play"))->GetObjectReference(ort_ShortPress));
        ASSERT_NE(shortPress, nullptr);
        if (wrapped) {
            EXPECT_EQ(shortPress, expected);
            // No new wrapper: the panel's existing one is bound.
            EXPECT_EQ(panel->GetCommandCount(), wrappersBefore);
        } else {
            // The panel's wrapper of the first Play command.
            EXPECT_EQ(shortPress->GetCommand()->GetGUID(), mPlay->GetGUID());
            // Exactly one wrapper is added for the bound Play command.
            EXPECT_EQ(panel->GetCommandCount(), wrappersBefore + 1);
        }
        // Vol Up is left in the group but has no command to bind.
        EXPECT_EQ(Named(group, QStringLiteral("Vol Up"))->GetObjectReference(ort_ShortPress), nullptr);
        // The page had no background: the theme's came first.
        ASSERT_NE(page->GetBackground(), nullptr);
        EXPECT_EQ(page->GetBackground()->GetImage()->GetName(), QStringLiteral("Wood"));
    }
}

TEST_F(AddDeviceAssistant, KeepingUnusedButtonsLeavesThemUnbound) {
    FinishWith();
    // Set on the form before the run, so the dialog shows it unchecked and Finish keeps Stop;
    // checked again at the end for the rest of the test.
    mForm->optRemoveUnusedButtons->setChecked(false);
    ASSERT_TRUE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
    TTouchPanelPageItemGroup* group = PlacedGroup(mPage);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ButtonNames(group), (QStringList{"Play", "Stop", "Vol Up"}));
    // Stop is kept but has no command, so nothing is bound to its short press.
    EXPECT_EQ(Named(group, QStringLiteral("Stop"))->GetObjectReference(ort_ShortPress), nullptr);
    mForm->optRemoveUnusedButtons->setChecked(true);
}

TEST_F(AddDeviceAssistant, BuiltInZoneGroupSetsZonesAndUserModelLeavesThem) {
    struct Case {
        const char* Name;
        bool BuiltIn;
        TTavexCommandType Type;
        int Zone;
        int ZoneType;
    };
    const Case cases[] = {
        {"preamplifier zone 3", true, PreampCommand, 3, PreampZone},
        {"amplifier zone 7", true, AmpCommand, 7, AmpZone},
        {"user model", false, AmpCommand, -1, AmpZone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TPNC_2_8> panel = MakeThemePanel();
        auto* page = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
        std::unique_ptr<TCommandObjectList> commands;
        if (c.BuiltIn) {
            // A built-in command group for one zone and one zone type, in place of a user model.
            commands = std::make_unique<TTavexCommandGroup>(nullptr, c.Zone, c.Type);
        } else {
            commands = std::make_unique<TModel>();
            // The user model holds only a Vol Up command, so the two kinds of list give the same
            // single button to compare.
            AddCommand(*commands, "Vol Up", VolUpClass);
        }
        FinishWith();
        ASSERT_TRUE(mForm->AddCommandList(commands.get(), page, panel.get()));
        TTouchPanelPageItemGroup* group = PlacedGroup(page);
        ASSERT_NE(group, nullptr);
        // Play and Stop have no command and go; the maker's Vol Up stays.
        EXPECT_EQ(ButtonNames(group), QStringList{"Vol Up"});
        // Every zoned item in the group is checked; the user model's case expects them left at
        // zone -1 with the amplifier zone type.
        for (int i = 0; i < group->GetItemCount(); ++i)
            if (auto* zoned = qobject_cast<TTouchPanelZonedPageItem*>(group->GetItem(i))) {
                EXPECT_EQ(zoned->GetZone(), c.Zone);
                EXPECT_EQ(zoned->GetZoneType(), c.ZoneType);
            }
        // A built-in group leaves the maker's classes unbound; a user's command binds.
        EXPECT_EQ(Named(group, QStringLiteral("Vol Up"))->GetObjectReference(ort_ShortPress) != nullptr, !c.BuiltIn);
    }
}

TEST_F(AddDeviceAssistant, PageShowingTheThemeBackgroundGetsNoSecond) {
    // The page already shows the theme's own background, Images(0).
    zdm::AddBackground(mPage, mGallery->Images(0));
    const int staticImages = ItemsOf<TTouchPanelStaticImage>(mPage).size();
    FinishWith([](TfrmAddDevice& form) {
        // Replace is disabled because the background is already the theme's.
        EXPECT_FALSE(form.optReplaceBackground->isEnabled());
        // Checking the disabled option anyway shows that Finish does not add a second background
        // in this case.
        form.optReplaceBackground->setChecked(true);
    });
    ASSERT_TRUE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
    EXPECT_EQ(ItemsOf<TTouchPanelStaticImage>(mPage).size(), staticImages);
    // Unchecked again, as the option was found.
    mForm->optReplaceBackground->setChecked(false);
}

TEST_F(AddDeviceAssistant, ReplaceBackgroundSwapsAnotherBackgroundOnlyWhenAsked) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        std::unique_ptr<TPNC_2_8> panel = MakeThemePanel();
        auto* page = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
        // A background that is not the theme's, so Replace is enabled.
        zdm::AddBackground(page, mGallery->Images(1)); // Stone
        FinishWith([replace](TfrmAddDevice& form) {
            EXPECT_TRUE(form.optReplaceBackground->isEnabled());
            form.optReplaceBackground->setChecked(replace);
        });
        ASSERT_TRUE(mForm->AddCommandList(mModel.get(), page, panel.get()));
        EXPECT_EQ(page->GetBackground()->GetImage()->GetName(), replace ? QStringLiteral("Wood") : QStringLiteral("Stone"));
        // Either way exactly one static image remains: replacing swaps the picture rather than
        // adding one.
        EXPECT_EQ(ItemsOf<TTouchPanelStaticImage>(page).size(), 1);
    }
    mForm->optReplaceBackground->setChecked(false);
}

TEST_F(AddDeviceAssistant, NewPageWithAccessButtonAndOverlay) {
    const int pagesBefore = mPanel->GetPageCount();
    FinishWith([](TfrmAddDevice& form) {
        form.optNewPage->click();
        // A new page always gets the theme's background, so Replace has no meaning here.
        EXPECT_FALSE(form.optReplaceBackground->isEnabled());
        EXPECT_TRUE(form.optAddButtonToCurrPage->isEnabled());
        EXPECT_TRUE(form.cmbButtonSelect->isEnabled());
        EXPECT_TRUE(form.txtOverlayText->isEnabled());
        EXPECT_TRUE(form.btnSetFont->isEnabled());
        EXPECT_EQ(form.cmbButtonSelect->count(), 2);
        EXPECT_EQ(form.cmbButtonSelect->MeasureItem(1), 54); // Square: 50 + 4
        EXPECT_EQ(form.cmbButtonSelect->ItemHeight(), 50);
        // The selection handler is called after the index is set; it records the choice that
        // PreviousAccessButton later shows.
        form.cmbButtonSelect->setCurrentIndex(1);
        form.cmbButtonSelectSelect();
        form.txtOverlayText->setText(QStringLiteral("CD player"));
        testsupport::SaveScreenshot(&form, QStringLiteral("AddDeviceAssistantPage2"));
    });
    ASSERT_TRUE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
    ASSERT_EQ(mPanel->GetPageCount(), pagesBefore + 1);
    // With a new page, mPage reports the new page, not the one passed in.
    TTouchPanelPage* page = mForm->mPage;
    ASSERT_NE(page, mPage);
    // The new page takes the model's name.
    EXPECT_EQ(page->GetName(), QStringLiteral("Player"));
    ASSERT_NE(page->GetBackground(), nullptr);
    EXPECT_EQ(page->GetBackground()->GetImage()->GetName(), QStringLiteral("Wood"));
    EXPECT_EQ(ButtonNames(PlacedGroup(page)), (QStringList{"Play", "Vol Up"}));

    // The only button on the old page is the access button, from the second gallery entry, Square.
    const QList<TTouchPanelButton*> access = ItemsOf<TTouchPanelButton>(mPage);
    ASSERT_EQ(access.size(), 1);
    EXPECT_EQ(access[0]->GetName(), QStringLiteral("Square"));
    // Its short press opens the new page.
    EXPECT_EQ(access[0]->GetObjectReference(ort_ShortPress), page);
    auto* overlay = qobject_cast<TTouchPanelTextImage*>(access[0]->GetImageReference(ort_OverlayImage));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetText(), QStringLiteral("CD player"));
    // The overlay image is named after its text.
    EXPECT_EQ(overlay->GetName(), QStringLiteral("CD player"));
    EXPECT_EQ(overlay->GetTransparencyMode(), int(TTouchPanelImage::tmAlpha));
    EXPECT_EQ(overlay->GetFont(), zdm::ThemeQFont(mPanel.get()));
    EXPECT_EQ(overlay->GetFontColour(), TColor(0)) << "a gallery button without a caption style: black, as ever";
    EXPECT_GT(overlay->GetWidth(), 0);
    EXPECT_TRUE(access[0]->GetOverlayOffsetAuto());
    // The chosen access button's index is remembered for the next run.
    EXPECT_EQ(TfrmAddDevice::PreviousAccessButton, 1);
    // Back to the current-page option, as the form was found.
    mForm->optCurrentPage->setChecked(true);
}

// Runs in a row onto the same page: the group of the first, then two new
// pages whose access buttons land on that page. Each access button goes
// where it covers no button of the page (the gallery's buttons stand at the
// top left, where the first run's group is).
TEST_F(AddDeviceAssistant, AccessButtonsGoWhereTheyCoverNothingOnThePage) {
    // The first run places the Transport group, without Stop, at the top left: Play over 0–60 and
    // Vol Up over 140–200.
    FinishWith();
    ASSERT_TRUE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
    ASSERT_NE(PlacedGroup(mPage), nullptr);
    ASSERT_EQ(mForm->mPage, mPage);

    // Every item the page finds by the zoned item class, for the overlap checks and the outlines.
    const auto buttonsOf = [](const TTouchPanelPage* Page) {
        QList<TTouchPanelPageItem*> items;
        Page->GetAllItemsByClass(&TTouchPanelZonedPageItem::staticMetaObject, items);
        return items;
    };
    // Worked through: Square at 80 × 50 fits exactly into the 80-wide gap between Play and Vol Up
    // at x = 60; then that gap is filled, and Round at 60 × 40 goes to x = 200, right of Vol Up,
    // where 200 + 60 ≤ 320.
    const struct {
        const char* what;
        int button; // Round 60 × 40, Square 80 × 50
        QPoint expected;
    } runs[] = {
        {"Square between Play and Vol Up", 1, QPoint(60, 0)},
        {"Round right of Vol Up", 0, QPoint(200, 0)},
    };
    QList<TTouchPanelButton*> access;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        const int choice = run.button;
        FinishWith([choice](TfrmAddDevice& form) {
            form.optNewPage->click();
            form.cmbButtonSelect->setCurrentIndex(choice);
            form.cmbButtonSelectSelect();
        });
        ASSERT_TRUE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
        ASSERT_NE(mForm->mPage, mPage);
        const QList<TTouchPanelButton*> buttons = ItemsOf<TTouchPanelButton>(mPage);
        // Each run adds exactly one button to this page.
        ASSERT_EQ(buttons.size(), access.size() + 1);
        // The newest button is last in the page's items.
        TTouchPanelButton* added = buttons.last();
        EXPECT_EQ(added->GetObjectReference(ort_ShortPress), mForm->mPage);
        EXPECT_EQ(added->GetPosition(), run.expected);
        access << added;
        for (TTouchPanelPageItem* other : buttonsOf(mPage))
            if (other != added)
                EXPECT_FALSE(added->GetBounds().intersects(other->GetBounds()))
                    << other->GetName().toStdString() << " is covered";
        // The button also stays within the 320 × 240 display.
        EXPECT_TRUE(QRect(0, 0, 320, 240).contains(added->GetBounds()));
        // CreateOverlaps builds the overlap frames the designer would show, and ReleaseOverlaps
        // frees them afterwards.
        mPage->CreateOverlaps();
        EXPECT_TRUE(mPage->GetOverlaps().isEmpty()) << "nothing is framed as overlapping";
        mPage->ReleaseOverlaps();
    }
    // Back to the current-page option.
    mForm->optCurrentPage->setChecked(true);

    // The page as the designer paints it.
    QImage shot = PageAsDrawn(mPage, QSize(320, 240));
    {
        QPainter painter(&shot);
        // Each button's outline, so that buttons of one colour stand apart.
        painter.setPen(Qt::white);
        for (const TTouchPanelPageItem* item : buttonsOf(mPage))
            painter.drawRect(item->GetBounds().adjusted(0, 0, -1, -1));
    }
    testsupport::SavePictureScreenshot(shot, QStringLiteral("AddDeviceAccessButtonsOnTheirPage"));
}

// Groups added to a page that holds buttons already: each run's group goes
// where it covers none of them (the gallery's group stands at the top left,
// where the first run's group is); on a page without room, where it covers
// fewest.
TEST_F(AddDeviceAssistant, GroupsGoWhereTheyCoverNothingOnThePage) {
    // Transport without Stop: Play at the left, Vol Up 140 to the right, 200 × 40 in all.
    const QPoint expected[] = {QPoint(0, 0), QPoint(0, 40), QPoint(0, 80)};
    for (const QPoint& at : expected) {
        SCOPED_TRACE(QStringLiteral("run to (%1, %2)").arg(at.x()).arg(at.y()).toStdString());
        FinishWith();
        ASSERT_TRUE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
        ASSERT_NE(mForm->mGroup, nullptr);
        // The group's bounds, not only its position, so its size of 200 × 40 is checked too.
        EXPECT_EQ(mForm->mGroup->GetBounds(), QRect(at, QSize(200, 40)));
        // CoveredBy lists the page's items under the group; it must be empty.
        EXPECT_EQ(CoveredBy(mPage, mForm->mGroup), QStringList());
        mPage->CreateOverlaps();
        EXPECT_TRUE(mPage->GetOverlaps().isEmpty()) << "nothing is framed as overlapping";
        mPage->ReleaseOverlaps();
    }
    testsupport::SavePictureScreenshot(PageAsDrawn(mPage, QSize(320, 240)), QStringLiteral("AddDeviceGroupsOnTheirPage"));

    // A page without room for 200 × 40: the group covers one button, not the
    // two at the top left.
    std::unique_ptr<TPNC_2_8> panel = MakeThemePanel();
    auto* page = qobject_cast<TTouchPanelPage*>(panel->GetHomePage());
    {
        TUndoSuspension suspension;
        // Two buttons fill the top 100 rows, one fills rows 100–200, and a 20-wide button splits
        // the bottom 40 rows into two 150-wide parts, each too narrow for 200.
        for (const QRect& r : {QRect(0, 0, 100, 100), QRect(100, 0, 220, 100), QRect(0, 100, 320, 100),
                               QRect(150, 200, 20, 40)})
            page->AddNewButton(nullptr)->SetBounds(r);
    }
    FinishWith();
    ASSERT_TRUE(mForm->AddCommandList(mModel.get(), page, panel.get()));
    ASSERT_NE(mForm->mGroup, nullptr);
    // At (0, 0) the group would cover both top buttons; x = 100 is the first place, from the top
    // and then from the left, where it covers only the right-hand one.
    EXPECT_EQ(mForm->mGroup->GetPosition(), QPoint(100, 0));
    EXPECT_EQ(CoveredBy(page, mForm->mGroup).size(), 1);
}

// The free spot: from the top, then from the left, within the display; none
// when every place is covered or the item is larger than the display.
TEST_F(AddDeviceAssistant, FreeSpotsLieBesideTheButtonsAndWithinTheDisplay) {
    // Adds a button with the given bounds inside an undo suspension.
    const auto place = [this](int Left, int Top, int Width, int Height) {
        TUndoSuspension suspension;
        TTouchPanelButton* button = mPage->AddNewButton(nullptr);
        button->SetBounds(QRect(Left, Top, Width, Height));
        return button;
    };
    const QSize display(320, 240);
    QPoint spot;
    // The last argument receives the spot; the return value says whether one was found.
    ASSERT_TRUE(zdm::FindFreeSpot(mPage, QSize(60, 40), display, spot));
    EXPECT_EQ(spot, QPoint(0, 0)) << "an empty page";
    // A background picture covers the page but is no button: it does not count.
    zdm::AddBackground(mPage, mGallery->Images(0));
    ASSERT_TRUE(zdm::FindFreeSpot(mPage, QSize(60, 40), display, spot));
    EXPECT_EQ(spot, QPoint(0, 0));

    // A 300-wide button across the top leaves a gap only 20 wide at its right.
    TTouchPanelButton* wide = place(0, 0, 300, 40);
    ASSERT_TRUE(zdm::FindFreeSpot(mPage, QSize(60, 40), display, spot));
    // 60 does not fit into the 20-wide gap, so the search moves down to the first free row at y =
    // 40.
    EXPECT_EQ(spot, QPoint(0, 40)) << "below, since nothing fits to the right";
    ASSERT_TRUE(zdm::FindFreeSpot(mPage, QSize(20, 40), display, spot));
    EXPECT_EQ(spot, QPoint(300, 0)) << "to the right when it fits";
    // The optional last argument names an item the search leaves out, so the page counts as empty
    // again.
    EXPECT_TRUE(zdm::FindFreeSpot(mPage, QSize(60, 40), display, spot, wide));
    EXPECT_EQ(spot, QPoint(0, 0)) << "the ignored item covers nothing";

    // Fills rows 40–240, leaving only the 20 × 40 gap at the top right.
    place(0, 40, 320, 200);
    EXPECT_FALSE(zdm::FindFreeSpot(mPage, QSize(60, 40), display, spot)) << "the page is full";
    // 400 is wider than the 320-wide display, so no place can hold it.
    EXPECT_FALSE(zdm::FindFreeSpot(mPage, QSize(400, 40), display, spot)) << "larger than the display";
}

TEST_F(AddDeviceAssistant, ThemeChangeForgetsTheAccessButtonAndTheSameThemeRemembersIt) {
    // Run 1 chooses the second access button.
    Answer([](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmAddDevice&>(Dialog);
        // The dialog is rejected after choosing, yet the choice is still remembered.
        form.btnNext->click();
        form.cmbButtonSelect->setCurrentIndex(1);
        form.cmbButtonSelectSelect();
        return int(QDialog::Rejected);
    });
    mForm->AddCommandList(mModel.get(), mPage, mPanel.get());
    EXPECT_EQ(TfrmAddDevice::PreviousAccessButton, 1);
    // Run 2, same theme: the choice comes back; then another theme forgets it.
    Answer([](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmAddDevice&>(Dialog);
        EXPECT_EQ(form.cmbTheme->currentText(), QStringLiteral("Studio - Wood"));
        form.btnNext->click();
        // Same theme: page 2 opens on the remembered second entry.
        EXPECT_EQ(form.cmbButtonSelect->currentIndex(), 1);
        // Back to page 1, where the theme is chosen.
        form.btnBack->click();
        form.cmbTheme->setCurrentIndex(1);
        // A theme change forgets the access button at once, before page 2 is shown again.
        EXPECT_EQ(TfrmAddDevice::PreviousAccessButton, -1);
        form.btnNext->click();
        EXPECT_EQ(form.cmbButtonSelect->currentIndex(), 0);
        return int(QDialog::Rejected);
    });
    mForm->AddCommandList(mModel.get(), mPage, mPanel.get());
    // The rejected run still leaves its theme on the panel.
    EXPECT_EQ(mPanel->GetThemeName(), QStringLiteral("Studio - Stone"));
    // Run 3 opens on the remembered theme.
    Answer([](QDialog& Dialog) {
        EXPECT_EQ(dynamic_cast<TfrmAddDevice&>(Dialog).cmbTheme->currentText(), QStringLiteral("Studio - Stone"));
        return int(QDialog::Rejected);
    });
    mForm->AddCommandList(mModel.get(), mPage, mPanel.get());
    // Three runs and three dialogs: each call showed one.
    EXPECT_EQ(mModalRuns, 3);
}

TEST_F(AddDeviceAssistant, NoThemeShowsTheBoxAndChangesNothing) {
    // With no galleries there are no themes to offer.
    mGalleries.clear();
    const QByteArray before = SaveBytes(*mPanel);
    EXPECT_FALSE(mForm->AddCommandList(mModel.get(), mPage, mPanel.get()));
    // The assistant gives up before any dialog is shown.
    EXPECT_EQ(mModalRuns, 0);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("No suitable themes are available"));
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Themes"));
    EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Warning);
    // The panel is saved identically, so nothing changed.
    EXPECT_EQ(SaveBytes(*mPanel).toStdString(), before.toStdString());
}

TEST_F(AddDeviceAssistant, NoMatchingGroupKeepsNextDisabledAndSaysWhy) {
    // The Studio theme's groups: Transport (Play, Stop, Vol Up) and Huge (Play,
    // Menu; taller than the display).
    struct TCase {
        const char* Name;
        QList<std::pair<const char*, TButtonClass>> Commands;
        const char* Reason; // empty: a group matches and nothing is said
    };
    const TCase cases[] = {
        {"no commands", {}, "\"Device\" holds no commands, so no button group can be bound to it."},
        {"no classes",
         {{"Power on", TButtonClass()}},
         "No button group matches: the commands of \"Device\" have no button classes. Give them classes in the "
         "Commands tab (Edit > Class), or drop the commands one at a time."},
        {"classes no group has",
         {{"Eject", TButtonClass(TransportClassGroup, 10)}, {"Rewind", TButtonClass(TransportClassGroup, 4)}},
         "No button group of the theme \"Studio - Wood\" has a button of the classes of \"Device\" (Transport / "
         "Eject, Transport / Rewind). Choose another theme, or drop the commands one at a time."},
        {"only a group larger than the display",
         {{"Menu", MenuClass}},
         "The button groups of the theme \"Studio - Wood\" that match \"Device\" (Cursor / Menu) are larger than "
         "the display (320 x 240). Choose another theme."},
        {"a group matches", {{"Play", PlayClass}}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TModel device;
        device.SetName(QStringLiteral("Device"));
        for (const auto& [name, cls] : c.Commands) {
            TCommandObject* command = AddCommand(device, name, cls);
            // A command given the empty class has its class list cleared, so it carries no class
            // at all.
            if (cls.IsNone()) command->SetButtonClasses({});
        }
        Answer([&](QDialog& Dialog) {
            auto& form = dynamic_cast<TfrmAddDevice&>(Dialog);
            // An empty reason marks the case where a group matches.
            const bool matches = QByteArray(c.Reason).isEmpty();
            EXPECT_EQ(form.ListMatchingGroups->count() > 0, matches);
            EXPECT_EQ(form.btnNext->isEnabled(), matches);
            // isVisibleTo asks whether the label would show within the form, regardless of whether
            // the form itself is on screen.
            EXPECT_EQ(form.lblNoMatchingGroups->isVisibleTo(&form), !matches);
            if (!matches) EXPECT_EQ(form.lblNoMatchingGroups->text().toStdString(), c.Reason);
            if (QByteArray(c.Name) == "classes no group has")
                testsupport::SaveScreenshot(&form, QStringLiteral("AddDeviceAssistantNoMatchingGroup"));
            return int(QDialog::Rejected);
        });
        // Every case is rejected, so no case adds anything.
        EXPECT_FALSE(mForm->AddCommandList(&device, mPage, mPanel.get()));
    }
}

TEST_F(AddDeviceAssistant, SetFontMakesTheChosenFontTheThemeFont) {
    QFont chosen(QStringLiteral("Sans"), 23);
    // The modal runner receives the font dialog that btnSetFontClick opens.
    platform::SetModalRunner([&](QDialog& Dialog) {
        auto* dialog = dynamic_cast<QFontDialog*>(&Dialog);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return int(QDialog::Rejected);
        // The dialog is asked not to be the native one.
        EXPECT_TRUE(dialog->testOption(QFontDialog::DontUseNativeDialog));
        // It opens on the theme font's family.
        EXPECT_EQ(dialog->currentFont().family(), zdm::ThemeQFont(mPanel.get()).family());
        dialog->setCurrentFont(chosen);
        // Read back from the dialog, so the comparison uses the font as the dialog settled it.
        chosen = dialog->currentFont();
        return int(QDialog::Accepted);
    });
    // btnSetFontClick works on mTouchPanel, which is normally set during a run; it is set here by
    // hand and cleared at the end.
    mForm->mTouchPanel = mPanel.get();
    const int fonts = mPanel->GetFontCount();
    mForm->btnSetFontClick();
    ASSERT_NE(mPanel->GetThemeFont(), nullptr);
    EXPECT_EQ(mPanel->GetThemeFont()->GetFont(), chosen);
    // The chosen font is added to the panel once.
    EXPECT_EQ(mPanel->GetFontCount(), fonts + 1);
    // The same font again is the panel's font already: no second one.
    mForm->btnSetFontClick();
    EXPECT_EQ(mPanel->GetFontCount(), fonts + 1);
    mForm->mTouchPanel = nullptr;
}

// AddDeviceEnabling turns the page-2 state into the enabled flags, with no dialog involved.
TEST(AddDeviceAssistantRules, PageTwoEnabling) {
    struct Case {
        const char* Name;
        zdm::TAddDevicePageState State;
        bool Replace, AddButton, Select, Overlay, Text;
    };
    // As the case names read, the five state flags are: current page, a background, the theme's
    // background, an access button and an overlay.
    const Case cases[] = {
        {"current page, other background", {true, true, false, true, true}, true, false, false, false, false},
        {"current page, theme background", {true, true, true, true, true}, false, false, false, false, false},
        {"current page, no background", {true, false, false, true, true}, false, false, false, false, false},
        {"new page, button, overlay", {false, true, false, true, true}, false, true, true, true, true},
        {"new page, button, no overlay", {false, true, false, true, false}, false, true, true, true, false},
        {"new page, no button", {false, true, false, false, true}, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const zdm::TAddDeviceEnabling e = zdm::AddDeviceEnabling(c.State);
        EXPECT_EQ(e.ReplaceBackground, c.Replace);
        EXPECT_EQ(e.AddButton, c.AddButton);
        EXPECT_EQ(e.ButtonSelect, c.Select);
        // SetOverlay follows ButtonSelect and SetFont follows OverlayText, so they are checked
        // against the same columns.
        EXPECT_EQ(e.SetOverlay, c.Select);
        EXPECT_EQ(e.OverlayText, c.Text);
        EXPECT_EQ(e.SetFont, c.Text);
    }
}

} // namespace

TEST_F(AddDeviceAssistant, DesignerHookRunsTheSharedDialogAndHandsBackItsPageAndGroup) {
    // Registers the assistants with the designer; the shared form looked up below is found only
    // after CreateSharedForms.
    zdm::RegisterThemeAssistants();
    QWidget owner;
    zdm::CreateSharedForms(&owner);
    ASSERT_NE(qobject_cast<TfrmAddDevice*>(zdm::FindSharedForm(QStringLiteral("frmAddDevice"))), nullptr);
    FinishWith();
    zdm::TAddCommandListResult result;
    // The designer's entry point runs the shared form and copies its page and group into result.
    ASSERT_TRUE(zdm::AddCommandList(mModel.get(), mPage, mPanel.get(), result));
    EXPECT_EQ(result.Page, mPage);
    ASSERT_NE(result.Group, nullptr);
    EXPECT_EQ(result.Group, PlacedGroup(mPage));
}

// --- on the page designer ----------------------------------------------------------------------------

namespace {

// A touch panel window with the overrides it needs and nothing more: no button-class menu, no
// applets and a fixed keypad device class.
class TAddDeviceTestWindow : public zdm::TfrmTouchPanel {
public:
    explicit TAddDeviceTestWindow(QWidget* Owner) : TfrmTouchPanel(Owner) { Create(); }
    void BuildButtonClassMenu(QMenu*) override {}
    QList<TZDMObjectClass> GetAppletClasses() override { return {}; }
    TZDMObjectClass GetKeypadDeviceClass() const override { return TPNC_2_8::StaticClass(); }
};

// Drags Object over the page box and drops it there, as the window system
// delivers a drop; waits for the drop's queued effect.
bool DropOnPage(zdm::TfrmTouchPanel& Window, TZDMObject* Object, QPoint At) {
    // Drag data carrying the object, sourced from the window's resource list.
    TZDMDragObject data(Window.ListViewResources);
    data.SetZDMObject(Object);
    QDragEnterEvent enter(At, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.PageBox, &enter);
    QDragMoveEvent move(At, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // A Qt event starts out accepted, so it is ignored first; isAccepted then shows only what the
    // page box decided.
    move.ignore();
    QApplication::sendEvent(Window.PageBox, &move);
    // A page box that refuses the move would also refuse the drop.
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(At), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(Window.PageBox, &drop);
    // The drop's work is queued; the wait allows up to 5000 ms for the queue to empty.
    return drop.isAccepted() && testsupport::WaitFor([&] { return Window.QueuedDrop()->Pending() == 0; }, 5000);
}

} // namespace

// A model dropped on the page shown runs the assistant, whose group goes to
// that page. The page designer shows every item where the document places
// it at once: the second group beside the first, not over it at the
// gallery's top left until the page is shown again.
TEST_F(AddDeviceAssistant, PageDesignerShowsEachAddedGroupWhereTheDocumentPlacesItAtOnce) {
    // A function-local static, so the assistants are registered only once per process even if the
    // test runs again.
    static const bool registered = [] {
        zdm::RegisterThemeAssistants();
        return true;
    }();
    (void)registered;
    // A configuration hook that does nothing, restored by the scope guard when the test ends.
    zdm::SetSetupConfigurationHook([](TTouchPanel*) {});
    const auto unhook = qScopeGuard([] { zdm::SetSetupConfigurationHook({}); });
    TDesignerTestHost host;
    host.resize(1000, 760);
    zdm::CreateSharedForms(&host);
    // The window is a child of host, which owns it.
    auto* w = new TAddDeviceTestWindow(&host);
    w->setGeometry(0, 0, 1000, 760);
    host.show();
    w->TouchPanel()->Clear();
    auto* page = qobject_cast<TTouchPanelPage*>(w->TouchPanel()->GetPage(0));
    ASSERT_NE(page, nullptr);
    // The page is selected so that drops go onto it.
    w->SelectObject(page);
    // Turns on the menu option that makes a model dropped on the page run the assistant.
    w->mnuAddDeviceEnable->setChecked(true);
    QApplication::setActiveWindow(&host);

    const auto groupsOf = [](const TTouchPanelPage* Page) { return ItemsOf<TTouchPanelPageItemGroup>(Page); };
    // Transport without Stop (200 × 40): the first run at the top left, the second below it.
    const QPoint expected[] = {QPoint(0, 0), QPoint(0, 40)};
    for (const QPoint& at : expected) {
        SCOPED_TRACE(QStringLiteral("run to (%1, %2)").arg(at.x()).arg(at.y()).toStdString());
        const int runs = mModalRuns;
        FinishWith();
        // Dropped at (300, 200), but the group goes to the first free spot, not to the drop point.
        ASSERT_TRUE(DropOnPage(*w, mModel.get(), QPoint(300, 200)));
        ASSERT_EQ(mModalRuns, runs + 1) << "the assistant ran";
        ASSERT_FALSE(groupsOf(page).isEmpty());
        EXPECT_EQ(groupsOf(page).last()->GetBounds(), QRect(at, QSize(200, 40)));
        // Every item, not only the new group, so earlier items that were moved show up too.
        for (int i = 0; i < page->GetItemCount(); ++i) {
            TTouchPanelPageItem* item = page->GetItem(i);
            SCOPED_TRACE(item->metaObject()->className());
            QWidget* control = w->GetDesignerControl(item);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->geometry(), item->GetBounds()) << "the control stands where the document places its item";
        }
    }
    // The page designer as shown, each group's control outlined.
    QImage shot = w->PageBox->grab().toImage();
    {
        QPainter painter(&shot);
        painter.setPen(Qt::white);
        for (TTouchPanelPageItemGroup* group : groupsOf(page))
            painter.drawRect(w->GetDesignerControl(group)->geometry().adjusted(0, 0, -1, -1));
    }
    // SavePictureScreenshot's return value says whether the image was saved.
    EXPECT_TRUE(testsupport::SavePictureScreenshot(shot, QStringLiteral("AddDeviceSecondGroupOnThePageDesigner")));
}
