#pragma once
// Small controls and pictures the on-screen keypads are made of: image keys
// that report presses with their key number, the repeat count's up-down, the
// rounded bank lamps, and the key, lamp and logo pictures (drawn here rather
// than shipped as bitmaps).
#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPainter;
class QToolButton;

namespace zcs {

namespace keypadart {

// Face colours of the keypad plates.
inline const QColor PlateColour(0xF4, 0xF4, 0xF0);
inline const QColor DarkPlateColour(0x30, 0x32, 0x38);
// Glyphs of the speed buttons are drawn on this colour, which then becomes transparent.
inline const QColor TransparentColour(0x80, 0x00, 0x80);

// A key picture: rounded key of `size` with `caption` centred.
QPixmap KeyPicture(QSize size, const QString& caption, const QColor& face, const QColor& text);
// The blank bank key of the button keypad (56 x 30): a key with room for its
// LED on the left and the source label on the right.
QPixmap BlankBankKey();
// The LED bitmaps "LEDON" and "LEDOFF" of the older keypad.
QPixmap LedBitmap(const QString& name);
// A glyph drawn by `paint` on the transparent colour, which is then masked out.
QPixmap TransparentGlyph(QSize size, const std::function<void(QPainter&)>& paint);
// A maker's logo as lettering.
QPixmap Logo(const QString& text, const QColor& colour, int pointSize);

} // namespace keypadart

// A key of an on-screen keypad shown as a picture. Tag is the key number the
// keypad puts on the bus.
class TKeypadKey : public QLabel {
    Q_OBJECT
public:
    TKeypadKey(const QString& name, int tag, const QPixmap& picture, const QString& hint, QWidget* parent);
    int Tag() const { return mTag; }

signals:
    void MouseDown(int tag);
    void MouseUp(int tag);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int mTag;
    bool mDown = false;
};

// Up-down buttons bound to an edit: a click moves the position within
// [min, max] and writes it into the edit.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, int min, int max, QWidget* parent);
    int Position() const { return mPosition; }
    void SetPosition(int position);
    int Min() const { return mMin; }
    int Max() const { return mMax; }

    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;

private:
    QLineEdit* mAssociate;
    int mMin;
    int mMax;
    int mPosition;
};

// A rounded lamp beside a source key of the PSLm keypad.
class TBankShape : public QWidget {
    Q_OBJECT
public:
    TBankShape(const QString& name, QWidget* parent);
    void SetBrush(const QColor& colour);
    QColor Brush() const { return mBrush; }
    QSize sizeHint() const override { return {34, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mBrush;
};

} // namespace zcs
