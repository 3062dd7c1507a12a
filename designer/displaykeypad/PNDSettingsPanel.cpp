// The display-keypad settings panel: controls, filling from the settings,
// and the handlers that write the settings back. The action boxes are
// PNDActionBoxes.cpp.
#include "designer/displaykeypad/PNDSettingsPanel.h"

#include "designer/imagetools/ColourSwatch.h"
#include "designer/displaykeypad/PNDDesigner.h"
#include "model/TavexIRCodes.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelResources.h"
#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zdm {

namespace {

// The source commands whose names the user may label: 4-20, then 56-72.
const QList<int>& LabelledCommands() {
    // The list is built once, on the first call, and then shared by the table's construction, its
    // fill and its change handler, so row n of ctrlCommandNames always stands for element n here.
    // Both loops append consecutive enum values in order, so moving either range's ends changes
    // the table's row count with it.
    static const QList<int> commands = [] {
        QList<int> c;
        for (int i = vxSrc1Cmd; i <= vxSrcMediaCmd; ++i) c << i;
        for (int i = vxOnSrc1Cmd; i <= vxOnSrcMediaCmd; ++i) c << i;
        return c;
    }();
    return commands;
}

// The placeholder the password edit shows for a stored password.
const QString PasswordPlaceholder = QStringLiteral("*****");

// The picture box of the background image: passes drops and the context
// menu to the panel.
class TBackgroundImageBox : public QLabel {
public:
    // The Ignored size policy lets the layout shrink the label below its pixmap's size, so a large
    // preview never widens the panel; the 96x64 minimum keeps a usable drop target.
    TBackgroundImageBox(TPNDSettingsPanel* Panel, QWidget* Parent) : QLabel(Parent), mPanel(Panel) {
        setObjectName(QStringLiteral("ImgBackground"));
        setToolTip(QStringLiteral("Background image"));
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
        setMinimumSize(96, 64);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }

protected:
    // Enter and move both ask the panel again, so the cursor shows at every step whether the
    // dragged data would be taken.
    void dragEnterEvent(QDragEnterEvent* Event) override { Accept(Event); }
    void dragMoveEvent(QDragMoveEvent* Event) override { Accept(Event); }
    void dropEvent(QDropEvent* Event) override {
        const QMimeData* source = Event->mimeData();
        platform::Guarded([&] { mPanel->ImgBackgroundDragDrop(source); });
        // The proposed action is accepted even when ImgBackgroundDragDrop rejected the data;
        // whether anything changes is decided only by the check inside that method.
        Event->acceptProposedAction();
    }
    void contextMenuEvent(QContextMenuEvent* Event) override {
        // The global cursor position is taken before the call, so the designer's background edit
        // menu opens where the user clicked.
        const QPoint at = Event->globalPos();
        platform::Guarded([&] { mPanel->ImgBackgroundContextPopup(at); });
    }

private:
    // accept starts false, so the drag is refused unless the guarded panel call completes and
    // returns true; a refused event is ignored and the cursor shows no-drop.
    void Accept(QDropEvent* Event) {
        bool accept = false;
        platform::Guarded([&] { accept = mPanel->ImgBackgroundDragOver(Event->mimeData()); });
        if (accept)
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    TPNDSettingsPanel* mPanel;
};

QLabel* Caption(const QString& Text, QWidget* Parent) {
    return new QLabel(Text, Parent);
}

// Sets the object name from Latin-1 text and, only for a non-empty hint, the tooltip, so an empty
// hint leaves any existing tooltip alone. The widget is returned unchanged, which lets creation,
// naming and assignment to a member happen in one expression.
template <class W> W* Named(W* Widget, const char* Name, const QString& Hint = {}) {
    Widget->setObjectName(QString::fromLatin1(Name));
    if (!Hint.isEmpty()) Widget->setToolTip(Hint);
    return Widget;
}

} // namespace

// --- up-down ---------------------------------------------------------------------------

TUpDown::TUpDown(QLineEdit* Associate, QWidget* Parent) : QWidget(Parent), mAssociate(Associate) {
    // The two arrow buttons are stacked with no margins or spacing and are 16x11 each, so the pair
    // is 22 pixels high beside its edit. NoFocus keeps a click from taking focus away from the
    // edit, so the edit's focus-out commit does not fire in the middle of a click.
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    btnUp = new QToolButton(this);
    btnUp->setArrowType(Qt::UpArrow);
    btnDown = new QToolButton(this);
    btnDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {btnUp, btnDown}) {
        b->setFixedSize(16, 11);
        b->setFocusPolicy(Qt::NoFocus);
        box->addWidget(b);
    }
    // Each click steps by one and emits Clicked; the panel's handler then commits the edit's new
    // text as if the user had left the edit.
    connect(btnUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Max is raised to Min when it is lower, so the range is never empty: SetRange(10, 5) gives
// 10..10. The stored position is clamped into the new range, but the edit's text is only rewritten
// by the next SetPosition.
void TUpDown::SetRange(int Min, int Max) {
    mMin = Min;
    mMax = std::max(Min, Max);
    mPosition = std::clamp(mPosition, mMin, mMax);
}

// Clamps into the range and writes the value in the current locale's number format, which
// txtDimSettingExit parses back with QLocale().toInt. With the range 10..999, SetPosition(5) shows
// 10.
void TUpDown::SetPosition(int Value) {
    mPosition = std::clamp(Value, mMin, mMax);
    mAssociate->setText(QLocale().toString(mPosition));
}

// Stepping past a bound leaves the position at that bound but still emits Clicked; at 999 an
// up-click keeps 999, and the handler stores the same value again.
void TUpDown::Step(int Delta) {
    SetPosition(mPosition + Delta);
    emit Clicked();
}

// --- creation ---------------------------------------------------------------------------

TPNDSettingsPanel::TPNDSettingsPanel(TfrmPNDDesigner* Designer, QWidget* Parent)
    : QWidget(Parent), mDesigner(Designer) {
    // BuildActionMenu runs before either column is built. The left column sits in a scroll area
    // and the right column holds the action boxes and the labels table; both get stretch 1, so
    // they share the width equally.
    setObjectName(QStringLiteral("FrameSettings"));
    BuildActionMenu();
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    auto* settingsScroll = new QScrollArea(this);
    settingsScroll->setObjectName(QStringLiteral("ScrollBoxSettings"));
    settingsScroll->setFrameShape(QFrame::NoFrame);
    settingsScroll->setWidgetResizable(true);
    settingsScroll->setWidget(BuildSettingsColumn());
    box->addWidget(settingsScroll, 1);
    box->addWidget(BuildActionsColumn(), 1);
}

// The line lambda puts a caption in grid column 0, the control in column 1 and an optional unit in
// column 2, then moves to the next row, so rows appear in call order. The column has no parent
// here; the scroll area takes it through setWidget.
QWidget* TPNDSettingsPanel::BuildSettingsColumn() {
    auto* column = new QWidget;
    auto* grid = new QGridLayout(column);
    int row = 0;
    const auto line = [&](const QString& Label, QWidget* Control, QWidget* After = nullptr) {
        grid->addWidget(Caption(Label, column), row, 0);
        grid->addWidget(Control, row, 1);
        if (After) grid->addWidget(After, row, 2);
        ++row;
    };

    // Font.
    auto* fontRow = new QWidget(column);
    auto* fontBox = new QHBoxLayout(fontRow);
    fontBox->setContentsMargins(0, 0, 0, 0);
    txtFont = Named(new QLineEdit(fontRow), "txtFont", QStringLiteral("Font used for displaying all text on the PND."));
    // The edit only shows the font's name; the font is changed through btnFont.
    txtFont->setReadOnly(true);
    btnFont = Named(new QToolButton(fontRow), "btnFont", QStringLiteral("Modify font properties."));
    btnFont->setText(QStringLiteral("..."));
    fontBox->addWidget(txtFont, 1);
    fontBox->addWidget(btnFont);
    line(QStringLiteral("Font"), fontRow);
    connect(btnFont, &QToolButton::clicked, this, platform::Guard([this](bool) { btnFontClick(); }));

    // Colours.
    const auto shape = [&](const char* Name, const QString& Hint) {
        // Every swatch shares one click handler, which tells by pointer which setting to change,
        // so a new swatch also needs its own branch in ShapeColourMouseDown.
        auto* s = Named(new TColourSwatch(column), Name, Hint);
        s->setMinimumSize(40, 18);
        connect(s, &TColourSwatch::clicked, this, platform::Guard([this, s] { ShapeColourMouseDown(s); }));
        return s;
    };
    ShapeTextColour = shape("ShapeTextColour", QStringLiteral("Click to select text colour."));
    ShapeHeaderTextColour =
        shape("ShapeHeaderTextColour", QStringLiteral("Click to select the colour of the page header text."));
    ShapeSelectedTextColour =
        shape("ShapeSelectedTextColour", QStringLiteral("Click to select the colour of selected text."));
    ShapeSelectedTextBackgroundColour = shape("ShapeSelectedTextBackgroundColour",
                                              QStringLiteral("Click to select the background colour of selected text."));
    line(QStringLiteral("Text colour"), ShapeTextColour);
    line(QStringLiteral("Header text colour"), ShapeHeaderTextColour);
    auto* selectedRow = new QWidget(column);
    auto* selectedBox = new QHBoxLayout(selectedRow);
    selectedBox->setContentsMargins(0, 0, 0, 0);
    // Both selected-text swatches are moved into one row widget, so they share a single grid row.
    ShapeSelectedTextColour->setParent(selectedRow);
    ShapeSelectedTextBackgroundColour->setParent(selectedRow);
    selectedBox->addWidget(ShapeSelectedTextColour);
    selectedBox->addWidget(ShapeSelectedTextBackgroundColour);
    line(QStringLiteral("Selected text colour"), selectedRow);

    // Background: colour or image.
    GroupBoxBackground = Named(new QGroupBox(QStringLiteral("Background"), column), "GroupBoxBackground");
    auto* background = new QGridLayout(GroupBoxBackground);
    optBackgroundColour = Named(new QRadioButton(QStringLiteral("Colour"), GroupBoxBackground), "optBackgroundColour");
    optBackgroundImage = Named(new QRadioButton(QStringLiteral("Image"), GroupBoxBackground), "optBackgroundImage");
    ShapeBackColour = shape("ShapeBackColour", QStringLiteral("Click to select background colour."));
    // The swatch is created under column by shape and then moved into the group box before it is
    // laid out there.
    ShapeBackColour->setParent(GroupBoxBackground);
    PanelBackgroundImage = Named(new QFrame(GroupBoxBackground), "PanelBackgroundImage");
    PanelBackgroundImage->setFrameShape(QFrame::StyledPanel);
    auto* imageBox = new QVBoxLayout(PanelBackgroundImage);
    imageBox->setContentsMargins(1, 1, 1, 1);
    ImgBackground = new TBackgroundImageBox(this, PanelBackgroundImage);
    imageBox->addWidget(ImgBackground);
    background->addWidget(optBackgroundColour, 0, 0);
    background->addWidget(optBackgroundImage, 0, 1);
    background->addWidget(ShapeBackColour, 1, 0, 1, 2);
    background->addWidget(PanelBackgroundImage, 2, 0, 1, 2);
    grid->addWidget(GroupBoxBackground, row++, 0, 1, 3);
    // Both buttons share one handler that reads only optBackgroundImage. Qt's clicked signal comes
    // from user clicks, not from setChecked, so Fill's setChecked calls write nothing back.
    for (QRadioButton* b : {optBackgroundColour, optBackgroundImage})
        connect(b, &QRadioButton::clicked, this, platform::Guard([this](bool) { optBackgroundTypeClick(); }));

    // Zone and zone type.
    auto* zoneRow = new QWidget(column);
    auto* zoneBox = new QHBoxLayout(zoneRow);
    zoneBox->setContentsMargins(0, 0, 0, 0);
    cmbZone = Named(new QComboBox(zoneRow), "cmbZone",
                    QStringLiteral("The default zone to be controlled by the keypad. Used when zoned commands are used."));
    cmbZone->setMaxVisibleItems(20);
    optAmpZone = Named(new QRadioButton(QStringLiteral("Amp"), zoneRow), "optAmpZone");
    optPreampZone = Named(new QRadioButton(QStringLiteral("Preamp"), zoneRow), "optPreampZone");
    zoneBox->addWidget(cmbZone);
    zoneBox->addWidget(optAmpZone);
    zoneBox->addWidget(optPreampZone);
    zoneBox->addStretch(1);
    line(QStringLiteral("Zone"), zoneRow);
    {
        // One update bracket for the zone list.
        cmbZone->setUpdatesEnabled(false);
        // Index 0 is "(none)" and zones 0-95 follow at indices 1-96, so index = zone + 1; Fill and
        // cmbZoneChange both rely on this offset.
        cmbZone->addItem(QStringLiteral("(none)"));
        for (int zone = 0; zone <= 95; ++zone) cmbZone->addItem(QString::number(zone));
        cmbZone->setUpdatesEnabled(true);
    }
    // activated is emitted only for a user's choice, not for Fill's setCurrentIndex.
    connect(cmbZone, &QComboBox::activated, this, platform::Guard([this](int) { cmbZoneChange(); }));
    for (QRadioButton* b : {optAmpZone, optPreampZone})
        connect(b, &QRadioButton::clicked, this, platform::Guard([this](bool) { optZoneTypeClick(); }));

    // Brightness, dimmed brightness, dim time.
    const auto number = [&](const char* EditName, const char* UpDownName, const QString& Hint, QLineEdit*& Edit,
                            TUpDown*& UpDown) {
        // Builds an edit and its up-down, and hands both pointers back through the reference
        // parameters. The event filter on the edit makes focus-out and Enter commit the value. u
        // copies the pointer, so the connection does not depend on the reference parameter after
        // the lambda returns.
        auto* holder = new QWidget(column);
        auto* hbox = new QHBoxLayout(holder);
        hbox->setContentsMargins(0, 0, 0, 0);
        hbox->setSpacing(0);
        Edit = Named(new QLineEdit(holder), EditName, Hint);
        Edit->setMaximumWidth(60);
        Edit->installEventFilter(this);
        UpDown = Named(new TUpDown(Edit, holder), UpDownName, Hint);
        hbox->addWidget(Edit);
        hbox->addWidget(UpDown);
        hbox->addStretch(1);
        TUpDown* u = UpDown;
        connect(UpDown, &TUpDown::Clicked, this, platform::Guard([this, u] { UpDownDimmingClick(u); }));
        return holder;
    };
    line(QStringLiteral("Brightness"),
         number("txtBrightness", "UpDownBrightness", QStringLiteral("Normal brightness in percent"), txtBrightness,
                UpDownBrightness),
         Caption(QStringLiteral("%"), column));
    line(QStringLiteral("Dimmed brightness"),
         number("txtDimBrightness", "UpDownDimBrightness", QStringLiteral("Dimmed brightness in percent"),
                txtDimBrightness, UpDownDimBrightness),
         Caption(QStringLiteral("%"), column));
    line(QStringLiteral("Dim duration"),
         number("txtDimTime", "UpDownDimTime",
                QStringLiteral("Period in seconds to wait before switching to the dimmed brightness"), txtDimTime,
                UpDownDimTime),
         Caption(QStringLiteral("sec"), column));
    // The dim time gets a range and the position 10 while the panel is built, so the edit shows a
    // number before Fill sets the real limits.
    UpDownDimTime->SetRange(10, 999);
    UpDownDimTime->SetPosition(10);

    // Bus ID, serial device, IR receiver, password.
    cmbBusID = Named(new QComboBox(column), "cmbBusID",
                     QStringLiteral("Each keypad on a single bus run must have a unique ID. Note that Q9 firmware v2.0 "
                                    "or higher must be used with this feature. Note that the VX-PNC 2.8 OLED always "
                                    "uses ID 1."));
    // IDs 1-7 sit at indices 0-6, so Fill uses ID - 1 and cmbBusIDChange uses index + 1.
    for (int id = 1; id <= 7; ++id) cmbBusID->addItem(QString::number(id));
    line(QStringLiteral("Bus ID"), cmbBusID);
    connect(cmbBusID, &QComboBox::activated, this, platform::Guard([this](int) { cmbBusIDChange(); }));
    cmbSerialDevice = Named(new QComboBox(column), "cmbSerialDevice",
                            QStringLiteral("Type of serial device connected to the PND."));
    // The item index is stored as the setting value, so this order has to match the setting's
    // values.
    cmbSerialDevice->addItems({QStringLiteral("Tavex legacy"), QStringLiteral("VX-Q9 Router"),
                               QStringLiteral("Auto detect"), QStringLiteral("Disable")});
    line(QStringLiteral("Serial device"), cmbSerialDevice);
    connect(cmbSerialDevice, &QComboBox::activated, this, platform::Guard([this](int) { cmbSerialDeviceChange(); }));
    optEnableIRReceiver = Named(new QCheckBox(QStringLiteral("IR receiver"), column), "optEnableIRReceiver",
                                QStringLiteral("Enables the IR receiver on the keypad"));
    // The check box goes in the control column and has no caption of its own.
    grid->addWidget(optEnableIRReceiver, row++, 1);
    connect(optEnableIRReceiver, &QCheckBox::clicked, this, platform::Guard([this](bool) { optEnableIRReceiverClick(); }));
    txtPassword = Named(new QLineEdit(column), "txtPassword",
                        QStringLiteral("A password for protecting the configuration against unauthorized access."));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->installEventFilter(this);
    // textEdited is emitted only when the user types, not for setText, so the placeholder that
    // Fill writes never sets mPasswordEdited.
    connect(txtPassword, &QLineEdit::textEdited, this, [this](const QString&) { mPasswordEdited = true; });
    line(QStringLiteral("Password"), txtPassword);

    // An empty stretch row after the last row keeps the rows packed at the top, and column 1 takes
    // the spare width.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return column;
}

QWidget* TPNDSettingsPanel::BuildActionsColumn() {
    auto* column = new QWidget(this);
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);

    box->addWidget(Caption(QStringLiteral("Dim action"), column));
    PanelDimAction = Named(new QFrame(column), "PanelDimAction", QStringLiteral("Action executed when display is dimmed."));
    auto* dimBox = new QVBoxLayout(PanelDimAction);
    dimBox->setContentsMargins(0, 0, 0, 0);
    // The dim action box is given index -1, apart from the programmed boxes' indices, which start
    // at 0.
    PaintBoxDimAction = new TPNDActionBox(this, -1, QStringLiteral("Dim action"), OddBoxColour, PanelDimAction);
    PaintBoxDimAction->setObjectName(QStringLiteral("PaintBoxDimAction"));
    PaintBoxDimAction->setToolTip(PanelDimAction->toolTip());
    dimBox->addWidget(PaintBoxDimAction);
    box->addWidget(PanelDimAction);

    box->addWidget(Caption(QStringLiteral("Programmed actions"), column));
    ScrollBoxProgrammedActions = Named(new QScrollArea(column), "ScrollBoxProgrammedActions");
    ScrollBoxProgrammedActions->setWidgetResizable(true);
    auto* boxes = new QWidget;
    boxes->setObjectName(QStringLiteral("ProgrammedActionBoxes"));
    auto* boxesLayout = new QVBoxLayout(boxes);
    boxesLayout->setContentsMargins(0, 0, 0, 0);
    boxesLayout->setSpacing(0);
    // Only this first box is set up here; CreateProgrammedActionBoxes copies its tooltip, minimum
    // size, frame shape and size policy to every other box.
    auto* first = new TPNDActionBox(this, 0, QStringLiteral("1"), OddBoxColour, boxes);
    first->setObjectName(QStringLiteral("PaintBoxAction1"));
    first->setToolTip(QStringLiteral("Action executed when a specific command is received. Choose \"Show Command\" "
                                     "in the context menu to view the commands."));
    boxesLayout->addWidget(first);
    CreateProgrammedActionBoxes(first);
    // The stretch is added after CreateProgrammedActionBoxes, because that method appends its
    // boxes to this same layout.
    boxesLayout->addStretch(1);
    ScrollBoxProgrammedActions->setWidget(boxes);
    box->addWidget(ScrollBoxProgrammedActions, 2);

    box->addWidget(Caption(QStringLiteral("Tavex Command Labels"), column));
    // There is one row per labelled command. Column 0 items carry only ItemIsEnabled, so they can
    // be neither edited nor selected; column 1 starts with empty editable items that
    // FillCommandNames fills.
    ctrlCommandNames = Named(new QTableWidget(LabelledCommands().size(), 2, column), "ctrlCommandNames");
    ctrlCommandNames->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Label")});
    ctrlCommandNames->verticalHeader()->hide();
    ctrlCommandNames->horizontalHeader()->setStretchLastSection(true);
    ctrlCommandNames->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = 0; row < LabelledCommands().size(); ++row) {
        auto* key = new QTableWidgetItem(TavexFunctionName(TTavexCommand(LabelledCommands()[row])));
        key->setFlags(Qt::ItemIsEnabled);
        ctrlCommandNames->setItem(row, 0, key);
        ctrlCommandNames->setItem(row, 1, new QTableWidgetItem);
    }
    ctrlCommandNames->resizeColumnToContents(0);
    // itemChanged also fires for setText from code. When Fill refills the table, the designer's
    // update count is raised, so the handler returns at its IsUpdating check.
    connect(ctrlCommandNames, &QTableWidget::itemChanged, this,
            platform::Guard([this](QTableWidgetItem*) { ctrlCommandNamesStringsChange(); }));
    box->addWidget(ctrlCommandNames, 1);
    return column;
}

