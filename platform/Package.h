#pragma once
// Run-time packages: shared libraries loaded by path while a program runs
// (the designer's plug-in packages). A package registers its classes in its
// static initialisers, so loading it is all there is to do; it stays loaded
// until the process ends, as its class descriptors live in it. GUI thread.
#include <QString>
#include <functional>

namespace platform {

// Loads the package file at `path`. Returns false with the loader's reason in
// `error` when the file cannot be loaded (not a library, missing dependency,
// unresolved symbol, ...). Loading the same file again is harmless.
bool LoadPackage(const QString& path, QString& error);

class TRegistryKey;
// Loads every package a key lists (any value name, the package file's full
// path as value), in the key's order. A path whose file does not exist is
// skipped silently; for a file that does not load, failed gets the path and
// the loader's reason and loading goes on with the next.
void LoadRegisteredPackages(const TRegistryKey& packages,
                            const std::function<void(const QString& path, const QString& error)>& failed);

} // namespace platform
