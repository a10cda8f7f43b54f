#pragma once

#include "serial/SerialNumberScheme.h"

#include <QString>
#include <variant>

// A serial number scheme as a window's fields hold it: texts as typed, so that what cannot be read yet
// (an address that is no number, a pool bound past 15 digits) is refused in the same sentence a person
// sees, before the scheme's own refusal is asked.
struct SerialSchemeFields
{
    QString address;
    SerialNumberScheme::Format format = SerialNumberScheme::Format::Uint32Le;
    int width = 8;
    QString prefix;
    // The pool: the range first..last, or the numbers of `numberFile`.
    bool fromFile = false;
    QString first;
    QString last;
    QString numberFile;
    // Hexadecimal bytes, spaces allowed; empty: none.
    QString placeholder;

    // What a window shows for `scheme`.
    static SerialSchemeFields of(const SerialNumberScheme& scheme);
    // Fields to start from when no scheme was ever set: the last flash page below the bootloader.
    static SerialSchemeFields suggested();
    // The number file as the field keeps `chosenPath`: inside the record folder relative to it, as a
    // scheme set by hand names it, so that choosing the same file again keeps the same pool; elsewhere
    // in full.
    static QString numberFileFor(const QString& chosenPath, const QString& recordFolder);
    // The scheme they spell, or the sentence saying which field cannot be used and why.
    std::variant<SerialNumberScheme, QString> scheme() const;

    bool operator==(const SerialSchemeFields&) const = default;
};
