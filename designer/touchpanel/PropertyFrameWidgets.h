#pragma once
// Small widgets of the touch-panel designer's property frames: an up-down
// edit that takes any text, and a paint box whose painting a handler does.
// GUI thread.
#include <QSpinBox>
#include <functional>

class QLineEdit;
class QPainter;

namespace zdm {

// An up-down whose edit takes any text: the value is the text read as a
// whole number (0 when it is none), kept within the range once the editing
// ends. The value follows the text only then (no keyboard tracking): a
// typed number is taken from the edit's own signals.
class TTypedSpinBox : public QSpinBox {
public:
    explicit TTypedSpinBox(QWidget* Parent = nullptr);
    QLineEdit* Editor() const { return lineEdit(); }

protected:
    QValidator::State validate(QString& Text, int& Pos) const override;
    int valueFromText(const QString& Text) const override;
};

// A widget painted by its handler.
class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* Parent = nullptr) : QWidget(Parent) {}
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

} // namespace zdm
