#include "FuzzCheck.h"
#include "boards/BoardWatchEvent.h"

#include <QByteArray>

namespace {

bool sameEvent(const BoardWatchEvent& a, const BoardWatchEvent& b)
{
    return a.type == b.type && a.address == b.address && a.protocol == b.protocol && a.label == b.label &&
           a.vid == b.vid && a.pid == b.pid && a.serialNumber == b.serialNumber &&
           a.boardName == b.boardName && a.fqbn == b.fqbn && a.identificationError == b.identificationError;
}

} // namespace

// One line of `arduino-cli board list --watch --format jsonmini`. A line is an event or says why it is
// not; no field is longer than the line it came from; the blanks and "\r\n" around a line change
// nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView line(data, qsizetype(size));
    const BoardWatchLine parsed = BoardWatchEvents::parse(line);
    FUZZ_CHECK(parsed.event.has_value() != !parsed.error.isEmpty());
    if (!parsed.event)
        return 0;

    const BoardWatchEvent& event = *parsed.event;
    for (const QString* field :
         {&event.address, &event.protocol, &event.label, &event.vid, &event.pid, &event.serialNumber,
          &event.boardName, &event.fqbn, &event.identificationError})
        FUZZ_CHECK(field->size() <= line.size());

    const BoardWatchLine framed = BoardWatchEvents::parse(" \t" + line.toByteArray() + "\r\n");
    FUZZ_CHECK(framed.event && sameEvent(*framed.event, event));
    return 0;
}
