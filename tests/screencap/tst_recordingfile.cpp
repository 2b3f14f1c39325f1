// The recording file converts only the part of a picture that changed: what
// lies outside it must still show what the earlier pictures put there, and
// what lies inside must show the new picture, in the right colours.

#include "screencap/recordingfile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// B, G, R, X pixels, grey with a blue square.
std::vector<uint8_t> pictureWithSquare(const QRect& square)
{
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
            const bool blue = square.contains(x, y);
            p[0] = blue ? 230 : 128;
            p[1] = blue ? 40 : 128;
            p[2] = blue ? 40 : 128;
            p[3] = 255;
        }
    return pixels;
}

ScreenPicture picture(const std::vector<uint8_t>& pixels, const QRect& dirty)
{
    ScreenPicture p;
    p.data = pixels.data();
    p.width = kWidth;
    p.height = kHeight;
    p.bytesPerLine = kWidth * 4;
    p.dirty = dirty;
    return p;
}

// The decoded pictures as RGB.
QByteArray decode(const QString& file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                  QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-f"),
                  QStringLiteral("rawvideo"), QStringLiteral("-")});
    ffmpeg.waitForFinished(30000);
    return ffmpeg.readAllStandardOutput();
}

bool isBlue(const QByteArray& frames, int frame, const QPoint& at)
{
    const auto* rgb = reinterpret_cast<const uchar*>(frames.constData()) +
                      (size_t(frame) * kWidth * kHeight + size_t(at.y()) * kWidth + at.x()) * 3;
    return rgb[2] > 180 && rgb[0] < 90 && rgb[1] < 90;
}

bool isGrey(const QByteArray& frames, int frame, const QPoint& at)
{
    const auto* rgb = reinterpret_cast<const uchar*>(frames.constData()) +
                      (size_t(frame) * kWidth * kHeight + size_t(at.y()) * kWidth + at.x()) * 3;
    return qAbs(rgb[0] - 128) < 16 && qAbs(rgb[1] - 128) < 16 && qAbs(rgb[2] - 128) < 16;
}

} // namespace

class TestRecordingFile : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheChangedPartIsConvertedAnew_data();
    void onlyTheChangedPartIsConvertedAnew();
};

void TestRecordingFile::onlyTheChangedPartIsConvertedAnew_data()
{
    QTest::addColumn<QRect>("from");
    QTest::addColumn<QRect>("to");
    QTest::newRow("even corners") << QRect(8, 8, 16, 16) << QRect(32, 24, 16, 16);
    QTest::newRow("odd corners") << QRect(9, 7, 15, 13) << QRect(33, 21, 5, 9);
    QTest::newRow("a few pixels move") << QRect(11, 11, 3, 3) << QRect(41, 31, 3, 3);
}

void TestRecordingFile::onlyTheChangedPartIsConvertedAnew()
{
    QFETCH(QRect, from);
    QFETCH(QRect, to);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("r.mp4"));
    QFile(path).open(QIODevice::WriteOnly);
    {
        RecordingFile file;
        RecordingFile::Format format;
        format.source = QSize(kWidth, kHeight);
        QCOMPARE(file.open(path, format), QString());
        const std::vector<uint8_t> first = pictureWithSquare(from);
        const std::vector<uint8_t> second = pictureWithSquare(to);
        // The whole first picture (a null rectangle), then the square moved:
        // where it was and where it is now changed. A picture given for a
        // moment already written still counts for the next one.
        QCOMPARE(file.writeVideo(picture(first, QRect()), 0), QString());
        QCOMPARE(file.writeVideo(picture(second, from), 0), QString());
        QCOMPARE(file.writeVideo(picture(second, to), 1), QString());
        ScreenPicture still = picture(second, QRect());
        still.changed = false;
        QCOMPARE(file.writeVideo(still, 2), QString());
        QCOMPARE(file.finish(), QString());
    }
    const QByteArray frames = decode(path);
    QCOMPARE(frames.size(), kWidth * kHeight * 3 * 3);
    const QPoint was = from.center(), is = to.center();
    QVERIFY(isBlue(frames, 0, was));
    QVERIFY(isGrey(frames, 0, is));
    for (int frame : {1, 2}) {
        QVERIFY2(isGrey(frames, frame, was), "the old square stayed");
        QVERIFY2(isBlue(frames, frame, is), "the new square is missing");
        QVERIFY(isGrey(frames, frame, QPoint(0, 0)));
        QVERIFY(isGrey(frames, frame, QPoint(kWidth - 1, kHeight - 1)));
    }
}

QTEST_GUILESS_MAIN(TestRecordingFile)
#include "tst_recordingfile.moc"
