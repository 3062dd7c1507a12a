#pragma once
// The designer window of a touch-panel configuration (TTouchPanel): the
// resources list (pages, macros, devices, the settings object) on the left
// and one of five property panels on the right (image properties, macro
// editor, page designer, settings panel, device properties), a "&Tools"
// menu merged into the main window's menu while the window is docked, and a
// 200 ms timer that updates the main window's project images, memory display
// and the caption after the last change. The window owns its document and
// follows its change reports incrementally. It is abstract: TfrmPNC and
// TfrmVX_620MV_GUI (PNCFrm.h) choose the document class, the applet classes
// and the button-class menus. The main window's services come through
// IDesignerHost (the owner, found by qobject_cast).
//
// One class, its source split by area:
//   TouchPanelFrm.cpp          creation, layout, destruction, close rules, interfaces, panels
//   TouchPanelFrmRefresh.cpp   the refresh from the document, the timer, load, clear, password
//   TouchPanelFrmResources.cpp the resources list: selection, renaming, new objects, drag and drop
//   TouchPanelFrmActionBoxes.cpp the action boxes (TouchPanelActionBox.h): their objects, menus,
//                              dragging, drops and link mode; the button-class menu's preparation
//   TouchPanelFrmDropRules.cpp which objects the page, its items and the boxes accept, the
//                              page-selection warning, the hex code pasted on a button
//   TouchPanelFrmPageDrops.cpp drags over and drops on the page and its items, the drop menus,
//                              the assistants' calls
//   TouchPanelFrmPageFrames.cpp   the page designer panel's layout: tool bar, page box, property frames
//   TouchPanelFrmPageDesigner.cpp the page surface: designer controls, painting, focus, property frames, limits
//   TouchPanelFrmPageEditing.cpp  selecting, moving and resizing on the grid, placing, copying and deleting items
//   TouchPanelFrmSettings.cpp  the settings panel and the font editing
//   TouchPanelFrmFonts.cpp     the frames' font lists
//   TouchPanelFrmVolumeProperties.cpp the volume box frame: its fill, handlers and separators
//   TouchPanelFrmContextMenu.cpp the page's context menu and its handlers, the action
//                              update (alignment, grouping, moves, the hand cursor), the paste marker
//   PNCButtonClasses.cpp       the concrete designers' button-class menus and the class assignment
//   TouchPanelFrmArrange.cpp   alignment (AlignmentRules.h), select all, grouping and ungrouping
//   TouchPanelFrmButtonImages.cpp the "Button Image Components" window's side (ButtonImagesFrm.h)
//   TouchPanelFrmButtonProperties.cpp the button frame's fill, the page and button frames'
//                              handlers, every frame's zone and "Global" handlers
//   TouchPanelFrmPaste.cpp     the paste: copies in the resources list, the clipboard's object
//                              or IR hex code on the page shown
//
// Every drop target of the window queues its effect through mQueuedDrop.
//
// Controls write to the document only from user signals and return while
// IsUpdating. GUI thread.
#include "designer/touchpanel/PageDesignerWidgets.h"
#include "designer/panelwidgets/PageAfterRevert.h"
#include "designer/panelwidgets/QueuedDrop.h"
#include "designer/panelwidgets/ResourceList.h"
#include "designer/seams/ShellInterfaces.h"
#include "model/DesignerInterfaces.h"
#include "model/KeypadDevice.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/widgets/MenuImgList.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDrag;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QMenuBar;
class QMimeData;
class QPainter;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class TCommandObject;
class TCommandObjectList;
class TFrameMacroEditor;
class IAppletPropertyEditor;
class TTouchPanelApplet;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class TTouchPanelButton;
class TTouchPanelDevice;
class TTouchPanelFont;
class TTouchPanelGraphic;
class TTouchPanelPageItem;
class TTouchPanelVolumeCtrl;
class TTouchPanelPage;
class TTouchPanelSound;

namespace zdm {

class TFrameImageProperties;
class TFrameDeviceProperties;
class TfrmDevicesToolWindow;
class TActionBox;
class TfrmButtonImages;

// A page item and the control that shows it on the page surface.
struct TPageItemDesignerCtrl {
    TTouchPanelPageItem* PageItem = nullptr;
    QWidget* DesignerControl = nullptr;
};

// A button and which of its references a menu or a cut acts on.
struct TButtonReference {
    TTouchPanelButton* Button = nullptr;
    TObjectReferenceType Reference = ort_UnpressedImage;
};

class TfrmTouchPanel : public QWidget,
                       public IKeypadDesigner,
                       public IDockClient,
                       public IEditActionForm,
                       public ICloseQuery,
                       public IResourceListHandler,
                       public IPageDesignerHandler {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner IDockClient IEditActionForm ICloseQuery)

public:
    enum TPropertiesPanel { NoProperties, ImageProperties, MacroProperties, PageDesigner, TouchPanelSettings,
                            DeviceProperties };
    // Groups of the resources list.
    enum : int { GroupPages = 0, GroupMacros = 1, GroupDevices = 2, GroupExtras = 3 };

