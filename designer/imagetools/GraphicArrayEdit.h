#pragma once
// The modal dialog "Image Array Properties": how the images of an image
// array are laid out (horizontal or vertical, the separation in pixels,
// negative values overlapping, and whether they are centred). The caller
// makes the dialog, calls EditGraphicArray once and destroys it afterwards.
// GUI thread.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TTouchPanelGraphicArray;

namespace zdm {

class TfrmGraphicArrayEdit : public QDialog {
    Q_OBJECT

public:
    explicit TfrmGraphicArrayEdit(QWidget* Owner = nullptr);

    // Fills the controls from the array and runs the dialog (platform::RunModal).
    // OK writes orientation, separation and the centre flag, in that order;
    // Cancel writes nothing.
    void EditGraphicArray(TTouchPanelGraphicArray* GraphicArray);

    // Controls (object names are the control names).
    QGroupBox* optOrientation = nullptr;
    QRadioButton* optHorizontal = nullptr;
    QRadioButton* optVertical = nullptr;
    QLabel* Label1 = nullptr;
    // The edit and its up-down in one: its range is the array's −128..127.
    QSpinBox* txtSeparation = nullptr;
    QCheckBox* optCenterImages = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FillControls();

    QPointer<TTouchPanelGraphicArray> mGraphicArray;
};

// Makes Properties of the main window open the dialog for an image array.
void RegisterGraphicArrayDialog();

} // namespace zdm
