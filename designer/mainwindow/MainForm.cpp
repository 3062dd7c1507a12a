// The main window's life: creation, first activation, idle processing,
// close query and destruction.
#include "designer/mainwindow/MainForm.h"

#include "model/widgets/AboutForm.h"
#include "designer/bustools/FindKeypadsForm.h"
#include "designer/mainwindow/GivenUpChanges.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "model/IRDatabase.h"
#include "model/Utils.h"
#include "model/ZDMUndo.h"
#include "panelkit/PanelKit.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/Package.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <vector>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolTip>

namespace zdm {

TfrmMain* TfrmMain::frmMain = nullptr;

namespace {

// Keeps a tool tip shown for the application's hint pause.
class THintPause : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->toolTip().isEmpty()) return false;
        auto* help = static_cast<QHelpEvent*>(e);
        QToolTip::showText(help->globalPos(), w->toolTip(), w, QRect(), TfrmMain::HintHidePause);
        return true;
    }
};

void InstallHintPause() {
    static THintPause* pause = nullptr;
    if (pause || !qApp) return;
    pause = new THintPause(qApp);
    qApp->installEventFilter(pause);
}

} // namespace

TfrmMain::TfrmMain(QWidget* owner) : QMainWindow(owner), TTavexBusForm() {
    setObjectName(QStringLiteral("frmMain"));
    frmMain = this;
    SetFindKeypadsHost({[this](QWidget* Window) { ShowDockable(Window); },
                        [this](TCommsDeviceType DeviceType, const QString& DevicePath, int SerialNumber) {
                            ChangeConnection(DeviceType, DevicePath, SerialNumber);
                        }});
    InstallHintPause();
    // The panel configuration classes of the linked panel package.
    RegisterPanelKitClasses();
    // 2: the start-up splash.
    frmAbout = new TfrmAbout(this);
    frmAbout->ShowStartup();
    // 3, 4, 6
    mDatabases = std::make_unique<TZDMObjectList>(true, nullptr);
    mGUIDStandardSound = NoGUID;
    BuildLayout();
    BuildDBTree();
    BuildLibraryEditMenus();
    ConnectEditActions();
    // 7
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavex-zdm.png")));
    // 8: the user's documents are the current folder (file dialogs start there).
    QDir::setCurrent(GetMyDocumentsPath());
    // 9: the public and the per-user command library.
    mDatabases->Add(new TIRDB(GetCommonAppDataPath() + QStringLiteral("Public.zdmdb"), true));
    mDatabases->Add(new TIRDB(GetMyDocumentsPath() + QStringLiteral("User.zdmdb"), false));
    for (int i = 0; i < GetDatabaseCount(); ++i)
        GetDatabase(i)->SetOnUpdate([this](TZDMObject* sender) { RefreshDBTree(sender); });
    // 10
    {
        const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(ZDMKeyPath));
        mEnableVX620MVGUI = key.ReadBool(QStringLiteral("EnableVX620MVGUI"), false);
    }
    // 11: status panel 0 has no room until an operation runs.
    mStatusPanels[0]->setFixedWidth(0);
    // 12: the device link; its first connection attempt reports to no event.
    new TTavexBusComms(USBInterface, DesignerDeviceTypes(mEnableVX620MVGUI), QString(), this);
    // 13: link errors, retries, and USB devices coming and going.
    ConnectLinkEvents();
    ConnectTransferActions();
    ConnectFileActions();
    // 14: the library tree.
    RefreshDBTree(nullptr);
    // 15: idle processing; the hint event arrives as status tips (event()).
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        mIdleConnection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                  platform::Guard(this, &TfrmMain::ApplicationIdle));
    if (const TShellGalleriesFactory& factory = ShellGalleriesFactory()) mGalleries = factory(this);
    // 17
    frmAbout->UpdateStartup();
    // 19
    KeypadClient = this;
}

TfrmMain::~TfrmMain() {
    mDestroying = true;
    AbortVersionCheck();
    // 1
    ColorDialog = nullptr;
    KeypadClient = nullptr;
    DisableUndo();
    // 2: the settings, while the designer and the galleries still tell their state.
    platform::Guarded([this] {
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(ZDMKeyPath));
        mSettings.keypadDeviceType = KeypadTypeCodeOf(mKeypadDeviceClass);
        if (mColorDialog) {
            QStringList colours;
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                colours << QColorDialog::customColor(i).name();
            mSettings.colourPalette = colours.join(QLatin1Char('\n'));
        }
        for (int i = 0; i < DockSwitchCount; ++i)
            mSettings.dock[size_t(i)] = mDockSwitches[size_t(i)]->isChecked();
        StoreMacroItemDefaults();
        if (mGalleries) {
            mSettings.selectedImageGallery = mGalleries->SelectedImageGallery();
            mSettings.selectedSoundGallery = mGalleries->SelectedSoundGallery();
        }
        mSettings.Write(key);
        key.Flush();
    });
    // Every designer window, docked or floating, goes with its document
    // before anything it may still refer to.
    platform::Guarded([this] { FreeDesignerWindows(); });
    // 3: the galleries.
    platform::Guarded([this] {
        if (mGalleries) mGalleries->FreeGalleries();
        mGalleries.reset();
    });
    // 4: the autosave folder: to the trash when this run wrote a copy, else removed when empty.
    platform::Guarded([this] { RemoveAutoSaveFolder(); });
    // 5
    SaveTimer->stop();
    QObject::disconnect(mIdleConnection);
    platform::Guarded([this] { ReleaseDBTree(); });
    platform::Guarded([this] { mDatabases.reset(); });
    if (platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance()) monitor->disconnect(this);
    // 7: the link goes with the bus form.
    Disconnect();
    if (frmMain == this) {
        frmMain = nullptr;
        SetFindKeypadsHost({});
    }
}

