/*
 * Edits the colour-keypad Dorodav receiver applets. The receiverediting helpers build the
 * family/type, zone and named-value lists, and the frame wires them to the applet. ShowProperties
 * reads every control from the applet and from the settings object (the container extender if
 * there is one, else the applet) while mUpdating is raised. Each handler writes one value through
 * SetSetting or an applet setter. Handlers whose value changes what else is available (type, port
 * device, page-specific toggle, colour) call ShowProperties again afterwards. Station editing and
 * icon drawing are left to the stationediting helpers and TStationIconBox.
 */
#include "plugins/avr/DorodavReceiverAppProperties.h"

#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanel.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "plugins/avr/DorodavReceiverApplets.h"
#include "plugins/avr/StationIconBox.h"
#include "plugins/core/TunerPNDAppProperties.h"
#include "plugins/core/ValueListEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace receiverediting {

void FillReceiverType(QComboBox* Family, QComboBox* Type) {
    // Blocked so that rebuilding the type list sends no signals of its own.
    const QSignalBlocker quiet(Type);
    Type->clear();
    // With no family selected, the type list stays empty.
    if (Family->currentIndex() < 0) return;
    // Model names are matched against "<family>-" without regard to case. For family text "ABC",
    // the name "ABC-12" becomes item "12" with its type as data, and "ABCD-1" is skipped.
    const QString prefix = Family->currentText() + QLatin1Char('-');
    QList<std::pair<QString, int>> items;
    for (int t = 1; t < DorodavReceiverTypeCount; ++t) {
        const QString name = DorodavTableName(DorodavReceiverNames, t);
        if (name.startsWith(prefix, Qt::CaseInsensitive)) items.append({name.mid(prefix.size()), t});
    }
    // Stable sort by the shortened text, ignoring case; equal texts keep ascending type order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [text, type] : items) Type->addItem(text, type);
    // Adding to an empty combo box selects its first item, so the selection is cleared again. The
    // applet keeps its type until the user picks one.
    Type->setCurrentIndex(-1);
}

void ShowReceiverType(QComboBox* Family, QComboBox* Type, int ReceiverType) {
    // The family list is built only on the first call; later calls keep whatever family the user
    // has chosen.
    if (Family->count() == 0) {
        const QSignalBlocker quiet(Family);
        // Families run over the enum range DHC_family to TX_family, and each item carries its enum
        // value.
        for (int f = DHC_family; f <= TX_family; ++f) Family->addItem(DorodavTableName(DorodavReceiverFamilyNames, f), f);
        Family->setCurrentIndex(Family->findData(int(DTR_family)));
        FillReceiverType(Family, Type);
    }
    const QSignalBlocker quiet(Type);
    Type->setCurrentIndex(Type->findData(ReceiverType));
}

void ShowZones(QComboBox* Zones, uint8_t Available, int Zone) {
    const QSignalBlocker quiet(Zones);
    for (int z = 1; z <= DorodavReceiverZoneCount; ++z) {
        // Bit z of Available marks zone z; bit 0 is not read. Example: with Available 0b0110 and
        // three items held, zones 1 and 2 stay, and at z = 3 the clear bit trims the list back to
        // two items.
        if (Available & (1u << z)) {
            // An item is added only when the list is shorter than z, so items already shown are
            // kept and never duplicated.
            if (Zones->count() < z) Zones->addItem(QString::number(z));
        } else if (Zones->count() >= z) {
            // Zones are nested: an unavailable zone ends the list.
            while (Zones->count() >= z) Zones->removeItem(Zones->count() - 1);
        }
    }
    // Matched by text, because the items carry no data; a zone that is not listed leaves no
    // selection.
    Zones->setCurrentIndex(Zones->findText(QString::number(Zone)));
}

void ShowNamed(QComboBox* Box, const QStringList& Names, int Value) {
    const QSignalBlocker quiet(Box);
    // Filled only when empty, so a later call with other Names changes only the selection.
    if (Box->count() == 0)
        for (int i = 0; i < Names.size(); ++i) Box->addItem(Names[i], i);
    Box->setCurrentIndex(Box->findData(Value));
}

