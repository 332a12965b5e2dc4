/*
 * Distorts a picture with sine waves. Each destination pixel samples the source at its own
 * position shifted by the amplitude times a sine, with four-neighbour interpolation. The x shift
 * depends only on the column and the y shift only on the row.
 */
#include "reference.h"

#include <cmath>

namespace reference {

QImage waves(const QImage &original, double waveLength, double amplitude)
{
    const bool alpha = hasTransparency(original);
    const QImage source = alpha ? straight(original) : original;
    const double dl = waveLength;
    const double amp = amplitude;
    const int width = source.width();
    const int height = source.height();
    QImage temp(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            const double a = (double(2 * i) * 1.5707963267948966) / dl;
            const double b = (double(2 * j) * 1.5707963267948966) / dl;
            // At i = 0 the sine is 0, so column 0 has no horizontal shift.
            const double xtemp = std::sin(a) * amp + i;
            const double ytemp = std::sin(b) * amp + j;
            temp.setPixel(i, j, alpha ? fourNeighbourAlphaSample(source, xtemp, ytemp)
                                      : fourNeighbourSample(source, xtemp, ytemp));
        }
    }
    return temp;
}

} // namespace reference
