/*
 * Checks the settings of a boot check, reads and writes them as a job file section, and builds the
 * regular expression for one board from the pattern. Each check returns an empty string when the
 * value can be used, and otherwise the sentence that refuses it. Reading a section runs the same
 * checks as problem(), so both accept the same values; the section's refusals add the field's name
 * in front.
 */
#include "bootcheck/BootCheckSettings.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QStringList>
#include <optional>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("BootCheckSettings", text);
}

const QString serialPlaceholder = QStringLiteral("{serial}");

// A job file's number: JSON has only doubles, so 10.5 or 1e12 is not a whole number of seconds.
std::optional<int> wholeNumber(const QJsonValue& value)
{
    // A number written in quotes is a JSON string and is refused too.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < -2147483648.0 || number > 2147483647.0)
        return std::nullopt;
    return int(number);
}

} // namespace

QRegularExpression BootCheckSettings::expression(const QString& serial) const
{
    QString substituted = pattern;
    // With the serial "1.5" the pattern "SN {serial}" becomes "SN 1\.5", which does not match a
    // line "SN 125".
    substituted.replace(serialPlaceholder, QRegularExpression::escape(serial));
    return QRegularExpression(substituted);
}

QString BootCheckSettings::patternShown(const QString& serial) const
{
    QString shown = pattern;
    return shown.replace(serialPlaceholder, serial);
}

QString BootCheckSettings::patternProblem(const QString& pattern)
{
    if (pattern.isEmpty())
        return tr("The boot check's pattern is empty: it needs the text the board prints when it runs.");
    // Checked as it is used: with and without a number in place of {serial}.
    for (const QString& serial : {QString(), QStringLiteral("0")}) {
        // Both forms are tried because one can be valid without the other: "{serial}+" gives "0+"
        // with a number, but a bare "+" without one, which has nothing to repeat.
        const QRegularExpression expression = BootCheckSettings{pattern}.expression(serial);
        if (!expression.isValid())
            return tr("The boot check's pattern \"%1\" is not a valid regular expression: %2 (at character "
                      "%3).")
                .arg(pattern, expression.errorString())
                .arg(expression.patternErrorOffset() + 1);
    }
    return QString();
}

QString BootCheckSettings::secondsProblem(int seconds)
{
    // Both bounds are allowed: 1 and 600 pass, 0 and 601 are refused.
    if (seconds >= minSeconds && seconds <= maxSeconds)
        return QString();
    return tr("The boot check waits %1 to %2 s, not %3 s.").arg(minSeconds).arg(maxSeconds).arg(seconds);
}

QString BootCheckSettings::baudProblem(int baud)
{
    if (baud >= minBaud && baud <= maxBaud)
        return QString();
    return tr("The boot check's baud rate is %1 to %2, not %3.").arg(minBaud).arg(maxBaud).arg(baud);
}

QString BootCheckSettings::problem() const
{
    // The order here decides what is reported: with an empty pattern and 0 seconds, only the
    // pattern is named.
    for (const QString& found : {patternProblem(pattern), secondsProblem(seconds), baudProblem(baud)}) {
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

std::variant<BootCheckSettings, QString> BootCheckSettings::fromJobSection(const QJsonObject& section)
{
    static const QStringList fields{QStringLiteral("pattern"), QStringLiteral("seconds"),
                                    QStringLiteral("baud")};
    // Unknown names are refused, not skipped: a misspelt "second" would otherwise leave the wait
    // at its default unnoticed.
    for (auto field = section.begin(); field != section.end(); ++field) {
        if (!fields.contains(field.key()))
            return tr("bootCheck.%1 is not a field of the boot check (it has pattern, seconds and baud).")
                .arg(field.key());
    }
    BootCheckSettings settings;
    const QJsonValue pattern = section.value(u"pattern");
    // Undefined means the key is absent; an explicit null gets past this and is refused below as
    // not being a text.
    if (pattern.isUndefined())
        return tr("bootCheck.pattern is missing: the boot check needs the text the board prints.");
    if (!pattern.isString())
        return tr("bootCheck.pattern must be a text.");
    settings.pattern = pattern.toString();
    if (const QString found = patternProblem(settings.pattern); !found.isEmpty())
        return tr("bootCheck.pattern: %1").arg(found);
    // An absent field keeps its default, while null counts as present and is refused as not being
    // a number.
    if (const QJsonValue seconds = section.value(u"seconds"); !seconds.isUndefined()) {
        const std::optional<int> number = wholeNumber(seconds);
        if (!number)
            return tr("bootCheck.seconds must be a whole number.");
        if (const QString found = secondsProblem(*number); !found.isEmpty())
            return tr("bootCheck.seconds: %1").arg(found);
        settings.seconds = *number;
    }
    if (const QJsonValue baud = section.value(u"baud"); !baud.isUndefined()) {
        const std::optional<int> number = wholeNumber(baud);
        if (!number)
            return tr("bootCheck.baud must be a whole number.");
        if (const QString found = baudProblem(*number); !found.isEmpty())
            return tr("bootCheck.baud: %1").arg(found);
        settings.baud = *number;
    }
    return settings;
}

QJsonObject BootCheckSettings::toJobSection() const
{
    // Defaults are written out as well, so a saved job keeps its values even if the defaults
    // change.
    return {{QStringLiteral("pattern"), pattern},
            {QStringLiteral("seconds"), seconds},
            {QStringLiteral("baud"), baud}};
}
