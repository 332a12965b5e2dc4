// What the formats can do: the dialogs' name filters, which writers keep
// transparency (checked against what each writer really keeps), the flattening
// onto white, and a translucent picture saved as a JPEG or BMP file.

#include "alpha.h"
#include "fileformats.h"
#include "jpegquality.h"
#include "picturefile.h"
#include "testimages.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture with every kind of pixel: opaque, translucent and fully transparent
// (hiding a colour).
QImage translucentPicture()
{
    QImage picture(8, 6, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(30 * x, 40 * y, 200, x == 0 ? 0 : 255 - 30 * y));
    return picture;
}

// Composites a straight-alpha pixel onto white, rounding to nearest by adding 127 before the
// integer division by 255. Alpha 0 gives (65025 + 127) / 255 = 255, so white. Alpha 255 gives back
// c. For c = 200 at alpha 128: (25600 + 32385 + 127) / 255 = 227.
QRgb onWhite(QRgb pixel)
{
    const int a = qAlpha(pixel);
    const auto channel = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)));
}

// Takes what follows the last '(', drops the final character (the closing bracket) and splits on
// single spaces, so "JPEG (*.jpg *.jpeg)" gives "*.jpg" and "*.jpeg". A filter without '(' yields
// the whole text minus its last character.
QStringList patternsOf(const QString &filter)
{
    const qsizetype open = filter.lastIndexOf('(');
    return filter.mid(open + 1).chopped(1).split(' ');
}

} // namespace

class TestFileFormats : public QObject
{
    Q_OBJECT

private:
    // Shared by every test function for the files they write. Rows that reuse a name overwrite the
    // same file.
    QTemporaryDir dir;

private slots:
    // The open filters are laid out as the "Images (...)" aggregate first, "All Files (*)" last,
    // and one filter per format between. Each readable format's pattern must be in the aggregate
    // and in exactly one per-format filter. The final size check keeps the aggregate as long as
    // all per-format patterns together.
    void openFiltersListEveryReadableSuffix()
    {
        const QStringList filters = fileformats::openFilters();
        QVERIFY(filters.size() >= 3);
        QVERIFY(filters.first().startsWith("Images ("));
        QCOMPARE(filters.last(), QString("All Files (*)"));
        const QStringList images = patternsOf(filters.first());
        QStringList perFormat;
        for (const QString &filter : filters.mid(1, filters.size() - 2)) {
            // A per-format filter is an upper-case name or digits, one space, then one or more
            // lower-case "*.suffix" patterns in brackets, separated by single spaces.
            QVERIFY2(QRegularExpression(R"(^[A-Z0-9]+ \((\*\.[a-z0-9]+ ?)+\)$)").match(filter).hasMatch(),
                     qPrintable(filter));
            perFormat << patternsOf(filter);
        }
        for (const QByteArray &format : QImageReader::supportedImageFormats()) {
            const QString pattern = "*." + QString::fromLatin1(format);
            QVERIFY2(images.contains(pattern), qPrintable(pattern));
            QCOMPARE(perFormat.count(pattern), 1);
        }
        QCOMPARE(images.size(), perFormat.size());
        QVERIFY(filters.contains("JPEG (*.jpg *.jpeg)"));
        QVERIFY(filters.contains("PNG (*.png)"));
    }

    // Save filters carry no aggregate and no "All Files". Their patterns together number exactly
    // the writable formats, each once. saveFilterFor matches the suffix regardless of case
    // ("b.JPEG"). A .gif name and an empty name both get the PNG filter.
    void saveFiltersOnePerWritableFormat()
    {
        const QStringList filters = fileformats::saveFilters();
        QStringList patterns;
        for (const QString &filter : filters)
            patterns << patternsOf(filter);
        for (const QByteArray &format : QImageWriter::supportedImageFormats())
            QCOMPARE(patterns.count("*." + QString::fromLatin1(format)), 1);
        QCOMPARE(patterns.size(), QImageWriter::supportedImageFormats().size());
        QVERIFY(filters.contains("JPEG (*.jpg *.jpeg)"));
        QVERIFY(filters.contains("TIFF (*.tiff *.tif)"));
        QVERIFY(!filters.contains("All Files (*)"));
        QCOMPARE(fileformats::saveFilterFor("/a/b.JPEG"), QString("JPEG (*.jpg *.jpeg)"));
        QCOMPARE(fileformats::saveFilterFor("/a/b.gif"), QString("PNG (*.png)"));
        QCOMPARE(fileformats::saveFilterFor(QString()), QString("PNG (*.png)"));
    }

