/*
 * Shows the properties of one panel image and lets the user change them. ShowImage selects the
 * image, and UpdateProperties rebuilds the preview, the sizes, the transparency radios, the swatch
 * and the format check marks from it. Each button or menu handler changes the image, through file
 * dialogs, the text image editor, the clip polygon dialog, a format conversion or the colour
 * dialog, and then calls UpdateProperties again. The preview label and the dotted boundary frame
 * sit loose in the preview area, and PlaceBoundary positions both. Init must supply the panel,
 * whose logical display size sets the preview size.
 */
#include "designer/imagetools/ImageProperties.h"

#include "designer/imagetools/ColourSwatch.h"
#include "designer/imagetools/DefineClipPolygon.h"
#include "designer/imagetools/TextImageFrm.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zdm {

namespace {

// Pairs of description and patterns, separated by '|', as platform::GetOpenFileName takes them.
// The first pair offers every supported extension at once.
const char* const LoadFilter = "Images (*.png, *.bmp, *.jpeg, *.gif)|*.BMP;*.PNG;*.JPEG;*.JPG;*.GIF|"
                               "Windows Bitmap|*.BMP|PNG Image|*.PNG|JPEG Image|*.JPEG;*.JPG|GIF Image|*.GIF";

// The header: a themed section header with the paint box's hint as caption.
class THeaderBox : public QWidget {
public:
    THeaderBox() {
        setObjectName(QStringLiteral("HeaderPaintBox"));
        setToolTip(QStringLiteral("Image Properties"));
        // The tooltip also serves as the header's caption, so changing it changes the drawn text.
        setFixedHeight(20);
    }

protected:
    void paintEvent(QPaintEvent*) override { ThemedHeaderPaint(this, toolTip()); }
};

} // namespace

// The preview area: a light grey diagonal cross hatch when asked for, the
// picture and the boundary frame as children.
class TFrameImageProperties::TPreview : public QWidget {
public:
    // Starts true, matching the checked state of chkHashedBackground. The checkbox's handler sets
    // it and repaints.
    bool Hashed = true;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!Hashed) return;
        QPainter p(this);
        p.fillRect(rect(), QBrush(QColor(0xD0, 0xD0, 0xD0), Qt::DiagCrossPattern));
    }
};

// Any class other than bitmap, JPEG or GIF, including PNG and gcNone, falls back to "png".
// GraphicFilter below uses the same fallback.
QString GraphicExtension(TGraphicClass GraphicClass) {
    switch (GraphicClass) {
    case gcBitmap:
        return QStringLiteral("bmp");
    case gcJPEG:
        return QStringLiteral("jpg");
    case gcGIF:
        return QStringLiteral("gif");
    default:
        return QStringLiteral("png");
    }
}

QString GraphicFilter(TGraphicClass GraphicClass) {
    switch (GraphicClass) {
    case gcBitmap:
        return QStringLiteral("Bitmaps (*.bmp)|*.bmp");
    case gcJPEG:
        return QStringLiteral("JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg");
    case gcGIF:
        return QStringLiteral("GIF Image (*.gif)|*.gif");
    default:
        return QStringLiteral("Portable Network Graphics (*.png)|*.png");
    }
}

// Keeps the file name up to its first dot: "/x/logo.big.png" gives "logo".
QString ImageNameFromFile(const QString& FileName) {
    return QFileInfo(FileName).fileName().section(QLatin1Char('.'), 0, 0);
}

// Each flag is true when the image lists that mode. Nothing here disables the "None" choice.
TTransparencyChoices TransparencyChoicesEnabled(const QList<int>& Modes) {
    return {Modes.contains(TTouchPanelImage::tmTransparentColour), Modes.contains(TTouchPanelImage::tmAlpha)};
}

// Surrounding blanks are ignored, so " 80 " gives 80. Anything that is not an integer, or an
// integer outside 1..100 such as "0" or "101", throws EConvertError quoting the text as typed.
int ParseJpegQuality(const QString& Text) {
    bool ok = false;
    const int quality = Text.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    if (quality < 1 || quality > 100)
        throw EConvertError(QStringLiteral("'%1' is not a compression factor from 1 to 100").arg(Text));
    return quality;
}

