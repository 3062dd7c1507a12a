// Every dialog of the three programs is at least as wide as its whole title
// as the window system shows it (the caption with the program's name, bold,
// beside the title bar's buttons), whichever way the program shows it: run
// modally through platform::RunModal, with exec() of its own, or with show().
// Real dialogs of the designer, the amplifier control and the router
// manager, offscreen, each under its program's name.
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/SourceNameFrm.h"
#include "ampcontrol/forms/audio/AudioFileUploadFrm.h"
#include "ampcontrol/forms/maintenance/MaintenanceHooks.h"
#include "designer/assistants/NewTPConfigFrm.h"
#include "designer/macroeditor/PasswordDlg.h"
#include "designer/mainwindow/MainForm.h"
#include "panelkit/TouchPanel.h"
#include "platform/DialogTitle.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "routermanager/Ethernet232RoutingFrm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The programs' names as each sets it for its windows.
const QString Designer = QString::fromLatin1(zdm::ZDMTitle);
const QString AmpControl = QStringLiteral("Tavex Music Centre 3.2");
const QString RouterManager = QStringLiteral("Q9 Manager");

// Runs Act once on the shown top-level dialog titled Title (polled from the
// event loop, so also inside a modal dialog's own loop).
void OnDialog(const QString& Title, std::function<void(QDialog&)> Act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, Title, Act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible() || dialog->windowTitle() != Title) continue;
            poll->stop();
            poll->deleteLater();
            Act(*dialog);
            return;
        }
    });
    poll->start();
}

} // namespace

// A table of the programs' dialogs, each opened as its program opens it.
// Those sized to their controls alone came out narrower than their titles
// ("New Touch Panel Config...vex Vovure Vozozuz 4.2", "Restore D... entre
// 3.2"); one with a fixed size stays fixed at the title's width. The
// control: a dialog wider than its short title keeps its own width.
TEST(DialogTitle, EveryProgramsDialogIsAsWideAsItsWholeTitle) {
    platform::RecordingAnswerer boxes; // nothing asks; a box would not block the run
    const QString displayName = QGuiApplication::applicationDisplayName();
    const auto restore = qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(displayName); });
    zcs::InstallMaintenanceWindows();
    zcs::InstallAudioUpload();
    TPNC_2_8 panel;
    q9::TRoutingRecords records = q9::DefaultRoutingRecords();

    const struct {
        const char* shot;
        QString program;
        QString title;
        std::function<void()> open; // returns once a modal dialog is closed
        int ownWidth = 0;           // the control's own width; 0 where it must grow
    } rows[] = {
        // The designer: the shared assistant, run by the touch-panel designer's New.
        {"dialog_title_zdm_new_touch_panel_configuration", Designer,
         QStringLiteral("New Touch Panel Configuration"),
         [&] {
             zdm::TfrmNewTPConfig assistant;
             assistant.SetupConfiguration(&panel);
         }},
        {"dialog_title_zdm_password", Designer, QStringLiteral("Password"),
         [] {
             QString password;
             TPasswordDlg::InputPassword(password);
         }},
        // The amplifier control: from its maintenance menu, from a source
        // button (a layout of a fixed size), and the audio upload, shown with show().
        {"dialog_title_zcs_restore_defaults", AmpControl, QStringLiteral("Restore Defaults"),
         [] { zcs::TAmpCtrlMainForm::Hooks().OpenRestoreDefaults(nullptr); }},
        {"dialog_title_zcs_source_select_button", AmpControl, QStringLiteral("Source select button"),
         [] {
             zcs::TfrmSourceName dialog(nullptr);
             platform::RunModal(dialog);
         }},
        {"dialog_title_zcs_audio_file_upload", AmpControl, QStringLiteral("Audio File Upload"),
         [] { zcs::TAmpCtrlMainForm::Hooks().OpenAudioUpload(nullptr, 0x1234, 0); }},
        // The router manager runs its routing dialog with exec() of its own.
        {"dialog_title_q9_ethernet_rs232_routing", RouterManager, QStringLiteral("Ethernet / RS-232 Routing"),
         [&] {
             TfrmEthernet232Routing dialog(records);
             dialog.exec();
         }},
        // The control: sized by its program to 640 pixels, wider than its title.
        {"dialog_title_zcs_ir_routing_tables", AmpControl, QStringLiteral("IR Routing Tables"),
         [] { zcs::TAmpCtrlMainForm::Hooks().OpenIRRouting(nullptr); }, 640},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shot);
        QGuiApplication::setApplicationDisplayName(row.program);
        bool shown = false;
        int width = 0;
        int needed = 0;
        bool fixed = false;
        OnDialog(row.title, [&](QDialog& dialog) {
            shown = true;
            width = dialog.width();
            fixed = dialog.minimumWidth() == dialog.maximumWidth();
            needed = platform::TitleWidth(dialog, dialog.windowTitle());
            QFont bold = QApplication::font(&dialog);
            bold.setBold(true);
            const QString whole = row.title + QStringLiteral(" \u2014 ") + row.program;
            EXPECT_GT(needed, QFontMetrics(bold).horizontalAdvance(whole)) << "the measure counts the program's name";
            EXPECT_TRUE(testsupport::SaveScreenshot(&dialog, QString::fromLatin1(row.shot)));
            dialog.close();
        });
        row.open();
        ASSERT_TRUE(testsupport::WaitFor([&] { return shown; })) << "the dialog did not show";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_GE(width, needed);
        if (row.ownWidth) {
            EXPECT_EQ(width, row.ownWidth) << "a dialog wider than its title keeps its own width";
        }
        if (std::string(row.shot) == "dialog_title_zcs_source_select_button") {
            EXPECT_TRUE(fixed) << "a dialog of a fixed size stays fixed";
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Dialogs shown with show() grow as those run modally do (the audio upload
// above is wide enough by its own): a dialog of a few controls under a long
// title, shown modeless, and its control with a short title; a title that
// grows while the dialog is shown widens it too.
TEST(DialogTitle, ADialogShownModelessGrowsToItsTitleAndOneWithAShortTitleKeepsItsWidth) {
    const QString displayName = QGuiApplication::applicationDisplayName();
    const auto restore = qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(displayName); });
    QGuiApplication::setApplicationDisplayName(AmpControl);
    for (const bool longTitle : {true, false}) {
        SCOPED_TRACE(longTitle ? "a long title" : "a short title");
        QDialog dialog;
        dialog.setWindowTitle(longTitle ? QStringLiteral("Upload the clips of zone 12 to the amplifier") : QString());
        dialog.resize(longTitle ? 200 : 700, 120);
        dialog.show();
        QCoreApplication::processEvents();
        const int needed = platform::TitleWidth(dialog, dialog.windowTitle());
        EXPECT_GE(dialog.width(), needed);
        if (!longTitle) EXPECT_EQ(dialog.width(), 700);
        if (longTitle) EXPECT_TRUE(testsupport::SaveScreenshot(&dialog, QStringLiteral("dialog_title_modeless")));
        dialog.setWindowTitle(QStringLiteral("Simulator - Living room lights and the curtains of the east side"));
        EXPECT_GE(dialog.width(), platform::TitleWidth(dialog, dialog.windowTitle())) << "a new title while shown";
    }
}
