// The four-neighbour sample, each neighbour read with pixel(): the position test
// and the blend are the library's formulas (fourneighbour.h), checked there
// against their own tables.

#include "reference.h"

#include "alpha.h"
#include "fourneighbour.h"

namespace reference {

QRgb fourNeighbourSample(const QImage &source, double xtemp, double ytemp)
{
    return effects::fourNeighbourSampleOf([&](int x, int y) { return source.pixel(x, y); }, source.width(),
                                          source.height(), xtemp, ytemp);
}

QRgb fourNeighbourAlphaSample(const QImage &source, double xtemp, double ytemp)
{
    return effects::fourNeighbourAlphaSampleOf([&](int x, int y) { return source.pixel(x, y); }, source.width(),
                                               source.height(), xtemp, ytemp);
}

QImage straight(const QImage &source)
{
    return source.convertToFormat(QImage::Format_ARGB32);
}

bool hasTransparency(const QImage &source)
{
    if (!source.hasAlphaChannel())
        return false;
    const QImage in = straight(source);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            if (qAlpha(in.pixel(x, y)) < 255)
                return true;
    return false;
}

} // namespace reference
