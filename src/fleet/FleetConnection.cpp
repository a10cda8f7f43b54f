#include "fleet/FleetConnection.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QUrl>
#include <array>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FleetConnection", text);
}

// libpq's keywords (PostgreSQL 15) that a station may give; password and sslpassword are secrets and are
// refused on their own.
constexpr std::array<QStringView, 36> knownKeywords{
    u"host",
    u"hostaddr",
    u"port",
    u"dbname",
    u"user",
    u"passfile",
    u"channel_binding",
    u"connect_timeout",
    u"client_encoding",
    u"options",
    u"application_name",
    u"fallback_application_name",
    u"keepalives",
    u"keepalives_idle",
    u"keepalives_interval",
    u"keepalives_count",
    u"tcp_user_timeout",
    u"gssencmode",
    u"sslmode",
    u"requiressl",
    u"sslcompression",
    u"sslcert",
    u"sslkey",
    u"sslrootcert",
    u"sslcrl",
    u"sslcrldir",
    u"sslsni",
    u"requirepeer",
    u"ssl_min_protocol_version",
    u"ssl_max_protocol_version",
    u"krbsrvname",
    u"gsslib",
    u"service",
    u"target_session_attrs",
    u"load_balance_hosts",
    u"gssdelegation",
};

QString passwordRefusal()
{
    return tr("The fleet store's connection holds a password. A password belongs in PostgreSQL's password "
              "file (~/.pgpass, or the file PGPASSFILE names) or in a service file, never in the "
              "connection: take it out of the connection and put it there.");
}

bool isSecret(const QString& key)
{
    return key == u"password" || key == u"sslpassword";
}

// Adds one keyword's value, or says why it cannot be taken.
std::optional<QString> take(FleetConnection& connection, const QString& key, const QString& value)
{
    // Tested before the known keywords, so the answer says where a password belongs instead of
    // calling the keyword unknown.
    if (isSecret(key))
        return passwordRefusal();
    if (std::ranges::find(knownKeywords, QStringView(key)) == knownKeywords.end())
        return tr("The fleet store's connection names \"%1\", which is not a PostgreSQL connection "
                  "keyword.")
            .arg(key);
    // QPSQL joins its options with ';' and turns every ';' into a space, even inside a quoted value.
    if (value.contains(u';'))
        return tr("The fleet store's connection gives %1 a value with \";\", which cannot be passed on.")
            .arg(key);
    // A later duplicate overwrites a field that has its own member, while other keywords are
    // appended each time. A port list such as "5432,5433" does not fit the int, so it goes to the
    // options as text and the port member is left as it was.
    if (key == u"host") {
        connection.host = value;
    } else if (key == u"port" && !value.contains(u',')) {
        bool ok = false;
        const int port = value.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return tr("The fleet store's connection gives the port \"%1\", which is not a port number.")
                .arg(value);
        connection.port = port;
    } else if (key == u"dbname") {
        connection.databaseName = value;
    } else if (key == u"user") {
        connection.userName = value;
    } else {
        connection.options.append({key, value});
    }
    return std::nullopt;
}

// Called on pieces already split off, so an encoded separator stays part of its value: the host
// %2Fvar%2Frun becomes the socket folder /var/run.
QString decoded(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

std::variant<FleetConnection, QString> parseUri(const QString& text)
{
    FleetConnection connection;
    const qsizetype schemeEnd = text.indexOf(u"://");
    QStringView rest = QStringView(text).sliced(schemeEnd + 3);
    // The query is cut off first, so that a '/' or '@' inside a parameter is not taken for the
    // start of the path or the end of the user name.
    const qsizetype queryStart = rest.indexOf(u'?');
    const QStringView query = queryStart < 0 ? QStringView() : rest.sliced(queryStart + 1);
    rest = queryStart < 0 ? rest : rest.first(queryStart);
    const qsizetype pathStart = rest.indexOf(u'/');
    const QStringView authority = pathStart < 0 ? rest : rest.first(pathStart);
    if (pathStart >= 0 && pathStart + 1 < rest.size())
        connection.databaseName = decoded(rest.sliced(pathStart + 1));

    // The last '@' ends the user name, so an earlier one belongs to it. A ':' before it marks a
    // password part, which is refused even when it is empty.
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QStringView userInfo = authority.first(at);
        if (userInfo.contains(u':'))
            return passwordRefusal();
        connection.userName = decoded(userInfo);
    }
    // host[:port], several separated by commas; an IPv6 address in brackets.
    QStringList hosts;
    QStringList ports;
    const QStringView hostList = at >= 0 ? authority.sliced(at + 1) : authority;
    for (const QStringView spec : hostList.split(u',', Qt::SkipEmptyParts)) {
        // In "[::1]" the last colon is at 2, before the bracket at 4, so it belongs to the address
        // and there is no port. In "[::1]:5432" it is at 5, after the bracket, and splits off
        // 5432.
        qsizetype colon = spec.lastIndexOf(u':');
        if (spec.startsWith(u'[') && colon < spec.lastIndexOf(u']'))
            colon = -1;
        QStringView host = colon < 0 ? spec : spec.first(colon);
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.sliced(1, host.size() - 2);
        hosts.append(decoded(host));
        ports.append(colon < 0 ? QString() : spec.sliced(colon + 1).toString());
    }
    connection.host = hosts.join(u',');
    ports.removeAll(QString());
    if (!ports.isEmpty()) {
        if (const std::optional<QString> refusal = take(connection, QStringLiteral("port"), ports.join(u',')))
            return *refusal;
    }
    // Read after the address, so a host, user or dbname given as a parameter replaces the one from
    // the address. A parameter without '=' has an empty value.
    for (const QStringView parameter : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = parameter.indexOf(u'=');
        const QString key = decoded(equals < 0 ? parameter : parameter.first(equals));
        const QString value = equals < 0 ? QString() : decoded(parameter.sliced(equals + 1));
        if (const std::optional<QString> refusal = take(connection, key, value))
            return *refusal;
    }
    return connection;
}