// Box n, for n from 2 to ProgrammedActionCount, gets index n - 1 and the caption n. Odd n get
// OddBoxColour and even n get EvenBoxColour, so box 2 is index 1, "2", EvenBoxColour, and box 1
// keeps the odd colour. The list restarts with First alone, and the cast expects the QVBoxLayout
// that BuildActionsColumn gives the parent.
void TPNDSettingsPanel::CreateProgrammedActionBoxes(TPNDActionBox* First) {
    mProgrammedActionPaintBoxes = {First};
    auto* layout = static_cast<QVBoxLayout*>(First->parentWidget()->layout());
    for (int n = 2; n <= ProgrammedActionCount; ++n) {
        auto* copy = new TPNDActionBox(this, n - 1, QString::number(n), n % 2 ? OddBoxColour : EvenBoxColour,
                                       First->parentWidget());
        copy->setObjectName(QStringLiteral("PaintBoxAction%1").arg(n));
        copy->setToolTip(First->toolTip());
        copy->setMinimumSize(First->minimumSize());
        copy->setFrameShape(First->frameShape());
        copy->setSizePolicy(First->sizePolicy());
        layout->addWidget(copy);
        mProgrammedActionPaintBoxes << copy;
    }
}

TPNDSettings* TPNDSettingsPanel::Settings() const {
    // None while the window takes its document down.
    TPND* pnd = mDesigner->Document();
    // Each handler checks this result first and does nothing while it is null.
    return pnd ? pnd->GetPNDSettings() : nullptr;
}

