/*
 * LoadPackage wraps QLibrary and reports its error text. LoadRegisteredPackages walks the values
 * of a registry key and loads each one that names an existing file.
 */
#include "platform/Package.h"

#include "platform/Settings.h"

#include <QFileInfo>
#include <QLibrary>

namespace platform {

bool LoadPackage(const QString& path, QString& error) {
    // Never unloaded: the QLibrary object goes, the library stays mapped.
    QLibrary library(path);
    if (library.load()) {
        error.clear();
        return true;
    }
    error = library.errorString();
    return false;
}

void LoadRegisteredPackages(const TRegistryKey& packages,
                            const std::function<void(const QString& path, const QString& error)>& failed) {
    for (const QString& name : packages.ValueNames()) {
        const QString path = packages.ReadString(name);
        // Empty values and missing files are skipped without a call to failed.
        if (path.isEmpty() || !QFileInfo::exists(path)) continue;
        QString error;
        // When failed is empty, load errors are ignored and loading goes on.
        if (!LoadPackage(path, error) && failed) failed(path, error);
    }
}

} // namespace platform