TFrameImageProperties::TFrameImageProperties(QWidget* Parent) : QFrame(Parent) {
    setObjectName(QStringLiteral("FrameImageProperties"));
    mHeader = new THeaderBox;

    auto makeTool = [](const char* name, const char* text) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(text));
        return b;
    };
    btnLoadImage = makeTool("btnLoadImage", "Load image");
    btnSaveImage = makeTool("btnSaveImage", "Save image");
    btnTextImage = makeTool("btnTextImage", "Create image containing text");
    auto* toolBar = new QHBoxLayout;
    toolBar->setSpacing(2);
    toolBar->addWidget(btnLoadImage);
    toolBar->addWidget(btnSaveImage);
    toolBar->addWidget(btnTextImage);
    toolBar->addStretch(1);

    mPreview = new TPreview;
    mPreview->setObjectName(QStringLiteral("Preview"));
    // The picture label and the boundary frame are children of the preview rather than of a
    // layout, so PlaceBoundary alone decides where they sit.
    mPreviewImage = new QLabel(mPreview);
    mPreviewImage->setObjectName(QStringLiteral("imgPreview"));
    mBoundary = new QFrame(mPreview);
    mBoundary->setObjectName(QStringLiteral("shpImageBoundary"));
    mBoundary->setStyleSheet(QStringLiteral("QFrame { border: 1px dotted grey; background: transparent; }"));
    // The dotted frame lets clicks pass through and stays hidden until "Show image boundaries" is
    // checked.
    mBoundary->setAttribute(Qt::WA_TransparentForMouseEvents);
    mBoundary->hide();
    mPreviewScroll = new QScrollArea;
    mPreviewScroll->setObjectName(QStringLiteral("PreviewScrollBox"));
    mPreviewScroll->setWidget(mPreview);
    mPreviewScroll->setWidgetResizable(false);
    mPreviewScroll->setFrameShape(QFrame::NoFrame);

    auto makeReadOnly = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    txtImageSize = makeReadOnly("txtImageSize");
    txtImageWidth = makeReadOnly("txtImageWidth");
    txtImageHeight = makeReadOnly("txtImageHeight");
    btnImageClipping = new QPushButton(QStringLiteral("Clipping..."));
    btnImageClipping->setObjectName(QStringLiteral("btnImageClipping"));
    btnInternalImageType = new QPushButton(QStringLiteral("Internal image type"));
    btnInternalImageType->setObjectName(QStringLiteral("btnInternalImageType"));
    btnInternalImageType->setToolTip(QStringLiteral(
        "The type of image used internally by ZDM. Does not affect the type of image stored on the "
        "touch panel but affects gallery sizes and loading times."));
    chkShowBoundaries = new QCheckBox(QStringLiteral("Show image boundaries"));
    chkShowBoundaries->setObjectName(QStringLiteral("chkShowBoundaries"));
    chkCenterImage = new QCheckBox(QStringLiteral("Center image"));
    chkCenterImage->setObjectName(QStringLiteral("chkCenterImage"));
    chkHashedBackground = new QCheckBox(QStringLiteral("Hashed background"));
    chkHashedBackground->setObjectName(QStringLiteral("chkHashedBackground"));
    chkHashedBackground->setChecked(true);

    ctrlTransparentColour = new TColourSwatch;
    ctrlTransparentColour->setObjectName(QStringLiteral("ctrlTransparentColour"));
    ctrlTransparentColour->setToolTip(QStringLiteral(
        "The transparent colour that is not painted. Click to select another colour. White cannot be used."));
    optTransparentColourNone = new QRadioButton(QStringLiteral("None"));
    optTransparentColourNone->setObjectName(QStringLiteral("optTransparentColourNone"));
    optTransparentColourNone->setChecked(true);
    optTransparentColour = new QRadioButton(QStringLiteral("Transparent colour"));
    optTransparentColour->setObjectName(QStringLiteral("optTransparentColour"));
    optTransparencyAlpha = new QRadioButton(QStringLiteral("Alpha blending"));
    optTransparencyAlpha->setObjectName(QStringLiteral("optTransparencyAlpha"));
    auto* transparency = new QGroupBox(QStringLiteral("Transparency"));
    transparency->setObjectName(QStringLiteral("grpTransparency"));
    auto* tLayout = new QGridLayout(transparency);
    tLayout->addWidget(optTransparentColourNone, 0, 0, 1, 2);
    tLayout->addWidget(optTransparentColour, 1, 0);
    tLayout->addWidget(ctrlTransparentColour, 1, 1);
    tLayout->addWidget(optTransparencyAlpha, 2, 0, 1, 2);

    mTypeMenu = new QMenu(this);
    mTypeMenu->setObjectName(QStringLiteral("mnuInternalImageType"));
    mnuPNG = mTypeMenu->addAction(QStringLiteral("PNG"));
    mnuJPEG = mTypeMenu->addAction(QStringLiteral("JPEG"));
    mnuBitmap = mTypeMenu->addAction(QStringLiteral("Bitmap"));
    // Checkable so that UpdateProperties can tick the entry for the picture's current format.
    for (QAction* a : {mnuPNG, mnuJPEG, mnuBitmap})
        a->setCheckable(true);

    auto* props = new QGridLayout;
    props->addWidget(new QLabel(QStringLiteral("Size (bytes):")), 0, 0);
    props->addWidget(txtImageSize, 0, 1);
    props->addWidget(new QLabel(QStringLiteral("Width:")), 1, 0);
    props->addWidget(txtImageWidth, 1, 1);
    props->addWidget(new QLabel(QStringLiteral("Height:")), 2, 0);
    props->addWidget(txtImageHeight, 2, 1);
    props->addWidget(btnImageClipping, 0, 2);
    props->addWidget(btnInternalImageType, 1, 2);
    props->addWidget(chkShowBoundaries, 3, 0, 1, 3);
    props->addWidget(chkCenterImage, 4, 0, 1, 3);
    props->addWidget(chkHashedBackground, 5, 0, 1, 3);
    props->addWidget(transparency, 6, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(mHeader);
    layout->addLayout(toolBar);
    layout->addWidget(mPreviewScroll);
    layout->addLayout(props);
    layout->addStretch(1);

    using F = TFrameImageProperties;
    // Every handler is wrapped in platform::Guard, so exceptions rethrown by ConvertClick go
    // through it.
    connect(btnLoadImage, &QToolButton::clicked, this, platform::Guard(this, &F::btnLoadImageClick));
    connect(btnSaveImage, &QToolButton::clicked, this, platform::Guard(this, &F::btnSaveImageClick));
    connect(btnTextImage, &QToolButton::clicked, this, platform::Guard(this, &F::btnTextImageClick));
    connect(btnImageClipping, &QPushButton::clicked, this, platform::Guard(this, &F::btnImageClippingClick));
    connect(btnInternalImageType, &QPushButton::clicked, this,
            platform::Guard(this, &F::btnInternalImageTypeClick));
    connect(mnuPNG, &QAction::triggered, this, platform::Guard([this] { ConvertClick(gcPNG); }));
    connect(mnuJPEG, &QAction::triggered, this, platform::Guard([this] { ConvertClick(gcJPEG); }));
    connect(mnuBitmap, &QAction::triggered, this, platform::Guard([this] { ConvertClick(gcBitmap); }));
    connect(optTransparentColourNone, &QRadioButton::clicked, this,
            platform::Guard([this] { TransparencyClick(TTouchPanelImage::tmNone); }));
    connect(optTransparentColour, &QRadioButton::clicked, this,
            platform::Guard([this] { TransparencyClick(TTouchPanelImage::tmTransparentColour); }));
    connect(optTransparencyAlpha, &QRadioButton::clicked, this,
            platform::Guard([this] { TransparencyClick(TTouchPanelImage::tmAlpha); }));
    connect(ctrlTransparentColour, &TColourSwatch::clicked, this,
            platform::Guard(this, &F::ctrlTransparentColourClick));
    connect(chkHashedBackground, &QCheckBox::clicked, this, platform::Guard([this](bool checked) {
                mPreview->Hashed = checked;
                mPreview->update();
            }));
    connect(chkShowBoundaries, &QCheckBox::clicked, this,
            platform::Guard([this](bool checked) { mBoundary->setVisible(checked); }));
    // Toggling centring only moves the picture and the frame; the image itself does not change.
    connect(chkCenterImage, &QCheckBox::clicked, this, platform::Guard(this, &F::PlaceBoundary));
}

