#pragma once
// The station icon box of the colour-keypad tuner frames: shows the image of
// the station in the station editor's current row, centred, and takes a
// panel image dragged from the designer (the object model's drag object) as
// that station's image. The box finds the station by the row's position, so
// that a second line of one frequency shows and takes its own image. GUI
// thread.
#include <QPointer>
#include <QWidget>

class QMimeData;
class TTouchPanelImage;
class TTunerApplet;
class TValueListEditor;

class TStationIconBox : public QWidget {
    Q_OBJECT
public:
    TStationIconBox(TValueListEditor* Editor, QWidget* Parent);

    void SetApplet(TTunerApplet* Applet);
    // The station of the editor's current row: its line in the applet, −1
    // when the row has no key or the applet has no such line.
    int CurrentStation() const;
    // The panel image a drag carries, when the box would take it (an image
    // onto a listed station); none otherwise.
    TTouchPanelImage* DroppedImage(const QMimeData* Data) const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    TValueListEditor* mEditor;
    QPointer<TTunerApplet> mApplet;
};
