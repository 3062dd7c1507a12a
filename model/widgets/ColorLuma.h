#pragma once
// Lightness steps of colours as the designer's boxes paint them: the action
// and click-sound boxes fill a vertical gradient from their colour to that
// colour darkened by 20 luma units. Any thread.
#include <QColor>

// Colour with its lightness moved by N units of the hue-lightness-saturation
// scale whose lightness runs from 0 to 240 (N < 0 darkens), kept in range;
// hue and saturation stay.
QColor ColorAdjustLuma(const QColor& Colour, int N);
