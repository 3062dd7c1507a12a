/*
 * Runs the modal clipping-polygon editor. DefineClipPolygon copies an image's polygon into
 * ClippingPolygon, and TClipPaintBox passes its paint and mouse events back to the dialog. The
 * mouse handlers add, select, drag and delete vertices in image pixels, scaled by the zoom box. On
 * OK the polygon is first cleaned by RemoveCollinearVertices, and the dialog accepts only when it
 * has at most MaxVertices vertices and passes IsYMonotone; only an accepted polygon is written
 * back to the image. The image pointer and the cached helper bitmap are held only while a run is
 * under way, and the galleries reach the dialog through a registered editor factory.
 */
#include "designer/imagetools/DefineClipPolygon.h"

#include "designer/seams/ShellInterfaces.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zdm {

// Set by the factory that RegisterClipPolygonDialog registers and cleared by the destructor. The
// registered editor and the image properties frame test it before each use.
TfrmDefineClipPolygon* frmDefineClipPolygon = nullptr;

namespace {
// The galleries reach the run's dialog through the designer's seam.
const bool ClipPolygonEditorRegistered = [] {
    // This runs during static initialisation, so the factory is registered before any dialog
    // exists. The factory gives an empty editor while frmDefineClipPolygon is null. The editor it
    // returns tests the pointer again when called, and answers false for any object that is not a
    // TTouchPanelImage.
    RegisterClipPolygonEditor([]() -> TClipPolygonEditor {
        if (!frmDefineClipPolygon) return {};
        return [](TZDMObject* Picture) {
            auto* image = qobject_cast<TTouchPanelImage*>(Picture);
            return frmDefineClipPolygon && image && frmDefineClipPolygon->DefineClipPolygon(image);
        };
    });
    return true;
}();
} // namespace

namespace {

// The direction of the edge from P to Q as a vector; an edge of length 0
// points up (negative y), as a vertical edge that does not go down does.
QPoint EdgeDirection(QPoint P, QPoint Q) {
    const QPoint d = Q - P;
    return d.isNull() ? QPoint(0, -1) : d;
}

// Parallel and pointing the same way: a cross product of 0 rules out every other angle, and a
// positive dot product rules out opposite edges. Products are taken in 64 bits. For example (2,0)
// and (5,0) match, while (2,0) and (-3,0) do not, so a spike that doubles back keeps its tip.
bool SameDirection(QPoint A, QPoint B) {
    const int64_t cross = int64_t(A.x()) * B.y() - int64_t(A.y()) * B.x();
    const int64_t dot = int64_t(A.x()) * B.x() + int64_t(A.y()) * B.y();
    return cross == 0 && dot > 0;
}

// Packs a Qt colour into the panel layout 0x00BBGGRR and drops alpha: QColor(0x12,0x34,0x56) gives
// 0x563412.
TColor ToColor(const QColor& c) {
    return TColor(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

const char* const ClipCaption = "Clipping Polygon";

} // namespace

// Example: (0,0),(2,0),(4,0),(4,4),(0,4). Vertex (2,0) has incoming edge (2,0) and outgoing edge
// (2,0), the same direction, so it is removed, leaving the four corners.
void RemoveCollinearVertices(TPolygon& Polygon) {
    if (Polygon.size() < 3) return;
    // Starts with the closing edge from the last vertex to the first, so vertex 0 is tested
    // against its real predecessor.
    QPoint previous = EdgeDirection(Polygon.last(), Polygon.first());
    int i = 0;
    while (i < Polygon.size()) {
        const QPoint direction = EdgeDirection(Polygon[i], Polygon[(i + 1) % Polygon.size()]);
        // After a removal i does not advance, so the former successor is tested next. It is
        // compared with the removed vertex's outgoing edge, which points the same way as the
        // merged edge.
        if (SameDirection(direction, previous))
            Polygon.removeAt(i);
        else
            ++i;
        previous = direction;
    }
}

// Horizontal edges are skipped, and the first rising or falling edge counts as a change because
// direction starts at None. Walking a y-monotone outline from the middle of a run gives at most 3
// changes: rising, falling, then rising again to close the loop. A zigzag such as
// (0,0),(2,4),(4,0),(6,4),(6,8),(0,8) gives rising, falling, rising, falling, which is 4 changes,
// so it fails.
bool IsYMonotone(const TPolygon& Polygon) {
    if (Polygon.size() < 3) return true;
    enum { None, Rising, Falling } direction = None;
    int changes = 0;
    for (int i = 0; i < Polygon.size(); ++i) {
        const int y = Polygon[i].y();
        const int next = Polygon[(i + 1) % Polygon.size()].y();
        if (next > y && direction != Rising) {
            direction = Rising;
            ++changes;
        } else if (next < y && direction != Falling) {
            direction = Falling;
            ++changes;
        }
    }
    return changes < 4;
}

// The paint box inside the scroll box: hands its paint and mouse events to
// the dialog.
class TClipPaintBox : public QWidget {
public:
    explicit TClipPaintBox(TfrmDefineClipPolygon* Form) : QWidget(nullptr), mForm(Form) {
        setObjectName(QStringLiteral("PaintBox"));
        // With tracking off, Qt sends move events only while a button is held, so
        // PaintBoxMouseMove is reached only during a drag.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        platform::Guarded([&] {
            QPainter painter(this);
            mForm->PaintBoxPaint(painter);
        });
    }
    void mousePressEvent(QMouseEvent* e) override {
        platform::Guarded(
            [&] { mForm->PaintBoxMouseDown(e->button(), e->modifiers(), e->position().toPoint()); });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        platform::Guarded([&] { mForm->PaintBoxMouseMove(e->position().toPoint()); });
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        platform::Guarded([&] { mForm->PaintBoxMouseUp(); });
    }

private:
    TfrmDefineClipPolygon* mForm;
};

