#pragma once
// The designer window of the amplifier web app: the resource list of the
// document's pages and macros on the left, and on the right one of three
// panels: the page editor (the page's source, its IR outputs and its items
// as a list of large icons in three groups), the macro editor or the image
// properties frame. The window owns its document (TAmpWebApp) and follows
// its change reports incrementally; a 200 ms timer then updates the main
// window's project images, memory display and the caption. One class in two
// source files: AmpWebAppDesigner.cpp (window, resource list, refresh,
// interfaces) and AmpWebAppPageEditor.cpp (the page editor). Controls write
// to the document only from user signals. GUI thread.
#include "designer/panelwidgets/CommandIconList.h"
#include "designer/panelwidgets/ResourceList.h"
#include "model/DesignerInterfaces.h"
#include "model/KeypadDevice.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/WebAppModel.h"
#include "panelkit/widgets/MenuImgList.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class TFrameMacroEditor;

namespace zdm {

class TFrameImageProperties;

// Index into the window's object image list (resource list, macro editor):
// -1 for objects without an icon.
int GetObjectImageIndex(const TZDMObject* Object);
// The ten IR output boxes: bits 0-7 ports 1-8, bit 8 the sum output, bit 9
// the expansion bus; their captions and hints.
inline constexpr int IROutputCount = 10;
QString IROutputCaption(int Bit);
QString IROutputHint(int Bit);
// The command-list group of an item's link: 1 source selections (first), 2
// presets, else 0.
int CommandGroupOfLink(int Link);

class TfrmAmpWebAppDesigner : public QWidget,
                              public IKeypadDesigner,
                              public IDockClient,
                              public IEditActionForm,
                              public IResourceListHandler,
                              public ICommandIconListHandler {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner IDockClient IEditActionForm)

public:
    enum TPropertiesPanel { NoProperties, MacroProperties, PageDesigner, ImageProperties };

    explicit TfrmAmpWebAppDesigner(QWidget* Owner = nullptr);
    ~TfrmAmpWebAppDesigner() override;

    // --- IKeypadDesigner
    TKeypadDevice* GetKeypad() override { return mAmpWebApp.get(); }
    TZDMObject* GetSelectedObject() override { return mSelectedObject.data(); }
    // A resource that is no stored object raises EConvertError.
    void SelectObject(TZDMObject* Object) override;
    void NewDesignerWindow() override;
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    bool CanAddCommand(TCommandObject* Command) override;
    // --- IDockClient
    void AfterDock() override;
    void AfterUndock() override;
    void BeforeDock(bool& Accept) override;
    void BeforeUndock(bool& Accept) override;
    // --- IEditActionForm
    bool CanProcessEditAction() override;
    bool CanProcessPasteAction() override;
    bool ProcessDeleteAction() override { return false; }
    bool ProcessCutAction() override { return false; }
    bool ProcessCopyAction() override;
    bool ProcessPasteAction() override;
    bool ProcessSelectAllAction() override { return false; }

    TAmpWebApp* Document() const { return mAmpWebApp.get(); }
    TPropertiesPanel PropertiesPanel() const { return mPropertiesPanel; }
    bool IsUpdating() const { return mUpdating > 0; }
    // The selected resource as page / macro / image while its panel is shown.
    TAmpWebAppPage* GetSelectedPage() const;
    TTouchPanelMacro* GetSelectedMacro() const;
    TTouchPanelImage* GetSelectedImage() const;
    // The item of the command list's selected entry while the page editor is shown.
    TAmpWebAppPageItem* GetSelectedPageItem() const;
    // The object image list (18 x 18).
    TMenuImgList& ObjectImages() { return mObjectImages; }
    // The command icons of the last fill, by entry image index.
    const QList<QPixmap>& CommandIcons() const { return mCommandIcons; }
    static int EntryImageIndex(const QListWidgetItem* Item);

    // Handlers (controls and tests reach them).
    void RefreshFromModel();
    void TimerUpdateTimer();
    void UpdateColumnWidth();
    void btnNewPageClick();
    void btnNewMacroClick();
    void mnuPopupSortResourcesClick();
    void ListViewResourcesClick();
    void ListViewResourcesSelectItem();
    void ListViewResourcesEdited(QListWidgetItem* Item);
    void ActionRenameExecute();
    void ActionRenameUpdate();
    // Page editor handlers.
    void cmbPageSourceChange();
    void optIROutputClick();
    void txtCommandRepeatsChange();
    void ctrlCommandListSelectItem();
    void ctrlCommandListEdited(QListWidgetItem* Item, const QString& S);
    void PopupMenuEditPopup();
    void mnuPopupClearCommandClick();
    void mnuPopupEditTextClick();

