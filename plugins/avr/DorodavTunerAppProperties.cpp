/*
 * Builds the colour-keypad tuner frame: a station list editor, and an icon box that paints from
 * that editor, placed in rows 5 to 7 of the base frame's grid. ShowProperties loads the stations
 * while mUpdating is raised, so the StringsChange handler does not write the loaded list straight
 * back. User edits then reach the applet through stationediting::WriteStations. The handlers that
 * can change what the icon box shows end by repainting it.
 */
#include "plugins/avr/DorodavTunerAppProperties.h"

#include "platform/MessageBox.h"
#include "plugins/avr/DorodavApplets.h"
#include "plugins/avr/StationIconBox.h"
#include "plugins/core/TunerPNDAppProperties.h"
#include "plugins/core/ValueListEditor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

TFrameDorodavTunerAppProperties::TFrameDorodavTunerAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameDorodavTunerAppProperties"));
    GroupBoxProperties->setTitle(QStringLiteral("Properties (Dorodav Tuner)"));
    Label5 = new QLabel(QStringLiteral("Stations"), GroupBoxProperties);
    Label5->setObjectName(QStringLiteral("Label5"));
    StationListEditor = stationediting::MakeStationListEditor(GroupBoxProperties);
    Label5->setBuddy(StationListEditor);
    Label10 = new QLabel(QStringLiteral("Icon"), GroupBoxProperties);
    Label10->setObjectName(QStringLiteral("Label10"));
    PanelStationIcon = new QFrame(GroupBoxProperties);
    PanelStationIcon->setObjectName(QStringLiteral("PanelStationIcon"));
    PanelStationIcon->setFrameShape(QFrame::StyledPanel);
    PanelStationIcon->setMinimumSize(80, 80);
    PanelStationIcon->setToolTip(QStringLiteral("Icon of the station selected in the stations list"));
    // The box is given the editor so that it can follow the editor's current row. The panel
    // supplies the frame and a one-pixel margin around it.
    PaintBoxStationIcon = new TStationIconBox(StationListEditor, PanelStationIcon);
    PaintBoxStationIcon->setToolTip(PanelStationIcon->toolTip());
    auto* iconLayout = new QVBoxLayout(PanelStationIcon);
    iconLayout->setContentsMargins(1, 1, 1, 1);
    iconLayout->addWidget(PaintBoxStationIcon);
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) {
        // Rows 5 to 7 are set directly rather than appended after the base frame's rows.
        grid->addWidget(Label5, 5, 0, 1, 3);
        grid->addWidget(StationListEditor, 6, 0, 1, 3);
        grid->addWidget(Label10, 7, 0);
        grid->addWidget(PanelStationIcon, 7, 1, 1, 2);
    }
    connect(StationListEditor, &TValueListEditor::StringsChange, this,
            platform::Guard(this, &TFrameDorodavTunerAppProperties::StationListEditorStringsChange));
    connect(StationListEditor, &TValueListEditor::Validate, this,
            platform::Guard(this, &TFrameDorodavTunerAppProperties::StationListEditorValidate));
    connect(StationListEditor, &TValueListEditor::KeyDown, this,
            platform::Guard(this, &TFrameDorodavTunerAppProperties::StationListEditorKeyDown));
    connect(StationListEditor, &TValueListEditor::SelectCell, this,
            platform::Guard(this, &TFrameDorodavTunerAppProperties::StationListEditorSelectCell));
}

TDorodavTunerApplet* TFrameDorodavTunerAppProperties::GetTunerApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    if (auto* tuner = qobject_cast<TDorodavTunerApplet*>(applet)) return tuner;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TDorodavTunerApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

void TFrameDorodavTunerAppProperties::ShowProperties() {
    QScopedValueRollback updating(mUpdating, mUpdating + 1);
    TFrameAppProperties::ShowProperties();
    TDorodavTunerApplet* applet = GetTunerApplet();
    // The icon box is given the applet before the null check, so with no applet it is handed null
    // as well.
    PaintBoxStationIcon->SetApplet(applet);
    if (!applet) return;
    stationediting::ShowStations(StationListEditor, applet);
    // Repaints once the list is loaded, so the box matches the current row's station.
    PaintBoxStationIcon->update();
}

void TFrameDorodavTunerAppProperties::StationListEditorStringsChange() {
    // Skips changes raised while ShowProperties loads the list, which would otherwise write the
    // same list back.
    if (mUpdating) return;
    if (TDorodavTunerApplet* applet = GetTunerApplet()) {
        stationediting::WriteStations(StationListEditor, applet);
        PaintBoxStationIcon->update();
    }
}

void TFrameDorodavTunerAppProperties::StationListEditorValidate(int Column, int Row, const QString& KeyName,
                                                                const QString&) {
    // Only the column, row and key name are needed, so the value argument is ignored.
    stationediting::ValidateFrequency(StationListEditor, Column, Row, KeyName);
}

void TFrameDorodavTunerAppProperties::StationListEditorKeyDown(int Key) {
    stationediting::EnterMovesDown(StationListEditor, Key);
}

void TFrameDorodavTunerAppProperties::StationListEditorSelectCell() {
    // Repaints so that the box shows the icon of the newly selected row.
    PaintBoxStationIcon->update();
}
