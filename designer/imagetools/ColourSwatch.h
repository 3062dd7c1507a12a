#pragma once
// A colour swatch that the user clicks to choose another colour (the text
// colour of the text image editor, the transparent colour of the image
// properties frame). GUI thread.
#include "panelkit/BinData.h"

#include <QColor>
#include <QFrame>

namespace zdm {

class TColourSwatch : public QFrame {
    Q_OBJECT

public:
    explicit TColourSwatch(QWidget* Parent = nullptr);
    // A panel colour (0x00BBGGRR).
    void SetColour(TColor Colour);
    TColor Colour() const { return mColour; }

signals:
    // The user pressed the left button on the swatch.
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TColor mColour = 0;
};

// Panel colours (0x00BBGGRR) to and from Qt colours.
QColor ToQColor(TColor Colour);
TColor FromQColor(const QColor& Colour);

} // namespace zdm
