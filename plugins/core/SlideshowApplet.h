#pragma once
// The slideshow applet of stdplugins_4_2: fills its container on a colour
// touch-keypad page with images of the configuration, shown one after the
// other (in order or at random) at a fixed interval; also used as a screen
// saver. The images belong to the panel; the applet keeps a non-owning list
// of them whose every insertion, removal and move is one undo entry and is
// reported through the applet. GUI thread.
#include "plugins/core/AppletClasses.h"

class TSlideshowApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", SlideshowAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TSlideshowApplet)
    Q_PROPERTY(int DisplayInterval READ GetDisplayInterval WRITE SetDisplayInterval)
    Q_PROPERTY(bool RandomMode READ GetRandomMode WRITE SetRandomMode)

public:
    // Image i of the list uses the reference index RefFirstImage + i.
    enum : int { RefFirstImage = 200 };
    // The block holds the interval and the image count as words: an interval
    // is kept within 0..MaxDisplayInterval, and a file's image index above
    // MaxImageIndex is refused.
    static constexpr int MaxDisplayInterval = 0xFFFF;
    static constexpr int MaxImageIndex = 0xFFFE;

    static QString ClassDisplayName() { return QStringLiteral("Slideshow"); }
    static QString ClassSettingsInfo();
    static const QMetaObject* ClassPropertyFrame();

    explicit TSlideshowApplet(TZDMObject* Owner = nullptr);

    int GetDisplayInterval() const { return mDisplayInterval; }
    // Values outside 0..MaxDisplayInterval are held to the nearer end.
    void SetDisplayInterval(int Value);
    bool GetRandomMode() const { return mRandomMode; }
    void SetRandomMode(bool Value) { SetRecorded(mRandomMode, Value, "RandomMode"); }

    int GetImageCount() const { return mImages.Count(); }
    TTouchPanelImage* GetImage(int Index) const { return mImages.GetAs<TTouchPanelImage>(Index); }
    // Stores the panel's local copy of Image at Index (appended when Index is
    // not below the count) and returns it; none for no image.
    TTouchPanelImage* AddImage(TTouchPanelImage* Image, int Index);
    // Takes entry Index out of the list; the image stays in the panel.
    void DeleteImage(int Index);

    uint8_t GetRouterPortTypes() const override { return 0; }
    QString GetExecutableFilename() const override { return QStringLiteral("slideshow.tpx"); }
    bool GetFillsBackground() const override { return true; }
    // Panel images only; a drop appends.
    bool AcceptDrop(TZDMObject* DraggedObject) const override;
    TZDMObject* PerformDrop(TZDMObject* DraggedObject) override;

    // Base block, interval (word), random mode (byte), N (word), 0 (word),
    // the N images' object IDs.
    int GetSize() const override { return TPNCApplet::GetSize() + 7 + 2 * GetImageCount(); }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    // The base's elements, then "display_interval", "random_mode" and one
    // "image" per entry (attribute "index": its position).
    void Save(pugi::xml_node Element) const override;
    // An "image" whose "index" is missing, no number or outside
    // 0..MaxImageIndex raises EConvertError, which ends the load.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    // Entries of Original are replaced by New, or deleted when New is none.
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override;
    // The base drawing, then the first image at the top left; without images
    // the background colour and two lines of text.
    void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                          bool DisplayDesignerElements) const override;
    bool HasOwnPreview() const override { return true; }

private:
    int mDisplayInterval = 30;
    bool mRandomMode = true;
    TZDMObjectList mImages; // referred, not owned
};
