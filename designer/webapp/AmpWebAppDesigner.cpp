// The web-app designer window: creation and layout, the resource list, the
// panels, the refresh from the document's change reports, the timer and the
// designer interfaces. The page editor is in AmpWebAppPageEditor.cpp.
#include "designer/webapp/AmpWebAppDesigner.h"

#include "designer/imagetools/ImageProperties.h"
#include "designer/macroeditor/MacroEditor.h"
#include "designer/panelwidgets/PageAfterRevert.h"
#include "designer/panelwidgets/ResourceListSync.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/mainwindow/MainForm.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

namespace {

// A section header painted with its hint as caption.
class THeaderPaintBox : public QWidget {
public:
    // The tooltip doubles as the header's caption, since paintEvent hands it to ThemedHeaderPaint;
    // the height leaves 8 pixels around one line of the widget's font.
    THeaderPaintBox(const char* Name, const QString& Hint, QWidget* Parent) : QWidget(Parent) {
        setObjectName(QString::fromLatin1(Name));
        setToolTip(Hint);
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override { ThemedHeaderPaint(this, toolTip()); }
};

// Looks the action up by object name among the main window's children; gives null when there is no
// main window or no action of that name.
QAction* MainAction(const char* Name) {
    TfrmMain* main = TfrmMain::frmMain;
    return main ? main->findChild<QAction*>(QString::fromLatin1(Name)) : nullptr;
}

// A missing main action is skipped, so a menu built without a main window simply lacks those
// entries.
void AddMainAction(QWidget* Target, const char* Name) {
    if (QAction* a = MainAction(Name)) Target->addAction(a);
}

// The page and macro kinds the resource list shows and takes.
bool IsResource(const TZDMObject* Object) {
    // Only web-app pages and macros count, so images and other objects are neither listed nor
    // taken by drops or pastes into the list.
    return qobject_cast<const TAmpWebAppPage*>(Object) || qobject_cast<const TTouchPanelMacro*>(Object);
}

// Every item of a macro, those inside if-then-else items included.
void ForEachMacroItem(const TZDMObjectList& Items, const std::function<void(TTouchPanelMacroItem*)>& Visit) {
    // Depth first: each item is visited before its if-branch items, and those before its
    // else-branch items; list entries that are not macro items are skipped along with whatever
    // they hold.
    for (TZDMObject* o : Items) {
        auto* item = qobject_cast<TTouchPanelMacroItem*>(o);
        if (!item) continue;
        Visit(item);
        if (auto* branch = qobject_cast<TTouchPanelMacroIfThenElseItem*>(item)) {
            ForEachMacroItem(branch->IfItems(), Visit);
            ForEachMacroItem(branch->ElseItems(), Visit);
        }
    }
}

} // namespace

// Gives the index into mObjectImages (see BuildObjectImages) of an object's glyph, or -1 when no
// glyph applies.
int GetObjectImageIndex(const TZDMObject* Object) {
    if (auto* flow = qobject_cast<const TTouchPanelMacroControlFlowItem*>(Object)) {
        // Only the low seven bits of the instruction choose the glyph; instructions outside the
        // listed cases get no glyph.
        switch (flow->GetInstruction() & 0x7F) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 5: return 0;
        case 6:
        case 7:
        case 9:
        case 10: return 4;
        default: return -1;
        }
    }
    // A macro command shows the glyph of the command it holds, by recursion; a null command falls
    // through the checks to -1.
    if (auto* command = qobject_cast<const TTouchPanelMacroCommand*>(Object))
        return GetObjectImageIndex(command->GetCommand());
    if (qobject_cast<const TTouchPanelIRStream*>(Object)) return 5;
    if (qobject_cast<const TTouchPanelRS232Command*>(Object)) return 11;
    if (qobject_cast<const TTouchPanelIPCommand*>(Object)) return 13;
    if (qobject_cast<const TTouchPanelPageBase*>(Object)) return 6;
    if (qobject_cast<const TTouchPanelSound*>(Object)) return 8;
    if (qobject_cast<const TTouchPanelMacro*>(Object)) return 9;
    return -1;
}

// Sorts a link into one of three groups: 1 for source-selection linkages, 2 for preset linkages, 0
// for any other.
int CommandGroupOfLink(int Link) {
    if (InLinkages(SourceSelectionLinkages, Link)) return 1;
    if (InLinkages(PresetLinkages, Link)) return 2;
    return 0;
}

// --- creation ------------------------------------------------------------------

