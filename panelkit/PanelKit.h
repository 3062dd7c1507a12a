#pragma once
// The panel package panelkit_4_2: the object model of the touch-panel family
// of configurations (colour touch keypad, digital-amp display, display keypad,
// amplifier web app), on the shared run-time zdm_rtl_4_2. This header
// includes the whole model and registers its classes.
//
// Declaring a new stored-object class (copy this shape):
//
//     class TTouchPanelSound : public TTouchPanelStoredObject {
//         Q_OBJECT
//         Q_CLASSINFO("ClassGUID", "{…new braced upper-case GUID…}")
//         Q_CLASSINFO("SubComponent", "false")   // stored objects: pointers to them are references
//         TAVEX_MODEL_OBJECT(TTouchPanelSound)
//         Q_PROPERTY(int Volume READ GetVolume WRITE SetVolume)
//         Q_PROPERTY(TZDMRef<TTouchPanelFont> Font READ GetFont WRITE SetFont)  // a link: declared reference
//     public:
//         explicit TTouchPanelSound(TZDMObject* Owner = nullptr);
//         void SetVolume(int Value) { SetRecorded(mVolume, Value, "Volume"); }
//         uint8_t GetObjectTypeID() const override { return panelformat::otSound; }  // PanelFormats.h
//         int GetSize() const override;  TBinData GetData() const override;  void SetData(TBinData&) override;
//         void AssignTo(QObject* Dest) const override;         // inherited first, then own values
//         void Save(pugi::xml_node Element) const override;    // inherited first, then own child elements
//         void LoadElement(pugi::xml_node Child, TGUIDReferences& Refs) override;  // inherited first; links
//                                                              // through AddReference(Refs, guidText, index)
//         void SetReference(TTouchPanelObject*, int Index) override;  // and ReplaceReferencedObject,
//         // CountChildReferences, LoadReferencedChildObjects for every own link (inherited first)
//     };
//     RegisterZDMObjectClass<TTouchPanelSound>();   // once, at package start-up (RegisterPanelKitClasses)
//
// - Tags and attributes go in PanelFormats.h; XML through model/XMLHelpers.h.
// - The document keeps the objects in a TStoredObjectList (IDs on joining):
//   override TTouchPanel::GetChildList, ForEachChildList (inherited lists
//   first), XMLTagOf and LoadObjectElement, and add an AddNew… operation.
// - Applets and extenders derive from TTouchPanelApplet /
//   TTouchPanelPageItemExtender, take their GUID from PanelGUIDs.h
//   (Q_CLASSINFO("ClassGUID", DorodavTunerAppletGUIDText)) and declare their
//   class-level operations as statics (ClassDisplayName, ClassShowInDesigner,
//   ClassButtonClasses, ClassSettingsInfo, ClassPropertyFrame,
//   ClassExtenderPropertiesClass): see tests/panelkit/TestApplet.h.
#include "panelkit/BinData.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelFormats.h"
#include "panelkit/PanelGUIDs.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelPages.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/PanelSound.h"
#include "panelkit/PndModel.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelApplet.h"
#include "panelkit/TouchPanelObject.h"
#include "panelkit/TouchPanelPage.h"
#include "panelkit/TouchPanelResources.h"
#include "panelkit/WebAppModel.h"

// Registers every concrete class of the package (once; later calls do nothing).
void RegisterPanelKitClasses();
