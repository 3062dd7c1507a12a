// The display-keypad designer window: creation and layout, the designer
// interfaces, selection and panels, the applet property frame, the password
// check and the refresh timer. The resource list is PNDDesignerResources.cpp.
#include "designer/displaykeypad/PNDDesigner.h"

#include "designer/imagetools/ImageProperties.h"
#include "designer/macroeditor/MacroEditor.h"
#include "designer/panelwidgets/PanelCommandRules.h"
#include "designer/macroeditor/PasswordDlg.h"
#include "designer/displaykeypad/PNDSettingsPanel.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/mainwindow/DeviceProperties.h"
#include "designer/mainwindow/MainForm.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/RS232Commands.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/widgets/AdjustBackgroundFrm.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "platform/MessageBox.h"
#include "plugins/core/AppletClasses.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <cstring>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

namespace {

// The power symbol on an 18 x 18 icon: a ring open at the top and a bar into the gap.
void DrawPowerSymbol(QPainter& p) {
    // The power glyph is white, with round line ends, drawn over the coloured square that
    // BuildImageList paints first.
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in 1/16 degree. The arc starts at 125° and sweeps 290° to 415° (55°), leaving
    // a 70° gap centred on 90°, the top of the ring.
    p.drawArc(QRectF(4.5, 5, 9, 9), 125 * 16, 290 * 16);
    // The bar runs from above the ring (y 3.5) down to the ring's centre height, through the gap.
    p.drawLine(QPointF(9, 3.5), QPointF(9, 9));
}

// The mute symbol on an 18 x 18 icon: a loudspeaker and a cross beside it.
void DrawMuteSymbol(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A rectangle from x 3 to 5.5 (y 7 to 11), widening into a cone that reaches x 9 and spans y 4
    // to 14.
    const QPointF speaker[] = {{3, 7}, {5.5, 7}, {9, 4}, {9, 14}, {5.5, 11}, {3, 11}};
    p.drawPolygon(speaker, 6);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The two strokes form a 4 x 4 cross to the right of the speaker.
    p.drawLine(QPointF(11, 7), QPointF(15, 11));
    p.drawLine(QPointF(15, 7), QPointF(11, 11));
}

// A section header painted with its caption.
class THeaderPaintBox : public QWidget {
public:
    // The tooltip shows the caption. The height is the font's line height plus 8 px.
    THeaderPaintBox(const char* Name, const QString& Caption, QWidget* Parent) : QWidget(Parent), mCaption(Caption) {
        setObjectName(QString::fromLatin1(Name));
        setToolTip(Caption);
        setFixedHeight(fontMetrics().height() + 8);
    }
    void SetCaption(const QString& Caption) {
        // An unchanged caption causes no repaint.
        if (Caption == mCaption) return;
        mCaption = Caption;
        update();
    }
    QString Caption() const { return mCaption; }

protected:
    void paintEvent(QPaintEvent*) override { ThemedHeaderPaint(this, mCaption); }

private:
    QString mCaption;
};

// Finds a main-window action by object name. With no main window, or no action of that name, it
// returns null.
QAction* MainAction(const char* Name) {
    TfrmMain* main = TfrmMain::frmMain;
    return main ? main->findChild<QAction*>(QString::fromLatin1(Name)) : nullptr;
}

void AddMainAction(QWidget* Target, const char* Name) {
    // A missing action is skipped, so the menus built from these calls can lack entries.
    if (QAction* a = MainAction(Name)) Target->addAction(a);
}

// Installs a zero-margin, zero-spacing vertical layout and returns the same widget, so creation
// and layout fit in one expression.
QWidget* FillPanel(QWidget* Panel) {
    auto* box = new QVBoxLayout(Panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    return Panel;
}

} // namespace

// The returned index selects a glyph in the order BuildImageList adds them. -1 means no glyph.
int TfrmPNDDesigner::GetImageIndex(const TZDMObject* Object) {
    if (auto* flow = qobject_cast<const TTouchPanelMacroControlFlowItem*>(Object)) {
        // Only the low 7 bits pick the glyph. For example, 0x86 masks to 6 and gives glyph 4,
        // while 3, 4 and any value above 7 give -1.
        switch (flow->GetInstruction() & 0x7F) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 5: return 0;
        case 6:
        case 7: return 4;
        default: return -1;
        }
    }
    // A macro command shows the glyph of the command it wraps, by recursion on that command.
    if (auto* command = qobject_cast<const TTouchPanelMacroCommand*>(Object)) return GetImageIndex(command->GetCommand());
    if (qobject_cast<const TTouchPanelIRStream*>(Object)) return 5;
    if (qobject_cast<const TTouchPanelRS232Command*>(Object)) return 11;
    if (qobject_cast<const TTouchPanelIPCommand*>(Object)) return 13;
    // A home page gets glyph 10 and any other page gets glyph 6.
    if (auto* page = qobject_cast<const TTouchPanelPageBase*>(Object)) return page->GetHomePage() ? 10 : 6;
    if (qobject_cast<const TTouchPanelSettings*>(Object)) return 7;
    if (qobject_cast<const TTouchPanelSound*>(Object)) return 8;
    if (qobject_cast<const TTouchPanelMacro*>(Object)) return 9;
    if (qobject_cast<const TTouchPanelDevice*>(Object)) return 12;
    if (qobject_cast<const TPNDCommand*>(Object)) return 20;
    if (qobject_cast<const TPNDApplet*>(Object)) return 21;
    return -1;
}

