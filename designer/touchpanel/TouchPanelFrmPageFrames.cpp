// The touch-panel designer window: the layout of the page designer panel
// (its tool bar, the scroll box with the page box and the property frames of
// the page, a button and a volume box), the page's context menu and the
// move and abort actions. The page and button frames' handlers are in
// TouchPanelFrmButtonProperties.cpp; their action boxes are TActionBox.
#include "designer/touchpanel/TouchPanelFrm.h"

#include "designer/imagetools/ColourSwatch.h"
#include "designer/touchpanel/PropertyFrameWidgets.h"
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

namespace {

// Sets the object name from a Latin-1 literal and hands back the same pointer, so a widget can be
// created, named and stored in one expression. The names are what lookups such as findChild match
// on, as the host's "ActionEditDelete" lookup below does.
template <class W> W* Named(W* Widget, const char* Name) {
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

// Gives the group box a QVBoxLayout of its own. Row and the direct layout()->addWidget calls below
// depend on that layout, so frames passed to Row must come from here.
QGroupBox* MakeFrame(const char* Name, const QString& Caption, QWidget* Parent) {
    auto* frame = Named(new QGroupBox(Caption, Parent), Name);
    new QVBoxLayout(frame);
    return frame;
}

// The coloured panel of an action box (its caption the text of the empty
// box) with the box filling it.
QWidget* MakeActionPanel(TfrmTouchPanel* Designer, const char* PanelName, TActionBoxKind Kind, QWidget* Parent,
                         TActionBox*& Box) {
    // The style for the kind supplies the hint, the accessible caption and the background colour.
    const TActionBoxStyle style = ActionBoxStyle(Kind);
    auto* panel = Named(new QFrame(Parent), PanelName);
    panel->setToolTip(style.Hint);
    panel->setAccessibleName(style.Caption);
    // A height of 32 pixels keeps an empty box tall enough to see and to drop onto.
    panel->setMinimumHeight(32);
    // The colour goes into the Window role, and autoFillBackground paints it. Without that, the
    // frame would stay transparent and the colour would never show.
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, style.Colour);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    auto* box = new QVBoxLayout(panel);
    // A one-pixel margin leaves a thin rim of the panel's colour visible around the action box.
    box->setContentsMargins(1, 1, 1, 1);
    // The new box is written to the caller's reference, so the window keeps its own pointer to it.
    // The panel is what the caller lays out.
    Box = new TActionBox(Designer, Kind, panel);
    box->addWidget(Box);
    return panel;
}

// An edit that takes any text, with its own up-down beside it (arrows only).
QLineEdit* NumberEdit(const char* Name, const char* UpDownName, int Min, int Max, const QString& Hint,
                      QWidget* Parent, QSpinBox*& UpDown) {
    // The edit and the up-down are separate widgets. The caller adds both to its row and receives
    // the up-down through UpDown.
    auto* edit = Named(new QLineEdit(Parent), Name);
    edit->setToolTip(Hint);
    // The width fits a sign and four digits ("-0000") in the edit's font, plus 12 pixels for the
    // frame and padding.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000")) + 12);
    UpDown = Named(new QSpinBox(Parent), UpDownName);
    UpDown->setRange(Min, Max);
    UpDown->setToolTip(Hint);
    // The up-down never takes focus, so typing always goes to the edit beside it.
    UpDown->setFocusPolicy(Qt::NoFocus);
    // It is narrowed to about a scroll bar's width, so only its arrows show and its own text field
    // is hidden.
    UpDown->setFixedWidth(UpDown->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6);
    // The edit starts with the up-down's value in the current locale. For a range of -99..99 the
    // default value 0 is already in range, so the edit shows "0".
    edit->setText(QLocale().toString(UpDown->value()));
    return edit;
}

// Fills a combo box with the first entry followed by zones 0 to 95, 97 entries in all. Index 0 is
// the first entry and index n + 1 is zone n. For example, index 1 is zone 0 and index 96 is zone
// 95.
QComboBox* ZoneList(const char* Name, const QString& First, const QString& Hint, QWidget* Parent) {
    auto* list = Named(new QComboBox(Parent), Name);
    // Sixteen visible rows keep the long drop-down from filling the screen.
    list->setMaxVisibleItems(16);
    list->setToolTip(Hint);
    list->addItem(First);
    for (int zone = 0; zone <= 95; ++zone) list->addItem(QString::number(zone));
    return list;
}

// An up-down whose edit takes any text.
QSpinBox* TypedUpDown(const char* Name, int Min, int Max, const QString& Hint, QWidget* Parent) {
    // TTypedSpinBox is used for its free-text edit. Range and hint are set as on any QSpinBox.
    auto* edit = Named(new TTypedSpinBox(Parent), Name);
    edit->setRange(Min, Max);
    edit->setToolTip(Hint);
    return edit;
}

// Appends an empty horizontal row to the frame's vertical layout and returns it for filling. The
// static_cast assumes the frame was made by MakeFrame.
QHBoxLayout* Row(QWidget* Frame) {
    auto* row = new QHBoxLayout;
    static_cast<QVBoxLayout*>(Frame->layout())->addLayout(row);
    return row;
}

} // namespace

