/*
 * The display-keypad counterpart of the colour-keypad Dorodav player frame. It uses the shared
 * playertypes helpers to add the same player-type label and list to row 5 of the display-keypad
 * base frame's grid, and keeps the list in step with a TDorodavDVDPNDApplet. ShowProperties fills
 * the list and selects the type while mUpdating is raised. cmbPlayerTypeChange writes a user's
 * pick back.
 */
#include "plugins/avr/DorodavDVDPNDAppProperties.h"

#include "platform/MessageBox.h"
#include "plugins/avr/DorodavApplets.h"
#include "plugins/avr/DorodavDVDAppProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>

TFrameDorodavDVDPNDAppProperties::TFrameDorodavDVDPNDAppProperties(QWidget* Parent) : TFrameAppPropertiesPND(Parent) {
    setObjectName(QStringLiteral("FrameDorodavDVDPNDAppProperties"));
    Label30 = new QLabel(QStringLiteral("Player type"), GroupBoxProperties);
    Label30->setObjectName(QStringLiteral("Label30"));
    cmbPlayerType = playertypes::MakePlayerTypeBox(GroupBoxProperties);
    Label30->setBuddy(cmbPlayerType);
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) {
        grid->addWidget(Label30, 5, 0);
        grid->addWidget(cmbPlayerType, 5, 1, 1, 2);
    }
    connect(cmbPlayerType, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TFrameDorodavDVDPNDAppProperties::cmbPlayerTypeChange));
}

TDorodavDVDPNDApplet* TFrameDorodavDVDPNDAppProperties::GetDVDApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    // Any other applet class is an error rather than a null result, so callers see null only when
    // no applet is assigned.
    if (auto* player = qobject_cast<TDorodavDVDPNDApplet*>(applet)) return player;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TDorodavDVDPNDApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

void TFrameDorodavDVDPNDAppProperties::ShowProperties() {
    QScopedValueRollback updating(mUpdating, mUpdating + 1);
    TFrameAppPropertiesPND::ShowProperties();
    TDorodavDVDPNDApplet* applet = GetDVDApplet();
    if (!applet) return;
    playertypes::FillPlayerTypes(cmbPlayerType);
    playertypes::SelectPlayerType(cmbPlayerType, applet->GetPlayerType());
}

void TFrameDorodavDVDPNDAppProperties::cmbPlayerTypeChange(int Index) {
    // Skips the change events that ShowProperties itself causes; a cleared selection writes
    // nothing.
    if (mUpdating) return;
    TDorodavDVDPNDApplet* applet = GetDVDApplet();
    uint8_t type = 0;
    if (applet && playertypes::PlayerTypeOfItem(cmbPlayerType, Index, type)) applet->SetPlayerType(type);
}
