#pragma once
// Helpers shared by the test executables.
#include <QString>
#include <functional>

namespace testsupport {

// Folder of this test process's temporary settings root (created by the main).
QString SettingsRoot();

// Processes events until `pred` holds or `timeoutMs` passes; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

} // namespace testsupport
