#pragma once
// "Source select button": edits the short label (up to three characters) and
// the label of one source. A changed short label drops the old long label
// unless the user types a new one.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zcs {

class TfrmSourceName : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSourceName(QWidget* owner);

    QString ShortLabel() const;
    void SetShortLabel(const QString& value);
    QString LongLabel() const;
    void SetLongLabel(const QString& value);

    QLineEdit* txtShortLabel = nullptr;
    QLineEdit* txtLabel = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void txtShortLabelChange();
};

} // namespace zcs
