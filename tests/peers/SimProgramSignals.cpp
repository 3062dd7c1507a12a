/*
 * SIGINT and SIGTERM end the event loop through a pipe. The handler only writes one byte, and a
 * socket notifier on the read end, run by the loop, drains the pipe and quits the application.
 */
#include "tests/peers/SimProgramSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace peers {
namespace {

int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    (void)!::write(gSignalPipe[1], &c, 1); // async-signal-safe; the loop does the rest
}

} // namespace

void QuitOnTerminationSignals(QCoreApplication& app) {
    // A second call, or a failed pipe2, returns without installing anything.
    if (gSignalPipe[0] >= 0 || ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char c;
        while (::read(gSignalPipe[0], &c, 1) > 0) {
        }
        app.quit();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace peers
