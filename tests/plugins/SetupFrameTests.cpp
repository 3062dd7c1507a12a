// The property frames of the alarm set-up and set-up applets: the preset
// lists, and the set-up's font list with the system font (added without a
// change report, neither removable nor editable there), Add, Remove and the
// font dialog. Screenshots for review.
#include "tests/plugins/AppletTestSupport.h"

#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "platform/ModalDialog.h"
#include "plugins/core/SetupAppProperties.h"
#include "plugins/core/SetupApplets.h"
#include "tests/support/WidgetSupport.h"

#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace applettest;
using testsupport::FindControl;

namespace {

class SetupAppletsFrame : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mRunner = platform::GetModalRunner();
    }
    void TearDown() override {
        platform::SetModalRunner(mRunner);
        PanelFixture::TearDown();
    }
    platform::ModalRunner mRunner;
};

QStringList Items(const QComboBox* Combo) {
    QStringList items;
    for (int i = 0; i < Combo->count(); ++i) items << Combo->itemText(i);
    return items;
}

QStringList Items(const QListWidget* List) {
    QStringList items;
    for (int i = 0; i < List->count(); ++i) items << List->item(i)->text();
    return items;
}

} // namespace

TEST_F(SetupAppletsFrame, ColourKeypadAlarmOffersSixPresetsInPlaceOfTheDevice) {
    TPNC_2_8 panel;
    TTavexAlarmConfigApplet* applet = nullptr;
    {
        TUndoSuspension quiet;
        applet = qobject_cast<TTavexAlarmConfigApplet*>(panel.AddNewApplet(TTavexAlarmConfigApplet::StaticClass()));
    }
    TTavexAlarmCnfgFrameAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.show();
    auto* presets = FindControl<QComboBox>(&frame, "cmbDefaultPreset");
    EXPECT_EQ(FindControl<QLabel>(&frame, "Label4")->text(), QStringLiteral("Default preset"));
    EXPECT_FALSE(FindControl<QComboBox>(&frame, "cmbDevice")->isVisible());
    EXPECT_TRUE(FindControl<QComboBox>(&frame, "cmbFont")->isVisible()) << "the colour keypad's own controls stay";
    EXPECT_EQ(Items(presets), (QStringList{QStringLiteral("(none)"), QStringLiteral("1"), QStringLiteral("2"),
                                           QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                           QStringLiteral("6")}));
    EXPECT_EQ(presets->currentIndex(), 0);
    presets->setCurrentIndex(4);
    EXPECT_EQ(applet->GetPreset(), 4);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(applet->GetPreset(), 0);
    testsupport::SaveScreenshot(&frame, QStringLiteral("alarm-setup-frame"));

    // Preset 7 (from a file or the display keypad's range) selects nothing and changes nothing.
    {
        TUndoSuspension quiet;
        applet->SetPreset(7);
    }
    frame.Refresh();
    EXPECT_EQ(presets->currentIndex(), -1);
    EXPECT_EQ(applet->GetPreset(), 7);
}

TEST_F(SetupAppletsFrame, DisplayKeypadAlarmOffersFourteenPresets) {
    TPND panel;
    TTavexAlarmConfigPNDApplet* applet = nullptr;
    {
        TUndoSuspension quiet;
        applet = qobject_cast<TTavexAlarmConfigPNDApplet*>(panel.AddNewApplet(TTavexAlarmConfigPNDApplet::StaticClass()));
    }
    TFrameTavexAlarmCnfgPNDAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.show();
    auto* presets = FindControl<QComboBox>(&frame, "cmbPreset");
    EXPECT_FALSE(FindControl<QComboBox>(&frame, "cmbDevice")->isVisible());
    EXPECT_EQ(FindControl<QLabel>(&frame, "lblPreset")->text(), QStringLiteral("Preset"));
    EXPECT_EQ(presets->toolTip(), QStringLiteral("The preset that is configured by the applet."));
    ASSERT_EQ(presets->count(), 15);
    EXPECT_EQ(presets->itemText(0), QStringLiteral("(none)"));
    EXPECT_EQ(presets->itemText(14), QStringLiteral("14"));
    EXPECT_EQ(presets->currentIndex(), 1);
    presets->setCurrentIndex(14);
    EXPECT_EQ(applet->GetPreset(), 14);
    testsupport::SaveScreenshot(&frame, QStringLiteral("alarm-setup-pnd-frame"));
}