    ~TfrmTouchPanel() override;

    // --- the three operations of the concrete designers
    // Fills Menu with the button classes this designer offers.
    virtual void BuildButtonClassMenu(QMenu* Menu) = 0;
    // The applet classes this designer offers, sorted by name.
    virtual QList<TZDMObjectClass> GetAppletClasses() = 0;
    // The configuration class this designer edits.
    virtual TZDMObjectClass GetKeypadDeviceClass() const = 0;

    // --- IKeypadDesigner
    TKeypadDevice* GetKeypad() override { return mTouchPanel.get(); }
    TZDMObject* GetSelectedObject() override { return mSelectedObject.data(); }
    // Anything that is no stored object selects nothing.
    void SelectObject(TZDMObject* Obj) override;
    // Another window of this class, owned by the main window, floating, with
    // its tool bar and a new document.
    void NewDesignerWindow() override;
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject* Obj) override;
    bool CanAddCommand(TCommandObject* Command) override;
    // --- IDockClient
    void AfterDock() override;
    void AfterUndock() override;
    void BeforeDock(bool& Accept) override;
    void BeforeUndock(bool& Accept) override;
    // --- IEditActionForm
    bool CanProcessEditAction() override;
    // A page or a macro on the clipboard; else, in the page designer, what
    // the focused item (or the page) would take as a drop, or an IR hex code
    // when a button is focused.
    bool CanProcessPasteAction() override;
    // With the resources list focused the main window acts itself; in the
    // page designer they act on the selected or focused items.
    bool ProcessDeleteAction() override;
    bool ProcessCutAction() override;
    bool ProcessCopyAction() override;
    // In the resources list a page or macro becomes a copy; on the page the
    // clipboard's object acts as its drop would (at the context menu's point
    // when the paste came from there). Clears the context-menu marker.
    bool ProcessPasteAction() override;
    // Page designer: every shown item joins the selection (once).
    bool ProcessSelectAllAction() override;
    // --- ICloseQuery: the document asks whether to save.
    void FormCloseQuery(QObject* Sender, bool& CanClose) override;

    // --- published operations
    void SelectImage(TTouchPanelImage* Image) { SelectObject(Image); }
    TTouchPanelImage* CreateNewImage();
    // Places a copy of an object on the page shown, without a point.
    void CreateObject(TTouchPanelObject* Object);

    // --- operations of the designer's parts
    void SetPropertiesPanel(TPropertiesPanel Panel);
    void BeginUpdating() { ++mUpdating; }
    void EndUpdating() { --mUpdating; }
    // BeginUpdating ... EndUpdating as a scope: every fill of the window's
    // controls runs inside one.
    class TUpdating {
    public:
        explicit TUpdating(TfrmTouchPanel* Window) : mWindow(Window) { mWindow->BeginUpdating(); }
        ~TUpdating() { mWindow->EndUpdating(); }
        TUpdating(const TUpdating&) = delete;
        TUpdating& operator=(const TUpdating&) = delete;

    private:
        TfrmTouchPanel* mWindow;
    };
    bool IsUpdating() const { return mUpdating > 0; }
    void RefreshFromModel(TZDMObject* Source);
    // The selected object has left the document: nothing is selected, or,
    // when it was the page on show, another page (PageAfterRevert.h).
    void SelectedObjectGone();
    TTouchPanelSettings* GetSettings() const;
    TTouchPanelPage* GetSelectedPage() const;
    TTouchPanelMacro* GetSelectedMacro() const;
    TTouchPanelDevice* GetSelectedDevice() const;
    TTouchPanelImage* GetSelectedImage() const;
    // The icon of an object in ImageListObjects; -1 for none.
    int GetObjectImageIndex(const TZDMObject* Obj) const;
    // Shows the page designer for the selected page: its header names the page.
    void ShowPageDesigner();
    // Shows the settings panel and fills it from a TPNCSettings (other
    // settings leave its controls as they are). Writes nothing to the model.
    void ShowTouchPanelSettings();
    // The position 0-31 of a programmed-action box (an action box of that kind,
    // or a paint box of mProgrammedActionPaintBoxes); -1 for any other widget
    // or when the settings are no TPNCSettings.
    int GetProgrammedActionIndex(const QWidget* Box) const;
    // Edits a panel font in the one font dialog (the extended-characters
    // editor holding a font chooser), run modally as mExtendedChars. OK
    // sets face and subsets; Cancel or no font changes nothing. True after OK.
    bool EditFont(TTouchPanelFont* Font);
    // --- font lists of the frames (TouchPanelFrmFonts.cpp)
    // One entry per configuration font (its name), Current selected, and a
    // last entry "<New font>".
    void FillFontList(QComboBox* List, const TTouchPanelFont* Current);
    // The font chosen in List: one of the configuration's fonts, or for
    // "<New font>" a new font added to the configuration (IsNew true). None
    // when nothing is chosen or the entry's font has left the configuration.
    TTouchPanelFont* FontListChoice(QComboBox* List, bool& IsNew);
    TPropertiesPanel PropertiesPanel() const { return mPropertiesPanel; }
    TTouchPanel* TouchPanel() const { return mTouchPanel.get(); }
    TMenuImgList& ImageListObjects() { return mImageListObjects; }
    IDesignerHost* Host() const;
    TQueuedDrop* QueuedDrop() const { return mQueuedDrop; }

    // --- action boxes (TouchPanelFrmActionBoxes.cpp)
    // The object a box shows and edits, or none.
    TTouchPanelStoredObject* GetActionBoxObject(const TActionBox* Box) const;
    // Clears (none) or sets the box's reference, when the box takes Object.
    void SetActionBoxObject(TActionBox* Box, TZDMObject* Object);
    // The hint before "|" as tool tip, the object's name (and a wrapper's
    // category) as the status tip.
    void SetActionHint(TActionBox* Panel, const TZDMObject* Object);
    // Link mode of the box under the mouse: the hand cursor and no automatic
    // drag, or the default cursor and automatic drag; each is set only when
    // it differs (a changed cursor repaints the box).
    void SetActionBoxHandCursor(bool Hand);
    TActionBox* ActionBoxUnderMouse() const;
    // The boxes' events.
    void PaintBoxActionPaint(TActionBox* Box, QPainter& Canvas);
    QMimeData* ActionStartDrag(TActionBox* Box);
    bool ActionDragOver(TActionBox* Box, const QMimeData* Data);
    void ActionDragDrop(TActionBox* Box, const QMimeData* Data, QPoint Pos);
    void ActionDropEffect(TActionBox* Box, TDropRecord& Drop);
    void ActionMouseDown(TActionBox* Box);
    void ActionMouseEnter(TActionBox* Box);
    void ActionMouseLeave(TActionBox* Box);
    void PopupMenuActionPopup(TActionBox* Box);
    // The items of the box menu and of the drop menu.
    void mnuActionCopyClick();
    void mnuActionCutClick();
    void mnuActionClearClick();
    void mnuActionPasteClick();
    void mnuActionPlayClick();
    void mnuActionHomePageClick();
    void mnuActionSelectClick();
    void mnuActionShowCommandClick();
    void mnuActionDropMacroClick();
    void mnuActionDropOverwriteClick();
    // --- button classes
    // Prepares the class menu for the focused button and opens it
    // right-aligned under Under.
    void ShowButtonClassMenu(QWidget* Under);
    // Warns once per press or release action that selects a page when the
    // button's class belongs to an applet.
    void WarnButtonClassSelection(TTouchPanelButton* Button);
    // The item class a zone or "Global" control edits, by the frame it sits on.
    TZDMObjectClass GetZoneTargetClass(const QWidget* Control) const;
    // --- drop rules (TouchPanelFrmDropRules.cpp)
    // Whether Object may become an action of Target (a button, or the shown
    // page for ForPage).
    bool CanDrop(TZDMObject* Object, TZDMObject* Target, bool ForPage);
    // Object added to the macro of the button's Reference, or to a new macro
    // made of the present action and Object; none when the macro would reach
    // itself through Object.
    TTouchPanelMacro* AddToButtonMacro(TTouchPanelButton* Button, int Reference, TTouchPanelStoredObject* Object);
    void WarnPageSelectionAction(TZDMObject* Object, TTouchPanelButton* Button);
    // The clipboard's hex code as a new IR command of the document ("IR
    // command", "(Hex code from clipboard)"); none when it is refused.
    TTouchPanelCommandWrapper* HexCodeCommand();
    // That command made the reference.
    void PasteHexCode(const TButtonReference& Reference);
    // --- page drops (TouchPanelFrmPageDrops.cpp)
    // IPageDesignerHandler: drags over and drops on the page box (Control
    // none) and the item controls; the effect runs queued (PageDropEffect).
    bool PageDragOver(QWidget* Control, const QMimeData* Data) override;
    void PageDragLeave(QWidget* Control) override;
    void PageDragDrop(QWidget* Control, const QMimeData* Data, QPoint ScreenPoint,
                      Qt::KeyboardModifiers Modifiers) override;
    // The effect of a drop recorded on the page (OnItem false) or on an item.
    void PageDropEffect(TDropRecord& Drop, bool OnItem);
    // The drop menus, opened (popup) at a screen point; the dropped object
    // and its target are held weakly until an item is chosen.
    void ShowDropOnButtonMenu(TTouchPanelStoredObject* Object, TTouchPanelButton* Button, QPoint ScreenPoint);
    void ShowButtonImageMenu(TTouchPanelGraphic* Graphic, TTouchPanelButton* Button, QPoint ScreenPoint);
    void ShowVolCtrlImageMenu(TTouchPanelGraphic* Graphic, TTouchPanelVolumeCtrl* VolumeCtrl, QPoint ScreenPoint);
    // Their items: a button image (0-4) or action reference (5-7) set to the
    // dropped object; the dropped object appended to the reference's macro
    // (made from the reference first when it is none); frame (0) or slider (1) image.
    void mnuButtonReferenceClick(int Reference);
    void mnuDropAddToMacroClick(int Reference);
    void mnuVolCtrlImageClick(int Tag);
    // A dropped or pasted sound: a button's, every button's of a group, else the shown page's load sound.
    void GiveSound(TTouchPanelSound* Sound, TTouchPanelPageItem* Target);
    // A dropped or pasted action on a button: its short press when that is
    // empty, else the command-drop menu at MenuPoint asks where it goes.
    void GiveButtonAction(TTouchPanelStoredObject* Action, TTouchPanelButton* Button, QPoint MenuPoint);
    // The add-device assistant on a command list, or on the commands of a device.
    void AddCommandListAssistant(TCommandObjectList* List);
    void AddDeviceCommands(TTouchPanelDevice* Device);
    QMenu* PopupMenuButtonImage = nullptr;
    QMenu* PopupMenuButtonCommand = nullptr;
    QMenu* PopupMenuVolCtrlImage = nullptr;
    // --- page designer surface (TouchPanelFrmPageDesigner.cpp)
    int FindDesignerCtrl(const TTouchPanelPageItem* Item) const;
    QWidget* GetDesignerControl(const TTouchPanelPageItem* Item) const;
    TTouchPanelPageItem* GetPageItemOfControl(const QWidget* Control) const;
    void RemoveDesignerControl(QWidget* Control);
    // Gives the designer focus to a designer control, the page box or nothing.
    void FocusDesignerControl(QWidget* Control);
    TTouchPanelPageItem* GetFocusedItem() const;
    // The focused button while the page designer is shown (the one the
    // button frame and its action boxes edit), or none.
    TTouchPanelButton* GetFocusedButton() const;
    TTouchPanelVolumeCtrl* GetFocusedVolumeCtrl() const;
    // Places the focus frame around Control; true when it moved or appeared.
    bool UpdateFocusShapes(QWidget* Control);
    void ShowPropertyFrame(QWidget* Frame);
    void ShowPageItemExtenderProperties(TTouchPanelPageItem* Item);
    void ShowButtonProperties(TTouchPanelButton* Button);
    // --- page and button frame handlers (TouchPanelFrmButtonProperties.cpp);
    // the zone and "Global" handlers serve the volume box frame as well.
    void cmbPageZoneChange();
    void optPageZoneTypeClick();
    void optHomePageClick();
    void optPageItemGlobalClick(QCheckBox* Sender);
    void cmbPageItemZoneChange(QComboBox* Sender);
    void optPageItemZoneTypeClick(QRadioButton* Sender);
    void optButtonAutoOverlayOffsetClick();
    void txtButtonOverlayXChange();
    void txtButtonOverlayYChange();
    // The label follows every position; the model only user changes.
    void LongPressTrackbarChange();
    // "(P + 2) / 10" seconds, or "(P + 1) x 6 x 0.052" in the digital-amp
    // GUI designer, one decimal with a point whatever the locale, and "s".
    QString LongPressCaption(int Position) const;
    void cmbButtonFontChange();
    void btnButtonFontClick();
    void ShapeButtonTextColourMouseDown();
    void ShapeButtonActiveTextColourMouseDown();
    void ShowVolumeCtrlProperties(TTouchPanelVolumeCtrl* VolumeCtrl);
    // The selected items still on the page shown, in selection order.
    QList<TTouchPanelPageItem*> SelectedItems() const;
    bool IsItemSelected(const TTouchPanelPageItem* Item) const;
    QWidget* AppletPropertyFrame() const { return mAppletPropertyFrame.data(); }
    QWidget* PageItemExtenderProperties() const { return mPageItemExtenderProperties.data(); }
    TFocusFrame* FocusFrame() const { return ShapeFocus; }
    TPageHintStyle* PageHintStyle() const { return mPageHintStyle; }
    // IPageDesignerHandler
    void PageItemPaint(QWidget* Control, QPainter& Canvas) override;
    void PageItemMouseDown(QWidget* Control, QMouseEvent* Event) override;
    void PageItemMouseMove(QWidget* Control, QMouseEvent* Event) override;
    void PageItemMouseUp(QWidget* Control, QMouseEvent* Event) override;
    void PageItemDblClick(QWidget* Control) override;
    void PageBoxMouseDown(QMouseEvent* Event) override;
    void PageContextMenu(QPoint ScreenPos) override;

    // --- the volume box frame (TouchPanelFrmVolumeProperties.cpp); its
    // handlers act on user signals only, on the focused volume box
    void btnVolumeCtrlFontClick();
    // A font of the list becomes the box's; "<New font>" makes one and edits it.
    void cmbVolumeCtrlFontChange();
    void ShapeVolumeTextColourMouseDown();
    void cmbVolumeCtrlModeChange();
    void cmbVolumeCtrlLevelClassChange();
    // The four display-area edits, X1, Y1, X2, Y2 in this order.
    void txtDispAreaChange();
    // The separators of the volume box frame and of the settings panel: a plain line.
    void PaintBoxCoolSeparatorPaint(QWidget* Box, QPainter& Canvas);

    // --- page editing (TouchPanelFrmPageEditing.cpp)
    int GetGridSize() const;
    int SnapToGrid(int Value) const;
    // ScreenPoint (−1, −1): no point, the item cascades off identical ones.
    void PlaceNewItem(TTouchPanelPageItem* Item, QPoint ScreenPoint);
    void AddApplet(TZDMObjectClass AppletClass);
    // Moves every selected item by the offset the page accepts for all of them.
    void MoveSelection(QPoint Delta);
    void ActionMoveExecute(QAction* Action);
    void ActionAbortDragExecute();
    // The page designer's Delete: each selected item when there are several,
    // else the focused item; nothing without one.
    void DeletePageItems();
    void mnuPopupCreateButtonClick();
    void mnuPopupCreateVolumeCtrlClick();
    void mnuPopupCreateTextImageClick();
    void mnuPopupApplyPropertiesClick();
    // The text image of a static image edited after a double click.
    void EditStaticImageText(TTouchPanelPageItem* Item);

    // --- page context menu, action enabling, paste marker (TouchPanelFrmContextMenu.cpp)
    // Puts the context menu's entries in their order and starts the action
    // update (every 100 ms while shown, at once on focus, mouse and Ctrl changes).
    void BuildPageContextMenu();
    // Ends the action update and its hooks (the destructor's first step).
    void EndActionListUpdate();
    // Shows, enables and checks the entries for the focused item or the page.
    void PopupMenuEditPopup();
    // Enables the alignment, grouping and move actions; link mode of the
    // action box under the mouse while Ctrl is held over a page or macro.
    void ActionListUpdate();
    void mnuPopupClearButtonClick(QAction* Sender);
    void mnuPopupClearVolumeCtrlClick(QAction* Sender);
    void mnuPopupMenuLoadActionClearClick();
    void mnuPopupClearLoadSoundClick();
    void mnuPopupShowButtonImagesClick();
    void mnuPopupEditButtonOverlayTextClick(QAction* Sender);
    void mnuPopupEditTextImageClick();
    void mnuPopupConvertAppletNewInstanceClick();
    // Tags: -1 home page class, -2 previous page class, -3 a new page, else a page index.
    void mnuJumpToPageClick(QAction* Sender);
    // The paste pending was chosen in the context menu (the paste clears it).
    bool ContextMenuPaste() const { return mContextMenuPaste; }
    void SetContextMenuPaste(bool Value) { mContextMenuPaste = Value; }
    QPoint PopupMenuPoint() const { return mPopupMenuPoint; }
    // --- button classes (PNCButtonClasses.cpp): a class entry chosen for the focused button.
    void mnuButtonClassClick(QAction* Sender);
    // --- alignment, grouping (TouchPanelFrmArrange.cpp; arithmetic in AlignmentRules.h)
    // The ten alignment actions; the sender decides. Nothing without a focused item.
    void ActionAlignExecute(QAction* Sender);
    void ActionGroupItemsExecute();
    void ActionUngroupItemsExecute();
    // --- the button images window (TouchPanelFrmButtonImages.cpp, ButtonImagesFrm.h)
    TfrmButtonImages* ButtonImagesWindow() const;
    void btnShowButtonImagesClick();

    // --- document events
    void ConfigurationCleared();
    void ConfigurationLoaded();
    void ConfigurationCreated();
    void TimerUpdateTimer();

    // --- resources list
    QListWidgetItem* FindListItem(const TZDMObject* Object) const { return ListViewResources->FindItem(Object); }
    void SelectListItem(QListWidgetItem* Item);
    void RenameSelectedObject();
    void FitResourceColumn();
    TfrmDevicesToolWindow* FindDeviceToolWindow(const TTouchPanelDevice* Device) const;
    void btnNewPageClick();
    void btnNewMacroClick();
    void btnNewDeviceClick();
    void mnuSortClick();
    void ListViewResourcesClick();
    void ListViewResourcesDblClick();
    void ListViewResourcesSelectItem();
    void ListViewResourcesEdited(QWidget* Editor);
    void btnShowSeparateWindowClick();
    // IResourceListHandler
    QMimeData* ResourceListStartDrag(TResourceList* List) override;
    bool ResourceListDragOver(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) override;
    void ResourceListDragDrop(TResourceList* List, const QMimeData* Source, QListWidgetItem* Target) override;
    // The effect of a recorded drop on the list (run after the drag).
    void ResourceListDropEffect(TDropRecord& Drop);

    // --- controls (object names are the control names)
    QMenuBar* MainMenu = nullptr;
    QMenu* mnuTools = nullptr;
    QMenu* mnuAssistants = nullptr;
    QAction* mnuNewTPConfigEnable = nullptr;
    QAction* mnuAddDeviceEnable = nullptr;
    QAction* mnuAddCommandEnable = nullptr;
    QMenu* mnuAlignment = nullptr;
    QAction* ActionAlignHorizLeft = nullptr;
    QAction* ActionAlignHorizCenter = nullptr;
    QAction* ActionAlignHorizRight = nullptr;
    QAction* ActionAlignHorizEqualSpace = nullptr;
    QAction* ActionAlignHorizPageCenter = nullptr;
    QAction* ActionAlignVertTop = nullptr;
    QAction* ActionAlignVertCenter = nullptr;
    QAction* ActionAlignVertBottom = nullptr;
    QAction* ActionAlignVertEqualSpace = nullptr;
    QAction* ActionAlignVertPageCenter = nullptr;
    QAction* ActionGroupItems = nullptr;
    QAction* ActionUngroupItems = nullptr;
    QMenu* mnuAddNewApplet = nullptr;
    QMenu* PopupMenuButtonClass = nullptr;
    QMenu* mnuPopupButtonClass = nullptr;
    QToolBar* ToolBar = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* PanelObjects = nullptr;
    QWidget* PaintBoxResourcesHeader = nullptr;
    QToolBar* ToolBarResources = nullptr;
    QToolButton* btnNewPage = nullptr;
    QToolButton* btnNewMacro = nullptr;
    QToolButton* btnNewDevice = nullptr;
    TResourceList* ListViewResources = nullptr;
    QMenu* PopupMenuResourceList = nullptr;
    QAction* mnuSort = nullptr;
    QWidget* PanelRight = nullptr;
    TFrameImageProperties* FrameImageProperties = nullptr;
    TFrameMacroEditor* FrameMacroEditor = nullptr;
    QWidget* PanelPageProperties = nullptr;
    QWidget* PaintBoxPageHeader = nullptr;
    QWidget* PageBox = nullptr;
    QWidget* PanelTouchPanelSettings = nullptr;
    QWidget* PaintBoxSettingsHeader = nullptr;
    TFrameDeviceProperties* FrameDeviceProperties = nullptr;
    QTimer* TimerUpdate = nullptr;
    QMenu* PopupMenuAction = nullptr;
    QAction* mnuActionCut = nullptr;
    QAction* mnuActionCopy = nullptr;
    QAction* mnuActionPaste = nullptr;
    QAction* mnuActionClear = nullptr;
    QAction* mnuActionPlay = nullptr;
    QAction* mnuActionSelect = nullptr;
    QAction* mnuActionHomePage = nullptr;
    QAction* mnuActionShowCommand = nullptr;
    QMenu* PopupMenuActionDrop = nullptr;
    QAction* mnuActionDropMacro = nullptr;
    QAction* mnuActionDropOverwrite = nullptr;
    // The page designer panel.
    QToolBar* ToolBarPageDesigner = nullptr;
    QToolButton* btnLock = nullptr;
    QWidget* PanelGridSize = nullptr;
    QLineEdit* txtGridSize = nullptr;
    QScrollArea* PagePropertiesScrollBox = nullptr;
    QWidget* PagePropertiesContent = nullptr;
    TFocusFrame* ShapeFocus = nullptr;
    QMenu* PopupMenuEdit = nullptr;
    QAction* mnuPopupCreateApplet = nullptr;
    QAction* mnuPopupCreateButton = nullptr;
    QAction* mnuPopupCreateVolumeCtrl = nullptr;
    QAction* mnuPopupCreateTextImage = nullptr;
    QAction* mnuPopupApplyProperties = nullptr;
    QAction* ActionMoveLeft = nullptr;
    QAction* ActionMoveRight = nullptr;
    QAction* ActionMoveUp = nullptr;
    QAction* ActionMoveDown = nullptr;
    QAction* ActionAbortDrag = nullptr;
    // The page designer tool bar's Delete (enabled with an item to delete).
    QAction* ActionDeleteItems = nullptr;
    // The context menu's own entries (TouchPanelFrmContextMenu.cpp); Cut,
    // Copy, Paste and Delete are the main window's actions (none without it).
    QAction* mnuPopupCut = nullptr;
    QAction* mnuPopupCopy = nullptr;
    QAction* mnuPopupPaste = nullptr;
    QAction* mnuPopupDelete = nullptr;
    QMenu* mnuPopupMenuButtonClear = nullptr;
    QMenu* mnuPopupMenuVolumeCtrlClear = nullptr;
    QMenu* mnuPopupMenuPageClear = nullptr;
    QAction* mnuPopupMenuLoadActionClear = nullptr;
    QAction* mnuPopupClearLoadSound = nullptr;
    QAction* mnuPopupEditButtonOverlayText = nullptr;
    QAction* mnuPopupEditButtonOverlayActiveText = nullptr;
    QAction* mnuPopupShowButtonImages = nullptr;
    QAction* mnuPopupEditTextImage = nullptr;
    QAction* mnuPopupConvertAppletNewInstance = nullptr;
    QMenu* mnuPopupButtonJumpTo = nullptr;
    QTimer* TimerActionListUpdate = nullptr;
    // "Page Properties"
    QWidget* PagePropertiesFrame = nullptr;
    QComboBox* cmbPageZone = nullptr;
    QRadioButton* optPageAmpZone = nullptr;
    QRadioButton* optPagePreampZone = nullptr;
    QCheckBox* optHomePage = nullptr;
    QWidget* PanelLoadSound = nullptr;
    TActionBox* PaintBoxLoadSound = nullptr;
    QWidget* PanelLoadAction = nullptr;
    TActionBox* PaintBoxLoadAction = nullptr;
    // "Button Properties"
    QWidget* ButtonFrame = nullptr;
    QLineEdit* txtButtonClass = nullptr;
    QToolButton* btnSelectButtonClass = nullptr;
    QComboBox* cmbButtonZone = nullptr;
    QRadioButton* optButtonAmpZone = nullptr;
    QRadioButton* optButtonPreampZone = nullptr;
    // Each overlay edit takes any text and has its own up-down beside it.
    QLineEdit* txtButtonOverlayX = nullptr;
    QSpinBox* UpDownButtonOverlayX = nullptr;
    QLineEdit* txtButtonOverlayY = nullptr;
    QSpinBox* UpDownButtonOverlayY = nullptr;
    QCheckBox* optButtonAutoOverlayOffset = nullptr;
    QComboBox* cmbButtonFont = nullptr;
    QToolButton* btnButtonFont = nullptr;
    QWidget* ShapeButtonTextColour = nullptr;
    QWidget* ShapeButtonActiveTextColour = nullptr;
    QCheckBox* optButtonGlobal = nullptr;
    QToolButton* btnShowButtonImages = nullptr;
    QWidget* PanelShortPress = nullptr;
    TActionBox* PaintBoxShortPress = nullptr;
    QWidget* PanelLongPress = nullptr;
    TActionBox* PaintBoxLongPress = nullptr;
    QWidget* PanelRelease = nullptr;
    TActionBox* PaintBoxRelease = nullptr;
    QWidget* PanelButtonSound = nullptr;
    TActionBox* PaintBoxButtonSound = nullptr;
    QLabel* lblLongPress = nullptr;
    QSlider* LongPressTrackbar = nullptr;
    QLabel* lblLongPressInfo = nullptr;
    // "Volume Box Properties"
    QWidget* VolumeBoxPropertiesFrame = nullptr;
    QComboBox* cmbVolumeCtrlMode = nullptr;
    QComboBox* cmbVolCtrlZone = nullptr;
    QRadioButton* optVolCtrlAmpZone = nullptr;
    QRadioButton* optVolCtrlPreampZone = nullptr;
    QCheckBox* optVolumeCtrlGlobal = nullptr;
    QWidget* PaintBoxCoolSeparator = nullptr;
    QSpinBox* txtDispAreaX1 = nullptr;
    QSpinBox* txtDispAreaY1 = nullptr;
    QSpinBox* txtDispAreaX2 = nullptr;
    QSpinBox* txtDispAreaY2 = nullptr;
    QComboBox* cmbVolumeCtrlFont = nullptr;
    QToolButton* btnVolumeCtrlFont = nullptr;
    QWidget* ShapeVolumeTextColour = nullptr;
    QComboBox* cmbVolumeCtrlLevelClass = nullptr;
    QLabel* lblVolumeCtrlZone = nullptr;
    QLabel* lblVolumeCtrlFont = nullptr;
    QLabel* lblVolumeTextColour = nullptr;
    QLabel* lblVolumeCtrlLevelClass = nullptr;
    // The settings panel (TouchPanelFrmSettings.cpp): each number edit takes
    // any text and has its own up-down beside it.
    QLineEdit* txtBrightness = nullptr;
    QSpinBox* UpDownBrightness = nullptr;
    QLineEdit* txtDimBrightness = nullptr;
    QSpinBox* UpDownDimBrightness = nullptr;
    QLineEdit* txtDimTime = nullptr;
    QSpinBox* UpDownDimTime = nullptr;
    QWidget* PanelDimAction = nullptr;
    QWidget* PaintBoxDimAction = nullptr;
    QWidget* PanelUndimAction = nullptr;
    QWidget* PaintBoxUndimAction = nullptr;
    QComboBox* cmbRotation = nullptr;
    QComboBox* cmbSerialDevice = nullptr;
    QComboBox* cmbBusID = nullptr;
    QWidget* PanelStandardSound = nullptr;
    QWidget* PaintBoxStandardSound = nullptr;
    QScrollArea* ScrollBoxProgrammedActions = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtDefaultMacroItemRepeats = nullptr;
    QSpinBox* UpDownDefaultMacroItemRepeats = nullptr;
    QComboBox* cmbDefaultMacroItemDelay = nullptr;
    QWidget* PaintBoxCoolSeparator2 = nullptr;

