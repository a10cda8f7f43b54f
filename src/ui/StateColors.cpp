/*
 * Holds the fixed state colours and the arithmetic that judges how well they read. contrastRatio()
 * compares two colours by their luminance, and pairsUsed() lists foregrounds with their
 * backgrounds and the least ratio each needs. The tile fills are taken from the button fills, so
 * changing a button colour changes the tiles too.
 */
#include "ui/StateColors.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace StateColors {

QColor success()
{
    return QColor(0x20, 0x7b, 0x37);
}

QColor failure()
{
    return QColor(0xd8, 0x0b, 0x00);
}

QColor warning()
{
    return QColor(0x9d, 0x5c, 0x00);
}

QColor buttonFill()
{
    return QColor(0x0a, 0x6c, 0xe0);
}

QColor disabledButtonFill()
{
    return QColor(0x6b, 0x6b, 0x70);
}

QColor idleTileFill()
{
    return disabledButtonFill();
}

QColor busyTileFill()
{
    return buttonFill();
}

QColor secondaryOver(const QColor& text, const QColor& background)
{
    // Blends one channel and rounds to the nearest whole value: black text over white gives 0.6 *
    // 0 + 0.4 * 255 = 102 in each channel.
    const auto mix = [](int over, int under) {
        return int(std::lround(secondaryOpacity * over + (1.0 - secondaryOpacity) * under));
    };
    return QColor(mix(text.red(), background.red()), mix(text.green(), background.green()),
                  mix(text.blue(), background.blue()));
}

namespace {

// Undoes the sRGB encoding of each channel, from 0 to 1, before weighting; the weights add up to
// 1, so black gives 0 and white 1.
double relativeLuminance(const QColor& color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // is at least 1. The added 0.05 keeps the divisor above zero: white and black give 1.05 / 0.05
    // = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QList<Pair> pairsUsed(const QPalette& palette)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("StateColors", text); };
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::WindowText);
    // Rows without a fourth value take the default minimum of 4.5 for text; the bars and the sign
    // ask for 3.0. Changing a colour above affects each row that names it.
    return {
        {tr("a row's \"Done\" on the table"), success(), base},
        {tr("a row's failure on the table"), failure(), base},
        {tr("a waiting row on the table"), warning(), base},
        {tr("the bar's \"✓\" on the window"), success(), window},
        {tr("the bar's \"✗\" on the window"), failure(), window},
        {tr("a refused image's reason on the window"), failure(), window},
        {tr("an image's warning on the window"), warning(), window},
        {tr("secondary text on the window"), secondaryOver(text, window), window},
        {tr("the upload button's text"), Qt::white, buttonFill()},
        {tr("the disabled upload button's text"), Qt::white, disabledButtonFill()},
        {tr("a waiting tile's text"), Qt::white, idleTileFill()},
        {tr("a flashing tile's text"), Qt::white, busyTileFill()},
        {tr("a tile's \"PASS\""), Qt::white, success()},
        {tr("a tile's \"FAIL\" and its reason"), Qt::white, failure()},
        {tr("a cancelled tile's text"), Qt::white, warning()},
        {tr("a finished bar against its groove"), success(), base, 3.0},
        {tr("a failed bar against its groove"), failure(), base, 3.0},
        {tr("the warning sign on the window"), warning(), window, 3.0},
    };
}

} // namespace StateColors