// --- filling ----------------------------------------------------------------------------

void TPNDSettingsPanel::Fill() {
    TPNDSettings* settings = Settings();
    if (!settings) return;
    // The designer's update count stays raised for the whole fill, so handlers set off by the
    // changes from code (itemChanged, commits) return early.
    TfrmPNDDesigner::TUpdating updating(mDesigner);

    // Colours and font.
    ShapeTextColour->SetColour(settings->GetTextColour());
    ShapeHeaderTextColour->SetColour(settings->GetHeaderTextColour());
    ShapeSelectedTextColour->SetColour(settings->GetSelectedTextColour());
    ShapeSelectedTextBackgroundColour->SetColour(settings->GetSelectedTextBackgroundColour());
    ShapeBackColour->SetColour(settings->GetBackgroundColour());
    txtFont->setText(settings->GetFont() ? settings->GetFont()->GetName() : QString());

    // Zone: "(none)" is the first entry; the zone type only for zones 0-31.
    const int zone = settings->GetDefaultZone();
    // zone + 1 maps zone 0 to index 1. cmbZoneChange turns "(none)" at index 0 into -1.
    cmbZone->setCurrentIndex(zone + 1);
    // For "(none)" and for zones 32-95 the buttons are disabled, but they still show the stored
    // zone type.
    const bool typed = zone >= 0 && zone <= 31;
    optAmpZone->setEnabled(typed);
    optPreampZone->setEnabled(typed);
    optAmpZone->setChecked(settings->GetDefaultZoneType() == AmpZone);
    optPreampZone->setChecked(settings->GetDefaultZoneType() == PreampZone);

    // Background.
    const bool withImage = settings->GetEnableBackgroundImage();
    optBackgroundImage->setChecked(withImage);
    optBackgroundColour->setChecked(!withImage);
    // Only one of the colour swatch and the image panel is visible, following the chosen
    // background type.
    ShapeBackColour->setVisible(!withImage);
    PanelBackgroundImage->setVisible(withImage);
    TTouchPanelImage* image = settings->GetBackgroundImage();
    // A missing or null image clears the label. Otherwise the preview is scaled to fit 160x120
    // with its aspect kept, so an 800x480 picture becomes 160x96.
    const QImage picture = image ? image->GetGraphic() : QImage();
    if (picture.isNull())
        ImgBackground->clear();
    else
        ImgBackground->setPixmap(QPixmap::fromImage(picture.scaled(QSize(160, 120), Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation)));

    // Brightness, dimmed brightness and dim time within their limits.
    UpDownBrightness->SetRange(TKeypadSettings::GetDimLimits(0), TKeypadSettings::GetDimLimits(1));
    UpDownDimBrightness->SetRange(TKeypadSettings::GetDimLimits(3), TKeypadSettings::GetDimLimits(4));
    UpDownDimTime->SetRange(TKeypadSettings::GetDimLimits(6), TKeypadSettings::GetDimLimits(7));
    UpDownBrightness->SetPosition(settings->GetBrightness());
    UpDownDimBrightness->SetPosition(settings->GetDimBrightness());
    // A stored dim time of 0 leaves the up-down at its earlier position (10 on first build), so
    // the edit never shows 0.
    if (settings->GetDimTime() != 0) UpDownDimTime->SetPosition(settings->GetDimTime());

    optEnableIRReceiver->setChecked(settings->GetEnableIRReceiver());
    // A stored ID outside 1-7 gives an index outside the list; 0, for example, gives -1, which
    // leaves the combo with no selection.
    cmbBusID->setCurrentIndex(settings->GetBusID() - 1);
    cmbSerialDevice->setCurrentIndex(settings->GetSerialDevice());

    // Password: a placeholder stands for a stored one; the edit holds no hash.
    const bool hasPassword = !settings->GetPasswordHash().isEmpty();
    // Stored password and empty edit: the placeholder is shown and marked unedited. Stored
    // password and non-empty edit: the text stays. No stored password and an unedited text: it is
    // cleared. Text the user typed stays until it is committed.
    if (hasPassword && txtPassword->text().isEmpty()) {
        txtPassword->setText(PasswordPlaceholder);
        mPasswordEdited = false;
    } else if (!hasPassword && !txtPassword->text().isEmpty() && !mPasswordEdited) {
        txtPassword->clear();
    }

    // The action boxes are repainted so that they reflect the refilled settings.
    PaintBoxDimAction->update();
    for (TPNDActionBox* box : mProgrammedActionPaintBoxes) box->update();

    FillCommandNames();
}

