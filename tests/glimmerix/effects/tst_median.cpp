/*
 * Tests the median filter on fixed cases and checks it against the reference filter. Seeded
 * helpers build the images: random colours of one brightness, images drawn from small palettes
 * where several colours share a brightness, and a larger palette of that kind. Every window is
 * then settled by how equal brightnesses are ordered. The slots check window-size lowering, the
 * border strip, tie choice, cases the output must leave unchanged, and agreement with the
 * reference under each thread count and instruction set. Slots that change the thread count or
 * SIMD level depend on cleanup restoring the defaults.
 */
#include "brightness.h"
#include "median.h"
#include "parallel.h"
#include "reference.h"
#include "runconfigs.h"
#include "simd.h"
#include "testimages.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Random colours that all have the given brightness.
QImage equalBrightnessImage(int width, int height, int level, quint32 seed)
{
    // The generator is seeded from the caller's value, so a data row builds the same image on
    // every run.
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb p;
            // Draws opaque random colours until one has the wanted brightness. The level must be
            // one that some 24-bit colour reaches, or this loop never ends.
            do
                p = 0xff000000u | (random.generate() & 0xffffffu);
            while (effects::brightness(p) != level);
            image.setPixel(x, y, p);
        }
    }
    return image;
}

// Colours whose brightnesses collide: five of brightness 5, three of 2, two of 9.
const QRgb brightness5[] = {qRgb(5, 5, 5), qRgb(0, 7, 0), qRgb(24, 0, 0), qRgb(0, 6, 10), qRgb(1, 5, 14)};
// The row comment above gives these brightnesses, and collidingColoursShareTheirBrightness checks
// them.
const QRgb brightness2[] = {qRgb(2, 2, 2), qRgb(0, 3, 0), qRgb(9, 0, 0)};
const QRgb brightness9[] = {qRgb(9, 9, 9), qRgb(42, 0, 2)};

// Colours whose brightness value is exactly halfway (31.5 and 66.5, rounded up)
// between two grays.
const QRgb halfway[] = {qRgb(0, 40, 40), qRgb(0, 73, 198)};
// Each halfway colour sits next to the two grays it falls between, so rounding its brightness the
// wrong way would change which colour a window picks.
const QList<QRgb> halfwayPalette = {halfway[0], qRgb(32, 32, 32), qRgb(31, 31, 31),
                                    halfway[1], qRgb(67, 67, 67), qRgb(66, 66, 66)};

// Palettes of 2..6 colours, several of them of one brightness, so that most
// windows are decided by ties.
QList<QRgb> tiePalette(int colours)
{
    // Entry i holds i + 2 colours. Only 2..6 are valid: any other count indexes outside this list.
    const QList<QList<QRgb>> palettes = {
        {brightness5[0], brightness5[1]},
        {brightness5[0], brightness5[1], brightness2[0]},
        {brightness5[0], brightness5[1], brightness5[2], brightness2[0]},
        {brightness5[0], brightness5[1], brightness5[2], brightness2[0], brightness2[1]},
        {brightness5[0], brightness5[1], brightness5[2], brightness5[3], brightness2[0], brightness9[1]},
    };
    // For example, tiePalette(4) returns palettes[2]: three colours of brightness 5 and one of
    // brightness 2.
    return palettes[colours - 2];
}

QImage paletteImage(int width, int height, const QList<QRgb> &palette, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, palette[random.bounded(int(palette.size()))]);
    return image;
}

// Colours from a larger palette in which several colours share a brightness.
QImage tieRichImage(int width, int height, quint32 seed)
{
    // Four colours of brightness 5, two of 9, one of 2, and white.
    const QList<QRgb> palette = {brightness5[0], brightness5[1], brightness5[2], brightness5[3],
                                 brightness9[0], brightness9[1], brightness2[0], qRgb(255, 255, 255)};
    return paletteImage(width, height, palette, seed);
}

// The window sizes, including the even ones that are lowered.
const int allSizes[] = {3, 4, 5, 6, 7, 8, 9};

} // namespace

