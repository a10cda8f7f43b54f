#include "app/WindowInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QByteArray comeForward = "come forward\n";
const QByteArray coming = "coming\n";
constexpr int answerMs = 5000;

QString baseNameFor(const QString& settingsFile, const QString& runtimeFolder)
{
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(QFileInfo(settingsFile).absoluteFilePath()),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return runtimeFolder + QStringLiteral("/vantrel-firmware-uploader-window-") + QString::fromLatin1(digest);
}

} // namespace

WindowInstance::WindowInstance(const QString& settingsFile, const QString& runtimeFolder, QObject* parent)
    : QObject(parent)
{
    const QString base = baseNameFor(settingsFile, runtimeFolder);
    m_socketPath = base + QStringLiteral(".socket");
    m_lock = FileLock::take(base + QStringLiteral(".lock"));
    m_first = m_lock.state() != FileLock::State::Busy;
    if (m_lock.isHeld())
        listen(m_socketPath);
}

WindowInstance::~WindowInstance() = default;

QString WindowInstance::runtimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

void WindowInstance::listen(const QString& socketPath)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, this is the only window: a socket left by one that was killed is stale.
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            // A caller that never says anything is let go.
            QTimer::singleShot(answerMs, socket, &QLocalSocket::disconnectFromServer);
        }
    });
}

void WindowInstance::answer(QLocalSocket* socket)
{
    if (!socket->canReadLine())
        return;
    if (socket->readLine() == comeForward) {
        Q_EMIT comeForwardAsked();
        socket->write(coming);
    }
    socket->disconnectFromServer();
}

void WindowInstance::askFirstToComeForward()
{
    if (m_asking)
        return;
    auto* const socket = new QLocalSocket(this);
    m_asking = socket;
    // Told once, whichever comes first: the answer, the end of the connection or the time limit.
    const auto tell = [this, socket](bool cameForward) {
        if (m_asking != socket)
            return;
        m_asking.clear();
        socket->deleteLater();
        Q_EMIT askAnswered(cameForward);
    };
    connect(socket, &QLocalSocket::connected, socket, [socket] { socket->write(comeForward); });
    connect(socket, &QLocalSocket::readyRead, this, [socket, tell] {
        if (socket->canReadLine())
            tell(socket->readLine() == coming);
    });
    connect(socket, &QLocalSocket::disconnected, this, [tell] { tell(false); });
    connect(socket, &QLocalSocket::errorOccurred, this, [tell] { tell(false); });
    QTimer::singleShot(answerMs, socket, [tell] { tell(false); });
    socket->connectToServer(m_socketPath);
}
