#pragma once
// What a window opened for an amplifier shows was read over the main window's
// link as it was connected then. A port switch, a connection lost or made again
// (an amplifier that restarted, or another one started at the same address)
// may put another device, or none, behind the link: what the window read is
// then no longer that device's. Each window either reads again from the device
// the link reaches now (the preset window, as the zone setup window does) or
// says that its amplifier is gone and sends nothing until it has read again;
// it never writes what it read from one device into another.
//
// The first main window reports every change of its link's connection here;
// windows hear of it through the signal. GUI thread only.
#include <QObject>
#include <QString>

class TTavexBusComms;

namespace zcs {

class TLinkConnection : public QObject {
    Q_OBJECT
public:
    static TLinkConnection& Instance();

    // The first main window's link changed its connection (`up`: it reaches a
    // device now).
    void NoteChange(bool up);

signals:
    void Changed(bool up);
};

// The connection a window's values were read over.
class TAmplifierRead {
public:
    // The values the window shows now come over the link's present connection;
    // without a connection the window has read nothing.
    void Read();
    void Forget() { mRead = false; }
    // Read, and over the connection the link still has.
    bool Current() const;
    // Read once, whatever the connection is now.
    bool Done() const { return mRead; }

private:
    bool mRead = false;
    // The link's ConnectionChanges() when the values were read.
    quint64 mChanges = 0;
};

// `link` reaches a device: connected, and not opening a port meanwhile.
bool LinkReaches(const TTavexBusComms* link);
// The first main window's link is connected and usable.
bool AmplifierLinkUp();
// The link of the first main window; null without one.
TTavexBusComms* AmplifierLink();

// The box that says a window sent nothing because its amplifier's connection
// has changed since it read it; `next` says what the user can do.
void TellAmplifierGone(const QString& caption, const QString& next = QString());
QString AmplifierGoneText(const QString& next = QString());

} // namespace zcs
