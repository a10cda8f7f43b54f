#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// A UTF-8 decoder for one output stream: a character split across two reads is joined, each byte of a
// broken sequence becomes U+FFFD and what follows it is kept, so the text never depends on where the
// reads ended. A byte order mark is dropped at the very start of the stream only.
class Utf8StreamDecoder
{
public:
    QString decode(QByteArrayView bytes);
    // Ends the stream. A character it stopped in the middle of becomes U+FFFD, so even a broken last
    // byte shows.
    QString finish();

private:
    // Qt's own stateful decoding loses the byte after a sequence that the next read shows to be broken
    // ("\xC3" then "(" gives only U+FFFD). So Qt decodes whole reads without state, and the start of a
    // character that a read cut off waits here for the rest.
    QByteArray m_unfinished;
    QStringDecoder m_streamStart{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    QStringDecoder m_rest{QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
    bool m_started = false;
};