// Text is written only where it differs from the document's name, so unchanged rows emit no
// itemChanged. A document must exist; Fill calls this only after its Settings() check.
void TPNDSettingsPanel::FillCommandNames() {
    TPND* pnd = mDesigner->Document();
    for (int row = 0; row < LabelledCommands().size(); ++row) {
        const QString name = pnd->GetTavexCommandName(LabelledCommands()[row]);
        QTableWidgetItem* value = ctrlCommandNames->item(row, 1);
        if (value->text() != name) value->setText(name);
    }
}

// --- settings handlers --------------------------------------------------------------------

void TPNDSettingsPanel::ShapeColourMouseDown(TColourSwatch* Shape) {
    TPNDSettings* settings = Settings();
    // Without a colour dialog, without settings or during a fill, the click does nothing. A swatch
    // that matches no branch below changes no setting.
    if (!ColorDialog || !settings || mDesigner->IsUpdating()) return;
    ColorDialog->setCurrentColor(ToQColor(Shape->Colour()));
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted) return;
    const TColor colour = FromQColor(ColorDialog->currentColor());
    if (Shape == ShapeTextColour) {
        settings->SetTextColour(colour);
    } else if (Shape == ShapeBackColour) {
        settings->SetBackgroundColour(colour);
        // A chosen colour is the background from now on.
        settings->SetEnableBackgroundImage(false);
    } else if (Shape == ShapeHeaderTextColour) {
        settings->SetHeaderTextColour(colour);
    } else if (Shape == ShapeSelectedTextColour) {
        settings->SetSelectedTextColour(colour);
    } else if (Shape == ShapeSelectedTextBackgroundColour) {
        settings->SetSelectedTextBackgroundColour(colour);
    }
}

