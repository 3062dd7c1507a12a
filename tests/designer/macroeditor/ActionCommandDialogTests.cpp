// The programmed-action command window and the password prompt, offscreen.
#include "designer/macroeditor/ActionCommandForm.h"
#include "designer/macroeditor/PasswordDlg.h"
#include "platform/ModalDialog.h"
#include "tests/support/WidgetSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// ActionCommandText takes iterations by reference and may change it, so the table pins both the
// text and the value left: 7 becomes 6 with action 31 in zone 3 but stays 7 with action 30 in zone
// 0, and zero iterations adds a second line with the stop command.
TEST(ActionCommandDialog, CommandTextFromZoneIterationsAndAction) {
    struct Case {
        int zone, iterations, action;
        const char* text;
        int iterationsAfter;
    };
    const Case cases[] = {
        {3, 1, 4, "Command: 0B0324", 1},
        {40, 1, 4, "Command: 0B8824", 1},
        {3, 0, 0, "Command: 0B0300\r\n(0B03FF to stop)", 0},
        {3, 7, 31, "Command: 0B03DF", 6},
        {0, 7, 30, "Command: 0B00FE", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int iterations = c.iterations;
        EXPECT_EQ(ActionCommandText(c.zone, iterations, c.action), QString::fromLatin1(c.text));
        EXPECT_EQ(iterations, c.iterationsAfter);
    }
}

// The modal runner replaces the dialog's modal loop, so the checks on the live command label run
// inside it while the dialog is shown.
TEST(ActionCommandDialog, ListsPresetsAndLiveText) {
    TfrmActionCommand form;
    // The form lives on the stack, so delete-on-close is turned off to keep closing it from
    // deleting it.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(form.windowTitle(), "Tavex Command to activate action");
    ASSERT_EQ(form.cmbZone->count(), 96);
    EXPECT_EQ(form.cmbZone->currentIndex(), 1);
    ASSERT_EQ(form.cmbRepeats->count(), 8);
    EXPECT_EQ(form.cmbRepeats->itemText(0), "continuous");
    EXPECT_EQ(form.cmbRepeats->currentIndex(), 1);
    ASSERT_EQ(form.cmbActionNumber->count(), 32);
    EXPECT_EQ(form.cmbActionNumber->itemText(31), "32");
    EXPECT_EQ(form.lblCommand->text(), "Command:");

    // Set before showing while zone and repeats keep their default index 1, which gives the first
    // text checked inside the runner.
    form.cmbActionNumber->setCurrentIndex(4);
    int shown = 0;
    platform::SetModalRunner([&](QDialog& Dialog) {
        Dialog.show();
        ++shown;
        EXPECT_EQ(form.lblCommand->text(), "Command: 0B0124"); // computed when shown
        form.cmbZone->setCurrentIndex(3);
        EXPECT_EQ(form.lblCommand->text(), "Command: 0B0324");
        // Picking repeats index 7 together with action 32 ends with index 6 selected, the same
        // adjustment the text table shows for 7 iterations and action 31.
        form.cmbRepeats->setCurrentIndex(7);
        form.cmbActionNumber->setCurrentIndex(31);
        EXPECT_EQ(form.cmbRepeats->currentIndex(), 6);
        EXPECT_EQ(form.lblCommand->text(), "Command: 0B03DF");
        EXPECT_TRUE(testsupport::SaveScreenshot(&Dialog, QStringLiteral("action_command")));
        form.btnClose->click();
        // Returns Rejected after Close; the form must be hidden once RunModal returns.
        return int(QDialog::Rejected);
    });
    platform::RunModal(form);
    // The runner is reset after use so later tests do not reuse this lambda.
    platform::SetModalRunner({});
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(form.isVisible());
}

// InputPassword returns true only for OK, yet writes the typed text into its argument in every
// case, replacing "old".
TEST(PasswordDialog, AnswersOkOnlyAndReturnsTheText) {
    struct Case {
        const char* name;
        const char* typed;
        bool ok; // OK or Cancel pressed
    };
    const Case cases[] = {
        {"Cancel keeps the typed text", "secret", false},
        {"OK with nothing typed", "", true},
        {"OK with a password", "p4ss", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetModalRunner([&](QDialog& Dialog) {
            auto* dlg = qobject_cast<TPasswordDlg*>(&Dialog);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return int(QDialog::Rejected);
            EXPECT_EQ(dlg->windowTitle(), "Password");
            EXPECT_EQ(dlg->Password->echoMode(), QLineEdit::Password);
            EXPECT_TRUE(dlg->OKBtn->isDefault());
            dlg->Password->setText(QString::fromLatin1(c.typed));
            (c.ok ? dlg->OKBtn : dlg->CancelBtn)->click();
            return dlg->result();
        });
        QString password = QStringLiteral("old");
        EXPECT_EQ(TPasswordDlg::InputPassword(password), c.ok);
        EXPECT_EQ(password, QString::fromLatin1(c.typed));
    }
    // Escape cancels.
    platform::SetModalRunner([](QDialog& Dialog) {
        Dialog.show();
        auto* dlg = static_cast<TPasswordDlg*>(&Dialog);
        dlg->Password->setText(QStringLiteral("x"));
        EXPECT_TRUE(testsupport::SaveScreenshot(dlg, QStringLiteral("password")));
        QTest::keyClick(dlg->Password, Qt::Key_Escape);
        return dlg->result();
    });
    QString password;
    EXPECT_FALSE(TPasswordDlg::InputPassword(password));
    EXPECT_EQ(password, "x");
    platform::SetModalRunner({});
}

} // namespace
