#pragma once
// Shared helpers of the applet tests: byte tables, XML children, and the
// document an applet class belongs in.
#include "tests/panelkit/PanelFixture.h"

#include "plugins/core/AppletClasses.h"
#include "plugins/core/DigiAmpAppProperties.h"
#include "plugins/core/DigiAmpApplets.h"
#include "designer/mainwindow/MainSettings.h"
#include "platform/Package.h"
#include "platform/Settings.h"

#include <QSettings>

#include <initializer_list>
#include <memory>

namespace applettest {

// Loads the run-time packages a build lists in BuiltConf, as the designer
// loads them: through the machine-wide package key.
inline void LoadBuiltPackages(const QString& BuiltConf) {
    QSettings built(BuiltConf, QSettings::IniFormat);
    built.beginGroup(QStringLiteral("Packages"));
    platform::TRegistryKey key(platform::RegistryScope::LocalMachine, QString::fromLatin1(zdm::ZDMPackagesKeyPath));
    for (const QString& name : built.childKeys()) key.WriteString(name, built.value(name).toString());
    key.Flush();
    platform::LoadRegisteredPackages(key, [](const QString& path, const QString& error) {
        ADD_FAILURE() << path.toStdString() << ": " << error.toStdString();
    });
}

inline QByteArray Bytes(std::initializer_list<int> Values) {
    QByteArray bytes;
    for (int v : Values) bytes.append(char(uint8_t(v)));
    return bytes;
}

// A parsed element <Tag>Text</Tag> to hand to LoadElement.
struct TChild {
    TChild(const char* Tag, const char* Text) {
        pugi::xml_node node = Document.append_child(Tag);
        node.append_child(pugi::node_pcdata).set_value(Text);
    }
    pugi::xml_node Node() const { return Document.document_element(); }
    pugi::xml_document Document;
};

// A new document of the configuration type whose applets Class serves.
inline std::unique_ptr<TTouchPanel> DocumentFor(TZDMObjectClass Class) {
    if (Class->InheritsFrom(TPNDApplet::StaticClass())) return std::make_unique<TPND>();
    if (Class->InheritsFrom(TVX620MVApplet::StaticClass())) return std::make_unique<TVX_620MV_GUI>();
    return std::make_unique<TPNC_2_8>();
}

} // namespace applettest
