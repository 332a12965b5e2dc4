// Gray-world balance, each pixel read with pixel() and written with setPixel().

#include "reference.h"

#include "channel.h"

namespace reference {

namespace {

int balanced(int value, double midN, double mean)
{
    if (mean == 0)
        return 0;
    return effects::truncLimited((value * midN) / mean);
}

} // namespace

// On a picture with transparency the means are taken over the pixels that are not
// fully transparent (N counts those), alpha is kept, and a fully transparent pixel
// becomes 0.
QImage grayWorld(const QImage &original)
{
    const bool alpha = hasTransparency(original);
    const QImage source = alpha ? straight(original) : original;
    int N = source.width() * source.height();
    if (alpha) {
        N = 0;
        for (int i = 0; i < source.width(); ++i)
            for (int j = 0; j < source.height(); ++j)
                N += qAlpha(source.pixel(i, j)) != 0;
    }
    double redN = 0, greenN = 0, blueN = 0;
    QImage temp(source.width(), source.height(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int i = 0; i < source.width(); ++i) {
        for (int j = 0; j < source.height(); ++j) {
            const QRgb p = source.pixel(i, j);
            if (alpha && qAlpha(p) == 0)
                continue;
            redN += double(qRed(p)) / N;
            greenN += double(qGreen(p)) / N;
            blueN += double(qBlue(p)) / N;
        }
    }
    const float s = float(redN + greenN + blueN);
    const double midN = double(s) / 3;
    for (int i = 0; i < source.width(); ++i) {
        for (int j = 0; j < source.height(); ++j) {
            const QRgb p = source.pixel(i, j);
            if (alpha) {
                temp.setPixel(i, j, qAlpha(p) == 0 ? 0
                                                   : qRgba(balanced(qRed(p), midN, redN),
                                                           balanced(qGreen(p), midN, greenN),
                                                           balanced(qBlue(p), midN, blueN), qAlpha(p)));
                continue;
            }
            temp.setPixel(i, j, qRgb(balanced(qRed(p), midN, redN),
                                     balanced(qGreen(p), midN, greenN),
                                     balanced(qBlue(p), midN, blueN)));
        }
    }
    return temp;
}

} // namespace reference
