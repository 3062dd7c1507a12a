// The touch-panel designer window: creation and layout, destruction, the
// close rules, the designer interfaces, the panels and the object icons.
// The refresh is in TouchPanelFrmRefresh.cpp, the resources list in
// TouchPanelFrmResources.cpp.
#include "designer/touchpanel/TouchPanelFrm.h"

#include "designer/imagetools/ImageProperties.h"
#include "designer/macroeditor/MacroEditor.h"
#include "designer/panelwidgets/PageAfterRevert.h"
#include "designer/panelwidgets/PanelCommandRules.h"
#include "designer/mainwindow/DeviceProperties.h"
#include "designer/mainwindow/MainSettings.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/RS232Commands.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/MenuMerge.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/TouchPanelApplet.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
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
    // The header is one text line plus 8 pixels high. Its hint doubles as the painted caption,
    // which paintEvent reads back from the tool tip.
    THeaderPaintBox(const char* Name, const QString& Hint, QWidget* Parent) : QWidget(Parent) {
        setObjectName(QString::fromLatin1(Name));
        setToolTip(Hint);
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override { ThemedHeaderPaint(this, toolTip()); }
};

// A panel of the right side: a header over a body.
QWidget* MakePanel(const char* Name, const char* HeaderName, const QString& Hint, QWidget* Parent,
                   QWidget*& Header) {
    // The panel's layout has no margins or spacing, and the header is its first widget. Callers
    // add the body below it and get the header back through Header.
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QString::fromLatin1(Name));
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    Header = new THeaderPaintBox(HeaderName, Hint, panel);
    box->addWidget(Header);
    return panel;
}

// Looks the action up by object name among the host's children. A host that is not a QObject
// yields null, and callers skip null actions.
QAction* HostAction(IDesignerHost* Host, const char* Name) {
    auto* main = dynamic_cast<QObject*>(Host);
    return main ? main->findChild<QAction*>(QString::fromLatin1(Name)) : nullptr;
}

} // namespace

// --- creation ----------------------------------------------------------------------

TfrmTouchPanel::TfrmTouchPanel(QWidget* Owner) : QWidget(Owner) {
    // The order matters: the icon list is filled before BuildLayout takes its icons for the
    // resource buttons, and BuildLayout creates the list and the main menu that BuildMenus then
    // fills.
    setObjectName(QStringLiteral("frmTouchPanel"));
    mQueuedDrop = new TQueuedDrop(this);
    BuildImageListObjects();
    BuildLayout();
    BuildSettingsPanel();
    BuildMenus();
    BuildActionBoxMenus();
    BuildArrangeActions();
    BuildButtonImagesWindow();
}

