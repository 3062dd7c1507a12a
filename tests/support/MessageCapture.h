#pragma once
// Catches what reaches Qt's message handler while a capture lives (one at a
// time), so a test can read the lines a user would see on the terminal.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>
#include <vector>

namespace testsupport {

// What reaches Qt's message handler while it lives, from any thread.
class TMessageCapture {
public:
    struct TMessage {
        QtMsgType type;
        QString category, text;
    };
    TMessageCapture() {
        sCapture = this;
        mPrevious = qInstallMessageHandler(&Handle);
    }
    ~TMessageCapture() {
        qInstallMessageHandler(mPrevious);
        sCapture = nullptr;
    }
    // The texts of the warnings (critical and fatal messages included).
    QStringList Warnings() const {
        std::lock_guard lock(mMutex);
        QStringList texts;
        for (const TMessage& m : mMessages)
            if (m.type != QtDebugMsg && m.type != QtInfoMsg) texts << m.text;
        return texts;
    }
    // The debug and info lines, as "category: text".
    QStringList DebugAndInfo() const {
        std::lock_guard lock(mMutex);
        QStringList lines;
        for (const TMessage& m : mMessages)
            if (m.type == QtDebugMsg || m.type == QtInfoMsg)
                lines << m.category + QStringLiteral(": ") + m.text;
        return lines;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        TMessageCapture* c = sCapture;
        if (!c) return;
        std::lock_guard lock(c->mMutex);
        c->mMessages.push_back({type, QString::fromLatin1(context.category ? context.category : ""), text});
    }
    static inline TMessageCapture* sCapture = nullptr;
    QtMessageHandler mPrevious = nullptr;
    mutable std::mutex mMutex;
    std::vector<TMessage> mMessages;
};

} // namespace testsupport
