// The main window's controls: toolbar, library browser, dock site, status
// bar, menus, the control image list and the timers.
#include "designer/mainwindow/MainForm.h"

#include "designer/seams/PaintGuard.h"
#include "model/ButtonClasses.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zdm {

namespace {

// The section header of the library browser.
class THeaderPaintBox : public QWidget {
public:
    THeaderPaintBox(const QString& caption, QWidget* parent) : QWidget(parent), mCaption(caption) {
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Drawing runs inside PaintGuarded under the handler name given here, and
        // ThemedHeaderPaint draws the caption stored at construction.
        PaintGuarded("TfrmMain.IRDBHeaderPaintBoxPaint", [this] { ThemedHeaderPaint(this, mCaption); });
    }

private:
    QString mCaption;
};

// A small drawn icon for the image list entries without a theme icon.
QIcon LetterIcon(const QString& letter) {
    // A 16×16 transparent pixmap with the letter centred in bold dark blue at 12 pixels, so a
    // single glyph fits inside the icon.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::darkBlue);
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, letter);
    return QIcon(pm);
}

// Returns the desktop theme's icon by this name when the theme has one, otherwise the fallback.
// Callers build the fallback before the call even when the theme icon wins.
QIcon ThemeOr(const char* name, const QIcon& fallback) {
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    return icon.isNull() ? fallback : icon;
}

// One button-class submenu: the group whose classes it lists, its caption, the suffix of its
// object name, the highest class number listed (numbers run 1..last) and the class numbers that
// get a separator above them.
struct TClassMenuRow {
    TButtonClassGroup group;
    const char* caption;
    const char* name;
    int last;
    std::initializer_list<int> separatorsBefore;
};

// The order matters: BuildMenus creates the submenus in this order, and BuildButtonClassMenus maps
// submenu m to row m % 4. The Cursor row lists classes 1..10, with separators above 5 and 7.
const TClassMenuRow ClassMenuRows[] = {
    {TransportClassGroup, "Add transport class", "Transport", 10, {}},
    {NumericClassGroup, "Add numeric class", "Numeric", 18, {17}},
    {CursorClassGroup, "Add cursor class", "Cursor", 10, {5, 7}},
    {SystemClassGroup, "Add system class", "System", 11, {5}},
};

} // namespace