TfrmAmpWebAppDesigner::TfrmAmpWebAppDesigner(QWidget* Owner) : QWidget(Owner) {
    setObjectName(QStringLiteral("frmAmpWebAppDesigner"));
    setWindowTitle(QStringLiteral("Amplifier web design"));
    // The window owns its document; the lists and panels below refer into it, so the destructor
    // clears them before the document goes.
    mAmpWebApp = std::make_unique<TAmpWebApp>();
    BuildObjectImages();
    BuildLayout();

    // Any change report from the document refreshes the lists and panels from it.
    mAmpWebApp->SetOnUpdate([this](TZDMObject*) { RefreshFromModel(); });
    // After a clear or a load the first page, if any, is selected.
    mAmpWebApp->OnClear = [this](TZDMObject*) { SelectFirstPage(); };
    mAmpWebApp->OnLoad = [this](TZDMObject*) { SelectFirstPage(); };
    // Before a clear or a load the selection and the lists are dropped while the objects they
    // point to still exist.
    mAmpWebApp->OnClearing = [this](TZDMObject*) { ClearSelection(); };
    mAmpWebApp->OnLoading = [this](TZDMObject*) { ClearSelection(); };

    FrameMacroEditor->Init(this);
    FrameImageProperties->Init(mAmpWebApp.get());
    // No property frames for macro items in this configuration.
    FrameMacroEditor->SetOnQueryMacroItemPropertyEditor([](TTouchPanelStoredObject*, TMacroItemFrameClass&) {});
    // Macro items get the same glyphs as the resource list, from this window's image list.
    FrameMacroEditor->SetOnQueryIconID([this](TTouchPanelObject* Item, int& IconID, TMenuImgList*& Images) {
        IconID = GetObjectImageIndex(Item);
        Images = &mObjectImages;
    });
    FrameMacroEditor->SetOnQueryPasteToMacro([](TMacroItemNode*, TZDMObject*, bool&) {});
    FrameMacroEditor->SetOnManageAddMenuItem([](QMenu*, TTouchPanelMacroItem*) {});

    // Each source is stored as the item's data, so the combo order can follow SortedSources while
    // the value stays the source itself.
    for (TSource source : SortedSources) cmbPageSource->addItem(SourceNames[source], int(source));
    // The window starts with no panel shown.
    SetPropertiesPanel(NoProperties);
}

TfrmAmpWebAppDesigner::~TfrmAmpWebAppDesigner() {
    // The timer is stopped first so its handler cannot run on a window being torn down.
    TimerUpdate->stop();
    // Each step is guarded so a failure in one still lets the remaining teardown run; CanClose is
    // called with true here, unlike the false in closeEvent.
    platform::Guarded([this] { mAmpWebApp->CanClose(true); });
    platform::Guarded([this] { FrameMacroEditor->Done(); });
    platform::Guarded([this] { FrameImageProperties->Done(); });
    // The callbacks are removed before the document is freed, so its clearing does not call back
    // into this half-destroyed window.
    mAmpWebApp->SetOnUpdate({});
    mAmpWebApp->OnClear = mAmpWebApp->OnLoad = mAmpWebApp->OnClearing = mAmpWebApp->OnLoading = {};
    mSelectedObject = nullptr;
    {
        // The lists hold pointers into the document: they go first.
        TUpdating updating(this);
        ListViewResources->ClearItems();
        for (QListWidgetItem* entry : ctrlCommandList->Items()) ctrlCommandList->DeleteItem(entry);
    }
    // Only now, with no list entry left that points into it, is the document freed.
    mAmpWebApp.reset();
}

void TfrmAmpWebAppDesigner::BuildObjectImages() {
    // Glyphs of the object kinds, by GetObjectImageIndex.
    struct TGlyph {
        const char* Text;
        QRgb Colour;
    };
    // The position of each glyph is its image index; entries with colour 0 still add a blank
    // transparent image so the indexes after them stay in place.
    static const TGlyph glyphs[] = {
        {"X", 0xC04040}, {"S", 0x40A040}, {"C", 0x808080}, {"T", 0x4080C0}, {"?", 0xC09020},
        {"IR", 0xB03030}, {"P", 0x3060B0}, {"", 0}, {"♪", 0x8040A0}, {"M", 0x20A0A0},
        {"", 0}, {"RS", 0x606060}, {"", 0}, {"IP", 0x2070D0},
    };
    for (const TGlyph& g : glyphs) {
        QPixmap image(18, 18);
        image.fill(Qt::transparent);
        // A zero colour leaves the pixmap transparent.
        if (g.Colour) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(g.Colour));
            p.setPen(QColor(g.Colour).darker(140));
            p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
            QFont f = font();
            // Two-letter glyphs such as "IR" get a smaller font to fit the 18-pixel square.
            f.setPixelSize(strlen(g.Text) > 1 ? 8 : 11);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, QString::fromUtf8(g.Text));
        }
        // Added even when blank, keeping the index equal to the array position.
        mObjectImages.Add(image);
    }
}

