#include "platform/Package.h"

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

} // namespace platform
