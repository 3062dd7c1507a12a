/*
 * Draws and sizes the main window's self-painted controls and two free helpers they share.
 * TZoneCombo paints its own face, and TZoneItemDelegate paints its drop-down rows. Both split an
 * item's text at a TAB into two stacked labels with DrawZoneLabels, and both grey out zones that
 * the IsServedZone callback rejects. The combo's size hints and popup width measure the same
 * labels and offsets that painting uses, so the painted text fits. TVolumeTrackBar is an inverted
 * 0–160 slider whose channel fills the part below the selection start with columns tinted by
 * VolumeColumnColour for the volume given to SetShownVolume. TResizePanel passes each resize to a
 * callback, and TStatusLabel turns each resize into a new minimum height.
 */
#include "ampcontrol/forms/MainFormWidgets.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>
#include <qdrawutil.h>

namespace zcs {

// The base class finishes first, so the callback sees the new size; with no callback set, a resize
// does only what the base class does.
void TResizePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (OnResize) OnResize();
}

// Word wrap is what makes heightForWidth return more lines for a narrower label. Plain text format
// keeps a message from ever being read as rich text.
TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

QSize TStatusLabel::minimumSizeHint() const {
    // The status bar takes its height from its panels' minimum heights: the
    // lines of the message at the panel's width. A new text asks for a new
    // layout by itself; a new width does so in resizeEvent.
    const QSize base = QLabel::minimumSizeHint();
    // With no text, or before the label has any width, there is nothing useful to measure, so the
    // base hint is returned unchanged.
    if (text().isEmpty() || width() <= 0) return base;
    return QSize(base.width(), std::max(base.height(), heightForWidth(width())));
}

void TStatusLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // updateGeometry makes the layout ask minimumSizeHint again, now at the new width. Without it,
    // a narrower panel would keep its old height and cut off the wrapped lines.
    updateGeometry();
}

namespace {
// One zone item is two 16-pixel label rows tall, as DrawZoneLabels places them. The combo's
// minimum height adds 4 to this.
constexpr int kItemHeight = 32;

// Widest of the two labels (amplifier, preamplifier) of an item's text.
int LabelsWidth(const QString& text, const QFontMetrics& fm) {
    // With no TAB the whole text is one label. For example, "Amp" measures as itself, while
    // "Amp\tPre" measures as the wider of "Amp" and "Pre".
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) return fm.horizontalAdvance(text);
    return qMax(fm.horizontalAdvance(text.left(tab)), fm.horizontalAdvance(text.mid(tab + 1)));
}

// The drop-down is a list below the combo with the combo's item count,
// never a menu over the whole screen height as some styles make it.
class TListPopupStyle : public QProxyStyle {
public:
    // With a null base, QProxyStyle takes the application's style for everything except the one
    // hint overridden below.
    TListPopupStyle() : QProxyStyle(static_cast<QStyle*>(nullptr)) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        // A zero SH_ComboBox_Popup makes the popup a plain list view below the combo, not a menu
        // placed over the current item.
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// A pointSize of 0 or less keeps the base font's size. Bold is always set explicitly, also when it
// is false.
QFont LabelFont(const QFont& base, int pointSize, bool bold) {
    QFont f = base;
    if (pointSize > 0) f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}
} // namespace

