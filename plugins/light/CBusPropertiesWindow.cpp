/*
 * Builds the properties window for a button's C-Bus extender: a group address field, a C-Bus2
 * check box, and a unit address field and output box that are enabled only for older devices.
 * UpdateProperties copies the extender into the controls under a counter. Each change handler
 * checks that counter, so showing values never writes them back, and otherwise writes one property
 * to the extender. Validators limit the address fields while typing, and AddressOf checks text
 * that was set some other way.
 */
#include "plugins/light/CBusPropertiesWindow.h"

#include "model/Utils.h"
#include "panelkit/PanelPageItems.h"
#include "platform/MessageBox.h"
#include "plugins/light/CBusApplet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScopedValueRollback>

#include <optional>

namespace {

// Digits of a number 0..Top; a keystroke that would leave that range is
// refused, so that no value keeps only its low byte.
class TAddressValidator : public QIntValidator {
public:
    // Top is 254 for the group address and 255 for the unit address.
    TAddressValidator(int Top, QObject* Parent) : QIntValidator(0, Top, Parent) {}
    State validate(QString& Input, int& Pos) const override {
        const State state = QIntValidator::validate(Input, Pos);
        // Intermediate only while the text is empty.
        if (state == Intermediate && !Input.isEmpty()) return Invalid;
        return state;
    }
};

// The field's value, 0 for an empty text; none for a value outside 0..Top
// (a text set from outside the keyboard).
std::optional<uint8_t> AddressOf(const QString& Text, int Top) {
    // Empty or non-numeric text gives 0. For example, '300' with Top 255 gives none, so nothing is
    // stored.
    const int value = StrToIntDef(Text, 0);
    if (value < 0 || value > Top) return std::nullopt;
    return uint8_t(value);
}

} // namespace

TfrmCBusProperties::TfrmCBusProperties(QWidget* Parent) : TPageItemExtenderProperties(Parent) {
    setObjectName(QStringLiteral("frmCBusProperties"));
    setWindowTitle(QStringLiteral("C-Bus Properties"));
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);

    auto* lblGroupAddress = new QLabel(QStringLiteral("Group address (0 - 254)"), body);
    lblGroupAddress->setObjectName(QStringLiteral("lblGroupAddress"));
    txtGroupAddress = new QLineEdit(body);
    txtGroupAddress->setObjectName(QStringLiteral("txtGroupAddress"));
    txtGroupAddress->setToolTip(
        QStringLiteral("The group address (0-254) of the group to be controlled. See C-Bus documentation for more "
                       "information regarding group addresses."));
    // The validator is parented to its field, so it is deleted with it.
    txtGroupAddress->setValidator(new TAddressValidator(254, txtGroupAddress));
    lblGroupAddress->setBuddy(txtGroupAddress);

    optCBus2 = new QCheckBox(QStringLiteral("C-Bus2"), body);
    optCBus2->setObjectName(QStringLiteral("optCBus2"));
    optCBus2->setToolTip(QStringLiteral("Select for use with the new purple C-Bus2 devices, deselect for older ones or "
                                        "if the PC interface is an older one."));

    lblUnitAddress = new QLabel(QStringLiteral("Unit address (0 - 255)"), body);
    lblUnitAddress->setObjectName(QStringLiteral("lblUnitAddress"));
    txtUnitAddress = new QLineEdit(body);
    txtUnitAddress->setObjectName(QStringLiteral("txtUnitAddress"));
    txtUnitAddress->setToolTip(
        QStringLiteral("The unit address (0-255) of the output device to be controlled. See C-Bus documentation for "
                       "more information regarding unit addresses."));
    txtUnitAddress->setValidator(new TAddressValidator(255, txtUnitAddress));
    lblUnitAddress->setBuddy(txtUnitAddress);

    lblOutput = new QLabel(QStringLiteral("Output (1-6)"), body);
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    cmbOutput = new QComboBox(body);
    cmbOutput->setObjectName(QStringLiteral("cmbOutput"));
    // Item i holds output i + 1, so the index is the output minus one in both directions.
    for (int i = 1; i <= 6; ++i) cmbOutput->addItem(QString::number(i));
    cmbOutput->setToolTip(QStringLiteral("The output of the output device to be controlled."));
    lblOutput->setBuddy(cmbOutput);

    grid->addWidget(lblGroupAddress, 0, 0);
    grid->addWidget(txtGroupAddress, 0, 1);
    grid->addWidget(optCBus2, 1, 0, 1, 2);
    grid->addWidget(lblUnitAddress, 2, 0);
    grid->addWidget(txtUnitAddress, 2, 1);
    grid->addWidget(lblOutput, 3, 0);
    grid->addWidget(cmbOutput, 3, 1);
    // The stretch row keeps the controls at the top when the window is taller.
    grid->setRowStretch(4, 1);
    setWidget(body);

    // A floating window opens in the middle of the screen.
    resize(300, 170);
    // The window is resized first, so the centring uses its final size; without a primary screen
    // it stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    connect(txtGroupAddress, &QLineEdit::textChanged, this,
            platform::Guard(this, &TfrmCBusProperties::txtGroupAddressChange));
    connect(txtUnitAddress, &QLineEdit::textChanged, this,
            platform::Guard(this, &TfrmCBusProperties::txtUnitAddressChange));
    connect(cmbOutput, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmCBusProperties::cmbOutputChange));
    connect(optCBus2, &QCheckBox::clicked, this, platform::Guard(this, &TfrmCBusProperties::optCBus2Click));
}

