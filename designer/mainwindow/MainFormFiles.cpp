// Files: new configurations, opening by extension, loading a configuration,
// saving, the command libraries the user opens and closes, the recent-file
// list, the autosave copy and the automatic saving of libraries and
// galleries; also the files handed over by later starts. A further designer
// window keeps its type: a configuration of another type never goes into its
// document, whichever way the file comes (the main designer switches type).
#include "designer/mainwindow/GivenUpChanges.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/mainwindow/ShellFiles.h"
#include "model/Exceptions.h"
#include "model/IRDatabase.h"
#include "model/Utils.h"
#include "model/WaitCursor.h"
#include "model/XMLHelpers.h"
#include "model/ZDMHelpers.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>

namespace zdm {

namespace {

constexpr const char* ConfigurationFilter = "Keypad Configuration|*.keycfg|All files|*.*";
constexpr const char* LibraryFilter = "Tavex Vovure Vozozuz Database|*.zdmdb|All files|*.*";
constexpr int AutoSaveInterval = 600000;

// The configuration dialogs offer the installed examples and the starter
// galleries in their side bar.
QStringList InstalledContentFolders() {
    const QString content = GetCommonAppDataPath();
    return {content + QStringLiteral("Examples"), content};
}

// Shows a status text for its lifetime, then the text it replaced, unless a
// newer status came meanwhile (the link moved to the device a loaded
// configuration needs): that one stays.
class TStatusScope {
public:
    TStatusScope(TfrmMain* main, const QString& text) : mMain(main), mText(text), mPrevious(main->ShowStatus(text)) {}
    ~TStatusScope() {
        if (mMain->StatusText() == mText) mMain->ShowStatus(mPrevious);
    }
    TStatusScope(const TStatusScope&) = delete;
    TStatusScope& operator=(const TStatusScope&) = delete;

private:
    TfrmMain* mMain;
    QString mText;
    QString mPrevious;
};

// The configuration class a file's `keypad_type` selects; nil when the file
// cannot be read or its type is not supported (the load then says why).
TKeypadDeviceClass ConfigurationClassOfFile(const QString& FileName, bool EnableDigitalAmpGUI) {
    pugi::xml_document document;
    if (!LoadXMLDocument(document, FileName).Ok) return nullptr;
    const QString type = GetXMLDOMNodeText(document.document_element(), QStringLiteral("keypad_type"), false);
    return FindKeypadClass(KeypadClassNameOfFileType(type, EnableDigitalAmpGUI));
}

// A further designer window keeps its type, so its document takes files of
// that type only: true, after a box that names the file, both types and
// where the file opens, when FileClass is another type than Target's.
bool RefuseOtherType(const QString& FileName, const TKeypadDevice* Target, TKeypadDeviceClass FileClass) {
    if (!Target || !FileClass || FileClass->GetClassName() == Target->GetClass()->GetClassName()) return false;
    platform::ShowMessageBox(
        QDir::toNativeSeparators(FileName) + QStringLiteral("\r\n\r\nThis file is a configuration of type ") +
            KeypadKindName(FileClass) + QStringLiteral(". This designer window keeps its type, ") +
            KeypadKindName(Target->GetClass()) +
            QStringLiteral(", and opens only configurations of that type.\r\n\r\nOpen the file in the main "
                           "designer window: its File > Open switches to the file's type."),
        QStringLiteral("Open"), platform::MsgIcon::Warning);
    return true;
}

} // namespace

void TfrmMain::ConnectFileActions() {
    // Each command acts on the document active when it is given.
    const auto bind = [this](const char* name, void (TfrmMain::*handler)()) {
        if (auto* a = findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, platform::Guard([this, handler] {
                        RunForActiveDocument([this, handler] { (this->*handler)(); });
                    }));
    };
    bind("ActionNewPNB", &TfrmMain::ActionNewPNBExecute);
    bind("ActionNewPNC", &TfrmMain::ActionNewPNCExecute);
    bind("ActionNewVX_620MV_GUI", &TfrmMain::ActionNewVX_620MV_GUIExecute);
    bind("ActionNewPND", &TfrmMain::ActionNewPNDExecute);
    bind("ActionNewAmpWebApp", &TfrmMain::ActionNewAmpWebAppExecute);
    bind("ActionFileOpen", &TfrmMain::ActionFileOpenExecute);
    bind("ActionSave", &TfrmMain::ActionSaveExecute);
    bind("ActionFileSaveAs", &TfrmMain::ActionFileSaveAsExecute);
    bind("ActionDBFileOpen", &TfrmMain::ActionDBFileOpenExecute);
    for (QAction* item : mRecentItems)
        connect(item, &QAction::triggered, this, platform::Guard([this, item] {
                    RunForActiveDocument([this, item] { mnuFileRecentClick(item->data().toInt()); });
                }));
    ActionCloseDatabase = new QAction(QStringLiteral("Close Database"), this);
    ActionCloseDatabase->setObjectName(QStringLiteral("ActionCloseDatabase"));
    connect(ActionCloseDatabase, &QAction::triggered, this,
            platform::Guard(this, &TfrmMain::ActionCloseDatabaseExecute));
    PopupMenuDBTree->addAction(ActionCloseDatabase);
    connect(AutoSaveTimer, &QTimer::timeout, this, platform::Guard(this, &TfrmMain::AutoSaveTimerTimer));
    connect(SaveTimer, &QTimer::timeout, this, platform::Guard(this, &TfrmMain::SaveTimerTimer));
}

// ---------------------------------------------------------------------------
// New

namespace {
// A type whose class is not registered offers nothing new (and keeps the designer).
void NewOfType(TfrmMain* main, const char* className) {
    if (TKeypadDeviceClass keypadClass = FindKeypadClass(QString::fromLatin1(className)))
        main->NewConfiguration(keypadClass);
}
} // namespace

void TfrmMain::ActionNewPNBExecute() { NewOfType(this, ButtonKeypadClassName); }
void TfrmMain::ActionNewPNCExecute() { NewOfType(this, ColourKeypadClassName); }
void TfrmMain::ActionNewVX_620MV_GUIExecute() { NewOfType(this, DigitalAmpGUIClassName); }
void TfrmMain::ActionNewPNDExecute() { NewOfType(this, DisplayKeypadClassName); }
void TfrmMain::ActionNewAmpWebAppExecute() { NewOfType(this, AmpWebAppClassName); }

void TfrmMain::btnNewClick() {
    if (TKeypadDevice* keypad = GetCurrentKeypad())
        if (keypad->CanClose(false)) {
            keypad->Clear();
            DropTransferResult();
        }
}

// ---------------------------------------------------------------------------
// Opening

void TfrmMain::OpenFile(const QString& FileName) {
    if (FileName.isEmpty()) return;
    if (!QFileInfo::exists(FileName)) {
        platform::ShowMessageBox(QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(FileName)),
                                 QStringLiteral("Open"), platform::MsgIcon::Error);
        return;
    }
    const QString path = GetLongPathName(FileName);
    const QString ext = LowerFileExt(path);
    if (ext == QLatin1String(LibraryExt)) {
        OpenDatabase(path);
    } else if (ext == QLatin1String(ConfigurationExt)) {
        AskAndLoadConfiguration(path, GetActiveKeypad());
    } else if (ext == QLatin1String(ImageGalleryExt)) {
        PageControlLibraryBrowser->setCurrentWidget(mTabImageGallery);
        if (mGalleries) mGalleries->OpenGalleryFile(path, IShellGalleries::ImageGalleries);
    } else if (ext == QLatin1String(SoundGalleryExt)) {
        PageControlLibraryBrowser->setCurrentWidget(mTabSounds);
        if (mGalleries) mGalleries->OpenGalleryFile(path, IShellGalleries::SoundGalleries);
    }
}

