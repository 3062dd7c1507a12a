/*
 * Builds the property frame of the display-keypad tuner, along with station-editing helpers, two
 * of which move stations and their images between an editor and a TTunerApplet. The frame adds a
 * labelled value-list editor below the base properties. ShowProperties copies the applet's station
 * text into the editor, and each change in the editor writes the whole text back through
 * SetStationsText. The counter mUpdating, raised while properties are shown, stops the editor's
 * change signal from writing back during that time. Duplicate frequencies only raise a warning,
 * and Enter moves to the next row, appending one at the end.
 */
#include "plugins/core/TunerPNDAppProperties.h"

#include "platform/MessageBox.h"
#include "plugins/core/TunerApplets.h"
#include "plugins/core/ValueListEditor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>

namespace stationediting {

TValueListEditor* MakeStationListEditor(QWidget* Parent) {
    auto* editor = new TValueListEditor(Parent);
    editor->setObjectName(QStringLiteral("StationListEditor"));
    editor->SetTitleCaptions(QStringLiteral("Frequency"), QStringLiteral("Name"));
    editor->setToolTip(QStringLiteral("List of frequency to station names. Use down arrow key to add more lines."));
    return editor;
}

void ValidateFrequency(TValueListEditor* Editor, int Column, int Row, const QString& KeyName) {
    // Only the frequency column is checked. The warning appears when the first row with KeyName is
    // another row, for example when row 2 is set to the frequency of row 0; nothing is undone
    // here.
    if (Column != 0 || Editor->IndexOfKey(KeyName) == Row) return;
    platform::ShowMessageBox(KeyName + QStringLiteral(" already exists."), QStringLiteral("Frequency not unique"),
                             platform::MsgIcon::Warning, platform::MB_OK);
}

void EnterMovesDown(TValueListEditor* Editor, int Key) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
    try {
        int row = Editor->CurrentRow() + 1;
        // From the last row, Enter appends a row and moves to its first column.
        if (row >= Editor->RowCount()) row = Editor->AppendRow();
        Editor->MoveTo(row, 0);
    } catch (...) {
        // Moving on is a convenience; a failure there leaves the editor as it is.
    }
}

void ShowStations(TValueListEditor* Editor, TTunerApplet* Applet) {
    if (Editor->Text() != Applet->GetStationsText()) Editor->SetText(Applet->GetStationsText());
    // Only rows present in both the list and the editor get an object.
    const int count = qMin(Applet->GetStationCount(), Editor->RowCount());
    for (int i = 0; i < count; ++i) Editor->SetObject(i, Applet->GetStationImage(i));
}

void WriteStations(TValueListEditor* Editor, TTunerApplet* Applet) {
    TUpdateScope update(Applet);
    // The text goes first because SetStationsText drops every image; the images are then set again
    // from the editor's rows, all inside one TUpdateScope.
    Applet->SetStationsText(Editor->Text());
    const int count = qMin(Applet->GetStationCount(), Editor->RowCount());
    for (int i = 0; i < count; ++i) {
        QObject* object = Editor->Object(i);
        auto* image = qobject_cast<TTouchPanelImage*>(object);
        // An object that is not an image raises EConvertError after the text and the earlier rows
        // have already been written.
        if (object && !image)
            throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TTouchPanelImage")
                                    .arg(QString::fromLatin1(object->metaObject()->className())));
        Applet->SetStationImage(i, image);
    }
}

} // namespace stationediting

TFrameTunerPNDAppProperties::TFrameTunerPNDAppProperties(QWidget* Parent) : TFrameAppPropertiesPND(Parent) {
    setObjectName(QStringLiteral("FrameTunerPNDAppProperties"));
    Label5 = new QLabel(QStringLiteral("Stations"), GroupBoxProperties);
    Label5->setObjectName(QStringLiteral("Label5"));
    StationListEditor = stationediting::MakeStationListEditor(GroupBoxProperties);
    Label5->setBuddy(StationListEditor);
    // Without a grid layout, the label and the editor are created but not placed.
    if (auto* grid = qobject_cast<QGridLayout*>(GroupBoxProperties->layout())) {
        grid->addWidget(Label5, 5, 0, 1, 3);
        grid->addWidget(StationListEditor, 6, 0, 1, 3);
    }
    connect(StationListEditor, &TValueListEditor::StringsChange, this,
            platform::Guard(this, &TFrameTunerPNDAppProperties::StationListEditorStringsChange));
    connect(StationListEditor, &TValueListEditor::Validate, this,
            platform::Guard(this, &TFrameTunerPNDAppProperties::StationListEditorValidate));
    connect(StationListEditor, &TValueListEditor::KeyDown, this,
            platform::Guard(this, &TFrameTunerPNDAppProperties::StationListEditorKeyDown));
}

TTunerPNDApplet* TFrameTunerPNDAppProperties::GetTunerApplet() const {
    TTouchPanelApplet* applet = GetApplet();
    if (!applet) return nullptr;
    // Null when no applet is shown; an applet of another class raises EConvertError.
    if (auto* tuner = qobject_cast<TTunerPNDApplet*>(applet)) return tuner;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TTunerPNDApplet")
                            .arg(QString::fromLatin1(applet->metaObject()->className())));
}

void TFrameTunerPNDAppProperties::ShowProperties() {
    // The rollback restores mUpdating on every exit, exceptions included, so any StringsChange
    // raised while the editor is refilled is not written back.
    QScopedValueRollback updating(mUpdating, mUpdating + 1);
    TFrameAppPropertiesPND::ShowProperties();
    TTunerPNDApplet* applet = GetTunerApplet();
    if (!applet) return;
    if (StationListEditor->Text() != applet->GetStationsText()) StationListEditor->SetText(applet->GetStationsText());
}

void TFrameTunerPNDAppProperties::StationListEditorStringsChange() {
    if (mUpdating) return;
    // Each edit writes the whole list text, so one change is one undo entry, and equal text
    // records none.
    if (TTunerPNDApplet* applet = GetTunerApplet()) applet->SetStationsText(StationListEditor->Text());
}

void TFrameTunerPNDAppProperties::StationListEditorValidate(int Column, int Row, const QString& KeyName,
                                                            const QString&) {
    stationediting::ValidateFrequency(StationListEditor, Column, Row, KeyName);
}

void TFrameTunerPNDAppProperties::StationListEditorKeyDown(int Key) {
    stationediting::EnterMovesDown(StationListEditor, Key);
}