    // A filter's first suffix is added only when the name has none. A trailing dot is completed
    // rather than doubled. A dot in a folder or the leading dot of a hidden name is not a suffix.
    // "All Files" adds nothing, and an empty name stays empty.
    void suffixOfTheFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "/t/photo" << "JPEG (*.jpg *.jpeg)" << "/t/photo.jpg";
        QTest::newRow("trailing dot") << "/t/photo." << "PNG (*.png)" << "/t/photo.png";
        QTest::newRow("own suffix kept") << "/t/photo.png" << "JPEG (*.jpg *.jpeg)" << "/t/photo.png";
        QTest::newRow("dotted folder") << "/t.d/photo" << "BMP (*.bmp)" << "/t.d/photo.bmp";
        QTest::newRow("hidden name") << "/t/.photo" << "PNG (*.png)" << "/t/.photo.png";
        QTest::newRow("all files") << "/t/photo" << "All Files (*)" << "/t/photo";
        QTest::newRow("empty") << "" << "PNG (*.png)" << "";
    }
    void suffixOfTheFilter()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(fileformats::withSuffixOfFilter(name, filter), expected);
    }

    // Which writers keep a translucent pixel, found by writing one.
    void transparencyKeptAsTheWriterKeepsIt_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const QByteArray &format : QImageWriter::supportedImageFormats())
            QTest::newRow(format.constData()) << format;
    }
    // Encodes a 4 x 4 picture at alpha 128 into memory with each writer and decodes it. The writer
    // counts as keeping transparency when the alpha comes back within 1 of 128, which allows for
    // rounding. keepsTransparency must then agree, so its answer follows what each writer actually
    // does.
    void transparencyKeptAsTheWriterKeepsIt()
    {
        QFETCH(QByteArray, format);
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(qRgba(200, 100, 50, 128));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(QImageWriter(&buffer, format).write(picture));
        const QImage back = QImage::fromData(bytes, format.constData());
        QVERIFY(!back.isNull());
        const bool kept = qAbs(qAlpha(back.pixel(1, 1)) - 128) <= 1;
        QCOMPARE(fileformats::keepsTransparency(format), kept);
    }

    // The result must be opaque RGB32 of the same size, with every pixel equal to onWhite of the
    // source. Pixel (0, 3) has alpha 0 over the colour (0, 120, 200) and must still come out pure
    // white. Pixel (3, 0) has alpha 255 and keeps (90, 0, 200).
    void flattenedOntoWhite()
    {
        const QImage picture = translucentPicture();
        const QImage flat = fileformats::flattenedOntoWhite(picture);
        QCOMPARE(flat.format(), QImage::Format_RGB32);
        QCOMPARE(flat.size(), picture.size());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                QCOMPARE(flat.pixel(x, y), onWhite(picture.pixel(x, y)));
        QCOMPARE(flat.pixel(0, 3), qRgb(255, 255, 255)); // transparent: white, not its hidden colour
        QCOMPARE(flat.pixel(3, 0), picture.pixel(3, 0)); // opaque: its own colour
        // Premultiplied pixels give the same.
        QCOMPARE(fileformats::flattenedOntoWhite(
                     picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)).pixel(0, 2),
                 qRgb(255, 255, 255));
    }

    // Translucency is decided by the pixels, not by the format. RGB32 and an all-opaque ARGB32
    // both count as not translucent, while a single pixel at alpha 254 is enough to count.
    void translucency_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("translucent");
        QImage opaqueWithAlpha(5, 5, QImage::Format_ARGB32);
        opaqueWithAlpha.fill(qRgba(1, 2, 3, 255));
        QImage oneTransparent = opaqueWithAlpha;
        oneTransparent.setPixel(4, 4, qRgba(1, 2, 3, 254));
        QTest::newRow("rgb32") << testimages::photoLikeImage(5, 5, 1) << false;
        QTest::newRow("argb32 all opaque") << opaqueWithAlpha << false;
        QTest::newRow("argb32 one translucent") << oneTransparent << true;
        QTest::newRow("premultiplied") << translucentPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied) << true;
    }
    void translucency()
    {
        QFETCH(QImage, picture);
        QFETCH(bool, translucent);
        QCOMPARE(effects::isTranslucent(picture), translucent);
    }

    // A translucent picture saved in a format without transparency is flattened
    // onto white and says so; in PNG it keeps its alpha; an opaque picture is
    // written exactly as the writer writes it.
    void savedFlattenedWhereTheFormatKeepsNoTransparency_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("translucent");
        QTest::addColumn<QString>("flattened");
        QTest::newRow("jpeg") << "t.jpg" << true << "JPEG";
        QTest::newRow("bmp") << "t.bmp" << true << "BMP";
        QTest::newRow("ppm") << "t.ppm" << true << "PPM";
        QTest::newRow("png") << "t.png" << true << "";
        QTest::newRow("opaque jpeg") << "o.jpg" << false << "";
        QTest::newRow("opaque bmp") << "o.bmp" << false << "";
    }
    // Each row saves with quality -1 and no metadata, then checks which format, if any, the
    // picture was flattened for. The opaque rows use an ARGB32 picture whose alphas are all 255,
    // so having an alpha channel alone must not cause flattening.
    void savedFlattenedWhereTheFormatKeepsNoTransparency()
    {
        QFETCH(QString, name);
        QFETCH(bool, translucent);
        QFETCH(QString, flattened);
        QImage picture = translucentPicture();
        if (!translucent)
            picture = testimages::photoLikeImage(8, 6, 3).convertToFormat(QImage::Format_ARGB32);
        const QString file = dir.filePath(name);
        QString error;
        pictureio::SaveNotes notes;
        QCOMPARE(pictureio::writePictureFile(file, picture, PhotoMetadata(), -1,
                                             savetarget::FileIdentity(), &error, &notes),
                 pictureio::Outcome::Done);
        QCOMPARE(notes.flattened, flattened);
        QVERIFY(notes.metadata.isEmpty());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        const QImage back = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(back.size(), picture.size());
        // Exactly as the writer writes the picture itself (at the default quality),
        // or, flattened, the picture composited onto white here.
        QImage expected = picture;
        // For a flattened row the reference is rebuilt here with onWhite, independently of the
        // code under test.
        if (!flattened.isEmpty()) {
            expected = QImage(picture.size(), QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    expected.setPixel(x, y, onWhite(picture.pixel(x, y)));
        }
        QByteArray direct;
        QBuffer buffer(&direct);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, fileformats::formatOf(file));
        // writtenQuality with -1 gives the quality writePictureFile uses when none is asked. The
        // byte comparison below therefore holds only if the save adds nothing beyond the writer's
        // own output at that quality.
        writer.setQuality(fileformats::writtenQuality(fileformats::formatOf(file), -1));
        QVERIFY(writer.write(expected));
        QCOMPARE(bytes, direct);
        // A flattened file must read back with no translucent pixel. A translucent PNG must read
        // back equal to the source, alpha included.
        if (!flattened.isEmpty()) {
            QVERIFY(!effects::isTranslucent(back));
        } else if (translucent) {
            QCOMPARE(back, picture);
        }
    }

    // A JPEG or WebP is written at the quality asked, else at the default.
    void qualityWritten_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("expected");
        QTest::newRow("asked 92") << 92 << 92;
        QTest::newRow("asked 30") << 30 << 30;
        // -1 stands for no quality asked, and 101 lies outside 0 to 100. Both fall back to the
        // default.
        QTest::newRow("unknown") << -1 << fileformats::defaultQuality;
        QTest::newRow("out of range") << 101 << fileformats::defaultQuality;
    }
    // The quality read back from the written JPEG must equal the one asked for, or the default
    // when the asked value is unusable.
    void qualityWritten()
    {
        QFETCH(int, quality);
        QFETCH(int, expected);
        const QString file = dir.filePath("quality.jpg");
        QString error;
        pictureio::SaveNotes notes;
        QCOMPARE(pictureio::writePictureFile(file, testimages::photoLikeImage(16, 16, 9), PhotoMetadata(),
                                             quality, savetarget::identityOf(file), &error, &notes),
                 pictureio::Outcome::Done);
        pictureio::PictureFile read;
        QCOMPARE(pictureio::readPictureFile(file, read, &error), pictureio::Outcome::Done);
        QCOMPARE(read.quality, expected);
    }
};

QTEST_MAIN(TestFileFormats)
#include "tst_fileformats.moc"
