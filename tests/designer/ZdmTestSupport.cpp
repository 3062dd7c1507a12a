/*
 * Sets up and tears down what the designer shell tests rely on. ShellScope points HOME at its own
 * temporary directory and empties both settings roots when it starts and ends, and DataDirsScope
 * swaps XDG_DATA_DIRS and puts it back. WindowSystemDialogs wraps the installed file-dialog and
 * message-box answerers so that each answer first shows a real dialog that takes activation and
 * focus. The other helpers drive the main window as a user would, write configurations to disk,
 * find designer menus among the top-level widgets and copy the built packages into the
 * machine-wide settings.
 */
#include "tests/designer/ZdmTestSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "panelkit/PanelKit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <memory>

namespace zdmtest {

// Registers tPNB at most once: the containment check keeps repeated ShellScope constructions from
// adding a duplicate class entry, and a null list also falls through to registration.
void RegisterTestKeypadClasses() {
    RegisterPanelKitClasses();
    const QList<TZDMObjectClass>* classes = GetRegisteredZDMClasses();
    if (classes && classes->contains(tPNB::StaticClass())) return;
    RegisterZDMObjectClass<tPNB>();
}

// HOME is kept so the destructor can put it back; both settings roots are then emptied so each
// test starts with no stored user or machine values.
ShellScope::ShellScope() : mOldHome(qgetenv("HOME")) {
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
    QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
    RegisterTestKeypadClasses();
}

// Clears the settings again before HOME is restored, so values a test wrote don't carry into the
// next test.
ShellScope::~ShellScope() {
    QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
    QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
    qputenv("HOME", mOldHome);
}

// Flush follows Write so the value is stored before code under test opens its own key at the same
// path.
void ShellScope::WriteUser(const QString& name, const QVariant& value) {
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
    key.Write(name, value);
    key.Flush();
}

// Unlike the user values, which always go under ZDMKeyPath, machine values take their key path
// from the caller.
void ShellScope::WriteMachine(const QString& keyPath, const QString& name, const QVariant& value) {
    platform::TRegistryKey key(platform::RegistryScope::LocalMachine, keyPath);
    key.Write(name, value);
    key.Flush();
}

QVariant ShellScope::ReadUser(const QString& name) const {
    const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
    return key.Read(name);
}

bool ShellScope::UserValueExists(const QString& name) const {
    const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
    return key.ValueExists(name);
}

// Records whether the variable was set at all, because the destructor restores an unset variable
// by unsetting it rather than by writing an empty value.
DataDirsScope::DataDirsScope(const QString& Dir)
    : mOld(qgetenv("XDG_DATA_DIRS")), mWasSet(qEnvironmentVariableIsSet("XDG_DATA_DIRS")) {
    qputenv("XDG_DATA_DIRS", QFile::encodeName(Dir));
}

DataDirsScope::~DataDirsScope() {
    if (mWasSet)
        qputenv("XDG_DATA_DIRS", mOld);
    else
        qunsetenv("XDG_DATA_DIRS");
}

// Waits up to two seconds each for the caption editing to start and to end; an ASSERT here returns
// only from this helper. MaintainUndo then closes the undo step and ActionListUpdate refreshes the
// action states, as the idle step would.
void NewPageAndEscape(zdm::TfrmMain* Main, QWidget* NewPageButton, const std::function<bool()>& Editing) {
    QTest::mouseClick(NewPageButton, Qt::LeftButton);
    ASSERT_TRUE(testsupport::WaitFor(Editing, 2000)) << "the new page's caption is edited";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Editing(); }, 2000));
    MaintainUndo();
    Main->ActionListUpdate();
}

// Only the first key combination of the shortcut is sent, to whichever widget has the focus.
void PressShortcut(zdm::TfrmMain* Main, const char* Name) {
    auto* action = Main->findChild<QAction*>(QString::fromLatin1(Name));
    ASSERT_NE(action, nullptr) << Name;
    ASSERT_FALSE(action->shortcut().isEmpty()) << Name;
    const QKeyCombination key = action->shortcut()[0];
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
}

