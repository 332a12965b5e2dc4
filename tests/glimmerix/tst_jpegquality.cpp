// The quality of a JPEG estimated from its quantisation tables: the very quality
// a file of the IJG encoder was written at, colour and gray, and no answer (or
// an answer in range, never a crash) from bytes that are no JPEG or only part of one.

#include "jpegquality.h"
#include "testimages.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTest>

namespace {

QByteArray jpegBytes(const QImage &picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    writer.write(picture);
    return bytes;
}

} // namespace

class TestJpegQuality : public QObject
{
    Q_OBJECT

private slots:
    void qualityWrittenIsFound_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("gray");
        for (int quality : {1, 5, 10, 25, 49, 50, 51, 75, 90, 92, 95, 99, 100}) {
            QTest::addRow("colour %d", quality) << quality << false;
            QTest::addRow("gray %d", quality) << quality << true;
        }
    }
    void qualityWrittenIsFound()
    {
        QFETCH(int, quality);
        QFETCH(bool, gray);
        QImage picture = testimages::photoLikeImage(24, 16, 5);
        if (gray)
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
        const QByteArray bytes = jpegBytes(picture, quality);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(jpegquality::estimate(bytes), quality);
    }

    void noJpegNoQuality_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("start of image only") << QByteArray("\xff\xd8", 2);
        QTest::newRow("text") << QByteArray("not a picture at all");
        QTest::newRow("no table before the image data")
            << QByteArray("\xff\xd8\xff\xe0\x00\x04" "ab" "\xff\xda\x00\x02", 12);
        QTest::newRow("table length past the end")
            << QByteArray("\xff\xd8\xff\xdb\x00\x43\x00\x01\x02", 9);
        QTest::newRow("table of 12-bit precision 2")
            << QByteArray("\xff\xd8\xff\xdb\x00\x43\x20", 7) + QByteArray(64, '\x01');
    }
    void noJpegNoQuality()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(jpegquality::estimate(bytes), -1);
    }

    // Every cut of a real JPEG: the tables are found where they are whole, and
    // nothing is read past the end (AddressSanitizer and the fuzz target watch).
    void truncatedFiles()
    {
        const QByteArray whole = jpegBytes(testimages::photoLikeImage(16, 16, 2), 80);
        for (qsizetype length = 0; length <= whole.size(); ++length) {
            const QByteArray cut(whole.constData(), length);
            const int quality = jpegquality::estimate(cut);
            QVERIFY2(quality == -1 || quality == 80, qPrintable(QString::number(length)));
        }
        QCOMPARE(jpegquality::estimate(whole), 80);
    }

    // Tables of another encoder come out as the closest standard quality.
    void closestQualityForOtherTables()
    {
        QByteArray bytes("\xff\xd8\xff\xdb\x00\x43\x00", 7);
        for (int i = 0; i < 64; ++i)
            bytes.append(char(3)); // flat tables, as some cameras write
        bytes.append("\xff\xd9", 2);
        const int quality = jpegquality::estimate(bytes);
        QVERIFY(quality >= 1 && quality <= 100);
        QVERIFY2(quality > 90, qPrintable(QString::number(quality)));
    }
};

QTEST_MAIN(TestJpegQuality)
#include "tst_jpegquality.moc"
