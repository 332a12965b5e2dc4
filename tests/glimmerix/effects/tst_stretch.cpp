/*
 * Tests the contrast stretches. linearStretch maps every channel through the range of pixel
 * brightness, channelStretch stretches each channel through its own range, and extension writes
 * the stretch chosen by a channel index into a target image. Ramps and small images worked by hand
 * fix the mapping trunc((v - min) * (255.0 / range)), with values at or below the minimum going to
 * 0. They also cover the tops that double precision leaves at 254, uniform images and the infinite
 * factor of a one-value range. Other tests cover null images, unknown indices, a target that is or
 * shares the source, and agreement with reference::extension under every run.
 */
#include "reference.h"
#include "runconfigs.h"
#include "stretch.h"
#include "testimages.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cmath>

namespace {

// One row of gray pixels first, first + 1, ..., last.
QImage rampImage(int first, int last)
{
    // Width is last - first + 1, so pixel x holds gray first + x; callers need first <= last, both
    // within 0..255.
    QImage image(last - first + 1, 1, QImage::Format_RGB32);
    for (int v = first; v <= last; ++v)
        image.setPixel(v - first, 0, qRgb(v, v, v));
    return image;
}

QImage stretchedBy(const QImage &source, bool channel)
{
    // true picks channelStretch and false picks linearStretch, so the same data rows can drive
    // both.
    return channel ? effects::channelStretch(source) : effects::linearStretch(source);
}

} // namespace

class TestStretch : public QObject
{
    Q_OBJECT

private slots:
    void grayRamp_data();
    void grayRamp();
    void rangesWhoseMaxComesOut254();
    void lowerThanIntegerQuotient();
    void pureBlueAtTheDarkestBrightness();
    void halfwayBrightnessIsTheDarkest();
    void uniformImage_data();
    void uniformImage();
    void channelWithEmptyBlue();
    void fullRangeIsUnchanged_data();
    void fullRangeIsUnchanged();
    void emptyImage();
    void unknownChannelsCopies_data();
    void unknownChannelsCopies();
    void targetMayBeTheSource();
    void matchesReference_data();
    void matchesReference();
    void sameUnderEveryThreadCount_data();
    void sameUnderEveryThreadCount();
    void cleanup();
};

void TestStretch::cleanup()
{
    testruns::restoreDefaults();
}

void TestStretch::grayRamp_data()
{
    QTest::addColumn<bool>("channel");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // On gray pixels brightness and every channel share one range, so both stretches are expected
    // to give the same values. For 0..51 the factor is exactly 5, and channel 0..1 maps 1 straight
    // to 255.
    QTest::newRow("linear 50..150") << false << 50 << 150;
    QTest::newRow("channel 50..150") << true << 50 << 150;
    QTest::newRow("linear 0..51") << false << 0 << 51;
    QTest::newRow("channel 0..51") << true << 0 << 51;
    QTest::newRow("linear 3..255") << false << 3 << 255;
    QTest::newRow("channel 0..1") << true << 0 << 1;
}

void TestStretch::grayRamp()
{
    QFETCH(bool, channel);
    QFETCH(int, first);
    QFETCH(int, last);
    // The ramp's own range: gray v maps to trunc((v - first) * (255.0 / range)),
    // in double precision, whose top can come out at 254 (for a range of 100:
    // 100 * 2.55 is a little below 255).
    const QImage result = stretchedBy(rampImage(first, last), channel);
    const double factor = 255 / double(last - first);
    for (int v = first; v <= last; ++v) {
        const int expected = int(std::trunc((v - first) * factor));
        QCOMPARE(result.pixel(v - first, 0), qRgb(expected, expected, expected));
    }
}

