#pragma once
// One running instance per program and user. The first start listens on a
// local socket; a later start connects, hands over its first command-line
// argument and ends once the first instance has handled it.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` identifies the program (a fixed GUID-like text of the program);
    // the server name derived from it is per user. The environment variable
    // TAVEX_SINGLE_INSTANCE_NAME, when set, replaces the whole server name
    // (tests run programs side by side with it). `maxArgumentBytes` is the
    // longest argument handed over, in UTF-8 bytes; the same limit applies to
    // what the first instance accepts.
    explicit TSingleInstance(const QString& name, int maxArgumentBytes = MaxArgumentBytes,
                             QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Per-user server name for a program name (or the override from the environment).
    static QString ServerName(const QString& name);

    // Default longest argument that is handed over, in UTF-8 bytes.
    static constexpr int MaxArgumentBytes = 259;
    // Longest single command-line argument Linux accepts: with it, any
    // argument a program was given is handed over whole.
    static constexpr int WholeArgumentBytes = 128 * 1024;

    // Tries to become the first instance. Returns true when this process now
    // listens (a stale name with nobody answering is removed first). Returns
    // false when another instance answered: `argument` (cut to the limit)
    // was handed over and that instance has handled it, or `timeoutMs` passed.
    bool Start(const QString& argument = QString(), int timeoutMs = 5000);

    bool IsFirst() const;
    const QString& FullServerName() const { return mServerName; }

    // Called on the GUI thread for each hand-over received by the first instance.
    std::function<void(const QString& argument)> OnHandOver;

private:
    bool HandOver(const QString& argument, int timeoutMs);
    void AcceptConnection();

    QString mServerName;
    int mMaxArgumentBytes;
    std::unique_ptr<QLocalServer> mServer;
};

// Cuts UTF-8 text to at most `maxBytes` bytes.
QByteArray CutUtf8(const QString& text, int maxBytes);

} // namespace platform