// --- creation ------------------------------------------------------------------

TfrmPNDDesigner::TfrmPNDDesigner(QWidget* Owner) : QWidget(Owner) {
    setObjectName(QStringLiteral("frmPNDDesigner"));
    setWindowTitle(QStringLiteral("VX-PND"));
    mPND = std::make_unique<TPND>();
    BuildImageList();
    BuildLayout();

    // Clearing and loading both drop the selection and the lists before the contents go. When
    // clearing or loading is done, the home page is selected.
    mPND->SetOnUpdate([this](TZDMObject*) { RefreshResources(); });
    mPND->OnClearing = [this](TZDMObject*) { ConfigurationCleared(); };
    mPND->OnLoading = [this](TZDMObject*) { ConfigurationCleared(); };
    mPND->OnClear = [this](TZDMObject*) { ConfigurationClearDone(); };
    mPND->OnLoad = [this](TZDMObject*) {
        // The password is checked before the home page is selected. A refused password clears the
        // document, which runs the clearing and clear-done callbacks again.
        CheckPassword();
        ConfigurationClearDone();
    };

    // The frames are initialised only here, after BuildLayout has created them.
    FrameMacroEditor->Init(this);
    FrameDeviceEditor->Init(this);
    FrameImageProperties->Init(mPND.get());
    FramePNDTavexCommandProperties->Init(mPND.get());
    FramePNDTavexZoneProperties->Init(mPND.get());
    FramePNDPageItemProperties->Init(mPND.get());
    BindMacroEditorEvents();
    BuildAppletMenus();
    // A new window starts with no properties panel showing.
    ShowPropertiesPanel(NoProperties);
}

TfrmPNDDesigner::~TfrmPNDDesigner() {
    // Focus changes while the children go must not reach this window.
    disconnect(qApp, nullptr, this, nullptr);
    // No refresh may fire while the window is being torn down.
    TimerUpdate->stop();
    // Each guarded step reports its own failure, so one frame that throws does not stop the rest
    // of the teardown.
    platform::Guarded([this] { mPND->CanClose(true); });
    platform::Guarded([this] { FrameMacroEditor->Done(); });
    platform::Guarded([this] { FrameDeviceEditor->Done(); });
    platform::Guarded([this] { FrameImageProperties->Done(); });
    FramePNDTavexCommandProperties->Done();
    FramePNDTavexZoneProperties->Done();
    FramePNDPageItemProperties->Done();
    FreeAppletPropertyEditor();
    // The callbacks are removed before the document is destroyed, so its teardown cannot call back
    // into this window's members.
    mPND->SetOnUpdate({});
    mPND->OnClear = mPND->OnLoad = mPND->OnClearing = mPND->OnLoading = {};
    mSelectedObject = nullptr;
    // The device windows and the list hold pointers into the document: they go first.
    for (TfrmDevicesToolWindow* window : TfrmDevicesToolWindow::WindowsOf(this)) delete window;
    {
        // The list and page tree are emptied under TUpdating, as ConfigurationCleared does, before
        // the document they point into is reset.
        TUpdating updating(this);
        ListViewResources->ClearItems();
        ClearPageTree();
    }
    // The document goes last, after every view that held pointers into it.
    mPND.reset();
}

