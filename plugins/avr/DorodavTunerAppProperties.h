#pragma once
// The property frame of the colour-keypad Dorodav tuner: the general applet
// frame, the station editor ("Frequency", "Name") and the icon box of the
// station in the editor's current row. Every edit of the editor writes the
// whole list into the applet and puts each row's image back on the station at
// the row's position, so that images travel with their rows. GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

class QLabel;
class TDorodavTunerApplet;
class TStationIconBox;
class TValueListEditor;

class TFrameDorodavTunerAppProperties : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameDorodavTunerAppProperties(QWidget* Parent = nullptr);

    // The frame's applet as a Dorodav tuner (EConvertError for another class).
    TDorodavTunerApplet* GetTunerApplet() const;
    // The base's controls, the stations with their images, the icon box.
    void ShowProperties() override;

    void StationListEditorStringsChange();
    void StationListEditorValidate(int Column, int Row, const QString& KeyName, const QString& KeyValue);
    void StationListEditorKeyDown(int Key);
    void StationListEditorSelectCell();

protected:
    QLabel* Label5;
    TValueListEditor* StationListEditor;
    QLabel* Label10;
    QFrame* PanelStationIcon;
    TStationIconBox* PaintBoxStationIcon;
};
