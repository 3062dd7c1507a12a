// The new-configuration assistant: orientation and theme chosen on a
// scratch configuration, what Finish gives the configuration, Cancel, the
// preview's size, and the designer's hook reaching the shared dialog.
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/assistants/NewTPConfigFrm.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "tests/designer/assistants/ThemeAssistantFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

using namespace assisttest;
using zdm::TfrmNewTPConfig;

// A configuration whose settings are not the colour keypad's (no rotation).
class TOtherSettingsPanel : public TPNC_2_8 {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6F1D2C3B-4A59-4E87-9B10-2C3D4E5F6A71}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TOtherSettingsPanel)

public:
    // Q_INVOKABLE lets the meta-object construct this class, and the second test expects the
    // scratch configuration to be of exactly this class.
    Q_INVOKABLE explicit TOtherSettingsPanel(TZDMObject* Owner = nullptr) : TPNC_2_8(Owner) {}

protected:
    // Returning the keypad settings class means qobject_cast to TPNCSettings on these settings
    // gives null, as asserted further down, so Rotation() reports -1 for this panel.
    TZDMObjectClass GetSettingsClass() const override { return TKeypadSettings::StaticClass(); }
};

namespace {

// Each test runs SetupConfiguration on mForm, and the fixture's modal runner answers the dialog,
// so no window waits for a user.
class NewTPConfigAssistant : public ThemeAssistantFixture {
protected:
    void SetUp() override {
        ThemeAssistantFixture::SetUp();
        // A fresh form per test keeps the theme list and the scratch configuration from leaking
        // between tests.
        mForm = std::make_unique<TfrmNewTPConfig>();
    }
    void TearDown() override {
        // The form goes before the base tear-down clears the modal runner and the gallery source
        // and closes the gallery.
        mForm.reset();
        ThemeAssistantFixture::TearDown();
    }
    // Theme names in combo order, so they can be compared with a QStringList.
    static QStringList Themes(const TfrmNewTPConfig& Form) {
        QStringList names;
        for (int i = 0; i < Form.cmbTheme->count(); ++i) names << Form.cmbTheme->itemText(i);
        return names;
    }
    // -1 marks settings without rotation, which keeps that case apart from a real rotation of 0
    // (portrait).
    static int Rotation(const TTouchPanel& Panel) {
        auto* settings = qobject_cast<TPNCSettings*>(Panel.GetSettings());
        return settings ? int(settings->GetRotation()) : -1;
    }
    // Landscape, Next, Finish.
    void FinishLandscape() {
        // Used by the designer-hook test, where the shared dialog, not mForm, is the one that
        // runs.
        Answer([](QDialog& Dialog) {
            auto& form = dynamic_cast<TfrmNewTPConfig&>(Dialog);
            form.optLandscape->click();
            form.btnNext->click();
            form.btnFinish->click();
            return Dialog.result();
        });
    }