// Two labels fill the two 16-pixel rows from the top. A single label is drawn 8 pixels down so
// that it sits in the middle of a 32-pixel item. Each line is clipped to right - left and never
// wraps.
void DrawZoneLabels(QPainter& p, const QString& text, int left, int top, int right) {
    const int tab = text.indexOf(QLatin1Char('\t'));
    const QFontMetrics fm(p.font());
    if (tab >= 0) {
        p.drawText(QRect(left, top, right - left, 16), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text.left(tab));
        p.drawText(QRect(left, top + 16, right - left, 16), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text.mid(tab + 1));
    } else {
        p.drawText(QRect(left, top + 8, right - left, fm.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
}

TZoneCombo::TZoneCombo(QWidget* parent) : QComboBox(parent) {
    QFont f(QStringLiteral("Tahoma"));
    // A pixel size, not a point size, keeps the text height fixed against the 16-pixel label rows
    // used in painting.
    f.setPixelSize(13);
    setFont(f);
    // The delegate's parent is the combo, so it is deleted with it. It keeps a pointer back to the
    // combo to read IsServedZone and the face font.
    setItemDelegate(new TZoneItemDelegate(this));
    setMaxVisibleItems(10);
    setMinimumHeight(kItemHeight + 4);
    auto* style = new TListPopupStyle;
    // The proxy style is parented to the combo so that it is deleted with it; setStyle takes no
    // ownership.
    style->setParent(this);
    setStyle(style);
}

// Measures exactly what paintEvent draws: the bold "Zone" plus 7 for the box, a 3-pixel gap, the
// widest labels of all items (not just the current one), and 18 for the arrow. For example, "Zone"
// at 34 px and widest labels at 120 px give 34+7+3+120+18 = 182.
int TZoneCombo::FaceWidth() const {
    QFont bold = font();
    bold.setBold(true);
    int labels = 0;
    const QFontMetrics fm(font());
    for (int i = 0; i < count(); ++i)
        labels = qMax(labels, LabelsWidth(itemText(i), fm));
    // "Zone" box, gap, labels, drop-down arrow (as paintEvent draws them).
    return QFontMetrics(bold).horizontalAdvance(QStringLiteral("Zone")) + 7 + 3 + labels + 18;
}

QSize TZoneCombo::sizeHint() const {
    QSize s = QComboBox::sizeHint();
    // Taking the larger of the base hint and the painted face means the combo never asks for less
    // than its face needs, whatever the style computes.
    return QSize(qMax(s.width(), FaceWidth()), qMax(s.height(), kItemHeight + 4));
}

QSize TZoneCombo::minimumSizeHint() const {
    QSize s = QComboBox::minimumSizeHint();
    return QSize(qMax(s.width(), FaceWidth()), qMax(s.height(), kItemHeight + 4));
}

int TZoneCombo::PopupItemWidth() const {
    // As the delegate paints: the number, then the labels in 10-point text.
    QFont regular = view()->font();
    regular.setPointSize(10);
    const QFontMetrics fm(regular);
    int labels = 0;
    for (int i = 0; i < count(); ++i)
        labels = qMax(labels, LabelsWidth(itemText(i), fm));
    QFont bold = view()->font();
    bold.setPointSize(12);
    bold.setBold(true);
    // The number column is sized for "88" plus a 3-pixel margin, which fits two-digit zone
    // numbers.
    const int numberRight = 3 + QFontMetrics(bold).horizontalAdvance(QStringLiteral("88"));
    // Labels start at the face font's "Zone" width plus 9, but at least 4 past the number column.
    // This is the same qMax the delegate uses, so a wide bold number pushes the labels right in
    // both places.
    const int labelsLeft = qMax(QFontMetrics(font()).horizontalAdvance(QStringLiteral("Zone")) + 9, numberRight + 4);
    // Adds 6 pixels of right margin after the widest labels.
    return labelsLeft + labels + 6;
}

void TZoneCombo::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    // view()->window() is the popup container. If it is the combo's own window, there is no
    // separate popup to resize.
    if (popup == window()) return;
    QRect r = popup->geometry();
    // The difference between the popup and its viewport is the frame and scroll bar; adding it
    // turns the item width into a window width.
    const int frame = popup->width() - view()->viewport()->width();
    // The popup is only ever widened; one already wider than its items keeps its width.
    r.setWidth(qMax(r.width(), PopupItemWidth() + frame));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // Width and height are clamped to the available area first, so that the qBound ranges
        // below are never empty.
        r.setWidth(qMin(r.width(), avail.width()));
        r.setHeight(qMin(r.height(), avail.height()));
        // Moves the popup back inside the screen. For example, with an available area of 0..1919,
        // a 400-wide popup at left 1700 moves to 1920 - 400 = 1520.
        r.moveLeft(qBound(avail.left(), r.left(), avail.right() + 1 - r.width()));
        r.moveTop(qBound(avail.top(), r.top(), avail.bottom() + 1 - r.height()));
    }
    popup->setGeometry(r);
}

void TZoneCombo::paintEvent(QPaintEvent*) {
    // The face: navy field, a tool-tip coloured box with "Zone" and the number,
    // the labels in white beside it.
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(0, 0, 0x80));
    const int zone = currentIndex();
    // With no current item or no callback, the zone counts as served. The face is greyed only when
    // IsServedZone answers false.
    const bool served = zone < 0 || !IsServedZone || IsServedZone(zone);
    const QPalette& pal = palette();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics bfm(bold);
    const int boxWidth = bfm.horizontalAdvance(QStringLiteral("Zone")) + 7;
    p.fillRect(QRect(r.left(), r.top(), boxWidth, r.height()), pal.color(QPalette::ToolTipBase));
    p.setFont(bold);
    p.setPen(served ? pal.color(QPalette::ToolTipText) : pal.color(QPalette::Disabled, QPalette::Text));
    p.drawText(QPoint(r.left() + 2, r.top() + bfm.ascent()), QStringLiteral("Zone"));
    if (zone >= 0) {
        const QString num = QString::number(zone);
        // Centres the number under "Zone". For example, "Zone" at 34 px and "7" at 8 px give an
        // offset of 2 + (34-8)/2 = 15.
        const int x =
            r.left() + 2 + (bfm.horizontalAdvance(QStringLiteral("Zone")) - bfm.horizontalAdvance(num)) / 2;
        // The number goes in the second 16-pixel row, matching the rows the labels use.
        p.drawText(QPoint(x, r.top() + 16 + bfm.ascent()), num);
        p.setFont(font());
        p.setPen(served ? QColor(Qt::white) : pal.color(QPalette::Disabled, QPalette::Text));
        // Labels stop 16 pixels short of the right edge, leaving room for the arrow.
        DrawZoneLabels(p, itemText(zone), r.left() + boxWidth + 3, r.top(), r.right() - 16);
    }
    // Drop-down arrow.
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The arrow is a 9×6 box centred vertically and 14 pixels from the right edge. The triangle
    // runs from the box's top corners to the middle of its bottom edge.
    const QRect arrow(r.right() - 14, r.top() + r.height() / 2 - 3, 9, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPoint tri[3] = {arrow.topLeft(), arrow.topRight(), QPoint(arrow.center().x(), arrow.bottom())};
    p.drawPolygon(tri, 3);
}

QSize TZoneItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Every row is kItemHeight tall whatever its content; only the width comes from the base
    // delegate.
    s.setHeight(kItemHeight);
    return s;
}

void TZoneItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The row is used as the zone number, both for the served check and for the number drawn.
    const int zone = index.row();
    const bool selected = option.state & QStyle::State_Selected;
    const bool served = !mCombo->IsServedZone || mCombo->IsServedZone(zone);
    const QPalette& pal = option.palette;
    QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    // Unselected even rows get a light blue band, while odd rows keep the palette's base colour.
    if (!selected && zone % 2 == 0) back = QColor(0xE0, 0xE0, 0xFF);
    // Saving and restoring keeps this row's pen and font from reaching the next row's painting.
    p->save();
    p->fillRect(option.rect, back);
    QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    if (!served) text = pal.color(QPalette::Disabled, QPalette::Text);
    p->setPen(text);
    const QFont bold = LabelFont(option.font, 12, true);
    const QFont regular = LabelFont(option.font, 10, false);
    const QFontMetrics bfm(bold);
    // The zone number is right-aligned in a column as wide as "88" plus 3. PopupItemWidth computes
    // the same column.
    const int right = option.rect.left() + 3 + bfm.horizontalAdvance(QStringLiteral("88"));
    p->setFont(bold);
    p->drawText(QRect(option.rect.left(), option.rect.top() + 6, right - option.rect.left(), bfm.height()),
                Qt::AlignRight | Qt::AlignTop, QString::number(zone));
    p->setFont(regular);
    // The label offset is the same as in PopupItemWidth, so the popup width computed there fits
    // what is painted here.
    const int labelsLeft =
        option.rect.left() + QFontMetrics(mCombo->font()).horizontalAdvance(QStringLiteral("Zone")) + 9;
    DrawZoneLabels(*p, index.data(Qt::DisplayRole).toString(), qMax(labelsLeft, right + 4), option.rect.top(),
                   option.rect.right());
    p->restore();
}

TVolumeTrackBar::TVolumeTrackBar(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    // The range is 0..160 with ticks every 16, which gives 11 tick positions.
    setRange(0, 160);
    setSingleStep(4);
    setPageStep(16);
    setTickPosition(QSlider::TicksBothSides);
    setTickInterval(16);
    // Position 0 at the top, as the bar's position is 160 - volume.
    setInvertedAppearance(true);
    setInvertedControls(true);
    // The bar starts at 160, the bottom, which is volume 0.
    setValue(160);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(45);
}

