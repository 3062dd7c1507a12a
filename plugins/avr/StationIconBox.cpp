/*
 * Shows, centred, the image of the station in the station editor's current row, and takes a panel
 * image dropped onto it as that station's image. CurrentStation maps the editor row to a line of
 * the applet, and painting, drag acceptance and dropping all go through it. A drop is therefore
 * refused while no row or no matching line is selected. After a drop the editor's rows are
 * refilled from the applet and the box repaints.
 */
#include "plugins/avr/StationIconBox.h"

#include "model/widgets/ZDMDrag.h"
#include "platform/MessageBox.h"
#include "plugins/core/TunerApplets.h"
#include "plugins/core/TunerPNDAppProperties.h"
#include "plugins/core/ValueListEditor.h"

#include <QDragEnterEvent>
#include <QPainter>

TStationIconBox::TStationIconBox(TValueListEditor* Editor, QWidget* Parent) : QWidget(Parent), mEditor(Editor) {
    // Without accepting drops, Qt never sends the drag and drop events below to this widget.
    setObjectName(QStringLiteral("PaintBoxStationIcon"));
    setAcceptDrops(true);
}

void TStationIconBox::SetApplet(TTunerApplet* Applet) {
    mApplet = Applet;
    update();
}

int TStationIconBox::CurrentStation() const {
    const int row = mEditor->CurrentRow();
    // A missing applet or a row outside the editor, such as −1 for no selection, gives no station.
    if (!mApplet || row < 0 || row >= mEditor->RowCount()) return -1;
    const QString key = mEditor->Key(row);
    if (key.isEmpty()) return -1;
    // The editor's rows are the applet's lines (every edit is written at once).
    if (row < mApplet->GetStationCount() && mApplet->GetStationFrequency(row).compare(key, Qt::CaseInsensitive) == 0)
        return row;
    // The fallback is used when the row's position is past the applet's lines or holds another
    // frequency. The first line of the key's frequency wins: with 3 lines and key "98.1" at row 5,
    // the scan returns the line where "98.1" first appears.
    for (int i = 0; i < mApplet->GetStationCount(); ++i)
        if (mApplet->GetStationFrequency(i).compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TTouchPanelImage* TStationIconBox::DroppedImage(const QMimeData* Data) const {
    const auto* drag = qobject_cast<const TZDMDragObject*>(Data);
    if (!drag || CurrentStation() < 0) return nullptr;
    return qobject_cast<TTouchPanelImage*>(drag->ZDMObject());
}

void TStationIconBox::paintEvent(QPaintEvent*) {
    platform::Guarded([&] {
        const int station = CurrentStation();
        if (station < 0) return;
        const TTouchPanelImage* image = mApplet->GetStationImage(station);
        if (!image) return;
        QPainter painter(this);
        // The offsets centre the image, e.g. a 100-wide box and a 60-wide image give x = 20. An
        // image larger than the box gets a negative offset.
        image->Draw(painter, (width() - image->GetWidth()) / 2, (height() - image->GetHeight()) / 2, false);
    });
}

void TStationIconBox::dragEnterEvent(QDragEnterEvent* Event) {
    if (DroppedImage(Event->mimeData()))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TStationIconBox::dragMoveEvent(QDragMoveEvent* Event) {
    if (DroppedImage(Event->mimeData()))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TStationIconBox::dropEvent(QDropEvent* Event) {
    platform::Guarded([&] {
        TTouchPanelImage* image = DroppedImage(Event->mimeData());
        if (!image) return;
        // CurrentStation is not negative here, because DroppedImage returns an image only when a
        // station is selected.
        mApplet->SetStationImage(CurrentStation(), image);
        // The rows carry the images the next edit writes back.
        stationediting::ShowStations(mEditor, mApplet);
        Event->acceptProposedAction();
        update();
    });
}