    std::unique_ptr<TfrmNewTPConfig> mForm;
};

TEST_F(NewTPConfigAssistant, LandscapeTurnsTheScratchDisplayAndFinishCopiesRotationThemeAndBackground) {
    mPanel->Clear();
    Answer([this](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmNewTPConfig&>(Dialog);
        EXPECT_TRUE(form.optPortrait->isChecked());
        // At the panel's 320 × 240 only Wood and Stone fit; Tall, at 240 × 320, is left out until
        // the display is turned.
        EXPECT_EQ(Themes(form), (QStringList{"Studio - Wood", "Studio - Stone"}));
        EXPECT_TRUE(form.btnNext->isEnabled());
        EXPECT_FALSE(form.ImagePreview->pixmap().isNull());
        testsupport::SaveScreenshot(&form, QStringLiteral("NewTPConfigAssistantPage1"));
        form.optLandscape->click();
        // On the scratch configuration, landscape is rotation 1.
        EXPECT_EQ(Rotation(*form.ScratchConfiguration()), 1);
        // Once the display is turned only Tall fits, and it becomes the scratch configuration's
        // theme.
        EXPECT_EQ(Themes(form), QStringList{"Studio - Tall"});
        EXPECT_EQ(form.ScratchConfiguration()->GetThemeName(), QStringLiteral("Studio - Tall"));
        // Nothing reaches the configuration before Finish.
        EXPECT_EQ(Rotation(*mPanel), 0);
        EXPECT_TRUE(mPanel->GetThemeName().isEmpty());
        form.btnNext->click();
        EXPECT_EQ(form.Notebook->currentIndex(), 1);
        testsupport::SaveScreenshot(&form, QStringLiteral("NewTPConfigAssistantPage2"));
        form.btnFinish->click();
        return Dialog.result();
    });
    // Finish makes SetupConfiguration return true; afterwards the scratch configuration is dropped
    // and the combo is emptied.
    ASSERT_TRUE(mForm->SetupConfiguration(mPanel.get()));
    EXPECT_EQ(mForm->ScratchConfiguration(), nullptr);
    EXPECT_EQ(mForm->cmbTheme->count(), 0);
    EXPECT_EQ(Rotation(*mPanel), 1);
    EXPECT_EQ(mPanel->GetThemeName(), QStringLiteral("Studio - Tall"));
    auto* home = qobject_cast<TTouchPanelPage*>(mPanel->GetHomePage());
    ASSERT_NE(home, nullptr);
    // Finish puts exactly one static image on the home page.
    ASSERT_EQ(ItemsOf<TTouchPanelStaticImage>(home).size(), 1);
    ASSERT_NE(home->GetBackground(), nullptr);
    EXPECT_EQ(home->GetBackground()->GetImage()->GetName(), QStringLiteral("Tall"));
    // The picture is the configuration's own copy.
    EXPECT_EQ(home->GetBackground()->GetImage()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(mPanel.get()));
}

TEST_F(NewTPConfigAssistant, OtherSettingsClassGetsThemeAndBackgroundButNoRotation) {
    TOtherSettingsPanel panel;
    panel.Clear();
    ASSERT_EQ(qobject_cast<TPNCSettings*>(panel.GetSettings()), nullptr);
    QStringList themesAfterLandscape;
    Answer([&](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmNewTPConfig&>(Dialog);
        // The scratch configuration is built from the configuration's own class, so its settings
        // are not TPNCSettings either.
        EXPECT_EQ(form.ScratchConfiguration()->metaObject(), &TOtherSettingsPanel::staticMetaObject);
        form.optLandscape->click();
        themesAfterLandscape = Themes(form);
        form.btnNext->click();
        form.btnFinish->click();
        return Dialog.result();
    });
    ASSERT_TRUE(mForm->SetupConfiguration(&panel));
    // The display is not turned, so the themes stay those of 320 × 240.
    EXPECT_EQ(themesAfterLandscape, (QStringList{"Studio - Wood", "Studio - Stone"}));
    EXPECT_EQ(panel.GetLogicalDisplayWidth(), 320);
    // Without a choice of its own, the first listed theme, Wood, is the one given to the
    // configuration.
    EXPECT_EQ(panel.GetThemeName(), QStringLiteral("Studio - Wood"));
    auto* home = qobject_cast<TTouchPanelPage*>(panel.GetHomePage());
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->GetBackground(), nullptr);
    EXPECT_EQ(home->GetBackground()->GetImage()->GetName(), QStringLiteral("Wood"));
}

TEST_F(NewTPConfigAssistant, CancelLeavesTheConfigurationAsClearLeftIt) {
    mPanel->Clear();
    const QByteArray cleared = SaveBytes(*mPanel);
    // btnCancel1 sits on the first page; btnCancel2 is only reached after Next, so both pages'
    // cancels are tried after landscape has changed the scratch configuration.
    for (const char* button : {"btnCancel1", "btnCancel2"}) {
        SCOPED_TRACE(button);
        Answer([button](QDialog& Dialog) {
            auto& form = dynamic_cast<TfrmNewTPConfig&>(Dialog);
            form.optLandscape->click();
            if (QByteArray(button) == "btnCancel2") form.btnNext->click();
            testsupport::FindControl<QPushButton>(&form, button)->click();
            return Dialog.result();
        });
        EXPECT_FALSE(mForm->SetupConfiguration(mPanel.get()));
        // The serialised bytes after Cancel must equal those taken right after Clear, which proves
        // that nothing from the scratch configuration was copied.
        EXPECT_EQ(SaveBytes(*mPanel).toStdString(), cleared.toStdString());
        EXPECT_EQ(mForm->ScratchConfiguration(), nullptr);
    }
}