TZDMObjectClass TfrmCBusProperties::GetExtenderClass() const {
    return TCBusLightingPageItemExtender::StaticClass();
}

void TfrmCBusProperties::UpdateProperties() {
    // The counter stays raised until every return. setText and setChecked below emit the change
    // signals, which the handlers ignore while the counter is above 0.
    QScopedValueRollback<int> updating(mUpdating, mUpdating + 1);
    if (auto* button = qobject_cast<TTouchPanelButton*>(GetPageItem())) {
        const TButtonClass buttonClass = button->GetButtonClass();
        // For a button, the window is visible only for the C-Bus class ids Toggle..LoadDown and
        // hidden for scene buttons and other groups.
        setVisible(buttonClass.Group == CBusLightingClassGroup && buttonClass.ClassID >= ButtonClass_CBus_Toggle &&
                   buttonClass.ClassID <= ButtonClass_CBus_LoadDown);
    }
    auto* extender = qobject_cast<TCBusLightingPageItemExtender*>(GetExtender());
    if (!extender) return;
    const bool old = extender->GetOldDevice();
    txtGroupAddress->setText(QString::number(extender->GetGroupAddress()));
    optCBus2->setChecked(!old);
    // The unit address and output are shown in every case but can be edited only for old devices.
    lblUnitAddress->setEnabled(old);
    txtUnitAddress->setEnabled(old);
    lblOutput->setEnabled(old);
    cmbOutput->setEnabled(old);
    txtUnitAddress->setText(QString::number(extender->GetUnitAddress()));
    // Outputs 1..6 map to indexes 0..5, so an output of 0 asks for index -1, meaning no selection.
    cmbOutput->setCurrentIndex(int(extender->GetOutput()) - 1);
}

void TfrmCBusProperties::txtGroupAddressChange(const QString& Text) {
    if (mUpdating) return;
    auto* extender = qobject_cast<TCBusLightingPageItemExtender*>(GetExtender());
    if (!extender) return;
    // Only a value in 0..254 is stored; other text leaves the extender as it was.
    if (const std::optional<uint8_t> value = AddressOf(Text, 254)) extender->SetGroupAddress(*value);
}

void TfrmCBusProperties::txtUnitAddressChange(const QString& Text) {
    if (mUpdating) return;
    auto* extender = qobject_cast<TCBusLightingPageItemExtender*>(GetExtender());
    if (!extender) return;
    // The same as the group address, but with a top of 255.
    if (const std::optional<uint8_t> value = AddressOf(Text, 255)) extender->SetUnitAddress(*value);
}

void TfrmCBusProperties::cmbOutputChange(int Index) {
    // Index -1 means no selection and stores nothing; otherwise index 2 stores output 3.
    if (mUpdating || Index < 0) return;
    if (auto* extender = qobject_cast<TCBusLightingPageItemExtender*>(GetExtender()))
        extender->SetOutput(uint8_t(Index + 1));
}

void TfrmCBusProperties::optCBus2Click(bool Checked) {
    if (mUpdating) return;
    auto* extender = qobject_cast<TCBusLightingPageItemExtender*>(GetExtender());
    if (!extender) return;
    // Checked means C-Bus2, so the stored flag is the inverse.
    extender->SetOldDevice(!Checked);
    // The unit address and output apply to older devices only.
    UpdateProperties();
}