TFrameImageProperties::~TFrameImageProperties() = default;

// Forgets the shown image, so a later ShowImage with any non-null image, even the same pointer,
// refreshes everything.
void TFrameImageProperties::Init(TTouchPanel* Keypad) {
    mImage = nullptr;
    mKeypad = Keypad;
}

void TFrameImageProperties::Done() {}

void TFrameImageProperties::ShowImage(TTouchPanelImage* Image) {
    // The same image is redrawn only when it reports a modification. Passing null again while
    // nothing is shown does nothing.
    if (Image == mImage && (!Image || !Image->GetModified())) return;
    mImage = Image;
    UpdateProperties();
}

// Returns what the preview label shows now, which is empty when the image has no picture.
QImage TFrameImageProperties::PreviewPicture() const {
    return mPreviewImage->pixmap().toImage();
}

void TFrameImageProperties::UpdateProperties() {
    const int displayWidth = mKeypad ? mKeypad->GetLogicalDisplayWidth() : 0;
    const int displayHeight = mKeypad ? mKeypad->GetLogicalDisplayHeight() : 0;
    // The preview is 2 pixels larger than the panel's logical display in each direction. The
    // scroll area is fixed to that height, so only horizontal scrolling can occur.
    mPreview->setFixedSize(displayWidth + 2, displayHeight + 2);
    mPreviewScroll->setFixedHeight(displayHeight + 2);
    layout()->activate(); // the property controls follow 3 pixels below the preview

    TGraphicContainer* picture = mImage ? mImage->GetPicture() : nullptr;
    const bool hasPicture = mImage && mImage->HasPicture();
    // Without an image the mode counts as tmNone, which checks the "None" radio below.
    const int mode = mImage ? mImage->GetTransparencyMode() : TTouchPanelImage::tmNone;
    QImage shown;
    if (hasPicture) {
        // PNG pictures without alpha and pictures with a transparent colour
        // are shown as the image renders itself; the others as they are.
        if ((picture->GraphicClass() == gcPNG && mode != TTouchPanelImage::tmAlpha) ||
            mode == TTouchPanelImage::tmTransparentColour)
            shown = mImage->CreateHelperBitmap(-1);
        else
            shown = mImage->GetGraphic();
    }
    // An empty QImage clears the label and sizes it to 0×0.
    mPreviewImage->setPixmap(QPixmap::fromImage(shown));
    mPreviewImage->resize(shown.size());

    const QList<int> modes = mImage ? mImage->AvailableTransparencyModes() : QList<int>{};
    const TTransparencyChoices choices = TransparencyChoicesEnabled(modes);
    optTransparentColour->setEnabled(choices.TransparentColour);
    optTransparencyAlpha->setEnabled(choices.Alpha);
    (mode == TTouchPanelImage::tmAlpha               ? optTransparencyAlpha
     : mode == TTouchPanelImage::tmTransparentColour ? optTransparentColour
                                                     : optTransparentColourNone)
        ->setChecked(true);
    // With no image the swatch shows 0xFFFFFF.
    ctrlTransparentColour->SetColour(mImage ? mImage->GetTransparentColour() : 0xFFFFFF);

    // Without a picture the sizes read 0, and a 0×0 boundary frame shows nothing even when
    // enabled.
    const int width = hasPicture ? mImage->GetWidth() : 0;
    const int height = hasPicture ? mImage->GetHeight() : 0;
    mBoundary->resize(width, height);
    txtImageSize->setText(QString::number(mImage ? mImage->GetSize() : 0));
    txtImageWidth->setText(QString::number(width));
    txtImageHeight->setText(QString::number(height));

    // gcNone matches no entry, so all three check marks are cleared when there is no picture.
    const TGraphicClass format = hasPicture ? picture->GraphicClass() : gcNone;
    mnuPNG->setChecked(format == gcPNG);
    mnuJPEG->setChecked(format == gcJPEG);
    mnuBitmap->setChecked(format == gcBitmap);
    // Comes last because centring needs the boundary size set just above.
    PlaceBoundary();
}

