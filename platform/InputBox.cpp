/*
 * Every text question goes to the test answerer when one is installed, else to the default
 * answerer, else it counts as cancelled. InputQuery writes the answer into the caller's string
 * only when it is accepted, and InputBox builds its return-value form on top of it.
 * RecordingInputAnswerer installs itself as the test answerer for as long as it lives, and its
 * lambda captures this, so the object must outlive every question asked while it is installed.
 */
#include "platform/InputBox.h"

namespace platform {
namespace {
InputBoxAnswerer gAnswerer;
InputBoxAnswerer gDefaultAnswerer;
} // namespace

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
    std::optional<QString> answer;
    if (gAnswerer) {
        answer = gAnswerer(InputBoxRequest{caption, prompt, value});
    } else if (gDefaultAnswerer) {
        answer = gDefaultAnswerer(InputBoxRequest{caption, prompt, value});
    }
    if (!answer) return false;
    value = *answer;
    return true;
}

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
    QString value = defaultValue;
    // On cancel the caller's default comes back, not whatever value held.
    if (!InputQuery(caption, prompt, value)) return defaultValue;
    return value;
}

void SetInputBoxAnswerer(InputBoxAnswerer answerer) {
    gAnswerer = std::move(answerer);
}

InputBoxAnswerer GetInputBoxAnswerer() {
    return gAnswerer;
}

void SetDefaultInputBoxAnswerer(InputBoxAnswerer answerer) {
    gDefaultAnswerer = std::move(answerer);
}

RecordingInputAnswerer::RecordingInputAnswerer() {
    SetInputBoxAnswerer([this](const InputBoxRequest& r) -> std::optional<QString> {
        mRequests.push_back(r);
        if (!mAnswers.empty()) {
            // Cancel (no value) or the text to enter; taken apart so that the
            // optimiser sees no half-built optional.
            const bool entered = mAnswers.front().has_value();
            // The front entry is copied out before it is erased, because erasing it destroys the
            // optional that the copy reads from.
            QString text = entered ? *mAnswers.front() : QString();
            mAnswers.erase(mAnswers.begin());
            if (!entered) return std::nullopt;
            return text;
        }
        return r.value;
    });
}

RecordingInputAnswerer::~RecordingInputAnswerer() {
    // This clears the test answerer instead of restoring an earlier one, so after nested recorders
    // the inner one's end leaves none installed.
    SetInputBoxAnswerer({});
}

} // namespace platform
