/*
 * Builds the dialog that edits one source's short label and long label: two line edits above OK
 * and Cancel. Callers fill the fields through the setters, run the dialog, and read the getters
 * back afterwards.
 */
#include "ampcontrol/forms/SourceNameFrm.h"

#include "platform/MessageBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zcs {

TfrmSourceName::TfrmSourceName(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Source select button"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    txtShortLabel = new QLineEdit(this);
    // setMaxLength also truncates text passed in through SetShortLabel, so ShortLabel never
    // returns more than three characters.
    txtShortLabel->setMaxLength(3);
    txtLabel = new QLineEdit(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Short label"), txtShortLabel);
    form->addRow(QStringLiteral("Label"), txtLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The fixed size constraint sizes the dialog to its layout and stops the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &QDialog::accept));
    connect(btnCancel, &QPushButton::clicked, this, platform::Guard(this, &QDialog::reject));
    // Only the user's edits clear the label, not the caller's presets.
    connect(txtShortLabel, &QLineEdit::textEdited, this,
            platform::Guard(this, &TfrmSourceName::txtShortLabelChange));
}

QString TfrmSourceName::ShortLabel() const {
    return txtShortLabel->text();
}
void TfrmSourceName::SetShortLabel(const QString& value) {
    txtShortLabel->setText(value);
}
QString TfrmSourceName::LongLabel() const {
    return txtLabel->text();
}
void TfrmSourceName::SetLongLabel(const QString& value) {
    txtLabel->setText(value);
}

// Runs only on textEdited, so the caller's SetShortLabel leaves the long label as set, while any
// typed change empties it.
void TfrmSourceName::txtShortLabelChange() {
    txtLabel->clear();
}

} // namespace zcs
