#pragma once
// The boundary of the designer's paint, custom-draw and hover handlers: they
// never show an error; an exception becomes one debug line
// "<exception class> in <Class>.<method>: <message>" and the handler ends.
#include "model/Exceptions.h"
#include "platform/DebugOutput.h"

namespace zdm {

template <typename F> void PaintGuarded(const char* where, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        platform::OutputDebugString(ExceptionClassName(e) + QStringLiteral(" in ") + QLatin1String(where) +
                                    QStringLiteral(": ") + ExceptionMessage(e));
    } catch (...) {
        platform::OutputDebugString(QStringLiteral("Exception in ") + QLatin1String(where) +
                                    QStringLiteral(": unknown error"));
    }
}

} // namespace zdm
