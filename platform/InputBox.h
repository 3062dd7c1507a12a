#pragma once
// The one place where the programs ask the user for a line of text. Tests
// install an answerer that records the question and answers from a queue.
// The dialog itself (QInputDialog) is the default answerer that the widget
// part of the run-time installs; without it every question is cancelled.
#include "platform/RtlExport.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct InputBoxRequest {
    QString caption;
    QString prompt;
    QString value; // preset text
};

// Asks for a line of text; returns false when the user cancels. `value` holds
// the preset on entry and the answer on a true return (unchanged otherwise).
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

// Same question; returns the answer, or `defaultValue` when cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

// An answer is the text entered, or nullopt for Cancel.
using InputBoxAnswerer = std::function<std::optional<QString>(const InputBoxRequest&)>;
// Test answerer: takes precedence over the default one; empty removes it.
ZDM_RTL_EXPORT void SetInputBoxAnswerer(InputBoxAnswerer answerer);
ZDM_RTL_EXPORT InputBoxAnswerer GetInputBoxAnswerer();
// Default answerer: shows the dialog (set by the widget part of the run-time).
ZDM_RTL_EXPORT void SetDefaultInputBoxAnswerer(InputBoxAnswerer answerer);

// Test helper: records every question and answers from a queue (default:
// accepts the preset text unchanged).
class RecordingInputAnswerer {
public:
    RecordingInputAnswerer();
    ~RecordingInputAnswerer();
    RecordingInputAnswerer(const RecordingInputAnswerer&) = delete;
    RecordingInputAnswerer& operator=(const RecordingInputAnswerer&) = delete;

    void QueueAnswer(const QString& text) { mAnswers.emplace_back(text); }
    void QueueCancel() { mAnswers.emplace_back(std::nullopt); }
    const std::vector<InputBoxRequest>& Requests() const { return mRequests; }
    void Clear() { mRequests.clear(); }

private:
    std::vector<InputBoxRequest> mRequests;
    std::vector<std::optional<QString>> mAnswers;
};

} // namespace platform