// Qt Test slots: each _data slot fills the rows for the slot of the same name, and cleanup runs
// after each test function.
class TestMedian : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void windowSize_data();
    void windowSize();
    void collidingColoursShareTheirBrightness();
    void tieTakesThePixelBelowTheCentre_data();
    void tieTakesThePixelBelowTheCentre();
    void equalBrightnessComesBackUnchanged_data();
    void equalBrightnessComesBackUnchanged();
    void whiteDotIsRemoved();
    void borderStripKeepsUnfilteredWords_data();
    void borderStripKeepsUnfilteredWords();
    void imageSmallerThanWindowIsUnchanged_data();
    void imageSmallerThanWindowIsUnchanged();
    void evenSizesAreLowered_data();
    void evenSizesAreLowered();
    void outputIsTheMedianColourOfItsWindow_data();
    void outputIsTheMedianColourOfItsWindow();
    void matchesReference_data();
    void matchesReference();
    void matchesReferenceUnderEveryThreadCount_data();
    void matchesReferenceUnderEveryThreadCount();
};

void TestMedian::cleanup()
{
    // Undoes the setThreadCount and limitLevel calls made by earlier slots, so the next test
    // starts from the defaults.
    testruns::restoreDefaults();
}

void TestMedian::windowSize_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    // Even sizes drop to the next lower odd size, and anything below 3 becomes 1, which means no
    // filtering. So 10 gives 9 and -4 gives 1.
    const int pairs[][2] = {{-4, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5},
                            {6, 5},  {7, 7}, {8, 7}, {9, 9}, {10, 9}, {11, 11}};
    for (const auto &pair : pairs)
        QTest::addRow("%d", pair[0]) << pair[0] << pair[1];
}

void TestMedian::windowSize()
{
    QFETCH(int, requested);
    QFETCH(int, expected);
    QCOMPARE(effects::medianWindowSize(requested), expected);
}

void TestMedian::collidingColoursShareTheirBrightness()
{
    // The tie images below are only tie-rich if these collisions hold.
    for (const QRgb c : brightness5)
        QCOMPARE(effects::brightness(c), 5);
    for (const QRgb c : brightness2)
        QCOMPARE(effects::brightness(c), 2);
    for (const QRgb c : brightness9)
        QCOMPARE(effects::brightness(c), 9);
    // The two halfway colours round to 32 and 67, the brightness of the brighter gray next to each
    // of them.
    QCOMPARE(effects::brightness(halfway[0]), 32);
    QCOMPARE(effects::brightness(halfway[1]), 67);
}

void TestMedian::tieTakesThePixelBelowTheCentre_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("level");
    // The window at several columns, so that it falls into different lanes of
    // the vectors, first, last and past the first full vector.
    for (const int left : {0, 14, 15, 30, 31, 32, 45}) {
        // Each column runs once capped at AVX-512 and once at the baseline level, so both code
        // paths must make the same tie choice.
        QTest::addRow("left %d", left) << left << 1 << int(effects::simd::Level::Avx512);
        QTest::addRow("left %d, baseline", left) << left << 1 << int(effects::simd::Level::Baseline);
    }
    QTest::addRow("left 31, 4 threads") << 31 << 4 << int(effects::simd::Level::Avx512);
}

