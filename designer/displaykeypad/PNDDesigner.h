#pragma once
// The designer window of the display keypad (VX-PND): the resource list of
// the document's pages, macros, applets, devices and settings on the left,
// and on the right one of seven property panels for the selected resource
// (page designer, macro editor, image frame, settings panel, the applet's own
// property frame, device frame, or none). The window owns its document (TPND)
// and follows its change reports incrementally; a 200 ms timer then updates
// the main window's project images, memory display and the caption. Controls
// write to the document only from user signals; every fill runs with
// mUpdating raised. GUI thread.
//
// Sources: PNDDesigner.cpp (creation, layout, interfaces, selection and
// panels, password check, timer), PNDDesignerResources.cpp (the resource
// list: change synchronisation, mouse, drag and drop, new resources, edit
// actions), PNDDesignerPageTree.cpp (the page tree: refresh, selection,
// renaming, deleting, placement, drag and drop), PNDDesignerAddMenu.cpp (the
// "Add" menu of bus commands for the tree and the macro editor).
//
// Seams for the units that follow:
// - page tree and command placement: fill PanelPageProperties (the header
//   PaintBoxPageHeader and the group GroupBoxProperties with the three
//   command frames are here), implement ShowPageDesigner (called on selection
//   and on change reports that touch the shown page), TreeHasFocus,
//   TreeCanProcessEdit / TreeCanPaste / TreeProcess… (the Edit actions'
//   tree branch) and BuildAddMenu for the macro editor's "Add" menu
//   (OnManageAddMenuItem calls ManageMacroAddMenu); PopupMenuEdit and
//   ActionRename exist already.
// - settings panel: PanelSettings holds SettingsPanel (PNDSettingsPanel.h),
//   which UpdateSettingsPanel fills; the settings' background image opens
//   PopupMenuEdit through PopupEditOnBackground, after which the Edit
//   actions act on the background image; AssignBackgroundImage is the
//   fitting rule used by a paste and a drop there.
#include "designer/displaykeypad/PNDPropertyFrames.h"
#include "designer/panelwidgets/ResourceList.h"
#include "model/DesignerInterfaces.h"
#include "model/KeypadDevice.h"
#include "panelkit/PndModel.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/widgets/MenuImgList.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class IAppletPropertyEditor;
class QAction;
class QCheckBox;
class QGroupBox;
class QTreeWidgetItem;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class TFrameMacroEditor;
class TPNDApplet;
class TPNDSettings;

namespace zdm {

class TFrameDeviceProperties;
class TFrameImageProperties;
class TPageItemNode;
class TPageTreeView;
class TPNDSettingsPanel;

class TfrmPNDDesigner : public QWidget,
                        public IKeypadDesigner,
                        public IDockClient,
                        public IEditActionForm,
                        public IResourceListHandler {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner IDockClient IEditActionForm)

public:
    enum TPropertiesPanel {
        NoProperties,
        MacroProperties,
        PageDesigner,
        ImageProperties,
        Settings,
        AppletProperties,
        DeviceProperties
    };
    // The resource list's groups.
    enum TResourceGroup { PagesGroup, MacrosGroup, AppletsGroup, DevicesGroup, ExtrasGroup };

    // Raises mUpdating for a scope: every fill of the window's controls
    // (and of the panels the later units add) runs inside one.
    class TUpdating {
    public:
        explicit TUpdating(TfrmPNDDesigner* Form) : mForm(Form) { ++mForm->mUpdating; }
        ~TUpdating() { --mForm->mUpdating; }
        TUpdating(const TUpdating&) = delete;
        TUpdating& operator=(const TUpdating&) = delete;

    private:
        TfrmPNDDesigner* mForm;
    };

    explicit TfrmPNDDesigner(QWidget* Owner = nullptr);
    ~TfrmPNDDesigner() override;

    // The image index a resource-list entry shows.
    static int EntryImageIndex(const QListWidgetItem* Item);
    // Index into ImageListObjects for a resource, page item, action or macro item; -1: none.
    static int GetImageIndex(const TZDMObject* Object);

    // --- IKeypadDesigner
    TKeypadDevice* GetKeypad() override { return mPND.get(); }
    TZDMObject* GetSelectedObject() override { return mSelectedObject.data(); }
    // An object that is no stored object raises EConvertError.
    void SelectObject(TZDMObject* Object) override;
    void NewDesignerWindow() override;
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    // Refuses undefined, RS-232 and IP library commands with a box each.
    bool CanAddCommand(TCommandObject* Command) override;
    // --- IDockClient
    void AfterDock() override;
    void AfterUndock() override;
    void BeforeDock(bool& Accept) override;
    void BeforeUndock(bool& Accept) override;
    // --- IEditActionForm
    bool CanProcessEditAction() override;
    bool CanProcessPasteAction() override;
    bool ProcessDeleteAction() override;
    bool ProcessCutAction() override;
    bool ProcessCopyAction() override;
    bool ProcessPasteAction() override;
    bool ProcessSelectAllAction() override { return false; }

