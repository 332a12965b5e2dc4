// Transparency through the ten effects: a picture with transparency keeps it (the
// library against the plain forms under every thread count and vector level), an
// opaque picture gives the very words it gave before the alpha forms existed, a
// blur leaves no dark fringe along a transparent edge, and a transparent pixel
// lends no colour.

#include "alpha.h"
#include "gauss.h"
#include "grayworld.h"
#include "median.h"
#include "reference.h"
#include "resample.h"
#include "rotate.h"
#include "runconfigs.h"
#include "sharpen.h"
#include "stretch.h"
#include "testimages.h"
#include "waves.h"
#include "zoom.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>

namespace {

typedef std::function<QImage(const QImage &)> Effect;

// One of the ten effects at fixed parameters, as the library and as the plain form.
struct EffectCase
{
    const char *name;
    Effect library;
    Effect plain;
};

QList<EffectCase> tenEffects()
{
    return {
        {"zoom", [](const QImage &i) { return effects::zoomAboutCentre(i, 150, 100); },
         [](const QImage &i) { return reference::zoomAboutCentre(i, 150, 100); }},
        {"resample", [](const QImage &i) { return effects::resample(i, 173); },
         [](const QImage &i) { return reference::resample(i, 173); }},
        {"rotation", [](const QImage &i) { return effects::rotateAboutCentre(i, 30, 0); },
         [](const QImage &i) { return reference::rotateAboutCentre(i, 30, 0); }},
        {"gauss", [](const QImage &i) { return effects::gaussBlur(i, 1.0); },
         [](const QImage &i) { return reference::gaussBlur(i, 1.0); }},
        {"median", [](const QImage &i) { return effects::median(i, 5); },
         [](const QImage &i) { return reference::median(i, 5); }},
        {"sharpen",
         [](const QImage &i) { return effects::sharpen(i, effects::gaussBlur(i, effects::sharpenBlurSigma), 1.3); },
         [](const QImage &i) { return reference::sharpen(i, reference::gaussBlur(i, effects::sharpenBlurSigma), 1.3); }},
        {"waves", [](const QImage &i) { return effects::waves(i, 20, 5); },
         [](const QImage &i) { return reference::waves(i, 20, 5); }},
        {"gray world", [](const QImage &i) { return effects::grayWorld(i); },
         [](const QImage &i) { return reference::grayWorld(i); }},
        {"linear", [](const QImage &i) { return effects::linearStretch(i); },
         [](const QImage &i) { return reference::extension(i, effects::StretchBrightness); }},
        {"channel", [](const QImage &i) { return effects::channelStretch(i); },
         [](const QImage &i) {
             return reference::extension(
                 reference::extension(reference::extension(i, effects::StretchBlue), effects::StretchGreen),
                 effects::StretchRed);
         }},
    };
}

// A picture with every kind of alpha: noise of random alpha, an opaque band, a
// fully transparent band hiding bright green, and translucent smooth colours.
QImage translucentPicture(int width, int height, quint32 seed)
{
    QImage image = testimages::photoLikeImage(width, height, seed).convertToFormat(QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = image.pixel(x, y);
            int alpha = 255;
            if (y % 12 < 3)
                alpha = int(random.bounded(256));
            else if (x < width / 4)
                alpha = 0;
            else if (x < width / 2)
                alpha = (x * 255) / width;
            image.setPixel(x, y, alpha == 0 ? qRgba(0, 255, 0, 0) : qRgba(qRed(p), qGreen(p), qBlue(p), alpha));
        }
    }
    return image;
}

// The picture whose results before the alpha forms are pinned below: gradients
// and noise, opaque.
QImage opaquePhoto(int w, int h, quint32 seed)
{
    QRandomGenerator r(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = (x * 255) / w;
            if (x > w / 2)
                v = 255 - v;
            // Drawn blue, green, red.
            const int blue = int(r.bounded(256));
            const int green = (y * 255 / h + int(r.bounded(20))) & 255;
            const int red = (v + int(r.bounded(30))) & 255;
            image.setPixel(x, y, qRgb(red, green, blue));
        }
    }
    return image;
}

// FNV-1a over the format, the size, every pixel() and, for 32-bit images, every
// stored word.
quint64 fingerprint(const QImage &image)
{
    quint64 h = 1469598103934665603ull;
    const auto mix = [&](unsigned v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(unsigned(image.format()));
    mix(unsigned(image.width()));
    mix(unsigned(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mix(image.pixel(x, y));
    if (image.depth() == 32)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mix(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]);
    return h;
}

// Equal where anything shows: the same word, or both fully transparent.
QString firstVisibleDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return QStringLiteral("size or format differs");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p != q && (qAlpha(p) != 0 || qAlpha(q) != 0))
                return QStringLiteral("pixel (%1, %2): %3 and %4")
                    .arg(x).arg(y).arg(p, 8, 16, QLatin1Char('0')).arg(q, 8, 16, QLatin1Char('0'));
        }
    return QString();
}

