#pragma once
// The properties panel of a panel image, shown by the panel designer windows
// when an image is selected: a preview at the panel's display size, the
// image's size in the panel, width and height, its transparency, the internal
// picture format, and buttons to load, save, clip or replace the image by a
// text image. Every change goes to the image, which records it for undo and
// reports it to its document; the panel keeps no copy of the image. The
// controls write to the image only from user signals (clicked, triggered), so
// filling them never changes the image. GUI thread.
#include "panelkit/TouchPanel.h"

#include <QFrame>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollArea;
class QToolButton;
class QPushButton;

namespace zdm {

class TColourSwatch;

// The file dialog's default extension and filter for a picture format.
QString GraphicExtension(TGraphicClass GraphicClass);
QString GraphicFilter(TGraphicClass GraphicClass);
// The name an unnamed image takes from a file: no folder, nothing from the first ".".
QString ImageNameFromFile(const QString& FileName);
// Which transparency choices the available modes allow: the transparent
// colour (mode 1) and alpha blending (mode 2); "none" is always there.
struct TTransparencyChoices {
    bool TransparentColour;
    bool Alpha;
};
TTransparencyChoices TransparencyChoicesEnabled(const QList<int>& Modes);
// The JPEG quality typed into the conversion question: 1-100, else EConvertError.
int ParseJpegQuality(const QString& Text);

class TFrameImageProperties : public QFrame {
    Q_OBJECT

public:
    explicit TFrameImageProperties(QWidget* Parent = nullptr);
    ~TFrameImageProperties() override;

    void Init(TTouchPanel* Keypad);
    void Done();
    // Shows Image; the image already shown is refreshed only when it changed.
    void ShowImage(TTouchPanelImage* Image);
    // Refreshes every control from the image.
    void UpdateProperties();

    TTouchPanelImage* GetImage() const { return mImage; }
    // What the preview shows (tests and screenshots).
    QImage PreviewPicture() const;

private:
    class TPreview;

    void btnLoadImageClick();
    void btnSaveImageClick();
    void btnTextImageClick();
    void btnImageClippingClick();
    void btnInternalImageTypeClick();
    void ConvertClick(TGraphicClass GraphicClass);
    void TransparencyClick(int Mode);
    void ctrlTransparentColourClick();
    void PlaceBoundary();

    TTouchPanelImage* mImage = nullptr;
    TTouchPanel* mKeypad = nullptr;

    QWidget* mHeader;
    QToolButton* btnLoadImage;
    QToolButton* btnSaveImage;
    QToolButton* btnTextImage;
    QScrollArea* mPreviewScroll;
    TPreview* mPreview;
    QLabel* mPreviewImage;
    QFrame* mBoundary;
    QLineEdit* txtImageSize;
    QLineEdit* txtImageWidth;
    QLineEdit* txtImageHeight;
    QPushButton* btnImageClipping;
    QPushButton* btnInternalImageType;
    QCheckBox* chkShowBoundaries;
    QCheckBox* chkCenterImage;
    QCheckBox* chkHashedBackground;
    TColourSwatch* ctrlTransparentColour;
    QRadioButton* optTransparentColourNone;
    QRadioButton* optTransparentColour;
    QRadioButton* optTransparencyAlpha;
    QMenu* mTypeMenu;
    QAction* mnuPNG;
    QAction* mnuJPEG;
    QAction* mnuBitmap;
};

} // namespace zdm
