#pragma once
// The window that shows the bus command another device sends so that a panel
// runs one of its 32 programmed actions: zone, iterations and action number
// give the command's zone byte and code byte. GUI thread only.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

// The command text for a zone (0..95), an iteration code (0 continuous,
// 1..7) and an action (0..31). Iterations 7 with action 31 would give the
// stop byte 0xFF, so the iterations become 6 (written back to Iterations).
QString ActionCommandText(int Zone, int& Iterations, int Action);

class TfrmActionCommand : public QDialog {
    Q_OBJECT
public:
    explicit TfrmActionCommand(QWidget* Owner = nullptr);

    QComboBox* cmbZone = nullptr;
    QComboBox* cmbRepeats = nullptr;
    QComboBox* cmbActionNumber = nullptr;
    QLabel* lblCommand = nullptr;
    QPushButton* btnClose = nullptr;

    // Recomputes the command text from the three lists.
    void UpdateCommand();

protected:
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    int mUpdating = 0;
};
