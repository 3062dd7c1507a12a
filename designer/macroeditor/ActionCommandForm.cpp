/*
 * Builds the dialog that shows the bus command text for a zone, an iteration code and an action.
 * ActionCommandText puts the encoded zone byte and a code byte (iterations × 32 + action) into hex
 * text. The dialog's three lists feed UpdateCommand whenever one of their indexes changes, when
 * the dialog is shown and when its window is activated. UpdateCommand may write the adjusted
 * iteration count back into its list; the mUpdating counter stops that write from running
 * UpdateCommand again.
 */
#include "designer/macroeditor/ActionCommandForm.h"

#include "devlink/TavexGlobal.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

QString ActionCommandText(int Zone, int& Iterations, int Action) {
    // Worked number: 7 × 32 + 31 = 255 is the stop byte, so the code becomes 6 × 32 + 31 = 223
    // (DF).
    if (Iterations == 7 && Action == 31) Iterations = 6;
    const QString zone =
        QStringLiteral("%1").arg(EncodeZone(Zone, false, false), 2, 16, QLatin1Char('0')).toUpper();
    // Example: iterations 1 and action index 2 give 34, written as "22"; the mask keeps the value
    // within one byte.
    const QString code =
        QStringLiteral("%1").arg((Iterations * 32 + Action) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    QString text = QStringLiteral("Command: 0B") + zone + code;
    // A continuous action runs until the code byte 0xFF comes for its zone.
    if (Iterations == 0) text += QStringLiteral("\r\n(0B") + zone + QStringLiteral("FF to stop)");
    return text;
}

TfrmActionCommand::TfrmActionCommand(QWidget* Owner) : QDialog(Owner) {
    setWindowTitle(QStringLiteral("Tavex Command to activate action"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);

    cmbZone = new QComboBox(this);
    // The list position is passed as the zone number, so item 0 must stay "0" and the order must
    // stay ascending.
    for (int z = 0; z <= 95; ++z)
        cmbZone->addItem(QString::number(z));
    cmbZone->setMaxVisibleItems(20);
    cmbZone->setToolTip(QStringLiteral("The zone of the PND that is to respond to the command."));
    cmbZone->setCurrentIndex(1);

    cmbRepeats = new QComboBox(this);
    cmbRepeats->addItem(QStringLiteral("continuous"));
    for (int i = 1; i <= 7; ++i)
        cmbRepeats->addItem(QString::number(i));
    cmbRepeats->setToolTip(
        QStringLiteral("The number of iterations (repeats + 1). Used for actions that repeat, "
                       "such as infra-red as well as some RS-232 and IP commands."));
    cmbRepeats->setCurrentIndex(1);

    cmbActionNumber = new QComboBox(this);
    // The list shows 1 to 32, but its index (0 to 31) is what goes into the code byte.
    for (int a = 1; a <= 32; ++a)
        cmbActionNumber->addItem(QString::number(a));
    cmbActionNumber->setMaxVisibleItems(20);
    cmbActionNumber->setToolTip(QStringLiteral("The action to be activated."));

    lblCommand = new QLabel(QStringLiteral("Command:"), this);
    lblCommand->setWordWrap(true);
    lblCommand->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnClose = new QPushButton(QStringLiteral("Close"), this);

    grid->addWidget(new QLabel(QStringLiteral("Zone"), this), 0, 0);
    grid->addWidget(cmbZone, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Iterations"), this), 1, 0);
    grid->addWidget(cmbRepeats, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Action number"), this), 2, 0);
    grid->addWidget(cmbActionNumber, 2, 1);
    grid->addWidget(lblCommand, 3, 0, 1, 2);
    grid->addWidget(btnClose, 4, 1, Qt::AlignRight);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    for (QComboBox* box : {cmbZone, cmbRepeats, cmbActionNumber})
        connect(box, &QComboBox::currentIndexChanged, this,
                [this] { platform::Guarded([this] { UpdateCommand(); }); });
}

void TfrmActionCommand::UpdateCommand() {
    if (mUpdating) return;
    // currentIndex is -1 on an empty list, so each index is clamped to 0 before it is used.
    int iterations = std::max(0, cmbRepeats->currentIndex());
    const QString text = ActionCommandText(std::max(0, cmbZone->currentIndex()), iterations,
                                           std::max(0, cmbActionNumber->currentIndex()));
    // Only 7 + 31 changes the count. The guarded write stops the list's change signal from running
    // UpdateCommand again.
    if (iterations != cmbRepeats->currentIndex()) {
        ++mUpdating;
        cmbRepeats->setCurrentIndex(iterations);
        --mUpdating;
    }
    lblCommand->setText(text);
}

void TfrmActionCommand::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Centres the dialog on its owner's top-level window.
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    UpdateCommand();
}

bool TfrmActionCommand::event(QEvent* Event) {
    // The text is also recomputed whenever the dialog's window becomes active.
    if (Event->type() == QEvent::WindowActivate) UpdateCommand();
    return QDialog::event(Event);
}
