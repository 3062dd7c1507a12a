#pragma once
// Helpers shared by the test executables.
#include <QString>
#include <functional>

namespace testsupport {

// Folder of this test process's temporary settings root (created by the main).
QString SettingsRoot();

// The case's runtime folder (XDG_RUNTIME_DIR): the user's alone, with a path
// short enough for the local sockets of the programs (single-instance names).
QString RuntimeDir();

// Processes events until `pred` holds or `timeoutMs` passes; returns pred().
// The default is generous: it only bounds a wait that has already failed, and
// sanitised runs on a loaded machine can be many times slower than usual.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 20000);

} // namespace testsupport
