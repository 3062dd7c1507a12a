/*
 * Builds the player-type list shared by both Dorodav player frames, and the colour-keypad frame
 * that uses it. The frame adds a label and the list to row 5 of the base group box grid.
 * ShowProperties fills the list once and selects the applet's type while mUpdating is raised.
 * cmbPlayerTypeChange writes a user's choice back to the applet. Each item's data is its numeric
 * type, so the display order can differ from the type order without changing what is written.
 */
#include "plugins/avr/DorodavDVDAppProperties.h"

#include "platform/MessageBox.h"
#include "plugins/avr/DorodavApplets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <algorithm>

namespace playertypes {

QComboBox* MakePlayerTypeBox(QWidget* Parent) {
    auto* box = new QComboBox(Parent);
    box->setObjectName(QStringLiteral("cmbPlayerType"));
    box->setMaxVisibleItems(16);
    box->setToolTip(QStringLiteral("Player type selection"));
    return box;
}

void FillPlayerTypes(QComboBox* Box) {
    // Already filled: the names are fixed, so filling again would only duplicate the items.
    if (Box->count() > 0) return;
    std::vector<int> types;
    // Type 0 is left out, so the list starts at 1.
    for (int t = 1; t < DorodavPlayerTypeCount; ++t) types.push_back(t);
    // A sorted list: text order ignoring case, the same whatever the user's locale.
    std::stable_sort(types.begin(), types.end(), [](int a, int b) {
        return DorodavPlayerName(uint8_t(a)).compare(DorodavPlayerName(uint8_t(b)), Qt::CaseInsensitive) < 0;
    });
    for (int t : types) Box->addItem(DorodavPlayerName(uint8_t(t)), t);
}

void SelectPlayerType(QComboBox* Box, uint8_t Type) {
    // Type is widened to int to match the int data that FillPlayerTypes stores.
    Box->setCurrentIndex(Box->findData(int(Type)));
}

bool PlayerTypeOfItem(const QComboBox* Box, int Index, uint8_t& Type) {
    // Index −1 arrives when the selection is cleared, for example when SelectPlayerType gets a
    // type the list lacks.
    if (Index < 0 || Index >= Box->count()) return false;
    bool ok = false;
    const int value = Box->itemData(Index).toInt(&ok);
    // The 0..255 check keeps the narrowing to uint8_t from wrapping.
    if (!ok || value < 0 || value > 255) return false;
    Type = uint8_t(value);
    return true;
}

} // namespace playertypes

TFrameDorodavDVDAppProperties::TFrameDorodavDVDAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameDorodavDVDAppProperties"));
    GroupBoxProperties->setTitle(QStringLiteral("Properties (Dorodav DVD)"));
    Label30 = new QLabel(QStringLiteral("Player type"), GroupBoxProperties);
    Label30->setObjectName(QStringLiteral("Label30"));
    cmbPlayerType = playertypes::MakePlayerTypeBox(GroupBoxProperties);
    Label30->setBuddy(cmbPlayerType);
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) {
        grid->addWidget(Label30, 5, 0);
        grid->addWidget(cmbPlayerType, 5, 1, 1, 2);
    }
    // currentIndexChanged also fires for changes made in code, which is why the handler checks
    // mUpdating.
    connect(cmbPlayerType, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TFrameDorodavDVDAppProperties::cmbPlayerTypeChange));
}

TDorodavDVDApplet* TFrameDorodavDVDAppProperties::GetDVDApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    if (auto* player = qobject_cast<TDorodavDVDApplet*>(applet)) return player;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TDorodavDVDApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

void TFrameDorodavDVDAppProperties::ShowProperties() {
    // Raised for the whole refill and restored on scope exit, even when GetDVDApplet throws, so
    // selecting the applet's own type does not write it back.
    QScopedValueRollback updating(mUpdating, mUpdating + 1);
    TFrameAppProperties::ShowProperties();
    TDorodavDVDApplet* applet = GetDVDApplet();
    if (!applet) return;
    playertypes::FillPlayerTypes(cmbPlayerType);
    playertypes::SelectPlayerType(cmbPlayerType, applet->GetPlayerType());
}

void TFrameDorodavDVDAppProperties::cmbPlayerTypeChange(int Index) {
    if (mUpdating) return;
    TDorodavDVDApplet* applet = GetDVDApplet();
    uint8_t type = 0;
    if (applet && playertypes::PlayerTypeOfItem(cmbPlayerType, Index, type)) applet->SetPlayerType(type);
}
