/*
 * Adds a zone selector to the music-server property frame and hides the base's source-select
 * actions. AppletAssigned fills the combo with "0" to "95", so an item's index equals its zone.
 * ShowProperties selects the applet's zone by index, and cmbZoneChange writes the chosen index
 * back through SetZone. Both fills run under a signal blocker, so they do not call cmbZoneChange.
 */
#include "plugins/media/VXPlayCtrlAppProperties.h"

#include "platform/MessageBox.h"
#include "plugins/media/MusicServerApplets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>

TFrameVXPlayCtrlAppProperties::TFrameVXPlayCtrlAppProperties(QWidget* Parent)
    : TFrameMusicServerAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameVXPlayCtrlAppProperties"));
    lblZone = new QLabel(QStringLiteral("Zone"), GroupBoxProperties);
    lblZone->setObjectName(QStringLiteral("lblZone"));
    cmbZone = new QComboBox(GroupBoxProperties);
    cmbZone->setObjectName(QStringLiteral("cmbZone"));
    cmbZone->setMaxVisibleItems(16);
    lblZone->setBuddy(cmbZone);
    // Above the (hidden) source grid, in the row the base frame leaves free.
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) {
        // Row 8 holds the label in column 0 and the combo in column 1. If the base layout is not a
        // grid, the zone controls are created but not placed.
        grid->addWidget(lblZone, 8, 0);
        grid->addWidget(cmbZone, 8, 1);
    }
    lblSourceSelectActions->hide();
    SourceActionsEditor->hide();
    connect(cmbZone, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TFrameVXPlayCtrlAppProperties::cmbZoneChange));
}

void TFrameVXPlayCtrlAppProperties::AppletAssigned() {
    TFrameMusicServerAppProperties::AppletAssigned();
    const QSignalBlocker blocker(cmbZone);
    cmbZone->clear();
    QStringList zones;
    for (int zone = 0; zone <= TVXPlayCtrlApplet::MaxZone; ++zone) zones << QString::number(zone);
    cmbZone->addItems(zones);
}

void TFrameVXPlayCtrlAppProperties::ShowProperties() {
    TFrameMusicServerAppProperties::ShowProperties();
    if (auto* player = qobject_cast<TVXPlayCtrlApplet*>(GetApplet())) {
        const QSignalBlocker blocker(cmbZone);
        cmbZone->setCurrentIndex(player->GetZone());
    }
}

void TFrameVXPlayCtrlAppProperties::cmbZoneChange(int Index) {
    // An index of -1 comes from an empty or cleared combo. While mUpdating is set, nothing is
    // written back.
    if (mUpdating || Index < 0) return;
    if (auto* player = qobject_cast<TVXPlayCtrlApplet*>(GetApplet())) player->SetZone(Index);
}