void TfrmAmpWebAppDesigner::BuildLayout() {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // New, Open and Save of this window's own document.
    if (TfrmMain* main = TfrmMain::frmMain)
        for (const char* name : {"ActionNewAmpWebApp", "ActionFileOpen", "ActionSave"})
            if (QAction* a = main->DesignerAction(this, name)) ToolBar->addAction(a);
    // The toolbar stays hidden by default; NewDesignerWindow shows it on the windows it creates.
    ToolBar->hide();
    box->addWidget(ToolBar);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // The splitter takes all height left under the toolbar.
    box->addWidget(Splitter1, 1);

    // Left: the resources.
    PanelObjects = new QWidget(Splitter1);
    PanelObjects->setObjectName(QStringLiteral("PanelObjects"));
    // UpdateColumnWidth later raises this minimum to the list's column width when that is wider.
    PanelObjects->setMinimumWidth(140);
    auto* left = new QVBoxLayout(PanelObjects);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    PaintBoxResourcesHeader = new THeaderPaintBox("PaintBoxResourcesHeader", QStringLiteral("Resources"), PanelObjects);
    left->addWidget(PaintBoxResourcesHeader);
    ToolBarResources = new QToolBar(PanelObjects);
    ToolBarResources->setObjectName(QStringLiteral("ToolBarResources"));
    ToolBarResources->setIconSize(QSize(18, 18));
    btnNewPage = AddResourceToolButton(ToolBarResources, this, "btnNewPage", QStringLiteral("New Page"),
                                       mObjectImages.Icon(6), &TfrmAmpWebAppDesigner::btnNewPageClick);
    btnNewMacro = AddResourceToolButton(ToolBarResources, this, "btnNewMacro", QStringLiteral("New Macro"),
                                        mObjectImages.Icon(9), &TfrmAmpWebAppDesigner::btnNewMacroClick);
    left->addWidget(ToolBarResources);
    ListViewResources = new TResourceList(this, PanelObjects);
    ListViewResources->setObjectName(QStringLiteral("ListViewResources"));
    // Group 0 holds pages and group 1 macros, matching the group numbers RefreshFromModel passes
    // to the list sync.
    ListViewResources->SetGroups({QStringLiteral("Pages"), QStringLiteral("Macros")});
    ListViewResources->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(ListViewResources, 1);
    // A click selects; selection changes are routed through ListViewResourcesSelectItem, which
    // defers to the click while a press or drag is in progress.
    connect(ListViewResources, &QListWidget::itemClicked, this,
            platform::Guard([this](QListWidgetItem*) { ListViewResourcesClick(); }));
    connect(ListViewResources, &QListWidget::itemSelectionChanged, this,
            platform::Guard(this, &TfrmAmpWebAppDesigner::ListViewResourcesSelectItem));
    // An in-place rename arrives as an item change and is written back by ListViewResourcesEdited.
    connect(ListViewResources, &QListWidget::itemChanged, this,
            platform::Guard(this, &TfrmAmpWebAppDesigner::ListViewResourcesEdited));

    // Right: the three panels, one at a time.
    PanelRight = new QWidget(Splitter1);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    auto* right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    PanelPageProperties = new QWidget(PanelRight);
    PanelPageProperties->setObjectName(QStringLiteral("PanelPageProperties"));
    BuildPageEditor(PanelPageProperties);
    right->addWidget(PanelPageProperties);
    FrameMacroEditor = new TFrameMacroEditor(PanelRight);
    FrameMacroEditor->setObjectName(QStringLiteral("FrameMacroEditor"));
    right->addWidget(FrameMacroEditor);
    FrameImageProperties = new TFrameImageProperties(PanelRight);
    FrameImageProperties->setObjectName(QStringLiteral("FrameImageProperties"));
    right->addWidget(FrameImageProperties);
    // Extra width goes to the right panel; the resource list keeps its width.
    Splitter1->setStretchFactor(1, 1);

    TimerUpdate = new QTimer(this);
    TimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    // Single-shot and restarted by each refresh, so the timer fires 200 ms after the last of a
    // burst of change reports.
    TimerUpdate->setInterval(200);
    TimerUpdate->setSingleShot(true);
    connect(TimerUpdate, &QTimer::timeout, this, platform::Guard(this, &TfrmAmpWebAppDesigner::TimerUpdateTimer));

    ActionRename = new QAction(QStringLiteral("&Rename"), this);
    ActionRename->setObjectName(QStringLiteral("ActionRename"));
    ActionRename->setToolTip(QStringLiteral("Rename"));
    ActionRename->setStatusTip(QStringLiteral("Renames the selection"));
    ActionRename->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 renames only while focus is inside this window, leaving other designers' F2 alone.
    ActionRename->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionRename);
    connect(ActionRename, &QAction::triggered, this, platform::Guard(this, &TfrmAmpWebAppDesigner::ActionRenameExecute));

    // The command list's menu.
    PopupMenuEdit = new QMenu(this);
    PopupMenuEdit->setObjectName(QStringLiteral("PopupMenuEdit"));
    // Cut, copy, paste and delete come from the main window, which dispatches them to the designer
    // that can process them.
    AddMainAction(PopupMenuEdit, "ActionEditCut");
    AddMainAction(PopupMenuEdit, "ActionEditCopy");
    AddMainAction(PopupMenuEdit, "ActionEditPaste");
    PopupMenuEdit->addSeparator();
    AddMainAction(PopupMenuEdit, "ActionEditDelete");
    PopupMenuEdit->addAction(ActionRename);
    PopupMenuEdit->addSeparator();
    mnuPopupEditText = PopupMenuEdit->addAction(QStringLiteral("Edit text..."));
    mnuPopupEditText->setObjectName(QStringLiteral("mnuPopupEditText"));
    connect(mnuPopupEditText, &QAction::triggered, this,
            platform::Guard(this, &TfrmAmpWebAppDesigner::mnuPopupEditTextClick));
    mnuPopupClearCommand = PopupMenuEdit->addAction(QStringLiteral("Clear command"));
    mnuPopupClearCommand->setObjectName(QStringLiteral("mnuPopupClearCommand"));
    connect(mnuPopupClearCommand, &QAction::triggered, this,
            platform::Guard(this, &TfrmAmpWebAppDesigner::mnuPopupClearCommandClick));
    connect(PopupMenuEdit, &QMenu::aboutToShow, this, platform::Guard(this, &TfrmAmpWebAppDesigner::PopupMenuEditPopup));

    // The resource list's menu.
    PopupMenuResourceList = new QMenu(this);
    PopupMenuResourceList->setObjectName(QStringLiteral("PopupMenuResourceList"));
    AddMainAction(PopupMenuResourceList, "ActionEditCut");
    AddMainAction(PopupMenuResourceList, "ActionEditCopy");
    AddMainAction(PopupMenuResourceList, "ActionEditPaste");
    PopupMenuResourceList->addSeparator();
    AddMainAction(PopupMenuResourceList, "ActionEditRename");
    AddMainAction(PopupMenuResourceList, "ActionEditDelete");
    mnuPopupSortResources = PopupMenuResourceList->addAction(QStringLiteral("Sort"));
    mnuPopupSortResources->setObjectName(QStringLiteral("mnuPopupSortResources"));
    connect(mnuPopupSortResources, &QAction::triggered, this,
            platform::Guard(this, &TfrmAmpWebAppDesigner::mnuPopupSortResourcesClick));
    PopupMenuResourceList->addSeparator();
    QAction* addPage = PopupMenuResourceList->addAction(QStringLiteral("Add new page"));
    addPage->setObjectName(QStringLiteral("mnuPopupAddNewPage"));
    connect(addPage, &QAction::triggered, this, platform::Guard(this, &TfrmAmpWebAppDesigner::btnNewPageClick));
    QAction* addMacro = PopupMenuResourceList->addAction(QStringLiteral("Add new macro"));
    addMacro->setObjectName(QStringLiteral("mnuPopupAddNewMacro"));
    connect(addMacro, &QAction::triggered, this, platform::Guard(this, &TfrmAmpWebAppDesigner::btnNewMacroClick));
    // The menu opens at the click point, mapped from the viewport's coordinates to the screen.
    connect(ListViewResources, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { PopupMenuResourceList->popup(ListViewResources->viewport()->mapToGlobal(Pos)); });
}