int SelectedData(const QComboBox* Box) {
    // Checks the index first, because currentData is invalid without a selection.
    return Box->currentIndex() < 0 ? -1 : Box->currentData().toInt();
}

} // namespace receiverediting

namespace {

// Turns a table of Latin-1 C strings into display names in table order, so an item's index is its
// table index.
QStringList NamesOf(const auto& Table) {
    QStringList names;
    for (const char* name : Table) names << QString::fromLatin1(name);
    return names;
}

void ShowColour(QFrame* Shape, TColor Colour) {
    // TColor is read as packed bytes: red lowest, then green, then blue. For example, 0x0000FF
    // gives "#ff0000".
    Shape->setStyleSheet(QStringLiteral("background-color: %1;")
                             .arg(QColor(Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF).name()));
    // The raw value is also kept on the widget as its "colour" property, next to the stylesheet.
    Shape->setProperty("colour", Colour);
}

} // namespace

using namespace receiverediting;

TFrameDorodavReceiverAppProperties::TFrameDorodavReceiverAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameDorodavReceiverAppProperties"));
    GroupBoxProperties->setTitle(QStringLiteral("Properties (Dorodav Receiver)"));
    // Sets the object name of a child widget and, when one is given, its tool tip.
    const auto named = [](QWidget* w, const char* name, const char* hint = nullptr) {
        w->setObjectName(QString::fromLatin1(name));
        if (hint) w->setToolTip(QString::fromLatin1(hint));
    };
    QWidget* box = GroupBoxProperties;
    Label30 = new QLabel(QStringLiteral("Receiver type"), box);
    named(Label30, "Label30");
    cmbReceiverFamily = new QComboBox(box);
    named(cmbReceiverFamily, "cmbReceiverFamily", "Receiver family selection");
    cmbReceiverFamily->setMaxVisibleItems(16);
    Label40 = new QLabel(QStringLiteral("-"), box);
    named(Label40, "Label40");
    cmbReceiverType = new QComboBox(box);
    named(cmbReceiverType, "cmbReceiverType", "Receiver type selection");
    cmbReceiverType->setMaxVisibleItems(16);
    lblZone = new QLabel(QStringLiteral("Zone"), box);
    named(lblZone, "lblZone");
    cmbZone = new QComboBox(box);
    named(cmbZone, "cmbZone", "Zone to control (main zone is zone 1)");
    PageControl = new QTabWidget(box);
    named(PageControl, "PageControl");
    // Created without a parent; the addTab calls below make the tab widget their parent.
    tabSettings = new QWidget;
    named(tabSettings, "tabSettings");
    tabStations = new QWidget;
    named(tabStations, "tabStations");
    PageControl->addTab(tabSettings, QStringLiteral("Settings"));
    PageControl->addTab(tabStations, QStringLiteral("Stations"));

    lblUniversalPort = new QLabel(QStringLiteral("Universal port"), tabSettings);
    named(lblUniversalPort, "lblUniversalPort");
    cmbPortDevice = new QComboBox(tabSettings);
    named(cmbPortDevice, "cmbPortDevice", "Type of device connected to the universal port");
    optShowSource = new QCheckBox(QStringLiteral("Show source"), tabSettings);
    named(optShowSource, "optShowSource", "Show the selected source name in the applet.");
    optShowProgressbar = new QCheckBox(QStringLiteral("show"), tabSettings);
    named(optShowProgressbar, "optShowProgressbar", "Show progressbar when track playback information is available.");
    lblProgress = new QLabel(QStringLiteral("Progressbar colour"), tabSettings);
    named(lblProgress, "lblProgress");
    ShapeProgressbarColour = new QFrame(tabSettings);
    named(ShapeProgressbarColour, "ShapeProgressbarColour",
          "Click to select the colour of the progressbar text. Also used for the selected text in playlists.");
    ShapeProgressbarColour->setFrameShape(QFrame::Box);
    ShapeProgressbarColour->setMinimumSize(24, 16);
    // A QFrame has no click signal, so presses on the swatch are caught in eventFilter.
    ShapeProgressbarColour->installEventFilter(this);
    optShowPlaylists = new QCheckBox(QStringLiteral("Show playlists"), tabSettings);
    named(optShowPlaylists, "optShowPlaylists",
          "Show playlists. Only available for selected sources and recent receiver types. The applet must be large "
          "enough for displaying 10 lines of text.");
    lbliPodMode = new QLabel(QStringLiteral("iPod Mode"), tabSettings);
    named(lbliPodMode, "lbliPodMode");
    cmbiPodMode = new QComboBox(tabSettings);
    named(cmbiPodMode, "cmbiPodMode", "Selects the iPod mode. Extended mode is required for showing playlists.");
    optEnableContainerSettings = new QCheckBox(QStringLiteral("Enable page specific settings"), tabSettings);
    named(optEnableContainerSettings, "optEnableContainerSettings",
          "When unchecked, the settings in this tab apply wherever the applet is used (default). When checked, the "
          "settings apply only to the applet container on the current page.");
    auto* settings = new QGridLayout(tabSettings);
    settings->addWidget(lblUniversalPort, 0, 0);
    settings->addWidget(cmbPortDevice, 0, 1, 1, 2);
    settings->addWidget(optShowSource, 1, 0, 1, 3);
    settings->addWidget(lblProgress, 2, 0);
    settings->addWidget(ShapeProgressbarColour, 2, 1);
    settings->addWidget(optShowProgressbar, 2, 2);
    settings->addWidget(optShowPlaylists, 3, 0, 1, 3);
    settings->addWidget(lbliPodMode, 4, 0);
    settings->addWidget(cmbiPodMode, 4, 1, 1, 2);
    settings->addWidget(optEnableContainerSettings, 5, 0, 1, 3);
    // An empty stretching row keeps the settings packed at the top of the tab.
    settings->setRowStretch(6, 1);

    lblIcon = new QLabel(QStringLiteral("Icon"), tabStations);
    named(lblIcon, "lblIcon");
    StationListEditor = stationediting::MakeStationListEditor(tabStations);
    PanelStationIcon = new QFrame(tabStations);
    named(PanelStationIcon, "PanelStationIcon", "Icon of the station selected in the stations list");
    PanelStationIcon->setFrameShape(QFrame::StyledPanel);
    PanelStationIcon->setMinimumSize(80, 80);
    // The icon box is handed the station editor, and the SelectCell connection below repaints it
    // when the selected cell changes.
    PaintBoxStationIcon = new TStationIconBox(StationListEditor, PanelStationIcon);
    PaintBoxStationIcon->setToolTip(PanelStationIcon->toolTip());
    auto* iconLayout = new QVBoxLayout(PanelStationIcon);
    iconLayout->setContentsMargins(1, 1, 1, 1);
    iconLayout->addWidget(PaintBoxStationIcon);
    auto* stations = new QGridLayout(tabStations);
    stations->addWidget(StationListEditor, 0, 0, 1, 2);
    stations->addWidget(lblIcon, 1, 0);
    stations->addWidget(PanelStationIcon, 1, 1);

    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) {
        // The receiver rows go below the rows the base frame's grid already has: type, then zone,
        // then the tab widget across all three columns.
        const int row = grid->rowCount();
        grid->addWidget(Label30, row, 0);
        auto* types = new QHBoxLayout;
        types->addWidget(cmbReceiverFamily);
        types->addWidget(Label40);
        types->addWidget(cmbReceiverType);
        grid->addLayout(types, row, 1, 1, 2);
        grid->addWidget(lblZone, row + 1, 0);
        grid->addWidget(cmbZone, row + 1, 1, 1, 2);
        grid->addWidget(PageControl, row + 2, 0, 1, 3);
    }

    // Connects a sender's signal to a member handler through platform::Guard.
    const auto on = [this](auto* sender, auto signal, auto handler) {
        connect(sender, signal, this, platform::Guard(this, handler));
    };
    // activated and clicked fire on user interaction, not on the setCurrentIndex and setChecked
    // calls that ShowProperties makes.
    on(cmbReceiverFamily, &QComboBox::activated, &TFrameDorodavReceiverAppProperties::cmbReceiverFamilyChange);
    on(cmbReceiverType, &QComboBox::activated, &TFrameDorodavReceiverAppProperties::cmbReceiverTypeChange);
    on(cmbZone, &QComboBox::activated, &TFrameDorodavReceiverAppProperties::cmbZoneChange);
    on(cmbPortDevice, &QComboBox::activated, &TFrameDorodavReceiverAppProperties::cmbPortDeviceChange);
    on(cmbiPodMode, &QComboBox::activated, &TFrameDorodavReceiverAppProperties::cmbiPodModeChange);
    on(optShowSource, &QCheckBox::clicked, &TFrameDorodavReceiverAppProperties::optShowSourceClick);
    on(optShowProgressbar, &QCheckBox::clicked, &TFrameDorodavReceiverAppProperties::optShowProgressbarClick);
    on(optShowPlaylists, &QCheckBox::clicked, &TFrameDorodavReceiverAppProperties::optShowPlaylistsClick);
    on(optEnableContainerSettings, &QCheckBox::clicked,
       &TFrameDorodavReceiverAppProperties::optEnableContainerSettingsClick);
    on(StationListEditor, &TValueListEditor::StringsChange,
       &TFrameDorodavReceiverAppProperties::StationListEditorStringsChange);
    // The fourth Validate argument is not used; the frequency check gets only the column, row and
    // key name.
    connect(StationListEditor, &TValueListEditor::Validate, this,
            platform::Guard([this](int Column, int Row, const QString& KeyName, const QString&) {
                stationediting::ValidateFrequency(StationListEditor, Column, Row, KeyName);
            }));
    connect(StationListEditor, &TValueListEditor::KeyDown, this,
            platform::Guard([this](int Key) { stationediting::EnterMovesDown(StationListEditor, Key); }));
    connect(StationListEditor, &TValueListEditor::SelectCell, this,
            platform::Guard([this] { PaintBoxStationIcon->update(); }));
}