void TPNDSettingsPanel::btnFontClick() {
    TPNDSettings* settings = Settings();
    TTouchPanelFont* font = settings ? settings->GetFont() : nullptr;
    if (!font) return;
    // The program's one font dialog: the font chooser above the subsets.
    TfrmExtendedChars dialog(mDesigner);
    mExtendedChars = &dialog;
    struct TRelease {
        QPointer<TfrmExtendedChars>& Editor;
        ~TRelease() { Editor = nullptr; }
    } release{mExtendedChars};
    dialog.SetCharSubsets(font->GetCharSubsets());
    // The font dialog is a child of dialog, so it is deleted with it; its currentFont is read
    // below while dialog is still alive.
    auto* fontDialog = new QFontDialog(font->GetFont(), &dialog);
    fontDialog->setObjectName(QStringLiteral("FontDialog"));
    dialog.SetFontDialog(fontDialog);
    // The keypad's text colour is the font's colour in the dialog.
    dialog.SetFontColour(settings->GetTextColour());
    if (platform::RunModal(dialog) != QDialog::Accepted) return;
    // A chosen colour other than black becomes the text colour.
    if (const TColor colour = dialog.GetFontColour(); colour != 0) settings->SetTextColour(colour);
    // Both font changes are made inside one TUpdateScope on the font.
    TUpdateScope scope(font);
    font->SetFont(fontDialog->currentFont());
    font->SetCharSubsets(dialog.GetCharSubsets());
}

