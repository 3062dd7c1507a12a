#pragma once
// The property frame of display-keypad tuners (TTunerPNDApplet and its
// descendants): the device of the general display-keypad frame and the
// station editor, a "Frequency" / "Name" table whose every change writes the
// whole list into the applet (one undo step per change). Also the station
// editor's rules that every tuner frame shares (the colour-keypad tuner and
// receiver frames add the station images). GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

class QLabel;
class TTunerApplet;
class TTunerPNDApplet;
class TValueListEditor;

namespace stationediting {

// The editor of a station list: titles, hint, one row per station.
TValueListEditor* MakeStationListEditor(QWidget* Parent);
// The duplicate warning: for the frequency column, when the first row with
// KeyName is not Row, a warning box "<KeyName> already exists." captioned
// "Frequency not unique"; the edit is kept.
void ValidateFrequency(TValueListEditor* Editor, int Column, int Row, const QString& KeyName);
// Enter moves to the frequency of the next row; on the last row it appends
// an empty row and moves there. What fails there is dropped.
void EnterMovesDown(TValueListEditor* Editor, int Key);
// A colour-keypad tuner into the editor: its text when the editor's
// differs, then each row gets its station's image.
void ShowStations(TValueListEditor* Editor, TTunerApplet* Applet);
// The editor's text into the applet, then each row's image back onto the
// station at the row's position (StationsText drops them): images travel
// with their rows. One bracket of the applet's change reports.
void WriteStations(TValueListEditor* Editor, TTunerApplet* Applet);

} // namespace stationediting

class TFrameTunerPNDAppProperties : public TFrameAppPropertiesPND {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameTunerPNDAppProperties(QWidget* Parent = nullptr);

    // The frame's applet as a display-keypad tuner (EConvertError for another class).
    TTunerPNDApplet* GetTunerApplet() const;
    // The base's controls, then the station list when it differs from the editor's.
    void ShowProperties() override;

    void StationListEditorStringsChange();
    void StationListEditorValidate(int Column, int Row, const QString& KeyName, const QString& KeyValue);
    void StationListEditorKeyDown(int Key);

protected:
    QLabel* Label5;
    TValueListEditor* StationListEditor;
};