TEST_F(SetupAppletsFrame, SystemFontJoinsQuietlyAndIsProtectedOthersAreAddedRemovedAndEdited) {
    TPND panel;
    panel.Init();
    TTavexSetupPNDApplet* applet = nullptr;
    TTouchPanelFont* system = nullptr;
    TTouchPanelFont* large = nullptr;
    {
        TUndoSuspension quiet;
        system = panel.AddNewFont();
        system->SetNameField(QStringLiteral("System"));
        ASSERT_NE(panel.GetPNDSettings(), nullptr);
        panel.GetPNDSettings()->SetFont(system);
        large = panel.AddNewFont();
        large->SetNameField(QStringLiteral("Large"));
        applet = qobject_cast<TTavexSetupPNDApplet*>(panel.AddNewApplet(TTavexSetupPNDApplet::StaticClass()));
        applet->SetFont(0, large);
    }
    int reports = 0;
    applet->SetOnUpdate([&](TZDMObject*) { ++reports; });

    TFrameTavexSetupPNDAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.resize(320, 300);
    frame.show();
    auto* fonts = FindControl<QListWidget>(&frame, "lstFonts");
    auto* add = FindControl<QPushButton>(&frame, "btnAdd");
    auto* remove = FindControl<QPushButton>(&frame, "btnRemove");
    auto* edit = FindControl<QPushButton>(&frame, "btnEdit");
    EXPECT_FALSE(FindControl<QComboBox>(&frame, "cmbDevice")->isVisible());
    EXPECT_EQ(frame.GetSystemFont(), system);
    EXPECT_EQ(Items(fonts), (QStringList{QStringLiteral("Large"), QStringLiteral("System")}));
    EXPECT_EQ(applet->GetFont(1), system);
    EXPECT_EQ(reports, 0) << "adding the system font is no change of the user's";
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    // Shown again, the system font is not added twice.
    frame.Refresh();
    EXPECT_EQ(applet->GetFontCount(), 2);

    fonts->setCurrentRow(1);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    fonts->setCurrentRow(0);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(edit->isEnabled());

    // Edit: the one font dialog, answered here, gives face and subsets.
    int runs = 0;
    platform::SetModalRunner([&](QDialog& dialog) {
        ++runs;
        auto* chars = qobject_cast<TfrmExtendedChars*>(&dialog);
        EXPECT_NE(chars, nullptr);
        if (!chars || !chars->GetFontDialog()) return int(QDialog::Rejected);
        EXPECT_EQ(chars->GetFontDialog()->parentWidget(), chars);
        QFont chosen = chars->GetFontDialog()->currentFont();
        chosen.setPointSize(21);
        chars->GetFontDialog()->setCurrentFont(chosen);
        chars->SetCharSubsets(0x0012);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(large->GetFont().pointSize(), 21);
    EXPECT_EQ(large->GetCharSubsets(), 0x0012);

    const int panelFonts = panel.GetFontCount();
    reports = 0;
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(panel.GetFontCount(), panelFonts + 1);
    ASSERT_EQ(applet->GetFontCount(), 3);
    EXPECT_EQ(applet->GetFont(2), panel.GetFont(panelFonts));
    EXPECT_EQ(fonts->count(), 3);
    EXPECT_GT(reports, 0);
    testsupport::SaveScreenshot(&frame, QStringLiteral("setup-frame"));

    fonts->setCurrentRow(0);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(applet->GetFontCount(), 2);
    EXPECT_EQ(applet->GetFont(0), system) << "the following entries move up";
    EXPECT_EQ(panel.GetFontCount(), panelFonts + 1) << "the font stays in the panel";
    applet->SetOnUpdate({});
}
