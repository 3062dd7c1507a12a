/*
 * Maps registry-style key paths onto QSettings. SplitRegistryKey turns a path into an application
 * name and a group. TRegistryKey then opens the native settings file of organisation "Tavex" for
 * that application in the chosen scope and enters the group, so every read, write and delete is
 * relative to it. A path outside SOFTWARE\Tavex is kept whole under application "Other". Pending
 * writes reach disk on Flush or when the key is destroyed. SetSettingsRootForTests redirects both
 * scopes and must run before keys are opened, since QSettings::setPath affects only objects made
 * afterwards.
 */
#include "platform/Settings.h"

#include <QDir>

namespace platform {

// Backslashes become slashes and empty parts are dropped, so "\SOFTWARE\tavex\ZCS\Options\Sub"
// gives application "ZCS" and group "Options/Sub". Fewer than three parts, or another prefix
// (compared ignoring case), returns false and leaves both outputs untouched.
bool SplitRegistryKey(const QString& keyPath, QString& application, QString& group) {
    QString path = keyPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts[0].compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) != 0 ||
        parts[1].compare(QLatin1String("Tavex"), Qt::CaseInsensitive) != 0)
        return false;
    application = parts[2];
    group = parts.mid(3).join(QLatin1Char('/'));
    return true;
}

TRegistryKey::TRegistryKey(RegistryScope scope, const QString& keyPath) {
    if (!SplitRegistryKey(keyPath, mApplication, mGroup)) {
        mApplication = QStringLiteral("Other");
        mGroup = keyPath;
        mGroup.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    mSettings = std::make_unique<QSettings>(
        QSettings::NativeFormat, scope == RegistryScope::CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
        QStringLiteral("Tavex"), mApplication);
    // Without this, a user-scope key would also read values from the machine-wide file and from
    // the organisation-wide file.
    mSettings->setFallbacksEnabled(false);
    if (!mGroup.isEmpty()) mSettings->beginGroup(mGroup);
}

TRegistryKey::~TRegistryKey() { mSettings->sync(); }

bool TRegistryKey::Exists() const { return !mSettings->allKeys().isEmpty(); }

bool TRegistryKey::ValueExists(const QString& name) const {
    return mSettings->childKeys().contains(name);
}

QVariant TRegistryKey::Read(const QString& name, const QVariant& def) const { return mSettings->value(name, def); }

QString TRegistryKey::ReadString(const QString& name, const QString& def) const {
    return mSettings->value(name, def).toString();
}

int TRegistryKey::ReadInteger(const QString& name, int def) const {
    bool ok = false;
    // A missing value, or one that is not a number, gives def.
    const int v = mSettings->value(name).toInt(&ok);
    return ok ? v : def;
}

bool TRegistryKey::ReadBool(const QString& name, bool def) const {
    if (!ValueExists(name)) return def;
    const QVariant v = mSettings->value(name);
    // Trimming and lowering make "TRUE" and " false " match. Other text is read as an integer, so
    // "2" is true and "yes" gives def.
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true")) return true;
    if (s == QLatin1String("false")) return false;
    bool ok = false;
    const int i = s.toInt(&ok);
    return ok ? i != 0 : def;
}

void TRegistryKey::WriteString(const QString& name, const QString& value) { mSettings->setValue(name, value); }
void TRegistryKey::WriteInteger(const QString& name, int value) { mSettings->setValue(name, value); }
void TRegistryKey::WriteBool(const QString& name, bool value) { mSettings->setValue(name, value); }
void TRegistryKey::Write(const QString& name, const QVariant& value) { mSettings->setValue(name, value); }

void TRegistryKey::DeleteValue(const QString& name) { mSettings->remove(name); }

void TRegistryKey::DeleteKey(const QString& subKey) {
    QString k = subKey;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    mSettings->remove(k);
}

QStringList TRegistryKey::ValueNames() const { return mSettings->childKeys(); }
QStringList TRegistryKey::AllValueNames() const { return mSettings->allKeys(); }
QStringList TRegistryKey::KeyNames() const { return mSettings->childGroups(); }

bool TRegistryKey::Flush() {
    mSettings->sync();
    return mSettings->status() == QSettings::NoError;
}

void SetSettingsRootForTests(const QString& dir) {
    QDir().mkpath(dir + QStringLiteral("/user"));
    QDir().mkpath(dir + QStringLiteral("/machine"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir + QStringLiteral("/user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir + QStringLiteral("/machine"));
}

} // namespace platform