// --- designer interfaces ----------------------------------------------------------

void TfrmAmpWebAppDesigner::SelectObject(TZDMObject* Object) {
    // Null clears the selection; a non-null object that is not a stored object raises
    // EConvertError.
    TTouchPanelStoredObject* stored = nullptr;
    if (Object) {
        stored = qobject_cast<TTouchPanelStoredObject*>(Object);
        if (!stored) throw EConvertError(QStringLiteral("Invalid class typecast"));
    }
    // The page being left is remembered so a revert can come back to it (see SelectedObjectGone),
    // and the change is flagged for the page editor.
    if (stored != mSelectedObject) {
        if (auto* page = qobject_cast<TTouchPanelPageBase*>(mSelectedObject.data())) mPreviousPage = page;
        mSelectedObject = stored;
        mSelectedObjectChange = true;
    }
    {
        // Selecting the list entry under the updating state keeps ListViewResourcesSelectItem from
        // re-entering SelectObject.
        TUpdating updating(this);
        ListViewResources->SelectOnly(ListViewResources->FindItem(stored));
    }
    // The object's kind picks the panel; anything else, null included, shows no panel.
    if (qobject_cast<TAmpWebAppPage*>(stored)) {
        SetPropertiesPanel(PageDesigner);
        ShowPageProperties();
    } else if (auto* macro = qobject_cast<TTouchPanelMacro*>(stored)) {
        SetPropertiesPanel(MacroProperties);
        FrameMacroEditor->SetMacro(macro);
    } else if (auto* image = qobject_cast<TTouchPanelImage*>(stored)) {
        SetPropertiesPanel(ImageProperties);
        FrameImageProperties->ShowImage(image);
    } else {
        SetPropertiesPanel(NoProperties);
    }
}

void TfrmAmpWebAppDesigner::NewDesignerWindow() {
    // The new window belongs to the main window and floats through its dock site.
    TfrmMain* main = TfrmMain::frmMain;
    auto* window = new TfrmAmpWebAppDesigner(main ? static_cast<QWidget*>(main) : this);
    // Windows made here show the New, Open and Save toolbar hidden by BuildLayout.
    window->ToolBar->setVisible(true);
    // The window shows with its document's contents, and is placed at that size.
    window->mAmpWebApp->Clear();
    if (main)
        main->ShowDockable(window);
    else {
        // Without a main window the designer becomes its own top-level window.
        window->setWindowFlag(Qt::Window);
        window->show();
    }
}