bool anyAlphaBelow(const QImage &image, int limit)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) < limit)
                return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Effect)

class TestAlpha : public QObject
{
    Q_OBJECT

private slots:
    void isTranslucent_data();
    void isTranslucent();
    void translucentKeepsAlpha_data();
    void translucentKeepsAlpha();
    void opaqueAsBefore_data();
    void opaqueAsBefore();
    void hiddenColourTakesNoPart_data();
    void hiddenColourTakesNoPart();
    void noDarkFringe_data();
    void noDarkFringe();
    void uncoveredCanvasIsTransparent_data();
    void uncoveredCanvasIsTransparent();
    void medianKeepsTheShape();
    void windowAdaptersKeepAlpha();
    void cleanup();
};

void TestAlpha::cleanup()
{
    testruns::restoreDefaults();
}

void TestAlpha::isTranslucent_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("translucent");
    const QImage photo = testimages::photoLikeImage(9, 6, 1);
    QImage oneBelow = photo.convertToFormat(QImage::Format_ARGB32);
    oneBelow.setPixel(8, 5, qRgba(1, 2, 3, 254));
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3), qRgba(4, 5, 6, 7)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    QImage indexedOpaque = indexed.copy();
    indexedOpaque.setPixel(1, 0, 0);
    QTest::newRow("null") << QImage() << false;
    QTest::newRow("RGB32") << photo << false;
    QTest::newRow("RGB32, stored alpha 0") << QImage(3, 3, QImage::Format_RGB32) << false;
    QTest::newRow("ARGB32 opaque") << photo.convertToFormat(QImage::Format_ARGB32) << false;
    QTest::newRow("ARGB32 one pixel 254") << oneBelow << true;
    QTest::newRow("premultiplied") << oneBelow.convertToFormat(QImage::Format_ARGB32_Premultiplied) << true;
    QTest::newRow("RGBA8888") << oneBelow.convertToFormat(QImage::Format_RGBA8888) << true;
    QTest::newRow("RGBA64") << oneBelow.convertToFormat(QImage::Format_RGBA64) << true;
    QTest::newRow("RGBA64 opaque") << photo.convertToFormat(QImage::Format_RGBA64) << false;
    QTest::newRow("indexed, translucent entry used") << indexed << true;
    QTest::newRow("indexed, translucent entry unused") << indexedOpaque << false;
    QTest::newRow("noise") << testimages::randomAlphaImage(5, 5, 2) << true;
}

void TestAlpha::isTranslucent()
{
    QFETCH(QImage, image);
    QFETCH(bool, translucent);
    QCOMPARE(effects::isTranslucent(image), translucent);
    QCOMPARE(reference::hasTransparency(image), translucent);
}

void TestAlpha::translucentKeepsAlpha_data()
{
    QTest::addColumn<Effect>("library");
    QTest::addColumn<Effect>("plain");
    QTest::addColumn<QImage>("source");
    const QList<QImage> pictures = {translucentPicture(37, 29, 1), testimages::randomAlphaImage(23, 17, 2),
                                    translucentPicture(70, 9, 3)};
    const QList<QImage::Format> formats = {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                           QImage::Format_RGBA64};
    for (const EffectCase &effect : tenEffects())
        for (int p = 0; p < pictures.size(); ++p)
            for (QImage::Format format : formats)
                QTest::addRow("%s, picture %d, format %d", effect.name, p, int(format))
                    << effect.library << effect.plain << pictures[p].convertToFormat(format);
}

