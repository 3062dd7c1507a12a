/*
 * Builds the About box and start-up splash: a fixed-size frameless dialog whose full-size picture
 * label lies under the name and beta labels, with an OK button moved out of sight so that it still
 * takes Enter and Escape. The constructor ends in FormCreate, which applies the build's version
 * through ParseVersion and VersionText. OK, accept, reject, a press on the picture or a label, and
 * a lost activation (not while shown as splash) all end in close(). closeEvent fades the window
 * out, and mClosing turns away any close asked for meanwhile; WA_DeleteOnClose then frees the
 * dialog.
 */
#include "model/widgets/AboutForm.h"

#include "model/widgets/ZDMWidgets.h"
#include "platform/DebugOutput.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>

#ifndef TAVEX_VERSION_STRING
// This fallback still parses, so the name gets a version: ParseVersion gives 0, 0, 0, and
// VersionText appends " 0.0", because a zero release is left out.
#define TAVEX_VERSION_STRING "0.0.0"
#endif
#ifndef TAVEX_VERSION_FLAGS
// With no flags the beta label stays hidden.
#define TAVEX_VERSION_FLAGS 0
#endif

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 480;

// The program picture: a dark blue field with a few light rings.
QPixmap ProgramPicture() {
    QPixmap pm(kWidth, kHeight);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0, QColor(0x10, 0x28, 0x58));
    g.setColorAt(1, QColor(0x05, 0x0c, 0x20));
    p.fillRect(pm.rect(), g);
    // Five rings around the point (180, 190), with radii 40, 66, 92, 118 and 144 and alpha falling
    // from 160 to 48.
    for (int i = 0; i < 5; ++i) {
        QColor c(0x70, 0xa0, 0xff, 160 - i * 28);
        p.setPen(QPen(c, 3));
        const int r = 40 + i * 26;
        p.drawEllipse(QPoint(kWidth / 2, 190), r, r);
    }
    return pm;
}

// Each label spans the full width with centred text, and its transparent background lets the
// picture show through.
QLabel* MakeLabel(QWidget* parent, const QString& text, int pixelSize, int y, int height) {
    auto* l = new QLabel(text, parent);
    QFont f(QStringLiteral("Verdana"));
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(0, y, kWidth, height);
    return l;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Created first, so the labels made after it are stacked above the picture.
    Image = new QLabel(this);
    Image->setPixmap(ProgramPicture());
    Image->setGeometry(0, 0, kWidth, kHeight);
    lblAppName = MakeLabel(this, QStringLiteral("Vovure Vozozuz"), 29, 408, 45);
    lblBeta = MakeLabel(this, QStringLiteral("Beta"), 19, 448, 24);
    // Stays hidden unless ApplyVersion finds a pre-release or private-build flag.
    lblBeta->hide();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &TfrmAbout::btnOKClick));
    // Filtered so that a press on any of these widgets reaches eventFilter and closes the box.
    for (QWidget* w :
         {static_cast<QWidget*>(Image), static_cast<QWidget*>(lblAppName), static_cast<QWidget*>(lblBeta)})
        w->installEventFilter(this);
    FormCreate();
}

void TfrmAbout::FormCreate() {
    // The button stays the default and cancel button, out of sight.
    btnOK->move(2 * width(), btnOK->y());
    btnOK->setFocus();
    ApplyVersion(QStringLiteral(TAVEX_VERSION_STRING), TAVEX_VERSION_FLAGS);
    // Centred on the owner, within the available part of its screen.
    CentreOverOwner(this, parentWidget());
}

bool TfrmAbout::ParseVersion(const QString& text, int& major, int& minor, int& release) {
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?(?:\\.\\d+)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    major = m.captured(1).toInt();
    minor = m.captured(2).toInt();
    release = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    return true;
}

QString TfrmAbout::VersionText(const QString& caption, int major, int minor, int release) {
    QString s =
        caption + QLatin1Char(' ') + QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (release != 0) s += QLatin1Char('.') + QString::number(release);
    return s;
}

void TfrmAbout::ApplyVersion(const QString& version, unsigned flags) {
    int major = 0, minor = 0, release = 0;
    if (!ParseVersion(version, major, minor, release)) return; // keeps the bare name
    lblAppName->setText(VersionText(lblAppName->text(), major, minor, release));
    // For example, flags 2 show "Beta", while flags 8 or 10 show "Private build".
    lblBeta->setVisible((flags & (VersionPreRelease | VersionPrivateBuild)) != 0);
    if (flags & VersionPrivateBuild) lblBeta->setText(QStringLiteral("Private build"));
}

void TfrmAbout::ShowStartup() {
    if (platform::IsDebuggerPresent()) return;
    // The splash is partly transparent, stays on top and does not close when it loses activation.
    setWindowOpacity(196 / 255.0);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    mCloseOnDeactivate = false;
    show();
    repaint();
}

void TfrmAbout::UpdateStartup() {
    // Only the opacity changes; the splash still ignores deactivation.
    setWindowOpacity(1.0);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!mCloseOnDeactivate) return; // the splash leaves the focus to the starting program
    raise();
    activateWindow();
    btnOK->setFocus();
}

void TfrmAbout::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Checked only while visible, so deactivation that comes with hiding or closing does not ask
    // for another close.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) FormDeactivate();
}

void TfrmAbout::FormDeactivate() {
    // The fade pumps events, so a deactivation can arrive during it; mClosing keeps that from
    // starting a second fade.
    if (mCloseOnDeactivate && !mClosing) close();
}

void TfrmAbout::btnOKClick() {
    close();
}

void TfrmAbout::ImageMouseDown() {
    close();
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == Image || watched == lblAppName || watched == lblBeta)) {
        ImageMouseDown();
        // The press is consumed, so it goes no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::closeEvent(QCloseEvent* event) {
    if (mClosing) {
        // A close asked for while fading (a deactivation, a click) changes nothing.
        event->ignore();
        return;
    }
    mClosing = true;
    // Fade out: 25 alpha steps every 10 ms.
    int alpha = qBound(0, int(std::lrint(windowOpacity() * 255)), 255);
    while (alpha > 0) {
        alpha = qBound(0, alpha - 25, 255);
        setWindowOpacity(alpha / 255.0);
        platform::SleepPumping(10);
    }
    event->accept();
}

// Enter and Escape close the same way as OK, with the fade.
void TfrmAbout::accept() {
    close();
}
void TfrmAbout::reject() {
    close();
}