void TfrmPNDDesigner::BuildImageList() {
    // Glyphs of the object kinds, by GetImageIndex; 14-19 are the page tree's
    // headers. Power and Mute are shapes: the installed fonts lack those symbols.
    struct TGlyph {
        const char* Text;
        QRgb Colour;
        void (*Shape)(QPainter&) = nullptr;
    };
    // A glyph's position in this table is its image index, 0 to 21. For example, 9 is the macro
    // glyph and 14 is on the New Page button.
    static const TGlyph glyphs[] = {
        {"X", 0xC04040},  {"S", 0x40A040},  {"C", 0x808080},  {"T", 0x4080C0},  {"?", 0xC09020},
        {"IR", 0xB03030}, {"P", 0x3060B0},  {"⚙", 0x707070},  {"♪", 0x8040A0},  {"M", 0x20A0A0},
        {"H", 0x2050A0},  {"RS", 0x606060}, {"D", 0x906030},  {"IP", 0x2070D0}, {"≡", 0x3060B0},
        {"", 0xA03030, DrawPowerSymbol},    {"", 0x606060, DrawMuteSymbol},      {"+", 0x40A040},
        {"−", 0x40A040},  {"▶", 0x8060C0},  {"VX", 0x205080}, {"A", 0xC07020},
    };
    for (const TGlyph& g : glyphs) {
        // Each glyph is an 18 x 18 transparent pixmap holding a rounded square with a darker
        // outline.
        QPixmap image(18, 18);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(g.Colour));
        p.setPen(QColor(g.Colour).darker(140));
        p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
        if (g.Shape) {
            g.Shape(p);
        } else {
            QFont f = font();
            // Two ASCII letters in a small font, one letter or symbol in a larger one.
            f.setPixelSize(std::strlen(g.Text) > 1 && static_cast<unsigned char>(g.Text[0]) < 0x80 ? 8 : 11);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, QString::fromUtf8(g.Text));
        }
        p.end();
        // The glyphs are appended in table order, which keeps each list index equal to its table
        // position.
        mImageListObjects.Add(image);
    }
}

