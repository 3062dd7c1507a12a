/*
 * Decides whether a library command may join a keypad configuration. The checks run in a fixed
 * order (null, undefined, RS-232, IP), and the first that fails ends the call with its own box and
 * caption.
 */
#include "designer/panelwidgets/PanelCommandRules.h"

#include "model/CommandObjects.h"
#include "model/RS232Commands.h"
#include "platform/MessageBox.h"

namespace zdm {

bool PanelCanAddCommand(TCommandObject* Command, bool ShowRefusal) {
    if (!Command) return false;
    // Shows an information box with only an OK button when ShowRefusal is set, and always yields
    // false, so each rule returns through it.
    const auto refuse = [ShowRefusal](const QString& Text, const QString& Caption) {
        if (ShowRefusal) platform::ShowMessageBox(Text, Caption, platform::MsgIcon::Information, platform::MB_OK);
        return false;
    };
    // The undefined check comes before the type checks, so an empty RS-232 command gets the
    // undefined message.
    if (Command->IsEmpty())
        return refuse(QStringLiteral("Cannot add undefined commands to the project."),
                      QStringLiteral("Undefined Command"));
    // qobject_cast checks the runtime type, so subclasses of these command types are refused as
    // well.
    if (qobject_cast<TRS232Command*>(Command))
        return refuse(QStringLiteral("RS-232 commands must be first assigned to a device. This is required to set "
                                     "the port where it will be transmitted."),
                      QStringLiteral("RS-232 Command"));
    if (qobject_cast<TIPCommand*>(Command))
        return refuse(QStringLiteral("IP commands must be first assigned to a device. This is required for setting "
                                     "up the destination IP-address."),
                      QStringLiteral("IP Command"));
    return true;
}

} // namespace zdm