void TPNDSettingsPanel::cmbZoneChange() {
    TPNDSettings* settings = Settings();
    if (!settings || mDesigner->IsUpdating()) return;
    // Index 0 gives -1. Reselecting the current zone returns without writing.
    const int zone = cmbZone->currentIndex() - 1;
    const int previous = settings->GetDefaultZone();
    if (zone == previous) return;
    settings->SetDefaultZone(zone);
    // The defaults are set only on the step from no zone to a zone. If the previous value was
    // NoZone and index 6 is chosen, zone 5 is stored and the home page's empty keys are then
    // filled; changes between zones, or back to none, stop here.
    if (previous != TPNDSettings::NoZone) return;
    // The first zone chosen: the home page's empty keys get their usual commands.
    auto* home = qobject_cast<TPNDPage*>(mDesigner->Document()->GetHomePage());
    // A home page that is not a TPNDPage makes qobject_cast return null, and nothing is added.
    if (!home) return;
    static const struct {
        TPNDPage::TButton Button;
        TTavexCommand Command;
    } defaults[] = {{TPNDPage::Power, vxStandbyCmd},
                    {TPNDPage::VolUp, vxVolUpCmd},
                    {TPNDPage::VolDown, vxVolDownCmd},
                    {TPNDPage::Mute, vxMuteCmd}};
    for (const auto& d : defaults) {
        // A key that already has an action keeps it; each empty one gets a new command object from
        // the document, set to its default command.
        if (home->GetButtonAction(d.Button)) continue;
        TPNDTavexCommand* command = mDesigner->Document()->AddNewPNDTavexCommand(nullptr, false);
        command->SetTavexCommand(d.Command);
        home->SetButtonAction(d.Button, command);
    }
}

