#pragma once
// The property frame of the display-keypad Dorodav CD/DVD player: the device
// of the general display-keypad frame and the player type. GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

class QComboBox;
class QLabel;
class TDorodavDVDPNDApplet;

class TFrameDorodavDVDPNDAppProperties : public TFrameAppPropertiesPND {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameDorodavDVDPNDAppProperties(QWidget* Parent = nullptr);

    TDorodavDVDPNDApplet* GetDVDApplet() const;
    void ShowProperties() override;
    void cmbPlayerTypeChange(int Index);

protected:
    QLabel* Label30;
    QComboBox* cmbPlayerType;
};