protected:
    // The concrete designers call it from their constructors, then Create.
    explicit TfrmTouchPanel(QWidget* Owner);
    // The creation steps that need the concrete class's operations.
    void Create();

    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    // Runs the drag-and-drop of a page item that Lock or Ctrl starts (the
    // one place a drag from the page starts).
    virtual void ExecPageItemDrag(QDrag* Drag);

    // Fields named as the designer's parts use them; those of the page
    // surface, the action boxes and the button-images window are filled by
    // their parts.
    bool mAlreadyShown = false;
    std::unique_ptr<TTouchPanel> mTouchPanel;
    TPropertiesPanel mPropertiesPanel = NoProperties;
    QPointer<TTouchPanelStoredObject> mSelectedObject;
    // The page the page designer showed before the selection last left a page.
    QPointer<TTouchPanelPageBase> mPreviousPage;
    // The page a delete took from the page designer, shown again when undo brings it back.
    TPageTakenFromDesigner mPageTaken;
    bool mSelectedObjectChange = true;
    QPoint mPageClickPos{-1, -1};
    QPointer<TTouchPanelObject> mDraggedObject;
    QPointer<TTouchPanelPageItem> mDropTarget;
    QPointer<QWidget> mFocusedCtrl;
    int mUpdating = 0;
    QPointer<QWidget> mfrmButtonImages;
    TButtonReference mButtonReferencePopup;
    TButtonReference mButtonReferenceCut;
    // Held weakly: items leave the page (delete, cut, undo) before the
    // surface drops their controls.
    QList<QPointer<TTouchPanelPageItem>> mSelectedItems;
    std::vector<std::unique_ptr<TPageItemDesignerCtrl>> mDesignerCtrls;
    IAppletPropertyEditor* mAppletPropertyEditor = nullptr;
    QPointer<QWidget> mAppletPropertyFrame;
    // Where the page's context menu was opened (screen), for the items it adds.
    QPoint mPopupMenuPoint{-1, -1};
    QPointer<QWidget> mPageItemExtenderProperties;
    bool mContextMenuPaste = false;
    QPointer<QWidget> mActionBoxUnderMouse;
    // The action box whose context menu is open.
    QPointer<QWidget> mActionBoxPopup;
    QPointer<QWidget> mExtendedChars;
    std::array<QWidget*, 32> mProgrammedActionPaintBoxes{};