void TfrmPNDDesigner::BuildLayout() {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // New, Open and Save of this window's own document.
    if (TfrmMain* main = TfrmMain::frmMain)
        for (const char* name : {"ActionNewPND", "ActionFileOpen", "ActionSave"})
            if (QAction* a = main->DesignerAction(this, name)) ToolBar->addAction(a);
    // The toolbar stays hidden in a window built directly. NewDesignerWindow shows it on the
    // windows it opens.
    ToolBar->hide();
    box->addWidget(ToolBar);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    box->addWidget(Splitter1, 1);

    // Left: the resources.
    PanelObjects = FillPanel(new QWidget(Splitter1));
    PanelObjects->setObjectName(QStringLiteral("PanelObjects"));
    PanelObjects->setMinimumWidth(140);
    PaintBoxResourcesHeader = new THeaderPaintBox("PaintBoxResourcesHeader", QStringLiteral("Resources"), PanelObjects);
    PanelObjects->layout()->addWidget(PaintBoxResourcesHeader);
    ToolBarResources = new QToolBar(PanelObjects);
    ToolBarResources->setObjectName(QStringLiteral("ToolBarResources"));
    ToolBarResources->setIconSize(QSize(18, 18));
    btnNewPage = AddResourceToolButton(ToolBarResources, this, "btnNewPage", QStringLiteral("New Page"),
                                       mImageListObjects.Icon(14), &TfrmPNDDesigner::btnNewPageClick);
    btnNewMacro = AddResourceToolButton(ToolBarResources, this, "btnNewMacro", QStringLiteral("New Macro"),
                                        mImageListObjects.Icon(9), &TfrmPNDDesigner::btnNewMacroClick);
    btnNewDevice = AddResourceToolButton(ToolBarResources, this, "btnNewDevice", QStringLiteral("New Device"),
                                         mImageListObjects.Icon(12), &TfrmPNDDesigner::btnNewDeviceClick);
    btnNewApplet = AddResourceToolButton(ToolBarResources, this, "btnNewApplet", QStringLiteral("New Applet"),
                                         mImageListObjects.Icon(21), &TfrmPNDDesigner::btnNewAppletClick);
    NewAppletMenu = new QMenu(this);
    NewAppletMenu->setObjectName(QStringLiteral("NewAppletMenu"));
    // Clicking the main part of the button runs btnNewAppletClick. The arrow opens the class menu
    // that BuildAppletMenus fills.
    btnNewApplet->setPopupMode(QToolButton::MenuButtonPopup);
    btnNewApplet->setMenu(NewAppletMenu);
    PanelObjects->layout()->addWidget(ToolBarResources);
    ListViewResources = new TResourceList(this, PanelObjects);
    ListViewResources->setObjectName(QStringLiteral("ListViewResources"));
    ListViewResources->SetGroups({QStringLiteral("Pages"), QStringLiteral("Macros"), QStringLiteral("Applets"),
                                  QStringLiteral("Devices"), QStringLiteral("Extras")});
    ListViewResources->setContextMenuPolicy(Qt::CustomContextMenu);
    static_cast<QVBoxLayout*>(PanelObjects->layout())->addWidget(ListViewResources, 1);
    connect(ListViewResources, &QListWidget::itemClicked, this,
            platform::Guard([this](QListWidgetItem*) { ListViewResourcesClick(); }));
    connect(ListViewResources, &QListWidget::itemDoubleClicked, this,
            platform::Guard([this](QListWidgetItem*) { ListViewResourcesDblClick(); }));
    connect(ListViewResources, &QListWidget::itemSelectionChanged, this,
            platform::Guard(this, &TfrmPNDDesigner::ListViewResourcesSelectItem));
    connect(ListViewResources, &QListWidget::itemChanged, this,
            platform::Guard(this, &TfrmPNDDesigner::ListViewResourcesEdited));

    // Right: the panels, one at a time.
    PanelRight = FillPanel(new QWidget(Splitter1));
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    PanelPageProperties = FillPanel(new QWidget(PanelRight));
    PanelPageProperties->setObjectName(QStringLiteral("PanelPageProperties"));
    PaintBoxPageHeader = new THeaderPaintBox("PaintBoxPageHeader", QStringLiteral("Page Designer"), PanelPageProperties);
    PanelPageProperties->layout()->addWidget(PaintBoxPageHeader);
    GroupBoxProperties = new QGroupBox(QStringLiteral("Properties"), PanelPageProperties);
    GroupBoxProperties->setObjectName(QStringLiteral("GroupBoxProperties"));
    auto* properties = new QVBoxLayout(GroupBoxProperties);
    FramePNDTavexCommandProperties = new TFramePNDTavexCommandProperties(GroupBoxProperties);
    FramePNDTavexZoneProperties = new TFramePNDTavexZoneProperties(GroupBoxProperties);
    FramePNDPageItemProperties = new TFramePNDPageItemProperties(GroupBoxProperties);
    // All three property frames are created hidden. ShowPropertiesPanel hides them again whenever
    // the page designer is left.
    for (QWidget* frame : std::initializer_list<QWidget*>{FramePNDTavexCommandProperties, FramePNDTavexZoneProperties,
                                                          FramePNDPageItemProperties}) {
        properties->addWidget(frame);
        frame->hide();
    }
    BuildPageDesigner(PanelPageProperties);
    PanelPageProperties->layout()->addWidget(GroupBoxProperties);
    PanelRight->layout()->addWidget(PanelPageProperties);
    FrameMacroEditor = new TFrameMacroEditor(PanelRight);
    FrameMacroEditor->setObjectName(QStringLiteral("FrameMacroEditor"));
    PanelRight->layout()->addWidget(FrameMacroEditor);
    FrameDeviceEditor = new TFrameDeviceProperties(PanelRight);
    FrameDeviceEditor->setObjectName(QStringLiteral("FrameDeviceEditor"));
    FrameDeviceEditor->btnShowSeparateWindow->show();
    connect(FrameDeviceEditor->btnShowSeparateWindow, &QPushButton::clicked, this, platform::Guard([this](bool) {
                // The device is read before SelectObject(nullptr) switches the panels, and is then
                // shown in its own tool window.
                TTouchPanelDevice* device = FrameDeviceEditor->GetDevice();
                SelectObject(nullptr);
                ShowDeviceToolWindow(device);
            }));
    PanelRight->layout()->addWidget(FrameDeviceEditor);
    FrameImageProperties = new TFrameImageProperties(PanelRight);
    FrameImageProperties->setObjectName(QStringLiteral("FrameImageProperties"));
    PanelRight->layout()->addWidget(FrameImageProperties);
    PanelSettings = FillPanel(new QWidget(PanelRight));
    PanelSettings->setObjectName(QStringLiteral("PanelSettings"));
    PaintBoxSettingsHeader = new THeaderPaintBox("PaintBoxSettingsHeader", QStringLiteral("Settings"), PanelSettings);
    PanelSettings->layout()->addWidget(PaintBoxSettingsHeader);
    SettingsPanel = new TPNDSettingsPanel(this, PanelSettings);
    static_cast<QVBoxLayout*>(PanelSettings->layout())->addWidget(SettingsPanel, 1);
    PanelRight->layout()->addWidget(PanelSettings);
    // Only the right side grows when the window is resized. The resource list keeps its width, at
    // least 140 px.
    Splitter1->setStretchFactor(1, 1);

    TimerUpdate = new QTimer(this);
    TimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    // The timer is single-shot at 200 ms. A "Tag" property of 1 makes TimerUpdateTimer skip
    // refreshing the project images.
    TimerUpdate->setInterval(200);
    TimerUpdate->setSingleShot(true);
    connect(TimerUpdate, &QTimer::timeout, this, platform::Guard(this, &TfrmPNDDesigner::TimerUpdateTimer));

    ActionRename = new QAction(QStringLiteral("&Rename"), this);
    ActionRename->setObjectName(QStringLiteral("ActionRename"));
    ActionRename->setToolTip(QStringLiteral("Rename"));
    ActionRename->setStatusTip(QStringLiteral("Renames the selection"));
    ActionRename->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 acts only while focus is in this window or its children. ShowPropertiesPanel makes the
    // action visible only with the page designer.
    ActionRename->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActionRename->setVisible(false);
    addAction(ActionRename);
    connect(ActionRename, &QAction::triggered, this, platform::Guard(this, &TfrmPNDDesigner::ActionRenameExecute));

    // The page tree's menu (also opened on the settings' background image).
    PopupMenuEdit = new QMenu(this);
    PopupMenuEdit->setObjectName(QStringLiteral("PopupMenuEdit"));
    AddMainAction(PopupMenuEdit, "ActionEditCut");
    AddMainAction(PopupMenuEdit, "ActionEditCopy");
    AddMainAction(PopupMenuEdit, "ActionEditPaste");
    PopupMenuEdit->addSeparator();
    AddMainAction(PopupMenuEdit, "ActionEditDelete");
    PopupMenuEdit->addAction(ActionRename);
    PopupMenuEdit->addSeparator();
    // PopupEditOnBackground hides this submenu when the same menu opens on the background image.
    mnuPopupEditAdd = PopupMenuEdit->addMenu(QStringLiteral("Add"));
    mnuPopupEditAdd->setObjectName(QStringLiteral("mnuPopupEditAdd"));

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
            platform::Guard(this, &TfrmPNDDesigner::mnuPopupSortResourcesClick));
    PopupMenuResourceList->addSeparator();
    const auto entry = [&](const char* Name, const QString& Caption, void (TfrmPNDDesigner::*Handler)()) {
        QAction* a = PopupMenuResourceList->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, platform::Guard(this, Handler));
    };
    entry("mnuPopupAddNewPage", QStringLiteral("Add new page"), &TfrmPNDDesigner::btnNewPageClick);
    entry("mnuPopupAddNewMacro", QStringLiteral("Add new macro"), &TfrmPNDDesigner::btnNewMacroClick);
    entry("mnuPopupAddNewDevice", QStringLiteral("Add new device"), &TfrmPNDDesigner::btnNewDeviceClick);
    mnuPopupAddNewApplet = PopupMenuResourceList->addMenu(QStringLiteral("Add new applet"));
    mnuPopupAddNewApplet->setObjectName(QStringLiteral("mnuPopupAddNewApplet"));
    // The request position is relative to the viewport, so it is mapped from the viewport, not
    // from the list, before the popup.
    connect(ListViewResources, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { PopupMenuResourceList->popup(ListViewResources->viewport()->mapToGlobal(Pos)); });
}

