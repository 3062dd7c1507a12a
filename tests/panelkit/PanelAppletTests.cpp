// Applets and extenders: class-level operations in the descriptor, the base
// XML and block, classes by type number, missing classes kept as
// placeholders that refuse download, damaged elements refused.
#include "tests/panelkit/PanelFixture.h"

namespace {

// Adds nothing of its own; the helpers and mBoxes come from PanelFixture.
class PanelApplet : public PanelFixture {};

// The returned node points into doc, so the caller must keep doc alive while using it. The parse
// result is not checked.
pugi::xml_node Parse(pugi::xml_document& doc, const char* text) {
    doc.load_string(text);
    return doc.document_element();
}

} // namespace

// Class-level answers must match whether they are asked of the descriptor, of TZDMClass or of an
// instance; maximum sizes come from the container the applet is placed in.
TEST_F(PanelApplet, ClassLevelOperationsAnswerThroughTheDescriptor) {
    const TTouchPanelPluginClass* test = PluginClass(TTestApplet::StaticClass());
    ASSERT_TRUE(test);
    EXPECT_EQ(test->GetClassName(), QStringLiteral("Test applet"));
    EXPECT_EQ(TTestApplet::StaticClass()->GetClassName(), QStringLiteral("Test applet")) << "through TZDMClass too";
    EXPECT_TRUE(test->ShowInDesigner());
    EXPECT_EQ(test->GetSettingsInfo(), QStringLiteral("Connect the test device."));
    EXPECT_EQ(test->GetButtonClasses().size(), 3);
    EXPECT_EQ(test->GetPropertyFrameClass(), nullptr);
    EXPECT_EQ(test->GetClassGUID(), StringToGUID(QStringLiteral("{0E1D2C3B-4A59-4687-9C6B-5A4F3E2D1C0B}")));

    const TTouchPanelPluginClass* placeholder = PluginClass(TPlaceholderApplet::StaticClass());
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->ShowInDesigner()) << "registered, never offered";
    EXPECT_EQ(PluginClass(TTouchPanelFont::StaticClass()), nullptr);

    TTestApplet applet;
    EXPECT_EQ(applet.GetClassName(), QStringLiteral("Test applet"));
    EXPECT_TRUE(applet.ShowInDesigner());
    EXPECT_EQ(applet.GetSettingsInfo(), test->GetSettingsInfo());
    // Without a container the limit is 0xFFFF; once placed in a TPND, the applet takes that
    // panel's 128 by 64.
    EXPECT_EQ(applet.GetMaxWidth(), 0xFFFF) << "no container";
    TPND panel;
    auto* placed = panel.AddNewApplet(TTestApplet::StaticClass());
    EXPECT_EQ(placed->GetMaxWidth(), 128);
    EXPECT_EQ(placed->GetMaxHeight(), 64);
}

// Save writes the class GUID as the first attribute. On load, only the exact lower-case text "yes"
// reads as true for a flag.
TEST_F(PanelApplet, SaveWritesTheClassGUIDAndOnlyYesReadsAsTrue) {
    TPNC_2_8 panel;
    auto* applet = qobject_cast<TTestApplet*>(panel.AddNewApplet(TTestApplet::StaticClass()));
    pugi::xml_document doc;
    pugi::xml_node e = NewXMLDocument(doc, QStringLiteral("applet"));
    applet->Save(e);
    EXPECT_STREQ(e.first_attribute().name(), "class");
    EXPECT_EQ(GetXMLAttribute(e, "class"), GUIDToString(TTestApplet::StaticClass()->GetClassGUID()));
    // The font reference was never set, so Save writes no font element rather than an empty one.
    EXPECT_FALSE(e.child(panelformat::TagAppletFont)) << "an unset reference writes no element";

    const std::vector<std::pair<const char*, bool>> texts = {
        {"yes", true}, {"Yes", false}, {"true", false}, {"1", false}, {"", false}};
    for (const auto& [text, expected] : texts) {
        SCOPED_TRACE(text);
        pugi::xml_document d;
        const std::string xml = std::string("<applet><background_transparent>") + text +
                                "</background_transparent></applet>";
        TGUIDReferences refs;
        // Each text is read into a fresh applet, so a value from the previous case cannot carry
        // over.
        TTestApplet loaded;
        loaded.Load(Parse(d, xml.c_str()), refs);
        EXPECT_EQ(loaded.GetBackgroundTransparent(), expected);
    }
    // YesNoString is indexed by a bool and gives the words that the reader above accepts.
    EXPECT_STREQ(YesNoString[true], "yes");
    EXPECT_STREQ(YesNoString[false], "no");
}

