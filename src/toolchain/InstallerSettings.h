#pragma once

#include <QString>

// Where the arduino-cli install script comes from, and the SHA-256 it must have before it may
// run. The script is pinned at a commit so that its checksum stays valid.
struct InstallerSettings
{
    QString installScriptUrl = QStringLiteral("https://raw.githubusercontent.com/arduino/arduino-cli/"
                                              "a008ef0b50a366acaf7f20ac83c502a798065361/install.sh");
    QString installScriptSha256 =
        QStringLiteral("dfa8aa41202a3752f1a716d56584c24e7e93087b94c4ae8c50df50012ea6095d");
};