void TfrmTouchPanel::Create() {
    // 1, 2: the document of the concrete class, its events to the window.
    TZDMObjectClass keypadClass = GetKeypadDeviceClass();
    // The keypad device class makes the document. If there is no class, or the object made is not
    // a TTouchPanel, the pointer stays empty and the constructor-time error is thrown.
    mTouchPanel.reset(qobject_cast<TTouchPanel*>(keypadClass ? keypadClass->Create(nullptr) : nullptr));
    if (!mTouchPanel) throw EAbstractError(QStringLiteral("No touch-panel configuration class"));
    mTouchPanel->SetOnUpdate([this](TZDMObject* Source) { RefreshFromModel(Source); });
    // OnClearing and OnLoading both go to ConfigurationCleared; the finished clear goes to
    // ConfigurationCreated and the finished load to ConfigurationLoaded.
    mTouchPanel->OnClear = [this](TZDMObject*) { ConfigurationCreated(); };
    mTouchPanel->OnLoad = [this](TZDMObject*) { ConfigurationLoaded(); };
    mTouchPanel->OnClearing = [this](TZDMObject*) { ConfigurationCleared(); };
    mTouchPanel->OnLoading = [this](TZDMObject*) { ConfigurationCleared(); };
    // The tool bar of further windows: the host's New (of this class), Open
    // and Save, acting on this window's own document.
    const char* newAction =
        mTouchPanel->GetClass()->InheritsFrom(TVX_620MV_GUI::StaticClass()) ? "ActionNewVX_620MV_GUI" : "ActionNewPNC";
    // Example: a document of a VX_620MV_GUI-derived class gets ActionNewVX_620MV_GUI, and every
    // other class gets ActionNewPNC. Actions the host does not supply are skipped.
    if (IDesignerHost* host = Host())
        for (const char* name : {newAction, "ActionFileOpen", "ActionSave"})
            if (QAction* a = host->DesignerAction(this, name)) ToolBar->addAction(a);
    // 4: the frames.
    FrameMacroEditor->Init(this);
    FrameDeviceProperties->Init(this);
    // The image frame is initialised with the document itself, and the other two frames with the
    // window.
    FrameImageProperties->Init(mTouchPanel.get());
    // 6: the macro editor's icons are the window's.
    FrameMacroEditor->SetOnQueryIconID([this](TTouchPanelObject* Item, int& IconID, TMenuImgList*& Images) {
        // The icon index comes from GetObjectImageIndex, which gives -1 for items it has no icon
        // for.
        IconID = GetObjectImageIndex(Item);
        Images = &mImageListObjects;
    });
    // 10: the button-class menus.
    BuildButtonClassMenu(PopupMenuButtonClass);
    BuildButtonClassMenu(mnuPopupButtonClass);
    // 12: one "Add new applet" entry per class shown in designers.
    const QList<TZDMObjectClass> applets = GetAppletClasses();
    // Each entry's data is the class's position in the full applet list, skipped classes included,
    // so it indexes what GetAppletClasses returns and not the menu.
    for (int i = 0; i < applets.size(); ++i) {
        // Only plugin classes that ask to be shown get an entry; the others keep their list
        // position but get no menu item.
        auto* plugin = dynamic_cast<const TTouchPanelPluginClass*>(applets[i]);
        if (!plugin || !plugin->ShowInDesigner()) continue;
        QAction* entry = mnuAddNewApplet->addAction(applets[i]->GetClassName());
        entry->setData(i);
    }
    // 13
    ReadAssistantSwitches();
    // The switches read from the registry may untick the defaults set in BuildMenus. After that,
    // every right-side panel starts hidden.
    SetPropertiesPanel(NoProperties);
}

TfrmTouchPanel::~TfrmTouchPanel() {
    // TimerUpdate stops early so that its single shot cannot refresh a window that is being taken
    // apart, and CanClose(true) runs while the document and the panels still exist.
    EndActionListUpdate();
    TimerUpdate->stop();
    if (mTouchPanel) platform::Guarded([this] { mTouchPanel->CanClose(true); });
    // Menus are unmerged only if showEvent merged them into the host's bar.
    if (IDesignerHost* host = Host(); host && mMenuMerged) UnmergeMenus(host->DesignerMenuBar(), MainMenu);
    platform::Guarded([this] { WriteAssistantSwitches(); });
    platform::Guarded([this] { SetPropertiesPanel(NoProperties); });
    // The applet editor pointer and the selected items are dropped before the controls below are
    // deleted.
    mAppletPropertyEditor = nullptr;
    mSelectedItems.clear();
    // The controls call back into the window: they go while it is whole.
    for (const auto& entry : mDesignerCtrls) delete entry->DesignerControl;
    mDesignerCtrls.clear();
    platform::Guarded([this] { FrameMacroEditor->Done(); });
    platform::Guarded([this] { FrameDeviceProperties->Done(); });
    platform::Guarded([this] { FrameImageProperties->Done(); });
    // Tool windows and list entries point into the document: they go first.
    for (TfrmDevicesToolWindow* window : TfrmDevicesToolWindow::WindowsOf(this)) delete window;
    if (mTouchPanel) {
        // The document's callbacks are emptied so that clearing or freeing it later cannot call
        // into a window that is being destroyed.
        mTouchPanel->SetOnUpdate({});
        mTouchPanel->OnClear = mTouchPanel->OnLoad = mTouchPanel->OnClearing = mTouchPanel->OnLoading = {};
    }
    mSelectedObject = nullptr;
    {
        BeginUpdating();
        ListViewResources->ClearItems();
        EndUpdating();
    }
    mTouchPanel.reset();
}

