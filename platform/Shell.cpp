#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {
ShellOpenHook gHook;
}

bool ShellOpen(const QString& path) {
    if (gHook) return gHook(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetShellOpenHook(ShellOpenHook hook) {
    gHook = std::move(hook);
}

} // namespace platform
