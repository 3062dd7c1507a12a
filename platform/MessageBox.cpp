/*
 * Every message box goes to the test answerer, else to the default answerer, else it is answered
 * without being shown. ShowMessageBox first drops a default button that is not in the set, so
 * answerers only see 0 or one of the set's bits. RecordingAnswerer installs itself as the test
 * answerer while it lives and clears it when destroyed.
 */
#include "platform/MessageBox.h"

namespace platform {
namespace {
MessageBoxAnswerer gAnswerer;
MessageBoxAnswerer gDefaultAnswerer;
} // namespace

unsigned DefaultMessageBoxButton(unsigned buttons) {
    // Example: MB_YESNOCANCEL (0x0E) fails the OK test and returns MB_YES (0x04); an empty set
    // falls through to MB_OK.
    for (unsigned b : {MB_OK, MB_YES, MB_RETRY, MB_ABORT, MB_NO, MB_CANCEL, MB_IGNORE})
        if (buttons & b) return b;
    return MB_OK;
}

unsigned ShowMessageBox(const QString& text, const QString& caption, MsgIcon icon, unsigned buttons,
                        unsigned defaultButton) {
    // For example, MB_CANCEL as the default with MB_YESNO as the set becomes 0.
    if (!(defaultButton & buttons)) defaultButton = 0;
    const MessageBoxRequest request{caption, text, icon, buttons, defaultButton};
    if (gAnswerer) return gAnswerer(request);
    if (gDefaultAnswerer) return gDefaultAnswerer(request);
    return defaultButton ? defaultButton : DefaultMessageBoxButton(buttons);
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { gAnswerer = std::move(answerer); }

MessageBoxAnswerer GetMessageBoxAnswerer() {
    return gAnswerer;
}

void SetDefaultMessageBoxAnswerer(MessageBoxAnswerer answerer) { gDefaultAnswerer = std::move(answerer); }

RecordingAnswerer::RecordingAnswerer() {
    SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
        mBoxes.push_back(r);
        if (!mAnswers.empty()) {
            unsigned a = mAnswers.front();
            mAnswers.erase(mAnswers.begin());
            return a;
        }
        return r.defaultButton ? r.defaultButton : DefaultMessageBoxButton(r.buttons);
    });
}

// Clears the test answerer instead of restoring an earlier one.
RecordingAnswerer::~RecordingAnswerer() { SetMessageBoxAnswerer({}); }

} // namespace platform