TEST_F(NewTPConfigAssistant, WithoutThemesNextStaysDisabled) {
    // With an empty gallery list, the gallery source returns no galleries, so no theme fits.
    mGalleries.clear();
    Answer([this](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmNewTPConfig&>(Dialog);
        EXPECT_EQ(form.cmbTheme->count(), 0);
        EXPECT_FALSE(form.btnNext->isEnabled());
        EXPECT_FALSE(form.btnBackDummy->isEnabled());
        // The page says why (the display's size) and how to add a theme.
        EXPECT_TRUE(form.lblNoThemes->isVisibleTo(&form));
        EXPECT_FALSE(form.ImagePreview->isVisibleTo(&form));
        EXPECT_TRUE(form.lblNoThemes->text().contains(QStringLiteral("320 x 240"))) << form.lblNoThemes->text().toStdString();
        EXPECT_TRUE(form.lblNoThemes->text().contains(QStringLiteral("\"Image Gallery\" tab")));
        testsupport::SaveScreenshot(&form, QStringLiteral("NewTPConfigAssistantNoThemes"));
        // A gallery that fits the turned display brings the preview back.
        mGalleries = {mGallery.get()};
        form.optLandscape->click();
        EXPECT_EQ(form.cmbTheme->count(), 1);
        EXPECT_FALSE(form.lblNoThemes->isVisibleTo(&form));
        EXPECT_TRUE(form.ImagePreview->isVisibleTo(&form));
        // Rejected makes SetupConfiguration return false, and the count afterwards shows the
        // dialog ran exactly once.
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(mForm->SetupConfiguration(mPanel.get()));
    EXPECT_EQ(mModalRuns, 1);
}

TEST(NewTPConfigAssistantRules, PreviewSizeScalesProportionallyAndTruncates) {
    struct Case {
        const char* Name;
        QSize Box;
        QSize Bitmap;
        QSize Expected;
    };
    // Worked examples: a 240 × 320 picture in a 200 × 100 box scales by 100/320, giving 75 × 100.
    // For 320 × 240 the width is 320·100/240 = 133.3, which becomes 133. A 300 × 200 picture in a
    // 100 × 100 box scales by 1/3, giving 100 × 66. A zero box side or an empty picture gives 0 ×
    // 0.
    const Case cases[] = {
        {"portrait in a wide box: the height rules", {200, 100}, {240, 320}, {75, 100}},
        {"landscape in a wide box", {200, 100}, {320, 240}, {133, 100}},
        {"enlarged", {640, 480}, {320, 240}, {640, 480}},
        {"truncated", {100, 100}, {300, 200}, {100, 66}},
        {"box not laid out", {0, 0}, {320, 240}, {0, 0}},
        {"box without height", {200, 0}, {320, 240}, {0, 0}},
        {"picture without pixels", {200, 100}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(zdm::PreviewSize(c.Box, c.Bitmap), c.Expected);
    }
}

TEST_F(NewTPConfigAssistant, PreviewFitsTheBoxAndAnEmptyBoxShowsNothing) {
    Answer([](QDialog& Dialog) {
        auto& form = dynamic_cast<TfrmNewTPConfig&>(Dialog);
        form.optLandscape->click();
        // With landscape chosen the preview shows Tall (240 × 320), so a 200 × 100 box gives 75 ×
        // 100, as in the rules test.
        form.ImagePreview->setFixedSize(200, 100);
        form.UpdatePreview();
        EXPECT_EQ(form.ImagePreview->pixmap().size(), QSize(75, 100));
        // The middle shows the gallery's first group (the transport buttons), the corner the background.
        const QImage shown = form.ImagePreview->pixmap().toImage();
        // The pixel at (2, 2) lies in the corner, where Tall's green background (30, 140, 60)
        // shows, so green exceeds red.
        EXPECT_GT(qGreen(shown.pixel(2, 2)), qRed(shown.pixel(2, 2)));
        form.ImagePreview->setFixedSize(0, 0);
        form.UpdatePreview();
        EXPECT_TRUE(form.ImagePreview->pixmap().isNull());
        // An empty preview box only hides the picture; a theme is still chosen, so Next stays
        // enabled.
        EXPECT_TRUE(form.btnNext->isEnabled());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(mForm->SetupConfiguration(mPanel.get()));
}

TEST_F(NewTPConfigAssistant, DesignerHookReachesTheSharedDialog) {
    // The assistants are registered before the shared forms are created, so that frmNewTPConfig
    // exists among them.
    zdm::RegisterThemeAssistants();
    QWidget owner;
    // The shared forms are children of owner and go with it at the end of the test.
    zdm::CreateSharedForms(&owner);
    ASSERT_NE(zdm::FindSharedForm(QStringLiteral("frmAddDevice")), nullptr);
    ASSERT_NE(zdm::FindSharedForm(QStringLiteral("frmAddIRStream")), nullptr);
    QWidget* shared = zdm::FindSharedForm(QStringLiteral("frmNewTPConfig"));
    ASSERT_NE(shared, nullptr);
    mPanel->Clear();
    FinishLandscape();
    // The designer's entry point, not mForm, runs here; one modal run together with the landscape
    // result shows that it used the shared dialog that FinishLandscape answered.
    zdm::SetupConfiguration(mPanel.get());
    EXPECT_EQ(mModalRuns, 1);
    EXPECT_EQ(Rotation(*mPanel), 1);
    EXPECT_EQ(mPanel->GetThemeName(), QStringLiteral("Studio - Tall"));
}

} // namespace

#include "NewTPConfigAssistantTests.moc"
