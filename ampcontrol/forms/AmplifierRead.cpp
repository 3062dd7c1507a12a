#include "ampcontrol/forms/AmplifierRead.h"

#include "ampcontrol/forms/MainForm.h"
#include "devlink/TavexBusComms.h"
#include "platform/MessageBox.h"

namespace zcs {

TLinkConnection& TLinkConnection::Instance() {
    static TLinkConnection instance;
    return instance;
}

void TLinkConnection::NoteChange(bool up) {
    emit Changed(up);
}

TTavexBusComms* AmplifierLink() {
    TAmpCtrlMainForm* first = TAmpCtrlMainForm::AmpCtrlMainForm;
    return first ? first->mBusComms : nullptr;
}

bool LinkReaches(const TTavexBusComms* link) {
    return link && link->GetConnected() && !link->IsOpening();
}

bool AmplifierLinkUp() {
    return LinkReaches(AmplifierLink());
}

void TAmplifierRead::Read() {
    mRead = AmplifierLinkUp();
    // The link's own count moves on every open, close, connection made or
    // lost: a port switch counts as soon as it opens the new port, before its
    // connection is reported.
    mChanges = mRead ? AmplifierLink()->ConnectionChanges() : 0;
}

bool TAmplifierRead::Current() const {
    return mRead && AmplifierLinkUp() && mChanges == AmplifierLink()->ConnectionChanges();
}

QString AmplifierGoneText(const QString& next) {
    QString text = QStringLiteral(
        "The connection to the amplifier has changed since this window read it: nothing was sent.");
    if (!next.isEmpty()) text += QLatin1Char(' ') + next;
    return text;
}

void TellAmplifierGone(const QString& caption, const QString& next) {
    platform::ShowMessageBox(AmplifierGoneText(next), caption, platform::MsgIcon::Warning, platform::MB_OK);
}

} // namespace zcs