void TestStretch::rangesWhoseMaxComesOut254()
{
    // The top of a range maps to range * (255.0 / range), which double precision
    // rounds to a little below 255 for some ranges: their top comes out 254.
    QSet<int> below;
    // below collects, by the same double arithmetic as the stretch, every range whose top falls
    // short of 255.
    for (int range = 1; range <= 255; ++range)
        if (range * (255 / double(range)) < 255)
            below.insert(range);
    QVERIFY(below.contains(100)); // 100 * 2.55
    QVERIFY(!below.contains(255));
    QSet<int> found;
    for (int range = 1; range <= 255; ++range) {
        // low = (range * 7) % (256 - range) is at most 255 - range, so low + range stays within
        // 0..255; for range 100, low is 700 % 156 = 76 and the top is 176.
        const int low = (range * 7) % (256 - range);
        QImage image(2, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(low, low, low));
        image.setPixel(1, 0, qRgb(low + range, low + range, low + range));
        for (int channels = 0; channels <= 3; ++channels) {
            QImage target(image.size(), QImage::Format_RGB32);
            effects::extension(image, target, channels);
            const QRgb top = target.pixel(1, 0);
            // On the gray pair, red is read for indices 0 and 3, blue for 1 and green for 2.
            const int value = channels == 0 ? qRed(top) : channels == 1 ? qBlue(top)
                                                    : channels == 2 ? qGreen(top) : qRed(top);
            QVERIFY(value == 254 || value == 255);
            // found is filled from index 0 only; the next line then requires indices 1 to 3 to top
            // out at 254 for exactly the same ranges.
            if (value == 254 && channels == 0)
                found.insert(range);
            QCOMPARE(value == 254, found.contains(range));
        }
    }
    // The 254 tops seen in the images are exactly the ranges predicted by the double arithmetic,
    // no more and no fewer.
    QCOMPARE(found, below);
}

void TestStretch::lowerThanIntegerQuotient()
{
    // Over all ranges and values, the double-precision mapping is 75 times one lower
    // than the exact quotient (v - min) * 255 / range, and never further off.
    int lower = 0;
    for (int range = 1; range <= 255; ++range) {
        const QImage result = effects::linearStretch(rampImage(0, range));
        for (int v = 0; v <= range; ++v) {
            // v * 255 / range is integer division, the truncated exact quotient; the double path
            // may fall one short of it but never more.
            const int difference = v * 255 / range - qRed(result.pixel(v, 0));
            QVERIFY(difference == 0 || difference == 1);
            lower += difference;
        }
    }
    QCOMPARE(lower, 75);
}

void TestStretch::pureBlueAtTheDarkestBrightness()
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0, 255)); // brightness 18, the darkest
    image.setPixel(1, 0, qRgb(255, 255, 255));
    image.setPixel(2, 0, qRgb(100, 100, 100));
    // White gives the top brightness 255 and pure blue the bottom 18, so the range is 237. Blue
    // 255 maps to 255, red and green 0 stay 0, and gray 100 maps to int(82 * 255 / 237) =
    // int(88.2) = 88.
    const QImage result = effects::linearStretch(image);
    QCOMPARE(result.pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(result.pixel(1, 0), qRgb(255, 255, 255));
    const int mid = int((100 - 18) * (255 / double(255 - 18)));
    QCOMPARE(result.pixel(2, 0), qRgb(mid, mid, mid));
}

void TestStretch::halfwayBrightnessIsTheDarkest()
{
    // qRgb(0, 73, 198) has brightness 66.5, rounded up to 67: the lowest bin. In a
    // row wide enough for every vector width, at every lane, so that the rounding
    // of each brightness kernel decides the stretch.
    const QRgb halfway = qRgb(0, 73, 198);
    QImage image(40, 2, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x) {
        image.setPixel(x, 0, x % 3 == 0 ? halfway : qRgb(255, 255, 255));
        image.setPixel(x, 1, x % 5 == 0 ? halfway : qRgb(100, 100, 100));
    }
    // With min 67 the factor is 255 / 188: gray 100 maps to int(33 * 1.356) = 44 and the halfway
    // colour to (0, 8, 177). A brightness rounded down to 66 would change these, for instance gray
    // 100 would give 45.
    const int min = 67;
    const double factor = 255 / double(255 - min);
    const auto mapped = [&](int v) { return v <= min ? 0 : int((v - min) * factor); };
    QImage expected(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            expected.setPixel(x, y, qRgb(mapped(qRed(p)), mapped(qGreen(p)), mapped(qBlue(p))));
        }
    // Every run must match this hand-built image, not only the reference.
    QCOMPARE(testruns::firstDifferenceUnderEveryRun([&] { return effects::linearStretch(image); }, expected),
             QString());
}