// A null command is refused silently; an empty, RS-232 or IP command is refused with a message box
// naming the reason, and false is returned after the box is closed.
bool TfrmAmpWebAppDesigner::CanAddCommand(TCommandObject* Command) {
    if (!Command) return false;
    const auto refuse = [](const QString& Text, const QString& Caption) {
        platform::ShowMessageBox(Text, Caption, platform::MsgIcon::Information, platform::MB_OK);
        return false;
    };
    if (Command->IsEmpty())
        return refuse(QStringLiteral("Cannot add undefined commands to the project."),
                      QStringLiteral("Undefined Command"));
    if (qobject_cast<TRS232Command*>(Command))
        return refuse(QStringLiteral("Cannot add RS-232 commands to the project."), QStringLiteral("RS-232 Command"));
    if (qobject_cast<TIPCommand*>(Command))
        return refuse(QStringLiteral("Cannot add IP commands to the project."), QStringLiteral("IP Command"));
    return true;
}

void TfrmAmpWebAppDesigner::BeforeDock(bool& Accept) {
    FrameMacroEditor->BeforeDock(Accept);
}

void TfrmAmpWebAppDesigner::BeforeUndock(bool& Accept) {
    FrameMacroEditor->BeforeUndock(Accept);
}

void TfrmAmpWebAppDesigner::AfterDock() {
    // The dock move may change the available width, so the resource column is refitted and the
    // right panel hidden and shown again before the macro editor takes its turn.
    UpdateColumnWidth();
    PanelRight->hide();
    PanelRight->show();
    FrameMacroEditor->AfterDock();
}

void TfrmAmpWebAppDesigner::AfterUndock() {
    UpdateColumnWidth();
    PanelRight->hide();
    PanelRight->show();
    FrameMacroEditor->AfterUndock();
}

bool TfrmAmpWebAppDesigner::CanProcessEditAction() {
    // With focus in the resource list, editing needs a current entry that is also selected and not
    // read-only; with focus in the command list on the page panel, a selected page item that is
    // not read-only.
    if (HasWorkFocus(ListViewResources)) {
        const TZDMObject* object = GetZDMObjectFromListItem(ListViewResources->currentItem());
        return object && ListViewResources->currentItem()->isSelected() && !object->IsReadOnly();
    }
    if (mPropertiesPanel == PageDesigner && ctrlCommandList->HasWorkFocus()) {
        const TAmpWebAppPageItem* item = GetSelectedPageItem();
        return item && !item->IsReadOnly();
    }
    return false;
}

bool TfrmAmpWebAppDesigner::CanProcessPasteAction() {
    // Pasting into the resource list takes only a page or macro on the clipboard; elsewhere the
    // page editor decides.
    if (HasWorkFocus(ListViewResources)) return IsResource(GetClipboardObject());
    return PageEditorCanPaste();
}

bool TfrmAmpWebAppDesigner::ProcessCopyAction() {
    // Copy from the resource list is not handled here and reports false.
    if (HasWorkFocus(ListViewResources)) return false;
    if (mPropertiesPanel == PageDesigner && ctrlCommandList->HasWorkFocus() && CanProcessEditAction()) {
        GetSelectedPageItem()->CopyToClipboard();
        return true;
    }
    return false;
}

bool TfrmAmpWebAppDesigner::ProcessPasteAction() {
    if (!CanProcessPasteAction()) return false;
    if (HasWorkFocus(ListViewResources)) {
        // A clipboard object that is not a stored object is ignored, yet the paste still reports
        // true.
        if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(GetClipboardObject()))
            mAmpWebApp->CopyObject(stored);
    } else {
        PageEditorPaste();
    }
    return true;
}

// --- selection and panels -----------------------------------------------------------

TAmpWebAppPage* TfrmAmpWebAppDesigner::GetSelectedPage() const {
    // Each getter gives the selection only while the matching panel is shown, so a stale selection
    // under another panel reads as null.
    return mPropertiesPanel == PageDesigner ? qobject_cast<TAmpWebAppPage*>(mSelectedObject) : nullptr;
}

TTouchPanelMacro* TfrmAmpWebAppDesigner::GetSelectedMacro() const {
    return mPropertiesPanel == MacroProperties ? qobject_cast<TTouchPanelMacro*>(mSelectedObject) : nullptr;
}

TTouchPanelImage* TfrmAmpWebAppDesigner::GetSelectedImage() const {
    return mPropertiesPanel == ImageProperties ? qobject_cast<TTouchPanelImage*>(mSelectedObject) : nullptr;
}

void TfrmAmpWebAppDesigner::SetPropertiesPanel(TPropertiesPanel Panel) {
    // The panel switch runs under the updating state so clearing the list selection does not fire
    // the selection handler.
    TUpdating updating(this);
    mPropertiesPanel = Panel;
    PanelPageProperties->setVisible(Panel == PageDesigner);
    FrameMacroEditor->setVisible(Panel == MacroProperties);
    FrameImageProperties->setVisible(Panel == ImageProperties);
    // Images are not listed: nothing there stays selected.
    if (Panel == NoProperties || Panel == ImageProperties) ListViewResources->clearSelection();
    // The command list lays itself out again once its panel is visible.
    if (Panel == PageDesigner) ctrlCommandList->UpdateLayout();
}

