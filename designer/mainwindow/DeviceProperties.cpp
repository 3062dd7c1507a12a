/*
 * Edits one touch-panel device's router connection and its list of command wrappers. A frame shows
 * the port type, either a router port or a URL with an IP port, and an icon list of wrappers; a
 * list subclass passes its drag and drop to the frame, and a floating tool window hosts the frame
 * and is tracked per owner in a file-level registry. UpdateProperties copies the device into the
 * controls with mUpdating set, so the change handlers ignore that traffic. The handlers write the
 * device with mLocalUpdate set and inside a TUpdateScope, so an UpdateProperties reached during
 * the change returns at once. SetDevice must come first; every handler does nothing without a
 * device.
 */
#include "designer/mainwindow/DeviceProperties.h"

#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/MainForm.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "model/widgets/CaptionedDock.h"
#include "model/widgets/MenuBarKeys.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelApplet.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QScopedValueRollback>
#include <QDockWidget>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace zdm {

namespace {

// Used both for the painted frame header and for the tool window's title.
const QString CaptionPrefix = QStringLiteral("Device Properties - ");

// The registry of open tool windows (they leave their owner's children once docked).
QList<QPointer<TfrmDevicesToolWindow>>& ToolWindows() {
    // A function-local static that holds guarded pointers, so a destroyed window reads as null;
    // the window destructor purges such entries.
    static QList<QPointer<TfrmDevicesToolWindow>> windows;
    return windows;
}

const TZDMDragObject* DragObjectOf(const QMimeData* Source) {
    return qobject_cast<const TZDMDragObject*>(Source);
}

// Whether a wrapped command fits a port type (IP only on Ethernet, IR and RS-232 only on the router's ports).
bool FitsPortType(const TCommandObject* Command, int PortType) {
    // A null command fits any type, and any port type other than the two known ones accepts
    // anything. Example: an IP command on the serial type gives false, and an RS-232 command on
    // Ethernet also gives false.
    if (!Command) return true;
    const bool ip = qobject_cast<const TIPCommand*>(Command) != nullptr;
    if (PortType == TTouchPanelDevice::RouterPortType_Serial) return !ip;
    if (PortType == TTouchPanelDevice::RouterPortType_Ethernet) return ip;
    return true;
}

// A decimal number of Text (no sign, no blanks, nothing after it); nullopt otherwise.
std::optional<qlonglong> DecimalOf(const QString& Text) {
    // At most 18 digits keeps toLongLong clear of overflow, since the qlonglong maximum has 19
    // digits; only ASCII 0 to 9 pass, so signs, spaces and other scripts' digits are refused.
    if (Text.isEmpty() || Text.size() > 18) return std::nullopt;
    for (QChar c : Text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    return Text.toLongLong();
}

} // namespace

// --- command list

TDeviceCommandList::TDeviceCommandList(TFrameDeviceProperties* Frame, QWidget* Parent)
    : QListWidget(Parent), mFrame(Frame) {
    // A wrapping, top-to-bottom icon list kept sorted by text; F2 or a click on the selected item
    // starts renaming it.
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setIconSize(QSize(16, 16));
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
}

// The frame builds the drag data from the selected wrapper; no data means nothing is selected, and
// no drag starts. mDragging is true only while exec runs, and copy is the default action.
void TDeviceCommandList::startDrag(Qt::DropActions Actions) {
    QMimeData* data = nullptr;
    platform::Guarded([&] { data = mFrame->lstCommandsStartDrag(); });
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (QListWidgetItem* current = currentItem()) drag->setPixmap(current->icon().pixmap(iconSize()));
    mDragging = true;
    drag->exec(Actions, Qt::CopyAction);
    mDragging = false;
}

// Entering and moving share the frame's single rule, so the cursor shows the same answer over the
// whole list.
void TDeviceCommandList::dragEnterEvent(QDragEnterEvent* Event) {
    bool accept = false;
    platform::Guarded([&] { accept = mFrame->lstCommandsDragOver(Event->mimeData()); });
    Event->setAccepted(accept);
    if (accept) Event->acceptProposedAction();
}

void TDeviceCommandList::dragMoveEvent(QDragMoveEvent* Event) {
    bool accept = false;
    platform::Guarded([&] { accept = mFrame->lstCommandsDragOver(Event->mimeData()); });
    Event->setAccepted(accept);
    if (accept) Event->acceptProposedAction();
}

// The rule is checked again at the drop, because the device or its port type may have changed
// since the drag entered.
void TDeviceCommandList::dropEvent(QDropEvent* Event) {
    platform::Guarded([&] {
        if (!mFrame->lstCommandsDragOver(Event->mimeData())) return;
        Event->acceptProposedAction();
        mFrame->lstCommandsDragDrop(Event->mimeData());
    });
}

// --- frame

TFrameDeviceProperties::TFrameDeviceProperties(QWidget* Parent) : QFrame(Parent) {
    setObjectName(QStringLiteral("FrameDeviceProperties"));
    resize(243, 334);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    PaintBoxHeader = new QWidget(this);
    PaintBoxHeader->setObjectName(QStringLiteral("PaintBoxHeader"));
    // The header has a fixed height and is drawn in this frame's event filter rather than by the
    // widget itself.
    PaintBoxHeader->setFixedHeight(20);
    PaintBoxHeader->installEventFilter(this);
    layout->addWidget(PaintBoxHeader);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(4, 0, 4, 0);
    lblPortType = new QLabel(QStringLiteral("Port type"), this);
    cmbPortType = new QComboBox(this);
    cmbPortType->setObjectName(QStringLiteral("cmbPortType"));
    cmbPortType->addItems({QStringLiteral("RS-232 / IR"), QStringLiteral("Ethernet")});
    lblPort = new QLabel(QStringLiteral("Router Port"), this);
    lblPort->setObjectName(QStringLiteral("lblPort"));
    txtRouterPort = new QSpinBox(this);
    txtRouterPort->setObjectName(QStringLiteral("txtRouterPort"));
    // The same 1 to 255 range that RouterPortFromText clamps to.
    txtRouterPort->setRange(1, 255);
    txtRouterPort->setValue(1);
    txtRouterPort->setToolTip(QStringLiteral("RS232 or IR port connected to the controlled device."));
    txtURL = new QLineEdit(this);
    txtURL->setObjectName(QStringLiteral("txtURL"));
    txtURL->setToolTip(QStringLiteral("Name or IP address."));
    txtIPPort = new QLineEdit(this);
    txtIPPort->setObjectName(QStringLiteral("txtIPPort"));
    txtIPPort->setToolTip(QStringLiteral("TCP / UDP port."));
    txtIPPort->setMaximumWidth(60);
    auto* portRow = new QHBoxLayout;
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->addWidget(txtRouterPort);
    portRow->addWidget(txtURL, 1);
    portRow->addWidget(txtIPPort);
    grid->addWidget(lblPortType, 0, 0);
    grid->addWidget(cmbPortType, 0, 1);
    grid->addWidget(lblPort, 1, 0);
    grid->addLayout(portRow, 1, 1);
    layout->addLayout(grid);

    lblCommands = new QLabel(QStringLiteral("Commands"), this);
    lblCommands->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(lblCommands);
    lstCommands = new TDeviceCommandList(this, this);
    lstCommands->setObjectName(QStringLiteral("lstCommands"));
    lstCommands->setToolTip(QStringLiteral("List of commands sent only to the device."));
    layout->addWidget(lstCommands, 1);

    btnShowSeparateWindow = new QPushButton(QStringLiteral("Separate Window"), this);
    btnShowSeparateWindow->setObjectName(QStringLiteral("btnShowSeparateWindow"));
    btnShowSeparateWindow->setToolTip(QStringLiteral("Shows the device in a separate window"));
    // Created hidden; nothing in the frame shows it.
    btnShowSeparateWindow->hide();
    layout->addWidget(btnShowSeparateWindow);

    // The main window's edit actions as the list's context menu.
    if (TfrmMain* main = TfrmMain::frmMain) {
        // The main window's own Cut, Copy, Paste, Rename and Delete actions serve as the context
        // menu; names it lacks are skipped, and without a main window the list has the default
        // menu.
        lstCommands->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const char* name : {"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditRename", "ActionEditDelete"})
            if (auto* action = main->findChild<QAction*>(QString::fromLatin1(name))) lstCommands->addAction(action);
    }