// libpq's keyword form: key = value pairs, a value in single quotes when it holds spaces, with \' and \\.
std::variant<FleetConnection, QString> parseKeywords(const QString& text)
{
    FleetConnection connection;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < text.size() && text.at(i).isSpace())
            ++i;
    };
    // Each round takes one pair and leaves i just past its value: "host = 'a b' user=x" gives host
    // "a b", then user "x".
    while (true) {
        skipSpaces();
        if (i >= text.size())
            break;
        const qsizetype keyStart = i;
        while (i < text.size() && text.at(i) != u'=' && !text.at(i).isSpace())
            ++i;
        const QString key = text.mid(keyStart, i - keyStart);
        skipSpaces();
        if (i >= text.size() || text.at(i) != u'=')
            return tr("The fleet store's connection is neither a postgresql:// address nor keyword=value "
                      "pairs (\"%1\" has no value).")
                .arg(key);
        ++i;
        // Blanks after '=' are skipped too, so an empty value ahead of another pair has to be
        // written as '': in "user= dbname=x" the user becomes "dbname=x".
        skipSpaces();
        QString value;
        if (i < text.size() && text.at(i) == u'\'') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const QChar c = text.at(i++);
                if (c == u'\\' && i < text.size()) {
                    value += text.at(i++);
                } else if (c == u'\'') {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed)
                return tr("The fleet store's connection gives %1 a quoted value without its closing quote.")
                    .arg(key);
        } else {
            while (i < text.size() && !text.at(i).isSpace()) {
                const QChar c = text.at(i++);
                value += c == u'\\' && i < text.size() ? text.at(i++) : c;
            }
        }
        if (const std::optional<QString> refusal = take(connection, key, value))
            return *refusal;
    }
    return connection;
}

QString quoted(const QString& value)
{
    QString escaped = value;
    // Backslashes are doubled first: done second, that would also double the ones just put before
    // the quotes. The value it's becomes 'it\'s'.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

} // namespace

std::variant<FleetConnection, QString> FleetConnection::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return tr("The fleet store's connection is empty.");
    if (trimmed.startsWith(u"postgresql://") || trimmed.startsWith(u"postgres://"))
        return parseUri(trimmed);
    if (trimmed.contains(u"://"))
        return tr("The fleet store's connection must start with postgresql:// or be keyword=value pairs.");
    return parseKeywords(trimmed);
}

QString FleetConnection::connectOptions() const
{
    QStringList parts;
    bool timeoutGiven = false;
    for (const auto& [key, value] : options) {
        // With sslmode=require as the one option, the result is
        // sslmode='require';connect_timeout=10.
        parts.append(key + u'=' + quoted(value));
        timeoutGiven = timeoutGiven || key == u"connect_timeout";
    }
    // A store that does not answer must not hold the sender, nor the program's end, for minutes.
    if (!timeoutGiven)
        parts.append(QStringLiteral("connect_timeout=10"));
    return parts.join(u';');
}

void FleetConnection::applyTo(QSqlDatabase& database) const
{
    database.setHostName(host);
    database.setPort(port);
    database.setDatabaseName(databaseName);
    database.setUserName(userName);
    // An empty password replaces one set on this database object before, which leaves the finding
    // of it to libpq. The settings have to be in place before the database is opened, since an
    // open connection does not take them up.
    database.setPassword(QString());
    database.setConnectOptions(connectOptions());
}

QString FleetConnection::describe() const
{
    QString text;
    if (!userName.isEmpty())
        text += userName + u'@';
    // The options are not shown, so a port list kept among them does not appear here.
    text += host.isEmpty() ? tr("(local)") : host;
    if (port > 0)
        text += u':' + QString::number(port);
    if (!databaseName.isEmpty())
        text += u'/' + databaseName;
    return text;
}