TDorodavReceiverApplet* TFrameDorodavReceiverAppProperties::GetReceiverApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    if (auto* receiver = qobject_cast<TDorodavReceiverApplet*>(applet)) return receiver;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TDorodavReceiverApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

TDorodavReceiverAppletContainerExtender* TFrameDorodavReceiverAppProperties::GetReceiverExtender() const {
    TTouchPanelAppletContainer* container = GetAppletContainer();
    // Null when there is no container, or when the container's extender is missing or of another
    // class.
    return container ? qobject_cast<TDorodavReceiverAppletContainerExtender*>(container->GetExtender()) : nullptr;
}

QObject* TFrameDorodavReceiverAppProperties::SettingsTarget() const {
    if (auto* extender = GetReceiverExtender()) return extender;
    return GetReceiverApplet();
}

void TFrameDorodavReceiverAppProperties::SetSetting(const char* Property, const QVariant& Value) {
    // mUpdating covers handlers reached while ShowProperties runs. With neither an applet nor an
    // extender, the value is dropped.
    if (mUpdating) return;
    if (QObject* target = SettingsTarget()) target->setProperty(Property, Value);
}

void TFrameDorodavReceiverAppProperties::ShowProperties() {
    // Raised for the whole refresh and restored on scope exit, also when GetReceiverApplet throws.
    QScopedValueRollback updating(mUpdating, mUpdating + 1);
    TFrameAppProperties::ShowProperties();
    TDorodavReceiverApplet* applet = GetReceiverApplet();
    // Set before the null check, so the icon box also lets go of a previous applet when none is
    // assigned.
    PaintBoxStationIcon->SetApplet(applet);
    if (!applet) return;
    TDorodavReceiverAppletContainerExtender* extender = GetReceiverExtender();
    // Display settings are read from the object that SetSetting writes to, so the controls show
    // page-specific values when the container has an extender.
    const QObject* settings = extender ? static_cast<const QObject*>(extender) : applet;
    {
        const QSignalBlocker quiet(optEnableContainerSettings);
        // The toggle reflects whether an extender exists, not a stored flag.
        optEnableContainerSettings->setChecked(extender != nullptr);
    }
    stationediting::ShowStations(StationListEditor, applet);
    PaintBoxStationIcon->update();

    const int type = applet->GetReceiverType();
    ShowReceiverType(cmbReceiverFamily, cmbReceiverType, type);
    // The port device is narrowed to a byte; it also decides below whether the iPod mode controls
    // are enabled.
    const uint8_t portDevice = uint8_t(settings->property("PortDevice").toUInt());
    ShowNamed(cmbPortDevice, NamesOf(DorodavReceiverPortDeviceNames), portDevice);
    // The port and iPod controls depend on the receiver type, which is why a type change is
    // followed by this refresh.
    const bool withPort = DorodavReceiversWithPort.Contains(type);
    cmbPortDevice->setEnabled(withPort);
    lblUniversalPort->setEnabled(withPort);
    ShowZones(cmbZone, applet->GetAvailableZones(), applet->GetZone());
    ShowNamed(cmbiPodMode, NamesOf(iPodModeNames), int(settings->property("iPodMode").toUInt()));

    ShowColour(ShapeProgressbarColour, settings->property("ProgressbarColour").toInt());
    const QSignalBlocker q1(optShowSource), q2(optShowProgressbar), q3(optShowPlaylists);
    optShowSource->setChecked(settings->property("DisplaySource").toBool());
    optShowProgressbar->setChecked(settings->property("DisplayProgressbar").toBool());
    optShowPlaylists->setChecked(settings->property("DisplayPlaylists").toBool());
    // iPod mode is editable when an iPod dock sits on a receiver with a universal port, or for any
    // type from TX_NR509 onward in enum order.
    cmbiPodMode->setEnabled((portDevice == Port_iPod_Dock && withPort) || type >= TX_NR509);
    optShowPlaylists->setEnabled(DorodavReceiversWithPlaylists.Contains(type));
    // Must follow the combo box's setEnabled above, because the label copies its state.
    lbliPodMode->setEnabled(cmbiPodMode->isEnabled());
}

