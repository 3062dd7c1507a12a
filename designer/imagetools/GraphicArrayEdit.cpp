/*
 * Builds the image-array property dialog and moves values between it and a
 * TTouchPanelGraphicArray. FillControls copies orientation, separation and centring into the
 * controls, and the modal run lets the user change them. OK then writes them back; Cancel leaves
 * the array as it was. RegisterGraphicArrayDialog plugs a new dialog for each call into the
 * designer's image-array editor seam.
 */
#include "designer/imagetools/GraphicArrayEdit.h"

#include "designer/seams/ShellInterfaces.h"
#include "panelkit/PanelGraphics.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zdm {

TfrmGraphicArrayEdit::TfrmGraphicArrayEdit(QWidget* Owner) : QDialog(Owner, Qt::Tool) {
    setObjectName(QStringLiteral("frmGraphicArrayEdit"));
    setWindowTitle(QStringLiteral("Image Array Properties"));
    setSizeGripEnabled(true);
    auto* box = new QVBoxLayout(this);

    optOrientation = new QGroupBox(QStringLiteral("Orientation"), this);
    optOrientation->setObjectName(QStringLiteral("optOrientation"));
    auto* radios = new QVBoxLayout(optOrientation);
    optHorizontal = new QRadioButton(QStringLiteral("Horizontal"), optOrientation);
    optHorizontal->setObjectName(QStringLiteral("optHorizontal"));
    optVertical = new QRadioButton(QStringLiteral("Vertical"), optOrientation);
    optVertical->setObjectName(QStringLiteral("optVertical"));
    radios->addWidget(optHorizontal);
    radios->addWidget(optVertical);
    optHorizontal->setChecked(true);
    box->addWidget(optOrientation);

    auto* separation = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Separation"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtSeparation = new QSpinBox(this);
    txtSeparation->setObjectName(QStringLiteral("txtSeparation"));
    // The range comes from the array's own limits, so the spin box cannot hold a separation that
    // the array would not accept.
    txtSeparation->setRange(TTouchPanelGraphicArray::MinSeparation, TTouchPanelGraphicArray::MaxSeparation);
    txtSeparation->setValue(0);
    txtSeparation->setToolTip(
        QStringLiteral("Image separation in pixels. Use negative values for overlapping images."));
    Label1->setBuddy(txtSeparation);
    separation->addWidget(Label1);
    separation->addWidget(txtSeparation);
    separation->addStretch();
    box->addLayout(separation);

    optCenterImages = new QCheckBox(QStringLiteral("Center images"), this);
    optCenterImages->setObjectName(QStringLiteral("optCenterImages"));
    optCenterImages->setToolTip(QStringLiteral("Center the images in the array"));
    box->addWidget(optCenterImages);
    box->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    box->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Does nothing without an array. Otherwise it checks the radio button that matches the array's
// orientation, so exactly one of the pair is set.
void TfrmGraphicArrayEdit::FillControls() {
    if (!mGraphicArray) return;
    (mGraphicArray->GetOrientation() == TTouchPanelGraphicArray::Horizontal ? optHorizontal : optVertical)
        ->setChecked(true);
    txtSeparation->setValue(mGraphicArray->GetSeparation());
    optCenterImages->setChecked(mGraphicArray->GetCenterImages());
}

void TfrmGraphicArrayEdit::EditGraphicArray(TTouchPanelGraphicArray* GraphicArray) {
    mGraphicArray = GraphicArray;
    // A null array, which includes an object that is not an image array, returns before the dialog
    // is shown.
    if (!mGraphicArray) return;
    FillControls();
    if (QWidget* owner = parentWidget()) {
        adjustSize();
        // Sizes the dialog to its contents first, so that rect() is current, and then places its
        // centre on the owner's centre.
        move(owner->geometry().center() - rect().center());
    }
    // The QPointer becomes null if the array is destroyed while the dialog runs. In that case
    // nothing is written, and the tests before each later setter repeat this guard.
    if (platform::RunModal(*this) != QDialog::Accepted || !mGraphicArray) return;
    mGraphicArray->SetOrientation(optHorizontal->isChecked() ? TTouchPanelGraphicArray::Horizontal
                                                             : TTouchPanelGraphicArray::Vertical);
    // The spin box keeps its value within the array's range.
    if (mGraphicArray) mGraphicArray->SetSeparation(txtSeparation->value());
    if (mGraphicArray) mGraphicArray->SetCenterImages(optCenterImages->isChecked());
}

void RegisterGraphicArrayDialog() {
    RegisterGraphicArrayEditor([](QWidget* owner, TZDMObject* array) {
        // The dialog lives on the stack for one edit and is destroyed when the lambda returns.
        // qobject_cast yields null for other objects, and EditGraphicArray then returns without
        // showing anything.
        TfrmGraphicArrayEdit dialog(owner);
        dialog.EditGraphicArray(qobject_cast<TTouchPanelGraphicArray*>(array));
    });
}

} // namespace zdm