void TfrmAmpWebAppDesigner::SelectFirstPage() {
    if (mAmpWebApp->GetPageCount() > 0)
        SelectObject(mAmpWebApp->GetPage(0));
    else
        SetPropertiesPanel(NoProperties);
}

void TfrmAmpWebAppDesigner::SelectedObjectGone() {
    TTouchPanelPageBase* page = nullptr;
    // Only during a revert on the page panel is a page picked to show instead; otherwise the
    // selection is emptied.
    if (mPropertiesPanel == PageDesigner && RevertRunning())
        page = PageToShowAfterRevert(mAmpWebApp.get(), mPreviousPage, GetSelectedPage());
    SelectObject(page);
}

void TfrmAmpWebAppDesigner::ClearSelection() {
    // Deselecting first hides the panels before the list entries they point to are removed.
    SelectObject(nullptr);
    TUpdating updating(this);
    ListViewResources->ClearItems();
    for (QListWidgetItem* entry : ctrlCommandList->Items()) ctrlCommandList->DeleteItem(entry);
    // The object count restarts at zero for the next document.
    mPrevNumObjects = 0;
}

void TfrmAmpWebAppDesigner::closeEvent(QCloseEvent* Event) {
    // The docked current designer stays, and is not asked to save first: a
    // "No" would mark its document saved while it stays open with the changes.
    TfrmMain* main = TfrmMain::frmMain;
    if (main && main->CurrentDesigner() && main->CurrentDesigner()->GetForm() == this) {
        Event->ignore();
        return;
    }
    // Other windows ask, then are freed; whatever raises on the way keeps
    // the window and its document open.
    bool canClose = false;
    platform::Guarded([&] { canClose = mAmpWebApp->CanClose(false); });
    if (!canClose) {
        Event->ignore();
        return;
    }
    Event->accept();
    // Freed later rather than now, as the close event is still being delivered to this widget.
    deleteLater();
}

// --- refresh ---------------------------------------------------------------------------

void TfrmAmpWebAppDesigner::RefreshFromModel() {
    // A refresh re-entered through its own updates, or one arriving after the document is gone, is
    // skipped.
    if (IsUpdating() || !mAmpWebApp) return;
    TUpdating updating(this);
    const std::unique_ptr<TZDMObjectList> modified = mAmpWebApp->GetModifiedObjects();

    bool imagesChanged = false;
    // Scanning from the end, the last modified graphic decides: one that was newly added does not
    // count as a change to project images, any other does.
    for (int i = modified->Count() - 1; i >= 0; --i)
        if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(modified->Get(i))) {
            imagesChanged = !graphic->Added();
            break;
        }

    TResourceListSync listSync(ListViewResources, [](const TZDMObject* Object) { return GetObjectImageIndex(Object); },
                               [this](int Index) { return mObjectImages.Icon(Index); });
    const auto sync = [&](TTouchPanelStoredObject* Object, int Group) {
        bool added = false;
        QListWidgetItem* entry = listSync.Sync(Object, Group, &added);
        // Only entries just created take their selection from mSelectedObject; existing entries
        // keep theirs.
        if (added) entry->setSelected(Object == mSelectedObject);
    };
    // True when the page refers to any modified object, by its reference count, so a page shows
    // changes to things it uses.
    const auto modifiedIn = [&](const TTouchPanelObject* User) {
        for (TZDMObject* o : *modified)
            if (auto* object = qobject_cast<TTouchPanelObject*>(o); object && User->GetReferenceCount(object) > 0)
                return true;
        return false;
    };

    for (int i = 0; i < mAmpWebApp->GetPageCount(); ++i) {
        auto* page = qobject_cast<TAmpWebAppPage*>(mAmpWebApp->GetPage(i));
        if (!page) continue;
        sync(page, 0);
        bool itemsModified = false;
        for (int j = 0; j < page->GetItemCount(); ++j) itemsModified = itemsModified || page->GetItem(j)->GetModified();
        // The page panel is refilled only for the selected page, and only if it, one of its items,
        // or something it uses changed; the updating state is lifted around the refill and
        // restored for the rest of the loop.
        if (page == GetSelectedPage() && (page->GetModified() || itemsModified || modifiedIn(page))) {
            EndUpdating();
            platform::Guarded([this] { ShowPageProperties(); });
            BeginUpdating();
        }
        // Change flags are cleared on every page and item, selected or not, so the next report
        // carries only new changes.
        for (int j = 0; j < page->GetItemCount(); ++j) page->GetItem(j)->ClearChangeFlags();
        page->ClearChangeFlags();
    }
    TTouchPanelMacroFlags* flags = mAmpWebApp->GetMacroFlags();
    for (int i = 0; i < mAmpWebApp->GetMacroCount(); ++i) {
        TTouchPanelMacro* macro = mAmpWebApp->GetMacro(i);
        sync(macro, 1);
        if (macro == GetSelectedMacro()) {
            for (TZDMObject* o : *modified)
                if (auto* object = qobject_cast<TTouchPanelObject*>(o)) macro->SetUsersModified(object);
            const bool flagsModified = flags && flags->GetModified();
            bool itemsModified = false;
            ForEachMacroItem(macro->Items(), [&](TTouchPanelMacroItem* Item) {
                // A change to the macro flags marks every control-flow item modified, nested ones
                // included, so the editor redraws them.
                if (flagsModified && qobject_cast<TTouchPanelMacroControlFlowItem*>(Item)) Item->SetModified(true);
                itemsModified = itemsModified || Item->GetModified();
            });
            if (macro->GetModified() || flagsModified || itemsModified) FrameMacroEditor->UpdateDesigner();
            // The flags are cleared only when a macro is selected; otherwise their change waits
            // for the next refresh that has one.
            if (flags) flags->ClearChangeFlags();
        }
        macro->ClearChangeFlags();
    }

    if (TTouchPanelImage* image = GetSelectedImage(); image && image->GetModified())
        FrameImageProperties->UpdateProperties();
    // A removed selection is cleared of its flags before another is chosen, so it is not handled
    // twice.
    if (mSelectedObject && mSelectedObject->Removed()) {
        mSelectedObject->ClearChangeFlags();
        EndUpdating();
        SelectedObjectGone();
        BeginUpdating();
    }
    // When graphics changed, project images are updated at once; otherwise the timer does it
    // later.
    if (imagesChanged && TfrmMain::frmMain) TfrmMain::frmMain->ProjectImagesUpdate();

    for (TZDMObject* o : *modified) o->ClearChangeFlags();
    // An unsynced entry belonging to the selection means the selected object left the document, so
    // another is chosen.
    for (QListWidgetItem* entry : listSync.Stale())
        if (entry == ListViewResources->FindItem(mSelectedObject)) {
            EndUpdating();
            SelectedObjectGone();
            BeginUpdating();
        }
    listSync.End();
    UpdateColumnWidth();

    // The Tag tells the timer whether the image update already happened during this refresh.
    TimerUpdate->setProperty("Tag", imagesChanged ? 1 : 0);
    TimerUpdate->start();
}