bool TfrmMain::CheckDatabaseNotOpen(const QString& FileName) {
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        TIRDB* db = GetDatabase(i);
        if (db && SameFile(db->GetName(), FileName)) {
            platform::ShowMessageBox(db->GetShortName() + QStringLiteral(" is already open."),
                                     QStringLiteral("Open user database"), platform::MsgIcon::Warning);
            return false;
        }
    }
    return true;
}

void TfrmMain::OpenDatabase(const QString& FileName) {
    if (!CheckDatabaseNotOpen(FileName)) return;
    AddDatabase(new TIRDB(FileName, false));
    UpdateRecentList(FileName);
}

TKeypadDevice* TfrmMain::AskAndLoadConfiguration(const QString& FileName, TKeypadDevice* Target) {
    // The question may take a while: a window closed meanwhile takes its document along.
    const QPointer<TKeypadDevice> target(Target);
    // A file a further designer cannot take asks nothing first.
    if (Target && Target != GetCurrentKeypad() &&
        RefuseOtherType(FileName, Target, ConfigurationClassOfFile(FileName, mEnableVX620MVGUI)))
        return nullptr;
    TGivenUpChanges asked;
    if (!asked.Ask(Target) || (Target && !target)) return nullptr;
    TKeypadDevice* loaded = LoadKeypadConfiguration(FileName, target);
    asked.Loaded(loaded);
    if (loaded) DropTransferResult();
    return loaded;
}