void TfrmTouchPanel::BuildPageDesignerPanel(QWidget* Panel) {
    // The panel passed in must already have a QVBoxLayout. The tool bar and the scroll box are
    // stacked into it.
    auto* panelBox = static_cast<QVBoxLayout*>(Panel->layout());
    // QWidget::setStyle does not take ownership of the style, so the window is made its parent and
    // deletes it.
    mPageHintStyle = new TPageHintStyle;
    mPageHintStyle->setParent(this);

    // The tool bar: alignment, Delete, Lock and the grid.
    ToolBarPageDesigner = Named(new QToolBar(Panel), "ToolBarPageDesigner");
    ToolBarPageDesigner->addSeparator(); // the alignment menu goes before it

    // Delete takes the page's selected or focused items, never the page: the
    // main window's Delete follows the focus, and with the resources list
    // focused that is the page the designer shows.
    ActionDeleteItems = Named(new QAction(QStringLiteral("Delete"), this), "ActionDeleteItems");
    ActionDeleteItems->setToolTip(QStringLiteral("Delete the selected items"));
    ActionDeleteItems->setStatusTip(ActionDeleteItems->toolTip());
    // Delete starts disabled and is enabled elsewhere once there is something to delete.
    ActionDeleteItems->setEnabled(false);
    // The icon is copied from the host's own Edit Delete action when the host is a QObject that
    // has one. Otherwise the action keeps its text only.
    if (auto* main = dynamic_cast<QObject*>(Host()))
        if (auto* del = main->findChild<QAction*>(QStringLiteral("ActionEditDelete")))
            ActionDeleteItems->setIcon(del->icon());
    connect(ActionDeleteItems, &QAction::triggered, this, platform::Guard(this, &TfrmTouchPanel::DeletePageItems));
    ToolBarPageDesigner->addAction(ActionDeleteItems);
    btnLock = Named(new QToolButton(ToolBarPageDesigner), "btnLock");
    btnLock->setText(QStringLiteral("Lock"));
    btnLock->setToolTip(QStringLiteral("Lock the positions of all items."));
    btnLock->setCheckable(true);
    ToolBarPageDesigner->addWidget(btnLock);
    PanelGridSize = Named(new QWidget(ToolBarPageDesigner), "PanelGridSize");
    auto* grid = new QHBoxLayout(PanelGridSize);
    grid->setContentsMargins(4, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Grid"), PanelGridSize));
    // The grid spacing starts as the text "4" and is read back from this edit as pixels.
    txtGridSize = Named(new QLineEdit(QStringLiteral("4"), PanelGridSize), "txtGridSize");
    txtGridSize->setToolTip(QStringLiteral("Sets grid spacing in pixels"));
    txtGridSize->setMaximumWidth(40);
    grid->addWidget(txtGridSize);
    ToolBarPageDesigner->addWidget(PanelGridSize);
    panelBox->addWidget(ToolBarPageDesigner);

    // The scroll box: the page box, then the frame of the focused object.
    PagePropertiesScrollBox = Named(new QScrollArea(Panel), "PagePropertiesScrollBox");
    // With a resizable widget the content follows the viewport's width, so the frames stretch
    // across and only vertical scrolling is needed.
    PagePropertiesScrollBox->setWidgetResizable(true);
    // Created without a parent; setWidget below reparents it into the scroll area. It must exist
    // before the three frame builders, which use it as their parent.
    PagePropertiesContent = Named(new QWidget, "PagePropertiesContent");
    auto* content = new QVBoxLayout(PagePropertiesContent);
    PageBox = Named(new TPageBox(this, PagePropertiesContent), "PageBox");
    PageBox->setStyle(mPageHintStyle);
    PageBox->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The focus frame is a child of the page box, so it is drawn over the page items and moves
    // with the box.
    ShapeFocus = new TFocusFrame(PageBox);
    // Left and top alignment keeps the page box at its own size instead of being stretched to the
    // column's width.
    content->addWidget(PageBox, 0, Qt::AlignLeft | Qt::AlignTop);
    // The three frames are built first and only then added, so they appear in this order under the
    // page box.
    BuildPagePropertiesFrame();
    BuildButtonFrame();
    BuildVolumeBoxFrame();
    content->addWidget(PagePropertiesFrame);
    content->addWidget(ButtonFrame);
    content->addWidget(VolumeBoxPropertiesFrame);
    // The stretch after the frames holds them at the top when they are shorter than the viewport.
    content->addStretch(1);
    PagePropertiesScrollBox->setWidget(PagePropertiesContent);
    panelBox->addWidget(PagePropertiesScrollBox, 1);
    // Only the page's frame is visible at first. The button and volume box frames are shown when
    // such an item has focus.
    ButtonFrame->hide();
    VolumeBoxPropertiesFrame->hide();
    // The handlers are connected last, once every widget they refer to has been created.
    ConnectPropertyHandlers();
}

void TfrmTouchPanel::BuildPageMenus() {
    // Puts the alignment menu's action before the tool bar's first action, the separator added in
    // BuildPageDesignerPanel. The tool bar and PageBox must therefore already exist, and so must
    // mnuAlignment.
    ToolBarPageDesigner->insertAction(ToolBarPageDesigner->actions().value(0), mnuAlignment->menuAction());
    // The page's context menu: the entries that add items.
    PopupMenuEdit = Named(new QMenu(this), "PopupMenuEdit");
    // The existing applet submenu is added as it stands. The returned action is kept so the entry
    // can be found by name.
    mnuPopupCreateApplet = PopupMenuEdit->addMenu(mnuAddNewApplet);
    mnuPopupCreateApplet->setObjectName(QStringLiteral("mnuPopupCreateApplet"));
    // Each applet entry carries an index into GetAppletClasses in its data. The index is checked
    // before use. For example, with three classes, data 2 adds classes[2], while data 5 or a
    // negative value does nothing.
    connect(mnuAddNewApplet, &QMenu::triggered, this, platform::Guard([this](QAction* Entry) {
                const QList<TZDMObjectClass> classes = GetAppletClasses();
                const int i = Entry->data().toInt();
                if (i >= 0 && i < classes.size()) AddApplet(classes[i]);
            }));
    // Adds a context-menu entry with the same hint as status tip and tool tip, and connects it to
    // the given member handler.
    const auto entry = [this](const char* Name, const QString& Caption, const QString& Hint,
                              void (TfrmTouchPanel::*Handler)()) {
        QAction* a = PopupMenuEdit->addAction(Caption);
        a->setObjectName(QString::fromLatin1(Name));
        a->setStatusTip(Hint);
        a->setToolTip(Hint);
        connect(a, &QAction::triggered, this, platform::Guard(this, Handler));
        return a;
    };
    mnuPopupCreateButton = entry("mnuPopupCreateButton", QStringLiteral("Add new button"),
                                 QStringLiteral("Adds a new button to the page"), &TfrmTouchPanel::mnuPopupCreateButtonClick);
    mnuPopupCreateVolumeCtrl =
        entry("mnuPopupCreateVolumeCtrl", QStringLiteral("Add new volume box"),
              QStringLiteral("Adds a new volume box to the page"), &TfrmTouchPanel::mnuPopupCreateVolumeCtrlClick);
    mnuPopupCreateTextImage =
        entry("mnuPopupCreateTextImage", QStringLiteral("Add new text..."),
              QStringLiteral("Adds a new text image to the page."), &TfrmTouchPanel::mnuPopupCreateTextImageClick);
    PopupMenuEdit->addSeparator();
    // Apply properties has no hint and starts disabled.
    mnuPopupApplyProperties = entry("mnuPopupApplyProperties", QStringLiteral("Apply properties"), QString(),
                                    &TfrmTouchPanel::mnuPopupApplyPropertiesClick);
    mnuPopupApplyProperties->setEnabled(false);

    // The arrows move items only while the page box has the keyboard focus.
    const auto move = [this](const char* Name, const QString& Caption, Qt::Key Key) {
        // The action must be added to PageBox for its WidgetShortcut to be active. The lambda
        // passes the action itself, so ActionMoveExecute can tell which arrow was pressed.
        auto* a = new QAction(Caption, this);
        a->setObjectName(QString::fromLatin1(Name));
        a->setShortcut(QKeySequence(Key));
        a->setShortcutContext(Qt::WidgetShortcut);
        PageBox->addAction(a);
        connect(a, &QAction::triggered, this, platform::Guard([this, a] { ActionMoveExecute(a); }));
        return a;
    };
    ActionMoveLeft = move("ActionMoveLeft", QStringLiteral("Move left"), Qt::Key_Left);
    ActionMoveRight = move("ActionMoveRight", QStringLiteral("Move right"), Qt::Key_Right);
    ActionMoveUp = move("ActionMoveUp", QStringLiteral("Move up"), Qt::Key_Up);
    ActionMoveDown = move("ActionMoveDown", QStringLiteral("Move down"), Qt::Key_Down);
    // Esc while a press on an item is pending (its shortcut comes and goes with the press).
    ActionAbortDrag = Named(new QAction(QStringLiteral("Abort drag"), this), "ActionAbortDrag");
    // The action is added to the window, and its context reaches the window's child widgets. No
    // key is set here: per the comment above, the shortcut is attached while a press on an item is
    // pending.
    ActionAbortDrag->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionAbortDrag);
    connect(ActionAbortDrag, &QAction::triggered, this, platform::Guard(this, &TfrmTouchPanel::ActionAbortDragExecute));
    // The context menu's other entries and the action update.
    BuildPageContextMenu();
}

