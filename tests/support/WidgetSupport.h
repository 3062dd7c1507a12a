#pragma once
// Helpers of the window tests: find a control by its object name, act on a
// modal dialog once it shows, and save a screenshot for review beside the
// test executable.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// The child of `root` named `name` (the control name of the form), failing the
// test when there is none.
template <typename T> T* FindControl(const QObject* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Runs `act` on the modal dialog of type T once it shows (the real dialogs,
// offscreen): the seams' default paths without an answerer.
template <typename T> void OnModal(std::function<void(T*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(d);
        }
    });
    poll->start();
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

// The number of different colours in Image: 1 for a blank area, more where
// something is drawn on it.
inline int CountColours(const QImage& Image) {
    QSet<QRgb> colours;
    const QImage argb = Image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) colours.insert(argb.pixel(x, y));
    return int(colours.size());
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