void TfrmPNDDesigner::BuildAppletMenus() {
    // Tags are positions in the sorted list, hidden classes included.
    mAppletClasses = GetAppletClasses(TPNDApplet::StaticClass(), TAppletListing::All);
    for (int tag = 0; tag < mAppletClasses.size(); ++tag) {
        const TTouchPanelPluginClass* plugin = PluginClass(mAppletClasses[tag]);
        if (!plugin || !plugin->ShowInDesigner()) continue;
        for (QMenu* menu : {NewAppletMenu, mnuPopupAddNewApplet}) {
            QAction* a = menu->addAction(plugin->GetClassName());
            a->setData(tag);
            // Both menus pass the same tag, captured by value, to NewAppletClick.
            connect(a, &QAction::triggered, this, platform::Guard([this, tag](bool) { NewAppletClick(tag); }));
        }
    }
}

void TfrmPNDDesigner::BindMacroEditorEvents() {
    // PND commands and applets may be pasted into a macro. For other sources Accept is left as the
    // editor set it.
    FrameMacroEditor->SetOnQueryPasteToMacro([](TMacroItemNode*, TZDMObject* Source, bool& Accept) {
        if (qobject_cast<TPNDCommand*>(Source) || qobject_cast<TPNDApplet*>(Source)) Accept = true;
    });
    // Tavex commands and zones get their own property frames. Anything else gets an empty class.
    FrameMacroEditor->SetOnQueryMacroItemPropertyEditor(
        [](TTouchPanelStoredObject* Object, TMacroItemFrameClass& FrameClass) {
            if (qobject_cast<TPNDTavexCommand*>(Object))
                FrameClass = MacroItemFrameClassOf<TFramePNDTavexCommandProperties>();
            else if (qobject_cast<TPNDTavexZone*>(Object))
                FrameClass = MacroItemFrameClassOf<TFramePNDTavexZoneProperties>();
            else
                FrameClass = {};
        });
    // The macro editor takes glyphs from this window's list, using the same index rule.
    FrameMacroEditor->SetOnQueryIconID([this](TTouchPanelObject* Item, int& IconID, TMenuImgList*& Images) {
        IconID = GetImageIndex(Item);
        Images = &mImageListObjects;
    });
    FrameMacroEditor->SetOnManageAddMenuItem([this](QMenu* Menu, TTouchPanelMacroItem*) { ManageMacroAddMenu(Menu); });
}

