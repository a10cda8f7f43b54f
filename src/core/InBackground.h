#pragma once

#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>

// Runs `work` on the thread pool and hands its result to `apply` on `context`'s thread, always in
// a later turn of the event loop: a future that is already finished would otherwise call back
// before the caller's own step is over. Nothing is applied once `context` is gone.
template <typename Work, typename Apply> void inBackground(QObject* context, Work work, Apply apply)
{
    using Result = std::invoke_result_t<Work>;
    QtConcurrent::run(std::move(work)).then(context, [context, apply = std::move(apply)](Result result) {
        QMetaObject::invokeMethod(
            context, [apply, result] { apply(result); }, Qt::QueuedConnection);
    });
}