TfrmDefineClipPolygon::TfrmDefineClipPolygon(QWidget* Owner) : QDialog(Owner) {
    setObjectName(QStringLiteral("frmDefineClipPolygon"));
    setWindowTitle(QStringLiteral("Set up clipping region"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    auto* instruction = new QLabel(QStringLiteral("Click on the outer edges of the image to define points of "
                                                  "a polygon for clipping away unused regions. "
                                                  "The polygon can have a maximum of 10 points and it must "
                                                  "be convex in the Y domain. Badly placed points "
                                                  "can be deleted by clicking on them while pressing the "
                                                  "Ctrl key, or they can be dragged to a new position "
                                                  "using the mouse."));
    instruction->setObjectName(QStringLiteral("lblInstruction"));
    instruction->setWordWrap(true);

    mPaintBox = new TClipPaintBox(this);
    mScrollBox = new QScrollArea;
    mScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    mScrollBox->setWidget(mPaintBox);
    // Keeps the fixed size set by SizePaintBox, so the scroll area scrolls across a large zoomed
    // image instead of shrinking it.
    mScrollBox->setWidgetResizable(false);

    cmbZoom = new QComboBox;
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8"),
                       QStringLiteral("16")});
    // Index 3 is the entry "8", so the editor opens at zoom 8, where the pixel grid is drawn.
    cmbZoom->setCurrentIndex(3);
    optShowTransparentPixels = new QCheckBox(QStringLiteral("Show semi-opaque pixels"));
    optShowTransparentPixels->setObjectName(QStringLiteral("optShowTransparentPixels"));
    btnClear = new QPushButton(QStringLiteral("Clear"));
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"));
    zoomLabel->setBuddy(cmbZoom);
    auto* controls = new QHBoxLayout;
    controls->addWidget(zoomLabel);
    controls->addWidget(cmbZoom);
    controls->addWidget(optShowTransparentPixels);
    controls->addStretch(1);
    controls->addWidget(btnClear);
    controls->addWidget(btnOK);
    controls->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addWidget(mScrollBox, 1);
    layout->addLayout(controls);
    resize(520, 460);

    // A new zoom resizes the paint box and repaints it. The vertices stay in image pixels, so they
    // scale with the view.
    connect(cmbZoom, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmDefineClipPolygon::cmbZoomChange));
    connect(optShowTransparentPixels, &QCheckBox::clicked, this,
            platform::Guard(this, &TfrmDefineClipPolygon::optShowTransparentPixelsClick));
    connect(btnClear, &QPushButton::clicked, this,
            platform::Guard(this, &TfrmDefineClipPolygon::btnClearClick));
    connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &TfrmDefineClipPolygon::btnOKClick));
    // Cancel rejects directly, so DefineClipPolygon discards the working polygon and the image
    // keeps its old one.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmDefineClipPolygon::~TfrmDefineClipPolygon() {
    // Clears the shared pointer only when it refers to this dialog, so the registered editor stops
    // using it.
    if (frmDefineClipPolygon == this) frmDefineClipPolygon = nullptr;
}