void TestMedian::tieTakesThePixelBelowTheCentre()
{
    QFETCH(int, left);
    QFETCH(int, threads);
    QFETCH(int, level);
    effects::setThreadCount(threads);
    // Both settings are global to the effects code. cleanup restores them.
    effects::simd::limitLevel(effects::simd::Level(level));
    // Brightness 7 5 1 / 3 9 5 / 5 5 2; the four 5s have four different colours.
    const QRgb colours[3][3] = {
        {qRgb(7, 7, 7), brightness5[0], qRgb(1, 1, 1)},
        {qRgb(3, 3, 3), qRgb(9, 9, 9), brightness5[1]},
        {brightness5[2], brightness5[3], qRgb(2, 2, 2)},
    };
    // Sorted, these are 1 2 3 5 5 5 5 7 9. The median index 4 lands inside the four 5s, so only
    // the tie rule picks the output colour.
    const int levels[3][3] = {{7, 5, 1}, {3, 9, 5}, {5, 5, 2}};
    // The window's top-left corner is at (left, 1), so its centre (left + 1, 2) is an interior
    // pixel for a size-3 window. The image is left + 6 columns wide.
    QImage image(left + 6, 5, QImage::Format_RGB32);
    image.fill(qRgb(200, 200, 200));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            QCOMPARE(effects::brightness(colours[y][x]), levels[y][x]);
            image.setPixel(left + x, 1 + y, colours[y][x]);
        }
    }
    // Both implementations must return the bottom-middle colour of the window for its centre
    // pixel.
    QCOMPARE(effects::median(image, 3).pixel(left + 1, 2), colours[2][1]);
    QCOMPARE(reference::median(image, 3).pixel(left + 1, 2), colours[2][1]);
}

void TestMedian::equalBrightnessComesBackUnchanged_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("level");
    QTest::newRow("3") << 3 << 100;
    QTest::newRow("5") << 5 << 40;
    QTest::newRow("9") << 9 << 200;
}

void TestMedian::equalBrightnessComesBackUnchanged()
{
    QFETCH(int, size);
    QFETCH(int, level);
    // The window size doubles as the seed. Every window is a complete tie, and the test requires
    // each pixel to come back as it was.
    const QImage image = equalBrightnessImage(40, 10, level, quint32(size));
    COMPARE_IMAGES(effects::median(image, size), image);
}

void TestMedian::whiteDotIsRemoved()
{
    QImage image(7, 7, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    // The copy is taken before the dot is set, so the expected image is plain gray. Every 3x3
    // window over the dot has eight grays and one white, so the median is gray.
    QImage expected = image.copy();
    image.setPixel(3, 3, qRgb(255, 255, 255));
    COMPARE_IMAGES(effects::median(image, 3), expected);
}

void TestMedian::borderStripKeepsUnfilteredWords_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<int>("size");
    // Alpha, premultiplied, 64-bit and indexed sources test how the border is carried into the
    // result format.
    QTest::newRow("ARGB32 3") << testimages::randomAlphaImage(9, 8, 1) << 3;
    QTest::newRow("premultiplied 5")
        << testimages::randomAlphaImage(11, 12, 2).convertToFormat(QImage::Format_ARGB32_Premultiplied)
        << 5;
    QTest::newRow("RGBA64 9")
        << testimages::randomAlphaImage(10, 9, 3).convertToFormat(QImage::Format_RGBA64) << 9;
    QTest::newRow("indexed 7")
        << testimages::photoLikeImage(12, 10, 4).convertToFormat(QImage::Format_Indexed8) << 7;
    // Width 45 spreads the windows over more than one vector.
    QTest::newRow("ARGB32 9, two vectors wide") << testimages::randomAlphaImage(45, 12, 5) << 9;
}

void TestMedian::borderStripKeepsUnfilteredWords()
{
    QFETCH(QImage, source);
    QFETCH(int, size);
    // Width of the strip where no full window fits. Size 9 gives 4 pixels on each side.
    const int ost = (size - 1) / 2;
    const QImage result = effects::median(source, size);
    // The result's format must be the one testimages::resultFormatFor predicts for this source.
    QCOMPARE(result.format(), testimages::resultFormatFor(source));
    const QImage copied = testimages::copiedWords(source);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // Interior pixels are skipped. Only the border strip must match the source words as
            // copied into the result format.
            if (x >= ost && x < source.width() - ost && y >= ost && y < source.height() - ost)
                continue;
            QCOMPARE(result.pixel(x, y), copied.pixel(x, y));
        }
    }
}

