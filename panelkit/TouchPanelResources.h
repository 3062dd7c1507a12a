#pragma once
// The panel resources every configuration type shares: fonts and the devices
// a panel controls through its router. Owned by their document's lists; GUI
// thread. Command wrappers of devices join with the transfer work.
#include "panelkit/BinData.h"
#include "panelkit/TouchPanelObject.h"

#include <QFont>

class TTouchPanel;
class TTouchPanelCommandWrapper;
class TCommandObject;
class TModel;

// A font of the panel: a QFont and the extended-character subsets (0-14)
// the panel needs from it. Its block describes the font; glyphs are made by
// the transfer.
class TTouchPanelFont : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2F8C4A61-7B3E-4D95-8C1A-5E6F7081A2B3}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelFont)
    Q_PROPERTY(QFont Font READ GetFont WRITE SetFont)
    Q_PROPERTY(uint16_t CharSubsets READ GetCharSubsets WRITE SetCharSubsets)

public:
    static constexpr int CharSubsetCount = 15;
    static constexpr uint16_t AllCharSubsets = (1u << CharSubsetCount) - 1;

    explicit TTouchPanelFont(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    // Same face, size, style and subsets.
    bool Match(const TTouchPanelObject* Other) const override;

    uint8_t GetObjectTypeID() const override { return panelformat::otFont; }
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

    QFont GetFont() const { return mFont; }
    void SetFont(const QFont& Value) { SetRecorded(mFont, Value, "Font"); }
    // Bit n set: subset n is needed; bits above 14 are dropped.
    uint16_t GetCharSubsets() const { return mCharSubsets; }
    void SetCharSubsets(uint16_t Value) { SetRecorded(mCharSubsets, uint16_t(Value & AllCharSubsets), "CharSubsets"); }
    bool HasCharSubset(int Subset) const { return Subset >= 0 && Subset < CharSubsetCount && (mCharSubsets >> Subset) & 1; }
    // Line height of the font in pixels.
    int GetTextHeight() const;
    // How font lists show the font: its name, or for a font without one (a
    // new font) its face and size, so that no entry of a list is blank.
    QString GetListName() const;

private:
    QFont mFont;
    uint16_t mCharSubsets = 0;
};

// A device the panel controls: through a router port (RS-232 / IR, port
// type 0) or over Ethernet (port type 1, URL and TCP/UDP port).
class TTouchPanelDevice : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7A2B9C3D-4E5F-4061-8293-A4B5C6D7E8F9}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelDevice)
    Q_PROPERTY(uint8_t RouterPortType READ GetRouterPortType WRITE SetRouterPortType)
    Q_PROPERTY(uint8_t RouterPort READ GetRouterPort WRITE SetRouterPort)
    Q_PROPERTY(QString URL READ GetURL WRITE SetURL)
    Q_PROPERTY(uint16_t IPPort READ GetIPPort WRITE SetIPPort)

public:
    enum : uint8_t { RouterPortType_Serial = 0, RouterPortType_Ethernet = 1 };

    explicit TTouchPanelDevice(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    uint8_t GetObjectTypeID() const override;
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

    uint8_t GetRouterPortType() const { return mRouterPortType; }
    void SetRouterPortType(uint8_t Value) { SetRecorded(mRouterPortType, Value, "RouterPortType"); }
    uint8_t GetRouterPort() const { return mRouterPort; }
    void SetRouterPort(uint8_t Value) { SetRecorded(mRouterPort, Value, "RouterPort"); }
    QString GetURL() const { return mURL; }
    void SetURL(const QString& Value) { SetRecorded(mURL, Value, "URL"); }
    // 0: none.
    uint16_t GetIPPort() const { return mIPPort; }
    void SetIPPort(uint16_t Value) { SetRecorded(mIPPort, Value, "IPPort"); }

    // The configuration that owns the device, or none.
    TTouchPanel* GetTouchPanel() const;

    // The commands the device sends: the document's command wrappers that
    // name it, in the document's order (CommandWrappers.cpp).
    int GetCommandCount() const;
    TTouchPanelCommandWrapper* GetCommand(int Index) const;
    // A new wrapper of the document around a copy of Command, naming this device.
    TTouchPanelCommandWrapper* AddCommand(TCommandObject* Command);
    // The document's copy of Wrapper names this device from now on.
    TTouchPanelCommandWrapper* AddCommand(TTouchPanelCommandWrapper* Wrapper);
    // Every command of a library model, in order.
    void AddModel(TModel* Model);

private:
    uint8_t mRouterPortType = RouterPortType_Serial;
    uint8_t mRouterPort = 1;
    QString mURL;
    uint16_t mIPPort = 0;
};