void TfrmTouchPanel::BuildImageListObjects() {
    // Fourteen glyphs, by GetObjectImageIndex: 0 exit, 1 set, 2 clear, 3
    // toggle, 4 test, 5 IR, 6 page, 7 settings, 8 sound, 9 macro, 10 home
    // page, 11 RS-232, 12 device, 13 IP.
    struct TGlyph {
        const char* Text;
        QRgb Colour;
    };
    static const TGlyph glyphs[] = {
        {"X", 0xC04040},  {"S", 0x40A040},  {"C", 0x808080}, {"T", 0x4080C0},  {"?", 0xC09020},
        {"IR", 0xB03030}, {"P", 0x3060B0},  {"⚙", 0x707070}, {"♪", 0x8040A0},  {"M", 0x20A0A0},
        {"H", 0x2050A0},  {"RS", 0x606060}, {"D", 0x50803A}, {"IP", 0x2070D0},
    };
    for (const TGlyph& g : glyphs) {
        // Each glyph is an 18 × 18 rounded square in its colour, with a darker outline and white
        // bold text. The glyphs are added in table order, so a glyph's position is its icon index.
        QPixmap image(18, 18);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(g.Colour));
        p.setPen(QColor(g.Colour).darker(140));
        p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
        QFont f = font();
        const QString text = QString::fromUtf8(g.Text);
        // Texts of two characters use 8-pixel type and single characters use 11 pixels so they fit
        // the square; for example "IR" gets 8 and "P" gets 11.
        f.setPixelSize(text.size() > 1 ? 8 : 11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, text);
        // The painter is ended before the pixmap is added to the list.
        p.end();
        mImageListObjects.Add(image);
    }
}

void TfrmTouchPanel::BuildLayout() {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The menu bar lives inside the window and starts hidden. A hosted window merges it into the
    // host's bar on its first show, and a window from NewDesignerWindow shows it itself.
    MainMenu->setNativeMenuBar(false);
    MainMenu->hide();
    box->setMenuBar(MainMenu);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // A hidden tool bar is also what tells showEvent to merge the menus; NewDesignerWindow makes
    // it visible.
    ToolBar->hide();
    box->addWidget(ToolBar);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    box->addWidget(Splitter1, 1);

    // Left: the resources.
    PanelObjects = new QWidget(Splitter1);
    PanelObjects->setObjectName(QStringLiteral("PanelObjects"));
    PanelObjects->setMinimumWidth(140);
    auto* left = new QVBoxLayout(PanelObjects);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    PaintBoxResourcesHeader = new THeaderPaintBox("PaintBoxResourcesHeader", QStringLiteral("Resources"), PanelObjects);
    left->addWidget(PaintBoxResourcesHeader);
    ToolBarResources = new QToolBar(PanelObjects);
    ToolBarResources->setObjectName(QStringLiteral("ToolBarResources"));
    ToolBarResources->setIconSize(QSize(18, 18));
    // Icons 6, 9 and 12 are the page, macro and device glyphs.
    btnNewPage = AddResourceToolButton(ToolBarResources, this, "btnNewPage", QStringLiteral("New Page"),
                                       mImageListObjects.Icon(6), &TfrmTouchPanel::btnNewPageClick);
    btnNewMacro = AddResourceToolButton(ToolBarResources, this, "btnNewMacro", QStringLiteral("New Macro"),
                                        mImageListObjects.Icon(9), &TfrmTouchPanel::btnNewMacroClick);
    btnNewDevice = AddResourceToolButton(ToolBarResources, this, "btnNewDevice", QStringLiteral("New Device"),
                                         mImageListObjects.Icon(12), &TfrmTouchPanel::btnNewDeviceClick);
    left->addWidget(ToolBarResources);
    ListViewResources = new TResourceList(this, PanelObjects);
    ListViewResources->setObjectName(QStringLiteral("ListViewResources"));
    ListViewResources->SetGroups({QStringLiteral("Pages"), QStringLiteral("Macros"), QStringLiteral("Devices"),
                                  QStringLiteral("Extras")});
    // The custom policy makes the list emit customContextMenuRequested, which BuildMenus connects
    // to the resources menu.
    ListViewResources->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(ListViewResources, 1);
    // User signals only: a click, an activation (keyboard), the editor's commit.
    connect(ListViewResources, &QListWidget::itemClicked, this,
            platform::Guard([this](QListWidgetItem*) { ListViewResourcesClick(); }));
    connect(ListViewResources, &QListWidget::itemDoubleClicked, this,
            platform::Guard([this](QListWidgetItem*) { ListViewResourcesDblClick(); }));
    connect(ListViewResources, &QListWidget::itemSelectionChanged, this,
            platform::Guard(this, &TfrmTouchPanel::ListViewResourcesSelectItem));
    connect(ListViewResources->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            platform::Guard(this, &TfrmTouchPanel::ListViewResourcesEdited));

    // Right: the five panels, one at a time.
    PanelRight = new QWidget(Splitter1);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    auto* right = new QVBoxLayout(PanelRight);
    right->setContentsMargins(0, 0, 0, 0);
    // The five panels share one column, and SetPropertiesPanel keeps at most one of them visible.
    FrameImageProperties = new TFrameImageProperties(PanelRight);
    FrameImageProperties->setObjectName(QStringLiteral("FrameImageProperties"));
    right->addWidget(FrameImageProperties);
    FrameMacroEditor = new TFrameMacroEditor(PanelRight);
    FrameMacroEditor->setObjectName(QStringLiteral("FrameMacroEditor"));
    right->addWidget(FrameMacroEditor);
    PanelPageProperties = MakePanel("PanelPageProperties", "PaintBoxPageHeader", QStringLiteral("Page Designer"),
                                    PanelRight, PaintBoxPageHeader);
    // The page designer panel is the only right-side widget added with stretch 1, so it takes the
    // column's spare height.
    BuildPageDesignerPanel(PanelPageProperties);
    right->addWidget(PanelPageProperties, 1);
    PanelTouchPanelSettings = MakePanel("PanelTouchPanelSettings", "PaintBoxSettingsHeader",
                                        QStringLiteral("Settings"), PanelRight, PaintBoxSettingsHeader);
    // The stretch keeps the settings header at the top of its panel.
    static_cast<QVBoxLayout*>(PanelTouchPanelSettings->layout())->addStretch(1);
    right->addWidget(PanelTouchPanelSettings);
    FrameDeviceProperties = new TFrameDeviceProperties(PanelRight);
    FrameDeviceProperties->setObjectName(QStringLiteral("FrameDeviceProperties"));
    FrameDeviceProperties->btnShowSeparateWindow->show();
    connect(FrameDeviceProperties->btnShowSeparateWindow, &QAbstractButton::clicked, this,
            platform::Guard(this, &TfrmTouchPanel::btnShowSeparateWindowClick));
    right->addWidget(FrameDeviceProperties);
    right->addStretch(0);
    // Stretch factor 1 on the right side gives it the extra width when the splitter grows, while
    // the resources side keeps its size.
    Splitter1->setStretchFactor(1, 1);

    TimerUpdate = new QTimer(this);
    TimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    // It is a 200 ms single shot: each start runs TimerUpdateTimer once, 200 ms later, unless it
    // is restarted or stopped before then.
    TimerUpdate->setInterval(200);
    TimerUpdate->setSingleShot(true);
    connect(TimerUpdate, &QTimer::timeout, this, platform::Guard(this, &TfrmTouchPanel::TimerUpdateTimer));
}