void TFrameImageProperties::PlaceBoundary() {
    QPoint at(0, 0);
    // Centres within the preview: a 322×242 preview and a 100×50 image give (111,96). Unchecked,
    // both widgets sit at the top-left corner.
    if (chkCenterImage->isChecked())
        at = QPoint((mPreview->width() - mBoundary->width()) / 2,
                    (mPreview->height() - mBoundary->height()) / 2);
    mBoundary->move(at);
    mPreviewImage->move(at);
}

void TFrameImageProperties::btnLoadImageClick() {
    if (!mImage) return;
    const QString file =
        platform::GetOpenFileName(QStringLiteral("Load image"), QString::fromLatin1(LoadFilter));
    if (file.isEmpty()) return;
    mImage->LoadFromFile(file);
    // Names the image after the file only when it has no name yet, so a loaded picture never
    // renames a named image.
    if (!mImage->HasName()) mImage->SetName(ImageNameFromFile(file));
    UpdateProperties();
}

void TFrameImageProperties::btnSaveImageClick() {
    if (!mImage || !mImage->HasPicture()) return;
    const TGraphicClass format = mImage->GetPicture()->GraphicClass();
    // The filter, the default name and the default extension all follow the picture's current
    // format, so the file is saved in that format.
    const QString file =
        platform::GetSaveFileName(QStringLiteral("Save image"), GraphicFilter(format), mImage->GetName(),
                                  QString(), true, GraphicExtension(format));
    if (file.isEmpty()) return;
    mImage->SaveToFile(file);
}