void TfrmAmpWebAppDesigner::TimerUpdateTimer() {
    TimerUpdate->stop();
    TfrmMain* main = TfrmMain::frmMain;
    if (main) {
        // Runs the deferred image update only when the refresh did not already run it, then shows
        // memory use.
        if (TimerUpdate->property("Tag").toInt() == 0) main->ProjectImagesUpdate();
        main->ShowMemoryUsage(mAmpWebApp->GetMemoryUsage());
    }
    const QString name = mAmpWebApp->GetName();
    // An unnamed document gets the document's untitled suffix; a named one shows its file name
    // without the folder.
    setWindowTitle(name.isEmpty() ? QStringLiteral("Amplifier web design") + mAmpWebApp->UntitledSuffix()
                                  : QStringLiteral("Amplifier web design - ") + QFileInfo(name).fileName());
}

void TfrmAmpWebAppDesigner::UpdateColumnWidth() {
    // The list's own minimum is dropped so only the panel's minimum, at least 140 pixels, limits
    // the splitter.
    ListViewResources->setMinimumWidth(0);
    PanelObjects->setMinimumWidth(std::max(140, ListViewResources->ColumnWidth() + ListViewResources->frameWidth() * 2));
}

// --- resource list events -----------------------------------------------------------------

void TfrmAmpWebAppDesigner::ListViewResourcesClick() {
    // A click that starts a drag does not change the selection.
    if (ListViewResources->BeginningDrag()) return;
    QListWidgetItem* entry = ListViewResources->currentItem();
    if (!entry || !entry->isSelected()) return;
    ListViewResources->setFocus();
    TZDMObject* object = GetZDMObjectFromListItem(entry);
    // Re-clicking the already selected object does nothing, so its panel is not rebuilt.
    if (object && object != mSelectedObject) SelectObject(object);
}

void TfrmAmpWebAppDesigner::ListViewResourcesSelectItem() {
    if (IsUpdating()) return;
    // While a mouse press is pending or a drag runs, the selection change is left to the click
    // that follows.
    if (!ListViewResources->PressPending() && !ListViewResources->Dragging()) ListViewResourcesClick();
}

void TfrmAmpWebAppDesigner::ListViewResourcesEdited(QListWidgetItem* Item) {
    if (IsUpdating()) return;
    TZDMObject* object = GetZDMObjectFromListItem(Item);
    if (!object) return;
    // The document may adjust the name it is given, so the entry shows back what was stored.
    object->SetName(Item->text());
    // The document may adjust the name.
    TUpdating updating(this);
    // The text is written back only if the entry is still in the list after the rename.
    if (ListViewResources->row(Item) >= 0) Item->setText(object->GetName());
}