    // The combo's index is used directly as the port type, so this sets the field visibility for
    // the first item before any device is loaded.
    UpdatePortControls();
    connect(cmbPortType, &QComboBox::activated, this, platform::Guard(this, &TFrameDeviceProperties::cmbPortTypeClick));
    // The spin box's inner line edit reports every keystroke, so the device follows the text as it
    // is typed, not only when the spin box accepts a value.
    connect(txtRouterPort->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            platform::Guard(this, &TFrameDeviceProperties::txtRouterPortChange));
    connect(txtRouterPort, &QSpinBox::editingFinished, this,
            platform::Guard(this, &TFrameDeviceProperties::txtRouterPortExit));
    connect(txtURL, &QLineEdit::textChanged, this, platform::Guard(this, &TFrameDeviceProperties::txtURLChange));
    connect(txtIPPort, &QLineEdit::textChanged, this, platform::Guard(this, &TFrameDeviceProperties::txtIPPortChange));
    connect(txtIPPort, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TFrameDeviceProperties::txtIPPortExit));
    connect(lstCommands, &QListWidget::itemChanged, this,
            platform::Guard(this, &TFrameDeviceProperties::lstCommandsEdited));
    // The main window calls them before any of its actions runs.
    SetExitHandler(txtRouterPort, [this] { txtRouterPortExit(); });
    SetExitHandler(txtIPPort, [this] { txtIPPortExit(); });
}

