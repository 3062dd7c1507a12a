#pragma once
// TfrmSimulator: shows a touch-panel configuration as the panel would, page
// by page at the display's size, starting with the home page (centred in the
// window where the window is wider than the display, as wide as its title). A click on a
// button whose short press is a page shows that page; buttons of the home
// and previous-page classes go there. Runs modally through
// platform::RunModal. GUI thread.
#include <QDialog>
#include <QList>
#include <QPointer>

class TTouchPanel;
class TTouchPanelPage;
class TTouchPanelButton;

class TfrmSimulator : public QDialog {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfrmSimulator(QWidget* Parent = nullptr);

    // Shows Panel from its home page until the window is closed.
    void SimulateTouchPanel(TTouchPanel* Panel);
    // Prepares the window for Panel without running it (SimulateTouchPanel's first step).
    void SetTouchPanel(TTouchPanel* Panel);

    TTouchPanelPage* GetCurrentPage() const { return mPage; }
    // Where the display's top left corner lies in the window.
    QPoint DisplayOrigin() const;
    // The topmost button at a point of the display (items inside groups included).
    TTouchPanelButton* ButtonAt(const QPoint& Point) const;
    // What a press on Button does.
    void PressButton(TTouchPanelButton* Button);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void ShowPage(TTouchPanelPage* Page, bool Remember);

    TTouchPanel* mPanel = nullptr;
    QPointer<TTouchPanelPage> mPage;
    QList<QPointer<TTouchPanelPage>> mHistory;
};