void TFrameDorodavReceiverAppProperties::AppletAssigned() {
    // A light applet hides the display, playlist, iPod and station controls, and cannot have
    // page-specific settings.
    const bool light = qobject_cast<TDorodavReceiverLiteApplet*>(GetApplet()) != nullptr;
    optEnableContainerSettings->setEnabled(!light);
    for (QWidget* w : std::initializer_list<QWidget*>{lblProgress, ShapeProgressbarColour, lblIcon, optShowSource,
                                                      optShowProgressbar, optShowPlaylists, lbliPodMode, cmbiPodMode,
                                                      StationListEditor, PanelStationIcon})
        w->setVisible(!light);
    // Each newly assigned applet starts on the Settings tab.
    PageControl->setCurrentWidget(tabSettings);
}

void TFrameDorodavReceiverAppProperties::cmbReceiverFamilyChange() {
    // A new family only rebuilds the type list, with nothing selected; the applet's type changes
    // when the user picks a type.
    if (cmbReceiverFamily->currentIndex() >= 0) FillReceiverType(cmbReceiverFamily, cmbReceiverType);
}

void TFrameDorodavReceiverAppProperties::cmbReceiverTypeChange() {
    TDorodavReceiverApplet* applet = GetReceiverApplet();
    // A cleared type list, as left by a family change, gives index −1 and writes nothing.
    if (mUpdating || !applet || cmbReceiverType->currentIndex() < 0) return;
    applet->SetReceiverType(uint8_t(SelectedData(cmbReceiverType)));
    // Refreshes because the zone, port, iPod and playlist controls depend on the type.
    ShowProperties();
}