// The designer passed in is not used.
void TFrameDeviceProperties::Init(IKeypadDesigner* KeypadDesigner) {
    (void)KeypadDesigner;
}

TTouchPanelDevice* TFrameDeviceProperties::GetDevice() const {
    return mDevice.data();
}

void TFrameDeviceProperties::Done() {
    mDevice = nullptr;
}

// Clearing drops every item of the previous device, so UpdateProperties builds the list afresh
// from the new device's wrappers.
void TFrameDeviceProperties::SetDevice(TTouchPanelDevice* Device) {
    mDevice = Device;
    {
        const QScopedValueRollback updating(mUpdating, true);
        lstCommands->clear();
    }
    UpdateProperties();
}

// Trimmed decimal text clamped to 1..255, with anything else stored as 1. Example: " 7 " gives 7,
// "300" gives 255, "0" gives 1 and "abc" gives 1.
uint8_t TFrameDeviceProperties::RouterPortFromText(const QString& Text) {
    const std::optional<qlonglong> value = DecimalOf(Text.trimmed());
    if (!value) return 1;
    return uint8_t(std::clamp<qlonglong>(*value, 1, 255));
}

// Anything that is not a plain decimal gives 0; "70000" is clamped to 65535.
uint16_t TFrameDeviceProperties::IPPortFromText(const QString& Text) {
    const std::optional<qlonglong> value = DecimalOf(Text.trimmed());
    if (!value) return 0;
    return uint16_t(std::clamp<qlonglong>(*value, 0, 65535));
}

// -1 for any other command type, for which CommandIcon returns an empty icon.
int TFrameDeviceProperties::CommandImageIndex(const TCommandObject* Command) {
    if (qobject_cast<const TIRStream*>(Command)) return ImageIR;
    if (qobject_cast<const TRS232Command*>(Command)) return ImageRS232;
    if (qobject_cast<const TIPCommand*>(Command)) return ImageIP;
    return -1;
}

// Models go on either known port type; a command only goes on the type that carries it; any other
// port type accepts nothing.
bool TFrameDeviceProperties::AcceptsObject(const TZDMObject* Object, int PortType) {
    if (qobject_cast<const TModel*>(Object))
        return PortType == TTouchPanelDevice::RouterPortType_Serial ||
               PortType == TTouchPanelDevice::RouterPortType_Ethernet;
    if (PortType == TTouchPanelDevice::RouterPortType_Serial)
        return qobject_cast<const TIRStream*>(Object) || qobject_cast<const TRS232Command*>(Object);
    if (PortType == TTouchPanelDevice::RouterPortType_Ethernet) return qobject_cast<const TIPCommand*>(Object);
    return false;
}

// Empty when there is no main window or when the index is not one of the three command images.
QIcon TFrameDeviceProperties::CommandIcon(int ImageIndex) const {
    TfrmMain* main = TfrmMain::frmMain;
    if (!main) return {};
    switch (ImageIndex) {
    case ImageIR: return main->ControlImage(zdm::ImageIRStream);
    case ImageRS232: return main->ControlImage(zdm::ImageRS232Command);
    case ImageIP: return main->ControlImage(zdm::ImageIPCommand);
    default: return {};
    }
}

// The wrapper's name and category on two lines; empty for an item that carries no wrapper.
QString TFrameDeviceProperties::lstCommandsTooltip(const QListWidgetItem* Item) const {
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(GetZDMObjectFromListItem(Item));
    if (!wrapper) return {};
    return wrapper->GetName() + QStringLiteral("\r\n") + wrapper->GetCategory();
}

