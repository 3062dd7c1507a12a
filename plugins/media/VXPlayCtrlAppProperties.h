#pragma once
// The property frame of the colour-keypad media player: the music-server
// frame without its source grid (the player has one source), and the
// amplifier zone in cmbZone ("0" to "95"). GUI thread.
#include "plugins/core/MusicServerAppProperties.h"

class QComboBox;

class TFrameVXPlayCtrlAppProperties : public TFrameMusicServerAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameVXPlayCtrlAppProperties(QWidget* Parent = nullptr);

    // The base's controls, then the zone of a media player.
    void ShowProperties() override;
    void cmbZoneChange(int Index);

protected:
    // The zone list "0" to "95".
    void AppletAssigned() override;

private:
    QLabel* lblZone;
    QComboBox* cmbZone;
};