void TfrmTouchPanel::BuildMenus() {
    IDesignerHost* host = Host();
    mnuTools = MainMenu->addMenu(QStringLiteral("&Tools"));
    mnuTools->setObjectName(QStringLiteral("mnuTools"));
    mnuAssistants = mnuTools->addMenu(QStringLiteral("Assistants"));
    mnuAssistants->setObjectName(QStringLiteral("mnuAssistants"));
    const auto tick = [&](const char* Name, const QString& Caption) {
        QAction* a = mnuAssistants->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        a->setCheckable(true);
        // The three assistant switches start ticked, and ReadAssistantSwitches may untick them
        // from the registry.
        a->setChecked(true);
        return a;
    };
    mnuNewTPConfigEnable = tick("mnuNewTPConfigEnable", QStringLiteral("New Touch Panel Configuration"));
    mnuAddDeviceEnable = tick("mnuAddDeviceEnable", QStringLiteral("Add Device"));
    mnuAddCommandEnable = tick("mnuAddCommandEnable", QStringLiteral("Add Command"));
    // Enabled with the page editing.
    mnuAlignment = mnuTools->addMenu(QStringLiteral("Alignment"));
    mnuAlignment->setObjectName(QStringLiteral("mnuAlignment"));
    mnuAlignment->setEnabled(false);
    // The ten alignment actions; their effect is ActionAlignExecute's.
    const auto align = [&](QAction*& Action, const char* Name, const QString& Caption, const QString& Hint) {
        Action = mnuAlignment->addAction(Caption);
        Action->setObjectName(QString::fromLatin1(Name));
        Action->setToolTip(Hint);
        Action->setStatusTip(Hint);
        Action->setEnabled(false);
    };
    align(ActionAlignHorizLeft, "ActionAlignHorizLeft", QStringLiteral("Align left"),
          QStringLiteral("Align the selected items with the left edge of the current item"));
    align(ActionAlignHorizCenter, "ActionAlignHorizCenter", QStringLiteral("Align centre"),
          QStringLiteral("Align the selected items with the centre of the current item"));
    align(ActionAlignHorizRight, "ActionAlignHorizRight", QStringLiteral("Align right"),
          QStringLiteral("Align the selected items with the right edge of the current item"));
    align(ActionAlignHorizEqualSpace, "ActionAlignHorizEqualSpace", QStringLiteral("Space equally"),
          QStringLiteral("Equally space the selected items between the leftmost and rightmost items"));
    align(ActionAlignHorizPageCenter, "ActionAlignHorizPageCenter", QStringLiteral("Centre in page"),
          QStringLiteral("Align the group of selected items with the centre of the page"));
    mnuAlignment->addSeparator();
    align(ActionAlignVertTop, "ActionAlignVertTop", QStringLiteral("Align top"),
          QStringLiteral("Align the selected items with the top edge of the current item"));
    align(ActionAlignVertCenter, "ActionAlignVertCenter", QStringLiteral("Align centre"),
          QStringLiteral("Align the selected items with the centre of the current item"));
    align(ActionAlignVertBottom, "ActionAlignVertBottom", QStringLiteral("Align bottom"),
          QStringLiteral("Align the selected items with the bottom edge of the current item"));
    align(ActionAlignVertEqualSpace, "ActionAlignVertEqualSpace", QStringLiteral("Space equally"),
          QStringLiteral("Equally space the selected items between the topmost and bottommost items"));
    align(ActionAlignVertPageCenter, "ActionAlignVertPageCenter", QStringLiteral("Centre in page"),
          QStringLiteral("Align the group of selected items with the centre of the page"));
    ActionGroupItems = mnuTools->addAction(QStringLiteral("Group items"));
    ActionGroupItems->setObjectName(QStringLiteral("ActionGroupItems"));
    ActionGroupItems->setEnabled(false);
    ActionUngroupItems = mnuTools->addAction(QStringLiteral("Ungroup items"));
    ActionUngroupItems->setObjectName(QStringLiteral("ActionUngroupItems"));
    ActionUngroupItems->setEnabled(false);

    // The page's menus the concrete designers fill.
    PopupMenuButtonClass = new QMenu(this);
    PopupMenuButtonClass->setObjectName(QStringLiteral("PopupMenuButtonClass"));
    // Both button-class menus start empty; Create fills both of them with BuildButtonClassMenu.
    mnuPopupButtonClass = new QMenu(QStringLiteral("Class"), this);
    mnuPopupButtonClass->setObjectName(QStringLiteral("mnuPopupButtonClass"));
    mnuAddNewApplet = new QMenu(QStringLiteral("Add new applet"), this);
    mnuAddNewApplet->setObjectName(QStringLiteral("mnuAddNewApplet"));

    // The resources list's menu.
    PopupMenuResourceList = new QMenu(this);
    PopupMenuResourceList->setObjectName(QStringLiteral("PopupMenuResourceList"));
    // Only the host's edit actions that exist are added, and the same QAction serves both the host
    // and this menu.
    for (const char* name : {"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditRename",
                             "ActionEditDelete"})
        if (QAction* a = HostAction(host, name)) PopupMenuResourceList->addAction(a);
    mnuSort = PopupMenuResourceList->addAction(QStringLiteral("Sort"));
    mnuSort->setObjectName(QStringLiteral("mnuSort"));
    connect(mnuSort, &QAction::triggered, this, platform::Guard(this, &TfrmTouchPanel::mnuSortClick));
    PopupMenuResourceList->addSeparator();
    // Each entry gets an object name and a guarded handler; the new page, new macro and new device
    // entries share the tool buttons' handlers.
    const auto add = [&](const char* Name, const QString& Caption, void (TfrmTouchPanel::*Handler)()) {
        QAction* a = PopupMenuResourceList->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, platform::Guard(this, Handler));
    };
    add("mnuAddNewPage", QStringLiteral("Add new page"), &TfrmTouchPanel::btnNewPageClick);
    add("mnuAddNewMacro", QStringLiteral("Add new macro"), &TfrmTouchPanel::btnNewMacroClick);
    add("mnuAddNewDevice", QStringLiteral("Add new device"), &TfrmTouchPanel::btnNewDeviceClick);
    // The request's position is in viewport coordinates, so it is mapped from the viewport to
    // place the menu.
    connect(ListViewResources, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { PopupMenuResourceList->popup(ListViewResources->viewport()->mapToGlobal(Pos)); });
    BuildPageMenus();
    BuildPageDropMenus();
}