// Returns at once while a handler of this frame is changing the device, so the field being typed
// into is not rewritten under the cursor.
void TFrameDeviceProperties::UpdateProperties() {
    if (mLocalUpdate) return;
    const QScopedValueRollback updating(mUpdating, true);
    lstCommands->setUpdatesEnabled(false);
    TTouchPanelDevice* device = mDevice.data();
    if (device) {
        // A port type above 1 leaves the combo with no selection (index -1), and
        // UpdatePortControls then keeps the fields as they were.
        cmbPortType->setCurrentIndex(device->GetRouterPortType() <= 1 ? int(device->GetRouterPortType()) : -1);
        txtRouterPort->setValue(std::max<int>(1, device->GetRouterPort()));
        txtURL->setText(device->GetURL());
        txtIPPort->setText(QString::number(device->GetIPPort()));
        UpdatePortControls();
        PaintBoxHeader->update();
    }
    // The items of the device's wrappers stay; new wrappers get an item, the others' items go.
    QList<QListWidgetItem*> present;
    for (int i = 0; i < lstCommands->count(); ++i) present << lstCommands->item(i);
    QSet<QListWidgetItem*> kept;
    if (device) {
        for (int i = 0; i < device->GetCommandCount(); ++i) {
            TTouchPanelCommandWrapper* wrapper = device->GetCommand(i);
            if (!wrapper) continue;
            QListWidgetItem* item = FindItem(wrapper);
            if (item) {
                if (item->text() != wrapper->GetName()) item->setText(wrapper->GetName());
            } else {
                item = new QListWidgetItem(wrapper->GetName());
                SetListItemZDMObject(item, wrapper);
                const int image = CommandImageIndex(wrapper->GetCommand());
                item->setData(ImageIndexRole, image);
                item->setIcon(CommandIcon(image));
                item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
                lstCommands->addItem(item);
            }
            item->setToolTip(lstCommandsTooltip(item));
            kept.insert(item);
        }
    }
    // Items whose wrappers are no longer in the device are taken out and deleted.
    for (QListWidgetItem* item : present)
        if (!kept.contains(item)) delete lstCommands->takeItem(lstCommands->row(item));
    lstCommands->sortItems();
    const QFontMetrics metrics(lstCommands->font());
    int widest = 0;
    for (int i = 0; i < lstCommands->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(lstCommands->item(i)->text()));
    // Each grid cell is the widest text plus two icon widths across, and the taller of font and
    // icon plus 4 down. Example: 16-pixel icons and an 80-pixel widest name give 112-pixel-wide
    // cells.
    lstCommands->setGridSize(
        QSize(2 * lstCommands->iconSize().width() + widest, std::max(metrics.height(), lstCommands->iconSize().height()) + 4));
    lstCommands->setUpdatesEnabled(true);
}

// Any index other than the two port types leaves the visibility and label unchanged.
void TFrameDeviceProperties::UpdatePortControls() {
    const int type = cmbPortType->currentIndex();
    if (type == TTouchPanelDevice::RouterPortType_Serial) {
        txtRouterPort->setVisible(true);
        txtURL->setVisible(false);
        txtIPPort->setVisible(false);
        lblPort->setText(QStringLiteral("Router Port"));
    } else if (type == TTouchPanelDevice::RouterPortType_Ethernet) {
        txtRouterPort->setVisible(false);
        txtURL->setVisible(true);
        txtIPPort->setVisible(true);
        lblPort->setText(QStringLiteral("URL/Port"));
    }
}

