/*
 * Fits a picture to a target size in a modal dialog. AdjustImage copies the image's picture, the
 * target size and the fitting flag into members. GetResult builds the crop or the scale from those
 * members, following the Crop button. UpdatePreview shows that result once before the dialog runs
 * and again whenever the choice changes. After OK the result is built once more and written back
 * to the image; in every other case the image is not touched.
 */
#include "panelkit/widgets/AdjustBackgroundFrm.h"

#include "panelkit/PanelGraphics.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmAdjustBackground::TfrmAdjustBackground(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("frmAdjustBackground"));
    setWindowTitle(QStringLiteral("Adjust Background"));
    auto* layout = new QVBoxLayout(this);
    mInfo = new QLabel(this);
    mInfo->setObjectName(QStringLiteral("lblInfo"));
    mInfo->setWordWrap(true);
    layout->addWidget(mInfo);
    mCrop = new QRadioButton(QStringLiteral("Crop"), this);
    mCrop->setObjectName(QStringLiteral("optCrop"));
    mCrop->setChecked(true);
    mScale = new QRadioButton(QStringLiteral("Scale"), this);
    mScale->setObjectName(QStringLiteral("optScale"));
    layout->addWidget(mCrop);
    layout->addWidget(mScale);
    mPreview = new QLabel(this);
    mPreview->setObjectName(QStringLiteral("imgPreview"));
    mPreview->setAlignment(Qt::AlignCenter);
    layout->addWidget(mPreview, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Only mCrop is connected. The two radio buttons are exclusive, so choosing Scale also toggles
    // Crop off, and this one signal covers both directions.
    connect(mCrop, &QRadioButton::toggled, this, platform::Guard([this] { UpdatePreview(); }));
}

QImage TfrmAdjustBackground::Crop(const QImage& Picture, int Width, int Height) {
    // The centre of the picture; a side shorter than the target is filled black.
    QImage result(Width, Height, QImage::Format_ARGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    // Negative offsets crop and positive ones pad. Example: an 800x600 picture on 640x480 is drawn
    // at (-80,-60), so the painter clips it to its centre. A 320x240 picture is drawn at (160,120)
    // inside a black border.
    painter.drawImage(QPoint((Width - Picture.width()) / 2, (Height - Picture.height()) / 2), Picture);
    return result;
}

QImage TfrmAdjustBackground::Scale(const QImage& Picture, int Width, int Height, bool Fitted) {
    // With Fitted, 800x600 into 640x400 gives 533x400, which is smaller than the target and not
    // padded. Without Fitted it is stretched to exactly 640x400.
    return Picture.scaled(Width, Height, Fitted ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

QImage TfrmAdjustBackground::GetResult() const {
    // Before AdjustImage the size is 0, so this returns a null image. UpdatePreview turns a null
    // image into an empty pixmap, and AdjustImage treats it as failure.
    if (mPicture.isNull() || mWidth <= 0 || mHeight <= 0) return {};
    return mCrop->isChecked() ? Crop(mPicture, mWidth, mHeight) : Scale(mPicture, mWidth, mHeight, mFlag);
}

void TfrmAdjustBackground::UpdatePreview() {
    const QImage result = GetResult();
    mPreview->setPixmap(result.isNull() ? QPixmap() : QPixmap::fromImage(result));
}

bool TfrmAdjustBackground::AdjustImage(TTouchPanelImage* Image, int Width, int Height, bool Flag) {
    if (!Image || Width <= 0 || Height <= 0) return false;
    // The image itself changes only through SetGraphic after OK, so Cancel and every early return
    // leave it as it was.
    mPicture = Image->GetGraphic();
    if (mPicture.isNull()) return false;
    mWidth = Width;
    mHeight = Height;
    mFlag = Flag;
    mInfo->setText(QStringLiteral("The picture is %1 x %2 pixels; the display is %3 x %4.")
                       .arg(mPicture.width())
                       .arg(mPicture.height())
                       .arg(Width)
                       .arg(Height));
    // Fills the preview before the dialog opens, so the first view already shows the current
    // choice.
    UpdatePreview();
    if (platform::RunModal(*this) != QDialog::Accepted) return false;
    // The result is rebuilt from the final radio choice rather than taken from the preview pixmap.
    const QImage result = GetResult();
    if (result.isNull()) return false;
    Image->SetGraphic(result);
    return true;
}
