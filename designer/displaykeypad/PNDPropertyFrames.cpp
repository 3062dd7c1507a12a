// The display-keypad command frames: base frame with the icon box, zone,
// bus-command and page-item frames.
#include "designer/displaykeypad/PNDPropertyFrames.h"

#include "designer/mainwindow/MainForm.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PndModel.h"
#include "panelkit/TouchPanel.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zdm {

// The list is built once on first call and kept for the program's life. Each range adds every enum
// value from First to Last inclusive by integer value, so range(vxSrcMediaCmd, vxSrcMediaCmd) adds
// exactly one command. This order becomes the combo order in the bus-command frame.
const std::vector<TTavexCommand>& PNDBusCommands() {
    static const std::vector<TTavexCommand> commands = [] {
        std::vector<TTavexCommand> list;
        const auto range = [&](TTavexCommand First, TTavexCommand Last) {
            for (int c = First; c <= Last; ++c) list.push_back(TTavexCommand(c));
        };
        range(vxStandbyCmd, vxSrc8Cmd);
        range(vxSrcMediaCmd, vxSrcMediaCmd);
        range(vxOnCmd, vxOnSrc8Cmd);
        range(vxOnSrcMediaCmd, vxAlarmSleep);
        return list;
    }();
    return commands;
}

// A zero minimum width lets layouts shrink the label below its text; paintEvent then elides what
// overflows.
QSize TEllipsisLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void TEllipsisLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    // The text is elided at the right to the contents width, so a caption too wide for the frame
    // ends in an ellipsis instead of being cut off mid-glyph.
    p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

namespace {

// Finds a main-window action by object name. It returns null when there is no main form or no such
// action, and the menu then leaves that entry out.
QAction* MainAction(const char* Name) {
    TfrmMain* main = TfrmMain::frmMain;
    return main ? main->findChild<QAction*>(QString::fromLatin1(Name)) : nullptr;
}

// The icon box: paints through its frame and passes image drops to it.
class TIconPaintBox : public QWidget {
public:
    TIconPaintBox(TFramePNDBaseProperties* Frame, QWidget* Parent) : QWidget(Parent), mFrame(Frame) {
        setObjectName(QStringLiteral("PaintBoxPageItemIcon"));
        setAcceptDrops(true);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        mFrame->PaintIcon(p, rect());
    }
    void dragEnterEvent(QDragEnterEvent* Event) override { Accept(Event); }
    void dragMoveEvent(QDragMoveEvent* Event) override { Accept(Event); }
    void dropEvent(QDropEvent* Event) override {
        const QMimeData* source = Event->mimeData();
        platform::Guarded([&] { mFrame->PaintBoxPageItemIconDragDrop(source); });
        Event->acceptProposedAction();
    }

private:
    // Enter and move both use this check. A refusal, or an exception in the frame's check, leaves
    // accept false, so the box ignores the drag and shows the not-allowed cursor.
    void Accept(QDropEvent* Event) {
        bool accept = false;
        platform::Guarded([&] { accept = mFrame->PaintBoxPageItemIconDragOver(Event->mimeData()); });
        if (accept)
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    TFramePNDBaseProperties* mFrame;
};

} // namespace

// --- base frame ----------------------------------------------------------------------

TFramePNDBaseProperties::TFramePNDBaseProperties(QWidget* Parent) : QFrame(Parent) {
    setObjectName(QStringLiteral("FramePNDBaseProperties"));
    PanelPageItemIcon = new QFrame(this);
    PanelPageItemIcon->setObjectName(QStringLiteral("PanelPageItemIcon"));
    PanelPageItemIcon->setToolTip(QStringLiteral("Icon"));
    PanelPageItemIcon->setFrameShape(QFrame::StyledPanel);
    // Focus on the icon panel lets the Edit menu act on the icon.
    PanelPageItemIcon->setFocusPolicy(Qt::ClickFocus);
    PanelPageItemIcon->setMinimumSize(48, 48);
    auto* iconLayout = new QVBoxLayout(PanelPageItemIcon);
    iconLayout->setContentsMargins(2, 2, 2, 2);
    // The paint box draws through PaintIcon and forwards image drags to this frame, so each
    // derived frame only places PanelPageItemIcon in its grid.
    PaintBoxPageItemIcon = new TIconPaintBox(this, PanelPageItemIcon);
    iconLayout->addWidget(PaintBoxPageItemIcon);

    PopupMenuIcon = new QMenu(this);
    PopupMenuIcon->setObjectName(QStringLiteral("PopupMenuIcon"));
    for (const char* name : {"ActionEditCut", "ActionEditCopy", "ActionEditPaste"})
        if (QAction* a = MainAction(name)) PopupMenuIcon->addAction(a);
    PopupMenuIcon->addSeparator();
    if (QAction* a = MainAction("ActionEditDelete")) PopupMenuIcon->addAction(a);
    connect(PaintBoxPageItemIcon, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        PanelPageItemIcon->setFocus(Qt::MouseFocusReason);
        PopupMenuIcon->popup(PaintBoxPageItemIcon->mapToGlobal(Pos));
    });
}

