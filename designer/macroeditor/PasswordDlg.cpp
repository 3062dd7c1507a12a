/*
 * A modal password prompt: a masked line edit with OK (the default button, so Enter accepts) and
 * Cancel (rejects). InputPassword builds the dialog, runs it modally and passes back the entered
 * text and whether it was accepted.
 */
#include "designer/macroeditor/PasswordDlg.h"

#include "platform/ModalDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget* Owner) : QDialog(Owner) {
    setWindowTitle(QStringLiteral("Password"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter password:"), this));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    layout->addWidget(Password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    // Escape rejects a QDialog: Cancel's result.
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The dialog takes its final size first so that the centring uses its real rect; without a
        // primary screen it keeps its default position.
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

bool TPasswordDlg::InputPassword(QString& Password) {
    Password.clear();
    TPasswordDlg dialog;
    const bool ok = platform::RunModal(dialog) == QDialog::Accepted;
    // The text is copied even when the dialog was cancelled; callers have to check the returned
    // flag.
    Password = dialog.Password->text();
    return ok;
}