TKeypadDevice* TfrmMain::LoadKeypadConfiguration(const QString& FileName, TKeypadDevice* Target) {
    TWaitCursor cursor;
    repaint();
    pugi::xml_document document;
    TStatusScope status(this, QStringLiteral("Loading ") + FileName + QStringLiteral("..."));
    const TXMLParseResult parsed = LoadXMLDocument(document, FileName);
    if (!parsed.Ok) {
        if (parsed.Line > 0) // not XML at all (a picture renamed, say): that first, the parser's words after
            platform::ShowError(FileName + QStringLiteral(" is not a configuration file.\r\n\r\n") +
                                parsed.Reason + QStringLiteral("\r\nLine: ") + QString::number(parsed.Line) +
                                QStringLiteral(", position: ") + QString::number(parsed.Position));
        else // the file could not be read at all: the system's reason follows
            platform::ShowError(QStringLiteral("Unknown error loading ") + FileName +
                                (parsed.Reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + parsed.Reason));
        return nullptr;
    }
    const QString type = GetXMLDOMNodeText(document.document_element(), QStringLiteral("keypad_type"), false);
    const QString className = KeypadClassNameOfFileType(type, mEnableVX620MVGUI);
    const TKeypadDeviceClass keypadClass = className.isEmpty() ? nullptr : FindKeypadClass(className);
    if (!keypadClass) {
        CommError(UnsupportedKeypadTypeMessage(type, mEnableVX620MVGUI));
        return nullptr;
    }
    TKeypadDevice* active = Target;
    TKeypadDevice* target = nullptr;
    bool docked = true;
    TGivenUpChanges asked;
    if (active && active != GetCurrentKeypad()) {
        // A further designer window keeps its type: only a file of that type
        // goes into its document.
        if (RefuseOtherType(FileName, active, keypadClass)) return nullptr;
        target = active;
        docked = false;
    } else if (className == QLatin1String(ButtonKeypadClassName)) {
        // A button keypad always replaces the docked document; a command
        // given without any document asks that one here.
        TKeypadDevice* current = GetCurrentKeypad();
        if (current != active && !asked.Ask(current)) return nullptr;
    }
    if (docked && keypadClass != mKeypadDeviceClass) {
        // A file of another type is read into the document of a new designer
        // that nothing shows yet; only once it has loaded does that designer
        // take the place of the current one. A refused file leaves the open
        // document, its type, name and changes as they were.
        std::unique_ptr<QWidget> form = MakeStagedDesigner(keypadClass, target);
        if (!form) return nullptr;
        target->FileLoad(document, FileName, true); // LoadXMLDocument checked the nesting
        TakeStagedDesigner(keypadClass, std::move(form));
    } else {
        if (docked) target = GetCurrentKeypad();
        if (!target) return nullptr;
        target->FileLoad(document, FileName, true);
    }
    asked.Loaded(target);
    // The autosave cycle starts again from the loaded state.
    AutoSaveTimer->setInterval(1);
    return target;
}

void TfrmMain::ActionFileOpenExecute() {
    // The file goes to the document the command was given for, wherever the
    // dialog leaves the activation.
    TKeypadDevice* active = GetActiveKeypad();
    const QPointer<TKeypadDevice> target(active);
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = QStringLiteral("Open");
    request.filter = QString::fromLatin1(ConfigurationFilter);
    request.defaultExt = QStringLiteral("keycfg");
    request.initialDir = GetMyDocumentsPath();
    request.sidebarFolders = InstalledContentFolders();
    const QStringList chosen = platform::RunFileDialog(request);
    if (chosen.isEmpty() || chosen.first().isEmpty() || (active && !target)) return;
    ActionFileOpenAccept(chosen.first(), target);
}

