#include "platform/DialogTitle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

namespace platform {

int TitleWidth(const QWidget& Window, const QString& Caption) {
    const QString app = QGuiApplication::applicationDisplayName();
    QString title = Caption;
    if (!app.isEmpty() && !Caption.endsWith(app))
        title += (title.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + app;
    QFont bold = QApplication::font(&Window);
    bold.setBold(true);
    const int buttons = 5 * Window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &Window);
    const int width = QFontMetrics(bold).horizontalAdvance(title) + buttons;
    const QScreen* screen = Window.screen();
    return screen ? std::min(width, screen->availableGeometry().width()) : width;
}

void FitTitle(QWidget& Window) {
    if (!Window.isWindow() || Window.windowFlags().testFlag(Qt::FramelessWindowHint)) return;
    switch (Window.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen: return;
    default: break;
    }
    const int needed = TitleWidth(Window, Window.windowTitle());
    const int width = Window.width();
    if (width >= needed) return;
    QLayout* layout = Window.layout();
    if (layout && layout->sizeConstraint() == QLayout::SetFixedSize) {
        // A layout that fixes its window's size sets it again at its next
        // activation: there the width goes into the layout, an empty row of its own.
        const QMargins margins = layout->contentsMargins();
        const int room = std::max(0, needed - margins.left() - margins.right());
        auto* box = qobject_cast<QBoxLayout*>(layout);
        auto* grid = qobject_cast<QGridLayout*>(layout);
        if (box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop))
            box->addStrut(room);
        else if (grid)
            grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                          1, std::max(1, grid->columnCount()));
        layout->activate();
    }
    if (Window.width() < needed) {
        // A dialog of a fixed width stays fixed, at the wider width.
        const bool fixedWidth = Window.minimumWidth() == Window.maximumWidth();
        if (Window.maximumWidth() < needed) Window.setMaximumWidth(needed);
        if (fixedWidth) Window.setMinimumWidth(needed);
        Window.resize(needed, Window.height());
    }
    // A dialog its program placed (centred over the main window) grows on
    // both sides; one not placed yet is centred by QDialog as it shows.
    if (Window.testAttribute(Qt::WA_Moved)) Window.move(Window.x() - (Window.width() - width) / 2, Window.y());
}

namespace {

// Fits every dialog to its title as it shows, before QDialog centres it,
// and when its title changes while it is shown (the simulator names the
// page it shows).
class TTitleFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const QEvent::Type type = Event->type();
        if ((type == QEvent::Show || type == QEvent::WindowTitleChange) && Watched->isWidgetType())
            if (auto* dialog = qobject_cast<QDialog*>(Watched); dialog && (type == QEvent::Show || dialog->isVisible()))
                FitTitle(*dialog);
        return false;
    }
};

// Runs when the application object is created (at once when it exists).
void InstallTitleFitter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app) app->installEventFilter(new TTitleFitter(app));
}
Q_COREAPP_STARTUP_FUNCTION(InstallTitleFitter)

} // namespace

} // namespace platform
