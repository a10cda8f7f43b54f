#pragma once

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <variant>

// After a successful upload, the station listens on the board's serial port and passes the board only
// when it prints a line matching `pattern` within `seconds`: proof that the image runs, not only that
// it verified. `{serial}` in the pattern stands for the serial number flashed into that board.
struct BootCheckSettings
{
    static constexpr int defaultSeconds = 10;
    static constexpr int minSeconds = 1;
    static constexpr int maxSeconds = 600;
    static constexpr int defaultBaud = 115200;
    static constexpr int minBaud = 300;
    static constexpr int maxBaud = 2000000;

    QString pattern;
    int seconds = defaultSeconds;
    int baud = defaultBaud;

    bool operator==(const BootCheckSettings&) const = default;

    // The expression a board's line is matched against: `{serial}` replaced by `serial` as a literal
    // (regex-escaped, so a number's characters never act as operators); empty `serial`: no number.
    QRegularExpression expression(const QString& serial) const;
    // The pattern as the operator reads it in a failure: `{serial}` replaced by the number as it is.
    QString patternShown(const QString& serial) const;

    // Why `pattern` cannot be used, naming it; empty when it can.
    static QString patternProblem(const QString& pattern);
    static QString secondsProblem(int seconds);
    static QString baudProblem(int baud);
    // The first of the three problems; empty when the settings can be used.
    QString problem() const;

    // The job file's "bootCheck" section: {"pattern": ..., "seconds": 10, "baud": 115200}; seconds and
    // baud may be left out. The QString is the refusal, naming the field ("bootCheck.seconds").
    static std::variant<BootCheckSettings, QString> fromJobSection(const QJsonObject& section);
    QJsonObject toJobSection() const;
};
