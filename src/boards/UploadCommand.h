#pragma once

#include <QString>
#include <QStringList>

// The upload's command line and the reading of its failures, free of state so tests call them directly.
namespace UploadCommand {

// Every upload targets a Mega 2560, whatever name the listing gave the board.
inline constexpr QStringView boardIdentifier = u"arduino:avr:mega:cpu=atmega2560";

// The nine arguments after the tool's path; the image path stays one argument whatever it holds.
QStringList arguments(const QString& port, const QString& imagePath);

enum class Failure
{
    CoreMissing,          // the AVR core is not installed
    ArchitectureMismatch, // the installed core's programs cannot run on this processor
    Other,
};

// Case-sensitive tests on the error text, in this order, first match wins.
Failure classify(const QString& error);

} // namespace UploadCommand