// The change is refused while any wrapped command does not fit the new type; after the warning,
// UpdateProperties puts the combo back to the device's stored type.
void TFrameDeviceProperties::cmbPortTypeClick(int Index) {
    TTouchPanelDevice* device = mDevice.data();
    if (mUpdating || !device) return;
    const int newType = Index;
    for (int i = 0; i < device->GetCommandCount(); ++i) {
        TTouchPanelCommandWrapper* wrapper = device->GetCommand(i);
        if (wrapper && !FitsPortType(wrapper->GetCommand(), newType)) {
            platform::ShowMessageBox(QStringLiteral("Please remove incompatible commands before changing port type."),
                                     QStringLiteral("Port type selection"), platform::MsgIcon::Warning,
                                     platform::MB_OK);
            UpdateProperties();
            return;
        }
    }
    {
        // The device is changed with mLocalUpdate set, so an UpdateProperties reached during the
        // change returns at once; the full refresh follows afterwards.
        const QScopedValueRollback local(mLocalUpdate, true);
        TUpdateScope scope(device);
        device->SetRouterPortType(uint8_t(newType));
        UpdatePortControls();
        // Switching to Ethernet with no IP port stored takes the default port of the panel's
        // applets that are bound to this device.
        if (device->GetRouterPortType() == TTouchPanelDevice::RouterPortType_Ethernet && device->GetIPPort() == 0) {
            TTouchPanel* panel = device->GetTouchPanel();
            for (int i = 0; panel && i < panel->GetAppletCount(); ++i) {
                TTouchPanelApplet* applet = panel->GetApplet(i);
                if (!applet || applet->GetDevice().Get() != device) continue;
                const uint16_t port = applet->GetDefaultIPPort();
                // The first bound applet with no known default warns and stops the search, leaving
                // the port unchanged.
                if (port == 0) {
                    platform::ShowMessageBox(QStringLiteral("No default TCP/UDP port for ") + applet->GetName() +
                                                 QStringLiteral(" is known. Connection by Ethernet is improbable."),
                                             QStringLiteral("TCP/UDP Port unknown"), platform::MsgIcon::Warning,
                                             platform::MB_OK);
                    break;
                }
                // A later applet with a different default warns and stops, and the first applet's
                // port stays. Example: defaults 23 and 23 store 23; defaults 23 and 80 keep 23 and
                // show the conflict.
                if (device->GetIPPort() != 0 && device->GetIPPort() != port) {
                    platform::ShowMessageBox(QStringLiteral("Conflicting default TCP/UDP ports used by assigned applets"),
                                             QStringLiteral("TCP/UDP Port conflict"), platform::MsgIcon::Warning,
                                             platform::MB_OK);
                    break;
                }
                device->SetIPPort(port);
            }
        }
    }
    // The port an applet gave shows in its field.
    UpdateProperties();
}

// Stores on every keystroke; text that is not a number is stored as 1 while typing and shown as
// such on exit.
void TFrameDeviceProperties::txtRouterPortChange() {
    TTouchPanelDevice* device = mDevice.data();
    if (mUpdating || !device) return;
    const QScopedValueRollback local(mLocalUpdate, true);
    TUpdateScope scope(device);
    device->SetRouterPort(RouterPortFromText(txtRouterPort->findChild<QLineEdit*>()->text()));
}

// On leaving the field, it shows the stored value; mUpdating keeps the resulting text change from
// being written back.
void TFrameDeviceProperties::txtRouterPortExit() {
    TTouchPanelDevice* device = mDevice.data();
    if (mUpdating || !device) return;
    const QScopedValueRollback updating(mUpdating, true);
    txtRouterPort->setValue(device->GetRouterPort());
    // The field shows what was stored, also when the text was the spin box's own value.
    txtRouterPort->findChild<QLineEdit*>()->setText(QString::number(device->GetRouterPort()));
}

// The URL text is stored as it is, on every keystroke.
void TFrameDeviceProperties::txtURLChange() {
    TTouchPanelDevice* device = mDevice.data();
    if (mUpdating || !device) return;
    const QScopedValueRollback local(mLocalUpdate, true);
    TUpdateScope scope(device);
    device->SetURL(txtURL->text());
}

// Stores on every keystroke; invalid text is stored as 0.
void TFrameDeviceProperties::txtIPPortChange() {
    TTouchPanelDevice* device = mDevice.data();
    if (mUpdating || !device) return;
    const QScopedValueRollback local(mLocalUpdate, true);
    TUpdateScope scope(device);
    device->SetIPPort(IPPortFromText(txtIPPort->text()));
}

// After showing the stored port, it gives a single notice if any IP command carries its own
// nonzero port that differs from the device's; further conflicts add no more messages.
void TFrameDeviceProperties::txtIPPortExit() {
    TTouchPanelDevice* device = mDevice.data();
    if (mUpdating || !device) return;
    {
        const QScopedValueRollback updating(mUpdating, true);
        txtIPPort->setText(QString::number(device->GetIPPort()));
    }
    for (int i = 0; i < device->GetCommandCount(); ++i) {
        TTouchPanelCommandWrapper* wrapper = device->GetCommand(i);
        auto* command = wrapper ? qobject_cast<TIPCommand*>(wrapper->GetCommand()) : nullptr;
        if (command && command->GetPort() != 0 && command->GetPort() != device->GetIPPort()) {
            platform::ShowMessageBox(
                QStringLiteral("The device's port selection will override the port selections in the commands."),
                QStringLiteral("Port conflict"), platform::MsgIcon::Information, platform::MB_OK);
            return;
        }
    }
}

