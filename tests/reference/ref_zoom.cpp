/*
 * Zooms a picture about its centre pixel by the ratio of the requested to the applied percent.
 * Each destination pixel is mapped back into the source and sampled there with four-neighbour
 * interpolation, while the centre pixel is copied as it is.
 */
#include "reference.h"

namespace reference {

QImage zoomAboutCentre(const QImage &original, double requestedPercent, double appliedPercent)
{
    const bool alpha = hasTransparency(original);
    const QImage source = alpha ? straight(original) : original;
    const double koef = requestedPercent;
    // requestedPercent is rounded to float precision before the division.
    const double k = double(static_cast<float>(koef)) / appliedPercent;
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
            // Example: k = 2 (200 over 100) maps i = crotx + 4 to crotx + 2, so the picture is
            // enlarged twofold about its centre.
            const double xtemp = crotx + (i - crotx) / k;
            const double ytemp = croty - (croty - j) / k;
            temp.setPixel(i, j, alpha ? fourNeighbourAlphaSample(source, xtemp, ytemp)
                                      : fourNeighbourSample(source, xtemp, ytemp));
        }
    }
    return temp;
}

} // namespace reference