// References are resolved only after the whole file is read, so the applet can point to a font and
// a device that come after it; a GUID the file does not hold stays null and is reported once.
TEST_F(PanelApplet, ReferencesResolveAfterTheWholeLoadInTheOrderMet) {
    // The applet comes before the font and the device it uses.
    const QByteArray file =
        "<?xml version='1.0'?><keypad_configuration><keypad_type>touch panel</keypad_type>"
        "<applet class=\"{0E1D2C3B-4A59-4687-9C6B-5A4F3E2D1C0B}\" guid=\"{00000000-0000-4000-8000-000000000001}\">"
        "<font_ref>{00000000-0000-4000-8000-000000000002}</font_ref>"
        "<device_ref>{00000000-0000-4000-8000-000000000003}</device_ref>"
        "<partner>{00000000-0000-4000-8000-0000000000FF}</partner></applet>"
        "<font guid=\"{00000000-0000-4000-8000-000000000002}\"/>"
        "<device guid=\"{00000000-0000-4000-8000-000000000003}\"/></keypad_configuration>";
    TPNC_2_8 panel;
    LoadBytes(panel, file);
    auto* applet = qobject_cast<TTestApplet*>(panel.GetApplet(0));
    ASSERT_TRUE(applet);
    EXPECT_EQ(applet->GetFont().Get(), panel.GetFont(0));
    EXPECT_EQ(applet->GetDevice().Get(), panel.GetDevice(0));
    EXPECT_EQ(applet->GetPartner().Get(), nullptr) << "a target the file does not hold stays unresolved";
    // and the user is told which object lost it
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_TRUE(mBoxes->Boxes()[0].text.endsWith(QStringLiteral("were dropped:\r\nTTestApplet")))
        << mBoxes->Boxes()[0].text.toStdString();
}

// An applet block stores its references as object IDs; reading the block back must resolve them to
// the same objects.
TEST_F(PanelApplet, TheBlockReadsBackItsReferencesByObjectID) {
    auto panel = MakePanel();
    TTestApplet* first = nullptr;
    // Searches by name; if several applets matched, the last one would win.
    for (int i = 0; i < panel->GetAppletCount(); ++i)
        if (panel->GetApplet(i)->GetName() == QStringLiteral("Tuner applet"))
            first = qobject_cast<TTestApplet*>(panel->GetApplet(i));
    ASSERT_TRUE(first);
    const QByteArray block = first->GetData().Bytes();
    // The block's byte length must equal what GetSize reports, since the panel places blocks by
    // that size.
    ASSERT_EQ(block.size(), first->GetSize());
    auto* copy = qobject_cast<TTestApplet*>(BlockRoundTrip(*panel, first));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetFont().Get(), first->GetFont().Get());
    EXPECT_EQ(copy->GetDevice().Get(), first->GetDevice().Get());
    EXPECT_EQ(copy->GetPartner().Get(), first->GetPartner().Get());
    EXPECT_EQ(copy->GetLevel(), 7);
    // CompareData matches a block against the object's own data; flipping the lowest bit of byte 4
    // is enough to make it report a difference.
    EXPECT_TRUE(first->GetObjectHardwareLoader()->CompareData(first, block, nullptr));
    QByteArray changed = block;
    changed[4] = char(changed[4] ^ 1);
    EXPECT_FALSE(first->GetObjectHardwareLoader()->CompareData(first, changed, nullptr));

    // Fonts and devices alike.
    for (TTouchPanelStoredObject* o : {static_cast<TTouchPanelStoredObject*>(panel->GetFont(1)),
                                       static_cast<TTouchPanelStoredObject*>(panel->GetDevice(1))}) {
        SCOPED_TRACE(o->GetName().toStdString());
        TTouchPanelStoredObject* back = BlockRoundTrip(*panel, o);
        EXPECT_EQ(back->GetData().Bytes(), o->GetData().Bytes());
        EXPECT_EQ(o->GetData().GetSize(), o->GetSize());
    }
}

