#pragma once

#include "firmware/HexImageCheck.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

// A chosen image as read once from disk: the bytes that were checked are the bytes to flash.
struct InspectedImage
{
    QString path;
    // Empty when the file could not be read (or was too large to be an image); the report says why.
    QByteArray bytes;
    HexImageReport report;
};

// Reads and checks the chosen image off the GUI thread and hands the result back on it. The operator
// may change the choice quickly: only the latest request's result is ever applied.
class ImageInspection : public QObject
{
    Q_OBJECT

public:
    // A Mega 2560 image as Intel HEX stays well under 1 MB; anything larger is refused unread.
    static constexpr qint64 sizeLimit = 4 * 1024 * 1024;

    explicit ImageInspection(QObject* parent = nullptr);

    // Forgets the current image and starts reading `path`; inspected() follows on this object's thread.
    void inspect(const QString& path);
    // Forgets the current image and any reading under way (no image chosen).
    void clear();

    bool isInspecting() const { return m_inspecting; }
    // The latest request's image once it has been read and checked; nothing before, or after clear().
    const std::optional<InspectedImage>& image() const { return m_image; }

    // The reading and checking itself: blocking, bounded by sizeLimit, free of state.
    static InspectedImage readAndCheck(const QString& path);

Q_SIGNALS:
    void inspected(const InspectedImage& image);

private:
    void apply(quint64 request, const InspectedImage& image);

    // Identifies the latest request; a result for an older one is dropped.
    quint64 m_latestRequest = 0;
    bool m_inspecting = false;
    std::optional<InspectedImage> m_image;
};
