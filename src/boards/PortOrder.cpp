#include "boards/PortOrder.h"

namespace PortOrder {

namespace {

qsizetype digitRunEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && text.at(from).isDigit())
        ++from;
    return from;
}

} // namespace

bool before(QStringView left, QStringView right)
{
    qsizetype l = 0;
    qsizetype r = 0;
    while (l < left.size() && r < right.size()) {
        if (left.at(l).isDigit() && right.at(r).isDigit()) {
            const qsizetype lEnd = digitRunEnd(left, l);
            const qsizetype rEnd = digitRunEnd(right, r);
            // Leading zeros say nothing of the number; the longer run of what remains is the larger.
            QStringView lDigits = left.sliced(l, lEnd - l);
            QStringView rDigits = right.sliced(r, rEnd - r);
            while (lDigits.size() > 1 && lDigits.front() == u'0')
                lDigits = lDigits.sliced(1);
            while (rDigits.size() > 1 && rDigits.front() == u'0')
                rDigits = rDigits.sliced(1);
            if (lDigits.size() != rDigits.size())
                return lDigits.size() < rDigits.size();
            if (const int order = lDigits.compare(rDigits); order != 0)
                return order < 0;
            // Equal numbers: the one written with fewer zeros first, so the order stays strict.
            if (lEnd - l != rEnd - r)
                return lEnd - l < rEnd - r;
            l = lEnd;
            r = rEnd;
            continue;
        }
        if (left.at(l) != right.at(r))
            return left.at(l) < right.at(r);
        ++l;
        ++r;
    }
    return left.size() - l < right.size() - r;
}

} // namespace PortOrder