void TFrameImageProperties::btnTextImageClick() {
    if (!frmTextImage || !mKeypad) return;
    // The text editor's result replaces the view. A result that is not a TTouchPanelImage casts to
    // null and clears it.
    TTouchPanelGraphic* result = frmTextImage->Edit(mImage, mKeypad, QString(), false);
    ShowImage(qobject_cast<TTouchPanelImage*>(result));
}

void TFrameImageProperties::btnImageClippingClick() {
    if (!frmDefineClipPolygon || !mImage) return;
    // The view is refreshed only when the user confirmed a new polygon, since Cancel leaves the
    // image unchanged.
    if (frmDefineClipPolygon->DefineClipPolygon(mImage)) UpdateProperties();
}

void TFrameImageProperties::btnInternalImageTypeClick() {
    // Opens the format menu just below the button's bottom-left corner.
    mTypeMenu->popup(btnInternalImageType->mapToGlobal(btnInternalImageType->rect().bottomLeft()));
}

void TFrameImageProperties::ConvertClick(TGraphicClass GraphicClass) {
    if (!mImage) return;
    // The entry's check mark follows the picture, whatever the user answers.
    try {
        // Formats other than JPEG are converted with quality 0.
        int quality = 0;
        if (GraphicClass == gcJPEG) {
            QString answer = QStringLiteral("95");
            // The prompt starts at 95. Cancelling the prompt converts nothing, yet the refresh
            // below still runs.
            if (platform::InputQuery(QStringLiteral("JPEG Conversion"),
                                     QStringLiteral("Compression factor (1..100): "), answer))
                mImage->ConvertGraphic(GraphicClass, ParseJpegQuality(answer));
        } else {
            mImage->ConvertGraphic(GraphicClass, quality);
        }
    } catch (...) {
        // Restores the check marks and the preview to match the picture actually held, then passes
        // the error on to the guard.
        UpdateProperties();
        throw;
    }
    UpdateProperties();
}

void TFrameImageProperties::TransparencyClick(int Mode) {
    if (!mImage) return;
    // After the call, UpdateProperties checks the radio for the mode the image reports, so it
    // reverts if the image kept its old mode.
    if (mImage->GetTransparencyMode() != Mode) mImage->SetTransparencyMode(Mode);
    UpdateProperties();
}

void TFrameImageProperties::ctrlTransparentColourClick() {
    if (!ColorDialog || !mImage) return;
    // Converts between the panel layout and Qt colours on the way in and out. The swatch is
    // updated by UpdateProperties only after an accepted choice.
    ColorDialog->setCurrentColor(ToQColor(mImage->GetTransparentColour()));
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted) return;
    mImage->SetTransparentColour(FromQColor(ColorDialog->currentColor()));
    UpdateProperties();
}

} // namespace zdm
