#include "serial/SerialSchemeFields.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SerialSchemeFields", text);
}

// Up to 15 decimal digits: every such number is kept exactly as a JSON number.
std::optional<quint64> poolNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toULongLong();
}

} // namespace

SerialSchemeFields SerialSchemeFields::of(const SerialNumberScheme& scheme)
{
    SerialSchemeFields fields;
    fields.address = scheme.addressText();
    fields.format = scheme.format;
    if (scheme.format == SerialNumberScheme::Format::Ascii) {
        fields.width = scheme.width;
        fields.prefix = scheme.prefix;
    }
    fields.fromFile = !scheme.numberFile.isEmpty();
    if (fields.fromFile) {
        fields.numberFile = scheme.numberFile;
    } else {
        fields.first = QString::number(scheme.first);
        fields.last = QString::number(scheme.last);
    }
    fields.placeholder = QString::fromLatin1(scheme.placeholder.toHex(' ').toUpper());
    return fields;
}

SerialSchemeFields SerialSchemeFields::suggested()
{
    SerialSchemeFields fields;
    fields.address = QStringLiteral("0x3D000");
    fields.first = QStringLiteral("1");
    fields.last = QStringLiteral("9999");
    return fields;
}

QString SerialSchemeFields::numberFileFor(const QString& chosenPath, const QString& recordFolder)
{
    const QString chosen = QDir::cleanPath(QDir(recordFolder).absoluteFilePath(chosenPath));
    if (recordFolder.isEmpty())
        return chosen;
    const QString relative = QDir(recordFolder).relativeFilePath(chosen);
    return relative.startsWith(QStringLiteral("..")) || QDir::isAbsolutePath(relative) ? chosen : relative;
}

std::variant<SerialNumberScheme, QString> SerialSchemeFields::scheme() const
{
    SerialNumberScheme scheme;
    const std::optional<quint32> parsedAddress = SerialNumberScheme::parseAddress(address);
    if (!parsedAddress)
        return tr("The address \"%1\" is not a number: give it as 0x3D000 or in decimal.")
            .arg(address.trimmed());
    scheme.address = *parsedAddress;
    scheme.format = format;
    if (format == SerialNumberScheme::Format::Ascii) {
        scheme.width = width;
        scheme.prefix = prefix;
    }
    if (fromFile) {
        scheme.numberFile = numberFile.trimmed();
        if (scheme.numberFile.isEmpty())
            return tr("Choose the file the numbers are taken from.");
    } else {
        const std::optional<quint64> from = poolNumber(first);
        const std::optional<quint64> to = poolNumber(last);
        if (!from || !to)
            return tr("The numbers from \"%1\" to \"%2\" must be whole numbers of up to 15 digits.")
                .arg(first.trimmed(), last.trimmed());
        scheme.first = *from;
        scheme.last = *to;
    }
    if (!placeholder.trimmed().isEmpty()) {
        const std::optional<QByteArray> bytes = SerialNumberScheme::parseBytes(placeholder);
        if (!bytes)
            return tr("The placeholder \"%1\" must be hexadecimal bytes, such as FF FF FF FF.")
                .arg(placeholder.trimmed());
        scheme.placeholder = *bytes;
    }
    if (const std::optional<QString> refused = scheme.refusal())
        return *refused;
    return scheme;
}
