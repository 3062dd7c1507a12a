#pragma once
// Dock captions: every docked window gets a caption bar with its title, its
// icon and a close button; the bar shows a highlight gradient while the
// docked window holds the keyboard focus. Clicking the close button closes
// the dock; dragging the rest of the bar moves it (QDockWidget's own handling).
#include <QDockWidget>
#include <QIcon>
#include <QPointer>
#include <QWidget>

enum TDockCaptionOrientation : uint8_t { dcoHorizontal, dcoVertical };
enum TDockCaptionHitTest : uint8_t { HTNOWHERE, HTCAPTION, HTCLOSE };

// What the caption shows.
struct TParentFormState {
    QString Caption;
    QColor StartColor;
    QColor EndColor;
    QColor FontColor;
    bool Focused = false;
    QIcon Icon;
};

// Colour lightened by Luminance steps of 240 (the highlight-colour rule).
QColor GetHighlightColor(const QColor& Color, int Luminance);

class TDockCaptionBar : public QWidget {
    Q_OBJECT
public:
    explicit TDockCaptionBar(QDockWidget* Dock);

    TParentFormState GetParentFormState() const;
    QRect CloseButtonRect() const;
    // The close button answers as the close area, the rest of the bar as the caption.
    TDockCaptionHitTest DockCaptionHitTest(const QPoint& MousePos) const;
    bool HasCloseButton() const;
    // Caption bar thickness: the menu-button height + 4 pixels.
    static int GrabberSize();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QDockWidget* mDock;
    bool mClosePressed = false;
};

// Gives Dock the caption bar (idempotent); the bar follows focus changes.
TDockCaptionBar* ApplyDockCaption(QDockWidget* Dock);

// A dock widget with the caption bar.
class TCaptionedDockWidget : public QDockWidget {
    Q_OBJECT
public:
    explicit TCaptionedDockWidget(const QString& Title, QWidget* Parent = nullptr);
};

// Makes the close box of whatever dock holds Window close Window itself, so
// that the window's close handling (its questions) decides; a refused close
// keeps the dock open. Follows the window from dock to dock; owned by Window.
class TDockCloseForwarder : public QObject {
    Q_OBJECT
public:
    explicit TDockCloseForwarder(QWidget* Window);

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    QWidget* mWindow;
    QPointer<QWidget> mDock; // a QWidget pointer: compared while the dock is being destroyed
};
