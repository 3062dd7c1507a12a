#pragma once
// The property frame of the slideshow applet: random mode, interval, and the
// applet's images as a list of 64 x 64 thumbnails that takes panel images
// dragged from the designer, pasted ones and image files dropped from the
// desktop; Delete removes the selected entry (the image stays in the panel)
// and "Format background..." fits the selected image to the panel's screen.
// The base frame's controls are hidden. GUI thread.
#include "model/DesignerInterfaces.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"

#include <QColor>
#include <QImage>
#include <QStringList>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class TSlideshowApplet;
class TTouchPanelImage;

class TFrameSlideshowAppProperties : public TFrameAppProperties, public IEditActionForm {
    Q_OBJECT
    Q_INTERFACES(IEditActionForm)
public:
    static constexpr int ThumbnailSize = 64;

    Q_INVOKABLE explicit TFrameSlideshowAppProperties(QWidget* Parent = nullptr);

    // The thumbnail of Image on a background of Colour: the cached one when
    // it has the thumbnail size; else an image that fits is centred
    // unscaled, a larger one is centred on a square of its larger side and
    // resampled (Lanczos-3) to the size; the result is cached on the image.
    static QImage MakeThumbnail(TTouchPanelImage* Image, const QColor& Colour);

    // The frame's applet (EConvertError for another class).
    TSlideshowApplet* GetSlideshowApplet() const;
    // The options, then one item per image of the applet; when the list grew,
    // its last item is selected and shown.
    void ShowProperties() override;

    void optRandomModeClick(bool Checked);
    void txtIntervalChange(const QString& Text);
    // Drags of the designer's model objects that the applet accepts.
    bool ctrlImageListViewDragOver(const QMimeData* Data) const;
    void ctrlImageListViewDragDrop(const QMimeData* Data);
    // Image files dropped from the desktop: each is read into a new image
    // first and joins the panel and the applet only when it could be read; a
    // file that cannot is named in a message box and the others go on.
    void FilesDropped(const QStringList& Files);
    void PopupMenuEditPopup();
    void mnuFormatBackgroundClick();

    // IEditActionForm: Delete and Paste while the image list has the focus.
    bool CanProcessEditAction() override;
    bool CanProcessPasteAction() override;
    bool ProcessDeleteAction() override;
    bool ProcessCutAction() override { return false; }
    bool ProcessCopyAction() override { return false; }
    bool ProcessPasteAction() override;
    bool ProcessSelectAllAction() override { return false; }

private:
    TTouchPanelImage* SelectedImage() const;

    QCheckBox* optRandomMode;
    QLabel* lblInterval;
    QLineEdit* txtInterval;
    QListWidget* ctrlImageListView;
    QMenu* PopupMenuEdit;
    QAction* mnuFormatBackground;
    int mPrevNumObjects = 0;
};
