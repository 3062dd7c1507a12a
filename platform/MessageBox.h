#pragma once
// The one place where the programs show message boxes. Tests install an
// answerer that records what would have been shown and picks the button.
//
// The box itself (QMessageBox) lives in the run-time's widget part, which
// installs it as the default answerer when it is loaded; without that part
// (headless processes) a box answers its first button.
#include "platform/RtlExport.h"

#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };

// Button sets and answers, after the classic message-box flags.
enum MsgButtons : unsigned {
    MB_OK = 0x01,
    MB_CANCEL = 0x02,
    MB_YES = 0x04,
    MB_NO = 0x08,
    MB_ABORT = 0x10,
    MB_RETRY = 0x20,
    MB_IGNORE = 0x40,
    MB_OKCANCEL = MB_OK | MB_CANCEL,
    MB_YESNO = MB_YES | MB_NO,
    MB_YESNOCANCEL = MB_YES | MB_NO | MB_CANCEL,
    MB_RETRYCANCEL = MB_RETRY | MB_CANCEL,
    MB_ABORTRETRYIGNORE = MB_ABORT | MB_RETRY | MB_IGNORE,
};

struct MessageBoxRequest {
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    unsigned buttons = MB_OK;
    unsigned defaultButton = 0; // the button Return chooses; 0: the first of the set (OK, Yes, ...)
};

// Shows a modal box and returns the button chosen (one MsgButtons bit).
// `defaultButton` (one bit of `buttons`) is the one Return chooses; 0 leaves
// the first of the set (OK, Yes, Retry, ...).
unsigned ShowMessageBox(const QString& text, const QString& caption, MsgIcon icon = MsgIcon::None,
                        unsigned buttons = MB_OK, unsigned defaultButton = 0);

// Convenience forms used all over the programs.
inline void ShowError(const QString& text, const QString& caption = QStringLiteral("Error")) {
    ShowMessageBox(text, caption, MsgIcon::Error, MB_OK);
}

// Runs a slot body and shows any exception it raises in the error box:
// exceptions never cross the event loop.
template <typename F> void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

// The slot boundary of every connection a window makes:
//   connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &TfrmFoo::btnOKClick));
//   connect(b, &QPushButton::clicked, this, platform::Guard([this, k] { btnAllClick(k); }));
// The handler receives the longest leading part of the signal's arguments it
// accepts (Qt tries the call operator with fewer arguments until one fits), and
// runs under Guarded.
template <typename F> class TGuardedSlot {
public:
    explicit TGuardedSlot(F f) : mF(std::move(f)) {}
    template <typename... A>
    requires std::is_invocable_v<const F&, A...>
    void operator()(A&&... args) const {
        Guarded([&] { std::invoke(mF, std::forward<A>(args)...); });
    }

private:
    F mF;
};

template <typename C, typename M> class TGuardedMember {
public:
    TGuardedMember(C* self, M handler) : mSelf(self), mHandler(handler) {}
    template <typename... A>
    requires std::is_invocable_v<M, C*, A...>
    void operator()(A&&... args) const {
        Guarded([&] { std::invoke(mHandler, mSelf, std::forward<A>(args)...); });
    }

private:
    C* mSelf;
    M mHandler;
};

template <typename C, typename M>
requires std::is_member_function_pointer_v<M> TGuardedMember<C, M> Guard(C* self, M handler) {
    return TGuardedMember<C, M>(self, handler);
}

template <typename F> TGuardedSlot<std::decay_t<F>> Guard(F&& f) {
    return TGuardedSlot<std::decay_t<F>>(std::forward<F>(f));
}

// Emits an audible beep (refusal of an action while busy); widget part.
void Beep();

using MessageBoxAnswerer = std::function<unsigned(const MessageBoxRequest&)>;
// Test answerer: takes precedence over the default one; empty removes it.
ZDM_RTL_EXPORT void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
ZDM_RTL_EXPORT MessageBoxAnswerer GetMessageBoxAnswerer();
// Default answerer: shows the box (set by the widget part of the run-time).
ZDM_RTL_EXPORT void SetDefaultMessageBoxAnswerer(MessageBoxAnswerer answerer);
// The answer of a box nobody sees: the first of OK, Yes, Retry, Abort, No,
// Cancel, Ignore in the set.
unsigned DefaultMessageBoxButton(unsigned buttons);

// Test helper: records every box and answers from a queue (default: the box's
// default button, as Return would; else the first of the set, OK or Yes).
class RecordingAnswerer {
public:
    RecordingAnswerer();
    ~RecordingAnswerer();
    RecordingAnswerer(const RecordingAnswerer&) = delete;
    RecordingAnswerer& operator=(const RecordingAnswerer&) = delete;

    void QueueAnswer(unsigned button) { mAnswers.push_back(button); }
    const std::vector<MessageBoxRequest>& Boxes() const { return mBoxes; }
    void Clear() { mBoxes.clear(); }

private:
    std::vector<MessageBoxRequest> mBoxes;
    std::vector<unsigned> mAnswers;
};

} // namespace platform