// Builds the window's whole widget tree and timers. It then calls BuildMenus, ConnectToolCommands
// and ConnectBusTools, so those run only after the image list and the widgets exist. The image
// list must be filled before BuildMenus, whose actions take their icons from it by index.
void TfrmMain::BuildLayout() {
    resize(842, 746);
    setDockNestingEnabled(true);

    // The control image list: the indexes other windows name.
    mImageList.clear();
    // Pads the list with null icons up to ImagePlay inclusive, so it holds ImagePlay + 1 entries.
    // The direct index writes below stay in range only while ImageCut, ImageCopy, ImagePaste and
    // every literal index up to 12 lie within 0..ImagePlay.
    for (int i = 0; i <= ImagePlay; ++i)
        mImageList << QIcon();
    mImageList[0] = ThemeOr("document-new", style()->standardIcon(QStyle::SP_FileIcon));
    mImageList[1] = ThemeOr("document-open", style()->standardIcon(QStyle::SP_DialogOpenButton));
    mImageList[2] = ThemeOr("document-save", style()->standardIcon(QStyle::SP_DialogSaveButton));
    mImageList[3] = ThemeOr("go-down", style()->standardIcon(QStyle::SP_ArrowDown));
    mImageList[4] = ThemeOr("go-up", style()->standardIcon(QStyle::SP_ArrowUp));
    mImageList[5] = ThemeOr("edit-find", LetterIcon(QStringLiteral("F")));
    mImageList[ImageCut] = ThemeOr("edit-cut", LetterIcon(QStringLiteral("X")));
    mImageList[ImageCopy] = ThemeOr("edit-copy", LetterIcon(QStringLiteral("C")));
    mImageList[ImagePaste] = ThemeOr("edit-paste", LetterIcon(QStringLiteral("V")));
    mImageList[9] = ThemeOr("edit-undo", style()->standardIcon(QStyle::SP_ArrowBack));
    mImageList[10] = ThemeOr("edit-redo", style()->standardIcon(QStyle::SP_ArrowForward));
    mImageList[11] = ThemeOr("preferences-system", LetterIcon(QStringLiteral("S")));
    mImageList[12] = ThemeOr("media-playback-start", style()->standardIcon(QStyle::SP_ComputerIcon));
    // Index 12 and ImagePlay ask for the same theme name, so on a theme that has it both show the
    // same icon; only their fallbacks differ.
    mImageList[ImagePlay] = ThemeOr("media-playback-start", style()->standardIcon(QStyle::SP_MediaPlay));

    // Left panel: header, library browser tabs.
    PanelLeftSide = new QWidget(this);
    PanelLeftSide->setObjectName(QStringLiteral("PanelLeftSide"));
    auto* left = new QVBoxLayout(PanelLeftSide);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    IRDBHeaderPaintBox = new THeaderPaintBox(QStringLiteral("Library Browser"), PanelLeftSide);
    IRDBHeaderPaintBox->setObjectName(QStringLiteral("IRDBHeaderPaintBox"));
    left->addWidget(IRDBHeaderPaintBox);
    PageControlLibraryBrowser = new QTabWidget(PanelLeftSide);
    PageControlLibraryBrowser->setObjectName(QStringLiteral("PageControlLibraryBrowser"));
    // The tab pages have no parent here; addTab reparents them into the tab widget.
    mTabCommands = new QWidget;
    mTabCommands->setObjectName(QStringLiteral("TabCommands"));
    mTabImageGallery = new QWidget;
    mTabImageGallery->setObjectName(QStringLiteral("TabImageGallery"));
    mTabSounds = new QWidget;
    mTabSounds->setObjectName(QStringLiteral("TabSounds"));
    PageControlLibraryBrowser->addTab(mTabCommands, QStringLiteral("Commands"));
    PageControlLibraryBrowser->addTab(mTabImageGallery, QStringLiteral("Image Gallery"));
    PageControlLibraryBrowser->addTab(mTabSounds, QStringLiteral("Sounds"));
    left->addWidget(PageControlLibraryBrowser);

    // Dock site: an inner main window whose central widget holds the current designer.
    KeyDeviceDockSite = new QMainWindow(nullptr, Qt::Widget);
    KeyDeviceDockSite->setObjectName(QStringLiteral("KeyDeviceDockSite"));
    // Docks move into place at once, as the panel's docking did.
    KeyDeviceDockSite->setAnimated(false);
    auto* central = new QWidget(KeyDeviceDockSite);
    central->setObjectName(QStringLiteral("KeyDeviceDockSiteClient"));
    // Fills the client with the palette's Base colour, so the empty area shows that colour when no
    // designer sits in it.
    central->setAutoFillBackground(true);
    central->setBackgroundRole(QPalette::Base);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    KeyDeviceDockSite->setCentralWidget(central);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(PanelLeftSide);
    Splitter->addWidget(KeyDeviceDockSite);
    // Stretch goes only to the dock site, so when the window widens the left panel keeps its
    // width. The initial sizes are 322 and 842 − 322 = 520, which add up to the width from resize
    // above.
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({322, 842 - 322});
    setCentralWidget(Splitter);

    // Status bar: panels 0-2; panel 3 comes with a hint.
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(19);
    setStatusBar(StatusBar);
    // Panels 0 and 1 get fixed widths of 150 and 140. Panel 2 gets a minimum of 50 and stretch 1,
    // so it takes whatever width remains. Panel 0 has no frame. mStatusPanels holds them in index
    // order 0..2.
    const int widths[] = {150, 140, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(StatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i > 0) panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i < 2)
            panel->setFixedWidth(widths[i]);
        else
            panel->setMinimumWidth(widths[i]);
        StatusBar->addWidget(panel, i == 2 ? 1 : 0);
        mStatusPanels << panel;
    }
    // The progress bar and the Cancel button start hidden and are not placed in the status bar
    // here.
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setFixedHeight(17);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    btnCommsCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCommsCancel->setObjectName(QStringLiteral("btnCommsCancel"));
    // NoFocus keeps a click on Cancel from taking keyboard focus away from the control in use.
    btnCommsCancel->setFixedSize(60, 17);
    btnCommsCancel->setFocusPolicy(Qt::NoFocus);
    btnCommsCancel->hide();

    // Timers.
    auto timer = [this](const char* name, int ms, bool on) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        if (on) t->start();
        return t;
    };
    SaveTimer = timer("SaveTimer", 60000, false);
    AutoSaveTimer = timer("AutoSaveTimer", 10000, true);
    DeviceChangeTimer = timer("DeviceChangeTimer", 2000, false);
    ConnectionRetryTimer = timer("ConnectionRetryTimer", 2000, false);
    DragTimer = timer("DragTimer", 100, false);

    // A single colour dialog, kept as a child for reuse instead of being created for each use.
    mColorDialog = new QColorDialog(this);
    mColorDialog->setObjectName(QStringLiteral("ColorDialog"));

    BuildMenus();
    ConnectToolCommands();
    ConnectBusTools();
}

