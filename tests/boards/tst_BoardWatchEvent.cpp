/*
 * Checks the parser that turns one line of the watch's JSON output into either an event or an
 * error text, and the matching of board identities built from such events. Valid lines are
 * compared through described(), which flattens the event's fields into one string, so a row shows
 * at a glance which fields are filled. Malformed lines are compared only by the start of their
 * error. The last tests cover when two identities mean the same board, which is what lets a
 * removal find the board added earlier.
 */
#include "boards/BoardWatchEvent.h"

#include <QTest>

namespace {

// The tool's JSON written with single quotes, which reads better here than escaped double quotes.
QByteArray json(const char* singleQuoted)
{
    // Every single quote is replaced, also one meant as text. An escaped \' therefore becomes \",
    // which JSON reads as a double quote inside the string.
    return QByteArray(singleQuoted).replace('\'', '"');
}

// The event's fields on one line, which QCOMPARE shows readably.
QString described(const BoardWatchEvent& event)
{
    // Ten fields joined by nine bars, with an empty field leaving two bars side by side. A removal
    // with only address and protocol has six empty fields in a row, hence the seven bars before
    // "usb-serial".
    return QStringList{event.type == BoardWatchEvent::Type::Add ? QStringLiteral("add")
                                                                : QStringLiteral("remove"),
                       event.address,
                       event.protocol,
                       event.label,
                       event.vid,
                       event.pid,
                       event.serialNumber,
                       event.boardName,
                       event.fqbn,
                       event.isUsbSerial() ? QStringLiteral("usb-serial") : QStringLiteral("not usb-serial")}
        .join(u'|');
}

} // namespace

class BoardWatchEventTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void events_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("event");

        // Keys such as platform, protocol_label and hardware_id are part of the real output but
        // have no place in the expected string.
        QTest::newRow("a Mega plugged in, as the tool prints it")
            << json("{'eventType':'add','matching_boards':[{'name':'Arduino Mega or Mega 2560',"
                    "'fqbn':'arduino:avr:mega','platform':{'metadata':{'maintainer':'Arduino'}}}],"
                    "'port':{'address':'/dev/ttyACM0','label':'/dev/ttyACM0','protocol':'serial',"
                    "'protocol_label':'Serial Port (USB)','properties':{'pid':'0x0042',"
                    "'serialNumber':'85735313932351F0C1A1','vid':'0x2341'},"
                    "'hardware_id':'85735313932351F0C1A1'}}")
            << "add|/dev/ttyACM0|serial|/dev/ttyACM0|0x2341|0x0042|85735313932351F0C1A1|"
               "Arduino Mega or Mega 2560|arduino:avr:mega|usb-serial";
        // With no label, vid or pid on a removal, address and protocol must be enough to tell a
        // USB serial port.
        QTest::newRow("unplugged: address and protocol only")
            << json("{'eventType':'remove','port':{'address':'/dev/ttyACM0','protocol':'serial',"
                    "'properties':{}}}")
            << "remove|/dev/ttyACM0|serial|||||||usb-serial";
        // The empty serialNumber reads the same as a missing one, and without matching_boards the
        // name and FQBN stay empty while the event is still valid.
        QTest::newRow("a board no installed core knows (no matching_boards)")
            << json("{'eventType':'add','port':{'address':'/dev/ttyUSB0','label':'/dev/ttyUSB0',"
                    "'protocol':'serial','protocol_label':'Serial Port (USB)','properties':"
                    "{'pid':'0x7523','serialNumber':'','vid':'0x1a86'}}}")
            << "add|/dev/ttyUSB0|serial|/dev/ttyUSB0|0x1a86|0x7523||||usb-serial";
        // The order of the tool's array decides, so the ADK wins over the plain Mega. The address
        // also shows the macOS form of a USB serial port name.
        QTest::newRow("several matching boards: the first one counts")
            << json("{'eventType':'add','matching_boards':[{'name':'Arduino Mega ADK','fqbn':"
                    "'arduino:avr:megaADK'},{'name':'Arduino Mega or Mega 2560','fqbn':"
                    "'arduino:avr:mega'}],'port':{'address':'/dev/cu.usbmodem1101',"
                    "'protocol':'serial','properties':{'vid':'0x2341','pid':'0x0044'}}}")
            << "add|/dev/cu.usbmodem1101|serial||0x2341|0x0044||Arduino Mega ADK|arduino:avr:megaADK|"
               "usb-serial";
        // The protocol is "serial" here too, so that alone does not make a port a USB serial one.
        QTest::newRow("the built-in UART is not a USB serial port")
            << json("{'eventType':'add','port':{'address':'/dev/ttyS0','label':'/dev/ttyS0',"
                    "'protocol':'serial','protocol_label':'Serial Port','properties':{}}}")
            << "add|/dev/ttyS0|serial|/dev/ttyS0||||||not usb-serial";
        QTest::newRow("a network port")
            << json("{'eventType':'add','matching_boards':[{'name':'Arduino UNO R4 WiFi','fqbn':"
                    "'arduino:renesas_uno:unor4wifi'}],'port':{'address':'192.168.1.45','label':"
                    "'UNO R4 WiFi at 192.168.1.45','protocol':'network','protocol_label':"
                    "'Network Port','properties':{'.':'unor4wifi','auth_upload':'yes','board':"
                    "'unor4wifi','hostname':'uno-r4.local.','port':'65280'}}}")
            << "add|192.168.1.45|network|UNO R4 WiFi at 192.168.1.45||||Arduino UNO R4 WiFi|"
               "arduino:renesas_uno:unor4wifi|not usb-serial";
        // The address contains "ttyACM", but the protocol is given and is not serial, so it
        // outweighs the name.
        QTest::newRow("a network port whose name looks like a USB device is still a network port")
            << json("{'eventType':'add','port':{'address':'ttyACM-bridge.local','protocol':'network'}}")
            << "add|ttyACM-bridge.local|network|||||||not usb-serial";
        // A missing port is no parse error: the event type is enough for a valid event, and the
        // eight fields between it and the last one are empty.
        QTest::newRow("no port at all") << json("{'eventType':'add'}") << "add|||||||||not usb-serial";
        QTest::newRow("no protocol: the address decides")
            << json("{'eventType':'add','port':{'address':'/dev/ttyUSB3'}}")
            << "add|/dev/ttyUSB3||||||||usb-serial";
        // 9025 is 0x2341 in decimal, but a number is not converted: only a JSON string fills these
        // fields. An object in place of the matching_boards array counts as no match, and the line
        // is still accepted.
        QTest::newRow("values of the wrong JSON type read as missing")
            << json("{'eventType':'add','matching_boards':{'name':'x'},'port':{'address':"
                    "'/dev/ttyACM1','properties':{'vid':9025,'pid':null,'serialNumber':['S']}}}")
            << "add|/dev/ttyACM1||||||||usb-serial";
        // Name and FQBN are read independently, so a missing name does not lose the FQBN.
        QTest::newRow("a matching board without a name")
            << json("{'eventType':'add','matching_boards':[{'fqbn':'arduino:avr:mega'}],"
                    "'port':{'address':'/dev/ttyACM0','protocol':'serial'}}")
            << "add|/dev/ttyACM0|serial||||||arduino:avr:mega|usb-serial";
        QTest::newRow("unknown keys are ignored, a CRLF ending too")
            << QByteArray("{\"eventType\":\"remove\",\"port\":{\"address\":\"/dev/ttyACM2\",\"protocol\":"
                          "\"serial\",\"future\":1},\"warnings\":[\"w\"]}\r\n")
            << "remove|/dev/ttyACM2|serial|||||||usb-serial";
        QTest::newRow("non-ASCII and escaped characters")
            << json("{'eventType':'add','matching_boards':[{'name':'Pr\\u00fcfstand \\'A\\''}],"
                    "'port':{'address':'/dev/serial/by-id/usb-Gr\\u00fcn_ttyACM0'}}")
            << QStringLiteral("add|/dev/serial/by-id/usb-Grün_ttyACM0||||||Prüfstand \"A\"||usb-serial");
    }

    void events()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, event);
        const BoardWatchLine parsed = BoardWatchEvents::parse(line);
        // Checked before the event is dereferenced below; on failure the parser's own reason
        // becomes the test's message.
        QVERIFY2(parsed.event.has_value(), qPrintable(parsed.error));
        QVERIFY(parsed.error.isEmpty());
        QCOMPARE(described(*parsed.event), event);
    }

    void identificationErrorIsKept()
    {
        const BoardWatchLine parsed = BoardWatchEvents::parse(json(
            "{'eventType':'add','port':{'address':'/dev/ttyACM0'},'error':'getting board info: timeout'}"));
        QVERIFY(parsed.event.has_value());
        // The tool's error about identifying the board travels inside a valid event. It is kept
        // apart from the parser's error, which would mean that there is no event at all.
        QCOMPARE(parsed.event->identificationError, QStringLiteral("getting board info: timeout"));
        QVERIFY(parsed.event->boardName.isEmpty());
    }

    void malformedLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Only the start is compared, because what follows may be the JSON parser's own wording.
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("empty") << QByteArray() << "Not a JSON line";
        QTest::newRow("the tool's text table")
            << QByteArray("Port Type Event Board Name FQBN Core") << "Not a JSON line";
        QTest::newRow("cut off") << json("{'eventType':'add','port':{'addr") << "Not a JSON line";
        // One line holds one event: a second object behind the first makes the whole line invalid
        // instead of being dropped silently.
        QTest::newRow("two objects on one line")
            << json("{'eventType':'add'}{'eventType':'remove'}") << "Not a JSON line";
        QTest::newRow("an array") << json("[{'eventType':'add'}]") << "Not a JSON object";
        // The shorter start accepts both "Not a JSON line" and "Not a JSON object", so the row
        // does not depend on whether the JSON parser takes a bare string as a document.
        QTest::newRow("a bare string") << json("'add'") << "Not a JSON";
        QTest::newRow("no event type") << json("{'port':{'address':'/dev/ttyACM0'}}") << "No event type";
        QTest::newRow("event type of the wrong JSON type") << json("{'eventType':1}") << "No event type";
        // The line is well-formed JSON, but "error" is neither add nor remove. The tool's own
        // error text is appended, so the cause of the failure reaches the user.
        QTest::newRow("the watch itself failed")
            << json("{'eventType':'error','error':'no instance specified'}")
            << "Unknown event type \"error\": no instance specified";
        // Event types are compared with their case, so "ADD" is as unknown as any other word.
        QTest::newRow("upper-case type") << json("{'eventType':'ADD'}") << "Unknown event type \"ADD\"";
        // The byte 0xff cannot occur in UTF-8. A hex escape in C++ takes in all hex digits that
        // follow, so it matters that an escaped quote comes next and not a letter such as "a".
        QTest::newRow("invalid UTF-8 inside a string")
            << QByteArray("{\"eventType\":\"add\",\"port\":{\"address\":\"/dev/tty\xff\"}}")
            << "Not a JSON line";
    }

    void malformedLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, errorStart);
        const BoardWatchLine parsed = BoardWatchEvents::parse(line);
        // A rejected line yields an error and no event, the reverse of what events() expects.
        QVERIFY(!parsed.event.has_value());
        QVERIFY2(parsed.error.startsWith(errorStart), qPrintable(parsed.error));
    }

    void identityIsPortAndSerialNumber()
    {
        const BoardWatchLine added = BoardWatchEvents::parse(
            json("{'eventType':'add','port':{'address':'/dev/ttyACM0','properties':{'serialNumber':'A1'}}}"));
        const BoardWatchLine removed =
            BoardWatchEvents::parse(json("{'eventType':'remove','port':{'address':'/dev/ttyACM0'}}"));
        QVERIFY(added.event && removed.event);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(added.event->identity(), (BoardIdentity{"/dev/ttyACM0", "A1"}));
        // A removal names only the port, and still matches the board that was added there.
        QVERIFY(removed.event->identity().matches(added.event->identity()));
    }

    void identityMatching_data()
    {
        QTest::addColumn<QString>("portA");
        QTest::addColumn<QString>("serialA");
        QTest::addColumn<QString>("portB");
        QTest::addColumn<QString>("serialB");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same port, same number") << "/dev/ttyACM0"
                                                << "A1"
                                                << "/dev/ttyACM0"
                                                << "A1" << true;
        QTest::newRow("same port, another board") << "/dev/ttyACM0"
                                                  << "A1"
                                                  << "/dev/ttyACM0"
                                                  << "B2" << false;
        // An empty serial number means unknown and fits any number on the same port. Matching is
        // therefore not transitive: the unknown board matches both A1 and B2, which do not match
        // each other, so it cannot stand in for equality.
        QTest::newRow("same port, one number unknown") << "/dev/ttyACM0"
                                                       << ""
                                                       << "/dev/ttyACM0"
                                                       << "B2" << true;
        QTest::newRow("same port, both unknown") << "/dev/ttyACM0"
                                                 << ""
                                                 << "/dev/ttyACM0"
                                                 << "" << true;
        // The port has to agree as well, so a board moved to another port is a different identity
        // even with its number known.
        QTest::newRow("same number, another port") << "/dev/ttyACM0"
                                                   << "A1"
                                                   << "/dev/ttyACM1"
                                                   << "A1" << false;
        QTest::newRow("number case matters") << "/dev/ttyACM0"
                                             << "a1"
                                             << "/dev/ttyACM0"
                                             << "A1" << false;
    }

    void identityMatching()
    {
        QFETCH(QString, portA);
        QFETCH(QString, serialA);
        QFETCH(QString, portB);
        QFETCH(QString, serialB);
        QFETCH(bool, matches);
        const BoardIdentity a{portA, serialA};
        const BoardIdentity b{portB, serialB};
        // Checked both ways round, since rows such as the one with a single unknown number are not
        // symmetric in their input.
        QCOMPARE(a.matches(b), matches);
        QCOMPARE(b.matches(a), matches);
    }
};

QTEST_GUILESS_MAIN(BoardWatchEventTest)
#include "tst_BoardWatchEvent.moc"
