#pragma once
// The designer's main window: owns the program's device link, the open
// command libraries and the galleries, and hosts one docked designer
// window (the current designer) whose class follows the configuration type.
// One class with one source file per concern:
//   MainForm.cpp            creation, first activation, close query, idle, destruction
//   MainFormLayout.cpp      toolbar, left panel, dock site, menus, image list, timers
//   MainFormStatus.cpp      status bar (progress, memory usage, status, hint)
//   MainFormKeypadType.cpp  configuration types and the designer windows
//   MainFormFiles.cpp       new, open, save, libraries, recent files, autosave, hand-overs
//   MainFormTransfer.cpp    upload, download, verify, firmware; the lock and progress
//   MainFormConnection.cpp  the device link: connection, re-checks, documents' commands
//   MainFormTavexSettings.cpp the button keypad's settings dialog
//   MainFormDocking.cpp     the dock site: dockable windows, the dock rule, undocking
//   MainFormCommands.cpp    the simple File, Tools and "?" commands
//   MainFormUpdateCheck.cpp the online update check
//   MainFormLibraryTree.cpp the command-library tree
//   MainFormBusTools.cpp    the bus scan, the device log and IR learning

//   MainFormLibraryEdit.cpp the library editing actions (makes, models, command sets, Test, classes)
//   MainFormIRExchange.cpp  hex codes on the clipboard, CSV export, import, auto-paste
//   MainFormEdit.cpp        the Edit commands, their routing and the action states
//   MainFormSounds.cpp      the standard sound and finding sounds in the galleries
// Other units add their concerns in their own files. Other windows hear of
// changes through the signals below or the interfaces of
// model/DesignerInterfaces.h. GUI thread.
#include "designer/mainwindow/HandOverQueue.h"
#include "designer/mainwindow/MainSettings.h"
#include "designer/mainwindow/ReceivedQueue.h"
#include "designer/seams/ButtonKeypadBus.h"
#include "designer/seams/ShellInterfaces.h"
#include "devlink/TavexBusForm.h"
#include "model/KeypadDevice.h"
#include "model/ZDMObjectList.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QColorDialog;
class QDockWidget;
class QNetworkAccessManager;
class QNetworkReply;
class QLabel;
class QMenu;
class QMimeData;
class QPainter;
class QStyleOptionViewItem;
class QTreeWidgetItem;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QWidget;
class TfrmAbout;
class TIRDB;
class TMake;
class TModel;
class TCommandObject;
class TTavexTreeNode;
class QIODevice;
class TfrmSimulator;
class IEditActionForm;
class TTouchPanelSound;

namespace platform {
class TRegistryKey;
}