void TfrmTouchPanel::BuildPagePropertiesFrame() {
    PagePropertiesFrame = MakeFrame("PagePropertiesFrame", QStringLiteral("Page Properties"), PagePropertiesContent);
    // First row: the page's zone list with its Amp and Preamp choice.
    QHBoxLayout* zone = Row(PagePropertiesFrame);
    zone->addWidget(new QLabel(QStringLiteral("Zone"), PagePropertiesFrame));
    cmbPageZone = ZoneList("cmbPageZone", QStringLiteral("(none)"),
                           QStringLiteral("The zone to be controlled by the page. Used in combination with the button "
                                          "classes."),
                           PagePropertiesFrame);
    zone->addWidget(cmbPageZone);
    // Amp starts checked. Only Preamp has a "Tag" property, of 1, so reading "Tag" from Amp gives
    // an invalid variant, which converts to 0.
    optPageAmpZone = Named(new QRadioButton(QStringLiteral("Amp"), PagePropertiesFrame), "optPageAmpZone");
    optPageAmpZone->setChecked(true);
    optPagePreampZone = Named(new QRadioButton(QStringLiteral("Preamp"), PagePropertiesFrame), "optPagePreampZone");
    optPagePreampZone->setProperty("Tag", 1);
    // Both choices start disabled and stay so until they are enabled elsewhere.
    optPageAmpZone->setEnabled(false);
    optPagePreampZone->setEnabled(false);
    zone->addWidget(optPageAmpZone);
    zone->addWidget(optPagePreampZone);
    zone->addStretch(1);
    optHomePage = Named(new QCheckBox(QStringLiteral("Home page"), PagePropertiesFrame), "optHomePage");
    optHomePage->setToolTip(QStringLiteral("Select for the top-most page that appears on start-up"));
    PagePropertiesFrame->layout()->addWidget(optHomePage);
    QHBoxLayout* boxes = Row(PagePropertiesFrame);
    // The page's load sound and load action boxes share a row equally, each with stretch 1.
    PanelLoadSound = MakeActionPanel(this, "PanelLoadSound", abLoadSound, PagePropertiesFrame, PaintBoxLoadSound);
    PanelLoadAction = MakeActionPanel(this, "PanelLoadAction", abLoadAction, PagePropertiesFrame, PaintBoxLoadAction);
    boxes->addWidget(PanelLoadSound, 1);
    boxes->addWidget(PanelLoadAction, 1);
}

