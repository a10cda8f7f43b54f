#include "firmware/ImageInspection.h"

#include "firmware/LocalFileName.h"

#include <QFile>
#include <QFutureWatcher>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

InspectedImage refused(const QString& path, const QString& reason, qint64 size = 0)
{
    InspectedImage image{path, {}, {}};
    image.report.refusal = reason;
    image.report.sizeBytes = size;
    return image;
}

QString tooLarge(qint64 size)
{
    // The size a person reads first, the exact count beside it.
    const QLocale locale;
    return ImageInspection::tr("the file is too large for a Mega 2560 image (%1, %2 bytes; the limit is %3)")
        .arg(locale.formattedDataSize(size), locale.toString(size),
             locale.formattedDataSize(ImageInspection::sizeLimit));
}

} // namespace

ImageInspection::ImageInspection(QObject* parent)
    : QObject(parent)
{}

void ImageInspection::inspect(const QString& path)
{
    const quint64 request = ++m_latestRequest;
    m_inspecting = true;
    m_image.reset();
    // A watcher rather than QFuture::then: its result always arrives through the event loop, never
    // inside this call when the reading was quick. As a child it takes the result with it if it goes.
    auto* watcher = new QFutureWatcher<InspectedImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        apply(request, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&ImageInspection::readAndCheck, path));
}

void ImageInspection::clear()
{
    ++m_latestRequest;
    m_inspecting = false;
    m_image.reset();
}

void ImageInspection::apply(quint64 request, const InspectedImage& image)
{
    if (request != m_latestRequest)
        return;
    m_inspecting = false;
    m_image = image;
    Q_EMIT inspected(*m_image);
}

InspectedImage ImageInspection::readAndCheck(const QString& path)
{
    // By the name's real bytes: one that is not valid UTF-8 is found all the same.
    const LocalFileName::Status found = LocalFileName::status(path);
    if (found.isDirectory)
        return refused(path, tr("it is a folder, not a firmware image"));
    // A pipe or a device would block the read, or never end it.
    if (found.exists && !found.isRegularFile)
        return refused(path, tr("it is not a regular file"));
    if (found.size > sizeLimit)
        return refused(path, tooLarge(found.size), found.size);

    QFile file;
    const int descriptor = LocalFileName::openForReading(path);
    if (descriptor < 0 || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason =
            descriptor < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
        if (descriptor >= 0)
            ::close(descriptor);
        return refused(path, tr("cannot read the file: %1").arg(reason));
    }
    // One byte more than allowed tells a file that grew since it was measured.
    QByteArray bytes = file.read(sizeLimit + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(path, tr("cannot read the file: %1").arg(file.errorString()));
    if (bytes.size() > sizeLimit)
        return refused(path, tooLarge(bytes.size()), bytes.size());

    InspectedImage image{path, std::move(bytes), {}};
    image.report = HexImageCheck::check(image.bytes);
    return image;
}