// --- designer interfaces ------------------------------------------------------------

void TfrmPNDDesigner::SelectObject(TZDMObject* Object) {
    // Null clears the selection. A non-null object that is not a stored object throws
    // EConvertError.
    TTouchPanelStoredObject* stored = nullptr;
    if (Object) {
        stored = qobject_cast<TTouchPanelStoredObject*>(Object);
        if (!stored) throw EConvertError(QStringLiteral("Invalid class typecast"));
    }
    // The change flag is set only when the selection really changes. Reselecting the same object
    // leaves it as it was.
    if (stored != mSelectedObject) {
        mSelectedObject = stored;
        mSelectedObjectChange = true;
    }
    {
        TUpdating updating(this);
        ListViewResources->SelectOnly(ListViewResources->FindItem(stored));
    }
    // The object's kind chooses the panel. Settings go through UpdateSettingsPanel, which also
    // fills the settings panel, and an unknown kind shows no panel.
    if (qobject_cast<TPNDPage*>(stored)) {
        ShowPropertiesPanel(PageDesigner);
        ShowPageDesigner();
    } else if (auto* macro = qobject_cast<TTouchPanelMacro*>(stored)) {
        ShowPropertiesPanel(MacroProperties);
        FrameMacroEditor->SetMacro(macro);
    } else if (auto* device = qobject_cast<TTouchPanelDevice*>(stored)) {
        ShowPropertiesPanel(DeviceProperties);
        FrameDeviceEditor->SetDevice(device);
    } else if (auto* applet = qobject_cast<TPNDApplet*>(stored)) {
        // The applet frame is created or replaced before the panel switch, because
        // ShowPropertiesPanel sets only a frame that already exists.
        ShowAppletProperties(applet);
        ShowPropertiesPanel(AppletProperties);
    } else if (auto* image = qobject_cast<TTouchPanelImage*>(stored)) {
        ShowPropertiesPanel(ImageProperties);
        FrameImageProperties->ShowImage(image);
    } else if (qobject_cast<TTouchPanelSettings*>(stored)) {
        UpdateSettingsPanel();
    } else {
        ShowPropertiesPanel(NoProperties);
    }
}

void TfrmPNDDesigner::NewDesignerWindow() {
    // The new window belongs to the main window and floats through its dock site.
    TfrmMain* main = TfrmMain::frmMain;
    // With no main window the new window is a child of this one, made top-level below.
    auto* window = new TfrmPNDDesigner(main ? static_cast<QWidget*>(main) : this);
    window->ToolBar->setVisible(true);
    // The window shows with its document's contents, and is placed at that size.
    window->mPND->Clear();
    if (main) {
        main->ShowDockable(window);
    } else {
        window->setWindowFlag(Qt::Window);
        window->show();
    }
}

