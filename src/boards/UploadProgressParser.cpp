#include "boards/UploadProgressParser.h"

#include <array>

namespace {

struct Header
{
    QStringView text;
    bool reading;
    UploadProgress::Phase phase;
};

// "Reading" is the signature before the image is written and the verification after it.
constexpr std::array headers{
    Header{u"Reading | ", true, UploadProgress::Phase::ReadingSignature},
    Header{u"Writing | ", false, UploadProgress::Phase::Writing},
    Header{u"Erasing | ", false, UploadProgress::Phase::Erasing},
};

// Enough for every line the parser looks at; longer lines (paths, the memory table) are cut.
constexpr qsizetype lineMemory = 160;

// avrdude's last word on a successful verification (6.3 to 8: "avrdude: 456 bytes of flash verified").
constexpr QStringView verified = u"bytes of flash verified";
// Its words for a comparison that found different bytes (6.3: "verification error, first mismatch at
// byte 0x0000"; 7 and 8: "verification mismatch").
constexpr std::array mismatches{QStringView(u"verification error"), QStringView(u"verification mismatch")};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool UploadProgressParser::feed(QStringView chunk)
{
    const UploadProgress before = m_progress;
    for (const QChar c : chunk)
        take(c);
    return m_progress != before;
}

void UploadProgressParser::take(QChar c)
{
    if (c == u'\n' || c == u'\r') {
        endLine();
        return;
    }
    if (m_line.size() < lineMemory)
        m_line.append(c);

    switch (m_lineState) {
    case LineState::Start:
        // A message that cut into a bar ended with its line break; the bar's marks go on here.
        if (m_barOpen && (c == u'#' || c == u'-')) {
            m_lineState = LineState::Bar;
            takeBarMark(c);
            return;
        }
        m_lineState = LineState::Header;
        takeHeaderCharacter();
        return;
    case LineState::Header:
        takeHeaderCharacter();
        return;
    case LineState::Bar:
        if (c == u'#' || c == u'-') {
            takeBarMark(c);
        } else if (c == u' ') {
            m_lineState = LineState::Tail;
            m_tail = c;
        } else {
            // A message cut into the bar; the bar itself is still open.
            m_lineState = LineState::Other;
        }
        return;
    case LineState::Tail:
        takeTailCharacter(c);
        return;
    case LineState::Other:
        return;
    }
}

void UploadProgressParser::endLine()
{
    if (m_line.contains(verified)) {
        m_progress = {UploadProgress::Phase::Done, 100, UploadProgress::State::Completed};
        // Done is final: marks after it belong to no bar.
        m_barOpen = false;
    } else if (m_progress.phase == UploadProgress::Phase::Verifying) {
        for (const QStringView mismatch : mismatches) {
            if (m_line.contains(mismatch))
                m_progress.state = UploadProgress::State::Failed;
        }
    }
    m_line.clear();
    m_lineState = LineState::Start;
}

void UploadProgressParser::takeHeaderCharacter()
{
    for (const Header& header : headers) {
        if (!header.text.startsWith(m_line))
            continue;
        if (m_line.size() == header.text.size()) {
            const bool verifying = header.reading && m_written;
            const UploadProgress::Phase phase = verifying ? UploadProgress::Phase::Verifying : header.phase;
            // The bar never moves back: a bar of an earlier phase than the current one (a second
            // memory written after the flash was verified, say) is left to the console.
            if (phase < m_progress.phase) {
                m_lineState = LineState::Other;
                return;
            }
            beginPhase(phase);
            m_lineState = LineState::Bar;
        }
        return;
    }
    m_lineState = LineState::Other;
}

void UploadProgressParser::takeBarMark(QChar mark)
{
    if (mark == u'-') {
        m_progress.state = UploadProgress::State::Failed;
    } else if (m_progress.state == UploadProgress::State::Running) {
        m_progress.percent = qMin(100, m_progress.percent + 2);
    }
}

void UploadProgressParser::takeTailCharacter(QChar c)
{
    static constexpr QStringView separator = u" | ";
    m_tail.append(c);
    if (m_tail.size() <= separator.size()) {
        if (!separator.startsWith(m_tail))
            m_lineState = LineState::Other;
        return;
    }
    const qsizetype digits = m_tail.size() - separator.size() - 1;
    if (isDigit(c) && digits < 3)
        return;
    if (c == u'%' && digits > 0)
        endPhase(QStringView(m_tail).sliced(separator.size(), digits).toInt());
    m_lineState = LineState::Other;
}

void UploadProgressParser::beginPhase(UploadProgress::Phase phase)
{
    if (phase == UploadProgress::Phase::Writing)
        m_written = true;
    m_progress = {phase, 0, UploadProgress::State::Running};
    m_barOpen = true;
}

void UploadProgressParser::endPhase(int percentReached)
{
    m_barOpen = false;
    m_progress.percent = qBound(0, percentReached, 100);
    if (percentReached < 100)
        m_progress.state = UploadProgress::State::Failed;
    else if (m_progress.state == UploadProgress::State::Running)
        m_progress.state = UploadProgress::State::Completed;
}
