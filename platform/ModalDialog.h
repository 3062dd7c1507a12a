#pragma once
// Runs a program's own dialog modally. Tests install a runner that fills in
// the dialog and returns its result instead of entering a modal loop.
#include <functional>

class QDialog;

namespace platform {

// Shows `dialog` modally and returns its result (QDialog::Accepted or Rejected).
int RunModal(QDialog& dialog);

// How many of the program's modal dialogs are running now (RunModal, and the
// message boxes, input boxes and file dialogs of this layer), nested ones
// counted: code that runs meanwhile inside their event loops must not take
// away what they and their callers still use.
int ModalDialogsRunning();

// Counts one modal dialog for as long as it lives (the layer's own dialogs
// hold one around their run).
class TModalDialogRun {
public:
    TModalDialogRun();
    ~TModalDialogRun();
    TModalDialogRun(const TModalDialogRun&) = delete;
    TModalDialogRun& operator=(const TModalDialogRun&) = delete;
};

using ModalRunner = std::function<int(QDialog& dialog)>;
void SetModalRunner(ModalRunner runner);
ModalRunner GetModalRunner();

} // namespace platform