void TfrmMain::BuildMenus() {
    // image is an index into mImageList, which BuildLayout filled first; −1 leaves the action
    // without an icon. The index is used unchecked, so it must lie within the list.
    auto action = [this](const char* name, const QString& caption, int image = -1) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (image >= 0) a->setIcon(mImageList[image]);
        return a;
    };
    QMenuBar* bar = menuBar();

    // File
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QMenu* fileNew = file->addMenu(mImageList[0], QStringLiteral("&New"));
    fileNew->setObjectName(QStringLiteral("mnuFileNew"));
    // Gives the action a status-bar hint and reuses the same text as its tooltip.
    const auto hinted = [](QAction* a, const char* hint) {
        a->setStatusTip(QString::fromLatin1(hint));
        a->setToolTip(a->statusTip());
        return a;
    };
    // Each kind has its letter in the submenu and Ctrl with its place (1-5)
    // as shortcut; no other command of the designer uses Ctrl with a digit.
    fileNew->addAction(
        hinted(action("ActionNewPNB", QStringLiteral("New VX-PN&B")), "Creates a new PNB configuration"));
    fileNew->addAction(
        hinted(action("ActionNewPNC", QStringLiteral("New VX-PN&C 2.8")), "Creates a new VX-PNC 2.8 configuration"));
    ActionNewVX_620MV_GUI = action("ActionNewVX_620MV_GUI", QStringLiteral("New VX-620MV &GUI"));
    fileNew->addAction(ActionNewVX_620MV_GUI);
    fileNew->addAction(
        hinted(action("ActionNewPND", QStringLiteral("New VX-PN&D")), "Creates a new VX-PND configuration"));
    fileNew->addAction(hinted(action("ActionNewAmpWebApp", QStringLiteral("New &Amplifier Web Design")),
                              "Creates a new web design for the VX-620MV and VX-310M amplifiers."));
    // Shortcuts follow position in the New submenu: i = 0..4 gives Ctrl+1..Ctrl+5. For example,
    // the GUI entry at i = 2 gets Key_1 + 2, which is Ctrl+3. Inserting an entry earlier in the
    // list shifts every later shortcut.
    for (int i = 0; i < fileNew->actions().size(); ++i)
        fileNew->actions()[i]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
    // The desktop's keys for Open, Save, Save As and Exit: no command of
    // the designer or its designer windows uses them otherwise. Save As
    // also has Ctrl+Shift+S, as desktop programs do, which the key scheme
    // of a plain X desktop would leave it without.
    QAction* open = action("ActionFileOpen", QStringLiteral("&Open..."), 1);
    open->setShortcuts(QKeySequence::Open);
    QAction* save = action("ActionSave", QStringLiteral("&Save"), 2);
    save->setShortcuts(QKeySequence::Save);
    QAction* saveAs = action("ActionFileSaveAs", QStringLiteral("Save &As..."));
    // Ctrl+Shift+S is prepended only when the platform list lacks it, so it never appears twice
    // and becomes the first (displayed) shortcut.
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    const QKeySequence ctrlShiftS(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    if (!saveAsKeys.contains(ctrlShiftS)) saveAsKeys.prepend(ctrlShiftS);
    saveAs->setShortcuts(saveAsKeys);
    file->addAction(open);
    file->addAction(save);
    file->addAction(saveAs);
    file->addSeparator();
    ActionNewTPDesigner = action("ActionNewTPDesigner", QStringLiteral("New designer..."));
    ActionNewTPDesigner->setStatusTip(QStringLiteral("Opens a new designer window"));
    ActionNewTPDesigner->setToolTip(ActionNewTPDesigner->statusTip());
    file->addAction(ActionNewTPDesigner);
    file->addSeparator();
    file->addAction(action("ActionDBFileOpen", QStringLiteral("Open User database...")));
    file->addAction(action("ActionImportDB", QStringLiteral("Import database...")));
    // "x" is Exit's letter.
    file->addAction(action("ActionFileHexCodeExport", QStringLiteral("&Export database...")));
    file->addSeparator();
    // Five empty, hidden recent-file slots. mRecentItems keeps them in order 1..5 for whatever
    // fills them later.
    for (int i = 1; i <= 5; ++i) {
        QAction* recent = file->addAction(QString());
        recent->setObjectName(QStringLiteral("mnuFileRecent%1").arg(i));
        recent->setVisible(false);
        mRecentItems << recent;
    }
    file->addSeparator();
    QAction* exit = action("mnuExit", QStringLiteral("E&xit"));
    exit->setShortcuts(QKeySequence::Quit);
    // Exit is connected here through platform::Guard. Most other actions built in this method are
    // left unconnected.
    connect(exit, &QAction::triggered, this, platform::Guard(this, &TfrmMain::mnuExitClick));
    file->addAction(exit);

    // Edit: the edit commands; the Class submenu carries the button-class items.
    mnuEdit = bar->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    QAction* undo = action("ActionUndo", QStringLiteral("&Undo"), 9);
    QAction* redo = action("ActionRedo", QStringLiteral("&Redo"), 10);
    mnuEdit->addAction(undo);
    mnuEdit->addAction(redo);
    mnuEdit->addSeparator();
    mnuEdit->addAction(action("ActionEditCut", QStringLiteral("Cu&t"), ImageCut));
    mnuEdit->addAction(action("ActionEditCopy", QStringLiteral("&Copy"), ImageCopy));
    mnuEdit->addAction(action("ActionEditPaste", QStringLiteral("&Paste"), ImagePaste));
    mnuEdit->addAction(action("ActionEditDelete", QStringLiteral("&Delete")));
    mnuEdit->addAction(action("ActionEditRename", QStringLiteral("Re&name")));
    mnuEdit->addAction(action("ActionEditSelectAll", QStringLiteral("Select &all")));
    mnuEdit->addSeparator();
    // The tree's context menu is created here so it can receive the same Class structure as the
    // Edit menu.
    PopupMenuDBTree = new QMenu(this);
    PopupMenuDBTree->setObjectName(QStringLiteral("PopupMenuDBTree"));
    // This one action appears in both Class submenus, so a change to it shows in both menus.
    QAction* addClassAuto = action("ActionAddClassAuto", QStringLiteral("Add class automatically"));
    // Runs for the Edit menu first, then the popup. mClassSubmenus therefore gets the four Edit
    // submenus and then the four popup ones, eight in all, which is the order
    // BuildButtonClassMenus relies on.
    for (auto [menu, prefix] : {std::pair{mnuEdit, "mnuEdit"}, std::pair{PopupMenuDBTree, "mnuPopup"}}) {
        QMenu* cls = menu->addMenu(QStringLiteral("Class"));
        cls->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("ClassMenu"));
        cls->addAction(addClassAuto);
        cls->addSeparator();
        for (const TClassMenuRow& row : ClassMenuRows) {
            QMenu* sub = cls->addMenu(QString::fromLatin1(row.caption));
            sub->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Class") + QLatin1String(row.name));
            mClassSubmenus << sub;
        }
        cls->addSeparator();
        // Five hidden remove slots per menu, named e.g. mnuEditClass1..mnuEditClass5. Their data
        // 0..4 is the index into a command's class list that mnuEditClassClick removes, and
        // BuildLibraryEditMenus finds them by these names.
        for (int i = 1; i <= 5; ++i) {
            QAction* remove = cls->addAction(QString());
            remove->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Class%1").arg(i));
            remove->setData(i - 1);
            remove->setVisible(false);
        }
    }
    // Runs once the Edit menu and the popup exist, since it may add to them.
    BuildCommandEditActions();

    // Tools
    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    QAction* download = action("ActionDownload", QStringLiteral("&Download"), 3);
    QAction* upload = action("ActionUpload", QStringLiteral("&Upload"), 4);
    tools->addAction(download);
    tools->addAction(upload);
    tools->addAction(action("ActionVerify", QStringLiteral("&Verify")));
    QMenu* advanced = tools->addMenu(QStringLiteral("Advanced"));
    advanced->setObjectName(QStringLiteral("mnuAdvanced"));
    ActionEraseMemory = action("ActionEraseMemory", QStringLiteral("Reformat memory"));
    // Reformat memory exists in the Advanced menu but starts hidden.
    ActionEraseMemory->setVisible(false);
    advanced->addAction(ActionEraseMemory);
    advanced->addAction(action("ActionFirmwareUpdate", QStringLiteral("Firmware update...")));
    advanced->addAction(action("ActionObjectManager", QStringLiteral("Object Manager...")));
    advanced->addAction(action("ActionLog", QStringLiteral("Log")));
    QAction* findKeypads = action("ActionFindKeypads", QStringLiteral("Find keypads"), 5);
    tools->addAction(findKeypads);
    ActionSimulate = action("ActionSimulate", QStringLiteral("Simulate"), 12);
    tools->addAction(ActionSimulate);
    QMenu* docking = tools->addMenu(QStringLiteral("Docking"));
    docking->setObjectName(QStringLiteral("mnuDocking"));
    // One checkable item per DockSwitchRows entry, starting in the row's initial state;
    // mDockSwitches[i] is the item for row i.
    for (int i = 0; i < DockSwitchCount; ++i) {
        const TDockSwitchRow& row = DockSwitchRows[size_t(i)];
        // "&&" shows one ampersand.
        QAction* item = docking->addAction(QString::fromLatin1(row.caption));
        item->setObjectName(QString::fromLatin1(row.menuName));
        item->setCheckable(true);
        item->setChecked(row.initial);
        mDockSwitches[size_t(i)] = item;
    }

    // ?
    QMenu* help = bar->addMenu(QStringLiteral("&?"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* helpFile = action("mnuOpenHelp", QStringLiteral("&Help"));
    helpFile->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(helpFile);
    help->addAction(action("ActionCheckForUpdates", QStringLiteral("Check for Updates")));
    QAction* about = action("mnuAbout", QStringLiteral("&About"));
    connect(about, &QAction::triggered, this, platform::Guard(this, &TfrmMain::mnuAboutClick));
    help->addAction(about);

    // Toolbar: New (drop-down) Open Save | Download Upload | Find keypads | Undo Redo | settings Simulate
    ctrlToolBar = addToolBar(QStringLiteral("Tools"));
    ctrlToolBar->setObjectName(QStringLiteral("ctrlToolBar"));
    ctrlToolBar->setMovable(false);
    auto* btnNew = new QToolButton(ctrlToolBar);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setIcon(mImageList[0]);
    btnNew->setToolTip(QStringLiteral("New keypad configuration"));
    btnNew->setStatusTip(btnNew->toolTip());
    // The toolbar button shares the File > New submenu object itself, not a copy of it.
    btnNew->setMenu(fileNew);
    // The button empties the current document; its arrow offers the New actions.
    btnNew->setPopupMode(QToolButton::MenuButtonPopup);
    connect(btnNew, &QToolButton::clicked, this, platform::Guard(this, &TfrmMain::btnNewClick));
    ctrlToolBar->addWidget(btnNew);
    ctrlToolBar->addAction(open);
    ctrlToolBar->addAction(save);
    ctrlToolBar->addSeparator();
    ctrlToolBar->addAction(download);
    ctrlToolBar->addAction(upload);
    ctrlToolBar->addSeparator();
    ctrlToolBar->addAction(findKeypads);
    ctrlToolBar->addSeparator();
    ctrlToolBar->addAction(undo);
    ctrlToolBar->addAction(redo);
    ctrlToolBar->addSeparator();
    ActionTavexSettings = action("ActionTavexSettings", QStringLiteral("Keypad settings"), 11);
    ctrlToolBar->addAction(ActionTavexSettings);
    connect(ActionTavexSettings, &QAction::triggered, this, platform::Guard(this, &TfrmMain::ActionTavexSettingsExecute));
    // widgetForAction returns the tool button the toolbar made for the action; naming it lets it
    // be found by object name.
    ctrlToolBar->widgetForAction(ActionTavexSettings)->setObjectName(QStringLiteral("btnTavexSettings"));
    ctrlToolBar->addAction(ActionSimulate);
}

// Clears and refills all class submenus, so it can be called again. Submenu m uses row m % 4: m =
// 5 is the popup's second submenu, Numeric, listing classes 1..18 with a separator above 17.
void TfrmMain::BuildButtonClassMenus() {
    // Two sets of the four submenus: the Edit menu's, then the tree popup's.
    const int rows = int(std::size(ClassMenuRows));
    for (int m = 0; m < mClassSubmenus.size(); ++m) {
        QMenu* sub = mClassSubmenus[m];
        sub->clear();
        const TClassMenuRow& row = ClassMenuRows[m % rows];
        for (int number = 1; number <= row.last; ++number) {
            for (int before : row.separatorsBefore)
                if (before == number) AddMenuSeparator(sub);
            const TButtonClass cls(row.group, uint8_t(number));
            // Class numbers whose short name is empty get no item, but a separator scheduled
            // before such a number is still added.
            AddButtonClassMenuItem(sub, cls.GetOrdValue(), cls.GetShortName());
        }
    }
}

void TfrmMain::AddButtonClassMenuItem(QMenu* Item, uint32_t OrdValue, const QString& ShortName) {
    // An empty short name adds nothing, so an unnamed class never shows as a blank item.
    if (ShortName.isEmpty()) return;
    QAction* a = Item->addAction(ShortName);
    // The item's data holds the class's ordinal value, and triggering it passes that same value to
    // mnuButtonClassAddClick.
    a->setData(OrdValue);
    connect(a, &QAction::triggered, this, platform::Guard([this, OrdValue] { mnuButtonClassAddClick(OrdValue); }));
}

void TfrmMain::AddMenuSeparator(QMenu* Item) { Item->addSeparator(); }

// Grows the window until the current designer's PageBox is fully visible, within the screen's work
// area. It returns at once when there is no designer, no PageBox or no screen.
void TfrmMain::GrowToShowPageDesigner() {
    QWidget* form = mCurrentDesigner ? mCurrentDesigner->GetForm() : nullptr;
    // The page designer surface of the panel designers.
    QWidget* page = form ? form->findChild<QWidget*>(QStringLiteral("PageBox")) : nullptr;
    const QScreen* screen = this->screen();
    if (!page || !screen) return;
    const QRect area = screen->availableGeometry();
    // A few rounds: the layouts share out what the window gains. The frame
    // stays within the work area too.
    for (int round = 0; round < 3; ++round) {
        // Flushes pending layout requests so the page's geometry reflects the last resize before
        // it is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!page->isVisible()) return;
        const QRect shown = page->visibleRegion().boundingRect();
        // lacking is the hidden part of the page, clamped at zero. For example, a page of 800×600
        // showing 700×600 lacks 100×0, so the window is asked to grow 100 pixels wider.
        const QSize lacking = (page->size() - shown.size()).expandedTo(QSize(0, 0));
        // frame is the size of the window decoration. Subtracting it from the work area keeps the
        // whole frame, not just the client, inside the area.
        const QSize frame = frameGeometry().size() - size();
        const QSize fits = (size() + lacking).boundedTo(area.size() - frame);
        // Stops once the size no longer changes: either nothing is hidden or the work area allows
        // no more growth.
        if (fits == size()) break;
        resize(fits);
    }
    // The grown window stays on the work area.
    const QRect frame = frameGeometry();
    const QPoint topLeft = TopLeftOnWorkArea(frame, area);
    if (topLeft != frame.topLeft()) move(topLeft);
}

QPoint TfrmMain::TopLeftOnWorkArea(const QRect& Frame, const QRect& Area) {
    return {std::clamp(Frame.left(), Area.left(), std::max(Area.left(), Area.right() + 1 - Frame.width())),
            std::clamp(Frame.top(), Area.top(), std::max(Area.top(), Area.bottom() + 1 - Frame.height()))};
}

QIcon TfrmMain::ControlImage(int Index) const {
    // An out-of-range index yields a null icon instead of indexing past the list.
    return Index >= 0 && Index < mImageList.size() ? mImageList[Index] : QIcon();
}

} // namespace zdm