bool TfrmPNDDesigner::CanAddCommand(TCommandObject* Command) {
    return PanelCanAddCommand(Command);
}

void TfrmPNDDesigner::BeforeDock(bool& Accept) {
    FrameMacroEditor->BeforeDock(Accept);
}

void TfrmPNDDesigner::BeforeUndock(bool& Accept) {
    FrameMacroEditor->BeforeUndock(Accept);
}

void TfrmPNDDesigner::AfterDock() {
    // Hiding and showing the right panel again makes it lay out anew after the dock change.
    UpdateColumnWidth();
    PanelRight->hide();
    PanelRight->show();
    FrameMacroEditor->AfterDock();
}

void TfrmPNDDesigner::AfterUndock() {
    UpdateColumnWidth();
    PanelRight->hide();
    PanelRight->show();
    FrameMacroEditor->AfterUndock();
}

// --- panels ---------------------------------------------------------------------------

void TfrmPNDDesigner::ShowPropertiesPanel(TPropertiesPanel Panel) {
    // Exactly one panel shows. For example, MacroProperties hides the page designer, device,
    // applet, image and settings panels.
    TUpdating updating(this);
    mPropertiesPanel = Panel;
    PanelPageProperties->setVisible(Panel == PageDesigner);
    FrameMacroEditor->setVisible(Panel == MacroProperties);
    FrameDeviceEditor->setVisible(Panel == DeviceProperties);
    if (mAppletPropertyFrame) mAppletPropertyFrame->setVisible(Panel == AppletProperties);
    FrameImageProperties->setVisible(Panel == ImageProperties);
    PanelSettings->setVisible(Panel == Settings);
    ActionRename->setVisible(Panel == PageDesigner);
    // With no panel showing, the resource list is left with nothing selected.
    if (Panel == NoProperties) ListViewResources->clearSelection();
    // Leaving the page designer hides any page-item frame it had shown.
    if (Panel != PageDesigner) {
        FramePNDTavexCommandProperties->hide();
        FramePNDTavexZoneProperties->hide();
        FramePNDPageItemProperties->hide();
    }
}

void TfrmPNDDesigner::SetPageHeaderCaption(const QString& Caption) {
    // The header repaints only when its caption changes.
    static_cast<THeaderPaintBox*>(PaintBoxPageHeader)->SetCaption(Caption);
}

QString TfrmPNDDesigner::PageHeaderCaption() const {
    return static_cast<THeaderPaintBox*>(PaintBoxPageHeader)->Caption();
}

void TfrmPNDDesigner::UpdateSettingsPanel() {
    ShowPropertiesPanel(Settings);
    SettingsPanel->Fill();
}

void TfrmPNDDesigner::AssignBackgroundImage(TTouchPanelImage* Image) {
    TPNDSettings* settings = mPND->GetPNDSettings();
    if (!settings || !Image) return;
    const int width = mPND->GetLogicalDisplayWidth(), height = mPND->GetLogicalDisplayHeight();
    // With a logical display of 800 x 480, a 1024 x 600 image is fitted first, while a 640 x 480
    // image is used directly.
    if (Image->GetWidth() > width || Image->GetHeight() > height) {
        // Too big for the display: fitted on a copy, which the settings take only after OK.
        TTouchPanelImage copy;
        copy.Assign(Image);
        TfrmAdjustBackground adjust(this);
        // The fitted picture is a new image of the document: the copy shares
        // the GUID of its source, by which a local copy would find the source.
        if (adjust.AdjustImage(&copy, width, height, false)) settings->SetBackgroundImage(mPND->AddNewImage(&copy));
    } else {
        // The settings keep the document's own copy.
        settings->SetBackgroundImage(settings->GetLocalCopyAs(Image));
    }
    // The enable flag follows whether an image is set. If fitting is cancelled, the earlier image
    // stays and the flag follows that image.
    settings->SetEnableBackgroundImage(settings->GetBackgroundImage() != nullptr);
}

void TfrmPNDDesigner::PopupEditOnBackground(const QPoint& GlobalPos) {
    // The flag records that the menu opened on the background, and the Add submenu is hidden for
    // this popup.
    mEditPopupOnBackground = true;
    setFocus(Qt::PopupFocusReason);
    mnuPopupEditAdd->menuAction()->setVisible(false);
    PopupMenuEdit->popup(GlobalPos);
}

