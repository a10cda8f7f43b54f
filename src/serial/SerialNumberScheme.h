#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

// How each board gets a number of its own: where in the application flash it goes, how its bytes are
// spelled, and which numbers the pool holds (a range, or a file of numbers, one a line). A plain value:
// the job file, the command line and the window's settings build it; SerialPool hands its numbers out and
// SerialPatch writes them into a copy of the image.
struct SerialNumberScheme
{
    enum class Format
    {
        // The number as 4 bytes, least significant first.
        Uint32Le,
        // The prefix, then the number in decimal digits, zero-filled to `width`.
        Ascii,
    };

    // The first flash byte the number's bytes take.
    quint32 address = 0;
    Format format = Format::Uint32Le;
    // Digits of an Ascii number.
    int width = 0;
    // Printable ASCII before the digits of an Ascii number.
    QString prefix;
    // The pool's numbers, both included; used when numberFile is empty.
    quint64 first = 0;
    quint64 last = 0;
    // A file of numbers, one a line, handed out in its order; relative to the record folder.
    QString numberFile;
    // The bytes the image holds where the number goes; empty: the image holds nothing there.
    QByteArray placeholder;

    // Numbers are kept exactly as JSON numbers, so at most 15 digits.
    static constexpr quint64 widestAscii = 15;

    // The bytes the number takes in the flash.
    int byteCount() const;
    // How the number reads as written: "1042", "VT-00000042".
    QString textOf(quint64 number) const;
    // Its bytes in the flash; empty when it does not fit the format.
    QByteArray bytesOf(quint64 number) const;
    // Whether `number` can be written in this format (it fits the width, or 32 bits).
    bool fits(quint64 number) const;
    // "0x3D000".
    QString addressText() const;
    // Why the scheme cannot be used, or nothing: its place in the flash, its width and prefix, its pool.
    std::optional<QString> refusal() const;
    // "1000 to 1999", or the number file's name.
    QString poolText() const;
    // The one sentence everyone says when no number is left.
    QString emptyPoolSentence() const;
    // The name of the pool's state file beside the record: every part of the scheme that makes its
    // numbers goes in, so two runs of the same scheme share one pool and different ones never do.
    QString poolFileName() const;

    // The job file's "serialNumbers" section: the scheme, or the refusal naming its field.
    static std::variant<SerialNumberScheme, QString> fromJobSection(const QJsonObject& section);
    QJsonObject toJobSection() const;

    // "0x3D000", "253952" or a number: the address as the job file or the command line gives it.
    static std::optional<quint32> parseAddress(const QString& text);
    // "FF FF FF FF" or "FFFFFFFF": the placeholder's bytes as the job file or a window gives them.
    static std::optional<QByteArray> parseBytes(const QString& text);
    static QString formatName(Format format);
    static std::optional<Format> formatNamed(QStringView name);

    bool operator==(const SerialNumberScheme&) const = default;
};