QMimeData* TfrmAmpWebAppDesigner::ResourceListStartDrag(TResourceList* List) {
    QList<TZDMObject*> objects;
    for (QListWidgetItem* entry : List->selectedItems())
        if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(GetZDMObjectFromListItem(entry))) objects << stored;
    if (objects.isEmpty()) return nullptr;
    // Several objects travel as a list; that list is refused when dropped back on the same list.
    if (objects.size() > 1) {
        auto* drag = new TZDMDragList(List, false);
        for (TZDMObject* o : objects) drag->ZDMObjects()->Add(o);
        return drag;
    }
    auto* drag = new TZDMDragObject(List);
    drag->SetZDMObject(objects.first());
    drag->SetAlwaysShowDragImages(true);
    {
        TUpdating updating(this);
        // The selected object's entry is reselected without running the selection handler.
        if (QListWidgetItem* entry = List->FindItem(mSelectedObject)) entry->setSelected(true);
    }
    return drag;
}

bool TfrmAmpWebAppDesigner::ResourceListDragOver(TResourceList* List, const QMimeData* Source,
                                                 QListWidgetItem* Target) {
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Source)) {
        TZDMObject* object = drag->ZDMObject();
        // From another control, any page or macro is taken.
        if (drag->Control() != List) return IsResource(object);
        if (!qobject_cast<TTouchPanelStoredObject*>(object)) return false;
        // Within the list, an item may only be dropped on an entry of its own group or on empty
        // space, so a page cannot move among macros.
        return !Target || GetGroupID(Target) == GetGroupID(List->FindItem(object));
    }
    if (auto* drag = qobject_cast<const TZDMDragList*>(Source)) {
        if (drag->Control() == List || drag->ZDMObjects()->Count() == 0) return false;
        for (TZDMObject* o : *drag->ZDMObjects())
            if (!IsResource(o)) return false;
        return true;
    }
    return false;
}

void TfrmAmpWebAppDesigner::ResourceListDragDrop(TResourceList* List, const QMimeData* Source,
                                                 QListWidgetItem* Target) {
    if (auto* drag = qobject_cast<const TZDMDragObject*>(Source)) {
        auto* object = qobject_cast<TTouchPanelStoredObject*>(drag->ZDMObject());
        if (!object) return;
        if (drag->Control() == List) {
            const TZDMObject* target = GetZDMObjectFromListItem(Target);
            if (!target || target == object) return;
            // The index is taken as if the dragged object were already removed. Example: object at
            // 2 dropped on the entry at 3 gives 3, then 2, equal to its index, so nothing moves;
            // dropped on 5 it moves to 4, landing just before that entry.
            int index = target->GetIndex();
            if (index > object->GetIndex()) --index;
            if (index == object->GetIndex()) return;
            try {
                object->Move(index);
            } catch (const std::exception&) {
                // A move the document refuses is dropped without a word.
            }
            return;
        }
        // Dropped from another control, the object is copied into this document rather than moved.
        mAmpWebApp->CopyObject(object);
        return;
    }
    if (auto* drag = qobject_cast<const TZDMDragList*>(Source)) {
        // Only touch-panel objects from a dragged list are copied; other entries are skipped.
        QList<TTouchPanelObject*> sources;
        for (TZDMObject* o : *drag->ZDMObjects())
            if (auto* object = qobject_cast<TTouchPanelObject*>(o)) sources << object;
        mAmpWebApp->CopyObjects(sources);
    }
}

// The new page is selected and its name editor opened at once; no entry means nothing to edit.
void TfrmAmpWebAppDesigner::btnNewPageClick() {
    TTouchPanelPageBase* page = mAmpWebApp->AddNewPage(nullptr, false);
    SelectObject(page);
    if (QListWidgetItem* entry = ListViewResources->FindItem(page)) ListViewResources->editItem(entry);
}

void TfrmAmpWebAppDesigner::btnNewMacroClick() {
    TTouchPanelMacro* macro = mAmpWebApp->AddNewMacro(nullptr, false);
    SelectObject(macro);
    if (QListWidgetItem* entry = ListViewResources->FindItem(macro)) ListViewResources->editItem(entry);
}

void TfrmAmpWebAppDesigner::mnuPopupSortResourcesClick() {
    // The list follows through the document's change report, not here.
    mAmpWebApp->Sort();
}

void TfrmAmpWebAppDesigner::ActionRenameUpdate() {
    // Rename is shown only while a page item is selected.
    ActionRename->setVisible(GetSelectedPageItem() != nullptr);
}

void TfrmAmpWebAppDesigner::ActionRenameExecute() {
    // Renames the selected page item in the command list; no matching entry means no edit.
    if (QListWidgetItem* entry = ctrlCommandList->FindItem(GetSelectedPageItem())) ctrlCommandList->EditItem(entry);
}

void RegisterAmpWebAppDesigner() {
    // Registers the window factory for the web-app document class, so each opened document of that
    // class gets a designer owned by the given widget.
    RegisterDesignerWindowClass(TAmpWebApp::StaticClass(),
                                [](QWidget* owner) { return new TfrmAmpWebAppDesigner(owner); });
}

} // namespace zdm