    TPND* Document() const { return mPND.get(); }
    TPropertiesPanel PropertiesPanel() const { return mPropertiesPanel; }
    bool IsUpdating() const { return mUpdating > 0; }
    void SelectImage(TTouchPanelImage* Image) { SelectObject(Image); }
    IAppletPropertyEditor* AppletPropertyEditor() const { return mAppletPropertyEditor; }
    TMenuImgList& ImageListObjects() { return mImageListObjects; }
    // The applet classes of the menus by tag: sorted, hidden ones included.
    const QList<TZDMObjectClass>& AppletClasses() const { return mAppletClasses; }

    // Panels (seams for the page tree and settings units, see above).
    void ShowPropertiesPanel(TPropertiesPanel Panel);
    void ShowPageDesigner();
    void UpdateSettingsPanel();
    void AssignBackgroundImage(TTouchPanelImage* Image);
    // The dim action (-1) and the programmed actions (0-31); none elsewhere.
    TZDMObject* GetAction(int Index) const;
    // Stores a stored object (as this document's own) or none; anything else is ignored.
    void SetAction(int Index, TZDMObject* Object);
    // PopupMenuEdit opened on the settings' background image: the Edit
    // actions then act on it, until the page tree opens the menu.
    void PopupEditOnBackground(const QPoint& GlobalPos);
    void SetEditPopupOnBackground(bool Value) { mEditPopupOnBackground = Value; }

    // Handlers (controls and tests reach them).
    void RefreshResources();
    void ConfigurationCleared();
    void ConfigurationClearDone();
    // The selected object has left the document: nothing is selected, or the
    // home page when an undo or redo took away the page the designer showed.
    void SelectedObjectGone();
    void CheckPassword();
    void TimerUpdateTimer();
    void UpdateColumnWidth();
    void btnNewPageClick();
    void btnNewMacroClick();
    void btnNewDeviceClick();
    void btnNewAppletClick();
    void NewAppletClick(int Tag);
    void mnuPopupSortResourcesClick();
    void ListViewResourcesClick();
    void ListViewResourcesSelectItem();
    void ListViewResourcesDblClick();
    void ListViewResourcesEdited(QListWidgetItem* Item);
    // Opens the device's own tool window (the device frame's button and a double click).
    void ShowDeviceToolWindow(TTouchPanelDevice* Device);

    // --- the page tree (PNDDesignerPageTree.cpp, PNDDesignerAddMenu.cpp)
    // An entry of an "Add" menu chosen: its tag.
    using TAddMenuHandler = std::function<void(int Tag)>;
    // Refreshes FirstHeader and its following sibling headers for Page,
    // reusing the nodes that still show the same objects.
    void UpdatePageTree(TPageItemNode* FirstHeader, TPNDPage* Page);
    // Whether Object may be placed at Node.
    bool CanPlace(TZDMObject* Object, TPageItemNode* Node) const;
    // Places Object at Node (as this document's own object).
    void InsertCommand(TZDMObject* Object, TPageItemNode* Node);
    // Fills an "Add" menu; MacroMenu leaves out the new-page-and-selection entries.
    void BuildAddMenu(QMenu* Parent, bool MacroMenu, const TAddMenuHandler& NewPageHandler,
                      const TAddMenuHandler& ZoneHandler, const TAddMenuHandler& CommandHandler);
    void TreeViewPageItemsChange();
    QString PageHeaderCaption() const;
    void TreeViewPageItemsEdited(QTreeWidgetItem* Item);
    void TreeViewPageItemsCollapsed(QTreeWidgetItem* Item);
    // The tree's context menu: selects the node at Pos (viewport coordinates)
    // and fills "Add"; Popup then opens PopupMenuEdit.
    void PrepareTreePopup(const QPoint& Pos);
    void ActionRenameExecute();
    void UpdateRenameAction();
    void optHomePageClick();
    void optShowVolumeClick();
    // The Delete edit action at an item or command node.
    void DeleteAtNode(TPageItemNode* Node);
    QMimeData* TreeViewPageItemsStartDrag();
    bool TreeViewPageItemsDragOver(const QMimeData* Source, TPageItemNode* Target) const;
    // Records the drop; it takes effect in a queued call (GlobalPos: where a menu opens).
    void TreeViewPageItemsDragDrop(const QMimeData* Source, TPageItemNode* Target, const QPoint& GlobalPos);
    bool TreeDropPending() const { return mTreeDropsPending > 0; }
    // The object a drop onto a bus command or zone waits with for the menu's choice.
    TZDMObject* PendingDropObject() const { return mPendingDropObject.data(); }
    void mnuPageDropInsertClick();
    void mnuPageDropLinkClick();
    // The tree's "Add" menu handlers (a selected node is required).
    void AddCommandClick(int Tag);
    void AddZoneClick(int Tag);
    void AddNewPageClick(int Tag);

    // IResourceListHandler
    QMimeData* ResourceListStartDrag(TResourceList* List) override;
    bool ResourceListDragOver(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) override;
    void ResourceListDragDrop(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) override;

