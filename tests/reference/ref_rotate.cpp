/*
 * Rotates a picture about its centre pixel by the difference between the requested and the applied
 * angle. Each destination pixel is mapped back into the source and sampled there with
 * four-neighbour interpolation, while the centre pixel is copied as it is.
 */
#include "reference.h"

#include <cmath>

namespace reference {

QImage rotateAboutCentre(const QImage &original, double requestedDegrees, double appliedDegrees)
{
    const bool alpha = hasTransparency(original);
    const QImage source = alpha ? straight(original) : original;
    const double koef = requestedDegrees;
    const double k = koef - appliedDegrees;
    // Both factors turn the angle in degrees into radians.
    const double rCos = std::cos(k * 0.017453292519943295);
    const double rSin = std::sin(k * 1.5707963267948966 / 90);
    const int width = source.width();
    const int height = source.height();
    QImage temp(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int crotx = (width - 1) / 2;
    const int croty = (height - 1) / 2;

    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            if (i == crotx && j == croty) {
                const QRgb centre = source.pixel(i, j);
                // With transparency, a fully transparent centre becomes 0 as well.
                temp.setPixel(i, j, alpha && qAlpha(centre) == 0 ? 0 : centre);
                continue;
            }
            const double dx = i - crotx;
            // The y axis is flipped so that it grows upwards: at 90 degrees the pixel just right
            // of the centre (dx 1, dy 0) samples at about (crotx, croty - 1), which is the pixel
            // above the centre.
            const double dy = croty - j;
            const double xtemp = dx * rCos - dy * rSin + crotx;
            const double ytemp = croty - dx * rSin - dy * rCos;
            temp.setPixel(i, j, alpha ? fourNeighbourAlphaSample(source, xtemp, ytemp)
                                      : fourNeighbourSample(source, xtemp, ytemp));
        }
    }
    return temp;
}

} // namespace reference
