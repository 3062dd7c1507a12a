#pragma once
// Helpers of the window tests: find a control by its object name, and save a
// screenshot for review beside the test executable.
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

// The child of `root` named `name` (the control name of the form), failing the
// test when there is none.
template <typename T> T* FindControl(const QObject* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Saves `widget` (grown to at least its size hint) as <name>.png into
// TAVEX_SHOT_DIR, or beside the test executable when the test defines none.
// True when saved.
inline bool SaveScreenshot(QWidget* widget, const QString& name) {
#ifdef TAVEX_SHOT_DIR
    const QString dir = QStringLiteral(TAVEX_SHOT_DIR);
#else
    const QString dir = QCoreApplication::applicationDirPath();
#endif
    widget->resize(widget->sizeHint().expandedTo(widget->size()));
    const QImage shot = widget->grab().toImage();
    if (shot.isNull()) return false;
    return shot.save(dir + u'/' + name + QStringLiteral(".png"));
}

// Saves a picture (a page drawn as the designer paints it) as a screenshot:
// shown in a label of its size.
inline bool SavePictureScreenshot(const QImage& picture, const QString& name) {
    QLabel label;
    label.setPixmap(QPixmap::fromImage(picture));
    label.setFixedSize(picture.size());
    return SaveScreenshot(&label, name);
}

} // namespace testsupport