void TfrmTouchPanel::ReadAssistantSwitches() {
    // Both reading and writing use the current user's key at ZDMKeyPath.
    const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(ZDMKeyPath));
    // Without the key the menu defaults stay. Each switch is read only when its value exists, so a
    // missing value keeps its tick.
    if (!key.Exists()) return;
    const std::pair<const char*, QAction*> switches[] = {{"NewTPConfigEnable", mnuNewTPConfigEnable},
                                                         {"AddDeviceEnable", mnuAddDeviceEnable},
                                                         {"AddCommandEnable", mnuAddCommandEnable}};
    for (const auto& [name, item] : switches)
        if (key.ValueExists(QString::fromLatin1(name))) item->setChecked(key.ReadBool(QString::fromLatin1(name)));
}

void TfrmTouchPanel::WriteAssistantSwitches() {
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(ZDMKeyPath));
    key.WriteBool(QStringLiteral("NewTPConfigEnable"), mnuNewTPConfigEnable->isChecked());
    key.WriteBool(QStringLiteral("AddDeviceEnable"), mnuAddDeviceEnable->isChecked());
    key.WriteBool(QStringLiteral("AddCommandEnable"), mnuAddCommandEnable->isChecked());
    key.Flush();
}

IDesignerHost* TfrmTouchPanel::Host() const {
    // Walks up the parent chain and returns the first ancestor that implements IDesignerHost, or
    // null when there is none.
    for (QObject* o = parent(); o; o = o->parent())
        if (auto* host = qobject_cast<IDesignerHost*>(o)) return host;
    return nullptr;
}