void TestMedian::imageSmallerThanWindowIsUnchanged_data()
{
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<int>("size");
    QTest::newRow("narrow") << QSize(4, 10) << 5;
    QTest::newRow("low") << QSize(10, 4) << 5;
    QTest::newRow("8x8 under 9") << QSize(8, 8) << 9;
    QTest::newRow("2x2 under 3") << QSize(2, 2) << 3;
    QTest::newRow("1x1") << QSize(1, 1) << 3;
    // 8 is lowered to 7, and the width 6 is still below it.
    QTest::newRow("6x9 under 8") << QSize(6, 9) << 8;
}

void TestMedian::imageSmallerThanWindowIsUnchanged()
{
    QFETCH(QSize, imageSize);
    QFETCH(int, size);
    const QImage image = testimages::randomAlphaImage(imageSize.width(), imageSize.height(), 9);
    // The expected image is copiedWords rather than the image itself, because the result may be in
    // a different format.
    COMPARE_IMAGES(effects::median(image, size), testimages::copiedWords(image));
}

void TestMedian::evenSizesAreLowered_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("used");
    QTest::newRow("4") << 4 << 3;
    QTest::newRow("6") << 6 << 5;
    QTest::newRow("8") << 8 << 7;
    QTest::newRow("2: no filter") << 2 << 1;
    QTest::newRow("0: no filter") << 0 << 1;
}

void TestMedian::evenSizesAreLowered()
{
    QFETCH(int, requested);
    QFETCH(int, used);
    const QImage image = testimages::randomImage(14, 12, 11);
    // A used size of 1 means no filtering, so the source itself is expected. Otherwise an even
    // request must equal the odd size below it.
    const QImage expected = used == 1 ? image : effects::median(image, used);
    COMPARE_IMAGES(effects::median(image, requested), expected);
}

void TestMedian::outputIsTheMedianColourOfItsWindow_data()
{
    QTest::addColumn<int>("size");
    for (int size : {3, 5, 7, 9})
        QTest::addRow("%d", size) << size;
}

void TestMedian::outputIsTheMedianColourOfItsWindow()
{
    QFETCH(int, size);
    const QImage image = testimages::randomImage(40, 13, quint32(size));
    const QImage result = effects::median(image, size);
    // For odd sizes this equals (size - 1) / 2, the border width used in
    // borderStripKeepsUnfilteredWords.
    const int ost = size / 2;
    // Index of the median in the sorted window. Size 3 gives (9 - 1) / 2 = 4.
    const int middle = (size * size - 1) / 2;
    for (int y = ost; y < image.height() - ost; ++y) {
        for (int x = ost; x < image.width() - ost; ++x) {
            const QRgb out = result.pixel(x, y);
            bool found = false;
            // Counts the window pixels strictly darker and strictly brighter than the output. Ties
            // count toward neither.
            int below = 0, above = 0;
            for (int dy = -ost; dy <= ost; ++dy) {
                for (int dx = -ost; dx <= ost; ++dx) {
                    const QRgb p = image.pixel(x + dx, y + dy);
                    // The output must be one of the window's own colours, not a blend of them.
                    found = found || p == out;
                    below += effects::brightness(p) < effects::brightness(out);
                    above += effects::brightness(p) > effects::brightness(out);
                }
            }
            QVERIFY2(found, qPrintable(QString("(%1, %2) is not from its window").arg(x).arg(y)));
            // A median has at most middle pixels on each side of it. For size 3, at most 4 darker
            // and at most 4 brighter.
            QVERIFY(below <= middle);
            QVERIFY(above <= middle);
        }
    }
}

