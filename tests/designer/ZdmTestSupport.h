#pragma once
// Fixtures of the designer shell tests: configuration classes under the
// names the shell looks up, a main window that records what it hands to the
// file handling and the update check, and a scope that gives a test its own
// home, settings and simulated USB bus.
#include "designer/mainwindow/MainForm.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/seams/ShellInterfaces.h"
#include "model/KeypadDevice.h"
#include "model/ZDMUndo.h"
#include "panelkit/TouchPanel.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

// The button-keypad type as the shell sees it: a registered class of that name.
class tPNB : public TKeypadDevice {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{9E61A3C2-0B4D-4A57-8E19-3F2C7D6B5A10}")
    TAVEX_MODEL_OBJECT(tPNB)
public:
    explicit tPNB(TZDMObject* Owner = nullptr) : TKeypadDevice(Owner) {}
    // The bus keypads need nothing at connect and disconnect.
    void Connect() override {}
    void Disconnect() override {}
    int GetMemoryUsage() override { return -1; }
    // Holds nothing (a keypad found again keeps its untouched document).
    bool GetEmpty() const override { return true; }
};

namespace zdmtest {

// The classes of the model objects that the undo and redo lists still touch.
inline QStringList UndoEntriesLeft() {
    QStringList left;
    for (TUndo* protocol : {Undo, Redo})
        for (int i = 0; i < protocol->Count(); ++i)
            if (const TZDMObject* o = protocol->GetChange(i)->AffectedModelObject())
                left << o->metaObject()->className();
    return left;
}

void RegisterTestKeypadClasses();

// A main window that records the files it is asked to open and the update checks.
class TRecordingMain : public zdm::TfrmMain {
    Q_OBJECT
public:
    using TfrmMain::TfrmMain;
    void OpenFile(const QString& FileName) override { opened << FileName; }
    void CheckForUpdates(bool Explicit) override { checks << Explicit; }
    QStringList opened;
    QList<bool> checks;
};

// Own home (documents, autosave), empty settings in both scopes, a simulated
// USB bus and a recording message-box answerer.
class ShellScope {
public:
    ShellScope();
    ~ShellScope();
    void WriteUser(const QString& name, const QVariant& value);
    void WriteMachine(const QString& key, const QString& name, const QVariant& value);
    QVariant ReadUser(const QString& name) const;
    bool UserValueExists(const QString& name) const;

    QTemporaryDir home;
    peers::SimUsbBus bus;
    platform::RecordingAnswerer answers;

private:
    QByteArray mOldHome;
};

// XDG_DATA_DIRS names Dir alone for the scope's lifetime (the machine-wide
// content the programs find there), then what it named before.
class DataDirsScope {
public:
    explicit DataDirsScope(const QString& Dir);
    ~DataDirsScope();
    DataDirsScope(const DataDirsScope&) = delete;
    DataDirsScope& operator=(const DataDirsScope&) = delete;

private:
    QByteArray mOld;
    bool mWasSet;
};

// New Page as a user gives it in a panel designer: a click on the button,
// Escape on the caption editing that starts (Editing tells when it runs), and
// the idle step that closes the undo step.
void NewPageAndEscape(zdm::TfrmMain* Main, QWidget* NewPageButton, const std::function<bool()>& Editing);
// Presses the main window's shortcut of the action Name on the focused widget.
void PressShortcut(zdm::TfrmMain* Main, const char* Name);
// Writes File: a new colour-keypad configuration whose home page is named HomePage.
bool SaveColourKeypadFile(const QString& File, const QString& HomePage);

// File dialogs and message boxes answered as on a desktop: while one is
// asked, a window of its own (the dialog) takes the activation and the
// focus; once answered it goes, and the window system has given the
// activation back to the main window (GiveBack::ToMain) or to no window yet
// (GiveBack::NotYet) when the program reads the answer. The answers and the
// records are those of the answerers installed before (the recording ones),
// which are installed again when the scope ends.
class WindowSystemDialogs {
public:
    enum class GiveBack { ToMain, NotYet };
    WindowSystemDialogs(QWidget* Main, GiveBack Back);
    ~WindowSystemDialogs();
    WindowSystemDialogs(const WindowSystemDialogs&) = delete;
    WindowSystemDialogs& operator=(const WindowSystemDialogs&) = delete;
    // The dialogs and boxes shown so far.
    int Shown() const { return mShown; }

private:
    void ShowAndAnswer();

    QPointer<QWidget> mMain;
    GiveBack mBack;
    int mShown = 0;
    platform::FileDialogAnswerer mFiles;
    platform::MessageBoxAnswerer mBoxes;
};

// Creates, shows and activates a main window; fails the test when the first activation does not come.
template <typename T = TRecordingMain> T* StartMain() {
    auto* main = new T;
    main->show();
    EXPECT_TRUE(testsupport::WaitFor([&] { return main->FirstActivationDone(); }, 10000));
    return main;
}

// Galleries that do nothing: tests derive from it and override what they watch.
class TNullGalleries : public zdm::IShellGalleries {
public:
    void LoadGalleries(const QString&, TGalleryKind) override {}
    void SelectGalleries(int, int) override {}
    int SelectedImageGallery() const override { return 0; }
    int SelectedSoundGallery() const override { return 0; }
    void SaveGalleries() override {}
    void FreeGalleries() override {}
    void ProjectImagesUpdate() override {}
    TZDMObject* FindStandardSound(const QUuid&, TZDMObjectClass) override { return nullptr; }
};

// Frees a main window that ran the panel designers, without a question:
// whatever a case left changed in any designer window goes; then forgets
// the panel designers' registrations.
inline void FreeMainAndPanelDesigners(zdm::TfrmMain* main) {
    if (main) {
        for (QWidget* w : main->findChildren<QWidget*>())
            if (auto* designer = qobject_cast<IKeypadDesigner*>(w)) designer->GetKeypad()->SetNeedsSaving(false);
        delete main;
    }
    for (TZDMObjectClass cls : {TPNC_2_8::StaticClass(), TVX_620MV_GUI::StaticClass(), TPND::StaticClass(),
                                TAmpWebApp::StaticClass()})
        zdm::UnregisterDesignerWindowClass(cls);
}

// The menu of that name of Main's designers (in a window of Main's, or a
// menu shown on its own); none where there is none.
QMenu* DesignerMenu(zdm::TfrmMain* Main, const char* MenuName);

// A configuration of Class written to Path as that class writes it, with
// one macro; Path back.
QString WriteConfigWithMacro(const QString& Path, TZDMObjectClass Class);

// The run-time packages the build made (listed in PackagesConf), written
// where the designer loads them from, in Scope's machine-wide settings.
void ListBuiltPackages(ShellScope& Scope, const QString& PackagesConf);

} // namespace zdmtest
