// Linear contrast stretch of one quantity (brightness, blue, green or red).

#include "reference.h"

#include "brightness.h"
#include "channel.h"

namespace reference {

namespace {

// Every stretched value passes through here to effects::truncLimited().
int limitedTrunc(double v)
{
    return effects::truncLimited(v);
}

} // namespace

// On a picture with transparency the histogram counts the pixels that are not
// fully transparent; those keep their alpha, and a fully transparent pixel becomes 0.
QImage extension(const QImage &original, int channels)
{
    const bool alpha = hasTransparency(original);
    const QImage source = alpha ? straight(original) : original;
    QImage temp(source.width(), source.height(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The histogram holds the chosen quantity: brightness for channels 0, blue for 1, green for 2
    // and red for 3; any other value counts nothing.
    int hist[256];
    for (int k = 0; k < 256; ++k)
        hist[k] = 0;
    for (int i = 0; i < source.height(); ++i) {
        for (int j = 0; j < source.width(); ++j) {
            const QRgb p = source.pixel(j, i);
            if (alpha && qAlpha(p) == 0)
                continue;
            if (channels == 0) {
                hist[effects::brightness(p)]++;
            } else if (channels == 1) {
                hist[qBlue(p)]++;
            } else if (channels == 2) {
                hist[qGreen(p)]++;
            } else if (channels == 3) {
                hist[qRed(p)]++;
            }
        }
    }
    // min and max are the lowest and the highest value that occur; an empty histogram stops the
    // two scans at min 255 and max 0.
    int k = 0;
    while (k < 255 && hist[k] == 0)
        ++k;
    const int min = k;
    k = 255;
    while (k > 0 && hist[k] == 0)
        --k;
    const int max = k;
    // Example: min 50 and max 200 give a scale of 1.7, so a value of 125 becomes (125 - 50) * 1.7
    // = 127.5 before truncLimited().
    const double tmp1 = 255 / double(max - min);

    for (int i = 0; i < source.height(); ++i) {
        for (int j = 0; j < source.width(); ++j) {
            const QRgb p = source.pixel(j, i);
            const int red = qRed(p), green = qGreen(p), blue = qBlue(p);
            // All three products use the same min and scale. For channels 0 the range measured on
            // brightness stretches red, green and blue alike, while the other modes write only the
            // product of their own channel.
            const double tmp3 = (red - min) * tmp1;
            const double tmp4 = (green - min) * tmp1;
            const double tmp5 = (blue - min) * tmp1;
            QRgb out;
            switch (channels) {
            case 0: out = qRgb(limitedTrunc(tmp3), limitedTrunc(tmp4), limitedTrunc(tmp5)); break;
            case 1: out = qRgb(red, green, limitedTrunc(tmp5)); break;
            case 2: out = qRgb(red, limitedTrunc(tmp4), blue); break;
            case 3: out = qRgb(limitedTrunc(tmp3), green, blue); break;
            default: out = qRgb(red, green, blue); break;
            }
            // A fully transparent pixel is still computed above, but it is written as 0.
            if (alpha)
                out = qAlpha(p) == 0 ? 0 : qRgba(qRed(out), qGreen(out), qBlue(out), qAlpha(p));
            temp.setPixel(j, i, out);
        }
    }
    return temp;
}

} // namespace reference