void TFrameDorodavReceiverAppProperties::cmbZoneChange() {
    TDorodavReceiverApplet* applet = GetReceiverApplet();
    if (mUpdating || !applet || cmbZone->currentIndex() < 0) return;
    // The zone number is taken from the item's text.
    applet->SetZone(uint8_t(cmbZone->currentText().toInt()));
}

void TFrameDorodavReceiverAppProperties::cmbPortDeviceChange() {
    if (cmbPortDevice->currentIndex() < 0) return;
    SetSetting("PortDevice", SelectedData(cmbPortDevice));
    // Refreshes so that the iPod mode controls follow the new port device.
    ShowProperties();
}

void TFrameDorodavReceiverAppProperties::cmbiPodModeChange() {
    // Only writes; no other control here depends on the iPod mode.
    if (cmbiPodMode->currentIndex() >= 0) SetSetting("iPodMode", SelectedData(cmbiPodMode));
}

void TFrameDorodavReceiverAppProperties::optShowSourceClick(bool Checked) {
    SetSetting("DisplaySource", Checked);
}

void TFrameDorodavReceiverAppProperties::optShowProgressbarClick(bool Checked) {
    SetSetting("DisplayProgressbar", Checked);
}

void TFrameDorodavReceiverAppProperties::optShowPlaylistsClick(bool Checked) {
    SetSetting("DisplayPlaylists", Checked);
}