private:
    void BuildImageListObjects();
    void BuildArrangeActions();
    void BuildButtonImagesWindow();
    void BuildLayout();
    // The settings panel's controls and the 32 programmed-action boxes.
    void BuildSettingsPanel();
    // Settings panel handlers (user signals only; nothing while updating).
    void txtDimSettingExit(QLineEdit* Edit);
    void UpDownDimmingClick(QLineEdit* Edit, int Position);
    void cmbRotationChange();
    void cmbSerialDeviceChange();
    void cmbBusIDChange();
    void txtDefaultMacroItemRepeatsChange();
    void cmbDefaultMacroItemDelayClick();
    void txtPasswordExit();
    void BuildMenus();
    void BuildActionBoxMenus();
    // The page's drop menus (TouchPanelFrmPageDrops.cpp).
    void BuildPageDropMenus();
    // Whether Box takes Object now (drag over, drops, Paste): the box's kind
    // and, for page and button boxes, CanDrop.
    bool ActionBoxTakes(TActionBox* Box, TZDMObject* Object);
    // Object as a live object of this document: a copy of one from
    // elsewhere, or of one cut from this document.
    TZDMObject* LocalActionObject(TZDMObject* Object);
    // Whether a stored object of the document is still in its list (one
    // deleted or cut stays alive for undo); objects of elsewhere count as stored.
    bool StoredInDocument(const TZDMObject* Object) const;
    // A new macro of those Commands the document takes (the first refusal
    // says why, the others are left out quietly); none when it takes none.
    TTouchPanelMacro* MacroOfCommands(const QList<TCommandObject*>& Commands);
    void BuildPageDesignerPanel(QWidget* Panel);
    void BuildPageMenus();
    void BuildPagePropertiesFrame();
    void BuildButtonFrame();
    void BuildVolumeBoxFrame();
    // The volume box frame's handlers and the fill of its display area.
    void ConnectVolumeBoxFrame();
    void ShowDisplayArea(const TTouchPanelVolumeCtrl* VolumeCtrl);
    void FillPageProperties();
    // Connects the page and button frames' controls to their handlers.
    void ConnectPropertyHandlers();
    void UpdatePageLimits(TTouchPanelPage* Page);
    void StartPageItemDrag(QWidget* Control);
    void EndPendingPress();
    // The page's other applet containers holding Applet, anywhere in the configuration.
    bool AppletUsedElsewhere(const TTouchPanelApplet* Applet, const TTouchPanelPageItem* Container) const;
    void ShowAppletSettingsInfo(const TTouchPanelApplet* Applet);
    void ReadAssistantSwitches();
    void WriteAssistantSwitches();
    // Whether the drag of Object from elsewhere may land on the list.
    bool ListTakesForeignObject(const TZDMObject* Object) const;

    TMenuImgList mImageListObjects;
    TQueuedDrop* mQueuedDrop = nullptr;
    bool mMenuMerged = false;
    TPageHintStyle* mPageHintStyle = nullptr;
    // The user edited the password since the panel was last filled: only
    // then is the edit's text a password (else it may be the placeholder).
    bool mPasswordEdited = false;
};

} // namespace zdm