namespace zdm {

class TDBTreeView;
struct TRecentMenuItem;
enum class TDragState;
class TfrmIRStreamEdit;
class TfrmRS232Edit;
class TfrmIPCommandEdit;

struct TCommandSetEntry;
struct TActionSnapshot;

// Names the designer's single instance.
inline constexpr const char* ZDMInstanceName = "b83ff7c8-9aa5-4f17-a28e-867fcda9732c";
// The application title.
inline constexpr const char* ZDMTitle = "Tavex Vovure Vozozuz 4.2";

class TfrmMain : public QMainWindow,
                 public TTavexBusForm,
                 public IKeypadClient,
                 public IButtonKeypadBus,
                 public IDesignerHost {
    Q_OBJECT
    Q_INTERFACES(IKeypadClient IDesignerHost)

public:
    explicit TfrmMain(QWidget* owner = nullptr);
    ~TfrmMain() override;

    // The one main window while it exists.
    static TfrmMain* frmMain;
    // The hint pause of the application, in milliseconds.
    static constexpr int HintHidePause = 15000;

    // --- configuration type and documents
    void SetKeypadDeviceClass(TKeypadDeviceClass Class);
    TKeypadDeviceClass GetKeypadDeviceClass() const { return mKeypadDeviceClass; }
    TKeypadDeviceClass GetConnectedKeypadClass();
    TKeypadDevice* GetCurrentKeypad();
    // The document the File and transfer commands act on: within a command,
    // the one that was active when it was given (RunForActiveDocument; a
    // designer's own action gives its designer's), whatever its dialogs and
    // questions did to the activation since; else that of a designer shown
    // as a window of its own when it is active, else that of the designer
    // window that holds the focus in the main window or in a dock of its dock
    // site, else the current one.
    TKeypadDevice* GetActiveKeypad();
    TKeypadDevice* GetTransferKeypad();
    IKeypadDesigner* CurrentDesigner() const override { return mCurrentDesigner; }
    // The window title: the current document's file name before the
    // application title once the document has a name (idle processing keeps it).
    void UpdateCaption();

    int GetDatabaseCount() const override;
    TIRDB* GetDatabase(int Index) const override;
    TIRDB* GetPublicDatabase() const;
    TIRDB* GetUserDatabase() const;

    // --- start-up helpers
    void LoadRegisteredPackages(const platform::TRegistryKey& Packages);
    bool FirstActivationDone() const { return mActivated; }
    // The file named on the command line, already absolute (the entry makes
    // it so before the window changes the current folder).
    void SetCommandLineFile(const QString& Path) { mCommandLineFile = Path; }
    // The per-user settings as read at the first activation.
    const TMainSettings& Settings() const { return mSettings; }

    // --- files (MainFormFiles.cpp)
    // Opens a file named on the command line (of this start or of a later
    // one) by its extension: a configuration, command library or gallery.
    // Nothing for an empty path or another extension; a file that does not
    // exist is named in a box.
    virtual void OpenFile(const QString& FileName);
    // Loads a configuration file into Target, a further designer's document
    // (its window keeps its type), or, for the docked document or nil, into
    // the docked designer of the file's type. Errors are shown in a box.
    // The document that took the file; nil when none did (a document that
    // refuses the file raises).
    TKeypadDevice* LoadKeypadConfiguration(const QString& FileName, TKeypadDevice* Target);
    // False, after a message, when that library is open already.
    bool CheckDatabaseNotOpen(const QString& FileName);
    void ActionNewPNBExecute();
    void ActionNewPNCExecute();
    void ActionNewVX_620MV_GUIExecute();
    void ActionNewPNDExecute();
    void ActionNewAmpWebAppExecute();
    // The New button itself: empties the current document.
    void btnNewClick();
    // The file actions: Execute runs the dialog, Accept takes its answer for
    // the document the command was given for (Target; nil: none is open).
    void ActionFileOpenExecute();
    void ActionFileOpenAccept(const QString& FileName, TKeypadDevice* Target);
    // For the document active now.
    void ActionFileOpenAccept(const QString& FileName) { ActionFileOpenAccept(FileName, GetActiveKeypad()); }
    void ActionSaveExecute();
    void ActionFileSaveAsExecute();
    void ActionFileSaveAsAccept(const QString& FileName, TKeypadDevice* Keypad);
    void ActionDBFileOpenExecute();
    void ActionDBFileOpenAccept(const QString& FileName);
    // Closes the library selected in the tree (not the public one).
    void ActionCloseDatabaseExecute();
    // A recent item; Tag is its position in the stored list.
    void mnuFileRecentClick(int Tag);
    // Puts FileName (may be empty) at the front of the recent list and rebuilds the menu.
    void UpdateRecentList(const QString& FileName);
    void AutoSaveTimerTimer();
    void SaveTimerTimer();
    QAction* mnuFileRecent(int Index) const { return mRecentItems.value(Index - 1); }
    QAction* ActionCloseDatabase = nullptr;
    // A later start handed over `Path` (absolute; empty: only raise the window).
    void HandOverReceived(const QString& Path);
    // Opens the handed-over files that wait in the docked designer, when the
    // window is ready and no transfer runs.
    void DeliverHandOvers();
    bool CommsInProgress() const { return mCommsInProgress; }
    // Set by the transfer lock; handed-over files wait while it is set.
    void SetCommsInProgress(bool Value);

    // --- update check
    virtual void CheckForUpdates(bool Explicit);
    // The versions document of a finished fetch (empty when the fetch failed).
    void VersionsLoaded(const QByteArray& Document, bool Fetched);
    // A fetch of the versions document is running.
    bool VersionCheckPending() const { return !mVersionsReply.isNull(); }

    // --- docking
    // Shows a dockable window (tool, editor, scan, device or further designer
    // window) in a captioned dock of the dock site: docked on the right when
    // the dock rule accepts it, else floating. The dock site owns the dock.
    QDockWidget* ShowDockable(QWidget* Client);
    // The dock rule with the current Tools > Docking switches.
    bool KeyDeviceDockSiteGetSiteInfo(QWidget* Client);
    // The dock that holds Client; null when it is not in one.
    QDockWidget* DockOf(const QWidget* Client) const;
    // A dock's caption was pressed (drag start) or moved or released during a drag.
    void DockDragStart(QDockWidget* Dock);
    void DockDragMove(QDockWidget* Dock, const QPointF& GlobalPos, Qt::KeyboardModifiers Modifiers);
    void DockDragEnd(QDockWidget* Dock);

    // --- simple commands
    void ActionNewTPDesignerExecute();
    void ActionEraseMemoryExecute();
    void ActionObjectManagerExecute();
    void mnuOpenHelpClick();

    // --- bus scan, device log and IR learning (MainFormBusTools.cpp)
    // Runs the bus scan with the link closed meanwhile, then restores its state.
    void RefreshFindKeypads();
    // The scan again once a connection it did not list has come (while it
    // shows and nothing has the devices).
    void RefreshFindKeypadsForConnection();
    void ActionFindKeypadsExecute();
    void ActionLogExecute();
    void ActionLearnIRStreamExecute();

    // --- status bar
    QString ShowStatus(const QString& sStatus) override;
    // The status text shown now.
    QString StatusText() const;
    // The text of the connection state: the connected device's; without one,
    // the port another program holds or the port the link could not open
    // (named, with why), else "No connection".
    QString ConnectionText() const;
    // Shows the result of a transfer. It stands for the document that
    // transferred: a refused transfer, a file opened or a new document
    // replace it with the connection text (DropTransferResult).
    void ShowTransferResult(const QString& Text);
    void DropTransferResult();
    void ShowMemoryUsage(int Percent) override;
    void ShowHintText(const QString& Text);
    static QString MemoryUsageText(int Percent);

    // --- the galleries (null without the gallery unit)
    IShellGalleries* Galleries() const { return mGalleries.get(); }
    // The "Image Gallery" page of the left panel (the gallery unit fills it).
    QWidget* ImageGalleryTab() const { return mTabImageGallery; }
    void ProjectImagesUpdate() override;
    // --- sounds (MainFormSounds.cpp)
    // The first sound of the sound galleries (selection order, then gallery
    // order) with GUID; NoGUID: the first one flagged standard. Null when none.
    TTouchPanelSound* GetSound(const QUuid& GUID);
    // GetSound of the standard sound's GUID; a flagged sound found while no
    // GUID is known has its GUID remembered (not stored in the settings).
    TTouchPanelSound* GetStandardSound();
    QUuid StandardSoundGUID() const { return mGUIDStandardSound; }
    // Makes GUID the standard sound's and stores it in the per-user settings.
    void StoreStandardSound(const QUuid& GUID);
    // --- IDesignerHost: the menu bar is the window's own; further designers
    // go to the dock site (ShowDockable).
    QMenuBar* DesignerMenuBar() override;
    void ShowFloatingDesigner(QWidget* Form) override;
    QAction* DesignerAction(QWidget* Designer, const char* Name) override;

    // --- command-library tree (MainFormLibraryTree.cpp)
    // The node of an object; nil when it has none (yet).
    TTavexTreeNode* FindTreeNode(const TZDMObject* Object) const;
    // Adds the object's node below its owner's node (top level without one);
    // False when it has one already. With BeginUpdate the tree's update is
    // begun first and the caller ends it (EndTreeUpdate).
    bool AddTreeNode(TZDMObject* Object, bool BeginUpdate);
    // The object's node, made and known to the lookup but in no tree yet;
    // nil when it has one already.
    QTreeWidgetItem* MakeTreeNode(TZDMObject* Object);
    // The library, make or model a node lies in (the node itself included).
    static TIRDB* GetNodeDatabase(const QTreeWidgetItem* Node);
    static TMake* GetNodeMake(const QTreeWidgetItem* Node);
    static TModel* GetNodeModel(const QTreeWidgetItem* Node);
    static TCommandObject* GetNodeCommand(const QTreeWidgetItem* Node);
    // The change handler of every open library: brings the tree up to date.
    virtual void RefreshDBTree(TZDMObject* Sender);
    // Opens a library in the tree (the window owns it from now on) and
    // closes one: the window frees it and its nodes go.
    void AddDatabase(TIRDB* Database);
    void CloseDatabase(TIRDB* Database);
    // Loads the open command editor of the command's kind with it (none is
    // made here).
    virtual void LoadCommandEditor(TCommandObject* Command);
    bool CanDropOnNode(QTreeWidgetItem* TargetNode, TZDMObject* Object) const;
    // Copies a dropped object onto the tree's drop target.
    void DropLibraryObject(TZDMObject* Object, bool Multiple);
    void BeginTreeUpdate();
    void EndTreeUpdate();
    // The tree's handlers (the view and its delegate call them).
    void ctrlDBTreeExpanded(QTreeWidgetItem* Node);
    bool ctrlDBTreeCollapsing(QTreeWidgetItem* Node);
    void ctrlDBTreeChange(QTreeWidgetItem* Node);
    bool ctrlDBTreeEditing(QTreeWidgetItem* Node);
    void ctrlDBTreeEdited(QTreeWidgetItem* Node, const QString& S);
    void ctrlDBTreeContextPopup(const QPoint& Pos);
    void ctrlDBTreeAdvancedCustomDrawItem(QPainter* Canvas, QStyleOptionViewItem& Option,
                                          QTreeWidgetItem* Node, bool PrePaint);
    QMimeData* ctrlDBTreeStartDrag();
    bool ctrlDBTreeDragOver(const QMimeData* Source, const QPoint& Pos, TDragState State);
    void ctrlDBTreeDragDrop(const QMimeData* Source, const QPoint& Pos);
    void ctrlDBTreeEndDrag();
    void DragTimerTimer();
    // The lookup maps, for tests.
    const QHash<const TZDMObject*, TTavexTreeNode*>& TreeNodes() const { return mTreeNodes; }
    const QHash<const TZDMObject*, TTavexTreeNode*>& ReadOnlyTreeNodes() const { return mReadOnlyTreeNodes; }

    // --- command editors (MainFormCommandEdit.cpp): single windows made on
    // first use; a window's reference clears itself when it is destroyed.
    void ActionEditCommandExecute();
    void ActionHexCodeEditExecute();
    void ActionViewIRStreamExecute();
    QPointer<TfrmIRStreamEdit> frmIRStreamEdit;
    QPointer<TfrmRS232Edit> frmRS232Edit;
    QPointer<TfrmIPCommandEdit> frmIPCommandEdit;
    QAction* ActionEditCommand = nullptr;
    QAction* ActionViewIRStream = nullptr;
    QAction* ActionHexCodeEdit = nullptr;

    // --- library editing (MainFormLibraryEdit.cpp). The library of an action
    // is the selected node's; an action changes nothing without one or on a
    // read-only one, and brackets its changes so that the tree refreshes once.
    // The writable library of the selected node; null otherwise.
    TIRDB* GetEditableDatabase() const;
    void ActionAddNewMakeExecute();
    void ActionAddNewModelExecute();
    // The selected node's make and model; new ones ("New make", "New model")
    // in Database where the node lies outside them.
    void EnsureMakeAndModel(TIRDB* Database, TMake*& Make, TModel*& Model);
    // Commands of CommandClass named and classed after Entries in the
    // selected node's model; the last one is selected.
    void AddCommandSet(TZDMObjectClass CommandClass, const QList<TCommandSetEntry>& Entries);
    void AddGroupCommandSet(TZDMObjectClass CommandClass, int Group);
    // Asks how many numbered commands to make.
    void AddGeneralCommandSet(TZDMObjectClass CommandClass);
    // Has the connected panel send the selected IR stream once.
    void ActionTestIRStreamExecute();
    // Replaces the selected command's classes by the automatic class's action
    // data (the availability rules set it; none: the none class).
    void ActionAddClassAutoExecute();
    // Appends the class of the ordinal value unless the command has it.
    void mnuButtonClassAddClick(uint32_t OrdValue);
    // Removes the selected command's class at index Tag.
    void mnuEditClassClick(int Tag);

    // --- IR code exchange and auto-paste (MainFormIRExchange.cpp)
    void ActionHexCodeCopyExecute();
    void ActionHexCodePasteExecute();
    void ActionHexCodePasteNewExecute();
    void ActionHexCodeAutopasteExecute();
    // The export actions: the save dialog, then the accept handler (Sender
    // ActionFileHexCodeExport exports every library, else the selected branch).
    void ActionHexCodeExportExecute(QAction* Sender);
    void ActionHexCodeExportAccept(QAction* Sender, const QString& FileName);
    // Writes the CSV lines of Object's branch; null: every open library.
    void ExportBranchToCSV(TZDMObject* Object, QIODevice& Stream, QStringList& Skipped);
    void ActionImportDBExecute();
    void ActionImportDBAccept(const QString& FileName);
    // The tree's selection-change handler comes and goes (auto-paste moves
    // the selection without loading editors).
    void SetTreeChangeAttached(bool Attached);
    // --- Edit commands (MainFormEdit.cpp)
    // The focused control's nearest window or frame that implements IEditActionForm.
    QWidget* GetActiveEditForm() const;
    IEditActionForm* GetActiveEditActionForm() const;
    // The object of the focused tree's or list's selected node or item; all selected ones.
    TZDMObject* GetActiveSelection() const;
    QList<TZDMObject*> GetActiveSelectionList() const;
    // A node or item label is being edited, or an edit box has the focus.
    bool IsEditingText() const;
    // Switches a shortcut off (parked in an action property) and back on.
    static void EnableActionShortcut(QAction* Action, bool Enable);
    // The action of that object name; null when none.
    QAction* FindAction(const char* Name) const;
    void ActionEditCutExecute();
    void ActionEditCopyExecute();
    void ActionEditPasteExecute();
    void ActionEditDeleteExecute();
    void ActionEditRenameExecute();
    void ActionEditSelectAllExecute();
    void ActionUndoExecute();
    void ActionRedoExecute();
    void ActionShowPropertiesExecute();
    void ActionFormatBackgroundExecute();
    void ActionSimulateExecute();
    // Before every action: the focused edit field's exit handler.
    void ActionListExecute();
    // The availability rules applied to the actions (run on idle).
    void ActionListUpdate();
    // 'Are you sure you want to delete "a", "b" and "c"?'
    static QString DeleteQuestion(const QStringList& Names);
    TfrmSimulator* Simulator() const { return mSimulator; }

    // Icons of the control image list by index (Cut 6, Copy 7, Paste 8, Play 30).
    QIcon ControlImage(int Index) const;
    static constexpr int ImageCut = 6, ImageCopy = 7, ImagePaste = 8, ImagePlay = 30;

    // The tab pages of the library browser, for the units that fill them.
    QWidget* CommandsPage() const { return mTabCommands; }
    QWidget* ImageGalleryPage() const { return mTabImageGallery; }
    QWidget* SoundsPage() const { return mTabSounds; }

    // --- the device link (MainFormConnection.cpp)
    // The link's error event: the text goes to the status bar, a retry follows.
    void CommsError(const QString& Msg, bool& Handled);
    // Every 2 s while a port fails or is held: tries it again; connected to a
    // bus that has not said who is there: asks again.
    void ConnectionRetryTimerTimer();
    // Not connected, and the link found a port it could not have: held by
    // another program, or refused.
    bool PortUnavailable() const;
    // Connected, but the device has not said who it is: asks it (again).
    void AskWhoIsConnected();
    // platform::DeviceMonitor's signal.
    void DeviceChange();
    void DeviceChangeTimerTimer();
    // Posts one connection re-check (none while one is queued).
    void PostConnectionCheck();
    // After a connect: asks the device who it is, or derives it.
    void RequestDeviceInformation();
    // Not connected, and the user chose a device that is still listed: its
    // port is tried again (true), no other.
    bool RetryChosenDevice();
    void ForgetChoice();
    // Connects the link to one chosen device (the bus scan's choice): opens
    // its port whatever the link let go of before; the status names the
    // device once it answered, or says why the choice failed.
    void ChangeConnection(TCommsDeviceType USBDeviceType, const QString& DevicePath, int SerialNumber);
    // With several devices plugged: moves the link to a device the current
    // configuration type (or Class) needs when it is on another
    // (MainFormTransfer.cpp). True when the link changed device and the new
    // state is shown.
    bool ConnectDeviceOfType();
    bool ConnectDeviceOfType(TKeypadDeviceClass Class);
    void ConnectionChange() override;
    // The connection's status text, actions and type; -1: no connection.
    // While the current document is in use (DocumentInUse) the status shows
    // the connection at once; the type it asks for and the document's
    // Connect wait until the use ends.
    void SetConnectionState(int SerialNumber);

    // --- the current document in use (MainFormConnection.cpp)
    // Something that may run the event loop works on the current document:
    // a connection being made (its Connect waits for the device), the
    // document being cleared (a designer's new-configuration assistant), or
    // a modal dialog of the program. Meanwhile nothing replaces or frees the
    // current document: the type a connection asks for and handed-over
    // files wait, and a designer removed meanwhile is only hidden; while a
    // connection is being made a pick in the bus scan and the device checks
    // wait too. All follow once the last use ended (DocumentUseEnded).
    bool DocumentInUse() const;
    // Marks one use for as long as it lives; a connection being made
    // (Connecting) also owns its device: the device checks and a pick wait.
    class TDocumentUse {
    public:
        explicit TDocumentUse(TfrmMain* Main, bool Connecting = false);
        ~TDocumentUse();
        TDocumentUse(const TDocumentUse&) = delete;
        TDocumentUse& operator=(const TDocumentUse&) = delete;

    private:
        TfrmMain* mMain;
        bool mConnecting;
    };
    // Clears Keypad (its designer may ask the user first) as one use.
    void ClearDocument(TKeypadDevice* Keypad);
    int GetSerialNumber() const override { return mSerialNumber; }
    // The New actions: a document of Class in the active designer window.
    void NewConfiguration(TKeypadDeviceClass Class);
    void PageControlLibraryBrowserChange();

    // --- commands of documents (MainFormConnection.cpp; IButtonKeypadBus)
    // Sends to zone 0xFF (keypads are addressed by serial number in the data).
    void SendCmd(TCommandPacket CommandPacket) override;
    bool FetchReceived(uint8_t Cmd, int Zone, TCommandData& Data, int MinLength);
    // Waits up to Timeout ms: 0 received, 1 no reply (with ErrorMsg: a box says so), 2 cancelled.
    uint8_t Receive(uint8_t Cmd, int Zone, TCommandData& Data, const QString& ErrorMsg, uint32_t Timeout,
                    int MinLength) override;
    void ProcessCommand(const TCommandPacket& Packet) override;
    bool ProcessRawData(QByteArray& RawData) override;
    // The link is on the device the connection state names (the one the
    // status shows and a transfer is addressed to).
    bool StateDeviceConnected() const;
    const TReceivedQueue& ReceivedQueue() const { return mUnprocessedCommands; }

    // --- transfer road (MainFormTransfer.cpp)
    void Upload();
    void Download();
    void Verify();
    void ActionUploadExecute();
    void ActionDownloadExecute();
    void ActionVerifyExecute();
    // The firmware update action: the type check, the file dialog, the upload.
    void ActionFirmwareUpdateExecute();
    // False cancels the action.
    bool ActionFirmwareUpdateBeforeExecute();
    // True when the firmware went to the keypad.
    bool ActionFirmwareUpdateAccept(const QString& FileName);
    void btnCommsCancelClick();
    void LockUserInterface();
    void UnlockUserInterface();
    bool CancelRequested() const { return mCancel; }

    // --- IKeypadClient
    int GetProgressPosition() override;
    void SetProgressPosition(int Position) override;
    int GetProgressMax() override;
    void SetProgressMax(int Max) override;
    TZDMObject* GetDefaultObject(TZDMObjectClass ObjectClass) override;
    void SendUSBCommand(TUSBCommand Command, uint16_t wValue, uint16_t wIndex, const QByteArray& Data,
                        TKeypadDeviceClass DeviceClass) override;
    void SendRaw(const QByteArray& Data, TKeypadDeviceClass DeviceClass) override;
    void FlushRawData() override;
    bool IsLegacyBusDevice() override;
    bool GetConnected() override;
    void SetConnected(bool Value) override;
    void BeginOperation(int MaxSteps, bool ShowCancel) override;
    void EndOperation() override;
    void SaveAs(TKeypadDevice* Keypad) override;
    bool IsKeypadConnected(TKeypadDevice* Keypad) override;

    // --- controls (object names are the control names)
    QToolBar* ctrlToolBar = nullptr;
    QWidget* PanelLeftSide = nullptr;
    QWidget* IRDBHeaderPaintBox = nullptr;
    QTabWidget* PageControlLibraryBrowser = nullptr;
    QSplitter* Splitter = nullptr;
    QMainWindow* KeyDeviceDockSite = nullptr;
    QStatusBar* StatusBar = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* btnCommsCancel = nullptr;
    QTimer* SaveTimer = nullptr;
    QTimer* AutoSaveTimer = nullptr;
    QTimer* DeviceChangeTimer = nullptr;
    QTimer* ConnectionRetryTimer = nullptr;
    QTimer* DragTimer = nullptr;
    TDBTreeView* ctrlDBTree = nullptr;

    QAction* ActionTavexSettings = nullptr;
    QAction* ActionSimulate = nullptr;
    QAction* ActionNewTPDesigner = nullptr;
    QAction* ActionNewVX_620MV_GUI = nullptr;
    QAction* ActionEraseMemory = nullptr;
    QAction* ActionLearnIRStream = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* PopupMenuDBTree = nullptr;
    QAction* DockSwitch(int Index) const { return mDockSwitches[size_t(Index)]; }

signals:
    // The current designer changed (nil: none).
    void CurrentDesignerChanged();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void WMRecheckConnection() override;

    // Builds the main window's controls, menus, image list and timers.
    void BuildLayout();
    // Grows the window until the current designer's page designer shows its
    // page whole, as far as the screen's work area allows (first start).
    void GrowToShowPageDesigner();
    void BuildMenus();
    void BuildButtonClassMenus();
    // The library editing and hex-code submenus of the Edit and tree menus.
    void BuildLibraryEditMenus();
    void AddButtonClassMenuItem(QMenu* Item, uint32_t OrdValue, const QString& ShortName);
    void AddMenuSeparator(QMenu* Item);
    // The command editors' actions in the Edit and the tree's menu.
    void BuildCommandEditActions();
    // The IR stream editor (made when there is none) on page 0 (Standard),
    // 1 (Hex Code) or 2 (Waveform), loaded with the selected stream and
    // shown; nothing without a selected stream.
    void OpenIRStreamEditor(int Page);
    // Shortcuts and handlers of the Edit commands, Simulate, the exit-handler watch.
    void ConnectEditActions();
    void PasteIntoLibraryTree();
    void DeleteSelectedTreeNodes();
    bool CanPasteIntoLibraryTree() const;
    // The state the availability rules look at.
    TActionSnapshot TakeActionSnapshot() const;

    void FormActivate();
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void FormResize();
    void ApplicationIdle();
    void ApplicationHint(const QString& Hint);
    void FreeDesignerWindows();
    // True when the device monitor hears arrivals and removals (hot-plug);
    // false when it rescans and its signal only says that nodes changed.
    virtual bool DeviceMonitorUsesHotplug() const;
    void mnuAboutClick();
    // Shows the shared "Tavex settings" dialog modally (offered for the button keypad).
    void ActionTavexSettingsExecute();
    void mnuExitClick();
    // Connects the simple commands of the File, Tools and "?" menus.
    void ConnectToolCommands();
    // Connects the bus scan, log and learn commands.
    void ConnectBusTools();
    // The bus scan window exists and is visible.
    bool FindKeypadsVisible() const;
    void KeyDeviceDockSiteDockDrop(QWidget* Client);
    void UndockClient(QWidget* Client);
    // Handles the posted undock notice; false for other events.
    bool DockEvent(QEvent* e);
    // Places a dock that floats from the start where it shows whole.
    void PlaceFloatingDock(QDockWidget* Dock);
    // Where a window's Frame goes to lie on the work Area, moved as little as
    // needed (its left and top edges win where it is larger than Area).
    static QPoint TopLeftOnWorkArea(const QRect& Frame, const QRect& Area);
    // Docked beside what the dock site shows, Dock leaves the main window
    // within the work area of its screen.
    bool RoomToDock(QDockWidget* Dock);
    // Stops the running update check, if any; its answer is dropped.
    void AbortVersionCheck();

    // Menu items of the button-class groups, by submenu.
    QList<QMenu*> mClassSubmenus;

private:
    void ReadUserSettings();
    void ConnectFileActions();
    void UpdateRecentMenuItem(QAction* Item, const TRecentMenuItem& Entry);
    void OpenDatabase(const QString& FileName);
    // The Save As dialog; empty when cancelled.
    QString RunSaveAsDialog();
    // Save As for Keypad: the dialog, then the name for that document.
    void SaveKeypadAs(TKeypadDevice* Keypad);
    // Asks Target (nil: none) whether it may go, then loads the file for it;
    // the document that took the file (nil: none did).
    TKeypadDevice* AskAndLoadConfiguration(const QString& FileName, TKeypadDevice* Target);
    // The designer window the user works in (see GetActiveKeypad): a further
    // one, or the docked one (nil: none).
    QWidget* ActiveDesignerForm();
    // Runs a command of the File and transfer menus for the document that is
    // active when it is given (see GetActiveKeypad).
    void RunForActiveDocument(const std::function<void()>& Command);
    // Runs a command for the docked designer's document, whichever window is
    // active (a file handed over by a later start).
    void RunForDockedDocument(const std::function<void()>& Command);
    // The designer window of Keypad (nil: none).
    QWidget* DesignerFormOf(TKeypadDevice* Keypad) const;
    void ApplyMacroItemDefaults();
    void StoreMacroItemDefaults();
    void RemoveAutoSaveFolder();
    // The exit's save of the changed libraries and galleries. When one fails
    // the user is asked whether to exit without its changes: No gives false
    // and the exit stops with everything as it was; Yes adds the giving up of
    // those changes to Dropped, which the caller runs once the close is agreed.
    bool SaveLibrariesAndGalleriesForExit(std::vector<std::function<void()>>& Dropped);
    // The two halves of a switch of the configuration type: the current
    // designer goes with its document; Form, the designer made for Class
    // (nil for none), takes its place and sets the type's actions.
    void RemoveCurrentDesigner();
    void InstallDesigner(TKeypadDeviceClass Class, QWidget* Form);
    // The switch for content that may still be refused: a designer of Class
    // that nothing shows yet (nil when none is made), to read or download
    // into; once its document holds the content, TakeStagedDesigner puts it
    // in the current designer's place with its type.
    std::unique_ptr<QWidget> MakeStagedDesigner(TKeypadDeviceClass Class, TKeypadDevice*& Keypad);
    void TakeStagedDesigner(TKeypadDeviceClass Class, std::unique_ptr<QWidget> Form);
    void PlaceDesigner(QWidget* Form);
    void BuildDBTree();
    void ReleaseDBTree();
    void AddGroupTreeNodes(TZDMObject* Group, bool& Added);
    void AddPlaceholder(QTreeWidgetItem* Node);
    // Deletes a node with its subtree and takes them out of both maps.
    void RemoveTreeNode(TTavexTreeNode* Node);

    void ConnectLinkEvents();
    void ConnectTransferActions();
    void DisableChildControls(QWidget* Parent);
    // Names the device a transfer of Class needs, when another is connected.
    bool RefuseWrongDevice(const QString& Caption, TKeypadDeviceClass Class);
    // The type a transfer of Keypad needs a device for: the docked
    // designer's, or a further designer's own.
    TKeypadDeviceClass TransferClassOf(TKeypadDevice* Keypad);
    // A download into a further designer's document, which keeps its type.
    void DownloadInto(TKeypadDevice* Keypad);
    // After a download: the autosave cycle starts again at once.
    void RestartAutoSaveAfterDownload();
    TUSBCommandResult RunTransfer(TKeypadDevice* Keypad, TUSBCommandResult (TKeypadDevice::*Operation)(),
                                  const QString& Name);
    // The firmware update action's steps: whether the firmware went, the
    // user gave the update up before anything was sent (no file chosen, the
    // document kept), or it failed (its own status says so).
    enum class TFirmwareUpdateOutcome { Updated, GivenUp, Failed };
    TFirmwareUpdateOutcome RunFirmwareUpdate();
    // The update an upload asked for; the upload stops, and says so after it.
    void UpdateFirmwareForUpload();

    TfrmAbout* frmAbout = nullptr;
    QWidget* mTabCommands = nullptr;
    QWidget* mTabImageGallery = nullptr;
    QWidget* mTabSounds = nullptr;
    QList<QLabel*> mStatusPanels;
    std::array<QAction*, DockSwitchCount> mDockSwitches{};
    QList<QIcon> mImageList;
    QColorDialog* mColorDialog = nullptr;

    bool mActivated = false;
    bool mActivating = false;
    bool mCommsInProgress = false;
    bool mEnableVX620MVGUI = false;
    bool mDeliverPosted = false;
    bool mDestroying = false;
    bool mAutoSavedFile = false;
    // An autosave failure was shown and no copy has been written since.
    bool mAutoSaveFailureShown = false;
    QList<QAction*> mRecentItems;
    QString mCommandLineFile;
    TMainSettings mSettings;
    QUuid mGUIDStandardSound;
    std::unique_ptr<TZDMObjectList> mDatabases;
    TKeypadDeviceClass mKeypadDeviceClass = nullptr;
    TKeypadDevice* mConnectedKeypad = nullptr;
    IKeypadDesigner* mCurrentDesigner = nullptr;
    QPointer<QWidget> mCurrentDesignerForm;
    // The document of the command that runs (RunForActiveDocument,
    // RunForDockedDocument, DesignerAction): the docked designer's, whichever that is by then, or
    // a further designer's (none once that window has gone).
    struct TCommandDocument {
        bool pinned = false;
        bool docked = false;
        QPointer<QWidget> designer;
    };
    TCommandDocument mCommandDocument;
    std::unique_ptr<IShellGalleries> mGalleries;
    THandOverQueue mHandOvers;
    QMetaObject::Connection mIdleConnection;
    // Docking: the dock being dragged (its rule's answer at the drag's start)
    // and whether the drag hint is shown.
    QPointer<QDockWidget> mDragDock;
    bool mDragAccepted = false;
    bool mDragOverSite = false;
    // Update check: the running fetch.
    QNetworkAccessManager* mNetwork = nullptr;
    QPointer<QNetworkReply> mVersionsReply;
    bool mVersionCheckExplicit = false;
    QHash<const TZDMObject*, TTavexTreeNode*> mTreeNodes;
    QHash<const TZDMObject*, TTavexTreeNode*> mReadOnlyTreeNodes;
    QPersistentModelIndex mPrevDropTarget;
    QMetaObject::Connection mTreeChangeConnection;
    int mTreeUpdateCount = 0;
    // Nodes whose children were added or renamed since the last sort; the
    // whole tree is sorted once by the first refresh.
    QSet<QTreeWidgetItem*> mUnsortedNodes;
    bool mTreeSorted = false;

    // The link (MainFormConnection.cpp).
    int mSerialNumber = -1;
    // The device mSerialNumber is on (the link's path when the state was
    // set): a keypad's serial number names a keypad of one bus only.
    QString mSerialNumberPath;
    // Questions "who is there" asked again on the open port (TransportGeneration
    // of the link then), unanswered so far.
    quint64 mAskedGeneration = 0;
    int mAskedAgain = 0;
    // The last transfer result shown (ShowTransferResult), until it is dropped.
    QString mTransferResult;
    bool mCancel = false;
    bool mInWMUSBConnect = false;
    bool mPostNewWMUSBConnect = false;
    bool mConnectionCheckPosted = false;
    // A bus scan runs (the link is closed for it).
    bool mInFindKeypads = false;
    // The current document in use (DocumentInUse): the uses that run, what
    // waits for their end, and the check that lets it follow.
    int mDocumentUses = 0;
    int mConnectionsBeingMade = 0;
    bool mConnectionStateWaits = false;
    struct TWaitingPick {
        TCommsDeviceType USBDeviceType;
        QString DevicePath;
        int SerialNumber;
    };
    std::optional<TWaitingPick> mWaitingPick;
    QList<QPointer<QWidget>> mRetiredDesigners;
    QTimer* DocumentUseTimer = nullptr;
    // How often a wait for a modal dialog's end looks again.
    static constexpr int DocumentUseCheckMs = 100;
    // A device check waits: a check, a transfer, a scan, a connection being
    // made or a choice runs. PostHeldConnectionCheck posts a held check once
    // none does.
    bool ConnectionCheckHeld() const;
    void PostHeldConnectionCheck();
    // Something waits for the document's uses to end.
    bool WaitsForDocument() const;
    // Checks again soon (Delay ms) whether the uses ended.
    void CheckDocumentUseSoon(int Delay);
    void DocumentUseEnded();
    void FreeRetiredDesigners();
    // The device the user chose in the bus scan (ChangeConnection): while the
    // link is on its port, only its answer names the connection, and a retry
    // tries that port only. A choice runs (checks wait for it).
    QString mChosenPath;
    int mChosenSerial = -1;
    bool mChoosing = false;
    // An arrival or removal posted the check the device-change timer would post.
    bool mDeviceChangeTimerTag = false;
    TReceivedQueue mUnprocessedCommands;
    QString mReceiveErrorMsg;
    // The transfer lock (MainFormTransfer.cpp).
    QList<QPointer<QObject>> mRestoreList;
    QObject* mCloseRefuser = nullptr;
    // Tools > Simulate's window, made at its first use.
    TfrmSimulator* mSimulator = nullptr;
};

// Registers an edit field's exit handler: called before any action of the
// main window runs while the field has the focus.
void SetExitHandler(QWidget* Field, std::function<void()> Handler);

} // namespace zdm
