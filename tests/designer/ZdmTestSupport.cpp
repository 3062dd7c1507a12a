#include "tests/designer/ZdmTestSupport.h"

#include "designer/mainwindow/MainSettings.h"
#include "panelkit/PanelKit.h"

#include <QFile>

namespace zdmtest {

void RegisterTestKeypadClasses() {
    RegisterPanelKitClasses();
    const QList<TZDMObjectClass>* classes = GetRegisteredZDMClasses();
    if (classes && classes->contains(tPNB::StaticClass())) return;
    RegisterZDMObjectClass<tPNB>();
}

ShellScope::ShellScope() : mOldHome(qgetenv("HOME")) {
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
    QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
    RegisterTestKeypadClasses();
}

ShellScope::~ShellScope() {
    QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
    QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
    qputenv("HOME", mOldHome);
}

void ShellScope::WriteUser(const QString& name, const QVariant& value) {
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
    key.Write(name, value);
    key.Flush();
}

void ShellScope::WriteMachine(const QString& keyPath, const QString& name, const QVariant& value) {
    platform::TRegistryKey key(platform::RegistryScope::LocalMachine, keyPath);
    key.Write(name, value);
    key.Flush();
}

QVariant ShellScope::ReadUser(const QString& name) const {
    const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
    return key.Read(name);
}

bool ShellScope::UserValueExists(const QString& name) const {
    const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
    return key.ValueExists(name);
}

} // namespace zdmtest