void TestStretch::uniformImage_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QRgb>("linear");
    QTest::addColumn<QRgb>("channel");
    // A uniform image has one occupied bin, so the range is 0 and the factor 255 / 0.0 is
    // infinite: values at or below the minimum give 0 and anything above it 255. Under the channel
    // stretch each channel equals its own minimum, so every row ends black.
    QTest::newRow("gray") << qRgb(77, 77, 77) << qRgb(0, 0, 0) << qRgb(0, 0, 0);
    QTest::newRow("white") << qRgb(255, 255, 255) << qRgb(0, 0, 0) << qRgb(0, 0, 0);
    QTest::newRow("black") << qRgb(0, 0, 0) << qRgb(0, 0, 0) << qRgb(0, 0, 0);
    // Brightness 146: red above it becomes 255, green below it 0.
    QTest::newRow("orange") << qRgb(255, 128, 0) << qRgb(255, 0, 0) << qRgb(0, 0, 0);
}

void TestStretch::uniformImage()
{
    QFETCH(QRgb, colour);
    QFETCH(QRgb, linear);
    QFETCH(QRgb, channel);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QImage expected(image.size(), QImage::Format_RGB32);
    expected.fill(linear);
    COMPARE_IMAGES(effects::linearStretch(image), expected);
    expected.fill(channel);
    COMPARE_IMAGES(effects::channelStretch(image), expected);
}

void TestStretch::channelWithEmptyBlue()
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(20, 0, 0));
    image.setPixel(1, 0, qRgb(71, 255, 0));
    image.setPixel(2, 0, qRgb(30, 100, 0));
    // Red spans 20..71, a range of 51 and a factor of exactly 5, so 30 becomes 50 and 71 becomes
    // 255. Green already spans 0..255 and is kept. Blue is 0 everywhere, at its own minimum, and
    // stays 0.
    const QImage result = effects::channelStretch(image);
    QCOMPARE(result.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(result.pixel(1, 0), qRgb(255, 255, 0));
    QCOMPARE(result.pixel(2, 0), qRgb(50, 100, 0));
}

void TestStretch::fullRangeIsUnchanged_data()
{
    QTest::addColumn<bool>("channel");
    QTest::newRow("linear") << false;
    QTest::newRow("channel") << true;
}

void TestStretch::fullRangeIsUnchanged()
{
    QFETCH(bool, channel);
    QImage image = testimages::randomImage(9, 7, 31);
    // A black and a white pixel force the minimum 0 and the maximum 255 for brightness and for
    // every channel, so the factor is 1 and no value moves.
    image.setPixel(2, 3, qRgb(0, 0, 0));
    image.setPixel(6, 1, qRgb(255, 255, 255));
    COMPARE_IMAGES(stretchedBy(image, channel), image);
}

void TestStretch::emptyImage()
{
    QVERIFY(effects::linearStretch(QImage()).isNull());
    QVERIFY(effects::channelStretch(QImage()).isNull());
    QImage target;
    // A null source leaves a null target null.
    effects::extension(QImage(), target, 0);
    QVERIFY(target.isNull());
}

void TestStretch::unknownChannelsCopies_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("-1") << -1;
    QTest::newRow("4") << 4;
    QTest::newRow("1000") << 1000;
}

void TestStretch::unknownChannelsCopies()
{
    QFETCH(int, channels);
    const QImage source = testimages::randomAlphaImage(5, 6, 3);
    // The target starts as RGB32 but is replaced by an unchanged copy of the source, so its own
    // format is not kept and it ends as ARGB32.
    QImage target(source.size(), QImage::Format_RGB32);
    effects::extension(source, target, channels);
    QCOMPARE(target.format(), QImage::Format_ARGB32);
    COMPARE_IMAGES(target, testimages::unchangedResult(source));
}