void TPNDSettingsPanel::optZoneTypeClick() {
    // Only optAmpZone is read; any other state stores PreampZone.
    if (TPNDSettings* settings = Settings(); settings && !mDesigner->IsUpdating())
        settings->SetDefaultZoneType(optAmpZone->isChecked() ? AmpZone : PreampZone);
}

void TPNDSettingsPanel::optBackgroundTypeClick() {
    if (TPNDSettings* settings = Settings(); settings && !mDesigner->IsUpdating())
        settings->SetEnableBackgroundImage(optBackgroundImage->isChecked());
}

void TPNDSettingsPanel::optEnableIRReceiverClick() {
    if (TPNDSettings* settings = Settings(); settings && !mDesigner->IsUpdating())
        settings->SetEnableIRReceiver(optEnableIRReceiver->isChecked());
}

void TPNDSettingsPanel::ImgBackgroundContextPopup(const QPoint& GlobalPos) {
    mDesigner->PopupEditOnBackground(GlobalPos);
}

bool TPNDSettingsPanel::ImgBackgroundDragOver(const QMimeData* Source) const {
    const auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    // The data has to be this program's drag object carrying a TTouchPanelImage; other MIME data
    // is refused.
    const auto* image = drag ? qobject_cast<const TTouchPanelImage*>(drag->ZDMObject()) : nullptr;
    if (!image) return false;
    // Only a picture that covers the whole display.
    TPND* pnd = mDesigner->Document();
    // Both sides have to reach the logical display size. For a 320x240 display, images of 320x240
    // and 640x480 are accepted and one of 300x240 is refused.
    return image->GetWidth() >= pnd->GetLogicalDisplayWidth() && image->GetHeight() >= pnd->GetLogicalDisplayHeight();
}

void TPNDSettingsPanel::ImgBackgroundDragDrop(const QMimeData* Source) {
    // The drop runs the same check again, so data that no longer qualifies changes nothing.
    if (!ImgBackgroundDragOver(Source)) return;
    auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    mDesigner->AssignBackgroundImage(qobject_cast<TTouchPanelImage*>(drag->ZDMObject()));
}

