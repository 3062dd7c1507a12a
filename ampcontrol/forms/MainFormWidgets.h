#pragma once
// Controls of the amplifier control program's main window that draw
// themselves: the zone combo box and the volume track bars.
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QStyledItemDelegate>
#include <functional>

// A panel that reports its resizes (the window lays out its children itself).

namespace zcs {

class TResizePanel : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The status bar's message panel: a long message wraps, and the panel asks
// for the height its lines take at its width, so that the status bar grows
// and every message shows whole, also in a narrow window.
class TStatusLabel : public QLabel {
public:
    explicit TStatusLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The zone combo box: 32-pixel items, each the zone's amplifier label,
// optionally followed by a TAB and the preamplifier label. Zones no amplifier
// serves are written in the grey-text colour.
class TZoneCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TZoneCombo(QWidget* parent = nullptr);
    std::function<bool(int zone)> IsServedZone;

    // Wide enough for the "Zone" box and the longest labels of all items.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The drop-down shows 10 items below the combo, as wide as the longest
    // labels need and within the screen's available area.
    void showPopup() override;
    // Width of the drop-down's items for the longest labels.
    int PopupItemWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FaceWidth() const;
};

class TZoneItemDelegate : public QStyledItemDelegate {
public:
    explicit TZoneItemDelegate(TZoneCombo* combo) : QStyledItemDelegate(combo), mCombo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TZoneCombo* mCombo;
};

// Draws the two labels of a zone item (amplifier label at the top and the
// preamplifier label 16 pixels lower, or one label 8 pixels down).
void DrawZoneLabels(QPainter& p, const QString& text, int left, int top, int right);

// Vertical volume bar: position 0 (loud) at the top, 160 (silent) at the
// bottom. The selection marks the permitted range (selection start = 160 -
// maximum volume); the channel shows it in the colour of the current volume.
class TVolumeTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TVolumeTrackBar(QWidget* parent = nullptr);
    void SetSelection(int start, int end);
    int SelStart() const { return mSelStart; }
    int SelEnd() const { return mSelEnd; }
    // Volume of the output whose colour the channel shows.
    void SetShownVolume(int volume);

    std::function<void(QKeyEvent*)> OnKeyDown;
    std::function<void(QKeyEvent*)> OnKeyUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int mSelStart = 0;
    int mSelEnd = 160;
    int mShownVolume = 0;
};

// Colour of one column of the permitted range for volume v (column from 0).
QColor VolumeColumnColour(int volume, int column);

} // namespace zcs
