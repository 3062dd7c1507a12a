#pragma once
// The property frame of the colour-keypad Dorodav CD/DVD player: the general
// applet frame and the player type, a sorted list of the player names whose
// items carry the type. The list helpers serve the display-keypad frame too.
// GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

class QComboBox;
class QLabel;
class TDorodavDVDApplet;

namespace playertypes {

// The player type box: a drop-down list of 16 rows with its hint.
QComboBox* MakePlayerTypeBox(QWidget* Parent);
// The player names 1 to 16 in text order, each item's data its type; once.
void FillPlayerTypes(QComboBox* Box);
// Selects the item of Type; no selection for a type the list does not hold.
void SelectPlayerType(QComboBox* Box, uint8_t Type);
// The type of item Index; false without a selection.
bool PlayerTypeOfItem(const QComboBox* Box, int Index, uint8_t& Type);

} // namespace playertypes

class TFrameDorodavDVDAppProperties : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameDorodavDVDAppProperties(QWidget* Parent = nullptr);

    // The frame's applet as a Dorodav player (EConvertError for another class).
    TDorodavDVDApplet* GetDVDApplet() const;
    void ShowProperties() override;
    void cmbPlayerTypeChange(int Index);

protected:
    QLabel* Label30;
    QComboBox* cmbPlayerType;
};