void TPNDSettingsPanel::txtDimSettingExit(QLineEdit* Edit) {
    TPNDSettings* settings = Settings();
    if (!settings || mDesigner->IsUpdating()) return;
    // The limits of the edit's setting: minimum, maximum, default.
    int first = 0;
    // The limit base index is 0 for brightness, 3 for dimmed brightness and 6 for dim time. Any
    // other edit returns without writing.
    TUpDown* upDown = UpDownBrightness;
    if (Edit == txtDimBrightness) {
        first = 3;
        upDown = UpDownDimBrightness;
    } else if (Edit == txtDimTime) {
        first = 6;
        upDown = UpDownDimTime;
    } else if (Edit != txtBrightness) {
        return;
    }
    bool ok = false;
    int value = QLocale().toInt(Edit->text().trimmed(), &ok);
    // Text that does not parse as a number takes the default, then everything is clamped into
    // minimum..maximum. Typing "abc" stores the default; typing a number above the maximum stores
    // the maximum.
    if (!ok) value = TKeypadSettings::GetDimLimits(first + 2);
    value = std::clamp(value, int(TKeypadSettings::GetDimLimits(first)), int(TKeypadSettings::GetDimLimits(first + 1)));
    // The value shown afterwards is the one the getter returns after the set, not the clamped
    // input.
    int stored = 0;
    if (first == 0) {
        settings->SetBrightness(value);
        stored = settings->GetBrightness();
    } else if (first == 3) {
        settings->SetDimBrightness(value);
        stored = settings->GetDimBrightness();
    } else {
        settings->SetDimTime(value);
        stored = settings->GetDimTime();
    }
    // The designer's update count is raised only around SetPosition, which rewrites the edit's
    // text, so nothing set off by that text writes back.
    TfrmPNDDesigner::TUpdating updating(mDesigner);
    upDown->SetPosition(stored);
}

void TPNDSettingsPanel::UpDownDimmingClick(TUpDown* UpDown) {
    if (mDesigner->IsUpdating()) return;
    // Focus goes to the edit and the value is committed at once, so a step is stored without
    // waiting for focus-out; a later focus-out commits the same text again.
    UpDown->Associate()->setFocus(Qt::OtherFocusReason);
    txtDimSettingExit(UpDown->Associate());
}

void TPNDSettingsPanel::txtPasswordExit() {
    TPNDSettings* settings = Settings();
    // Only what the user typed is a password; the placeholder is none.
    if (!settings || mDesigner->IsUpdating() || !mPasswordEdited) return;
    // The flag is cleared before hashing, so a focus-out after an Enter does not hash the same
    // text again.
    mPasswordEdited = false;
    settings->SetPasswordHash(TTouchPanelSettings::CreatePasswordHash(txtPassword->text()));
}

void TPNDSettingsPanel::cmbBusIDChange() {
    if (TPNDSettings* settings = Settings(); settings && !mDesigner->IsUpdating())
        settings->SetBusID(cmbBusID->currentIndex() + 1);
}

void TPNDSettingsPanel::cmbSerialDeviceChange() {
    if (TPNDSettings* settings = Settings(); settings && !mDesigner->IsUpdating())
        settings->SetSerialDevice(cmbSerialDevice->currentIndex());
}

void TPNDSettingsPanel::ctrlCommandNamesStringsChange() {
    if (!Settings() || mDesigner->IsUpdating()) return;
    TPND* pnd = mDesigner->Document();
    // Read every value first: the first change refills the table.
    QStringList values;
    // Only rows whose text differs from the document's current name are written below, so editing
    // one cell sets only that command's name.
    for (int row = 0; row < LabelledCommands().size(); ++row) values << ctrlCommandNames->item(row, 1)->text();
    for (int row = 0; row < LabelledCommands().size(); ++row) {
        const int command = LabelledCommands()[row];
        if (values[row] != pnd->GetTavexCommandName(command)) pnd->SetTavexCommandName(command, values[row]);
    }
}

bool TPNDSettingsPanel::eventFilter(QObject* Watched, QEvent* Event) {
    auto* edit = qobject_cast<QLineEdit*>(Watched);
    // The filter is installed on the three number edits and on the password edit; anything else
    // goes straight to the base class.
    if (!edit) return QWidget::eventFilter(Watched, Event);
    const auto leave = [&] {
        if (edit == txtPassword)
            platform::Guarded([this] { txtPasswordExit(); });
        else
            platform::Guarded([this, edit] { txtDimSettingExit(edit); });
    };
    // Focus-out commits and then passes the event on, so the edit still loses focus normally. Keys
    // other than Return and Enter pass through untouched.
    if (Event->type() == QEvent::FocusOut) {
        // For an edit other than txtPassword, txtDimSettingExit returns at once unless it is one
        // of its three edits.
        leave();
    } else if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter commits and goes no further.
            leave();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace zdm