void TfrmTouchPanel::BuildButtonFrame() {
    ButtonFrame = MakeFrame("ButtonFrame", QStringLiteral("Button Properties"), PagePropertiesContent);
    QHBoxLayout* cls = Row(ButtonFrame);
    cls->addWidget(new QLabel(QStringLiteral("Class"), ButtonFrame));
    txtButtonClass = Named(new QLineEdit(ButtonFrame), "txtButtonClass");
    // The class cannot be typed. It is set through the "..." button beside it.
    txtButtonClass->setReadOnly(true);
    cls->addWidget(txtButtonClass, 1);
    btnSelectButtonClass = Named(new QToolButton(ButtonFrame), "btnSelectButtonClass");
    btnSelectButtonClass->setText(QStringLiteral("..."));
    cls->addWidget(btnSelectButtonClass);

    QHBoxLayout* overlay = Row(ButtonFrame);
    overlay->addWidget(new QLabel(QStringLiteral("Overlay X"), ButtonFrame));
    // The overlay offsets are limited to -99..99 by the up-downs. The edits themselves accept any
    // text.
    txtButtonOverlayX = NumberEdit("txtButtonOverlayX", "UpDownButtonOverlayX", -99, 99,
                                   QStringLiteral("X offset of the button overlay image"), ButtonFrame,
                                   UpDownButtonOverlayX);
    overlay->addWidget(txtButtonOverlayX);
    overlay->addWidget(UpDownButtonOverlayX);
    overlay->addWidget(new QLabel(QStringLiteral("Y"), ButtonFrame));
    txtButtonOverlayY = NumberEdit("txtButtonOverlayY", "UpDownButtonOverlayY", -99, 99,
                                   QStringLiteral("Y offset of the button overlay image"), ButtonFrame,
                                   UpDownButtonOverlayY);
    overlay->addWidget(txtButtonOverlayY);
    overlay->addWidget(UpDownButtonOverlayY);
    optButtonAutoOverlayOffset = Named(new QCheckBox(QStringLiteral("Auto"), ButtonFrame), "optButtonAutoOverlayOffset");
    optButtonAutoOverlayOffset->setToolTip(QStringLiteral("Automatically center the overlay"));
    overlay->addWidget(optButtonAutoOverlayOffset);
    overlay->addStretch(1);

    QHBoxLayout* press = Row(ButtonFrame);
    lblLongPress = Named(new QLabel(QStringLiteral("Long press duration"), ButtonFrame), "lblLongPress");
    press->addWidget(lblLongPress);
    LongPressTrackbar = Named(new QSlider(Qt::Horizontal, ButtonFrame), "LongPressTrackbar");
    // The slider runs over 16 steps, 0 to 15. The label beside it starts at "0s" and is updated by
    // the frame's handlers.
    LongPressTrackbar->setRange(0, 15);
    LongPressTrackbar->setToolTip(QStringLiteral("Press duration before the \"long press\" command is sent"));
    press->addWidget(LongPressTrackbar, 1);
    lblLongPressInfo = Named(new QLabel(QStringLiteral("0s"), ButtonFrame), "lblLongPressInfo");
    press->addWidget(lblLongPressInfo);

    QHBoxLayout* zone = Row(ButtonFrame);
    zone->addWidget(new QLabel(QStringLiteral("Zone"), ButtonFrame));
    // For a button, index 0 reads "(page)". Per the hint, the page's zone is used in that case.
    cmbButtonZone = ZoneList("cmbButtonZone", QStringLiteral("(page)"),
                             QStringLiteral("The zone to be controlled by the button. Used in combination with the "
                                            "class. If \"page\" is selected, the page zone selection is used."),
                             ButtonFrame);
    zone->addWidget(cmbButtonZone);
    optButtonAmpZone = Named(new QRadioButton(QStringLiteral("Amp"), ButtonFrame), "optButtonAmpZone");
    optButtonPreampZone = Named(new QRadioButton(QStringLiteral("Preamp"), ButtonFrame), "optButtonPreampZone");
    // As on the page frame, Preamp carries Tag 1 and Amp none. The two radio buttons share
    // ButtonFrame as parent, so Qt's auto-exclusivity lets only one be checked.
    optButtonPreampZone->setProperty("Tag", 1);
    zone->addWidget(optButtonAmpZone);
    zone->addWidget(optButtonPreampZone);
    zone->addStretch(1);

    QHBoxLayout* global = Row(ButtonFrame);
    optButtonGlobal = Named(new QCheckBox(QStringLiteral("Global"), ButtonFrame), "optButtonGlobal");
    optButtonGlobal->setToolTip(QStringLiteral("Select to make the button appear on all pages"));
    global->addWidget(optButtonGlobal);
    btnShowButtonImages = Named(new QToolButton(ButtonFrame), "btnShowButtonImages");
    btnShowButtonImages->setText(QStringLiteral("Show Images"));
    btnShowButtonImages->setToolTip(QStringLiteral("Show button image components"));
    btnShowButtonImages->setCheckable(true);
    global->addWidget(btnShowButtonImages);
    global->addStretch(1);

    ButtonFrame->layout()->addWidget(new QLabel(QStringLiteral("Actions"), ButtonFrame));
    PanelShortPress = MakeActionPanel(this, "PanelShortPress", abShortPress, ButtonFrame, PaintBoxShortPress);
    PanelLongPress = MakeActionPanel(this, "PanelLongPress", abLongPress, ButtonFrame, PaintBoxLongPress);
    PanelRelease = MakeActionPanel(this, "PanelRelease", abRelease, ButtonFrame, PaintBoxRelease);
    // The three press panels go under the "Actions" label in this fixed order: short press, long
    // press, release.
    for (QWidget* panel : {PanelShortPress, PanelLongPress, PanelRelease}) ButtonFrame->layout()->addWidget(panel);
    ButtonFrame->layout()->addWidget(new QLabel(QStringLiteral("Sound"), ButtonFrame));
    PanelButtonSound = MakeActionPanel(this, "PanelButtonSound", abButtonSound, ButtonFrame, PaintBoxButtonSound);
    ButtonFrame->layout()->addWidget(PanelButtonSound);

    QHBoxLayout* font = Row(ButtonFrame);
    font->addWidget(new QLabel(QStringLiteral("Font"), ButtonFrame));
    cmbButtonFont = Named(new QComboBox(ButtonFrame), "cmbButtonFont");
    cmbButtonFont->setToolTip(QStringLiteral("Font selection for generated overlay text"));
    font->addWidget(cmbButtonFont, 1);
    btnButtonFont = Named(new QToolButton(ButtonFrame), "btnButtonFont");
    btnButtonFont->setText(QStringLiteral("..."));
    btnButtonFont->setToolTip(QStringLiteral("Modify font properties for generated overlay text."));
    font->addWidget(btnButtonFont);

    QHBoxLayout* colours = Row(ButtonFrame);
    colours->addWidget(new QLabel(QStringLiteral("Text colour"), ButtonFrame));
    ShapeButtonTextColour = Named(new TColourSwatch(ButtonFrame), "ShapeButtonTextColour");
    ShapeButtonTextColour->setToolTip(QStringLiteral("Click to select colour of generated overlay text."));
    colours->addWidget(ShapeButtonTextColour);
    colours->addWidget(new QLabel(QStringLiteral("active"), ButtonFrame));
    ShapeButtonActiveTextColour = Named(new TColourSwatch(ButtonFrame), "ShapeButtonActiveTextColour");
    ShapeButtonActiveTextColour->setToolTip(
        QStringLiteral("Click to select colour of generated overlay text on active buttons."));
    colours->addWidget(ShapeButtonActiveTextColour);
    colours->addStretch(1);
}

