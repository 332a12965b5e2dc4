#ifndef GLIMMERIX_EFFECTS_ALPHA_H
#define GLIMMERIX_EFFECTS_ALPHA_H

// Pictures with transparency. An effect runs its alpha form only on a picture
// that has transparency (isTranslucent()); every other picture, whatever its
// format, takes the opaque form, unchanged. The alpha form reads the picture as
// straight (not premultiplied) ARGB32, writes Format_ARGB32, and follows one rule
// where it mixes pixels: colours are weighted by their alpha (premultiplied
// arithmetic, in double precision), so that a transparent pixel lends no colour
// to its neighbours, whatever colour it hides.
//
// A mix of pixels p_i with weights w_i, the weights used adding up to W:
//
//   A = sum of alpha_i * w_i                   (in the order of the taps)
//   C = sum of c_i * (alpha_i * w_i)           for each of red, green, blue
//   alpha = roundLimited(A / W);  colour = roundLimited(C / A)
//
// and a result whose alpha is 0 is transparent black, the word 0. roundLimited()
// limits to 0..255 (NaN giving 0) and then rounds halves away from zero: the
// alpha form rounds where the opaque form truncates, so that an opaque area
// inside a translucent picture stays at alpha 255 and a flat colour keeps its
// value through a mix whose weights do not add up to exactly 1.
//
// The functions here are shared by the library and the plain forms in
// tests/reference.

#include "brightness.h"
#include "channel.h"
#include "fourneighbour.h"

#include "pixelrows.h"

#include <QImage>
#include <QRgb>

#include <vector>

namespace effects {

// True when the picture has transparency: its format has an alpha channel and
// at least one pixel, read as straightArgb() gives it, has alpha below 255.
// False for a null picture and at once for a format without alpha (RGB32 and
// the like): the opaque pictures the editor mostly holds cost no scan.
bool isTranslucent(const QImage &image);

// The picture in Format_ARGB32, straight colours: shared with the picture when
// it is in that format already, else converted by the toolkit.
QImage straightArgb(const QImage &image);

// The format of an effect's result: Format_ARGB32 for a picture with
// transparency, otherwise the format of the opaque form (RGB32).
inline QImage::Format resultFormat(bool translucent)
{
    return translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// v limited to 0..255 (NaN gives 0), then rounded with halves away from zero.
inline int roundLimited(double v)
{
    v = v > 0 ? v : 0.0;
    v = v < 255 ? v : 255.0;
    return int(roundHalfAway(v));
}

// The word itself, or 0 where it is fully transparent: a pixel taken over whole
// by a mixing effect (the centre of the zoom and the rotation).
inline QRgb visibleOrZero(QRgb word)
{
    return qAlpha(word) == 0 ? 0 : word;
}

// The running sums of a mix (see the top of the file).
struct AlphaSums
{
    double alpha = 0, red = 0, green = 0, blue = 0;

    void add(QRgb p, double weight)
    {
        const double a = qAlpha(p) * weight;
        alpha += a;
        red += qRed(p) * a;
        green += qGreen(p) * a;
        blue += qBlue(p) * a;
    }
};

// The word of a mix whose weights add up to weightSum.
inline QRgb alphaWord(const AlphaSums &sums, double weightSum)
{
    const int alpha = roundLimited(sums.alpha / weightSum);
    if (alpha == 0)
        return 0;
    return qRgba(roundLimited(sums.red / sums.alpha), roundLimited(sums.green / sums.alpha),
                 roundLimited(sums.blue / sums.alpha), alpha);
}

// The four-neighbour sample of the alpha form (the same neighbours and fractions
// as fourneighbour.h): the weights (1-fx)(1-fy), (1-fx)fy, fx fy and fx(1-fy) of
// c00, c01, c11 and c10, added in that order, W = 1.
inline QRgb fourNeighbourAlphaWord(QRgb c00, QRgb c01, QRgb c11, QRgb c10, double fx, double fy)
{
    const double gx = 1 - fx;
    const double gy = 1 - fy;
    AlphaSums sums;
    sums.add(c00, gx * gy);
    sums.add(c01, gx * fy);
    sums.add(c11, fx * fy);
    sums.add(c10, fx * gy);
    return alphaWord(sums, 1);
}

// The sample at (x, y) read through pixelAt(column, row); a position outside the
// picture gives transparent (the word 0) where the opaque form gives black.
template <class PixelAt>
QRgb fourNeighbourAlphaSampleOf(PixelAt pixelAt, int width, int height, double x, double y)
{
    const SamplePosition p = samplePosition(width, height, x, y);
    if (!p.inside())
        return 0;
    return fourNeighbourAlphaWord(pixelAt(p.x.lower, p.y.lower), pixelAt(p.x.lower, p.y.upper),
                                  pixelAt(p.x.upper, p.y.upper), pixelAt(p.x.upper, p.y.lower), p.x.fraction,
                                  p.y.fraction);
}

// The key by which the median ranks a pixel of the alpha form: the brightness
// (brightness.h) of its premultiplied colour, each channel (c * alpha) / 255 in
// double precision, that is the colour as it shows over black. An opaque pixel
// keeps the key of the opaque form; a transparent one ranks as black, whatever
// colour it hides.
inline int premultipliedBrightness(QRgb pixel)
{
    const double alpha = qAlpha(pixel);
    return int(brightnessOf<double>((qRed(pixel) * alpha) / 255, (qGreen(pixel) * alpha) / 255,
                                    (qBlue(pixel) * alpha) / 255));
}

// One output row of a sampling whose column depends on x alone and whose row on
// y alone, in the alpha form: out[x] samples `in` at columns[x] and `row`.
void blendAlphaRow(const PixelRows &in, const std::vector<AxisNeighbours> &columns, const AxisNeighbours &row,
                   QRgb *out);

} // namespace effects

#endif
