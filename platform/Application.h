#pragma once
// The application object of every program (ZCS, Q9Manager, the designer).
// Its notify() is the last net under the slot guards: an exception that
// escapes an event handler is written to the debug output and its text shown
// in the error box, and the program goes on. Handlers still catch at their own
// boundary (platform::Guarded); this only keeps a forgotten one from ending
// the program. Lives on the GUI thread.
#include <QApplication>

namespace platform {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What the last net does with an exception's text: one debug line naming the
// receiver and the event type, then the error box.
void ReportUnhandledException(const QString& text, const QObject* receiver, const QEvent* event);

} // namespace platform
