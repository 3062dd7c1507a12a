// The online update check: the versions document of the update server is
// compared with the versions of the installed programs, and newer ones are
// offered for download. The fetch runs in the background; the comparison
// runs when it has finished, on the GUI thread. One check at a time.
#include "designer/mainwindow/MainForm.h"

#include "model/ZDMHelpers.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUrl>
#include <pugixml.hpp>

namespace zdm {

namespace {

const QString CheckCaption = QStringLiteral("Check for Updates");
const QString FetchError = QStringLiteral("Error fetching online version information");
const QString NoServerText =
    QStringLiteral("No update server is set up, so updates cannot be checked.\r\n\r\nThe administrator names it as "
                   "UpdateServer under [General] in /etc/xdg/Tavex/ZDM.conf.");
// Machine-wide key that holds, for each product element name of the versions document, the values
// <name>_version_major, <name>_version_minor and <name>_version_micro.
constexpr const char* InstalledVersionsKeyPath = "\\SOFTWARE\\Tavex\\InstalledVersions";

// "amd64" on 64-bit x86, else "i386".
QString MachineArchitecture() {
    // Only x86_64 maps to amd64. Every other architecture that Qt reports yields i386, and only
    // file entries with that architecture attribute match it.
    return QSysInfo::currentCpuArchitecture() == QLatin1String("x86_64") ? QStringLiteral("amd64")
                                                                         : QStringLiteral("i386");
}

// major.minor, then .micro when it is not 0.
QString VersionText(int major, int minor, int micro) {
    // For example, 2, 5, 0 gives "2.5" and 2, 5, 3 gives "2.5.3".
    QString text = QStringLiteral("%1.%2").arg(major).arg(minor);
    if (micro != 0) text += QStringLiteral(".%1").arg(micro);
    return text;
}

QString Text(const pugi::xml_node& node) {
    // An absent node has an empty child_value in pugixml, so a missing element yields empty text
    // here.
    return QString::fromUtf8(node.child_value()).trimmed();
}

struct TVersion {
    int major = 0, minor = 0, micro = 0;
    // Compares major first, then minor, then micro. For example, 2.10.0 is greater than 2.9.7
    // because 10 > 9 at minor, and equal versions are not greater.
    bool operator>(const TVersion& o) const {
        return major != o.major ? major > o.major : minor != o.minor ? minor > o.minor : micro > o.micro;
    }
};

// The message lines, and the download addresses to open. An address shared by several entries is
// stored once.
struct TOffers {
    QStringList lines;
    QStringList addresses;
};

// Compares one product entry with its installed version and collects its offer.
void ParseVersionEntry(const pugi::xml_node& entry, const TVersion& installed, const TVersion& online,
                       const QString& architecture, const QString& downloadFolder, TOffers& offers) {
    // Only a strictly newer online version produces an offer.
    if (!(online > installed)) return;
    QString name = Text(entry.child("name"));
    // Without a name, the element name is used; it is also the prefix of the installed-version
    // values.
    if (name.isEmpty()) name = QString::fromUtf8(entry.name());
    pugi::xml_node file;
    // First choice: a package file for this machine's architecture, with package="yes" and a
    // matching architecture attribute.
    for (pugi::xml_node f : entry.children("file"))
        if (QLatin1String(f.attribute("package").value()) == QLatin1String("yes") &&
            QString::fromUtf8(f.attribute("architecture").value()) == architecture) {
            file = f;
            break;
        }
    // Otherwise the first file marked package="no" is taken, whatever its architecture.
    if (!file)
        for (pugi::xml_node f : entry.children("file"))
            if (QLatin1String(f.attribute("package").value()) == QLatin1String("no")) {
                file = f;
                break;
            }
    // An entry with neither kind of file adds no line and no address, so nothing is offered that
    // cannot be downloaded.
    if (!file) return;
    // For example: "Name<tab>Installed version: 2.5, Update version: 2.5.3".
    offers.lines << name + QLatin1Char('\t') + QStringLiteral("Installed version: ") +
                        VersionText(installed.major, installed.minor, installed.micro) +
                        QStringLiteral(", Update version: ") +
                        VersionText(online.major, online.minor, online.micro);
    // The file element's text is a name relative to the downloads folder on the server.
    const QString address = downloadFolder + Text(file);
    if (!offers.addresses.contains(address)) offers.addresses << address;
}

// The server's address from the machine-wide settings, without a closing '/'.
QString UpdateServer() {
    const platform::TRegistryKey key(platform::RegistryScope::LocalMachine, QString::fromLatin1(ZDMKeyPath));
    QString base = key.ReadString(QStringLiteral("UpdateServer")).trimmed();
    // All trailing slashes are removed, so appending "/uploads/..." never gives a double slash; a
    // value ending in two slashes loses both.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

} // namespace

// The member is cleared and this object's connections are dropped before abort. abort emits
// finished, and the reply's handler must neither run nor match. Deletion is deferred to the event
// loop.
void TfrmMain::AbortVersionCheck() {
    if (QNetworkReply* reply = mVersionsReply) {
        mVersionsReply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TfrmMain::CheckForUpdates(bool Explicit) {
    // Stored for VersionsLoaded, which runs later and reports errors and "No updates" only for an
    // explicit check.
    mVersionCheckExplicit = Explicit;
    // A new check replaces any running one, so at most one reply is outstanding.
    AbortVersionCheck();
    const QString base = UpdateServer();
    const QUrl url(base + QStringLiteral("/uploads/versions.xml"));
    if (base.isEmpty()) {
        // No server is configured: nothing to fetch, which is no fetch error.
        // An explicit check says so; the silent one stays silent, and as no
        // check was completed the next start tries again.
        if (Explicit)
            platform::ShowMessageBox(NoServerText, CheckCaption, platform::MsgIcon::Information);
        return;
    }
    if (!url.isValid()) {
        // A configured address that is no address: nothing can be fetched.
        VersionsLoaded(QByteArray(), false);
        return;
    }
    // Created on first use. As a child of the window, it is deleted with the window.
    if (!mNetwork) mNetwork = new QNetworkAccessManager(this);
    QNetworkReply* reply = mNetwork->get(QNetworkRequest(url));
    mVersionsReply = reply;
    connect(reply, &QNetworkReply::finished, this, platform::Guard([this, reply] {
                // A reply that a later check replaced no longer matches mVersionsReply and is
                // ignored.
                if (reply != mVersionsReply) return;
                mVersionsReply.clear();
                // deleteLater keeps the reply valid for the error() and readAll() calls below.
                reply->deleteLater();
                const bool fetched = reply->error() == QNetworkReply::NoError;
                // Any network or HTTP error passes an empty document with Fetched false, which is
                // handled like an unparsable document.
                VersionsLoaded(fetched ? reply->readAll() : QByteArray(), fetched);
            }));
}

void TfrmMain::VersionsLoaded(const QByteArray& Document, bool Fetched) {
    // A failed fetch or a document without a root is no answer: the next
    // start checks again.
    pugi::xml_document doc;
    pugi::xml_node root;
    // load_buffer fails on malformed XML. An empty document without an element leaves root null as
    // well.
    if (Fetched && doc.load_buffer(Document.constData(), size_t(Document.size())))
        root = doc.document_element();
    if (!root) {
        // The last-check time is not written on this path, so the silent check runs again at the
        // next start.
        if (mVersionCheckExplicit) CommError(FetchError);
        return;
    }
    const QString architecture = MachineArchitecture();
    // The server address is read again here, because this method is also reached without a fetched
    // URL.
    const QString downloadFolder = UpdateServer() + QStringLiteral("/uploads/downloads/");
    TOffers offers;
    const platform::TRegistryKey installed(platform::RegistryScope::LocalMachine,
                                           QString::fromLatin1(InstalledVersionsKeyPath));
    // Without the installed-versions key, nothing is compared or shown, not even "No updates" for
    // an explicit check. The check time below is still stored.
    if (installed.Exists()) {
        for (pugi::xml_node entry : root.children()) {
            // Comments, text and other non-element nodes between entries are skipped.
            if (entry.type() != pugi::node_element) continue;
            const QString key = QString::fromUtf8(entry.name());
            const QString majorName = key + QStringLiteral("_version_major");
            const QString minorName = key + QStringLiteral("_version_minor");
            const QString microName = key + QStringLiteral("_version_micro");
            // A product with no installed major value is not installed here and is ignored.
            if (!installed.ValueExists(majorName)) continue;
            // The comparison needs all three installed numbers.
            if (!installed.ValueExists(minorName) || !installed.ValueExists(microName)) continue;
            const TVersion have{installed.ReadInteger(majorName), installed.ReadInteger(minorName),
                                installed.ReadInteger(microName)};
            const pugi::xml_node version = entry.child("version");
            const pugi::xml_attribute major = version.attribute("major"), minor = version.attribute("minor"),
                                      micro = version.attribute("micro");
            // An entry whose version element lacks any of the three attributes is skipped. A
            // missing version element also yields null attributes.
            if (!major || !minor || !micro) continue;
            // pugixml's as_int yields 0 for an empty value or one that does not start with a
            // number.
            const TVersion online{major.as_int(), minor.as_int(), micro.as_int()};
            ParseVersionEntry(entry, have, online, architecture, downloadFolder, offers);
        }
        if (!offers.lines.isEmpty()) {
            // Singular or plural wording follows the number of lines. The number of download
            // addresses can be smaller.
            const bool one = offers.lines.size() == 1;
            QString text = one ? QStringLiteral("The following update is available:\r\n\r\n")
                               : QStringLiteral("The following updates are available:\r\n\r\n");
            for (const QString& line : offers.lines)
                text += line + QStringLiteral("\r\n");
            text += one ? QStringLiteral("\r\nWould you like to download the new version?")
                        : QStringLiteral("\r\nWould you like to download the new versions?");
            // Yes opens every collected address through the platform URL handler; No opens
            // nothing.
            if (platform::ShowMessageBox(text, CheckCaption, platform::MsgIcon::Information,
                                         platform::MB_YESNO) == platform::MB_YES)
                for (const QString& address : offers.addresses)
                    platform::ShellOpenUrl(address);
        } else if (mVersionCheckExplicit) {
            platform::ShowMessageBox(QStringLiteral("No updates are available."), CheckCaption,
                                     platform::MsgIcon::Information);
        }
    }
    // The completion time goes to the per-user key as ISO 8601 UTC text with milliseconds.
    // TMainSettings::Read parses it as LastVersionCheck to decide whether the next silent check is
    // due, VersionCheckDays later.
    platform::TRegistryKey user(platform::RegistryScope::CurrentUser, QString::fromLatin1(ZDMKeyPath));
    user.Write(QStringLiteral("LastVersionCheck"),
               QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    user.Flush();
}

} // namespace zdm
