/*
 * Tests serial, network and macro commands and the lists that hold them. It covers default values,
 * hex data text, and XML saving and loading with exact error messages. It also covers index
 * handling in macros, the alternating flag, copying, GUIDs, categories, button classes and undo.
 * Commands live under a TTestRoot whose Reports counter, together with the undo objects of the
 * support fixture, observes each change. Errors surface as EConvertError or EXMLError. The
 * CommandListXml fixture registers TTestApplet for each test and resets the registry afterwards.
 */
#include "model/CommandObjects.h"
#include "model/CommandValues.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"

#include "CommandTestSupport.h"
#include "ModelTestSupport.h"

#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

[[maybe_unused]] QString ToText(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

// Returns the root element of text loaded into doc; a parse failure is reported, but the test goes
// on with the empty node that pugixml then returns.
pugi::xml_node Parse(pugi::xml_document& doc, const char* text) {
    EXPECT_TRUE(doc.load_string(text));
    return doc.document_element();
}

TEST(RS232Command, NewCommand) {
    TTestRoot root;
    TRS232Command cmd(&root);
    EXPECT_TRUE(cmd.IsEmpty());
    EXPECT_EQ(cmd.GetName(), "Unknown RS232 Command");
    EXPECT_EQ(cmd.Status(), "Undefined");
    EXPECT_EQ(cmd.GetBaudRate(), 9600);
    EXPECT_EQ(cmd.GetDatabits(), 8);
    EXPECT_EQ(cmd.GetStopbits(), stop_bits_1);
    EXPECT_EQ(cmd.GetParity(), parity_none);
    EXPECT_FALSE(cmd.GetBinary());
    EXPECT_EQ(cmd.GetAutoRepeatDelay(), 0);
    TIPCommand ip(&root);
    EXPECT_EQ(ip.GetName(), "Unknown IP Command");
    // A new network command uses TCP and port 0.
    EXPECT_EQ(ip.GetIPProtocol(), TCP_IP);
    EXPECT_EQ(ip.GetPort(), 0);
    EXPECT_EQ(ip.Status(), "Undefined");

    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("rs232_command");
    // An empty command saves neither children nor attributes, not even its default settings.
    cmd.Save(e);
    EXPECT_FALSE(e.first_child());
    EXPECT_FALSE(e.first_attribute());
}

TEST(RS232Command, DataString) {
    TTestRoot root;
    TRS232Command cmd(&root);
    // Hex text may be lower case and is read two digits per byte; GetDataString returns it in
    // upper case.
    cmd.SetDataString("02410d");
    EXPECT_EQ(cmd.GetData(), QByteArray("\x02\x41\x0D", 3));
    EXPECT_EQ(cmd.GetDataString(), "02410D");
    // A trailing odd digit is dropped, so "0D1" gives only 0x0D.
    cmd.SetDataString("0D1");
    EXPECT_EQ(cmd.GetData(), QByteArray("\x0D", 1));
    EXPECT_EQ(cmd.Status(), "OK");
}

TEST(RS232Command, LoadReadsValuesAndKeepsMissingOnes) {
    TTestRoot root;
    TRS232Command cmd(&root);
    pugi::xml_document doc;
    // The name attribute is trimmed, an upper-case enumeration name is accepted and an unknown
    // child is skipped. A non-integer databits keeps its default of 8, while out-of-range numbers
    // throw (next test).
    Parse(doc, "<rs232_command name='  Power  '><parity>PARITY_EVEN</parity><stopbits>stop_bits_2</stopbits>"
               "<databits>x</databits><baud_rate>115200</baud_rate><data>0D</data><use_hex>true</use_hex>"
               "<unknown>1</unknown><auto_repeat>9</auto_repeat></rs232_command>");
    cmd.Load(doc.document_element());
    EXPECT_EQ(cmd.GetName(), "Power");
    EXPECT_EQ(cmd.GetParity(), parity_even);
    EXPECT_EQ(cmd.GetStopbits(), stop_bits_2);
    EXPECT_EQ(cmd.GetDatabits(), 8); // not an integer: the default
    EXPECT_EQ(cmd.GetBaudRate(), 115200);
    EXPECT_EQ(cmd.GetData(), QByteArray("\r"));
    EXPECT_TRUE(cmd.GetBinary());
    EXPECT_EQ(cmd.GetAutoRepeatDelay(), 9);
}

// Each bad value throws EConvertError out of the list's Load. The message names the text, the
// element and, for numbers, the allowed range: 0 to 255 for byte fields, 0 to 65535 for port, and
// the full int range for baud_rate.
TEST(RS232Command, BadValuesEndTheLoad) {
    struct Case {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<rs232_command><parity>even</parity></rs232_command>",
         "'even' is not a valid value for \"parity\""},
        {"<rs232_command><stopbits>2</stopbits></rs232_command>",
         "'2' is not a valid value for \"stopbits\""},
        {"<rs232_command><use_hex>yes</use_hex></rs232_command>", "'yes' is not a valid boolean value"},
        {"<rs232_command><databits>256</databits></rs232_command>",
         "'256' is out of range for \"databits\" (0 to 255)"},
        {"<rs232_command><auto_repeat>300</auto_repeat></rs232_command>",
         "'300' is out of range for \"auto_repeat\" (0 to 255)"},
        {"<rs232_command><baud_rate>4294967296</baud_rate></rs232_command>",
         "'4294967296' is out of range for \"baud_rate\" (-2147483648 to 2147483647)"},
        {"<ip_command><ip_protocol>TCP</ip_protocol></ip_command>",
         "'TCP' is not a valid value for \"ip_protocol\""},
        {"<ip_command><port>65536</port></ip_command>", "'65536' is out of range for \"port\" (0 to 65535)"},
        {"<ip_command><port>-1</port></ip_command>", "'-1' is out of range for \"port\" (0 to 65535)"},
        {"<ip_command><binary>-1x</binary></ip_command>", "'-1x' is not a valid boolean value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        TTestRoot root;
        // Each case gets a fresh root and list, so a command half read in one case cannot affect
        // the next.
        TCommandObjectList list(&root);
        pugi::xml_document doc;
        pugi::xml_node commands = doc.append_child("commands");
        pugi::xml_document part;
        ASSERT_TRUE(part.load_string(c.xml));
        // The case element is copied under a commands element because the list's Load reads the
        // children of the node it is given.
        commands.append_copy(part.document_element());
        try {
            list.Load(commands, false);
            // Reaching this line means the bad value was accepted.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(IPCommand, SaveAndMatch) {
    TTestRoot root;
    TIPCommand ip(&root);
    ip.SetIPProtocol(UDP_IP);
    ip.SetPort(60128);
    ip.SetData("!1PWR01\r");
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("ip_command");
    // Protocol is written as its enumeration name, port in decimal and the binary flag as 0.
    ip.Save(e);
    EXPECT_STREQ(e.child("ip_protocol").text().get(), "UDP_IP");
    EXPECT_STREQ(e.child("port").text().get(), "60128");
    EXPECT_STREQ(e.child("binary").text().get(), "0");

    TIPCommand back(&root);
    back.Load(e);
    // Match compares content: the command read back matches, changing the binary flag breaks the
    // match, and a serial command with the same data matches in neither direction.
    EXPECT_TRUE(back.Match(&ip));
    back.SetBinary(true);
    EXPECT_FALSE(back.Match(&ip));
    TRS232Command serial(&root);
    serial.SetData("!1PWR01\r");
    EXPECT_FALSE(serial.Match(&ip));
    EXPECT_FALSE(ip.Match(&serial));
}

} // namespace

namespace {

// A serial and a network command with every field set, inside one list.
void FillExampleList(TCommandObjectList& list) {
    // AddNewCommandObject creates the command inside the list and returns a base pointer, so each
    // cast relies on the class passed in.
    auto* serial = static_cast<TRS232Command*>(list.AddNewCommandObject(TRS232Command::StaticClass()));
    serial->SetName("Power on");
    serial->SetCategory("Projector");
    // A fixed GUID string keeps the saved bytes the same on every run.
    serial->SetGUIDString("{1A2B3C4D-0000-4000-8000-00000000000A}");
    serial->AddButtonClass(TButtonClass(SystemClassGroup, ButtonClass_Standby));
    // A button class of a client class is saved with an applet_class reference; reading it back as
    // that same class needs the fixture's registration, since an unregistered applet_class falls
    // back to the applet group.
    serial->AddButtonClass(TButtonClass(TTestApplet::StaticClass(), 3));
    serial->SetBaudRate(19200);
    serial->SetDatabits(7);
    serial->SetStopbits(stop_bits_1_5);
    serial->SetParity(parity_space);
    serial->SetData(QByteArray("PWR ON\r"));
    serial->SetBinary(true);
    serial->SetAutoRepeatDelay(250);

    auto* ip = static_cast<TIPCommand*>(list.AddNewCommandObject(TIPCommand::StaticClass()));
    // The name holds XML special characters and the data holds 0x00 and 0xFF, so escaping and hex
    // encoding are part of the byte comparison.
    ip->SetName("Volume <up> & \"more\"");
    ip->SetIPProtocol(UDP_IP);
    ip->SetPort(65535);
    ip->SetData(QByteArray("\x00\xFF", 2));
}

// Registers TTestApplet before each test so that button classes naming it resolve on load, and
// clears the registry afterwards so no test sees another's registrations.
class CommandListXml : public ::testing::Test {
protected:
    void SetUp() override { RegisterZDMObjectClass<TTestApplet>(); }
    void TearDown() override { ResetZDMClassRegistryForTests(); }
};

TEST_F(CommandListXml, GoldenFileRoundTrip) {
    TTestRoot root;
    TCommandObjectList list(&root);
    FillExampleList(list);

    pugi::xml_document doc;
    list.Save(NewXMLDocument(doc, "commands"), false);
    const QByteArray bytes = XMLDocumentBytes(doc);
    QFile golden(QStringLiteral(TAVEX_COMMANDS_TEST_DATA "/commands.xml"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The output must equal the stored file byte for byte, layout included; on mismatch the
    // produced text is printed.
    EXPECT_EQ(bytes, golden.readAll()) << bytes.toStdString();

    pugi::xml_document read;
    ASSERT_TRUE(ParseXMLDocument(read, bytes).Ok);
    TCommandObjectList back(&root);
    // Reading back must give the same kinds, content, names, categories, GUIDs and button classes,
    // with the new list as owner.
    back.Load(read.document_element(), false);
    ASSERT_EQ(back.GetCommandCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TCommandObject* a = list.GetCommand(i);
        const TCommandObject* b = back.GetCommand(i);
        EXPECT_EQ(b->GetClass(), a->GetClass());
        EXPECT_TRUE(b->Match(a));
        EXPECT_EQ(b->GetName(), a->GetName());
        EXPECT_EQ(b->GetCategory(), a->GetCategory());
        EXPECT_EQ(b->GetGUID(), a->GetGUID());
        EXPECT_EQ(b->GetButtonClasses(), a->GetButtonClasses());
        EXPECT_EQ(b->Owner(), &back);
    }
    // Saving what was read gives the same bytes.
    pugi::xml_document again;
    // Saving the loaded list must reproduce the same bytes, so a load followed by a save loses
    // nothing the file holds.
    back.Save(NewXMLDocument(again, "commands"), false);
    EXPECT_EQ(XMLDocumentBytes(again), bytes);
}

// Two commands are left out of the save: an empty serial command and one of a test-only kind. The
// written ones keep their list positions as index, 0 and 3, so the gaps show where skipped entries
// stood.
TEST_F(CommandListXml, SavingSkipsEmptyCommandsAndKeepsThoseAfterAnUnknownKind) {
    TTestRoot root;
    TCommandObjectList list(&root);
    auto* first = static_cast<TIPCommand*>(list.AddNewCommandObject(TIPCommand::StaticClass()));
    first->SetData("a");
    list.AddNewCommandObject(TRS232Command::StaticClass()); // empty
    list.AddNewCommandObject(TTestOtherCommand::StaticClass());
    auto* last = static_cast<TRS232Command*>(list.AddNewCommandObject(TRS232Command::StaticClass()));
    last->SetData("b");

    pugi::xml_document doc;
    pugi::xml_node root_element = NewXMLDocument(doc, "commands");
    list.Save(root_element, true);
    std::vector<std::pair<std::string, std::string>> written;
    // Only element nodes are collected, so other node kinds the save may write are left out of the
    // comparison.
    for (pugi::xml_node e = root_element.first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element) written.emplace_back(e.name(), e.attribute("index").value());
    const std::vector<std::pair<std::string, std::string>> expected{{"ip_command", "0"},
                                                                    {"rs232_command", "3"}};
    EXPECT_EQ(written, expected);
}

TEST_F(CommandListXml, UnknownElementsAreSkipped) {
    TTestRoot root;
    TCommandObjectList list(&root);
    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_string("<model><comment>x</comment><ip_command name='A'><data>41</data><extra/>"
                        "</ip_command><!-- note --><ir_streamx/><rs232_command name='B'><data>42</data>"
                        "</rs232_command></model>"));
    // Only ip_command and rs232_command elements become commands: the comment element, the XML
    // comment and ir_streamx are skipped, and so is the unknown extra child inside a command.
    list.Load(doc.document_element(), false);
    ASSERT_EQ(list.GetCommandCount(), 2);
    EXPECT_EQ(list.GetCommand(0)->GetName(), "A");
    EXPECT_EQ(list.GetCommand(1)->GetName(), "B");
    // GetCommandOfKind counts only commands of the given meta-object, so serial index 0 is the
    // list's second command and serial index 1 is past the end, giving nullptr.
    EXPECT_EQ(list.GetCommandOfKindCount(TRS232Command::staticMetaObject), 1);
    EXPECT_EQ(list.GetCommandOfKind(TRS232Command::staticMetaObject, 0), list.GetCommand(1));
    EXPECT_EQ(list.GetCommandOfKind(TRS232Command::staticMetaObject, 1), nullptr);
}

// Without a group attribute the group is 0, and group 9 folds to 7. Text that is not a number, or
// no text, gives ID 0. A registered applet_class GUID gives that client class and the group
// attribute is then not used; an unregistered one falls back to the applet group with the same ID.
TEST_F(CommandListXml, ButtonClassElements) {
    struct Case {
        const char* xml;
        TButtonClass expected;
    } cases[] = {
        {"<class>7</class>", TButtonClass(TavexClassGroup, 7)},
        {"<class group='4'>3</class>", TButtonClass(SystemClassGroup, 3)},
        {"<class group='9'>3</class>", TButtonClass(DorodavReceiverClassGroup, 3)},
        {"<class group='2'>x</class>", TButtonClass(NumericClassGroup, 0)},
        {"<class group='30'/>", TButtonClass(USBNavigationClassGroup, 0)},
        {"<class applet_class='{3F2C5A10-9B7E-4D21-8C43-0A6E5F1B2D77}' group='4'>12</class>",
         TButtonClass(TTestApplet::StaticClass(), 12)},
        {"<class applet_class='{00000000-1111-2222-3333-444444444444}'>12</class>",
         TButtonClass(GenericAppletClassGroup, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        EXPECT_EQ(TButtonClass::Create(doc.document_element()), c.expected);
    }
    // Out-of-range or non-integer groups and IDs above 255 throw, with messages naming the element
    // and its line; a non-integer class text does not throw, as a case above shows.
    struct BadCase {
        const char* xml;
        const char* message;
    } bad[] = {
        {"<class group='31'>1</class>", "'31' is out of range for \"group\" (0 to 30) in <class> in line 1"},
        {"<class group='-1'>1</class>", "'-1' is out of range for \"group\" (0 to 30) in <class> in line 1"},
        {"<class group='four'>1</class>",
         "'four' is not a valid integer value for \"group\" in <class> in line 1"},
        {"<class group='4'>256</class>", "'256' is out of range for \"class\" (0 to 255) in line 1"},
    };
    for (const BadCase& c : bad) {
        SCOPED_TRACE(c.xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        try {
            TButtonClass::Create(doc.document_element());
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<class applet_class='not a guid'>1</class>"));
    // An applet_class that is not a GUID throws as well.
    EXPECT_THROW(TButtonClass::Create(doc.document_element()), EConvertError);
}

// Load first clears name, category and button classes, so values missing from the element end up
// empty. A button_classes element without class children gives an empty list. The GUID is kept
// when the attribute is absent.
TEST_F(CommandListXml, LoadReplacesNameCategoryAndButtonClassesButKeepsAMissingGuid) {
    TTestRoot root;
    TIPCommand ip(&root);
    ip.SetName("Old");
    ip.SetCategory("Old category");
    ip.SetGUIDString("{1A2B3C4D-0000-4000-8000-00000000000B}");
    ip.AddButtonClass(TButtonClass(CursorClassGroup, 1));
    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_string("<ip_command><button_classes><other>1</other></button_classes></ip_command>"));
    ip.Load(doc.document_element());
    EXPECT_FALSE(ip.HasName());
    EXPECT_EQ(ip.GetCategory(), "");
    EXPECT_EQ(ip.GetGUIDString(), "{1A2B3C4D-0000-4000-8000-00000000000B}");
    EXPECT_TRUE(ip.GetButtonClasses().isEmpty());

    ASSERT_TRUE(doc.load_string("<ip_command guid='{bad}'/>"));
    // A malformed guid attribute throws and leaves the earlier GUID in place.
    EXPECT_THROW(ip.Load(doc.document_element()), EConvertError);
    EXPECT_EQ(ip.GetGUIDString(), "{1A2B3C4D-0000-4000-8000-00000000000B}");
}

// --- Macros ------------------------------------------------------------------

TEST(IRMacro, AlternatingNeedsExactlyTwoCommands) {
    TTestRoot root;
    TIRMacro macro(&root);
    for (int i = 0; i < 3; ++i)
        macro.AddNewCommandObject(TIPCommand::StaticClass());
    // With three commands the request is ignored and the flag reads false.
    macro.SetAlternating(true);
    EXPECT_FALSE(macro.GetAlternating());

    TIRMacro two(&root);
    two.AddNewCommandObject(TIPCommand::StaticClass());
    TCommandObject* second = two.AddNewCommandObject(TIPCommand::StaticClass());
    two.SetAlternating(true);
    EXPECT_TRUE(two.GetAlternating());
    // GetAlternating reads false while the count is not two, yet the stored flag survives, so
    // adding a second command again makes it true.
    second->Delete();
    EXPECT_EQ(two.GetCommandCount(), 1);
    EXPECT_FALSE(two.GetAlternating());
    two.AddNewCommandObject(TIPCommand::StaticClass());
    EXPECT_TRUE(two.GetAlternating()); // the stored flag was kept

    // Clear drops the stored flag too, so two new commands do not alternate.
    two.Clear();
    EXPECT_EQ(two.GetCommandCount(), 0);
    two.AddNewCommandObject(TIPCommand::StaticClass());
    two.AddNewCommandObject(TIPCommand::StaticClass());
    EXPECT_FALSE(two.GetAlternating());
}

TEST(IRMacro, SaveAndLoadWithEmptyEntries) {
    TTestRoot root;
    TIRMacro macro(&root);
    auto* a = static_cast<TRS232Command*>(macro.AddNewCommandObject(TRS232Command::StaticClass()));
    a->SetData("A");
    // This undefined command is not written but still takes index 1, so the written indexes are 0
    // and 2; the alternating element follows the commands.
    macro.AddNewCommandObject(TIPCommand::StaticClass()); // never defined
    auto* c = static_cast<TIPCommand*>(macro.AddNewCommandObject(TIPCommand::StaticClass()));
    c->SetData("C");

    pugi::xml_document doc;
    pugi::xml_node element = NewXMLDocument(doc, "macro");
    macro.Save(element);
    // The layout is exact: tab indents and CRLF line ends, and default settings such as baud_rate
    // are written for any command that has data.
    EXPECT_EQ(XMLDocumentBytes(doc),
              QByteArray(
                  "<?xml version='1.0'?>\r\n<macro>\r\n\t<rs232_command index=\"0\">\r\n\t\t<baud_rate>9600"
                  "</baud_rate>\r\n\t\t<databits>8</databits>\r\n\t\t<stopbits>stop_bits_1</stopbits>\r\n\t\t"
                  "<parity>parity_none</parity>\r\n\t\t<data>41</data>\r\n\t\t<use_hex>0</use_hex>\r\n\t\t"
                  "<auto_repeat>0</auto_repeat></rs232_command>\r\n\t<ip_command index=\"2\">\r\n\t\t"
                  "<ip_protocol>TCP_IP</ip_protocol>\r\n\t\t<port>0</port>\r\n\t\t<data>43</data>\r\n\t\t"
                  "<binary>0</binary>\r\n\t\t<auto_repeat>0</auto_repeat></ip_command>\r\n\t"
                  "<alternating>no</alternating></macro>\r\n"));

    TIRMacro back(&root);
    back.Load(element);
    // Only the two written commands come back; the skipped index leaves no empty slot.
    ASSERT_EQ(back.GetCommandCount(), 2);
    EXPECT_TRUE(back.GetCommand(0)->Match(a));
    EXPECT_TRUE(back.GetCommand(1)->Match(c));
}

TEST(IRMacro, LoadKeepsEveryCommandWhateverTheIndexes) {
    // Five empty entries before the commands: their indexes exceed the number
    // of elements; and they come out of order.
    pugi::xml_document doc;
    // Commands are ordered by index, with ties in document order (B1 before B2), and D, which has
    // no index, ends up last.
    ASSERT_TRUE(doc.load_string("<macro><ip_command index='9' name='C'><data>43</data></ip_command>"
                                "<ip_command index='5' name='A'><data>41</data></ip_command>"
                                "<ip_command index='7' name='B1'><data>42</data></ip_command>"
                                "<ip_command index='7' name='B2'><data>42</data></ip_command>"
                                "<ip_command name='D'><data>44</data></ip_command>"
                                "<alternating>yes</alternating></macro>"));
    TTestRoot root;
    TIRMacro macro(&root);
    macro.Load(doc.document_element());
    QStringList names;
    for (int i = 0; i < macro.GetCommandCount(); ++i)
        names << macro.GetCommand(i)->GetName();
    EXPECT_EQ(names, QStringList({"A", "B1", "B2", "C", "D"}));
    EXPECT_FALSE(macro.GetAlternating()); // five commands cannot alternate
}

// Only the exact text "yes" sets the flag, so "Yes" reads as false. A macro element without an
// alternating child throws EXMLError, whether or not it holds commands.
TEST(IRMacro, AlternatingElementIsRequired) {
    struct Case {
        const char* xml;
        bool alternating;
    } cases[] = {
        {"<m><ip_command index='0'><data>41</data></ip_command><ip_command index='1'><data>42</data>"
         "</ip_command><alternating>yes</alternating></m>",
         true},
        {"<m><ip_command index='0'><data>41</data></ip_command><ip_command index='1'><data>42</data>"
         "</ip_command><alternating>Yes</alternating></m>",
         false},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        TTestRoot root;
        TIRMacro macro(&root);
        macro.Load(doc.document_element());
        EXPECT_EQ(macro.GetAlternating(), c.alternating) << c.xml;
    }
    for (const char* xml : {"<m/>", "<m><ip_command index='0'><data>41</data></ip_command></m>"}) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml));
        TTestRoot root;
        TIRMacro macro(&root);
        try {
            macro.Load(doc.document_element());
            ADD_FAILURE() << "no error";
        } catch (const EXMLError& e) {
            EXPECT_EQ(e.Message(), "alternating element not found");
        }
        EXPECT_EQ(macro.UpdateCount(), 0); // the bracket was closed
    }
}

// Assign replaces the target's commands with new copies owned by the target and takes the name,
// GUIDs and alternating flag. The serial command that copy held before is gone, leaving two.
TEST(IRMacro, AssignCopiesCommandsAndFlag) {
    TTestRoot root;
    TIRMacro macro(&root);
    macro.SetName("Key 1");
    auto* a = static_cast<TIPCommand*>(macro.AddNewCommandObject(TIPCommand::StaticClass()));
    a->SetData("A");
    a->SetGUIDString("{1A2B3C4D-0000-4000-8000-00000000000C}");
    macro.AddNewCommandObject(TRS232Command::StaticClass());
    macro.SetAlternating(true);

    TTestRoot other;
    TIRMacro copy(&other);
    copy.AddNewCommandObject(TRS232Command::StaticClass());
    // Reports is reset so the count below covers only Assign.
    other.Reports = 0;
    const int sourceReports = root.Reports;
    copy.Assign(&macro);
    // The target's root is told once for the whole assignment.
    EXPECT_EQ(other.Reports, 1);
    EXPECT_EQ(root.Reports, sourceReports); // copying from a macro does not change it
    EXPECT_EQ(copy.GetName(), "Key 1");
    ASSERT_EQ(copy.GetCommandCount(), 2);
    EXPECT_NE(copy.GetCommand(0), a);
    EXPECT_EQ(copy.GetCommand(0)->Owner(), &copy);
    EXPECT_TRUE(copy.GetCommand(0)->Match(a));
    EXPECT_EQ(copy.GetCommand(0)->GetGUID(), a->GetGUID());
    EXPECT_EQ(copy.GetCommand(1)->GetClass(), TRS232Command::StaticClass());
    EXPECT_TRUE(copy.GetAlternating());
}

// --- Commands: category, button classes, copies, undo ------------------------

class CommandUndo : public UndoOnTest {};

// A command inside TTestLibraryModel takes its category from the model, "Alpha - M1", so setting
// that same text is no change.
TEST_F(CommandUndo, CategoryOfALibraryModelsCommands) {
    TTestRoot root;
    TTestLibraryModel model(&root);
    auto* cmd = static_cast<TIPCommand*>(model.AddNewCommandObject(TIPCommand::StaticClass()));
    cmd->SetData("A");
    EXPECT_EQ(cmd->GetCategory(), "Alpha - M1");
    Undo->Empty();
    cmd->SetCategory("Alpha - M1"); // equals GetCategory: nothing recorded
    EXPECT_EQ(Undo->Count(), 0);

    pugi::xml_document doc;
    pugi::xml_node e = NewXMLDocument(doc, "ip_command");
    cmd->Save(e);
    // While the command is in the model, its category is not saved; the copy in a plain list holds
    // the category as its own and writes it as an attribute.
    EXPECT_FALSE(e.attribute("category"));

    // A copy taken out of the model carries the model's name as its category.
    TCommandObjectList list(&root);
    TCommandObject* copy = list.AddNewCommandObject(cmd);
    EXPECT_EQ(copy->GetCategory(), "Alpha - M1");
    pugi::xml_document doc2;
    pugi::xml_node e2 = NewXMLDocument(doc2, "ip_command");
    copy->Save(e2);
    EXPECT_STREQ(e2.attribute("category").value(), "Alpha - M1");
}

// AddButtonClass ignores a class equivalent to one already held and records one undo step per real
// addition; HasButtonClass also finds a class by equivalence.
TEST_F(CommandUndo, ButtonClassesAndUndo) {
    TTestRoot root;
    TRS232Command cmd(&root);
    cmd.AddButtonClass(TButtonClass(TavexClassGroup, 1));
    ASSERT_EQ(Undo->Count(), 1);
    cmd.AddButtonClass(TButtonClass(SystemClassGroup, 1)); // equivalent: nothing
    cmd.AddButtonClass(TButtonClass(TavexClassGroup, 1));
    EXPECT_EQ(Undo->Count(), 1);
    EXPECT_TRUE(cmd.HasButtonClass(TButtonClass(SystemClassGroup, 1)));
    MaintainUndo();
    cmd.AddButtonClass(TButtonClass(TTestApplet::StaticClass(), 2));
    EXPECT_EQ(cmd.GetButtonClasses().size(), 2);
    // Revert removes only the latest addition, and Redo puts it back at the end of the list.
    Undo->Revert();
    EXPECT_EQ(cmd.GetButtonClasses(), TButtonClasses{TButtonClass(TavexClassGroup, 1)});
    MaintainUndo();
    Redo->Revert();
    EXPECT_EQ(cmd.GetButtonClasses(), (TButtonClasses{TButtonClass(TavexClassGroup, 1),
                                                      TButtonClass(TTestApplet::StaticClass(), 2)}));
}

// Each setter records and reports only when the value changes: nine calls, two of them repeats,
// give seven reports and seven undo entries, and one Revert restores every default.
TEST_F(CommandUndo, SettersFollowTheSetterRule) {
    TTestRoot root;
    TRS232Command cmd(&root);
    MaintainUndo();
    root.Reports = 0;
    cmd.SetDataString("0D0A");
    cmd.SetDataString("0D0A");
    cmd.SetParity(parity_odd);
    cmd.SetParity(parity_odd);
    cmd.SetStopbits(stop_bits_2);
    cmd.SetBaudRate(300);
    cmd.SetDatabits(7);
    cmd.SetBinary(true);
    cmd.SetAutoRepeatDelay(10);
    EXPECT_EQ(root.Reports, 7);
    EXPECT_EQ(Undo->Count(), 7);
    Undo->Revert();
    EXPECT_TRUE(cmd.IsEmpty());
    EXPECT_EQ(cmd.GetParity(), parity_none);
    EXPECT_EQ(cmd.GetStopbits(), stop_bits_1);
    EXPECT_EQ(cmd.GetBaudRate(), 9600);
    EXPECT_EQ(cmd.GetDatabits(), 8);
    EXPECT_FALSE(cmd.GetBinary());
    EXPECT_EQ(cmd.GetAutoRepeatDelay(), 0);

    TIPCommand ip(&root);
    MaintainUndo();
    ip.SetIPProtocol(UDP_IP);
    ip.SetPort(23);
    ip.SetDataString("41");
    ip.SetData("BB"); // recorded as the data text
    EXPECT_EQ(Undo->Count(), 4);
    Undo->Revert();
    EXPECT_EQ(ip.GetIPProtocol(), TCP_IP);
    EXPECT_EQ(ip.GetPort(), 0);
    EXPECT_TRUE(ip.IsEmpty());
    // mDebug must stay empty, so none of these steps logged a message.
    EXPECT_TRUE(mDebug.isEmpty()) << mDebug.join('\n').toStdString();
}

// A copy takes the source's GUID, which here is still none, and UpdateGUID leaves a copy without a
// GUID as it is; the learnt flag is copied too.
TEST_F(CommandUndo, CopiesKeepTheGuidUntilUpdated) {
    TTestRoot root;
    TIPCommand ip(&root);
    ip.SetData("A");
    ip.SetLearnt(true);
    TCommandObjectList list(&root);
    TCommandObject* copy = list.AddNewCommandObject(&ip);
    EXPECT_EQ(copy->GetGUID(), NoGUID);
    copy->UpdateGUID();
    EXPECT_EQ(copy->GetGUID(), NoGUID); // a command without GUID keeps none
    EXPECT_TRUE(copy->GetLearnt());

    // Once the source has a GUID, a copy starts with the same one, and UpdateGUID replaces it with
    // a new, nonempty GUID.
    ip.AssignNewGUID();
    TCommandObject* second = list.AddNewCommandObject(&ip);
    EXPECT_EQ(second->GetGUID(), ip.GetGUID());
    second->UpdateGUID();
    EXPECT_NE(second->GetGUID(), ip.GetGUID());
    EXPECT_NE(second->GetGUID(), NoGUID);
    // A null source yields nullptr and leaves the list at two commands.
    EXPECT_EQ(list.AddNewCommandObject(static_cast<const TCommandObject*>(nullptr)), nullptr);
    EXPECT_EQ(list.GetCommandCount(), 2);
}

} // namespace

namespace {

// A reference list holds commands without owning them: adding, clearing and destroying it leaves
// both commands alive in owner, in their old order.
TEST_F(CommandUndo, ReferenceListsLeaveTheirCommandsAlone) {
    TTestRoot root;
    TCommandObjectList owner(&root);
    TCommandObject* a = owner.AddNewCommandObject(TIPCommand::StaticClass());
    TCommandObject* b = owner.AddNewCommandObject(TRS232Command::StaticClass());
    {
        // unique_ptr deletes the reference list at the end of this block, which must not delete a
        // or b.
        std::unique_ptr<TCommandObjectList> refs(TCommandObjectList::CreateReferenceList(&root));
        refs->AddCommandObject(b);
        refs->AddCommandObject(a);
        EXPECT_EQ(refs->GetCommand(0), b);
        EXPECT_EQ(refs->GetChildIndex(a), 1);
        refs->Clear();
        EXPECT_EQ(refs->GetCommandCount(), 0);
    }
    // Still owned, and alive, in the owning list.
    ASSERT_EQ(owner.GetCommandCount(), 2);
    EXPECT_EQ(owner.GetCommand(1), b);
    // The element name follows the command's kind.
    EXPECT_EQ(GetCommandElementName(b), "rs232_command");
    EXPECT_EQ(b->GetName(), "Unknown RS232 Command");

    // Clearing the owning list with undo on keeps the commands for undo.
    MaintainUndo();
    // With undo on, Clear keeps the removed objects, so Revert restores the very same pointers in
    // the same order.
    owner.Clear();
    EXPECT_EQ(owner.GetCommandCount(), 0);
    Undo->Revert();
    ASSERT_EQ(owner.GetCommandCount(), 2);
    EXPECT_EQ(owner.GetCommand(0), a);
    EXPECT_EQ(owner.GetCommand(1), b);
}

} // namespace

// Saved indexes count the empty streams that are not written, so a macro
// whose commands follow several empty streams stores indexes at or beyond
// the number of its elements. The load keeps those commands (the rule that
// drops such indexes would lose them from the macro's own file).
TEST(OutsideFaults, MacroKeepsCommandsSavedAfterEmptyStreams) {
    // IR streams added without content are the empty entries that the save skips.
    for (int empties : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(empties);
        TTestRoot root;
        TIRMacro macro(&root);
        for (int i = 0; i < empties; ++i) macro.AddNewCommandObject(TIRStream::StaticClass());
        auto* a = static_cast<TIPCommand*>(macro.AddNewCommandObject(TIPCommand::StaticClass()));
        a->SetData("A");
        auto* b = static_cast<TRS232Command*>(macro.AddNewCommandObject(TRS232Command::StaticClass()));
        b->SetData("B");

        pugi::xml_document doc;
        pugi::xml_node element = NewXMLDocument(doc, "macro");
        macro.Save(element);
        QList<int> indexes;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
            if (child.attribute("index")) indexes << child.attribute("index").as_int();
        // With 7 empties the two command elements carry 7 and 8, both past the element's three
        // children (two commands and the alternating element).
        EXPECT_EQ(indexes, (QList<int>{empties, empties + 1}));

        TIRMacro back(&root);
        // Load must keep both commands in order, whatever their index values.
        back.Load(element);
        ASSERT_EQ(back.GetCommandCount(), 2);
        EXPECT_TRUE(back.GetCommand(0)->Match(a));
        EXPECT_TRUE(back.GetCommand(1)->Match(b));
    }
}