void TfrmTouchPanel::BuildVolumeBoxFrame() {
    VolumeBoxPropertiesFrame =
        MakeFrame("VolumeBoxPropertiesFrame", QStringLiteral("Volume Box Properties"), PagePropertiesContent);
    QWidget* f = VolumeBoxPropertiesFrame;
    cmbVolumeCtrlMode = Named(new QComboBox(f), "cmbVolumeCtrlMode");
    // Three presentation modes, at indexes 0, 1 and 2 in this order.
    cmbVolumeCtrlMode->addItems({QStringLiteral("Horizontal volume bar"), QStringLiteral("Vertical volume bar"),
                                 QStringLiteral("Volume read-out")});
    cmbVolumeCtrlMode->setToolTip(QStringLiteral("Presentation of the volume"));
    f->layout()->addWidget(cmbVolumeCtrlMode);

    QHBoxLayout* zone = Row(f);
    lblVolumeCtrlZone = Named(new QLabel(QStringLiteral("Zone"), f), "lblVolumeCtrlZone");
    zone->addWidget(lblVolumeCtrlZone);
    cmbVolCtrlZone = ZoneList("cmbVolCtrlZone", QStringLiteral("(page)"),
                              QStringLiteral("The volume control's zone. Used in combination with the class. If "
                                             "\"page\" is selected, the page zone selection is used."),
                              f);
    zone->addWidget(cmbVolCtrlZone);
    optVolCtrlAmpZone = Named(new QRadioButton(QStringLiteral("Amp"), f), "optVolCtrlAmpZone");
    optVolCtrlPreampZone = Named(new QRadioButton(QStringLiteral("Preamp"), f), "optVolCtrlPreampZone");
    // The volume box's zone choice follows the same Tag convention as the page and button frames.
    optVolCtrlPreampZone->setProperty("Tag", 1);
    zone->addWidget(optVolCtrlAmpZone);
    zone->addWidget(optVolCtrlPreampZone);
    zone->addStretch(1);
    optVolumeCtrlGlobal = Named(new QCheckBox(QStringLiteral("Global"), f), "optVolumeCtrlGlobal");
    optVolumeCtrlGlobal->setToolTip(QStringLiteral("Select to make the volume box appear on all pages"));
    f->layout()->addWidget(optVolumeCtrlGlobal);
    PaintBoxCoolSeparator = Named(new TPaintBox(f), "PaintBoxCoolSeparator");
    // A fixed six-pixel paint box drawn as a separator between the zone settings and the display
    // area.
    PaintBoxCoolSeparator->setFixedHeight(6);
    f->layout()->addWidget(PaintBoxCoolSeparator);

    auto* area = new QFormLayout;
    // The form layout is nested into the frame's vertical layout. This again relies on MakeFrame's
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(f->layout())->addLayout(area);
    // Each corner coordinate of the display area is limited to 0..255 by its up-down.
    txtDispAreaX1 = TypedUpDown("txtDispAreaX1", 0, 255, QStringLiteral("Left edge of the volume bar / read-out"), f);
    txtDispAreaY1 = TypedUpDown("txtDispAreaY1", 0, 255, QStringLiteral("Top edge of the volume bar / read-out"), f);
    txtDispAreaX2 = TypedUpDown("txtDispAreaX2", 0, 255, QStringLiteral("Right edge of the volume bar / read-out"), f);
    txtDispAreaY2 = TypedUpDown("txtDispAreaY2", 0, 255, QStringLiteral("Bottom edge of the volume bar / read-out"), f);
    area->addRow(QStringLiteral("X1"), txtDispAreaX1);
    area->addRow(QStringLiteral("Y1"), txtDispAreaY1);
    area->addRow(QStringLiteral("X2"), txtDispAreaX2);
    area->addRow(QStringLiteral("Y2"), txtDispAreaY2);

    QHBoxLayout* font = Row(f);
    lblVolumeCtrlFont = Named(new QLabel(QStringLiteral("Font"), f), "lblVolumeCtrlFont");
    font->addWidget(lblVolumeCtrlFont);
    cmbVolumeCtrlFont = Named(new QComboBox(f), "cmbVolumeCtrlFont");
    cmbVolumeCtrlFont->setToolTip(QStringLiteral("Font selection for volume readout"));
    font->addWidget(cmbVolumeCtrlFont, 1);
    btnVolumeCtrlFont = Named(new QToolButton(f), "btnVolumeCtrlFont");
    btnVolumeCtrlFont->setText(QStringLiteral("..."));
    btnVolumeCtrlFont->setToolTip(QStringLiteral("Modify font properties for volume readout"));
    font->addWidget(btnVolumeCtrlFont);
    QHBoxLayout* colour = Row(f);
    lblVolumeTextColour = Named(new QLabel(QStringLiteral("Text colour"), f), "lblVolumeTextColour");
    colour->addWidget(lblVolumeTextColour);
    ShapeVolumeTextColour = Named(new TColourSwatch(f), "ShapeVolumeTextColour");
    ShapeVolumeTextColour->setToolTip(QStringLiteral("Click to select colour of volume readout text."));
    colour->addWidget(ShapeVolumeTextColour);
    colour->addStretch(1);

    QHBoxLayout* level = Row(f);
    lblVolumeCtrlLevelClass = Named(new QLabel(QStringLiteral("Class"), f), "lblVolumeCtrlLevelClass");
    level->addWidget(lblVolumeCtrlLevelClass);
    cmbVolumeCtrlLevelClass = Named(new QComboBox(f), "cmbVolumeCtrlLevelClass");
    // Nine level classes, listed in a fixed index order.
    cmbVolumeCtrlLevelClass->addItems({QStringLiteral("Volume"), QStringLiteral("Bass"), QStringLiteral("Treble"),
                                       QStringLiteral("Balance"), QStringLiteral("Max. Volume"),
                                       QStringLiteral("Zone Number"), QStringLiteral("Delay"),
                                       QStringLiteral("Source gain"), QStringLiteral("Zone gain")});
    cmbVolumeCtrlLevelClass->setToolTip(QStringLiteral("Class of the volume control"));
    level->addWidget(cmbVolumeCtrlLevelClass, 1);
    // Connected last, after every widget of the frame exists.
    ConnectVolumeBoxFrame();
}

} // namespace zdm