// --- showing and closing -----------------------------------------------------------------

void TfrmTouchPanel::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Only the first show merges the menus and refreshes; later shows run just the base handling.
    if (mAlreadyShown) return;
    mAlreadyShown = true;
    platform::Guarded([this] {
        IDesignerHost* host = Host();
        // A visible tool bar marks a window that shows its own menu bar, so its menus are not
        // merged.
        if (host && !ToolBar->isVisibleTo(this)) {
            MergeMenus(host->DesignerMenuBar(), MainMenu);
            mMenuMerged = true;
        }
        RefreshFromModel(nullptr);
    });
}

void TfrmTouchPanel::closeEvent(QCloseEvent* Event) {
    // The host's current designer stays, and is not asked to save first: a
    // "No" would mark its document saved while it stays open with the changes.
    IDesignerHost* host = Host();
    if (host && host->CurrentDesigner() && host->CurrentDesigner()->GetForm() == this) {
        Event->ignore();
        return;
    }
    // Other windows ask, then are freed; whatever raises on the way keeps
    // the window and its document open.
    bool canClose = false;
    platform::Guarded([&] {
        bool query = true;
        FormCloseQuery(this, query);
        canClose = query;
    });
    if (!canClose) {
        Event->ignore();
        return;
    }
    Event->accept();
    // The window frees itself once control returns to the event loop, so no code still running for
    // this event uses a deleted object.
    deleteLater();
}

void TfrmTouchPanel::FormCloseQuery(QObject*, bool& CanClose) {
    // The answer is the document's CanClose with false; the destructor's own call passes true.
    CanClose = mTouchPanel->CanClose(false);
}

// --- designer interfaces ---------------------------------------------------------------------

void TfrmTouchPanel::NewDesignerWindow() {
    IDesignerHost* host = Host();
    // Without a host widget, the new window is parented to this one and then made a top-level
    // window.
    auto* owner = dynamic_cast<QWidget*>(host);
    // A window of this window's own class (its constructor is invokable).
    QWidget* parentWidget = owner ? owner : static_cast<QWidget*>(this);
    // newInstance needs an invokable constructor that takes a QWidget*, and a null result shows
    // nothing.
    auto* window = qobject_cast<TfrmTouchPanel*>(metaObject()->newInstance(Q_ARG(QWidget*, parentWidget)));
    if (!window) return;
    // A window made here shows its own tool bar and menu bar, so its first show does not merge
    // menus into the host.
    window->ToolBar->setVisible(true);
    window->MainMenu->setVisible(true);
    // The window shows with its document's contents, and is placed at that size.
    window->mTouchPanel->Clear();
    if (host)
        host->ShowFloatingDesigner(window);
    else {
        // The Qt::Window flag turns the child widget into its own top-level window before it
        // shows.
        window->setWindowFlag(Qt::Window);
        window->show();
    }
}

