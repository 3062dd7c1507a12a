#pragma once
// The music-server applet bases of stdplugins_4_2 (colour touch keypad):
// TMusicServerApplet, a server's browse list with header and selection
// colours, a click sound and the design-time preview of its demo lines, and
// TMultiSourceMusicServerApplet, which adds the server's sources (players,
// zones), each with an action the panel runs when the source is selected.
// Neither is registered; the concrete applets are in the run-time package
// mediaplugins_4_2. GUI thread.
//
// A source name is never empty: the block lists the sources without an end
// marker and the panel, like the block reader, takes an empty name as the
// end, so an empty name would lose that source and every later one.
#include "plugins/core/AppletClasses.h"

#include <QColor>

// Class-level operations of music-server applets: the plug-in descriptor
// and whether the applet has a click sound (its property frame shows the
// click-sound box only then).
class TMusicServerAppletClass : public TTouchPanelPluginClass {
public:
    ~TMusicServerAppletClass() override; // defined in the package: one type information
    virtual bool DoClickSound() const = 0;

protected:
    explicit TMusicServerAppletClass(const QMetaObject* Meta) : TTouchPanelPluginClass(Meta) {}
};

template <class T> class TMusicServerAppletClassOf : public TTouchPanelPluginClassOf<T, TMusicServerAppletClass> {
public:
    bool DoClickSound() const override { return T::ClassDoClickSound(); }
};

class TMusicServerApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TMusicServerApplet)
    Q_PROPERTY(int HeaderTextColour READ GetHeaderTextColour WRITE SetHeaderTextColour)
    Q_PROPERTY(int SelectedTextColour READ GetSelectedTextColour WRITE SetSelectedTextColour)
    Q_PROPERTY(int SelectedTextBackgroundColour READ GetSelectedTextBackgroundColour WRITE
                   SetSelectedTextBackgroundColour)
    Q_PROPERTY(TZDMRef<TTouchPanelSound> ClickSound READ GetClickSound WRITE SetClickSound)

public:
    template <class T> using TDescriptor = TMusicServerAppletClassOf<T>;
    static bool ClassDoClickSound() { return true; }
    static const QMetaObject* ClassPropertyFrame();

    enum : int { RefClickSound = FirstOwnReference };
    static constexpr TColor DefaultHeaderTextColour = 0x000000;
    static constexpr TColor DefaultSelectedTextColour = 0xFFFFFF;
    static constexpr TColor DefaultSelectedTextBackgroundColour = 0x800000;

    explicit TMusicServerApplet(TZDMObject* Owner = nullptr);

    TColor GetHeaderTextColour() const { return mHeaderTextColour; }
    void SetHeaderTextColour(TColor Value) { SetRecorded(mHeaderTextColour, Value, "HeaderTextColour"); }
    TColor GetSelectedTextColour() const { return mSelectedTextColour; }
    void SetSelectedTextColour(TColor Value) { SetRecorded(mSelectedTextColour, Value, "SelectedTextColour"); }
    TColor GetSelectedTextBackgroundColour() const { return mSelectedTextBackgroundColour; }
    void SetSelectedTextBackgroundColour(TColor Value) {
        SetRecorded(mSelectedTextBackgroundColour, Value, "SelectedTextBackgroundColour");
    }
    TZDMRef<TTouchPanelSound> GetClickSound() const { return mClickSound; }
    void SetClickSound(const TZDMRef<TTouchPanelSound>& Value) {
        SetRecorded(mClickSound, applets::LocalReference(this, Value.Get()), "ClickSound");
    }

    // The class's answer: whether the applet has a click sound.
    bool DoClickSound() const;
    // The preview's lines: the header, the selected line, then the others.
    virtual void FillDemoList(QStringList& Lines) const = 0;

    // The base block, then the three colours and the click sound (20 bytes).
    int GetSize() const override { return TPNCApplet::GetSize() + 8; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    // With a font: 15 lines and the margins; else the inherited limit.
    int GetMaxHeight() const override;
    // The base drawing, then the demo lines: the header centred in the
    // header colour, the selected line on its bar, the others below.
    void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                          bool DisplayDesignerElements) const override;
    bool HasOwnPreview() const override { return true; }

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    // Colours that are no number load their defaults.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

protected:
    // A minimum height of Lines text lines and the margins with a font; 0 without.
    int TextLinesHeight(int Lines) const;

private:
    TColor mHeaderTextColour = DefaultHeaderTextColour;
    TColor mSelectedTextColour = DefaultSelectedTextColour;
    TColor mSelectedTextBackgroundColour = DefaultSelectedTextBackgroundColour;
    TZDMRef<TTouchPanelSound> mClickSound;
};

class TMultiSourceMusicServerApplet : public TMusicServerApplet {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TMultiSourceMusicServerApplet)
    Q_PROPERTY(QString SourceData READ GetSourceData WRITE SetSourceData)

public:
    // The action of source i is reference 200 + i.
    enum : int { RefFirstSourceAction = 200 };

    explicit TMultiSourceMusicServerApplet(TZDMObject* Owner = nullptr);

    virtual int GetMaxSources() const { return 100; }
    int MaxSources() const { return GetMaxSources(); }
    // The sources, at most MaxSources.
    int SourceCount() const;
    // Index outside the sources raises EListError.
    QString GetSourceName(int Index) const;
    // Index at or beyond the sources appends Name as a new source (while
    // there is room), whatever Index was; an existing source is renamed, or
    // deleted with its action when Name is empty. An empty Name never
    // appends. One undo entry under SourceData.
    void SetSourceName(int Index, const QString& Name);
    // Index outside the sources raises EListError.
    TTouchPanelStoredObject* GetSourceAction(int Index) const;
    // Ignored for an index outside the sources; stores the panel's local copy.
    void SetSourceAction(int Index, TTouchPanelStoredObject* Action);
    // One line per source: name, "=", the action's name (when it has one),
    // lines joined by CR LF. Setting it replaces every source (actions
    // dropped) by the names before the first "=" of the lines up to the
    // first empty line; names that are empty add nothing.
    QString GetSourceText() const;
    void SetSourceText(const QString& Text);
    // The undo snapshot: per source its name, a TAB, the action's object
    // handle (ObjectHandles.h) and CR LF. Never written to a file.
    QString GetSourceData() const;
    void SetSourceData(const QString& Value);

    // The music-server block, then per source its name (bytes and a 0) and
    // its action's object ID; no end marker.
    int GetSize() const override;
    TBinData GetData() const override;
    // The block describes every source: the list is replaced by the names
    // up to the first empty one (or the block's end).
    void SetData(TBinData& Data) override;

    void AssignTo(QObject* Dest) const override;
    // The file describes every source: a load starts from none, so that the
    // constructor's preset sources come back only in new applets.
    void Load(pugi::xml_node Element, TGUIDReferences& References) override;
    void Save(pugi::xml_node Element) const override;
    // "source" with "index": its non-empty "name" goes to SourceName[index]
    // (so the sources must come in index order), its "action" is reference
    // 200 + index.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

private:
    struct TSource {
        QString Name;
        TZDMRef<TTouchPanelStoredObject> Action;
    };
    void CheckIndex(int Index) const;

    QList<TSource> mSources;
};

namespace applets {

// A panel colour (0x00BBGGRR or a system colour) for painting.
QColor PanelColour(TColor Colour);

} // namespace applets
