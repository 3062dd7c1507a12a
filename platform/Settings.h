#pragma once
// Stand-in for registry keys. A key "\SOFTWARE\Tavex\<App>\<rest>" (backslashes
// or slashes) is the QSettings file of organisation "Tavex", application <App>,
// group <rest>: per user ~/.config/Tavex/<App>.conf, machine-wide
// /etc/xdg/Tavex/<App>.conf. Each scope is read alone, never mixed.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace platform {

enum class RegistryScope { CurrentUser, LocalMachine };

class TRegistryKey {
public:
    // Opens the key; nothing is created on disk until a value is written.
    TRegistryKey(RegistryScope scope, const QString& keyPath);
    ~TRegistryKey();
    TRegistryKey(const TRegistryKey&) = delete;
    TRegistryKey& operator=(const TRegistryKey&) = delete;

    // True when the key holds any value or sub-key.
    bool Exists() const;
    bool ValueExists(const QString& name) const;

    QString ReadString(const QString& name, const QString& def = QString()) const;
    int ReadInteger(const QString& name, int def = 0) const;
    bool ReadBool(const QString& name, bool def = false) const;
    QVariant Read(const QString& name, const QVariant& def = QVariant()) const;

    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    void Write(const QString& name, const QVariant& value);

    void DeleteValue(const QString& name);
    // Deletes a sub-key with everything under it.
    void DeleteKey(const QString& subKey);

    QStringList ValueNames() const;
    // Every value name of the key and its sub-keys, relative to the key with
    // '/' between the parts (a name written with slashes reads back this way).
    QStringList AllValueNames() const;
    QStringList KeyNames() const;

    // Writes pending changes to disk; returns false when the file cannot be written.
    bool Flush();

    const QString& Application() const { return mApplication; }
    const QString& Group() const { return mGroup; }

private:
    QString mApplication;
    QString mGroup;
    std::unique_ptr<QSettings> mSettings;
};

// Splits "\SOFTWARE\Tavex\ZCS\Options" into application "ZCS" and group
// "Options". Returns false for a key outside \SOFTWARE\Tavex.
bool SplitRegistryKey(const QString& keyPath, QString& application, QString& group);

// Points both scopes at folders of a test (user: <dir>/user, machine: <dir>/machine).
void SetSettingsRootForTests(const QString& dir);

} // namespace platform