void TFrameDorodavReceiverAppProperties::optEnableContainerSettingsClick(bool Checked) {
    TTouchPanelAppletContainer* container = GetAppletContainer();
    TDorodavReceiverApplet* applet = GetReceiverApplet();
    if (!container || !applet || mUpdating) return;
    // Checked: the touch panel makes a new receiver extender, which is attached to the container
    // and given the applet's current settings through AssignFrom, so the page starts from the
    // applet's values.
    if (Checked) {
        if (!GetTouchPanel()) return;
        TTouchPanelPageItemExtender* created =
            GetTouchPanel()->AddNewPageItemExtender(TDorodavReceiverAppletContainerExtender::StaticClass());
        container->SetExtender(created);
        if (auto* extender = qobject_cast<TDorodavReceiverAppletContainerExtender*>(created))
            extender->AssignFrom(applet);
    } else if (TTouchPanelPageItemExtender* extender = container->GetExtender()) {
        extender->Delete();
    }
    // Rereads every control from the current settings object and sets the toggle to whether an
    // extender exists.
    ShowProperties();
}

void TFrameDorodavReceiverAppProperties::ShapeProgressbarColourClick() {
    // Nothing happens without an applet or without a ColorDialog.
    if (!GetReceiverApplet() || !ColorDialog) return;
    const TColor current = SettingsTarget()->property("ProgressbarColour").toInt();
    // Unpacks the stored colour with red lowest, as ShowColour does.
    ColorDialog->setCurrentColor(QColor(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF));
    // Cancelling leaves the setting unchanged.
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted) return;
    const QColor chosen = ColorDialog->currentColor();
    // Packs the colour back in the same byte order; RGB 0x12, 0x34, 0x56 is stored as 0x563412.
    SetSetting("ProgressbarColour", int(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
    // Refreshes so that the swatch shows the new colour.
    ShowProperties();
}

bool TFrameDorodavReceiverAppProperties::eventFilter(QObject* Watched, QEvent* Event) {
    // Only a left press on the swatch opens the dialog, and returning true consumes the press.
    if (Watched == ShapeProgressbarColour && Event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        platform::Guarded([this] { ShapeProgressbarColourClick(); });
        return true;
    }
    // Every other event goes to the base frame's filter.
    return TFrameAppProperties::eventFilter(Watched, Event);
}

void TFrameDorodavReceiverAppProperties::StationListEditorStringsChange() {
    // Editor changes made by ShowStations during a refresh are not written back.
    if (mUpdating) return;
    if (TDorodavReceiverApplet* applet = GetReceiverApplet()) {
        // Stations are always written to the applet, never to the extender; the icon box then
        // repaints for the edited list.
        stationediting::WriteStations(StationListEditor, applet);
        PaintBoxStationIcon->update();
    }
}