// Every format the working image can have, on small images of every shape.
void TestMedian::matchesReference_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<int>("size");
    // Shapes one pixel wide or high, and shapes smaller than most windows, also cover the
    // unchanged-image path.
    const QList<QSize> sizes = {{1, 1}, {1, 9}, {9, 1}, {4, 4}, {9, 9}, {10, 10}, {13, 8}};
    quint32 seed = 40;
    for (QImage::Format format : testimages::formatsUnderTest()) {
        for (const QSize s : sizes) {
            // A new seed for each format and shape. The random and tie images of one shape share
            // it.
            ++seed;
            const QImage random = testimages::randomAlphaImage(s.width(), s.height(), seed)
                                      .convertToFormat(format);
            const QImage ties = tieRichImage(s.width(), s.height(), seed).convertToFormat(format);
            for (int size : allSizes) {
                QTest::addRow("format %d %dx%d random size %d", int(format), s.width(), s.height(), size)
                    << random << size;
                QTest::addRow("format %d %dx%d ties size %d", int(format), s.width(), s.height(), size)
                    << ties << size;
            }
        }
    }
    // Sizes beyond the spin box's range take a plainer path.
    for (int size : {11, 12, 13})
        QTest::addRow("21x16 ties size %d", size) << tieRichImage(21, 16, 77) << size;
}

void TestMedian::matchesReference()
{
    QFETCH(QImage, source);
    QFETCH(int, size);
    // COMPARE_IMAGES compares the filter's output with the reference output for the same source
    // and size.
    COMPARE_IMAGES(effects::median(source, size), reference::median(source, size));
}

// Images wider than a vector of windows and taller than a band of rows, under
// every thread count and instruction set.
void TestMedian::matchesReferenceUnderEveryThreadCount_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<int>("size");
    struct Shape
    {
        int width;
        int height;
    };
    const Shape shapes[] = {{70, 37}, {33, 40}, {16, 25}, {100, 12}, {12, 70}};
    quint32 seed = 700;
    // Each shape gets its own seed, shared by its photo-like, random and tie images.
    for (const Shape s : shapes) {
        ++seed;
        const QImage photo = testimages::photoLikeImage(s.width, s.height, seed);
        const QImage random = testimages::randomImage(s.width, s.height, seed);
        const QImage ties = tieRichImage(s.width, s.height, seed);
        for (int size : allSizes) {
            QTest::addRow("%dx%d photo size %d", s.width, s.height, size) << photo << size;
            QTest::addRow("%dx%d random size %d", s.width, s.height, size) << random << size;
            QTest::addRow("%dx%d ties size %d", s.width, s.height, size) << ties << size;
        }
    }
    // Another format through the same paths.
    QTest::newRow("70x37 RGB888 ties size 9")
        << tieRichImage(70, 37, 800).convertToFormat(QImage::Format_RGB888) << 9;

    // Palettes of 2..6 colours with colliding brightnesses: nearly every window is
    // decided by the order in which the sort takes equal brightnesses. And colours
    // that are exactly halfway, next to the grays they must not tie with.
    const QList<QSize> sizes = {{1, 12}, {12, 1}, {5, 5}, {9, 9}, {9, 10}, {12, 7}, {40, 11}, {33, 34}};
    // Restarts from a fixed seed. Each palette image pre-increments it, so no two images share
    // one.
    seed = 900;
    for (int colours = 2; colours <= 6; ++colours) {
        for (const QSize s : sizes) {
            const QImage image = paletteImage(s.width(), s.height(), tiePalette(colours), ++seed);
            for (int size : allSizes)
                QTest::addRow("%d colours %dx%d size %d", colours, s.width(), s.height(), size)
                    << image << size;
        }
    }
    for (const QSize s : {QSize(13, 9), QSize(38, 21)}) {
        const QImage image = paletteImage(s.width(), s.height(), halfwayPalette, ++seed);
        // Only odd sizes are used here.
        for (int size : {3, 5, 9})
            QTest::addRow("halfway %dx%d size %d", s.width(), s.height(), size) << image << size;
    }
}

void TestMedian::matchesReferenceUnderEveryThreadCount()
{
    QFETCH(QImage, source);
    QFETCH(int, size);
    // The reference is computed once, outside the lambda. An empty string means every run
    // configuration matched it.
    const QString difference = testruns::firstDifferenceUnderEveryRun(
        [&] { return effects::median(source, size); }, reference::median(source, size));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Runs without an application object, so these tests need no Qt GUI instance. The moc include is
// required because Q_OBJECT is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestMedian)
#include "tst_median.moc"