void TfrmMain::FreeDesignerWindows() {
    FreeRetiredDesigners();
    mCurrentDesigner = nullptr;
    mKeypadDeviceClass = nullptr;
    QList<QPointer<QWidget>> designers;
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<IKeypadDesigner*>(w)) designers << w;
    for (const QPointer<QWidget>& w : designers)
        if (w) delete w.data();
    mCurrentDesignerForm.clear();
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Some window managers (and the offscreen platform) never activate the
    // window: the first activation then follows the first show.
    if (!mActivated)
        QTimer::singleShot(0, this, platform::Guard([this] {
                               if (!mActivated) FormActivate();
                           }));
}

bool TfrmMain::event(QEvent* e) {
    if (DockEvent(e)) return true;
    switch (e->type()) {
    case QEvent::WindowActivate:
        if (!mActivated) platform::Guarded([this] { FormActivate(); });
        break;
    case QEvent::StatusTip: {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        platform::Guarded([&] { ApplicationHint(tip); });
        return true;
    }
    default:
        break;
    }
    return QMainWindow::event(e);
}

void TfrmMain::FormActivate() {
    if (mActivated || mActivating) return;
    mActivating = true;
    struct TDone {
        TfrmMain* self;
        ~TDone() {
            self->mActivating = false;
            self->mActivated = true;
        }
    } done{this};
    // 1: keep the window on the screen's work area.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (frame.bottom() > area.bottom() || frame.right() > area.right()) {
            move(area.topLeft());
            resize(qMin(width(), area.width()), qMin(height(), area.height()));
        }
    }
    // 2, 3: per-user settings; the machine-wide standard sound when none.
    ReadUserSettings();
    if (mGUIDStandardSound.isNull()) {
        try {
            const platform::TRegistryKey machine(platform::RegistryScope::LocalMachine,
                                                 QString::fromLatin1(ZDMKeyPath));
            mGUIDStandardSound = ReadStandardSound(machine);
        } catch (const std::exception&) {
        }
    }
    // 4: plug-in packages.
    {
        const platform::TRegistryKey packages(platform::RegistryScope::LocalMachine,
                                              QString::fromLatin1(ZDMPackagesKeyPath));
        if (packages.Exists()) LoadRegisteredPackages(packages);
    }
    // 5: the configuration type: the connected device's, else the stored one.
    if (TTavexBusForm::GetConnected()) {
        SetKeypadDeviceClass(GetConnectedKeypadClass());
        RequestDeviceInformation();
    } else {
        SetKeypadDeviceClass(FindKeypadClass(KeypadClassNameOfCode(mSettings.keypadDeviceType)));
    }
    // 6: the button-class submenus.
    BuildButtonClassMenus();
    // 7-9, 11: the galleries.
    if (mGalleries) {
        const QString common = GetCommonAppDataPath();
        const QString mine = GetMyDocumentsPath();
        mGalleries->LoadGalleries(common, IShellGalleries::ImageGalleries);
        mGalleries->LoadGalleries(common, IShellGalleries::SoundGalleries);
        mGalleries->LoadGalleries(mine, IShellGalleries::ImageGalleries);
        mGalleries->LoadGalleries(mine, IShellGalleries::SoundGalleries);
        mGalleries->SelectGalleries(mSettings.selectedImageGallery, mSettings.selectedSoundGallery);
    }
    // 10
    GetAutoSaveDir();
    // 13: the splash goes.
    if (frmAbout) {
        frmAbout->close();
        frmAbout = nullptr;
        update();
    }
    // 14: the recent-file menu.
    UpdateRecentList(QString());
    // 15, 16: the command-line file, else a fresh configuration.
    if (!mCommandLineFile.isEmpty()) {
        if (TKeypadDevice* keypad = GetCurrentKeypad()) keypad->SetNeedsSaving(false);
        // A file that fails to load leaves the start-up to go on.
        platform::Guarded([this] { OpenFile(mCommandLineFile); });
    }
    if (TKeypadDevice* keypad = GetCurrentKeypad())
        if (keypad->GetName().isEmpty()) ClearDocument(keypad);
    // The page designer of the configuration shows whole where the screen allows.
    GrowToShowPageDesigner();
    // 17, 18
    ActionNewVX_620MV_GUI->setVisible(mEnableVX620MVGUI);
    ColorDialog = mColorDialog;
    // 19
    EnableUndo(true);
    // Files handed over meanwhile follow.
    QTimer::singleShot(0, this, platform::Guard(this, &TfrmMain::DeliverHandOvers));
}

