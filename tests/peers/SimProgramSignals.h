#pragma once
// The simulated device programs end their event loop on SIGINT and SIGTERM,
// so that they close their lines and remove their socket files.
class QCoreApplication;

namespace peers {

// Call once, after the application object is made.
void QuitOnTerminationSignals(QCoreApplication& app);

} // namespace peers