void TfrmTouchPanel::AddObjectToDesigner(TZDMObject* Obj) {
    // Only touch-panel objects are added; anything else is ignored.
    if (auto* object = qobject_cast<TTouchPanelObject*>(Obj)) CreateObject(object);
}

TTouchPanelImage* TfrmTouchPanel::CreateNewImage() {
    // Selecting the new image shows the image properties panel for it.
    TTouchPanelImage* image = mTouchPanel->AddNewImage(nullptr, false);
    SelectObject(image);
    return image;
}

bool TfrmTouchPanel::CanAddCommand(TCommandObject* Command) {
    return PanelCanAddCommand(Command);
}

// Docking questions go straight to the macro editor, which may refuse through Accept.
void TfrmTouchPanel::BeforeDock(bool& Accept) { FrameMacroEditor->BeforeDock(Accept); }

void TfrmTouchPanel::BeforeUndock(bool& Accept) { FrameMacroEditor->BeforeUndock(Accept); }

// Both dock changes refit the resource column before passing on to the macro editor.
void TfrmTouchPanel::AfterDock() {
    FitResourceColumn();
    FrameMacroEditor->AfterDock();
}

void TfrmTouchPanel::AfterUndock() {
    FitResourceColumn();
    FrameMacroEditor->AfterUndock();
}

bool TfrmTouchPanel::CanProcessEditAction() {
    // The resources list: a selected object the user may change (not the settings).
    if (HasWorkFocus(ListViewResources)) {
        // The entry must be both current and selected; a current entry that is not selected counts
        // as nothing.
        QListWidgetItem* entry = ListViewResources->currentItem();
        const TZDMObject* object = GetZDMObjectFromListItem(entry);
        return object && entry->isSelected() && !object->IsReadOnly() &&
               !qobject_cast<const TTouchPanelSettings*>(object);
    }
    // The page designer: a focused or selected item while the page box has the focus.
    if (mPropertiesPanel == PageDesigner && HasWorkFocus(PageBox))
        return GetFocusedItem() != nullptr || !SelectedItems().isEmpty();
    // Any other focus, or another panel showing, allows no edit action.
    return false;
}

// --- selection and panels ------------------------------------------------------------------------

void TfrmTouchPanel::SelectObject(TZDMObject* Obj) {
    // An object that is not a stored object becomes null here, so it acts as a deselection.
    auto* stored = qobject_cast<TTouchPanelStoredObject*>(Obj);
    // 1: the field first, so that the list's own selection signal finds nothing to do.
    if (stored != mSelectedObject) {
        // The page being left is remembered as the previous page, which SelectedObjectGone uses
        // during a revert.
        if (auto* page = qobject_cast<TTouchPanelPageBase*>(mSelectedObject.data())) mPreviousPage = page;
        mSelectedObject = stored;
        // The change flag is set only on a real change; selecting the same object again leaves it
        // as it is.
        mSelectedObjectChange = true;
    }
    // 2
    SelectListItem(FindListItem(stored));
    // 3
    if (qobject_cast<TTouchPanelPage*>(stored)) {
        // The panel follows the object's class, checked in this order, and null or an unknown
        // class hides every panel. The panel is set before ShowPageDesigner because
        // GetSelectedPage returns a page only while the page designer panel is set.
        SetPropertiesPanel(PageDesigner);
        ShowPageDesigner();
    } else if (auto* macro = qobject_cast<TTouchPanelMacro*>(stored)) {
        SetPropertiesPanel(MacroProperties);
        FrameMacroEditor->SetMacro(macro);
    } else if (auto* device = qobject_cast<TTouchPanelDevice*>(stored)) {
        SetPropertiesPanel(DeviceProperties);
        FrameDeviceProperties->SetDevice(device);
    } else if (auto* image = qobject_cast<TTouchPanelImage*>(stored)) {
        SetPropertiesPanel(ImageProperties);
        FrameImageProperties->ShowImage(image);
    } else if (qobject_cast<TTouchPanelSettings*>(stored)) {
        SetPropertiesPanel(TouchPanelSettings);
        ShowTouchPanelSettings();
    } else {
        SetPropertiesPanel(NoProperties);
    }
}

void TfrmTouchPanel::SelectedObjectGone() {
    // With no selected page, which includes the case where another panel is showing, page stays
    // null and the selection is cleared.
    TTouchPanelPageBase* page = nullptr;
    if (TTouchPanelPage* gone = GetSelectedPage()) {
        // During a revert the page to show also depends on the previous page; otherwise only the
        // document and the gone page decide it.
        page = RevertRunning() ? PageToShowAfterRevert(mTouchPanel.get(), mPreviousPage, gone)
                               : PageToShowAfterDelete(mTouchPanel.get(), gone);
        mPageTaken.Taken(gone);
    }
    SelectObject(page);
}

