#include "boards/BoardWatchEvent.h"

#include "boards/BoardListParser.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

bool BoardWatchEvent::isUsbSerial() const
{
    // Without a protocol the address decides, as in a one-off detection; only an explicit other protocol
    // (network, dfu) rules a port out.
    const bool serial = protocol.isEmpty() || protocol == QStringLiteral("serial");
    return serial && BoardListParser::isUsbSerialPort(address);
}

namespace BoardWatchEvents {

BoardWatchLine parse(QByteArrayView line)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt, QCoreApplication::translate("BoardWatchEvents", "Not a JSON line (%1 at %2)")
                                  .arg(parseError.errorString())
                                  .arg(parseError.offset)};
    if (!document.isObject())
        return {std::nullopt, QCoreApplication::translate("BoardWatchEvents", "Not a JSON object")};

    const QJsonObject object = document.object();
    const QString type = object.value(u"eventType").toString();
    BoardWatchEvent event;
    if (type == u"add") {
        event.type = BoardWatchEvent::Type::Add;
    } else if (type == u"remove") {
        event.type = BoardWatchEvent::Type::Remove;
    } else {
        // The tool reports a watch that failed as its own event type, with the reason in "error".
        const QString reason = object.value(u"error").toString();
        QString error =
            type.isEmpty()
                ? QCoreApplication::translate("BoardWatchEvents", "No event type")
                : QCoreApplication::translate("BoardWatchEvents", "Unknown event type \"%1\"").arg(type);
        if (!reason.isEmpty())
            error += QStringLiteral(": ") + reason;
        return {std::nullopt, error};
    }

    // Values of an unexpected JSON type read as missing: toString() and toObject() give empty ones.
    const QJsonObject port = object.value(u"port").toObject();
    event.address = port.value(u"address").toString();
    event.protocol = port.value(u"protocol").toString();
    event.label = port.value(u"label").toString();
    const QJsonObject properties = port.value(u"properties").toObject();
    event.vid = properties.value(u"vid").toString();
    event.pid = properties.value(u"pid").toString();
    event.serialNumber = properties.value(u"serialNumber").toString();

    const QJsonObject firstBoard = object.value(u"matching_boards").toArray().at(0).toObject();
    event.boardName = firstBoard.value(u"name").toString();
    event.fqbn = firstBoard.value(u"fqbn").toString();
    event.identificationError = object.value(u"error").toString();
    return {event, QString()};
}

} // namespace BoardWatchEvents