    // IResourceListHandler
    QMimeData* ResourceListStartDrag(TResourceList* List) override;
    bool ResourceListDragOver(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) override;
    void ResourceListDragDrop(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) override;
    // ICommandIconListHandler
    QMimeData* CommandListStartDrag(TCommandIconList* List) override;
    bool CommandListDragOver(TCommandIconList* List, const QMimeData* Source, QListWidgetItem* Target) override;
    void CommandListDragDrop(TCommandIconList* List, const QMimeData* Source, QListWidgetItem* Target) override;
    QString CommandListRefusal(TCommandIconList* List, const QMimeData* Source, QListWidgetItem* Target) override;
    void CommandListDrawItem(TCommandIconList* List, QPainter* Painter, const QStyleOptionViewItem& Option,
                             QListWidgetItem* Item) override;

    // --- controls (object names are the control names)
    QToolBar* ToolBar = nullptr;
    QWidget* PanelObjects = nullptr;
    QWidget* PaintBoxResourcesHeader = nullptr;
    QToolBar* ToolBarResources = nullptr;
    QToolButton* btnNewPage = nullptr;
    QToolButton* btnNewMacro = nullptr;
    TResourceList* ListViewResources = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* PanelRight = nullptr;
    QWidget* PanelPageProperties = nullptr;
    TFrameMacroEditor* FrameMacroEditor = nullptr;
    TFrameImageProperties* FrameImageProperties = nullptr;
    QTimer* TimerUpdate = nullptr;
    QAction* ActionRename = nullptr;
    QMenu* PopupMenuEdit = nullptr;
    QAction* mnuPopupEditText = nullptr;
    QAction* mnuPopupClearCommand = nullptr;
    QMenu* PopupMenuResourceList = nullptr;
    QAction* mnuPopupSortResources = nullptr;
    // Page editor.
    QWidget* PaintBoxPageHeader = nullptr;
    QLabel* lblPageSource = nullptr;
    QComboBox* cmbPageSource = nullptr;
    QGroupBox* grpIROutputs = nullptr;
    std::array<QCheckBox*, IROutputCount> optIR{};
    TCommandIconList* ctrlCommandList = nullptr;
    QGroupBox* FrameCommand = nullptr;
    QLabel* lblCommandCategory = nullptr;
    QLabel* lblCommandName = nullptr;
    QWidget* PaintBoxCommandIcon = nullptr;
    QLabel* lblCommandRepeats = nullptr;
    QLineEdit* txtCommandRepeats = nullptr;
    QSpinBox* UpDownCommandRepeats = nullptr;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    // Raises the update nesting for a scope.
    class TUpdating {
    public:
        explicit TUpdating(TfrmAmpWebAppDesigner* Form) : mForm(Form) { ++mForm->mUpdating; }
        ~TUpdating() { --mForm->mUpdating; }
        TUpdating(const TUpdating&) = delete;
        TUpdating& operator=(const TUpdating&) = delete;

    private:
        TfrmAmpWebAppDesigner* mForm;
    };

    void BuildLayout();
    void BuildPageEditor(QWidget* Parent);
    void BuildObjectImages();
    void SetPropertiesPanel(TPropertiesPanel Panel);
    void SelectFirstPage();
    // The selected object has left the document: nothing is selected, or the
    // page shown before when an undo or redo took away the page on show.
    void SelectedObjectGone();
    void ClearSelection();
    void BeginUpdating() { ++mUpdating; }
    void EndUpdating() { --mUpdating; }
    // Page editor (AmpWebAppPageEditor.cpp).
    void ShowPageProperties();
    void SyncCommandEntry(TAmpWebAppPageItem* Item, QList<QListWidgetItem*>& Stale, bool& Resort);
    int AddIconThumbnail(TTouchPanelImage* Image);
    void ShowCommandProperties();
    bool PageEditorCanPaste() const;
    void PageEditorPaste();
    // An object from the library or another document as this document's own:
    // a library IR stream becomes a new document IR stream (nil when
    // CanAddCommand refuses), other stored objects their local copies.
    TTouchPanelStoredObject* LocalCommandObject(TZDMObject* Object);
    TTouchPanelImage* LocalImage(TTouchPanelImage* Image);
    // Whether the command list takes Object (drag over and paste).
    bool CommandListTakes(const TZDMObject* Object) const;
    void PaintCommandIcon(QWidget* Box);

    std::unique_ptr<TAmpWebApp> mAmpWebApp;
    int mUpdating = 0;
    QPointer<TTouchPanelStoredObject> mSelectedObject;
    // The page the page editor showed before the selection last left a page.
    QPointer<TTouchPanelPageBase> mPreviousPage;
    bool mSelectedObjectChange = true;
    TPropertiesPanel mPropertiesPanel = NoProperties;
    int mPrevNumObjects = 0;
    TMenuImgList mObjectImages;
    QList<QPixmap> mCommandIcons;
};

// Registers the window as the designer of the amplifier web app; the
// designer calls it once at start-up.
void RegisterAmpWebAppDesigner();

} // namespace zdm
