#include "plugins/core/DigiAmpAppProperties.h"

#include "model/Utils.h"
#include "platform/MessageBox.h"
#include "plugins/core/DigiAmpApplets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Digits of a number 0..255; a keystroke that would leave that range is refused.
class TByteValidator : public QIntValidator {
public:
    explicit TByteValidator(QObject* Parent) : QIntValidator(0, 255, Parent) {}
    State validate(QString& Input, int& Pos) const override {
        const State state = QIntValidator::validate(Input, Pos);
        if (state != Intermediate) return state;
        int value = 0;
        // Intermediate only while the text is empty; a number out of range is no step towards one in range.
        return TryStrToInt(Input, value) ? Invalid : Intermediate;
    }
};

} // namespace

TVX620MVFrameAppProperties::TVX620MVFrameAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("VX620MVFrameAppProperties"));
    cmbDevice->hide();
    Label4->setText(QStringLiteral("ID"));
    txtID = new QLineEdit(GroupBoxProperties);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->setToolTip(QStringLiteral("ID of output, source, preset, etc"));
    // The ID is one byte: larger numbers are not taken (they would keep only their low 8 bits).
    txtID->setValidator(new TByteValidator(txtID));
    Label4->setBuddy(txtID);
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) grid->addWidget(txtID, 4, 1);
    connect(txtID, &QLineEdit::textChanged, this, platform::Guard(this, &TVX620MVFrameAppProperties::txtIDChange));
}

TVX620MVApplet* TVX620MVFrameAppProperties::GetVX620MVApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    if (auto* vx = qobject_cast<TVX620MVApplet*>(applet)) return vx;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TVX620MVApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

void TVX620MVFrameAppProperties::ShowProperties() {
    TFrameAppProperties::ShowProperties();
    TVX620MVApplet* applet = GetVX620MVApplet();
    if (!applet) return;
    ++mUpdating;
    txtID->setText(QString::number(applet->GetID()));
    --mUpdating;
}

void TVX620MVFrameAppProperties::txtIDChange(const QString& Text) {
    if (mUpdating) return;
    TVX620MVApplet* applet = GetVX620MVApplet();
    if (!applet) return;
    const int value = StrToIntDef(Text, 0);
    if (value < 0 || value > 255) return;
    applet->SetID(uint8_t(value));
}
