#include "plugins/core/CoreApplets.h"

#include "panelkit/widgets/AppletPropertiesFrame.h"

#include <QFontMetrics>
#include <QPainter>

TCommsTestApplet::TCommsTestApplet(TZDMObject* Owner) : TPNCApplet(Owner) {}

const QMetaObject* TCommsTestApplet::ClassPropertyFrame() {
    return &TFrameAppProperties::staticMetaObject;
}

void TCommsTestApplet::DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                        bool DisplayDesignerElements) const {
    TPNCApplet::DrawGenericImage(AppletContainer, Canvas, Rect, DisplayDesignerElements);
    const QFontMetrics metrics(Canvas.font());
    // A line is the height of the text "CD" (the font's cell height).
    const int lineHeight = metrics.size(Qt::TextSingleLine, QStringLiteral("CD")).height();
    const QString lines[] = {QStringLiteral("TX bytes: 0"), QStringLiteral("RX bytes: 0"), QStringLiteral("Errors: 0")};
    int top = Rect.top() + 3;
    for (const QString& line : lines) {
        // The point names the top left of the text; Qt draws from the baseline, hence the ascent.
        Canvas.drawText(QPoint(Rect.left() + 3, top + metrics.ascent()), line);
        top += lineHeight;
    }
}

TCommsTestPNDApplet::TCommsTestPNDApplet(TZDMObject* Owner) : TPNDApplet(Owner) {}