void TestStretch::targetMayBeTheSource()
{
    const QImage source = testimages::photoLikeImage(12, 9, 4);
    for (int channels = 0; channels <= 3; ++channels) {
        // same is passed as both source and target.
        QImage same = source.copy();
        effects::extension(same, same, channels);
        QImage target(source.size(), QImage::Format_RGB32);
        QImage shared = source; // target shares the source's pixels
        target = shared;
        // Writing the result must detach target, so shared keeps the source's pixels; both
        // in-place forms must still match the reference.
        effects::extension(shared, target, channels);
        COMPARE_IMAGES(shared, source);
        const QImage expected = reference::extension(source, channels);
        COMPARE_IMAGES(same, expected);
        COMPARE_IMAGES(target, expected);
    }
}

void TestStretch::matchesReference_data()
{
    QTest::addColumn<QImage>("source");
    testimages::addImagesInEveryFormat({{1, 1}, {1, 9}, {9, 1}, {6, 4}, {17, 13}}, 90);
}

void TestStretch::matchesReference()
{
    QFETCH(QImage, source);
    // Indices 0 to 3 each match the reference; linearStretch matches index 0, and channelStretch
    // matches indices 1, 2 and 3 applied one after another.
    for (int channels = 0; channels <= 3; ++channels) {
        QImage target(source.size(), QImage::Format_RGB32);
        effects::extension(source, target, channels);
        COMPARE_IMAGES(target, reference::extension(source, channels));
    }
    COMPARE_IMAGES(effects::linearStretch(source), reference::extension(source, 0));
    const QImage chained = reference::extension(
        reference::extension(reference::extension(source, 1), 2), 3);
    COMPARE_IMAGES(effects::channelStretch(source), chained);
}

void TestStretch::sameUnderEveryThreadCount_data()
{
    // Sizes across the bands and the vector runs of the brightness; ranges that
    // stretch a little, a lot (one occupied bin: the infinite factor) and not at all.
    QTest::addColumn<QImage>("source");
    const QList<QSize> sizes = {{1, 1}, {1, 50}, {50, 1}, {7, 3}, {45, 38}, {300, 70}};
    const QList<QImage::Format> formats = {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                           QImage::Format_RGB888, QImage::Format_Grayscale8,
                                           QImage::Format_RGBX64};
    const QList<QPair<int, int>> ranges = {{0, 255}, {40, 90}, {100, 101}, {77, 77}};
    // The seed grows with every image, so each image gets a seed of its own.
    quint32 seed = 1100;
    for (const QSize s : sizes) {
        for (QImage::Format format : formats) {
            QTest::addRow("%dx%d format %d photo", s.width(), s.height(), int(format))
                << testimages::photoLikeImage(s.width(), s.height(), ++seed).convertToFormat(format);
            for (const auto &range : ranges)
                QTest::addRow("%dx%d format %d range %d..%d", s.width(), s.height(), int(format),
                              range.first, range.second)
                    << testimages::rangedImage(s.width(), s.height(), range.first, range.second, ++seed)
                           .convertToFormat(format);
        }
    }
}

void TestStretch::sameUnderEveryThreadCount()
{
    QFETCH(QImage, source);
    // Index 4 is included: reference::extension gives its expected image and the extension form
    // must match it, while the plain stretch call is made only for 0 to 3.
    QImage expected[5];
    for (int channels = 0; channels <= 4; ++channels)
        expected[channels] = reference::extension(source, channels);
    // chained starts from expected[1], the index-1 stretch, then applies 2 and 3, the order that
    // channelStretch is compared against.
    const QImage chained = reference::extension(reference::extension(expected[1], 2), 3);
    for (int channels = 0; channels <= 4; ++channels) {
        const auto viaSlot = [&] {
            // The target starts null, so extension must also create the target image itself.
            QImage target;
            effects::extension(source, target, channels);
            return target;
        };
        QCOMPARE(testruns::firstDifferenceUnderEveryRun(viaSlot, expected[channels]), QString());
        if (channels <= 3) {
            const auto plain = [&] { return effects::stretch(source, effects::StretchChannel(channels)); };
            QCOMPARE(testruns::firstDifferenceUnderEveryRun(plain, expected[channels]), QString());
        }
    }
    QCOMPARE(testruns::firstDifferenceUnderEveryRun([&] { return effects::channelStretch(source); }, chained),
             QString());
}

// No application object is needed; the moc output is included for the Q_OBJECT class declared in
// this file.
QTEST_APPLESS_MAIN(TestStretch)
#include "tst_stretch.moc"
