#pragma once
// The pictures keypads are drawn with, in the amplifier control program's
// on-screen keypads and in the designer's keypad pictures: keys, the bank-key
// face, LEDs, logos and small glyphs (drawn here rather than shipped as
// bitmaps). GUI thread.
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace keypadart {

// Face colours of the keypad plates.
inline const QColor PlateColour(0xF4, 0xF4, 0xF0);
inline const QColor DarkPlateColour(0x30, 0x32, 0x38);
// Glyphs of the speed buttons are drawn on this colour, which then becomes transparent.
inline const QColor TransparentColour(0x80, 0x00, 0x80);

// A key picture: rounded key of `size` with `caption` centred.
QPixmap KeyPicture(QSize size, const QString& caption, const QColor& face, const QColor& text);
// The blank bank key of the button keypad: a key with room for its LED on
// the left and the source label on the right (56 x 30 on the on-screen keypad).
QPixmap BlankBankKey(QSize size = QSize(56, 30));
// The LED bitmaps "LEDON" and "LEDOFF" of the older keypad.
QPixmap LedBitmap(const QString& name);
// A glyph drawn by `paint` on the transparent colour, which is then masked out.
QPixmap TransparentGlyph(QSize size, const std::function<void(QPainter&)>& paint);
// A maker's logo as lettering.
QPixmap Logo(const QString& text, const QColor& colour, int pointSize);
// The switch between a sequential and an alternating macro: four glyphs of
// 16 x 16 side by side (up, disabled, pressed, down), two arrows that follow
// each other or swap.
QPixmap AlternatingGlyphs();

} // namespace keypadart
