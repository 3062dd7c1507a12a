#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {
MessageBoxAnswerer gAnswerer;

unsigned DefaultButton(unsigned buttons) {
    for (unsigned b : {MB_OK, MB_YES, MB_RETRY, MB_ABORT, MB_NO, MB_CANCEL, MB_IGNORE})
        if (buttons & b) return b;
    return MB_OK;
}

QMessageBox::StandardButtons ToQt(unsigned buttons) {
    QMessageBox::StandardButtons r;
    if (buttons & MB_OK) r |= QMessageBox::Ok;
    if (buttons & MB_CANCEL) r |= QMessageBox::Cancel;
    if (buttons & MB_YES) r |= QMessageBox::Yes;
    if (buttons & MB_NO) r |= QMessageBox::No;
    if (buttons & MB_ABORT) r |= QMessageBox::Abort;
    if (buttons & MB_RETRY) r |= QMessageBox::Retry;
    if (buttons & MB_IGNORE) r |= QMessageBox::Ignore;
    return r;
}

unsigned FromQt(int button) {
    switch (button) {
    case QMessageBox::Ok: return MB_OK;
    case QMessageBox::Cancel: return MB_CANCEL;
    case QMessageBox::Yes: return MB_YES;
    case QMessageBox::No: return MB_NO;
    case QMessageBox::Abort: return MB_ABORT;
    case QMessageBox::Retry: return MB_RETRY;
    case QMessageBox::Ignore: return MB_IGNORE;
    default: return MB_CANCEL;
    }
}
} // namespace

unsigned ShowMessageBox(const QString& text, const QString& caption, MsgIcon icon, unsigned buttons,
                        unsigned defaultButton) {
    if (!(defaultButton & buttons)) defaultButton = 0;
    if (gAnswerer) return gAnswerer(MessageBoxRequest{caption, text, icon, buttons, defaultButton});
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return defaultButton ? defaultButton : DefaultButton(buttons);
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::Information: qicon = QMessageBox::Information; break;
    case MsgIcon::Warning: qicon = QMessageBox::Warning; break;
    case MsgIcon::Error: qicon = QMessageBox::Critical; break;
    case MsgIcon::Question: qicon = QMessageBox::Question; break;
    case MsgIcon::None: break;
    }
    QMessageBox box(qicon, caption, text, ToQt(buttons), QApplication::activeWindow());
    if (defaultButton) box.setDefaultButton(QMessageBox::StandardButton(ToQt(defaultButton).toInt()));
    return FromQt(box.exec());
}

void Beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { gAnswerer = std::move(answerer); }

MessageBoxAnswerer GetMessageBoxAnswerer() {
    return gAnswerer;
}

RecordingAnswerer::RecordingAnswerer() {
    SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
        mBoxes.push_back(r);
        if (!mAnswers.empty()) {
            unsigned a = mAnswers.front();
            mAnswers.erase(mAnswers.begin());
            return a;
        }
        return r.defaultButton ? r.defaultButton : DefaultButton(r.buttons);
    });
}

RecordingAnswerer::~RecordingAnswerer() { SetMessageBoxAnswerer({}); }

} // namespace platform
