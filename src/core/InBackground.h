#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>

// Runs `work` on the thread pool and hands its result to `apply` on `context`'s thread, always in
// a later turn of the event loop: a future that is already finished would otherwise call back
// before the caller's own step is over. Nothing is applied once `context` is gone: the watcher is
// its child and goes with it, whereas a continuation given `context` would still be called with it
// gone when the work outlives it. Call it from `context`'s thread.
template <typename Work, typename Apply> void inBackground(QObject* context, Work work, Apply apply)
{
    using Result = std::invoke_result_t<Work>;
    auto* const watcher = new QFutureWatcher<Result>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, context,
        [watcher, apply = std::move(apply)] {
            const Result result = watcher->result();
            watcher->deleteLater();
            apply(result);
        },
        Qt::QueuedConnection);
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
