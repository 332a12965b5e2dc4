#include "alpha.h"

#include "parallel.h"
#include "progress.h"

#include <algorithm>
#include <atomic>

namespace effects {

namespace {

// True when a word of rows 0..height-1 of a 32-bit image with alpha in the top
// byte has alpha below 255. Bands of rows in parallel; a band stops as soon as
// any band has found one.
bool anyAlphaBelowFull(const QImage &image)
{
    std::atomic<bool> found{false};
    const int width = image.width();
    const UnreportedPass scan;
    parallelFor(image.height(), 64, [&](int begin, int end) {
        for (int y = begin; y < end && !found.load(std::memory_order_relaxed); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            QRgb all = 0xff000000u;
            for (int x = 0; x < width; ++x)
                all &= line[x];
            if (all < 0xff000000u)
                found.store(true, std::memory_order_relaxed);
        }
    });
    return found.load();
}

} // namespace

bool isTranslucent(const QImage &image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return false;
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // The conversion to straight colours keeps the alpha byte as it is.
        return anyAlphaBelowFull(image);
    default:
        return anyAlphaBelowFull(straightArgb(image));
    }
}

QImage straightArgb(const QImage &image)
{
    if (image.format() == QImage::Format_ARGB32)
        return image;
    const UnreportedPass conversion;
    return image.convertToFormat(QImage::Format_ARGB32);
}

void blendAlphaRow(const PixelRows &in, const std::vector<AxisNeighbours> &columns, const AxisNeighbours &row,
                   QRgb *out)
{
    const int width = int(columns.size());
    if (!row.inside) {
        std::fill(out, out + width, QRgb(0));
        return;
    }
    const QRgb *upper = in.row(row.lower);
    const QRgb *lower = in.row(row.upper);
    for (int x = 0; x < width; ++x) {
        const AxisNeighbours &c = columns[size_t(x)];
        out[x] = c.inside ? fourNeighbourAlphaWord(upper[c.lower], lower[c.lower], lower[c.upper], upper[c.upper],
                                                   c.fraction, row.fraction)
                          : 0;
    }
}

} // namespace effects