// Only IP commands with a nonzero port count. A device with no port adopts the command's port; a
// device whose port differs keeps it and shows a notice.
void TFrameDeviceProperties::CheckCommandPort(TCommandObject* Command) {
    TTouchPanelDevice* device = mDevice.data();
    auto* command = qobject_cast<TIPCommand*>(Command);
    if (!device || !command || command->GetPort() == 0) return;
    if (device->GetIPPort() != 0) {
        if (device->GetIPPort() != command->GetPort())
            platform::ShowMessageBox(QStringLiteral("The command's port selection will be overridden by the device's port."),
                                     QStringLiteral("Port conflict"), platform::MsgIcon::Information, platform::MB_OK);
    } else {
        device->SetIPPort(command->GetPort());
    }
}

// The list is single-selection, so the first selected item is the only one.
TTouchPanelCommandWrapper* TFrameDeviceProperties::GetSelectedCommand() const {
    const QList<QListWidgetItem*> selected = lstCommands->selectedItems();
    if (selected.isEmpty()) return nullptr;
    return qobject_cast<TTouchPanelCommandWrapper*>(GetZDMObjectFromListItem(selected.first()));
}

// A linear search that matches items to wrappers by pointer; null when the wrapper has no item
// yet.
QListWidgetItem* TFrameDeviceProperties::FindItem(const TTouchPanelCommandWrapper* Wrapper) const {
    for (int i = 0; i < lstCommands->count(); ++i)
        if (GetZDMObjectFromListItem(lstCommands->item(i)) == Wrapper) return lstCommands->item(i);
    return nullptr;
}

// Drags that start in this list are refused, so moving an item within it does nothing; with no
// device nothing is accepted.
bool TFrameDeviceProperties::lstCommandsDragOver(const QMimeData* Source) {
    const TZDMDragObject* drag = DragObjectOf(Source);
    TTouchPanelDevice* device = mDevice.data();
    if (!drag || !device || drag->Control() == lstCommands) return false;
    return AcceptsObject(drag->ZDMObject(), device->GetRouterPortType());
}

// A dropped model is added through AddModel and yields no wrapper here, so the port check runs
// only for a single command added.
void TFrameDeviceProperties::lstCommandsDragDrop(const QMimeData* Source) {
    const TZDMDragObject* drag = DragObjectOf(Source);
    TTouchPanelDevice* device = mDevice.data();
    if (!drag || !device) return;
    TZDMObject* object = drag->ZDMObject();
    TTouchPanelCommandWrapper* wrapper = nullptr;
    {
        TUpdateScope scope(device);
        if (auto* model = qobject_cast<TModel*>(object))
            device->AddModel(model);
        else if (auto* command = qobject_cast<TCommandObject*>(object))
            wrapper = device->AddCommand(command);
        if (wrapper) CheckCommandPort(wrapper->GetCommand());
    }
    UpdateProperties();
}

// The drag carries the wrapper itself and the item being dragged, and always shows drag images;
// null when nothing is selected.
QMimeData* TFrameDeviceProperties::lstCommandsStartDrag() {
    TTouchPanelCommandWrapper* wrapper = GetSelectedCommand();
    if (!wrapper) return nullptr;
    auto* drag = new TZDMDragObject(lstCommands);
    drag->SetZDMObject(wrapper);
    drag->SetDraggedItem(lstCommands->currentItem());
    drag->SetAlwaysShowDragImages(true);
    return drag;
}

// An in-place rename. Unchanged text is ignored; otherwise the object is marked modified and
// renamed, and the item then shows the name as the object stored it.
void TFrameDeviceProperties::lstCommandsEdited(QListWidgetItem* Item) {
    if (mUpdating || !Item) return;
    TZDMObject* object = GetZDMObjectFromListItem(Item);
    if (!object) return;
    const QString name = Item->text();
    if (name == object->GetName()) return;
    object->SetModified(true);
    object->SetName(name);
    const QScopedValueRollback updating(mUpdating, true);
    Item->setText(object->GetName());
    Item->setToolTip(lstCommandsTooltip(Item));
}

