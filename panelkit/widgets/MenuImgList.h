#pragma once
// An image list for menus and tool bars with a second list of disabled
// images: each image has its disabled form, given or made from it (grey,
// faded), and Icon(index) carries both, so a disabled action shows the
// disabled image. GUI thread only.
#include <QIcon>
#include <QList>
#include <QPixmap>

class TMenuImgList {
public:
    // Adds an image and its disabled form (made from the image when null);
    // returns its index.
    int Add(const QPixmap& image, const QPixmap& disabled = QPixmap());
    int Count() const { return int(mImages.size()); }
    // Null pixmaps / an empty icon for an index outside the list.
    QPixmap GetImage(int index) const;
    QPixmap GetDisabledImage(int index) const;
    QIcon Icon(int index) const;

    // The disabled form of an image: grey levels at half opacity.
    static QPixmap MakeDisabled(const QPixmap& image);

private:
    QList<QPixmap> mImages;
    QList<QPixmap> mDisabled;
};
