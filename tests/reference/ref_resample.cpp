/*
 * Scales a picture by a whole percentage with four-neighbour interpolation. The new size is the
 * old size times percent over 100, truncated. Each destination pixel maps back along each axis
 * through neighbours(), which lays the first and last rows and columns of both pictures on each
 * other, and then blends the four surrounding source pixels. A picture with transparency goes
 * through the straight-ARGB32 alpha form.
 */
#include "reference.h"

#include "alpha.h"
#include "fourneighbour.h"

#include <cmath>

namespace reference {

namespace {

// Lower neighbour, upper neighbour and fraction along one axis for destination
// coordinate d, with ratio = (new size - 1) / (old size - 1).
void neighbours(int d, int oldSize, int newSize, int &lower, int &upper, double &fraction)
{
    if (oldSize == 1) {
        // The only column (row): no second neighbour to blend with.
        lower = 0;
        upper = 0;
        fraction = 0;
        return;
    }
    // Example: an old size of 3 and a new size of 5 give a ratio of 2, so d = 3 gives position
    // 1.5, lower 1, upper 2 and fraction 0.5.
    const double ratio = double(newSize - 1) / (oldSize - 1);
    // A single column (row) would be 0 / 0: it samples position 0.
    const double position = newSize == 1 ? 0.0 : d / ratio;
    lower = int(std::trunc(position));
    // The clamp keeps upper inside the picture: for the last destination column in the example
    // above, d = 4 gives position 2, and this becomes lower 1 with fraction 1 rather than lower 2.
    if (lower < 0)
        lower = 0;
    else if (lower >= oldSize - 1)
        lower = oldSize - 2;
    upper = lower + 1;
    fraction = position - lower;
}

} // namespace

QImage resample(const QImage &original, int percent)
{
    const bool alpha = hasTransparency(original);
    const QImage source = alpha ? straight(original) : original;
    const int koef = percent;
    const int width = source.width();
    const int height = source.height();
    const qint64 nw = qint64(width) * koef / 100;
    const qint64 nh = qint64(height) * koef / 100;
    const qint64 limit = qint64(1) << 28;
    // Zero or negative sizes give a null image, for example width 3 at 33 percent, which truncates
    // to 0; so does a result with more than 2^28 pixels.
    if (nw <= 0 || nh <= 0 || nw > limit || nh > limit || nw * nh > limit)
        return QImage();
    QImage temp(int(nw), int(nh), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (temp.isNull())
        return QImage();

    for (int i = 0; i < nh; ++i) {
        for (int j = 0; j < nw; ++j) {
            int hd, hd1, wd, wd1;
            double hdr, wdr;
            neighbours(i, height, int(nh), hd, hd1, hdr);
            neighbours(j, width, int(nw), wd, wd1, wdr);
            if (alpha) {
                // The four corners are passed as (lower x, lower y), (lower x, upper y), (upper x,
                // upper y), (upper x, lower y), followed by the x fraction and then the y
                // fraction.
                temp.setPixel(j, i, effects::fourNeighbourAlphaWord(source.pixel(wd, hd), source.pixel(wd, hd1),
                                                                    source.pixel(wd1, hd1), source.pixel(wd1, hd),
                                                                    wdr, hdr));
                continue;
            }
            temp.setPixel(j, i, effects::fourNeighbourWord<effects::WeightOrder::Resample>(
                                    source.pixel(wd, hd), source.pixel(wd, hd1), source.pixel(wd1, hd1),
                                    source.pixel(wd1, hd), wdr, hdr));
        }
    }
    return temp;
}

} // namespace reference
