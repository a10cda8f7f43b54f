#pragma once

#include <QString>
#include <QStringDecoder>

// A UTF-8 decoder for one output stream: a character split across two reads is joined, an
// invalid byte becomes U+FFFD and the rest of the chunk is kept.
class Utf8StreamDecoder : public QStringDecoder
{
public:
    Utf8StreamDecoder()
        : QStringDecoder(QStringConverter::Utf8)
    {}

    // Ends the stream. Qt's decoder would keep a sequence the stream stopped in the middle of
    // silently; it becomes U+FFFD here instead, so even a broken last byte shows.
    QString finish()
    {
        if (state.remainingChars == 0)
            return {};
        state.clear();
        return QString(QChar::ReplacementCharacter);
    }
};
