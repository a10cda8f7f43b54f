#pragma once

#include "core/FileLock.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One window per settings: the first window on a settings file holds a FileLock named after that file
// (so it ends with its process, however that ends) and listens beside it for a later window asking it to
// come forward. A later window on the same settings finds the lock held and may ask.
class WindowInstance : public QObject
{
    Q_OBJECT

public:
    // `settingsFile`: the settings the window would use; `runtimeFolder`: the user's own folder where the
    // lock and the socket are (runtimeFolder() in use).
    WindowInstance(const QString& settingsFile, const QString& runtimeFolder, QObject* parent = nullptr);
    ~WindowInstance() override;

    // No other window has these settings open; also when that cannot be told (the folder is unusable),
    // as a window is better opened than refused.
    bool isFirst() const { return m_first; }
    // A later window: asks the first to come forward, answered by askAnswered().
    void askFirstToComeForward();

    // The user's runtime folder, else the temporary folder.
    static QString runtimeFolder();

Q_SIGNALS:
    // The first window: a later one asked it to come forward.
    void comeForwardAsked();
    // The later window: the first came forward (true), or could not be reached within a few seconds.
    void askAnswered(bool cameForward);

private:
    void listen(const QString& socketPath);
    void answer(QLocalSocket* socket);

    FileLock m_lock;
    QString m_socketPath;
    bool m_first = true;
    QLocalServer* m_server = nullptr;
    QPointer<QLocalSocket> m_asking;
};
