#pragma once
// The tuner bases of stdplugins_4_2: applets that keep a list of preset
// stations. TTunerApplet (colour touch keypad) holds for each station a
// frequency, a name and an icon image; TTunerPNDApplet (display keypad) the
// frequency and the name. Neither adds to the download block nor is
// registered: the concrete tuners and receivers (avrplugins_4_2) derive from
// them, add their blocks and identities, and call the operations below
// inherited first. GUI thread.
//
// The list is a name-value list of text lines "frequency=name": the
// frequency is an uninterpreted key (whatever the user typed), found without
// regard to letter case, the first line with it winning; lines keep their
// order and new stations are appended. The whole list is one published text
// property (StationData, StationsText), so that one undo entry restores it.
//
// Lines with a frequency already in the list (the station editors only warn
// about them) are kept as lines of their own by every load and copy, so that
// no station and no image is lost on the way through a file.
#include "plugins/core/AppletClasses.h"

#include <QPointer>

class TTouchPanelImage;

// The station lines with their images (none on the display keypad). Plain
// value; the applets record undo around its changes.
class TStationList {
public:
    int Count() const { return int(mLines.size()); }
    // Raises EListError outside 0 .. Count − 1.
    const QString& Line(int Index) const;
    // The part before the first '=' ('' for a line without one) and after it.
    QString Key(int Index) const;
    QString Value(int Index) const;
    // The first line whose key is Key, ignoring case; −1 when none.
    int IndexOfName(const QString& Key) const;
    // The value of the first line with Key; '' when none.
    QString GetValue(const QString& Key) const;
    // Key's first line becomes "Key=Value" (appended when missing; its image
    // stays); an empty Value deletes that line.
    void SetValue(const QString& Key, const QString& Value);
    void Append(const QString& Line, TTouchPanelImage* Image = nullptr);
    void Delete(int Index);
    void Clear() { mLines.clear(); }
    // Every line followed by CR LF.
    QString Text() const;
    // The lines of Text (broken at CR LF, CR or LF; a break at the end makes
    // no empty line), without images.
    void SetText(const QString& Text);
    TTouchPanelImage* Image(int Index) const;
    void SetImage(int Index, TTouchPanelImage* Image);

private:
    struct TLine {
        QString Text;
        QPointer<TTouchPanelImage> Image;
    };
    void CheckIndex(int Index) const;
    QList<TLine> mLines;
};

class TTunerApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTunerApplet)
    Q_PROPERTY(QString StationData READ GetStationData WRITE SetStationData)

public:
    // The image of the station at list position i is reference RefStationImage + i.
    enum : int { RefStationImage = FirstOwnReference };

    explicit TTunerApplet(TZDMObject* Owner = nullptr);

    // The name stored for Frequency ('' when none).
    QString GetStationName(const QString& Frequency) const { return mStations.GetValue(Frequency); }
    // A new frequency is appended; an empty Name removes the station.
    void SetStationName(const QString& Frequency, const QString& Name);
    // The image of Frequency's first line; none without such a line.
    TTouchPanelImage* GetStationImage(const QString& Frequency) const;
    // Raises EListError for an index outside the list.
    TTouchPanelImage* GetStationImage(int Index) const { return mStations.Image(Index); }
    // Stores the panel's local copy of Image.
    void SetStationImage(int Index, TTouchPanelImage* Image);
    // For a frequency without a line nothing is stored (no station is made
    // for an image alone); the frames only set images of listed stations.
    void SetStationImage(const QString& Frequency, TTouchPanelImage* Image);
    int GetStationCount() const { return mStations.Count(); }
    QString GetStationFrequency(int Index) const { return mStations.Key(Index); }
    QString GetStationsText() const { return mStations.Text(); }
    // Replaces every line; every station image is dropped.
    void SetStationsText(const QString& Text);
    // The undo snapshot: per line, the line, a TAB, the image's handle
    // (ObjectHandles.h) and CR LF. Lives only inside the running program.
    QString GetStationData() const;
    void SetStationData(const QString& Value);

    void AssignTo(QObject* Dest) const override;
    // The base's elements, then one "station" per line ("frequency", "name",
    // "image" when the station has one).
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    // The first station with Original's image gets New.
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

private:
    // Appends Line as a station of its own (a frequency already listed), with Image's local copy.
    void AppendStation(const QString& Line, TTouchPanelImage* Image);

    TStationList mStations;
};

class TTunerPNDApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTunerPNDApplet)
    Q_PROPERTY(QString StationsText READ GetStationsText WRITE SetStationsText)

public:
    static const QMetaObject* ClassPropertyFrame();

    explicit TTunerPNDApplet(TZDMObject* Owner = nullptr);

    QString GetStationName(const QString& Frequency) const { return mStations.GetValue(Frequency); }
    void SetStationName(const QString& Frequency, const QString& Name);
    int GetStationCount() const { return mStations.Count(); }
    QString GetStationFrequency(int Index) const { return mStations.Key(Index); }
    QString GetStationsText() const { return mStations.Text(); }
    void SetStationsText(const QString& Text);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    void AppendStation(const QString& Line);

    TStationList mStations;
};