// Keeps the answerers installed before and installs wrappers that run ShowAndAnswer and then hand
// the request to them; with no earlier file answerer the result is an empty list, and with no
// earlier box answerer it is the request's default button.
WindowSystemDialogs::WindowSystemDialogs(QWidget* Main, GiveBack Back)
    : mMain(Main), mBack(Back), mFiles(platform::GetFileDialogAnswerer()),
      mBoxes(platform::GetMessageBoxAnswerer()) {
    platform::SetFileDialogAnswerer([this](const platform::FileDialogRequest& request) {
        ShowAndAnswer();
        return mFiles ? mFiles(request) : QStringList();
    });
    platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& request) {
        ShowAndAnswer();
        return mBoxes ? mBoxes(request) : platform::DefaultMessageBoxButton(request.buttons);
    });
}

// Reinstalls the saved answerers, so the wrappers, which capture this, are not called once the
// object is gone.
WindowSystemDialogs::~WindowSystemDialogs() {
    platform::SetFileDialogAnswerer(mFiles);
    platform::SetMessageBoxAnswerer(mBoxes);
}

// The dialog lives in its own block so it is destroyed before activation is handed on; EXPECT
// rather than ASSERT lets the answer go through even when an activation or focus wait times out.
void WindowSystemDialogs::ShowAndAnswer() {
    ++mShown;
    {
        // The dialog: a window of the main window's, with the focus in its field.
        QDialog dialog(mMain);
        auto* field = new QLineEdit(&dialog);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == &dialog; }));
        field->setFocus();
        EXPECT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == field; }));
        dialog.hide();
    }
    // With NotYet, or when the main window is already deleted (the QPointer then reads null), no
    // window is active when the program reads the answer.
    if (mBack == GiveBack::NotYet || !mMain) {
        QApplication::setActiveWindow(nullptr);
        EXPECT_TRUE(testsupport::WaitFor([] { return QApplication::activeWindow() == nullptr; }));
        return;
    }
    mMain->activateWindow();
    EXPECT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == mMain; }));
}

// Init and the home-page rename run inside the TUndoSuspension block; the file name is set after
// the suspension has ended.
bool SaveColourKeypadFile(const QString& File, const QString& HomePage) {
    TPNC_2_8 document;
    {
        TUndoSuspension suspension;
        document.Init();
        document.GetHomePage()->SetNameField(HomePage);
    }
    document.SetNameField(File);
    return document.FileSave();
}

// A top-level widget qualifies if it is Main, a descendant of Main, or itself named MenuName. Such
// a named widget must itself be the menu; otherwise the menu is searched among the widget's
// children. The first match is returned.
QMenu* DesignerMenu(zdm::TfrmMain* Main, const char* MenuName) {
    const QString name = QString::fromLatin1(MenuName);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top == Main || Main->isAncestorOf(top) || top->objectName() == name)
            if (auto* menu = top->objectName() == name ? qobject_cast<QMenu*>(top) : top->findChild<QMenu*>(name))
                return menu;
    return nullptr;
}

// After recording a failure, Path is returned even when the class does not create a touch panel,
// so the caller gets a path whose file may not have been written.
QString WriteConfigWithMacro(const QString& Path, TZDMObjectClass Class) {
    std::unique_ptr<TZDMObject> object(Class->Create(nullptr));
    auto* panel = qobject_cast<TTouchPanel*>(object.get());
    EXPECT_NE(panel, nullptr);
    if (!panel) return Path;
    panel->AddNewMacro();
    panel->SetFileName(Path);
    EXPECT_TRUE(panel->FileSave());
    return Path;
}

// Each key of the Packages group becomes one value under ZDMPackagesKeyPath in machine scope; an
// empty group is recorded as a failure and writes nothing.
void ListBuiltPackages(ShellScope& Scope, const QString& PackagesConf) {
    QSettings built(PackagesConf, QSettings::IniFormat);
    built.beginGroup(QStringLiteral("Packages"));
    EXPECT_FALSE(built.childKeys().isEmpty());
    for (const QString& name : built.childKeys())
        Scope.WriteMachine(QString::fromLatin1(zdm::ZDMPackagesKeyPath), name, built.value(name));
}

} // namespace zdmtest
