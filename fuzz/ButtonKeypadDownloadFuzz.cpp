// A button keypad's download replies from a fuzzer: the count of function
// definitions, the definition pieces, the setup and the bank sources, each
// reply taken from the input in turn, as the keypad's bus would deliver them
// into an open keypad document. No crash; whatever the download ends with,
// the document saves, and what it saved loads back and saves the same.
#include "FuzzSupport.h"
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/seams/ButtonKeypadBus.h"
#include "model/Exceptions.h"
#include "model/KeypadDevice.h"
#include "model/XMLHelpers.h"
#include "tests/support/NullKeypadClient.h"

using namespace fuzzsupport;

namespace {

// The keypad's side of the bus, played from the input: each reply is one
// length byte and that many data bytes (the serial number first, as the
// keypad sends them). Length 0xFE is a wait that ends without a reply, 0xFF
// the user's Cancel; a reply shorter than the wait asks for is passed over,
// as the bus passes over packets it does not wait for.
class ReplyBus : public TNullKeypadClient, public IButtonKeypadBus {
public:
    QByteArray input;
    qsizetype pos = 0;

    uint8_t Receive(uint8_t, int, TCommandData& Data, const QString&, uint32_t, int MinLength) override {
        while (pos < input.size()) {
            const int length = uint8_t(input[pos++]);
            if (length == 0xFE) return 1;
            if (length == 0xFF) return 2;
            const QByteArray reply = input.mid(pos, length);
            pos += reply.size();
            if (reply.size() < MinLength) continue;
            Data.clear();
            for (const char c : reply) Data.push_back(uint8_t(c));
            return 0;
        }
        return 1;
    }
    void SendCmd(TCommandPacket) override {}
    int GetSerialNumber() const override { return 0x1234; }
    int GetDatabaseCount() const override { return 0; }
    TIRDB* GetDatabase(int) const override { return nullptr; }

    bool IsLegacyBusDevice() override { return true; }
    bool GetConnected() override { return true; }
    bool IsKeypadConnected(TKeypadDevice*) override { return true; }
};

ReplyBus* gBus = nullptr;
tPNB* gDocument = nullptr;

QByteArray Content() {
    pugi::xml_document document;
    gDocument->Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(document);
}

void LoadBytes(const QByteArray& bytes) {
    pugi::xml_document document;
    if (!ParseXMLDocument(document, bytes).Ok) Fail("a saved document does not parse back");
    try {
        gDocument->FileLoad(document, QStringLiteral("again.keycfg"));
    } catch (const ETavexError& e) {
        fprintf(stderr, "%s\n", qPrintable(ExceptionMessage(e)));
        Fail("a document saved after a download does not load back");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    gBus = new ReplyBus;
    KeypadClient = gBus;
    gDocument = new tPNB;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gBus->input = Bytes(data, size);
    gBus->pos = 0;
    try {
        gDocument->Download();
    } catch (const ETavexError&) {
        // Refused by the document's own rules; it must still save as below.
    }
    // Empty commands are not written, so the first save may drop some; from
    // then on a save and a load change nothing.
    LoadBytes(Content());
    const QByteArray second = Content();
    LoadBytes(second);
    if (Content() != second) Fail("a downloaded document does not load back the same");
    return 0;
}