void TestAlpha::translucentKeepsAlpha()
{
    QFETCH(Effect, library);
    QFETCH(Effect, plain);
    QFETCH(QImage, source);
    const QImage expected = plain(source);
    QCOMPARE(expected.format(), QImage::Format_ARGB32);
    QVERIFY(anyAlphaBelow(expected, 255));
    const QString difference = testruns::firstDifferenceUnderEveryRun([&] { return library(source); }, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestAlpha::opaqueAsBefore_data()
{
    QTest::addColumn<Effect>("library");
    QTest::addColumn<Effect>("plain");
    QTest::addColumn<QImage>("source");
    QTest::addColumn<quint64>("before");
    // The fingerprints of the results these pictures gave before any alpha form
    // existed: an RGB32 picture, and an ARGB32 one all of whose pixels are opaque.
    const quint64 rgb32[10] = {0xde7c40b024877bd9, 0x99daf7d488385162, 0x0df694156ef9975d, 0x7ad649c65beb80c1,
                               0xdcbda4c3e0a2208d, 0x3679ec33943c29bd, 0xa2a0b962c0173111, 0x2600df42fc91187d,
                               0x6ded072067634d19, 0xceeb580d5f3c8ebd};
    const quint64 argb32[10] = {0x46973017d86f24d1, 0x28fe58ad674e64fa, 0xbbabc3ce22dded1d, 0xf15d93ca4d117465,
                                0x9be191b95d573791, 0x1599dc62c7451886, 0x397968ab6718f805, 0x3a894eefec5d807d,
                                0x5f1d5b1c0c28a68d, 0x494e8a41b2fb0099};
    const QImage first = opaquePhoto(64, 48, 19);
    const QImage second = opaquePhoto(64, 48, 20).convertToFormat(QImage::Format_ARGB32);
    const QList<EffectCase> effects = tenEffects();
    for (int e = 0; e < effects.size(); ++e) {
        QTest::addRow("%s RGB32", effects[e].name) << effects[e].library << effects[e].plain << first << rgb32[e];
        QTest::addRow("%s ARGB32 opaque", effects[e].name)
            << effects[e].library << effects[e].plain << second << argb32[e];
    }
}

void TestAlpha::opaqueAsBefore()
{
    QFETCH(Effect, library);
    QFETCH(Effect, plain);
    QFETCH(QImage, source);
    QFETCH(quint64, before);
    QVERIFY(!effects::isTranslucent(source));
    for (const testruns::RunConfig &config : testruns::runConfigs) {
        testruns::use(config);
        QCOMPARE(fingerprint(library(source)), before);
    }
    QCOMPARE(fingerprint(plain(source)), before);
}

void TestAlpha::hiddenColourTakesNoPart_data()
{
    QTest::addColumn<Effect>("library");
    QTest::addColumn<Effect>("plain");
    for (const EffectCase &effect : tenEffects())
        QTest::newRow(effect.name) << effect.library << effect.plain;
}

void TestAlpha::hiddenColourTakesNoPart()
{
    // The same picture twice, its fully transparent pixels hiding green in one and
    // noise in the other: what shows of the results is the same.
    QFETCH(Effect, library);
    QFETCH(Effect, plain);
    const QImage green = translucentPicture(41, 31, 7);
    QImage noise = green.copy();
    QRandomGenerator random(8);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            if (qAlpha(noise.pixel(x, y)) == 0)
                noise.setPixel(x, y, random.generate() & 0x00ffffffu);
    const QString difference = firstVisibleDifference(library(green), library(noise));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QString plainDifference = firstVisibleDifference(plain(green), plain(noise));
    QVERIFY2(plainDifference.isEmpty(), qPrintable(plainDifference));
}

void TestAlpha::noDarkFringe_data()
{
    QTest::addColumn<Effect>("library");
    QTest::addColumn<bool>("softEdge"); // whether the edge must come out translucent
    for (const EffectCase &effect : tenEffects()) {
        const QByteArray name = effect.name;
        // Gray world and the stretches change the colour itself and mix no pixels.
        if (name == "gray world" || name == "linear" || name == "channel")
            continue;
        // The median, the sharpening (which keeps the original's alpha) and a zoom
        // by 1.5 keep a hard edge.
        QTest::newRow(effect.name) << effect.library
                                   << (name == "resample" || name == "rotation" || name == "gauss");
    }
    QTest::newRow("gauss sigma 5") << Effect([](const QImage &i) { return effects::gaussBlur(i, 5.0); }) << true;
    QTest::newRow("resample 37") << Effect([](const QImage &i) { return effects::resample(i, 37); }) << false;
}

void TestAlpha::noDarkFringe()
{
    // A red square on a fully transparent background (hiding black): every pixel
    // that shows anything is pure red, however translucent.
    QFETCH(Effect, library);
    QFETCH(bool, softEdge);
    QImage source(40, 40, QImage::Format_ARGB32);
    source.fill(qRgba(0, 0, 0, 0));
    for (int y = 12; y < 28; ++y)
        for (int x = 12; x < 28; ++x)
            source.setPixel(x, y, qRgba(255, 0, 0, 255));
    const QImage result = library(source);
    QCOMPARE(result.format(), QImage::Format_ARGB32);
    bool translucentEdge = false;
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = result.pixel(x, y);
            if (qAlpha(p) == 0) {
                QCOMPARE(p, 0u);
                continue;
            }
            if ((p & 0x00ffffffu) != 0x00ff0000u)
                QFAIL(qPrintable(QString("pixel (%1, %2) is %3").arg(x).arg(y).arg(p, 8, 16, QLatin1Char('0'))));
            translucentEdge = translucentEdge || qAlpha(p) < 255;
        }
    }
    if (softEdge)
        QVERIFY(translucentEdge);
}

