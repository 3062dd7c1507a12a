/*
 * Decides docking for the main window's dock site. A client is matched against the class-name
 * lists of the dock switches, walking its meta-object chain with namespaces stripped. The first
 * matching switch wins. A client that IDockClient lets dock is then accepted only if its switch is
 * on, or if no switch matches.
 */
#include "designer/mainwindow/DockRules.h"

#include "model/DesignerInterfaces.h"

#include <QMetaObject>

namespace zdm {

// The entries follow switch order, so index 4 covers both TfrmRS232Edit and TfrmIPCommandEdit.
const std::array<std::vector<const char*>, DockSwitchCount> DockSwitchClasses{{
    {"TfrmButtonImages"},
    {"TfrmDevicesToolWindow"},
    {"TfrmFindKeypads"},
    {"TfrmIRStreamEdit"},
    {"TfrmRS232Edit", "TfrmIPCommandEdit"},
    {"TfrmTouchPanel", "TfrmPNDDesigner"},
    {"TCustomPageItemExtenderProperties"},
}};

namespace {

// The class name without its namespace.
QLatin1String PlainName(const QMetaObject* meta) {
    const QLatin1String name(meta->className());
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    // For example, "zdm::TfrmFindKeypads" has its last colons at 3, so slicing from 5 gives
    // "TfrmFindKeypads".
    return colons < 0 ? name : name.sliced(colons + 2);
}

bool IsOfClass(const QObject* client, const char* className) {
    for (const QMetaObject* meta = client->metaObject(); meta; meta = meta->superClass())
        if (PlainName(meta) == QLatin1String(className)) return true;
    return false;
}

} // namespace

int DockSwitchIndexOf(const QObject* Client) {
    if (!Client) return -1;
    for (int i = 0; i < DockSwitchCount; ++i)
        for (const char* className : DockSwitchClasses[size_t(i)])
            if (IsOfClass(Client, className)) return i;
    return -1;
}

bool DockSiteAccepts(QObject* Client, const std::array<bool, DockSwitchCount>& Switches) {
    // Starts true, so a client without IDockClient, or one whose BeforeDock leaves it unchanged,
    // is accepted.
    bool accept = true;
    if (auto* dockClient = qobject_cast<IDockClient*>(Client)) dockClient->BeforeDock(accept);
    if (!accept) return false;
    const int index = DockSwitchIndexOf(Client);
    return index < 0 || Switches[size_t(index)];
}

} // namespace zdm