bool TfrmDefineClipPolygon::DefineClipPolygon(TTouchPanelImage* Image) {
    if (!Image) return false;
    // Clears the selection and the helper bitmap cached for the previous image before loading the
    // new image's polygon as the working copy.
    SelectedPoint = -1;
    mHelperBMP = QImage();
    mImage = Image;
    ClippingPolygon = Image->GetClippingPolygon();
    SizePaintBox();
    // Accepted comes only from btnOKClick, after its checks pass, so only a checked polygon
    // reaches SetClippingPolygon.
    const bool confirmed = platform::RunModal(*this) == QDialog::Accepted;
    if (confirmed) mImage->SetClippingPolygon(ClippingPolygon);
    mHelperBMP = QImage();
    // Drops the image afterwards, so stray paint or mouse events between runs return at once.
    mImage = nullptr;
    SelectedPoint = -1;
    return confirmed;
}

int TfrmDefineClipPolygon::Zoom() const {
    bool ok = false;
    const int zoom = cmbZoom->currentText().toInt(&ok);
    // Falls back to 1 if the text is not a number or is not positive, so the divisions in the
    // mouse handlers never divide by zero.
    return ok && zoom > 0 ? zoom : 1;
}

void TfrmDefineClipPolygon::SizePaintBox() {
    const int zoom = Zoom();
    const int width = mImage ? mImage->GetWidth() : 0;
    const int height = mImage ? mImage->GetHeight() : 0;
    // The extra pixel leaves room for the last grid line at width*zoom. For example, a 32×20 image
    // at zoom 8 gives a 257×161 box.
    mPaintBox->setFixedSize(width * zoom + 1, height * zoom + 1);
    mPaintBox->update();
}

void TfrmDefineClipPolygon::cmbZoomChange() {
    SizePaintBox();
}

void TfrmDefineClipPolygon::optShowTransparentPixelsClick() {
    // Drops the cached bitmap so that HelperBitmap rebuilds it over the other background on the
    // next paint.
    mHelperBMP = QImage();
    mPaintBox->update();
}

void TfrmDefineClipPolygon::btnClearClick() {
    ClippingPolygon.clear();
    mPaintBox->update();
}

void TfrmDefineClipPolygon::btnOKClick() {
    // Collinear points are removed first, so the vertex limit applies to the cleaned polygon. The
    // cleaned polygon stays in the working copy and is repainted even when a message rejects it.
    RemoveCollinearVertices(ClippingPolygon);
    mPaintBox->update();
    const QString caption = QString::fromLatin1(ClipCaption);
    if (ClippingPolygon.size() > MaxVertices) {
        platform::ShowMessageBox(QStringLiteral("The polygon cannot have more than 10 vertices."), caption,
                                 platform::MsgIcon::Warning);
        return;
    }
    if (!IsYMonotone(ClippingPolygon)) {
        platform::ShowMessageBox(QStringLiteral("The polygon must be convex in the Y domain."), caption,
                                 platform::MsgIcon::Warning);
        return;
    }
    accept();
}

void TfrmDefineClipPolygon::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers,
                                              QPoint Pos) {
    // Only the left button edits. Presses outside the zoomed image, including on the extra grid
    // pixel, are ignored.
    if (Button != Qt::LeftButton || !mImage) return;
    const int zoom = Zoom();
    if (Pos.x() < 0 || Pos.y() < 0 || Pos.x() > mImage->GetWidth() * zoom - 1 ||
        Pos.y() > mImage->GetHeight() * zoom - 1)
        return;
    // Maps the click to an image pixel: at zoom 8, position (21,9) gives pixel (2,1).
    const QPoint pixel(Pos.x() / zoom, Pos.y() / zoom);
    // A vertex is hit only when the click falls in exactly the pixel it occupies. Otherwise
    // indexOf gives -1.
    SelectedPoint = int(ClippingPolygon.indexOf(pixel));
    mPaintBox->update();
    // Ctrl-click on a vertex deletes it and ends the selection, so no drag follows.
    if (SelectedPoint >= 0 && (Modifiers & Qt::ControlModifier)) {
        ClippingPolygon.removeAt(SelectedPoint);
        SelectedPoint = -1;
        return;
    }
    // A click on a free pixel, with or without Ctrl, appends a vertex at the end of the outline
    // and selects it, so the same press can drag it at once.
    if (SelectedPoint < 0) {
        ClippingPolygon.append(pixel);
        SelectedPoint = int(ClippingPolygon.size()) - 1;
    }
}

void TfrmDefineClipPolygon::PaintBoxMouseMove(QPoint Pos) {
    if (SelectedPoint < 0 || !mImage || SelectedPoint >= ClippingPolygon.size()) return;
    const int zoom = Zoom();
    const QPoint pixel(Pos.x() / zoom, Pos.y() / zoom);
    // Positions outside the image are ignored, so a dragged vertex stays at the last pixel inside
    // it.
    if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= mImage->GetWidth() || pixel.y() >= mImage->GetHeight())
        return;
    // Skips the repaint while the pointer stays within the same pixel.
    if (pixel == ClippingPolygon[SelectedPoint]) return;
    ClippingPolygon[SelectedPoint] = pixel;
    mPaintBox->update();
}

