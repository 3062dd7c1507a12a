#pragma once
// The prompt for the password of a protected panel configuration. GUI thread only.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* Owner = nullptr);

    // Asks for a password; true only when the user chose OK. Password gets
    // the typed text either way.
    static bool InputPassword(QString& Password);

    QLineEdit* Password = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