void TVolumeTrackBar::SetSelection(int start, int end) {
    // Both ends are clamped to 0..160. Start is not checked against end.
    mSelStart = qBound(0, start, 160);
    mSelEnd = qBound(0, end, 160);
    update();
}

void TVolumeTrackBar::SetShownVolume(int volume) {
    // The volume is not clamped here; VolumeColumnColour clamps the colour components it produces.
    mShownVolume = volume;
    update();
}

// Gives a green-to-red ramp. Up to 80, red rises from 60 toward 192 while green stays 192; above
// 80, red stays 192 while green falls to 60 at 160. For example, v 40 gives red 66+60 = 126 and
// green 192, and v 160 gives green 60.
QColor VolumeColumnColour(int v, int column) {
    int red, green;
    if (v <= 80) {
        red = int(std::lrint(v * 132.0 / 80 + 60));
        green = 192;
    } else {
        red = 192;
        green = int(std::lrint((160 - v) * 132.0 / 80)) + 60;
    }
    int blue = 0;
    // Columns 0–2 keep the base colour. From column 3 on, each column adds 10 to red and green and
    // 8 to blue, so column 5 adds 30, 30 and 24 before clamping to 0–255.
    if (column >= 3) {
        const int steps = column - 2;
        red += 10 * steps;
        green += 10 * steps;
        blue += 8 * steps;
    }
    return QColor(qBound(0, red, 255), qBound(0, green, 255), qBound(0, blue, 255));
}

void TVolumeTrackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // The channel runs between the thumb's centre positions at both ends.
    const int half = handle.height() / 2;
    const int top = half + 1;
    const int bottom = height() - half - 1;
    const int cx = width() / 2;
    const QRect channel(cx - 4, top, 8, qMax(1, bottom - top));
    // Draws a sunken one-pixel frame just outside the channel.
    qDrawShadePanel(&p, channel.adjusted(-1, -1, 1, 1), palette(), true, 1);
    p.fillRect(channel, Qt::darkGray);
    // Permitted range from the bottom: channel height * maximum / 160.
    const int maximum = 160 - mSelStart;
    const int rangeHeight = channel.height() * maximum / 160;
    const QRect range(channel.left(), channel.bottom() - rangeHeight + 1, channel.width(), rangeHeight);
    // One-pixel columns let each column take its own shade from VolumeColumnColour.
    for (int col = 0; col < range.width(); ++col)
        p.fillRect(QRect(range.left() + col, range.top(), 1, range.height()),
                   VolumeColumnColour(mShownVolume, col));
    // 11 etched tick pairs over the channel height.
    const int ticks = (maximum >= 0 ? (this->maximum() - minimum()) / tickInterval() : 0) + 1;
    // Ticks are spread evenly from top+1 over the channel height minus 2. For example, with 11
    // ticks and a 202-pixel channel they fall every 20 pixels.
    for (int i = 0; i < ticks; ++i) {
        const int y = top + 1 + (ticks > 1 ? (channel.height() - 2) * i / (ticks - 1) : 0);
        // A dark line with a light line one pixel below it gives an etched tick on each side of
        // the channel.
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(channel.left() - 6, y, channel.left() - 2, y);
        p.drawLine(channel.right() + 3, y, width() - 6, y);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(channel.left() - 6, y + 1, channel.left() - 2, y + 1);
        p.drawLine(channel.right() + 3, y + 1, width() - 6, y + 1);
    }
    // The thumb as the style draws it.
    opt.subControls = QStyle::SC_SliderHandle;
    // Only the handle is drawn by the style; the groove and ticks were painted above.
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
}

void TVolumeTrackBar::keyPressEvent(QKeyEvent* event) {
    // The callback sees the key before the slider acts on it. It cannot stop the slider, because
    // the base handler always runs afterwards.
    if (OnKeyDown) OnKeyDown(event);
    QSlider::keyPressEvent(event);
}

void TVolumeTrackBar::keyReleaseEvent(QKeyEvent* event) {
    // Release events follow the same order: the callback first, then the slider.
    if (OnKeyUp) OnKeyUp(event);
    QSlider::keyReleaseEvent(event);
}

} // namespace zcs