void TFramePNDBaseProperties::Init(TTouchPanel* Keypad) {
    // Resets the update counter and drops the previous command and page item, so nothing from the
    // last keypad stays shown. Each derived Init calls this first.
    mUpdateCount = 0;
    mCommand = nullptr;
    mPageItem = nullptr;
    mKeypad = Keypad;
}

void TFramePNDBaseProperties::ShowProperties() {
    // Only repaints the icon; derived frames call this first and then fill their own controls.
    PaintBoxPageItemIcon->update();
}

void TFramePNDBaseProperties::SetPageItem(TPNDPageItem* PageItem) {
    mPageItem = PageItem;
    // Repaints at once, so the box shows the new item's icon or its placeholder text.
    PaintBoxPageItemIcon->update();
}

QPoint TFramePNDBaseProperties::IconOrigin(QSize Box, QSize Icon) {
    // Centres the icon and clamps at zero. A 32x32 icon in a 48x48 box starts at (8,8), while a
    // 64-wide icon in a 48-wide box starts at x 0 and runs past the right edge.
    return {std::max(0, (Box.width() - Icon.width()) / 2), std::max(0, (Box.height() - Icon.height()) / 2)};
}

void TFramePNDBaseProperties::PaintIcon(QPainter& Painter, const QRect& Box) const {
    // With no page item no icon can exist; the text below tells this case apart from an item that
    // simply has no icon.
    TTouchPanelImage* icon = mPageItem ? mPageItem->GetIcon() : nullptr;
    if (icon) {
        const QImage image = icon->Render();
        Painter.drawImage(Box.topLeft() + IconOrigin(Box.size(), image.size()), image);
        return;
    }
    Painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    Painter.drawText(Box, Qt::AlignCenter | Qt::TextWordWrap,
                     mPageItem ? QStringLiteral("No Icon") : QStringLiteral("Icon not available here"));
}

TTouchPanelImage* TFramePNDBaseProperties::LocalImage(TTouchPanelImage* Image) const {
    if (!Image || !mPageItem) return nullptr;
    // The page item supplies its local copy matching Image. A null Image or no page item gives
    // null, and callers then leave the icon unchanged.
    return mPageItem->GetLocalCopyAs(Image);
}

bool TFramePNDBaseProperties::PaintBoxPageItemIconDragOver(const QMimeData* Source) const {
    auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    // Accepts only a ZDM drag that carries a touch-panel image, and only while both a page item
    // and a command are set.
    return drag && qobject_cast<TTouchPanelImage*>(drag->ZDMObject()) && mPageItem && mCommand;
}

void TFramePNDBaseProperties::PaintBoxPageItemIconDragDrop(const QMimeData* Source) {
    auto* drag = qobject_cast<const TZDMDragObject*>(Source);
    if (!drag || !mPageItem) return;
    // A drag of a non-image gives a null cast, so LocalImage returns null and the icon stays as it
    // was.
    if (TTouchPanelImage* image = LocalImage(qobject_cast<TTouchPanelImage*>(drag->ZDMObject()))) {
        mPageItem->SetIcon(image);
        PaintBoxPageItemIcon->update();
    }
}

bool TFramePNDBaseProperties::CanProcessEditAction() {
    // Cut, copy and delete all need an existing icon on the page item.
    return mPageItem && mPageItem->GetIcon();
}

bool TFramePNDBaseProperties::CanProcessPasteAction() {
    return mPageItem && mCommand && qobject_cast<TTouchPanelImage*>(GetClipboardObject());
}

bool TFramePNDBaseProperties::ProcessDeleteAction() {
    if (!CanProcessEditAction()) return false;
    mPageItem->SetIcon(nullptr);
    return true;
}

bool TFramePNDBaseProperties::ProcessCutAction() {
    if (!CanProcessEditAction()) return false;
    // Copies before clearing, so the clipboard gets the icon that SetIcon then removes.
    mPageItem->GetIcon()->CopyToClipboard();
    mPageItem->SetIcon(nullptr);
    return true;
}

bool TFramePNDBaseProperties::ProcessCopyAction() {
    if (!CanProcessEditAction()) return false;
    mPageItem->GetIcon()->CopyToClipboard();
    return true;
}