void TfrmTouchPanel::SetPropertiesPanel(TPropertiesPanel Panel) {
    // The visibility changes and the list's clearSelection run between BeginUpdating and
    // EndUpdating.
    BeginUpdating();
    mPropertiesPanel = Panel;
    // Visibility depends only on Panel: at most one panel shows, and none for NoProperties.
    FrameImageProperties->setVisible(Panel == ImageProperties);
    PanelPageProperties->setVisible(Panel == PageDesigner);
    FrameMacroEditor->setVisible(Panel == MacroProperties);
    FrameDeviceProperties->setVisible(Panel == DeviceProperties);
    PanelTouchPanelSettings->setVisible(Panel == TouchPanelSettings);
    // Images are not listed: nothing there stays selected.
    if (Panel == NoProperties || Panel == ImageProperties) ListViewResources->clearSelection();
    if (Panel != PageDesigner) {
        // Leaving the page designer hides its two extra windows when they exist.
        if (mfrmButtonImages) mfrmButtonImages->hide();
        if (mPageItemExtenderProperties) mPageItemExtenderProperties->hide();
    }
    EndUpdating();
}

// Null until Create has made the document, and again after the destructor resets it.
TTouchPanelSettings* TfrmTouchPanel::GetSettings() const { return mTouchPanel ? mTouchPanel->GetSettings() : nullptr; }

TTouchPanelPage* TfrmTouchPanel::GetSelectedPage() const {
    // Each of these getters returns its object only while its own panel is showing, so a page that
    // is selected while another panel is up reads as none.
    return mPropertiesPanel == PageDesigner ? qobject_cast<TTouchPanelPage*>(mSelectedObject) : nullptr;
}

TTouchPanelMacro* TfrmTouchPanel::GetSelectedMacro() const {
    return mPropertiesPanel == MacroProperties ? qobject_cast<TTouchPanelMacro*>(mSelectedObject) : nullptr;
}

TTouchPanelDevice* TfrmTouchPanel::GetSelectedDevice() const {
    return mPropertiesPanel == DeviceProperties ? qobject_cast<TTouchPanelDevice*>(mSelectedObject) : nullptr;
}

TTouchPanelImage* TfrmTouchPanel::GetSelectedImage() const {
    return mPropertiesPanel == ImageProperties ? qobject_cast<TTouchPanelImage*>(mSelectedObject) : nullptr;
}

int TfrmTouchPanel::GetObjectImageIndex(const TZDMObject* Obj) const {
    if (auto* flow = qobject_cast<const TTouchPanelMacroControlFlowItem*>(Obj)) {
        // Only the low seven bits pick the instruction, so an instruction with the high bit set
        // maps to the same icon. Unknown instructions give -1, meaning no icon.
        switch (flow->GetInstruction() & 0x7F) {
        case miSetFlag: return 1;
        case miClearFlag: return 2;
        case miToggleFlag: return 3;
        case miExitMacro: return 0;
        case miTestFlagClear:
        case miTestFlagSet: return 4;
        default: return -1;
        }
    }
    // A macro command takes the icon of the command it wraps, through recursion.
    if (auto* command = qobject_cast<const TTouchPanelMacroCommand*>(Obj)) return GetObjectImageIndex(command->GetCommand());
    if (qobject_cast<const TTouchPanelIRStream*>(Obj)) return 5;
    if (qobject_cast<const TTouchPanelRS232Command*>(Obj)) return 11;
    if (qobject_cast<const TTouchPanelIPCommand*>(Obj)) return 13;
    // Example: a home page gets 10 and any other page gets 6.
    if (auto* page = qobject_cast<const TTouchPanelPage*>(Obj)) return page->GetHomePage() ? 10 : 6;
    if (qobject_cast<const TTouchPanelSettings*>(Obj)) return 7;
    if (qobject_cast<const TTouchPanelSound*>(Obj)) return 8;
    if (qobject_cast<const TTouchPanelMacro*>(Obj)) return 9;
    if (qobject_cast<const TTouchPanelDevice*>(Obj)) return 12;
    // The checks run in order, so a class that matches several of them gets the first match's
    // icon; -1 means no icon.
    return -1;
}

} // namespace zdm