// Type numbers 77 to 90 map to applet GUIDs here, while 76 and 91 just outside give NoGUID;
// elements whose class cannot be made become placeholders instead of failing.
TEST_F(PanelApplet, ElementsNameTheirClassByGUIDOrTypeAndMissingOnesAreKept) {
    EXPECT_EQ(MapObjectTypeID(76), NoGUID);
    EXPECT_EQ(MapObjectTypeID(77), ZoneLinkAppletGUID);
    EXPECT_EQ(MapObjectTypeID(90), AudioFormatAppletGUID);
    EXPECT_EQ(MapObjectTypeID(91), NoGUID);
    EXPECT_EQ(GUIDToString(ZoneLinkAppletGUID), QStringLiteral(ZoneLinkAppletGUIDText));
    EXPECT_NE(CBusLightingPageItemExtenderGUID, NoGUID);

    struct TCase {
        const char* Xml;
        bool Extender;
        const QMetaObject* Class;
    };
    // A known class GUID gives its class. An unknown GUID or a bare type number gives a
    // placeholder, even type 77, which maps to a GUID.
    const std::vector<TCase> cases = {
        {"<applet class=\"{0E1D2C3B-4A59-4687-9C6B-5A4F3E2D1C0B}\"/>", false, &TTestApplet::staticMetaObject},
        {"<applet class=\"{11111111-2222-4333-8444-555555555555}\"/>", false, &TPlaceholderApplet::staticMetaObject},
        {"<applet type=\"77\"/>", false, &TPlaceholderApplet::staticMetaObject},
        {"<applet type=\"200\"/>", false, &TPlaceholderApplet::staticMetaObject},
        // An extender element naming an applet class is no extender.
        {"<page_item_extender class=\"{0E1D2C3B-4A59-4687-9C6B-5A4F3E2D1C0B}\"/>", true,
         &TPlaceholderPageItemExtender::staticMetaObject},
        {"<page_item_extender class=\"{22222222-2222-4333-8444-555555555555}\"/>", true,
         &TPlaceholderPageItemExtender::staticMetaObject},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Xml);
        pugi::xml_document doc;
        // The unique_ptr owns the new object; the third argument selects extender handling, which
        // alone decides between the two placeholder classes.
        std::unique_ptr<TTouchPanelPluginObject> o(CreatePluginObjectForElement(Parse(doc, c.Xml), nullptr, c.Extender));
        EXPECT_EQ(o->metaObject(), c.Class);
    }
    pugi::xml_document doc;
    // An element naming neither class nor type is an XML error; a class attribute that is not a
    // GUID is a conversion error.
    EXPECT_THROW(CreatePluginObjectForElement(Parse(doc, "<applet/>"), nullptr, false), EXMLError);
    EXPECT_THROW(CreatePluginObjectForElement(Parse(doc, "<applet class=\"clock\"/>"), nullptr, false), EConvertError);
}