void TfrmPNDDesigner::ShowAppletProperties(TPNDApplet* Applet) {
    const QMetaObject* frameClass = Applet->GetPropertyFrameClass();
    // A frame of the same class is reused for the next applet. A different class frees the old
    // frame first.
    if (mAppletPropertyFrame && mAppletPropertyFrame->metaObject() != frameClass) FreeAppletPropertyEditor();
    if (!mAppletPropertyFrame && frameClass) {
        // The class must have an invokable constructor taking a QWidget parent. Without one,
        // newInstance returns null and nothing is created.
        QObject* created = frameClass->newInstance(Q_ARG(QWidget*, PanelRight));
        auto* frame = qobject_cast<QWidget*>(created);
        auto* editor = qobject_cast<IAppletPropertyEditor*>(created);
        if (frame && editor) {
            mAppletPropertyFrame = frame;
            mAppletPropertyEditor = editor;
            PanelRight->layout()->addWidget(frame);
            frame->setVisible(true);
            editor->SetDocument(mPND.get());
        } else {
            // A frame the window cannot drive would stay hidden and pile up.
            delete created;
        }
    }
    // The editor is given the applet each time, whether its frame is new or reused.
    if (mAppletPropertyEditor) mAppletPropertyEditor->SetApplet(Applet);
}

void TfrmPNDDesigner::FreeAppletPropertyEditor() {
    mAppletPropertyEditor = nullptr;
    // Deleting the object the QPointer holds is harmless when it is already null.
    delete mAppletPropertyFrame.data();
    mAppletPropertyFrame = nullptr;
}

// --- document events ----------------------------------------------------------------

void TfrmPNDDesigner::ConfigurationCleared() {
    // The selection is dropped first, so no panel keeps an object of the contents that are about
    // to go.
    SelectObject(nullptr);
    TUpdating updating(this);
    ListViewResources->ClearItems();
    ClearPageTree();
}

void TfrmPNDDesigner::ConfigurationClearDone() {
    // The home page is selected when there is one. Otherwise no panel shows.
    if (TTouchPanelPageBase* home = mPND->GetHomePage())
        SelectObject(home);
    else
        ShowPropertiesPanel(NoProperties);
}

void TfrmPNDDesigner::CheckPassword() {
    TPNDSettings* settings = mPND->GetPNDSettings();
    // A document with no settings, or no password hash, opens without a prompt.
    if (!settings || settings->GetPasswordHash().isEmpty()) return;
    QString entry;
    if (!TPasswordDlg::InputPassword(entry)) {
        // Cancelling the prompt clears the document just as a wrong password does.
        mPND->Clear();
        return;
    }
    // A salted hash is checked against the entry, never compared with a new hash.
    if (!TTouchPanelSettings::MatchesPasswordHash(entry, settings->GetPasswordHash())) {
        platform::ShowMessageBox(QStringLiteral("Password incorrect"), QStringLiteral("Password"),
                                 platform::MsgIcon::Error, platform::MB_OK);
        mPND->Clear();
    }
}

void TfrmPNDDesigner::TimerUpdateTimer() {
    TimerUpdate->stop();
    if (TfrmMain* main = TfrmMain::frmMain) {
        // Memory usage is shown on every tick. The project images are refreshed unless the timer's
        // Tag is 1.
        if (TimerUpdate->property("Tag").toInt() != 1) main->ProjectImagesUpdate();
        main->ShowMemoryUsage(mPND->GetMemoryUsage());
    }
    const QString name = mPND->GetName();
    // An unnamed document gets "VX-PND" plus the untitled suffix. "/projects/Lobby.pnd" gives
    // "VX-PND - Lobby.pnd".
    setWindowTitle(name.isEmpty() ? QStringLiteral("VX-PND") + mPND->UntitledSuffix()
                                  : QStringLiteral("VX-PND - ") + QFileInfo(name).fileName());
}

void TfrmPNDDesigner::closeEvent(QCloseEvent* Event) {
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
    // If CanClose throws, canClose stays false, so the window and its document stay open.
    platform::Guarded([&] { canClose = mPND->CanClose(false); });
    if (!canClose) {
        Event->ignore();
        return;
    }
    Event->accept();
    // Deletion waits for the event loop, so the window is not destroyed while its close event is
    // still being handled.
    deleteLater();
}

void RegisterPNDDesigner() {
    // The designer factory for TPND documents builds a window under the given owner.
    RegisterDesignerWindowClass(TPND::StaticClass(), [](QWidget* owner) { return new TfrmPNDDesigner(owner); });
}

} // namespace zdm
