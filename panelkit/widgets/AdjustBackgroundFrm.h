#pragma once
// TfrmAdjustBackground: fits a picture to a target size (a page background
// to the display) by cropping its centre or by scaling it. The dialog shows
// the result of the chosen way; OK replaces the image's picture (one undo
// step), Cancel leaves it. Modal through platform::RunModal. GUI thread.
#include <QDialog>
#include <QImage>

class QLabel;
class QRadioButton;
class TTouchPanelImage;

class TfrmAdjustBackground : public QDialog {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrmAdjustBackground(QWidget* Parent = nullptr);

    // Fits Image to Width x Height. Flag: scaling may give a smaller picture
    // that keeps the proportions (fitted inside the target). True after OK.
    bool AdjustImage(TTouchPanelImage* Image, int Width, int Height, bool Flag);

    // The picture the chosen way makes (for the preview and OK).
    QImage GetResult() const;
    // The two ways on their own.
    static QImage Crop(const QImage& Picture, int Width, int Height);
    static QImage Scale(const QImage& Picture, int Width, int Height, bool Fitted);

private:
    void UpdatePreview();

    QRadioButton* mCrop;
    QRadioButton* mScale;
    QLabel* mPreview;
    QLabel* mInfo;
    QImage mPicture;
    int mWidth = 0;
    int mHeight = 0;
    bool mFlag = false;
};