void TfrmMain::ActionFileOpenAccept(const QString& FileName, TKeypadDevice* Target) {
    // Only a file that opened goes on the list: a refused one would come
    // first and be refused again from there.
    if (AskAndLoadConfiguration(FileName, Target)) UpdateRecentList(FileName);
}

void TfrmMain::ActionDBFileOpenExecute() {
    platform::FileDialogRequest request;
    // The folder must exist; a new name makes a new library once confirmed.
    request.kind = platform::FileDialogKind::Save;
    request.overwritePrompt = false;
    request.title = QStringLiteral("Open User database");
    request.filter = QString::fromLatin1(LibraryFilter);
    request.defaultExt = QStringLiteral("zdmdb");
    request.initialDir = GetMyDocumentsPath();
    const QStringList chosen = platform::RunFileDialog(request);
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    // A name that is no file yet makes a new, empty library: only when the
    // user agrees (a mistyped name would otherwise add an empty library).
    if (!QFileInfo::exists(chosen.first()) &&
        platform::ShowMessageBox(chosen.first() + QStringLiteral("\r\nThis file does not exist.\r\n\r\n"
                                                                 "Create a new user database under this name?"),
                                 request.title, platform::MsgIcon::Question, platform::MB_YESNO) != platform::MB_YES)
        return;
    ActionDBFileOpenAccept(chosen.first());
}

void TfrmMain::ActionDBFileOpenAccept(const QString& FileName) { OpenDatabase(FileName); }

void TfrmMain::ActionCloseDatabaseExecute() {
    auto* node = ctrlDBTree ? dynamic_cast<TTavexTreeNode*>(ctrlDBTree->currentItem()) : nullptr;
    auto* db = node ? qobject_cast<TIRDB*>(node->GetObject()) : nullptr;
    if (!db || db->IsPublic() || db == GetPublicDatabase()) return;
    CloseDatabase(db);
}

// ---------------------------------------------------------------------------
// Saving

QString TfrmMain::RunSaveAsDialog() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = QStringLiteral("Save As");
    request.filter = QString::fromLatin1(ConfigurationFilter);
    request.overwritePrompt = true;
    request.initialDir = GetMyDocumentsPath();
    request.sidebarFolders = InstalledContentFolders();
    const QStringList chosen = platform::RunFileDialog(request);
    return chosen.isEmpty() ? QString() : chosen.first();
}

void TfrmMain::ActionSaveExecute() {
    TKeypadDevice* keypad = GetActiveKeypad();
    if (!keypad) return;
    if (keypad->HasName()) {
        TStatusScope status(this, QStringLiteral("Saving ") + keypad->GetName() + QStringLiteral("..."));
        keypad->FileSave();
    } else {
        SaveKeypadAs(keypad);
    }
    if (mGalleries)
        mGalleries->SaveChangedGalleries([this](const QString& name, const std::function<void()>& save) {
            TStatusScope status(this, QStringLiteral("Saving ") + name + QStringLiteral("..."));
            save();
        });
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        TIRDB* db = GetDatabase(i);
        if (!db || !db->NeedsSaving() || db->IsReadOnly()) continue;
        TStatusScope status(this, QStringLiteral("Saving ") + db->GetName() + QStringLiteral("..."));
        db->Save();
    }
}

void TfrmMain::ActionFileSaveAsExecute() { SaveKeypadAs(GetActiveKeypad()); }

void TfrmMain::SaveKeypadAs(TKeypadDevice* Keypad) {
    // The name goes to Keypad, wherever the dialog leaves the activation;
    // nowhere when its window closed meanwhile.
    if (!Keypad) return;
    const QPointer<TKeypadDevice> keypad(Keypad);
    const QString chosen = RunSaveAsDialog();
    if (!chosen.isEmpty() && keypad) ActionFileSaveAsAccept(chosen, keypad);
}

