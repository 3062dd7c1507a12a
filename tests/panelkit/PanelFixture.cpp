#include "tests/panelkit/PanelFixture.h"

void PanelFixture::SetUp() {
    UndoOnTest::SetUp();
    RegisterPanelKitClasses();
    static const bool registered = [] {
        RegisterZDMObjectClass<TTestApplet>();
        return true;
    }();
    (void)registered;
    mBoxes = std::make_unique<platform::RecordingAnswerer>();
}

void PanelFixture::TearDown() {
    mBoxes.reset();
    UndoOnTest::TearDown();
}

QByteArray PanelFixture::MissingAppletElement() {
    return "<applet class=\"{11111111-2222-4333-8444-555555555555}\" guid=\"{A0A0A0A0-B1B1-4C2C-8D3D-E4E4E4E4E4E4}\" "
           "id=\"77\" vendor=\"x\">\r\n\t\t<setting mode=\"3\">42</setting>\r\n\t\t<list>\r\n\t\t\t<entry>a &amp; b</entry>"
           "</list></applet>";
}

std::unique_ptr<TPNC_2_8> PanelFixture::MakePanel() {
    auto panel = std::make_unique<TPNC_2_8>();
    TUndoSuspension suspension; // building the fixture is no change
    TTouchPanelFont* font1 = panel->AddNewFont();
    font1->SetNameField(QStringLiteral("Body"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    font1->SetFont(f);
    TTouchPanelFont* font2 = panel->AddNewFont();
    font2->SetNameField(QStringLiteral("Title"));
    f.setBold(true);
    f.setPixelSize(20);
    font2->SetFont(f);
    font2->SetCharSubsets(0x0005);
    TTouchPanelDevice* tuner = panel->AddNewDevice();
    tuner->SetNameField(QStringLiteral("Tuner"));
    tuner->SetRouterPort(3);
    TTouchPanelDevice* player = panel->AddNewDevice();
    player->SetNameField(QStringLiteral("Player"));
    player->SetRouterPortType(TTouchPanelDevice::RouterPortType_Ethernet);
    player->SetURL(QStringLiteral("player.local"));
    player->SetIPPort(5000);
    auto* first = qobject_cast<TTestApplet*>(panel->AddNewApplet(TTestApplet::StaticClass()));
    first->SetNameField(QStringLiteral("Tuner applet"));
    first->SetFont(font2);
    first->SetDevice(player);
    first->SetLevel(7);
    first->SetBackgroundTransparent(true);
    first->SetBackgroundColour(0x00336699);
    auto* second = qobject_cast<TTestApplet*>(panel->AddNewApplet(TTestApplet::StaticClass()));
    second->SetNameField(QStringLiteral("Partner applet"));
    second->SetPartner(first);
    first->SetPartner(second);
    // An applet whose plug-in is not loaded.
    pugi::xml_document doc;
    const QByteArray element = MissingAppletElement();
    doc.load_buffer(element.constData(), size_t(element.size()));
    TGUIDReferences refs;
    TTouchPanelPluginObject* missing = CreatePluginObjectForElement(doc.document_element(), panel.get(), false);
    missing->Load(doc.document_element(), refs);
    panel->GetChildList(missing)->Add(missing);
    // Fixed identities, so that the file is the same on every run.
    int n = 0;
    panel->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (!o->GetGUID().isNull() && qobject_cast<TTouchPanelPluginObject*>(o) &&
            qobject_cast<TTouchPanelPluginObject*>(o)->IsPlaceholder())
            return;
        o->SetGUIDString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(++n, 12, 10, QLatin1Char('0')));
        o->SetRevision(46000.5 + n);
    });
    panel->SetNeedsSaving(false);
    return panel;
}

QByteArray PanelFixture::SaveBytes(TTouchPanel& Panel) {
    pugi::xml_document document;
    Panel.Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(document);
}

void PanelFixture::LoadBytes(TTouchPanel& Panel, const QByteArray& Bytes) {
    pugi::xml_document document;
    const TXMLParseResult parsed = ParseXMLDocument(document, Bytes);
    if (!parsed.Ok) throw EXMLError(parsed.Reason);
    Panel.FileLoad(document, QStringLiteral("test.keycfg"));
}

TTouchPanelStoredObject* PanelFixture::BlockRoundTrip(TTouchPanel& Panel, TTouchPanelStoredObject* Object) {
    const TBinData written = Object->GetObjectHardwareLoader()->GetData(Object);
    auto* copy = qobject_cast<TTouchPanelStoredObject*>(Object->GetClass()->Create(&Panel));
    TBinData read(written.Bytes());
    copy->GetObjectHardwareLoader()->SetData(copy, read);
    Panel.GetChildList(copy)->Add(copy);
    for (const TBinDataReference& r : read.GetReferences())
        r.Referrer->SetReference(Panel.GetObjectByID(r.ObjectID), r.Index);
    return copy;
}