void TestAlpha::uncoveredCanvasIsTransparent_data()
{
    QTest::addColumn<Effect>("library");
    QTest::addColumn<QPoint>("uncovered");
    QTest::newRow("zoom out") << Effect([](const QImage &i) { return effects::zoomAboutCentre(i, 50, 100); })
                              << QPoint(0, 0);
    QTest::newRow("rotation") << Effect([](const QImage &i) { return effects::rotateAboutCentre(i, 45, 0); })
                              << QPoint(0, 0);
    QTest::newRow("waves") << Effect([](const QImage &i) { return effects::waves(i, 4, 10); }) << QPoint(26, 26);
}

void TestAlpha::uncoveredCanvasIsTransparent()
{
    QFETCH(Effect, library);
    QFETCH(QPoint, uncovered);
    // Nearly opaque throughout: one pixel of alpha 254 makes it a picture with
    // transparency, so the canvas the effect uncovers is transparent, not black.
    QImage source = testimages::photoLikeImage(31, 31, 4).convertToFormat(QImage::Format_ARGB32);
    source.setPixel(15, 15, qRgba(9, 9, 9, 254));
    const QImage result = library(source);
    QCOMPARE(result.format(), QImage::Format_ARGB32);
    QCOMPARE(result.pixel(uncovered), 0u);
    QCOMPARE(qAlpha(result.pixel(14, 14)), 255);
    // Opaque, the same effect paints the canvas black, as it always has.
    const QImage opaque = library(testimages::photoLikeImage(31, 31, 4));
    QCOMPARE(opaque.format(), QImage::Format_RGB32);
    QCOMPARE(opaque.pixel(uncovered), qRgb(0, 0, 0));
}

void TestAlpha::medianKeepsTheShape()
{
    // An opaque square with a pinhole, on a transparent background with a speck:
    // the median closes the hole and removes the speck, and copies whole words.
    QImage source(20, 20, QImage::Format_ARGB32);
    source.fill(qRgba(0, 0, 0, 0));
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            source.setPixel(x, y, qRgba(200, 40, 10, 255));
    source.setPixel(9, 9, qRgba(0, 0, 0, 0));
    source.setPixel(2, 16, qRgba(255, 255, 255, 255));
    source.setPixel(10, 2, qRgba(255, 255, 255, 128));
    const QImage result = effects::median(source, 3);
    QCOMPARE(result.format(), QImage::Format_ARGB32);
    QCOMPARE(result.pixel(9, 9), qRgba(200, 40, 10, 255));
    QCOMPARE(result.pixel(2, 16), 0u);
    QCOMPARE(result.pixel(10, 2), 0u);
    QCOMPARE(result.pixel(10, 10), qRgba(200, 40, 10, 255));
    COMPARE_IMAGES(result, reference::median(source, 3));
}

void TestAlpha::windowAdaptersKeepAlpha()
{
    // The window's two passes of the blur and its stretch, each into a target it
    // hands in (RGB32 to begin with, or the source itself).
    const QImage source = translucentPicture(33, 21, 5);
    const QVector<double> window = effects::gaussWindow(1.5);
    const int n = effects::gaussHalfWidth(1.5);
    QImage target(source.size(), QImage::Format_RGB32);
    effects::wash(source, target, source.height(), source.width(), n, window.data(), true);
    QImage working = target;
    effects::wash(working, working, working.width(), working.height(), n, window.constData(), false);
    QCOMPARE(working.format(), QImage::Format_ARGB32);
    COMPARE_IMAGES(working, reference::gaussBlur(source, 1.5));

    QImage stretched = source;
    for (int channel = effects::StretchBlue; channel <= effects::StretchRed; ++channel)
        effects::extension(stretched, stretched, channel);
    QCOMPARE(stretched.format(), QImage::Format_ARGB32);
    COMPARE_IMAGES(stretched, effects::channelStretch(source));
}

QTEST_GUILESS_MAIN(TestAlpha)

#include "tst_alpha.moc"