void TfrmDefineClipPolygon::PaintBoxMouseUp() {
    // Ends the drag and removes the white crosshair that marks the selected vertex.
    SelectedPoint = -1;
    mPaintBox->update();
}

const QImage& TfrmDefineClipPolygon::HelperBitmap() {
    // Built lazily and cached until a new image, the end of a run or the checkbox clears it.
    if (mHelperBMP.isNull() && mImage) {
        const QColor window = palette().color(QPalette::Window);
        if (optShowTransparentPixels->isChecked()) {
            // Over magenta, then the bare background back to the window's
            // colour: fully transparent pixels vanish, partly transparent
            // ones keep a magenta tint.
            QImage bmp = mImage->CreateHelperBitmap(0xFF00FF).convertToFormat(QImage::Format_RGB32);
            const QRgb replacement = window.rgb();
            // Any pixel within a few levels of pure magenta (red and blue at least 248, green at
            // most 3) is treated as bare background and repainted in the window colour.
            for (int y = 0; y < bmp.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(bmp.scanLine(y));
                for (int x = 0; x < bmp.width(); ++x)
                    if (qRed(line[x]) >= 248 && qGreen(line[x]) <= 3 && qBlue(line[x]) >= 248)
                        line[x] = replacement;
            }
            mHelperBMP = bmp;
        } else {
            // Without the option, the image is rendered straight onto the window colour, converted
            // to the panel layout by ToColor.
            mHelperBMP = mImage->CreateHelperBitmap(ToColor(window));
        }
    }
    return mHelperBMP;
}

void TfrmDefineClipPolygon::PaintBoxPaint(QPainter& Painter) {
    if (!mImage) return;
    const int zoom = Zoom();
    const int width = mImage->GetWidth();
    const int height = mImage->GetHeight();
    const QRect zoomed(0, 0, width * zoom, height * zoom);
    const QImage& bmp = HelperBitmap();
    if (!bmp.isNull()) Painter.drawImage(zoomed, bmp);

    // At zoom 8 and 16 a grey line runs along every pixel border: width+1 vertical and height+1
    // horizontal lines.
    if (zoom >= 8) {
        Painter.setPen(QPen(QColor(192, 192, 192), 1));
        for (int x = 0; x <= width; ++x)
            Painter.drawLine(x * zoom, 0, x * zoom, height * zoom);
        for (int y = 0; y <= height; ++y)
            Painter.drawLine(0, y * zoom, width * zoom, y * zoom);
    }
    // Vertices are drawn at the centre of their zoomed pixel: at zoom 8, pixel (2,1) maps to
    // (20,12).
    auto centre = [zoom](QPoint p) { return QPoint(p.x() * zoom + zoom / 2, p.y() * zoom + zoom / 2); };
    if (SelectedPoint >= 0 && SelectedPoint < ClippingPolygon.size()) {
        const QPoint c = centre(ClippingPolygon[SelectedPoint]);
        Painter.setPen(QPen(Qt::white, 1));
        Painter.drawLine(0, c.y(), width * zoom, c.y());
        Painter.drawLine(c.x(), 0, c.x(), height * zoom);
    }
    if (!ClippingPolygon.isEmpty()) {
        QPolygon outline;
        for (const QPoint& p : ClippingPolygon)
            outline << centre(p);
        Painter.setPen(QPen(Qt::blue, 2));
        Painter.setBrush(Qt::NoBrush);
        // drawPolygon closes the outline from the last vertex back to the first, which matches the
        // cyclic checks run on OK.
        Painter.drawPolygon(outline);
    }
    // Each vertex is shown as a blue square that fills its whole zoomed pixel. At zoom 1 only the
    // outline marks the vertices.
    if (zoom > 1) {
        Painter.setPen(QPen(Qt::yellow, 1));
        Painter.setBrush(Qt::blue);
        for (const QPoint& p : ClippingPolygon)
            Painter.drawRect(p.x() * zoom, p.y() * zoom, zoom, zoom);
    }
}

void RegisterClipPolygonDialog() {
    RegisterSharedForm([](QWidget* owner) -> QWidget* {
        // Stores the new dialog in the shared pointer that the editor factory and the image
        // properties frame use.
        frmDefineClipPolygon = new TfrmDefineClipPolygon(owner);
        return frmDefineClipPolygon;
    });
}

} // namespace zdm
