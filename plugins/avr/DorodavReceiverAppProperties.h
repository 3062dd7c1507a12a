#pragma once
// The property frame of the colour-keypad Dorodav receivers (full, light,
// zone 2, zone 3): the receiver model as family and type, the zone among the
// model's zones, a "Settings" page with the display settings and a "Stations"
// page with the station editor and icon box of the tuner frame. The display
// settings go to the applet container's extender when it has one (page
// specific settings), else to the applet; type and zone always to the
// applet. Filling the controls never writes back. GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class TDorodavReceiverApplet;
class TDorodavReceiverAppletContainerExtender;
class TStationIconBox;
class TValueListEditor;

namespace receiverediting {

// The type box's items for the family box's selection: the rest of each
// model name after "<family>-", the type as the item's data (the box sorts).
void FillReceiverType(QComboBox* Family, QComboBox* Type);
// The family box's items once (DTR selected) and the type box filled; then
// the type box selects Type (nothing when the family shown lacks it).
void ShowReceiverType(QComboBox* Family, QComboBox* Type, int ReceiverType);
// The zone box holds "1" to "n" of the available zones and selects Zone.
void ShowZones(QComboBox* Zones, uint8_t Available, int Zone);
// Fills Box once with Names (data: the index) and selects Value (none outside the table).
void ShowNamed(QComboBox* Box, const QStringList& Names, int Value);
// The data of the box's selection; −1 without a selection.
int SelectedData(const QComboBox* Box);

} // namespace receiverediting

class TFrameDorodavReceiverAppProperties : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameDorodavReceiverAppProperties(QWidget* Parent = nullptr);

    // The frame's applet as a colour-keypad receiver (EConvertError for another class).
    TDorodavReceiverApplet* GetReceiverApplet() const;
    // The container's receiver extender; none without one.
    TDorodavReceiverAppletContainerExtender* GetReceiverExtender() const;
    void ShowProperties() override;

    void cmbReceiverFamilyChange();
    void cmbReceiverTypeChange();
    void cmbZoneChange();
    void cmbPortDeviceChange();
    void cmbiPodModeChange();
    void optShowSourceClick(bool Checked);
    void optShowProgressbarClick(bool Checked);
    void optShowPlaylistsClick(bool Checked);
    void optEnableContainerSettingsClick(bool Checked);
    void ShapeProgressbarColourClick();
    void StationListEditorStringsChange();

protected:
    void AppletAssigned() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QLabel* Label30;
    QComboBox* cmbReceiverFamily;
    QLabel* Label40;
    QComboBox* cmbReceiverType;
    QLabel* lblZone;
    QComboBox* cmbZone;
    QTabWidget* PageControl;
    QWidget* tabSettings;
    QWidget* tabStations;
    QLabel* lblUniversalPort;
    QComboBox* cmbPortDevice;
    QCheckBox* optShowSource;
    QCheckBox* optShowProgressbar;
    QLabel* lblProgress;
    QFrame* ShapeProgressbarColour;
    QCheckBox* optShowPlaylists;
    QLabel* lbliPodMode;
    QComboBox* cmbiPodMode;
    QCheckBox* optEnableContainerSettings;
    QLabel* lblIcon;
    TValueListEditor* StationListEditor;
    QFrame* PanelStationIcon;
    TStationIconBox* PaintBoxStationIcon;

private:
    // The object the display settings go to: the extender, else the applet.
    QObject* SettingsTarget() const;
    void SetSetting(const char* Property, const QVariant& Value);
};
