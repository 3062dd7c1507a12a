// The button keypad's designer inside the designer's main window: it is the
// window of its configuration class, merges its Tools menu, reports the
// memory usage, and the main window's settings action runs the shared dialog
// on the current designer's document.
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/buttonkeypad/TavexSettingsFrm.h"
#include "designer/mainwindow/MainForm.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

using namespace zdm;

namespace {

class ButtonKeypadDesignerInMainWindow : public UndoOnTest {
protected:
    void SetUp() override {
        UndoOnTest::SetUp();
        // HOME is pointed at the temporary directory for this test, so anything the main window
        // reads or writes under HOME goes to a directory that is removed along with the fixture.
        qputenv("HOME", QFile::encodeName(mHome.path()));
        QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
        QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
        RegisterButtonKeypadClasses();
        // The designer is registered only once per process, by the initialiser of this
        // function-local static. The keypad classes above are registered again in every SetUp.
        static const bool registered = [] {
            RegisterButtonKeypadDesigner();
            return true;
        }();
        (void)registered;
    }
    void TearDown() override {
        // Resets the modal runner, because a test's runner lambda captures that test's locals and
        // must not be called after the test ends.
        platform::SetModalRunner({});
        QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
        QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
        // Puts back the HOME value that mOldHome captured when the fixture was built, before SetUp
        // changed it.
        qputenv("HOME", mOldHome);
        UndoOnTest::TearDown();
    }

    QByteArray mOldHome = qgetenv("HOME");
    QTemporaryDir mHome;
    platform::RecordingAnswerer mAnswers;
};

} // namespace

TEST_F(ButtonKeypadDesignerInMainWindow, DesignerAndSettingsDialog) {
    auto main = std::make_unique<TfrmMain>();
    CreateSharedForms(main.get());
    auto* dialog = qobject_cast<TfrmTavexSettings*>(FindSharedForm(QStringLiteral("frmTavexSettings")));
    ASSERT_NE(dialog, nullptr);
    // Choosing the button keypad's class makes its designer current. The next lines reach that
    // designer through CurrentDesigner and check that it is a TfrmPNB.
    main->SetKeypadDeviceClass(tPNB::StaticClass());
    auto* designer =
        qobject_cast<TfrmPNB*>(main->CurrentDesigner() ? main->CurrentDesigner()->GetForm() : nullptr);
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(main->ActionTavexSettings->isVisible()) << "offered for the button keypad";

    // The Tools menu holds the settings action after a separator.
    QMenu* tools = nullptr;
    // The Tools menu is found by its text with the accelerator ampersands removed, so "&Tools"
    // also matches.
    for (QAction* a : main->menuBar()->actions())
        if (a->menu() && a->text().remove(u'&') == QStringLiteral("Tools")) tools = a->menu();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->actions().contains(main->ActionTavexSettings));

    // The memory usage follows the document.
    tKey* play = designer->Keypad()->GetKey(23);
    // Gives key 23 a stream with a code, so the document's memory usage is no longer that of an
    // empty keypad.
    auto* s =
        static_cast<TIRStream*>(play->GetMacro(Press_Short)->AddNewCommandObject(TIRStream::StaticClass()));
    s->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
    const QString usage = TfrmMain::MemoryUsageText(designer->Keypad()->GetMemoryUsage());
    bool shown = false;
    // Any label in the status bar may carry the text, so every one is checked.
    for (QLabel* l : main->statusBar()->findChildren<QLabel*>())
        shown = shown || l->text() == usage;
    EXPECT_TRUE(shown) << usage.toStdString();

    // The action runs the shared dialog on this document.
    tPNB* edited = nullptr;
    // Stands in for running the dialog. It records the keypad the dialog edits, picks combo index
    // 6 and clicks OK. The test then expects zone 5 on the document.
    platform::SetModalRunner([&](QDialog& d) {
        d.show();
        auto& settings = static_cast<TfrmTavexSettings&>(d);
        edited = settings.Keypad();
        settings.cmbZone->setCurrentIndex(6);
        settings.btnOK->click();
        return d.result();
    });
    main->ActionTavexSettings->trigger();
    EXPECT_EQ(edited, designer->Keypad());
    EXPECT_EQ(designer->Keypad()->GetZone(), 5);
    // Confirming the dialog also changes the standby key, which now holds something and has a
    // frame drawn around its picture.
    EXPECT_FALSE(designer->Keypad()->GetKey(tPNB::StandbyKey)->IsEmpty());
    EXPECT_NE(designer->KeyFrame(tPNB::StandbyKey), nullptr);

    // The main window is destroyed here, before TearDown restores HOME and removes the settings
    // directories.
    main.reset();
}
