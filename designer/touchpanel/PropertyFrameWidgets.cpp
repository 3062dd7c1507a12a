/*
 * TTypedSpinBox accepts every text and reads its value with TypedInteger; TPaintBox hands a
 * painter to OnPaint and paints nothing while no handler is set.
 */
#include "designer/touchpanel/PropertyFrameWidgets.h"

#include "designer/touchpanel/TouchPanelSettingsRules.h"
#include "platform/MessageBox.h"

#include <QPainter>

namespace zdm {

TTypedSpinBox::TTypedSpinBox(QWidget* Parent) : QSpinBox(Parent) {
    setKeyboardTracking(false);
}

// Every text counts as acceptable, so the edit never blocks what is typed.
QValidator::State TTypedSpinBox::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

int TTypedSpinBox::valueFromText(const QString& Text) const {
    return TypedInteger(Text, 0);
}

void TPaintBox::paintEvent(QPaintEvent*) {
    if (!OnPaint) return;
    QPainter canvas(this);
    platform::Guarded([&] { OnPaint(canvas); });
}

} // namespace zdm