    // --- controls (object names are the control names)
    QToolBar* ToolBar = nullptr;
    QWidget* PanelObjects = nullptr;
    QWidget* PaintBoxResourcesHeader = nullptr;
    QToolBar* ToolBarResources = nullptr;
    QToolButton* btnNewPage = nullptr;
    QToolButton* btnNewMacro = nullptr;
    QToolButton* btnNewDevice = nullptr;
    QToolButton* btnNewApplet = nullptr;
    QMenu* NewAppletMenu = nullptr;
    TResourceList* ListViewResources = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* PanelRight = nullptr;
    QWidget* PanelPageProperties = nullptr;
    QWidget* PaintBoxPageHeader = nullptr;
    QGroupBox* GroupBoxProperties = nullptr;
    TFramePNDTavexCommandProperties* FramePNDTavexCommandProperties = nullptr;
    TFramePNDTavexZoneProperties* FramePNDTavexZoneProperties = nullptr;
    TFramePNDPageItemProperties* FramePNDPageItemProperties = nullptr;
    TFrameMacroEditor* FrameMacroEditor = nullptr;
    TFrameDeviceProperties* FrameDeviceEditor = nullptr;
    TFrameImageProperties* FrameImageProperties = nullptr;
    QWidget* PanelSettings = nullptr;
    QWidget* PaintBoxSettingsHeader = nullptr;
    TPNDSettingsPanel* SettingsPanel = nullptr;
    QTimer* TimerUpdate = nullptr;
    QAction* ActionRename = nullptr;
    QMenu* PopupMenuResourceList = nullptr;
    QAction* mnuPopupSortResources = nullptr;
    QMenu* mnuPopupAddNewApplet = nullptr;
    QMenu* PopupMenuEdit = nullptr;
    QMenu* mnuPopupEditAdd = nullptr;
    QCheckBox* optShowVolume = nullptr;
    QCheckBox* optHomePage = nullptr;
    TPageTreeView* TreeViewPageItems = nullptr;
    QMenu* PopupMenuPageDrop = nullptr;
    QAction* mnuPageDropInsert = nullptr;
    QAction* mnuPageDropReplace = nullptr;
    QAction* mnuPageDropLink = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildImageList();
    void BuildLayout();
    void BuildAppletMenus();
    void BindMacroEditorEvents();
    void ShowAppletProperties(TPNDApplet* Applet);
    void FreeAppletPropertyEditor();
    // The document's settings information box for a new or pasted applet.
    void ShowAppletInformation(TTouchPanelApplet* Applet);
    // Selects a new resource, scrolls to it and, unless NoEdit, edits its caption.
    void ShowNewResource(TTouchPanelStoredObject* Object, bool EditCaption);
    // The Edit actions' branches.
    bool ListHasFocus() const;
    bool TreeHasFocus() const;
    TPNDSettings* BackgroundSettings() const;
    // The page tree's parts.
    void SetPageHeaderCaption(const QString& Caption);
    void BuildPageDesigner(QWidget* Panel);
    TPageItemNode* AddHeaders(QTreeWidgetItem* Parent);
    TPageItemNode* SyncChild(TZDMObject* Object, QTreeWidgetItem* Parent, TPageItemNode* Expected,
                             QList<QTreeWidgetItem*>& Stale);
    void DeleteStaleNodes(const QList<QTreeWidgetItem*>& Stale);
    void ForgetNode(QTreeWidgetItem* Node);
    void ClearPageTree();
    void ApplyDrop(TZDMObject* Object, const QList<QPointer<TZDMObject>>& Objects, bool IsList,
                   QTreeWidgetItem* SourceNode, QTreeWidgetItem* TargetNode, const QPoint& GlobalPos,
                   std::unique_ptr<TZDMObject>& Owned);
    void MediaPlayerLink(TPNDTavexCommand* Command);
    void ManageMacroAddMenu(QMenu* Menu);

    std::unique_ptr<TPND> mPND;
    int mUpdating = 0;
    QPointer<TTouchPanelStoredObject> mSelectedObject;
    bool mSelectedObjectChange = true;
    TPropertiesPanel mPropertiesPanel = NoProperties;
    IAppletPropertyEditor* mAppletPropertyEditor = nullptr;
    QPointer<QWidget> mAppletPropertyFrame;
    bool mEditPopupOnBackground = false;
    TMenuImgList mImageListObjects;
    QList<TZDMObjectClass> mAppletClasses;
    // Page-tree anchors: the scroll anchor during a refresh, the node to
    // reselect after a placement (cleared when their node goes).
    TPageItemNode* mTopNode = nullptr;
    TPageItemNode* mHeaderNode = nullptr;
    // A drop onto a bus command or zone waiting for the menu's choice (an
    // object handed over by an owning drag object is kept here).
    QPointer<TZDMObject> mPendingDropObject;
    std::unique_ptr<TZDMObject> mPendingDropOwned;
    int mTreeDropsPending = 0;
};

// Registers the window as the designer of the display keypad; the designer
// calls it once at start-up.
void RegisterPNDDesigner();

} // namespace zdm
