#pragma once
// The property frame of the C-Bus lighting applet: the general applet frame,
// then the scene choice, the grid of the scene's group levels (group
// address, level, ramp and fade time per row) and the PC-interface kind.
// A grid cell is checked when it is left; a valid value goes into the applet
// as one undo step, a refused one keeps the cell. GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "plugins/light/CBusApplet.h"

#include <QModelIndex>
#include <optional>

class QCheckBox;
class QComboBox;
class QTableWidget;

// The check of a grid cell that is being left: Column 0..3 (group address,
// level, ramp time, fade time), its text (not empty), the current scene and
// the item the row shows (from 0; it need not exist yet). None when the
// value may be stored, else the message to show. A text that is no number
// counts as -1; a group address already used by another item of the scene
// is refused, and so is any cell of an item beyond the scene's last possible
// one (the block counts items in one byte).
std::optional<QString> CheckSceneCell(int Column, const QString& Text, const TCBusLightingScene& Scene, int Item);

class TFrameCBusAppProperties : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameCBusAppProperties(QWidget* Parent = nullptr);
    ~TFrameCBusAppProperties() override;

    // The frame's applet as a C-Bus applet (EConvertError for another class), or none.
    TCBusLightingApplet* GetCBusApplet() const;
    // The scene shown (from 0).
    int GetSceneIndex() const;
    // The base's controls; unless the frame is writing a grid edit itself,
    // the grid is rebuilt from the current scene; then the PC-interface box.
    void ShowProperties() override;

    void cmbSceneChange(int Index);
    void optPCInterfaceClick(bool Checked);
    // The grid's current cell From is left for To (the same cell when the
    // grid loses the focus): checks and stores the cell; false refuses.
    bool GroupLevelsListEditorSelectCell(const QModelIndex& From, const QModelIndex& To);
    // Keys of the grid: Enter moves on (appending a row after the last),
    // Escape after editing restores the cell's text from before, Delete
    // empties the cell and opens its editor.
    void GroupLevelsListEditorEnter();
    void GroupLevelsListEditorEscape();
    void GroupLevelsListEditorDelete();

protected:
    void AppletAssigned() override;

private:
    // Posted after a row's item was deleted: the grid is rebuilt after the current event.
    Q_INVOKABLE void WMSceneRefreshList();
    QString CellText(int Row, int Column) const;
    void SetCellText(int Row, int Column, const QString& Text);

    QComboBox* cmbScene;
    QTableWidget* GroupLevelsListEditor;
    QCheckBox* optPCInterface;
    bool mUpdatingGroupLevelsListEditor = false;
    QString mPrevStr;
};