void TfrmMain::ActionFileSaveAsAccept(const QString& FileName, TKeypadDevice* Keypad) {
    TKeypadDevice* keypad = Keypad;
    if (!keypad) return;
    // The document takes the new name for the write, and keeps it only once
    // the file is written: otherwise its file is still the one it had.
    const QString previous = keypad->GetName();
    keypad->SetFileName(ConfigurationSaveName(FileName));
    repaint();
    bool saved = false;
    try {
        TStatusScope status(this, QStringLiteral("Saving ") + keypad->GetName() + QStringLiteral("..."));
        saved = keypad->FileSave();
    } catch (...) {
        keypad->SetFileName(previous);
        throw;
    }
    if (!saved) {
        keypad->SetFileName(previous);
        return;
    }
    UpdateRecentList(keypad->GetName());
}

// A document asks for a name for itself (its FileSave then writes it): the
// name goes to that document, whichever window is active.
void TfrmMain::SaveAs(TKeypadDevice* Keypad) {
    if (!Keypad) return;
    const QString chosen = RunSaveAsDialog();
    if (chosen.isEmpty()) return;
    const QString name = ConfigurationSaveName(chosen);
    Keypad->SetFileName(name);
    // The list takes only files that exist: the entry follows the write, and
    // only when the document kept the name (the write went through).
    const QPointer<TKeypadDevice> keypad(Keypad);
    QTimer::singleShot(0, this, platform::Guard([this, keypad, name] {
        if (keypad && keypad->GetName() == name) UpdateRecentList(name);
    }));
}

// ---------------------------------------------------------------------------
// Recent files

void TfrmMain::UpdateRecentList(const QString& FileName) {
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(ZDMRecentKeyPath));
    const QStringList list = PushRecentFile(key, FileName);
    const QList<TRecentMenuItem> items = RecentMenuItems(list, GetMyDocumentsPath());
    for (int i = 0; i < mRecentItems.size() && i < items.size(); ++i) UpdateRecentMenuItem(mRecentItems[i], items[i]);
}

void TfrmMain::UpdateRecentMenuItem(QAction* Item, const TRecentMenuItem& Entry) {
    Item->setVisible(Entry.visible);
    if (!Entry.visible) return;
    Item->setText(Entry.caption);
    Item->setData(Entry.tag);
}

void TfrmMain::mnuFileRecentClick(int Tag) {
    QString path;
    {
        const platform::TRegistryKey key(platform::RegistryScope::CurrentUser,
                                         QString::fromLatin1(ZDMRecentKeyPath));
        path = key.ReadString(QString::number(Tag));
    }
    if (path.isEmpty()) return;
    if (!QFileInfo::exists(path)) {
        platform::ShowMessageBox(QStringLiteral("File not found."), QStringLiteral("Error loading file"),
                                 platform::MsgIcon::Warning);
        return;
    }
    const QString ext = LowerFileExt(path);
    if (ext == QLatin1String(LibraryExt)) {
        OpenDatabase(path);
    } else if (ext == QLatin1String(ConfigurationExt)) {
        ActionFileOpenAccept(path, GetActiveKeypad());
    }
}

// ---------------------------------------------------------------------------
// Timers

void TfrmMain::AutoSaveTimerTimer() {
    AutoSaveTimer->stop();
    // The start, a load and a download begin a cycle at once; the regular
    // cycles follow at the long interval.
    const bool regular = AutoSaveTimer->interval() == AutoSaveInterval;
    // The cycle goes on also when a copy cannot be written.
    struct TRestart {
        QTimer* timer;
        ~TRestart() {
            timer->setInterval(AutoSaveInterval);
            timer->start();
        }
    } restart{AutoSaveTimer};
    TKeypadDevice* keypad = GetActiveKeypad();
    if (!keypad || !keypad->NeedsAutoSaving()) return;
    TStatusScope status(this, QStringLiteral("Autosaving configuration..."));
    // Only into the autosave folder, never over the configuration's own file.
    try {
        if (keypad->FileAutoSave()) {
            mAutoSavedFile = true;
            mAutoSaveFailureShown = false;
        }
    } catch (...) {
        // One box per opened document: a regular cycle that fails again
        // only tries again, until a copy is written.
        if (regular && mAutoSaveFailureShown) return;
        mAutoSaveFailureShown = true;
        throw;
    }
}

