#pragma once
// Small controls the on-screen keypads are made of: image keys that report
// presses with their key number, the repeat count's up-down and the rounded
// bank lamps. Their pictures come from keypadart.
#include "model/widgets/KeypadArt.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPainter;
class QToolButton;

namespace zcs {

// The pictures live in the widget run-time, which the designer draws its keypad with too.
namespace keypadart = ::keypadart;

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
