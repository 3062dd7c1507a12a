#pragma once
// Runs a program's own dialog modally. Tests install a runner that fills in
// the dialog and returns its result instead of entering a modal loop.
#include <functional>

class QDialog;

namespace platform {

// Shows `dialog` modally and returns its result (QDialog::Accepted or Rejected).
int RunModal(QDialog& dialog);

using ModalRunner = std::function<int(QDialog& dialog)>;
void SetModalRunner(ModalRunner runner);
ModalRunner GetModalRunner();

} // namespace platform