// Cut, Copy and Delete need the work focus in the list and a selected wrapper.
bool TFrameDeviceProperties::CanProcessEditAction() {
    return HasWorkFocus(lstCommands) && GetSelectedCommand() != nullptr;
}

// Any model, command or wrapper on the clipboard is offered; the port type is not checked here.
bool TFrameDeviceProperties::CanProcessPasteAction() {
    TZDMObject* object = GetClipboardObject();
    return qobject_cast<TModel*>(object) || qobject_cast<TCommandObject*>(object) ||
           qobject_cast<TTouchPanelCommandWrapper*>(object);
}

// Refreshes first so the new wrapper has an item to select, scroll to and, when asked, open for
// renaming.
void TFrameDeviceProperties::AddWrapperResult(TTouchPanelCommandWrapper* Wrapper, bool EditCaption) {
    UpdateProperties();
    if (!Wrapper) return;
    if (QListWidgetItem* item = FindItem(Wrapper)) {
        lstCommands->setCurrentItem(item);
        lstCommands->scrollToItem(item);
        if (EditCaption) lstCommands->editItem(item);
    }
}

// A wrapper from this same device is added as a wrapper; one from another device contributes only
// its command. Renaming starts when a wrapper was created.
bool TFrameDeviceProperties::ProcessPasteAction() {
    TTouchPanelDevice* device = mDevice.data();
    if (!device || !CanProcessPasteAction()) return false;
    TZDMObject* object = GetClipboardObject();
    TTouchPanelCommandWrapper* wrapper = nullptr;
    {
        TUpdateScope scope(device);
        if (auto* model = qobject_cast<TModel*>(object)) {
            device->AddModel(model);
        } else if (auto* command = qobject_cast<TCommandObject*>(object)) {
            wrapper = device->AddCommand(command);
        } else if (auto* source = qobject_cast<TTouchPanelCommandWrapper*>(object)) {
            if (source->GetDevice().Get() == device)
                wrapper = device->AddCommand(source);
            else if (source->GetCommand())
                wrapper = device->AddCommand(source->GetCommand());
        }
        if (wrapper) CheckCommandPort(wrapper->GetCommand());
    }
    AddWrapperResult(wrapper, wrapper != nullptr);
    return false;
}

// References are counted on the wrapper's owning panel, or on the device's panel. An unused
// wrapper is deleted without asking; a used one lists its users and asks first.
bool TFrameDeviceProperties::ProcessDeleteAction() {
    if (!CanProcessEditAction()) return false;
    TTouchPanelCommandWrapper* wrapper = GetSelectedCommand();
    TTouchPanel* panel = qobject_cast<TTouchPanel*>(wrapper->Owner());
    if (!panel && mDevice) panel = mDevice->GetTouchPanel();
    TTreeList users(false);
    const int count = panel ? panel->GetReferenceCount(wrapper, &users) : 0;
    if (count == 0) {
        wrapper->Delete();
    } else {
        QString question = QStringLiteral("This item is used. ");
        if (users.Count() > 0)
            question += QStringLiteral("Usage:\r\n\r\n") + users.GetText() + QStringLiteral("\r\n\r\n");
        question += QStringLiteral("Are you sure you want to delete \"") + wrapper->GetName() + QStringLiteral("\"?");
        if (platform::ShowMessageBox(question, QStringLiteral("Delete"), platform::MsgIcon::Question,
                                     platform::MB_YESNO) == platform::MB_YES)
            wrapper->Delete();
    }
    UpdateProperties();
    return true;
}

// The wrapper is detached from the device before it goes to the clipboard, so the refresh drops
// its item.
bool TFrameDeviceProperties::ProcessCutAction() {
    if (!CanProcessEditAction()) return false;
    TTouchPanelCommandWrapper* wrapper = GetSelectedCommand();
    wrapper->SetDevice(TZDMRef<TTouchPanelDevice>());
    wrapper->CutToClipboard();
    UpdateProperties();
    return true;
}

bool TFrameDeviceProperties::ProcessCopyAction() {
    if (!CanProcessEditAction()) return false;
    GetSelectedCommand()->CopyToClipboard();
    return true;
}

