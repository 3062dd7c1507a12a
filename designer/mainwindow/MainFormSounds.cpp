// The main window's sound services: finding a sound of the sound galleries
// by GUID or by its standard flag, and the standard sound that new
// configurations receive. GUI thread.
#include "designer/mainwindow/MainForm.h"
#include "designer/mainwindow/MainSettings.h"
#include "panelkit/PanelSound.h"
#include "platform/Settings.h"

namespace zdm {

TTouchPanelSound* TfrmMain::GetSound(const QUuid& GUID) {
    if (!mGalleries) return nullptr;
    return qobject_cast<TTouchPanelSound*>(mGalleries->FindStandardSound(GUID, TTouchPanelSound::StaticClass()));
}

TTouchPanelSound* TfrmMain::GetStandardSound() {
    TTouchPanelSound* sound = GetSound(mGUIDStandardSound);
    if (sound && mGUIDStandardSound.isNull()) mGUIDStandardSound = sound->GetGUID();
    return sound;
}

void TfrmMain::StoreStandardSound(const QUuid& GUID) {
    mGUIDStandardSound = GUID;
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(ZDMKeyPath));
    key.Write(QStringLiteral("StandardSound"), GUIDToString(GUID));
    key.Flush();
}

} // namespace zdm