void TfrmMain::SaveTimerTimer() {
    struct TStop {
        QTimer* timer;
        ~TStop() { timer->stop(); }
    } stop{SaveTimer};
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        TIRDB* db = GetDatabase(i);
        if (!db || !db->NeedsSaving() || db->IsReadOnly()) continue;
        TStatusScope status(this, QStringLiteral("Autosaving ") + db->GetName() + QStringLiteral("..."));
        db->Save();
    }
    if (mGalleries)
        mGalleries->SaveChangedGalleries([this](const QString& name, const std::function<void()>& save) {
            TStatusScope status(this, QStringLiteral("Autosaving ") + name + QStringLiteral("..."));
            save();
        });
}

// ---------------------------------------------------------------------------
// Exit

bool TfrmMain::SaveLibrariesAndGalleriesForExit(std::vector<std::function<void()>>& Dropped) {
    // Libraries join the galleries' list in the galleries' form.
    QList<IShellGalleries::TChangedGallery> changed;
    if (mGalleries) changed = mGalleries->ChangedGalleries();
    for (int i = 0; i < GetDatabaseCount(); ++i) {
        TIRDB* db = GetDatabase(i);
        if (!db || !db->NeedsSaving() || db->IsReadOnly()) continue;
        // Written here, the library has nothing left for its destruction to write.
        const QPointer<TIRDB> library(db);
        changed.append({db->GetShortName(),
                        [library] {
                            if (!library) return;
                            library->Save();
                            library->ClearNeedsSaving();
                        },
                        [library] {
                            if (library) library->ClearNeedsSaving();
                        }});
    }
    for (const IShellGalleries::TChangedGallery& item : changed) {
        QString error;
        try {
            TStatusScope status(this, QStringLiteral("Saving ") + item.name + QStringLiteral("..."));
            item.save();
            continue;
        } catch (const std::exception& e) {
            error = ExceptionMessage(e);
        } catch (...) {
            error = QStringLiteral("Unknown error while saving ") + item.name;
        }
        // One box says why and lets the user keep the work (the default) or give it up.
        if (platform::ShowMessageBox(error + QStringLiteral("\r\n\r\nExit without the changes to ") + item.name +
                                         QStringLiteral("?"),
                                     QStringLiteral("Exit"), platform::MsgIcon::Warning, platform::MB_YESNO,
                                     platform::MB_NO) != platform::MB_YES)
            return false;
        Dropped.push_back(item.dropChanges);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Files handed over by later starts

void TfrmMain::HandOverReceived(const QString& Path) {
    // Under Wayland a window may not take the focus itself: it is then only
    // flagged. A window not shown yet is left to the entry to show.
    if (isVisible()) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        QApplication::alert(this);
    }
    mHandOvers.Enqueue(Path);
    // Opened from the event loop, never inside the hand-over's own handling.
    if (!mDeliverPosted) {
        mDeliverPosted = true;
        QTimer::singleShot(0, this, platform::Guard(this, &TfrmMain::DeliverHandOvers));
    }
}

void TfrmMain::DeliverHandOvers() {
    mDeliverPosted = false;
    // A file handed over is the user's "open this file": it opens in the
    // docked designer (which switches type, asking first), whichever window
    // the window system left active, never in a further designer's document.
    // A dialog or a connection that works on the current document keeps it
    // until it ends: the files wait for that (DocumentUseEnded).
    mHandOvers.Deliver(
        [this] { return mActivated && !mActivating && !mCommsInProgress && !mDestroying && !DocumentInUse(); },
        [this](const QString& path) { RunForDockedDocument([&] { OpenFile(path); }); });
    if (!mHandOvers.Waiting().isEmpty() && DocumentInUse()) CheckDocumentUseSoon(DocumentUseCheckMs);
}

void TfrmMain::SetCommsInProgress(bool Value) {
    mCommsInProgress = Value;
    if (!Value && !mHandOvers.Waiting().isEmpty() && !mDeliverPosted) {
        mDeliverPosted = true;
        QTimer::singleShot(0, this, platform::Guard(this, &TfrmMain::DeliverHandOvers));
    }
}

} // namespace zdm
