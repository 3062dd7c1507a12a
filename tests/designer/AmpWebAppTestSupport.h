#pragma once
// Helpers of the web-app designer tests: a paint device that records the
// texts and pictures drawn on it, and drag objects as the designer's views
// make them.
#include "model/widgets/ZDMDrag.h"

#include <QFontMetricsF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QStringList>
#include <memory>

namespace webapptest {

class TDrawRecorder : public QPaintDevice {
public:
    TDrawRecorder() : mEngine(this) {}
    QPaintEngine* paintEngine() const override { return const_cast<TEngine*>(&mEngine); }
    QStringList Texts;
    // Where each text stands, measured with the font it was drawn in: from
    // its start to its advance, from its ascent to its descent.
    QList<QRectF> Extents;
    int Pixmaps = 0;

protected:
    int metric(PaintDeviceMetric Metric) const override {
        switch (Metric) {
        case PdmWidth:
        case PdmHeight: return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    class TEngine : public QPaintEngine {
    public:
        explicit TEngine(TDrawRecorder* Owner) : QPaintEngine(AllFeatures), mOwner(Owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++mOwner->Pixmaps; }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
            ++mOwner->Pixmaps;
        }
        void drawTextItem(const QPointF& At, const QTextItem& Item) override {
            mOwner->Texts << Item.text();
            const QFontMetricsF metrics(Item.font());
            mOwner->Extents << QRectF(At.x(), At.y() - metrics.ascent(), metrics.horizontalAdvance(Item.text()),
                                      metrics.ascent() + metrics.descent());
        }
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}

    private:
        TDrawRecorder* mOwner;
    };
    TEngine mEngine;
};

// A drag of one object that started on Control.
inline std::unique_ptr<TZDMDragObject> DragOf(QObject* Control, TZDMObject* Object) {
    auto drag = std::make_unique<TZDMDragObject>(Control);
    drag->SetZDMObject(Object);
    return drag;
}

} // namespace webapptest