// A placeholder keeps the element it was read from and writes it back unchanged, but it has no
// block, so asking for its data throws.
TEST_F(PanelApplet, APlaceholderOutsideAConfigurationWritesItsElementBackAndRefusesDownload) {
    for (bool extender : {false, true}) {
        SCOPED_TRACE(extender);
        QByteArray element = MissingAppletElement();
        // QByteArray::replace changes every occurrence, so both the opening and the closing tag
        // become page_item_extender.
        if (extender) element.replace("applet", "page_item_extender");
        pugi::xml_document source;
        source.load_buffer(element.constData(), size_t(element.size()));
        std::unique_ptr<TTouchPanelPluginObject> o(
            CreatePluginObjectForElement(source.document_element(), nullptr, extender));
        TGUIDReferences refs;
        o->Load(source.document_element(), refs);
        EXPECT_TRUE(o->IsPlaceholder());
        // A placeholder does not interpret its children, so it registers no references.
        EXPECT_EQ(refs.Count(), 0);
        EXPECT_EQ(o->GetGUIDString(), QStringLiteral("{A0A0A0A0-B1B1-4C2C-8D3D-E4E4E4E4E4E4}"));
        EXPECT_THROW(o->GetData(), EUserError);

        // A copy (as a gallery keeps one) writes the same element.
        std::unique_ptr<TZDMObject> copy(o->GetClone(nullptr));
        pugi::xml_document out;
        pugi::xml_node root = NewXMLDocument(out, QStringLiteral("gallery"));
        static_cast<TTouchPanelObject*>(copy.get())
            ->Save(AddXMLDOMElement(root, extender ? panelformat::TagPageItemExtender : panelformat::TagApplet));
        // Finding the element after "\r\n\t" shows it was written verbatim as a first-level child
        // of the gallery.
        EXPECT_TRUE(XMLDocumentBytes(out).contains("\r\n\t" + element)) << XMLDocumentBytes(out).toStdString();
    }
}

// Each bad applet, whether it has no class, a class that is not a GUID or a font reference that is
// not a GUID, throws. The panel's saved bytes stay as they were, and no box is shown.
TEST_F(PanelApplet, ADamagedAppletElementLeavesTheOpenConfigurationAsItWas) {
    auto panel = MakePanel();
    const QByteArray before = SaveBytes(*panel);
    for (const char* applet : {"<applet/>", "<applet class=\"not a guid\"/>",
                               "<applet class=\"{0E1D2C3B-4A59-4687-9C6B-5A4F3E2D1C0B}\"><font_ref>x</font_ref></applet>"}) {
        SCOPED_TRACE(applet);
        const QByteArray file = QByteArray("<?xml version='1.0'?><keypad_configuration><keypad_type>touch panel"
                                           "</keypad_type><font/>") +
                                applet + "</keypad_configuration>";
        EXPECT_THROW(LoadBytes(*panel, file), ETavexError);
        EXPECT_EQ(SaveBytes(*panel), before);
    }
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

// Mixed content survives a round trip: its words and the spaces inside an element are kept, and
// the second save must equal the first.
TEST_F(PanelApplet, APlaceholderWithTextBesideElementsSavesTheSameFileEveryTime) {
    // Text beside elements (not written by our format) keeps its words; the
    // indentation around it is written anew, so a second save changes nothing.
    const QByteArray file = "<?xml version='1.0'?><keypad_configuration><keypad_type>touch panel</keypad_type>"
                            "<applet class=\"{11111111-2222-4333-8444-555555555555}\"><a>1</a>\n\t\tfree text\n\t\t"
                            "<b> kept as it is </b></applet></keypad_configuration>";
    TPNC_2_8 panel;
    LoadBytes(panel, file);
    const QByteArray first = SaveBytes(panel);
    EXPECT_TRUE(first.contains("free text")) << first.toStdString();
    EXPECT_TRUE(first.contains("<b> kept as it is </b>"));
    LoadBytes(panel, first);
    // Compared as std::string so that a failure prints both files.
    EXPECT_EQ(SaveBytes(panel).toStdString(), first.toStdString());
}
