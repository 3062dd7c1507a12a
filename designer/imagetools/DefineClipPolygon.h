#pragma once
// The clipping-polygon editor: a modal dialog in which the user draws the
// outline outside which a panel image's pixels are not shown on the panel.
// It edits a working copy of the image's polygon and writes it back only when
// the user confirms a valid polygon. One instance serves the whole run
// (frmDefineClipPolygon, made at start-up); GUI thread.
#include "panelkit/PanelGraphics.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;

namespace zdm {

// Drops the vertices that lie on a straight run from their predecessor to
// their successor in the same direction (cyclically; only with 3 or more
// vertices). Directions compare exactly: same direction when the cross
// product is 0 and the dot product positive; an edge of length 0 points up.
void RemoveCollinearVertices(TPolygon& Polygon);
// The closed outline changes between rising and falling y fewer than 4
// times (fewer than 3 vertices always pass).
bool IsYMonotone(const TPolygon& Polygon);

class TClipPaintBox;

class TfrmDefineClipPolygon : public QDialog {
    Q_OBJECT

public:
    static constexpr int MaxVertices = 10;

    explicit TfrmDefineClipPolygon(QWidget* Owner = nullptr);
    ~TfrmDefineClipPolygon() override;

    // Edits Image's clipping polygon; True when the user confirmed a valid
    // polygon, which the image then holds. Cancel leaves the image unchanged.
    bool DefineClipPolygon(TTouchPanelImage* Image);

    const TPolygon& GetWorkingPolygon() const { return ClippingPolygon; }
    int GetSelectedPoint() const { return SelectedPoint; }
    // The integer value of the zoom box, 1 when it is not a number.
    int Zoom() const;

private:
    friend class TClipPaintBox;

    void cmbZoomChange();
    void optShowTransparentPixelsClick();
    void btnClearClick();
    void btnOKClick();
    void SizePaintBox();
    void PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint Pos);
    void PaintBoxMouseMove(QPoint Pos);
    void PaintBoxMouseUp();
    void PaintBoxPaint(QPainter& Painter);
    const QImage& HelperBitmap();

    TTouchPanelImage* mImage = nullptr;
    TPolygon ClippingPolygon;
    int SelectedPoint = -1;
    QImage mHelperBMP;

    QScrollArea* mScrollBox;
    TClipPaintBox* mPaintBox;
    QComboBox* cmbZoom;
    QCheckBox* optShowTransparentPixels;
    QPushButton* btnClear;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// The run's one clip polygon dialog (none before start-up made it).
extern TfrmDefineClipPolygon* frmDefineClipPolygon;
// Registers its making among the start-up's shared forms.
void RegisterClipPolygonDialog();

} // namespace zdm