void TfrmMain::ReadUserSettings() {
    const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(ZDMKeyPath));
    mSettings.Read(key, QDateTime::currentDateTimeUtc());
    mGUIDStandardSound = mSettings.standardSound;
    if (mSettings.colourPalette) {
        const QStringList colours = mSettings.colourPalette->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 0; i < colours.size() && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, QColor::fromString(colours[i].trimmed()));
    }
    for (int i = 0; i < DockSwitchCount; ++i)
        mDockSwitches[size_t(i)]->setChecked(mSettings.dock[size_t(i)]);
    ApplyMacroItemDefaults();
    if (mSettings.versionCheckDue) CheckForUpdates(false);
}

void TfrmMain::LoadRegisteredPackages(const platform::TRegistryKey& Packages) {
    platform::LoadRegisteredPackages(Packages, [](const QString& path, const QString& error) {
        // Start-up goes on without the package.
        platform::ShowMessageBox(QStringLiteral("The package %1 could not be loaded:\n\n%2").arg(path, error),
                                 QStringLiteral("Packages"), platform::MsgIcon::Warning);
    });
}

void TfrmMain::ApplicationIdle() {
    if (mDestroying) return;
    // Saving waits for a quiet minute.
    SaveTimer->stop();
    SaveTimer->start();
    MaintainUndo();
    platform::Guarded([this] {
        ActionListUpdate();
        UpdateCaption();
    });
    if (!mHandOvers.Waiting().isEmpty() && !mDeliverPosted && mActivated && !mCommsInProgress && !DocumentInUse()) {
        mDeliverPosted = true;
        QTimer::singleShot(0, this, platform::Guard(this, &TfrmMain::DeliverHandOvers));
    }
}

void TfrmMain::UpdateCaption() {
    // The file name first: the title ends with the application's, which the
    // window system would otherwise add to it a second time.
    const QString title = QApplication::applicationDisplayName();
    TKeypadDevice* keypad = GetCurrentKeypad();
    const QString file = keypad ? QFileInfo(keypad->GetName()).fileName() : QString();
    QString caption = title;
    if (!file.isEmpty()) caption = title.isEmpty() ? file : file + QStringLiteral(" - ") + title;
    if (windowTitle() != caption) setWindowTitle(caption);
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    // Whatever raises on the way keeps the window open: losing the user's
    // work is never the fallback.
    bool canClose = false;
    platform::Guarded([&] {
        bool query = true;
        FormCloseQuery(this, query);
        canClose = query;
    });
    if (canClose)
        e->accept();
    else
        e->ignore();
}

void TfrmMain::FormCloseQuery(QObject* Sender, bool& CanClose) {
    // Changes the user gives up go only once the whole close is agreed: a
    // later Cancel or failed save (of a document, a library or a gallery)
    // leaves every document answered "No" with its changes unsaved.
    std::vector<std::function<void()>> dropped;
    if (!SaveLibrariesAndGalleriesForExit(dropped)) {
        CanClose = false;
        return;
    }
    TGivenUpChanges asked;
    QList<QPointer<QWidget>> owned;
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<ICloseQuery*>(w) || qobject_cast<IKeypadDesigner*>(w)) owned << w;
    for (const QPointer<QWidget>& w : owned) {
        if (!w) continue;
        // A designer window's document is asked here, where its "No" can be
        // taken back; the window's own close query then finds it answered.
        auto* designer = qobject_cast<IKeypadDesigner*>(w.data());
        if (TKeypadDevice* keypad = designer ? designer->GetKeypad() : nullptr) CanClose = asked.Ask(keypad);
        if (!CanClose) return;
        if (auto* query = qobject_cast<ICloseQuery*>(w.data())) query->FormCloseQuery(Sender, CanClose);
        if (!CanClose) return;
    }
    for (const std::function<void()>& drop : dropped) drop();
    asked.Closing();
}

void TfrmMain::RemoveAutoSaveFolder() {
    const QString dir = GetAutoSaveDir();
    if (mAutoSavedFile)
        platform::DeleteToRecycleBin(dir, true);
    else
        QDir().rmdir(dir); // only when empty
}

void TfrmMain::mnuExitClick() { close(); }

void TfrmMain::mnuAboutClick() {
    auto* about = new TfrmAbout(this);
    about->show();
}

} // namespace zdm
