/*
 * Draws the starter content's pictures with QPainter and builds its sounds as WAV bytes.
 * Backgrounds and button faces branch on TLook: Mono keeps to black and white, while Colour layers
 * gradients. A button face shows either a symbol or its label, and the symbol wins when both are
 * given. DrawSymbol draws the symbol in a unit box scaled into the middle of the face. A label is
 * shrunk until it fits. Each of the three sounds passes a function of time in seconds to Wave,
 * which samples it at SampleRate and wraps the 16-bit PCM in a RIFF header.
 */
#include "packaging/content/StarterArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <numbers>

namespace starter {

namespace {

// Frames per second of every sound. The sounds size their frame counts as SampleRate * ms / 1000,
// so their durations stay the same if this changes, and Wave writes it into the header so players
// use the same rate.
constexpr int SampleRate = 16000;

// The symbols are drawn in a unit box (0..1 both ways), scaled into the face.
void DrawSymbol(QPainter& P, TSymbol Symbol, const QRectF& Box, const QColor& Ink) {
    // The drawing square is the largest square centred in Box, so symbols keep their proportions
    // on non-square faces: for a 40x20 box, s is 20 and the square spans x 10..30.
    const double s = std::min(Box.width(), Box.height());
    const QRectF b(Box.center().x() - s / 2, Box.center().y() - s / 2, s, s);
    // Maps unit coordinates into that square: (0.5, 0.5) is its centre and (1, 1) its bottom-right
    // corner.
    auto at = [&](double x, double y) { return QPointF(b.left() + x * s, b.top() + y * s); };
    auto poly = [&](std::initializer_list<std::pair<double, double>> Points) {
        QPolygonF p;
        for (auto [x, y] : Points) p << at(x, y);
        P.drawPolygon(p);
    };
    // Shapes are filled with the ink and have no outline by default; only the symbols drawn with
    // lines switch to the pen below.
    P.setBrush(Ink);
    P.setPen(Qt::NoPen);
    // Stroke width is 12% of the square but at least one pixel: a 20-pixel square gives 2.4.
    const double line = std::max(1.0, s * 0.12);
    QPen pen(Ink, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (Symbol) {
    // None draws nothing, which matches the caller's test before it calls in.
    case TSymbol::None: break;
    case TSymbol::Play: poly({{0.2, 0.1}, {0.9, 0.5}, {0.2, 0.9}}); break;
    case TSymbol::Pause:
        P.drawRect(QRectF(at(0.2, 0.15), at(0.42, 0.85)));
        P.drawRect(QRectF(at(0.58, 0.15), at(0.8, 0.85)));
        break;
    case TSymbol::Stop: P.drawRect(QRectF(at(0.18, 0.18), at(0.82, 0.82))); break;
    case TSymbol::Eject:
        poly({{0.5, 0.12}, {0.9, 0.58}, {0.1, 0.58}});
        P.drawRect(QRectF(at(0.1, 0.7), at(0.9, 0.86)));
        break;
    case TSymbol::Rewind:
        poly({{0.5, 0.15}, {0.05, 0.5}, {0.5, 0.85}});
        poly({{0.95, 0.15}, {0.5, 0.5}, {0.95, 0.85}});
        break;
    case TSymbol::FastForward:
        poly({{0.05, 0.15}, {0.5, 0.5}, {0.05, 0.85}});
        poly({{0.5, 0.15}, {0.95, 0.5}, {0.5, 0.85}});
        break;
    case TSymbol::Next:
        poly({{0.1, 0.15}, {0.72, 0.5}, {0.1, 0.85}});
        P.drawRect(QRectF(at(0.74, 0.15), at(0.9, 0.85)));
        break;
    case TSymbol::Previous:
        poly({{0.9, 0.15}, {0.28, 0.5}, {0.9, 0.85}});
        P.drawRect(QRectF(at(0.1, 0.15), at(0.26, 0.85)));
        break;
    case TSymbol::Up: poly({{0.5, 0.15}, {0.9, 0.75}, {0.1, 0.75}}); break;
    case TSymbol::Down: poly({{0.1, 0.25}, {0.9, 0.25}, {0.5, 0.85}}); break;
    case TSymbol::Left: poly({{0.15, 0.5}, {0.75, 0.1}, {0.75, 0.9}}); break;
    case TSymbol::Right: poly({{0.85, 0.5}, {0.25, 0.1}, {0.25, 0.9}}); break;
    case TSymbol::Power:
        P.setBrush(Qt::NoBrush);
        P.setPen(pen);
        // Qt takes arc angles in sixteenths of a degree; the negative span draws clockwise from
        // 120 degrees, covering 240 degrees of the circle.
        P.drawArc(QRectF(at(0.15, 0.2), at(0.85, 0.9)), 120 * 16, -240 * 16);
        P.drawLine(at(0.5, 0.08), at(0.5, 0.5));
        break;
    case TSymbol::VolumeUp:
    case TSymbol::VolumeDown:
    case TSymbol::Mute:
        // The speaker body is shared by the three volume symbols; only the marks to its right
        // differ.
        poly({{0.05, 0.35}, {0.25, 0.35}, {0.5, 0.12}, {0.5, 0.88}, {0.25, 0.65}, {0.05, 0.65}});
        // The pen is set only after the body is filled, so the body keeps no outline while the
        // lines below get their width.
        P.setPen(pen);
        if (Symbol == TSymbol::Mute) {
            P.drawLine(at(0.62, 0.35), at(0.92, 0.65));
            P.drawLine(at(0.92, 0.35), at(0.62, 0.65));
        } else {
            P.drawLine(at(0.6, 0.5), at(0.95, 0.5));
            // The vertical stroke sits at 0.775, the midpoint of the 0.6..0.95 bar, so the two
            // strokes form a plus.
            if (Symbol == TSymbol::VolumeUp) P.drawLine(at(0.775, 0.32), at(0.775, 0.68));
        }
        break;
    case TSymbol::Home:
        poly({{0.5, 0.08}, {0.92, 0.48}, {0.08, 0.48}});
        P.drawRect(QRectF(at(0.2, 0.48), at(0.8, 0.9)));
        break;
    case TSymbol::Back:
        poly({{0.08, 0.5}, {0.45, 0.15}, {0.45, 0.85}});
        P.drawRect(QRectF(at(0.42, 0.38), at(0.92, 0.62)));
        break;
    }
}

// PCM samples (-1..1) as a 16-bit mono WAV file.
QByteArray Wave(int Frames, const std::function<double(double)>& Sample) {
    QByteArray pcm(Frames * 2, Qt::Uninitialized);
    for (int i = 0; i < Frames; ++i) {
        // Frame i is sampled at i / SampleRate seconds; values outside -1..1 are clamped so the
        // int16 conversion cannot wrap.
        const double v = std::clamp(Sample(double(i) / SampleRate), -1.0, 1.0);
        // Scaled to 30000 rather than the int16 maximum, which leaves headroom: 1.0 becomes 30000
        // and -0.5 becomes -15000, stored little-endian.
        qToLittleEndian(int16_t(std::lround(v * 30000)), pcm.data() + 2 * i);
    }
    QByteArray file;
    auto le16 = [&](uint16_t v) { char b[2]; qToLittleEndian(v, b); file.append(b, 2); };
    auto le32 = [&](uint32_t v) { char b[4]; qToLittleEndian(v, b); file.append(b, 4); };
    file.append("RIFF");
    // The RIFF size counts everything after this field: 36 header bytes ("WAVE", the 24-byte fmt
    // chunk and the data chunk's 8-byte header) plus the PCM.
    le32(uint32_t(36 + pcm.size()));
    file.append("WAVEfmt ");
    // The fmt chunk holds 16 bytes: format 1 (PCM), one channel, the rate, the byte rate (two
    // bytes per frame), a block of 2 bytes and 16 bits per sample.
    le32(16);
    le16(1);
    le16(1);
    le32(SampleRate);
    le32(SampleRate * 2);
    le16(2);
    le16(16);
    file.append("data");
    le32(uint32_t(pcm.size()));
    file.append(pcm);
    return file;
}

double Tone(double Hz, double T) { return std::sin(2 * std::numbers::pi * Hz * T); }

} // namespace

// Mono draws a one-pixel white line on the top and bottom rows of black; the 0.5 offsets put each
// line on pixel centres, so antialiasing keeps it to a single row.
QImage DrawBackground(QSize Size, TLook Look) {
    QImage image(Size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = Size.width(), h = Size.height();
    if (Look == TLook::Mono) {
        image.fill(Qt::black);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
        p.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
        return image;
    }
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(28, 44, 78));
    sky.setColorAt(0.6, QColor(16, 24, 44));
    sky.setColorAt(1, QColor(8, 10, 20));
    p.fillRect(image.rect(), sky);
    // Soft glows in two corners and a thin band across the top.
    const double r = std::max(w, h) * 0.6;
    // The glow is centred near the top-right with a radius of 0.6 of the longer side; its alpha
    // falls to 0 at the rim, so the fill tints only inside the circle.
    QRadialGradient glow(QPointF(w * 0.85, h * 0.1), r);
    glow.setColorAt(0, QColor(90, 130, 200, 90));
    glow.setColorAt(1, QColor(90, 130, 200, 0));
    p.fillRect(image.rect(), glow);
    QRadialGradient low(QPointF(w * 0.1, h * 1.0), r * 0.8);
    low.setColorAt(0, QColor(40, 150, 160, 70));
    low.setColorAt(1, QColor(40, 150, 160, 0));
    p.fillRect(image.rect(), low);
    // The band lies at 4% of the height and is at least one pixel tall.
    p.fillRect(QRectF(0, h * 0.04, w, std::max(1.0, h * 0.006)), QColor(150, 180, 230, 120));
    return image;
}

QImage DrawButtonFace(QSize Size, const QString& Label, TSymbol Symbol, bool Pressed, TLook Look) {
    // The alpha channel keeps the corners outside the rounded rectangle transparent.
    QImage image(Size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel inset puts the one-pixel pen on whole pixels inside the image, so its edge is
    // not cut off.
    const QRectF box = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(box.width(), box.height()) * 0.25;
    QColor ink;
    if (Look == TLook::Mono) {
        p.setPen(QPen(Qt::white, 1));
        // In Mono a pressed face inverts: it is filled white with black ink, and otherwise black
        // with white ink.
        p.setBrush(Pressed ? Qt::white : Qt::black);
        p.drawRoundedRect(box, radius, radius);
        ink = Pressed ? Qt::black : Qt::white;
    } else {
        QLinearGradient face(0, 0, 0, Size.height());
        face.setColorAt(0, Pressed ? QColor(40, 110, 170) : QColor(96, 112, 140));
        face.setColorAt(1, Pressed ? QColor(20, 70, 120) : QColor(44, 52, 70));
        p.setPen(QPen(Pressed ? QColor(150, 210, 255) : QColor(170, 185, 210), 1));
        p.setBrush(face);
        p.drawRoundedRect(box, radius, radius);
        ink = QColor(235, 240, 250);
    }
    // The symbol gets the middle 60% of the face, 20% trimmed from each side.
    const QRectF inner = box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2,
                                      -box.height() * 0.2);
    if (Symbol != TSymbol::None) {
        DrawSymbol(p, Symbol, inner, ink);
    } else if (!Label.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        // Labels start at 42% of the face height, never below 7 pixels; the loop then leaves 4
        // pixels of slack and stops at 7 pixels even if the label is still too wide.
        font.setPixelSize(std::max(7, int(Size.height() * 0.42)));
        font.setHintingPreference(QFont::PreferNoHinting);
        // Long labels shrink to fit the face.
        while (font.pixelSize() > 7 && QFontMetrics(font).horizontalAdvance(Label) > box.width() - 4)
            font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, Label);
    }
    return image;
}

// 30 ms gives 480 frames; by the end exp(-250t) has fallen to e^-7.5, about 0.0006.
QByteArray ClickWave() {
    // A short tick: a high tone that dies away within a few milliseconds.
    return Wave(SampleRate * 30 / 1000, [](double t) { return 0.8 * std::exp(-t * 250) * Tone(2400, t); });
}

QByteArray ChimeWave() {
    // Two soft bell tones, the second a fifth below the first.
    return Wave(SampleRate * 900 / 1000, [](double t) {
        // Each bell adds an octave partial at 0.3 of the strength. The second bell starts at 0.3 s
        // with its own decay. The 0.7 factor keeps the sum in range: 0.5 * 1.3 * 2 * 0.7 is about
        // 0.91 at most.
        double v = 0.5 * std::exp(-t * 5) * (Tone(880, t) + 0.3 * Tone(1760, t));
        if (t > 0.3) v += 0.5 * std::exp(-(t - 0.3) * 5) * (Tone(587.3, t) + 0.3 * Tone(1174.7, t));
        return v * 0.7;
    });
}

QByteArray AlertWave() {
    // Three short beeps.
    return Wave(SampleRate * 540 / 1000, [](double t) {
        // 540 ms holds three 0.18 s cycles: 0.12 s of tone, then 0.06 s of silence.
        const double inBeep = std::fmod(t, 0.18);
        if (inBeep > 0.12) return 0.0;
        // The edge ramps over 5 ms at each end of a beep to soften its start and stop: 2.5 ms in,
        // edge is 0.5.
        const double edge = std::min(1.0, std::min(inBeep, 0.12 - inBeep) * 200);
        return 0.6 * edge * (Tone(1000, t) + 0.25 * Tone(3000, t));
    });
}

} // namespace starter
