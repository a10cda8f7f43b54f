#include "core/NaturalOrder.h"

#include <QChar>
#include <QString>

namespace NaturalOrder {

namespace {

// Reads code points, a lone surrogate (a byte of a name that is not UTF-8) standing for itself.
class CodePoints
{
public:
    explicit CodePoints(QStringView text)
        : m_text(text)
    {}

    bool atEnd() const { return m_at >= m_text.size(); }
    char32_t peek() const
    {
        const QChar unit = m_text.at(m_at);
        if (unit.isHighSurrogate() && m_at + 1 < m_text.size() && m_text.at(m_at + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(unit, m_text.at(m_at + 1));
        return unit.unicode();
    }
    char32_t next()
    {
        const char32_t point = peek();
        m_at += QChar::requiresSurrogates(point) ? 2 : 1;
        return point;
    }
    bool atDigit() const { return !atEnd() && QChar::isDigit(peek()); }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// A run of digits: its value's digits without leading zeros, and how many zeros stood before them.
struct Number
{
    QString digits;
    qsizetype zeros = 0;
};

Number readNumber(CodePoints& points)
{
    Number number;
    while (points.atDigit()) {
        // Any script's digits count as their value, so ٣ and 3 are the same number.
        const int value = QChar::digitValue(points.next());
        if (value == 0 && number.digits.isEmpty())
            ++number.zeros;
        else
            number.digits.append(QChar(u'0' + value));
    }
    return number;
}

// Negative, zero or positive as `left` comes before, with or after `right`.
int compareNumbers(const Number& left, const Number& right)
{
    // Without leading zeros, the longer run is the larger number, however long it is.
    if (left.digits.size() != right.digits.size())
        return left.digits.size() < right.digits.size() ? -1 : 1;
    return left.digits.compare(right.digits);
}

// What a character is compared as: a digit as its value (whatever its script, so that a number sits in
// the same place among the other characters however it is written), a letter without its case.
char32_t readAs(char32_t point)
{
    if (QChar::isDigit(point))
        return U'0' + static_cast<char32_t>(QChar::digitValue(point));
    return QChar::toCaseFolded(point);
}

// Plain code-point order: the last word between names a person reads alike.
int compareCodePoints(QStringView left, QStringView right)
{
    CodePoints l(left);
    CodePoints r(right);
    while (!l.atEnd() && !r.atEnd()) {
        const char32_t lPoint = l.next();
        const char32_t rPoint = r.next();
        if (lPoint != rPoint)
            return lPoint < rPoint ? -1 : 1;
    }
    if (l.atEnd() != r.atEnd())
        return l.atEnd() ? -1 : 1;
    return 0;
}

int compare(QStringView left, QStringView right)
{
    CodePoints l(left);
    CodePoints r(right);
    // Once the names read alike: the first number written with other zeros decides, else code points.
    int zeros = 0;
    while (!l.atEnd() && !r.atEnd()) {
        if (l.atDigit() && r.atDigit()) {
            const Number lNumber = readNumber(l);
            const Number rNumber = readNumber(r);
            if (const int order = compareNumbers(lNumber, rNumber); order != 0)
                return order;
            if (zeros == 0 && lNumber.zeros != rNumber.zeros)
                zeros = lNumber.zeros < rNumber.zeros ? -1 : 1;
            continue;
        }
        const char32_t lRead = readAs(l.next());
        const char32_t rRead = readAs(r.next());
        if (lRead != rRead)
            return lRead < rRead ? -1 : 1;
    }
    if (l.atEnd() != r.atEnd())
        return l.atEnd() ? -1 : 1;
    return zeros != 0 ? zeros : compareCodePoints(left, right);
}

} // namespace

bool before(QStringView left, QStringView right)
{
    return compare(left, right) < 0;
}

} // namespace NaturalOrder
