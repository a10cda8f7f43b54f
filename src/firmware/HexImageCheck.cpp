/*
 * Measures and hashes an Intel HEX image, then walks its lines to decide whether it may be
 * uploaded. Each line that is not blank is decoded into a byte record, checked for length and
 * checksum, and handled by type: address records set a base, and later data records add their
 * offsets to it and are held against the bootloader's start. The base, the end flag and the run of
 * '!' bytes live in one walk object, so a walk serves a single image and must see the lines in
 * file order.
 */
#include "firmware/HexImageCheck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <optional>

namespace HexImageCheck {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("HexImageCheck", text);
}

QString hexAddress(quint64 address)
{
    return QStringLiteral("0x") + QString::number(address, 16).toUpper();
}

bool isBlank(QByteArrayView line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// Returns -1 for anything but a hexadecimal digit, which takeLine() uses to reject a line before
// it combines pairs.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

enum RecordType : quint8
{
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegmentAddress = 0x02,
    StartSegmentAddress = 0x03,
    ExtendedLinearAddress = 0x04,
    StartLinearAddress = 0x05,
};

// Walks the records once, keeping what the checks need; the first refusal ends the walk.
class Walk
{
public:
    // The refusal, or nothing when the image may be uploaded.
    std::optional<QString> run(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return tr("the file is empty");
        int lineNumber = 0;
        qsizetype position = 0;
        while (position < bytes.size()) {
            // The last line may lack a newline; its end is then the size of the input, and the
            // next position stops the loop.
            qsizetype end = bytes.indexOf('\n', position);
            if (end < 0)
                end = bytes.size();
            QByteArrayView line = bytes.sliced(position, end - position);
            position = end + 1;
            ++lineNumber;
            if (line.endsWith('\r'))
                line.chop(1);
            // Blank lines are counted before they are skipped, so line numbers in messages match
            // the file, and they are accepted even after the end-of-file record.
            if (isBlank(line))
                continue;
            if (std::optional<QString> refusal = takeLine(line, lineNumber))
                return refusal;
        }
        if (!m_sawRecord)
            return tr("not an Intel HEX file: it holds no records");
        if (!m_ended)
            return tr("the file ends without an end-of-file record");
        if (m_dataBytes == 0)
            return tr("the image holds no data");
        return std::nullopt;
    }

    std::optional<quint64> bangsAt() const { return m_bangsAt; }

private:
    std::optional<QString> takeLine(QByteArrayView line, int lineNumber)
    {
        const auto refuse = [lineNumber](const QString& reason) {
            return tr("line %1: %2").arg(lineNumber).arg(reason);
        };
        if (m_ended)
            return refuse(tr("text after the end-of-file record"));
        if (!line.startsWith(':')) {
            return m_sawRecord ? tr("line %1 does not start with ':'").arg(lineNumber)
                               : tr("not an Intel HEX file: line %1 does not start with ':'").arg(lineNumber);
        }
        m_sawRecord = true;

        const QByteArrayView digits = line.sliced(1);
        QByteArray record;
        record.reserve(digits.size() / 2);
        // A separate pass, so that no -1 reaches the arithmetic below. The colon is character 1,
        // which makes digit index 0 character 2.
        for (qsizetype i = 0; i < digits.size(); ++i) {
            if (hexValue(digits[i]) < 0)
                return refuse(tr("character %1 is not a hexadecimal digit").arg(i + 2));
        }
        if (digits.size() % 2 != 0)
            return refuse(tr("odd number of hexadecimal digits"));
        for (qsizetype i = 0; i < digits.size(); i += 2)
            record.append(char(hexValue(digits[i]) * 16 + hexValue(digits[i + 1])));
        // Byte count, two address bytes, type, checksum.
        if (record.size() < 5)
            return refuse(tr("the record is too short"));
        const auto byteAt = [&record](qsizetype i) { return quint8(record[i]); };
        // A record is its data plus five bytes: a count of 16 needs 21 bytes, or 42 digits. The
        // check also keeps the slice and the byteAt() calls below within the record.
        const int count = byteAt(0);
        if (record.size() != count + 5)
            return refuse(tr("the record's length does not match its byte count"));
        // The sum wraps at 256, and the checksum byte brings it to zero: in :00000001FF, 0x01 and
        // 0xFF add up to 0x100, which leaves 0.
        quint8 sum = 0;
        for (const char byte : record)
            sum += quint8(byte);
        if (sum != 0)
            return refuse(tr("checksum mismatch"));

        const quint16 offset = quint16(byteAt(1) << 8 | byteAt(2));
        const quint8 type = byteAt(3);
        const QByteArrayView data = QByteArrayView(record).sliced(4, count);
        switch (type) {
        case Data:
            return takeData(m_base + offset, data);
        case EndOfFile:
            if (count != 0)
                return refuse(tr("malformed end-of-file record"));
            m_ended = true;
            return std::nullopt;
        case ExtendedSegmentAddress:
        case ExtendedLinearAddress:
            if (count != 2)
                return refuse(tr("malformed extended address record"));
            {
                // A segment value of 0x3000 gives the base 0x30000, as does a linear value of
                // 0x0003. With offset 0xE000 the data then starts at 0x3E000, the first address
                // refused.
                const quint64 value = quint64(byteAt(4)) << 8 | byteAt(5);
                m_base = type == ExtendedSegmentAddress ? value << 4 : value << 16;
            }
            return std::nullopt;
        case StartSegmentAddress:
        case StartLinearAddress:
            if (count != 4)
                return refuse(tr("malformed start address record"));
            return std::nullopt;
        default:
            return refuse(tr("unknown record type %1")
                              .arg(QString::number(type, 16).rightJustified(2, u'0').toUpper()));
        }
    }

    // Addresses are 64 bits wide because the highest base and offset give 0xFFFFFFFF; in 32 bits
    // the next byte would wrap to address 0 and pass the bootloader check.
    std::optional<QString> takeData(quint64 address, QByteArrayView data)
    {
        for (qsizetype i = 0; i < data.size(); ++i) {
            const quint64 at = address + quint64(i);
            if (at >= bootloaderStart)
                return tr("data at %1 would overwrite the bootloader").arg(hexAddress(at));
            // The bootloader sees the image as one stream in address order; a gap breaks a run.
            if (at != m_nextAddress)
                m_bangRun = 0;
            m_bangRun = data[i] == '!' ? m_bangRun + 1 : 0;
            // The run carries over between records whose addresses continue. With '!' at 0x100 to
            // 0x102 it reaches 3 at 0x102, so 0x100 is kept; later runs do not replace it.
            if (m_bangRun == 3 && !m_bangsAt)
                m_bangsAt = at - 2;
            m_nextAddress = at + 1;
        }
        m_dataBytes += data.size();
        return std::nullopt;
    }

    bool m_sawRecord = false;
    bool m_ended = false;
    quint64 m_base = 0;
    qint64 m_dataBytes = 0;
    quint64 m_nextAddress = 0;
    int m_bangRun = 0;
    std::optional<quint64> m_bangsAt;
};

} // namespace

HexImageReport check(QByteArrayView bytes)
{
    HexImageReport report;
    report.sizeBytes = bytes.size();
    report.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    Walk walk;
    if (const std::optional<QString> refusal = walk.run(bytes))
        report.refusal = *refusal;
    // Independent of the verdict: a run found before a refusal is still reported beside it.
    if (const std::optional<quint64> at = walk.bangsAt()) {
        report.warning = tr("the data holds three '!' bytes in a row at %1: older Mega 2560 bootloaders "
                            "take them for a command and the upload hangs")
                             .arg(hexAddress(*at));
    }
    return report;
}

} // namespace HexImageCheck