bool TFramePNDBaseProperties::ProcessPasteAction() {
    if (!CanProcessPasteAction()) return false;
    // The page item's local copy of the clipboard image is set, not the clipboard object itself.
    if (TTouchPanelImage* image = LocalImage(qobject_cast<TTouchPanelImage*>(GetClipboardObject())))
        mPageItem->SetIcon(image);
    return true;
}

// --- zone frame ---------------------------------------------------------------------------

TFramePNDTavexZoneProperties::TFramePNDTavexZoneProperties(QWidget* Parent) : TFramePNDBaseProperties(Parent) {
    setObjectName(QStringLiteral("FramePNDTavexZoneProperties"));
    auto* grid = new QGridLayout(this);
    lblZone = new QLabel(QStringLiteral("Zone"), this);
    lblZone->setObjectName(QStringLiteral("lblZone"));
    cmbZone = new QComboBox(this);
    cmbZone->setObjectName(QStringLiteral("cmbZone"));
    cmbZone->setMaxVisibleItems(16);
    cmbZone->setToolTip(QStringLiteral("The zone to be controlled by the keypad. Used when zoned commands are used."));
    optAmpZone = new QRadioButton(QStringLiteral("Amp"), this);
    optAmpZone->setObjectName(QStringLiteral("optAmpZone"));
    optAmpZone->setToolTip(QStringLiteral("Selected zone applies to amplifiers"));
    optAmpZone->setEnabled(false);
    optPreampZone = new QRadioButton(QStringLiteral("Preamp"), this);
    optPreampZone->setObjectName(QStringLiteral("optPreampZone"));
    optPreampZone->setToolTip(QStringLiteral("Selected zone applies to preamplifiers"));
    optPreampZone->setProperty("Tag", 1);
    optPreampZone->setEnabled(false);
    grid->addWidget(lblZone, 0, 0);
    grid->addWidget(cmbZone, 0, 1);
    auto* types = new QHBoxLayout;
    types->addWidget(optAmpZone);
    types->addWidget(optPreampZone);
    types->addStretch();
    grid->addLayout(types, 1, 1);
    grid->addWidget(PanelPageItemIcon, 0, 2, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    connect(cmbZone, &QComboBox::activated, this, platform::Guard([this](int) { cmbZoneChange(); }));
    connect(optAmpZone, &QRadioButton::clicked, this, platform::Guard([this](bool) { optZoneTypeClick(); }));
    connect(optPreampZone, &QRadioButton::clicked, this, platform::Guard([this](bool) { optZoneTypeClick(); }));
}

void TFramePNDTavexZoneProperties::Init(TTouchPanel* Keypad) {
    TFramePNDBaseProperties::Init(Keypad);
    // Held for this scope while the combo is refilled; the change handlers return early while
    // IsUpdating is set.
    TUpdating updating(this);
    cmbZone->clear();
    // Zones 0 to MaxZone are added in order, so a combo index equals its zone number.
    // ShowProperties and cmbZoneChange both rely on that.
    for (int zone = 0; zone <= TPNDTavexZone::MaxZone; ++zone) cmbZone->addItem(QString::number(zone));
}

void TFramePNDTavexZoneProperties::ShowProperties() {
    TFramePNDBaseProperties::ShowProperties();
    auto* zone = qobject_cast<TPNDTavexZone*>(mCommand.data());
    // Other command classes leave the zone controls as they were.
    if (!zone) return;
    TUpdating updating(this);
    cmbZone->setCurrentIndex(zone->GetZone());
    // The amp/preamp choice is enabled only for zones 0 to 31. For example, zone 40 disables both
    // buttons but still shows the stored type.
    const bool typed = zone->GetZone() >= 0 && zone->GetZone() <= 31;
    optAmpZone->setEnabled(typed);
    optPreampZone->setEnabled(typed);
    // Any type other than AmpZone checks Preamp.
    if (zone->GetZoneType() == AmpZone)
        optAmpZone->setChecked(true);
    else
        optPreampZone->setChecked(true);
}

void TFramePNDTavexZoneProperties::cmbZoneChange() {
    if (IsUpdating()) return;
    // The index is written back as the zone number, by the index-equals-zone rule set up in Init.
    if (auto* zone = qobject_cast<TPNDTavexZone*>(mCommand.data())) zone->SetZone(cmbZone->currentIndex());
}

void TFramePNDTavexZoneProperties::optZoneTypeClick() {
    if (IsUpdating()) return;
    // With only two buttons, Amp unchecked is read as Preamp.
    if (auto* zone = qobject_cast<TPNDTavexZone*>(mCommand.data()))
        zone->SetZoneType(optAmpZone->isChecked() ? AmpZone : PreampZone);
}

// --- bus-command frame -----------------------------------------------------------------------

TFramePNDTavexCommandProperties::TFramePNDTavexCommandProperties(QWidget* Parent)
    : TFramePNDBaseProperties(Parent) {
    setObjectName(QStringLiteral("FramePNDTavexCommandProperties"));
    auto* grid = new QGridLayout(this);
    lblCommand = new QLabel(QStringLiteral("Command"), this);
    lblCommand->setObjectName(QStringLiteral("lblCommand"));
    cmbTavexCommand = new QComboBox(this);
    cmbTavexCommand->setObjectName(QStringLiteral("cmbTavexCommand"));
    cmbTavexCommand->setMaxVisibleItems(16);
    grid->addWidget(lblCommand, 0, 0);
    grid->addWidget(cmbTavexCommand, 0, 1);
    grid->addWidget(PanelPageItemIcon, 0, 2, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    connect(cmbTavexCommand, &QComboBox::activated, this, platform::Guard([this](int) { cmbTavexCommandChange(); }));
}

void TFramePNDTavexCommandProperties::Init(TTouchPanel* Keypad) {
    TFramePNDBaseProperties::Init(Keypad);
    TUpdating updating(this);
    cmbTavexCommand->clear();
    // Each command's integer is stored as item data, so later lookups go by value rather than by
    // position.
    for (TTavexCommand command : PNDBusCommands()) cmbTavexCommand->addItem(TavexFunctionName(command), int(command));
}

void TFramePNDTavexCommandProperties::ShowProperties() {
    TFramePNDBaseProperties::ShowProperties();
    TUpdating updating(this);
    // The document's names: a source command may carry the user's label.
    if (auto* pnd = qobject_cast<TPND*>(mKeypad.data()))
        for (int i = 0; i < cmbTavexCommand->count(); ++i)
            cmbTavexCommand->setItemText(i, pnd->GetTavexCommandName(cmbTavexCommand->itemData(i).toInt()));
    auto* command = qobject_cast<TPNDTavexCommand*>(mCommand.data());
    // findData gives -1 for a command not in the list, and no command also gives -1; either way
    // the combo is left blank.
    cmbTavexCommand->setCurrentIndex(command ? cmbTavexCommand->findData(command->GetTavexCommand()) : -1);
}

void TFramePNDTavexCommandProperties::cmbTavexCommandChange() {
    // A blank combo (index -1) writes nothing.
    if (IsUpdating() || cmbTavexCommand->currentIndex() < 0) return;
    if (auto* command = qobject_cast<TPNDTavexCommand*>(mCommand.data()))
        command->SetTavexCommand(cmbTavexCommand->currentData().toInt());
}

// --- page-item frame -------------------------------------------------------------------------

TFramePNDPageItemProperties::TFramePNDPageItemProperties(QWidget* Parent) : TFramePNDBaseProperties(Parent) {
    setObjectName(QStringLiteral("FramePNDPageItemProperties"));
    auto* grid = new QGridLayout(this);
    lblPageItemInfo = new QLabel(this);
    lblPageItemInfo->setObjectName(QStringLiteral("lblPageItemInfo"));
    lblPageItemInfo->setWordWrap(true);
    lblCommandCategory = new TEllipsisLabel(this);
    lblCommandCategory->setObjectName(QStringLiteral("lblCommandCategory"));
    lblCommandName = new TEllipsisLabel(this);
    lblCommandName->setObjectName(QStringLiteral("lblCommandName"));
    QFont bold = lblCommandName->font();
    bold.setBold(true);
    lblCommandName->setFont(bold);
    grid->addWidget(lblPageItemInfo, 0, 0, 1, 2);
    grid->addWidget(lblCommandCategory, 1, 0);
    grid->addWidget(lblCommandName, 2, 0);
    grid->addWidget(PanelPageItemIcon, 1, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
}

void TFramePNDPageItemProperties::ShowProperties() {
    TFramePNDBaseProperties::ShowProperties();
    TUpdating updating(this);
    TTouchPanelStoredObject* command = mCommand.data();
    // With a command, the name and icon are shown; without one, only the info label is shown.
    if (command) {
        lblCommandName->setText(command->GetName());
        lblCommandName->setVisible(true);
        PanelPageItemIcon->setVisible(true);
        lblPageItemInfo->setVisible(false);
    } else {
        lblCommandName->setVisible(false);
        PanelPageItemIcon->setVisible(false);
        lblPageItemInfo->setVisible(true);
    }
    if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(command))
        lblCommandCategory->setText(wrapper->GetCategory().replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    else
        lblCommandCategory->clear();
}

} // namespace zdm