// The paint event is consumed even without a device, so the header then stays blank.
bool TFrameDeviceProperties::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == PaintBoxHeader && Event->type() == QEvent::Paint) {
        platform::Guarded([&] {
            if (TTouchPanelDevice* device = mDevice.data())
                ThemedHeaderPaint(PaintBoxHeader, CaptionPrefix + device->GetName());
        });
        return true;
    }
    return QFrame::eventFilter(Watched, Event);
}

// --- tool window

TfrmDevicesToolWindow::TfrmDevicesToolWindow(QObject* Owner)
    : QWidget(qobject_cast<QWidget*>(Owner), Qt::Tool), mOwner(Owner) {
    setObjectName(QStringLiteral("frmDevicesToolWindow"));
    // Closing deletes the window, and its destructor takes it out of the registry.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(212, 252);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mDeviceProperties = new TFrameDeviceProperties(this);
    mDeviceProperties->setAutoFillBackground(false);
    // The frame's header is hidden here; the window title shows the device name instead.
    mDeviceProperties->PaintBoxHeader->hide();
    layout->addWidget(mDeviceProperties);
    ToolWindows().append(this);
}

// Also drops entries whose windows are already gone.
TfrmDevicesToolWindow::~TfrmDevicesToolWindow() {
    ToolWindows().removeAll(QPointer<TfrmDevicesToolWindow>(this));
    ToolWindows().removeAll(QPointer<TfrmDevicesToolWindow>());
}

void TfrmDevicesToolWindow::SetDevice(TTouchPanelDevice* Device) {
    mDeviceProperties->SetDevice(Device);
    UpdateCaption();
}

TTouchPanelDevice* TfrmDevicesToolWindow::GetDevice() const {
    return mDeviceProperties->GetDevice();
}

void TfrmDevicesToolWindow::UpdateProperties() {
    mDeviceProperties->UpdateProperties();
    UpdateCaption();
}

void TfrmDevicesToolWindow::UpdateCaption() {
    TTouchPanelDevice* device = GetDevice();
    setWindowTitle(CaptionPrefix + (device ? device->GetName() : QString()));
}

// Fills the window with a vertical gradient from a lighter button colour at the top to the button
// colour at the bottom; errors while painting are written to the debug output and not passed on.
void TfrmDevicesToolWindow::paintEvent(QPaintEvent* Event) {
    (void)Event;
    try {
        QPainter painter(this);
        const QColor face = palette().color(QPalette::Button);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, GetHighlightColor(face, 15));
        gradient.setColorAt(1, face);
        painter.fillRect(rect(), gradient);
    } catch (const std::exception& e) {
        platform::OutputDebugString(QString::fromUtf8(e.what()));
    } catch (...) {
        platform::OutputDebugString(QStringLiteral("Unknown error while painting the device window"));
    }
}

// Returns a copy, so callers can close windows while iterating; destroyed windows are skipped.
QList<TfrmDevicesToolWindow*> TfrmDevicesToolWindow::WindowsOf(const QObject* Owner) {
    QList<TfrmDevicesToolWindow*> result;
    for (const QPointer<TfrmDevicesToolWindow>& window : ToolWindows())
        if (window && window->mOwner.data() == Owner) result << window.data();
    return result;
}

// Reuses a window of the same owner that already shows this device, otherwise creates one; with a
// main window it is shown through its dock handling, otherwise as a raised floating window.
TfrmDevicesToolWindow* TfrmDevicesToolWindow::ShowDevice(QObject* Owner, TTouchPanelDevice* Device) {
    TfrmDevicesToolWindow* window = nullptr;
    for (TfrmDevicesToolWindow* open : WindowsOf(Owner))
        if (open->GetDevice() == Device) window = open;
    if (!window) {
        window = new TfrmDevicesToolWindow(Owner);
        window->SetDevice(Device);
    }
    if (TfrmMain* main = TfrmMain::frmMain) {
        main->ShowDockable(window);
    } else {
        window->show();
        window->raise();
    }
    return window;
}

// Closes every window of the owner whose device is null or no longer among its panel's devices;
// closing also deletes the window.
void TfrmDevicesToolWindow::CloseRemovedDevices(const QObject* Owner) {
    for (TfrmDevicesToolWindow* window : WindowsOf(Owner)) {
        TTouchPanelDevice* device = window->GetDevice();
        TTouchPanel* panel = device ? device->GetTouchPanel() : nullptr;
        bool present = false;
        for (int i = 0; panel && i < panel->GetDeviceCount(); ++i)
            if (panel->GetDevice(i) == device) present = true;
        if (!present) window->close();
    }
}

} // namespace zdm
