// Picture conversion: every target format from a generated picture, the TIFF compressions,
// and inputs that must be refused.
#include "support/bytenames.h"
#include "support/testfiles.h"
#include "tools/pictures/pictureconversion.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <Magick++.h>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace pw;
using namespace pw::testing;
using tools::PictureFormat;

namespace {

// Eight flat colours in blocks: few enough colours that GIF is lossless too.
QImage sample() {
    // The colour index (x / 5 + y / 4) % 8 lays out diagonal bands of 5 × 4 blocks; pixel (12, 9)
    // gives 2 + 2 = 4, which is 0x00FFFF.
    QImage image(37, 23, QImage::Format_RGB32);
    const QRgb colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x804020, 0xFFFFFF};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xFF000000 | colours[(x / 5 + y / 4) % 8]);
    return image;
}

// Returns the mean absolute channel difference, from 0 to 255. A size mismatch returns 1e9 so that
// it fails any tolerance.
double difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (a.width() * a.height() * 3);
}

QImage pixelsOf(const QString& path) {
    QString error;
    // Takes a preview bounded by 4000 × 4000, larger than any picture these tests load, and
    // converts it to RGB32 so pixels compare with the sample's. A failed load records a test
    // failure and returns a null image.
    const auto picture = tools::Picture::load(path, &error);
    EXPECT_TRUE(picture) << path.toStdString() << " " << error.toStdString();
    return picture ? picture->preview(QSize(4000, 4000)).convertToFormat(QImage::Format_RGB32) : QImage();
}

// The pixels of the one DIB record of Pathwick's metafiles.
QImage metafilePixels(const QByteArray& bytes, qsizetype dibAt) {
    // Width and height come from the 40-byte bitmap header at dibAt. Rows are 24-bit, padded to 4
    // bytes (37 pixels take 111 bytes, rounded up to 112), and stored bottom row first, hence
    // height - 1 - y.
    const int width = qFromLittleEndian<qint32>(bytes.constData() + dibAt + 4);
    const int height = qFromLittleEndian<qint32>(bytes.constData() + dibAt + 8);
    const int stride = (width * 3 + 3) & ~3;
    QImage image(width, height, QImage::Format_RGB32);
    const char* bits = bytes.constData() + dibAt + 40;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uchar* p =
                reinterpret_cast<const uchar*>(bits + qsizetype(stride) * (height - 1 - y) + x * 3);
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    return image;
}

quint32 tiffCompressionTag(const QByteArray& tiff) {
    // "II" means little-endian; anything else is read as big-endian. The first directory's offset
    // is at 4, and the directory starts with a 16-bit count of 12-byte entries. For tag 259, the
    // compression tag, the 16-bit value sits at +8. Returns 0 when the tag is absent.
    const bool little = tiff.startsWith("II");
    auto r16 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint16>(tiff.constData() + at)
                      : qFromBigEndian<quint16>(tiff.constData() + at);
    };
    auto r32 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint32>(tiff.constData() + at)
                      : qFromBigEndian<quint32>(tiff.constData() + at);
    };
    const quint32 ifd = r32(4);
    const int entries = r16(ifd);
    for (int i = 0; i < entries; ++i) {
        const qsizetype at = ifd + 2 + i * 12;
        if (r16(at) == 259)
            return r16(at + 8);
    }
    return 0;
}

class PictureTest : public ::testing::Test {
protected:
    // Each test starts from the sample saved as source.png in its own temporary folder.
    void SetUp() override {
        source = dir.filePath(QStringLiteral("source.png"));
        ASSERT_TRUE(sample().save(source, "PNG"));
    }
    // Loads source.png afresh and saves it under the given name with these options. Failures are
    // recorded as test failures, and the target path is returned either way.
    QString convert(PictureFormat format, const char* name, int quality = 75,
                    tools::TiffCompression compression = tools::TiffCompression::None) {
        QString error;
        const auto picture = tools::Picture::load(source, &error);
        EXPECT_TRUE(picture) << error.toStdString();
        const QString target = dir.filePath(QString::fromLatin1(name));
        tools::ConversionOptions options;
        options.format = format;
        options.quality = quality;
        options.compression = compression;
        EXPECT_TRUE(picture && picture->save(target, options, &error)) << name << " " << error.toStdString();
        return target;
    }
    QTemporaryDir dir;
    QString source;
};

} // namespace

TEST_F(PictureTest, EveryFormatFromAGeneratedPicture) {
    const QImage original = sample();
    struct Case {
        PictureFormat format;
        const char* name;
        const char* detected;
        double allowed; // mean difference per channel; 0 for lossless formats (hard colour edges
                        // cost a lossy format dearly; a wrong picture differs by about 130)
    } cases[] = {
        {PictureFormat::Bmp, "out.bmp", "BMP", 0},    {PictureFormat::Gif, "out.gif", "GIF", 0},
        {PictureFormat::Png, "out.png", "PNG", 0},    {PictureFormat::Jpeg, "out.jpeg", "JPEG", 40},
        {PictureFormat::Tiff, "out.tiff", "TIFF", 0}, {PictureFormat::Pcx, "out.pcx", "PCX", 0},
        {PictureFormat::Tga, "out.tga", "TGA", 0},    {PictureFormat::Ras, "out.ras", "SUN", 0},
        {PictureFormat::J2k, "out", "J2K", 40}, // no extension: the name stays as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = convert(c.format, c.name);
        // The format is detected from the first 64 bytes of the written file, not from its name.
        // The J2k case writes to "out", so the file must exist under exactly that name.
        EXPECT_EQ(tools::pictureFormatOf(readBytes(target).left(64)), QString::fromLatin1(c.detected));
        const double diff = difference(pixelsOf(target), original);
        // Lossless formats must come back with zero difference; lossy ones only need to stay under
        // their tolerance.
        if (c.allowed == 0)
            EXPECT_EQ(diff, 0);
        else
            EXPECT_LT(diff, c.allowed);
    }
    // The metafiles are checked by reading their embedded bitmap directly: the first 32-bit value
    // must equal the expected signature, and the bitmap lies at the fixed offset given as a sum.
    const QByteArray wmf = readBytes(convert(PictureFormat::Wmf, "out.wmf"));
    EXPECT_EQ(qFromLittleEndian<quint32>(wmf.constData()), 0x9AC6CDD7u);
    EXPECT_EQ(difference(metafilePixels(wmf, 22 + 18 + 10 + 10 + 28), original), 0);
    const QByteArray emf = readBytes(convert(PictureFormat::Emf, "out.emf"));
    // For EMF, a signature is checked at 40, and the 32-bit field at 48 must equal the file's
    // length.
    EXPECT_EQ(qFromLittleEndian<quint32>(emf.constData() + 40), 0x464D4520u);
    EXPECT_EQ(qFromLittleEndian<quint32>(emf.constData() + 48), quint32(emf.size()));
    EXPECT_EQ(difference(metafilePixels(emf, 88 + 80), original), 0);
}

TEST_F(PictureTest, SavingLeavesNoDescriptorOpen) {
    convert(PictureFormat::Png, "warm.png");
    // Counts the entries of /proc/self/fd, so this test depends on Linux. The warm-up conversion
    // before the first count lets any one-time library setup open its descriptors beforehand.
    const auto open = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System).size();
    };
    const qsizetype before = open();
    // Four formats are saved to the same name; a descriptor left open by any of them would raise
    // the count.
    for (PictureFormat format :
         {PictureFormat::Bmp, PictureFormat::Tiff, PictureFormat::Jpeg, PictureFormat::J2k})
        convert(format, "again");
    EXPECT_EQ(open(), before);
}

TEST_F(PictureTest, TiffCompressionTagsAndJpegQuality) {
    const struct {
        tools::TiffCompression compression;
        quint32 tag;
    } cases[] = {{tools::TiffCompression::None, 1},
                 {tools::TiffCompression::Lzw, 5},
                 {tools::TiffCompression::Rle, 32773},
                 {tools::TiffCompression::Ccitt3, 3},
                 {tools::TiffCompression::Ccitt4, 4}};
    // Each TiffCompression value must appear in the written file as the compression tag number
    // from the table.
    for (const auto& c : cases)
        EXPECT_EQ(tiffCompressionTag(readBytes(convert(PictureFormat::Tiff, "c.tif", 75, c.compression))),
                  c.tag)
            << int(c.compression);
    // Quality 0 is sent as 1: it must not fall back to the library's default.
    const QByteArray zero = readBytes(convert(PictureFormat::Jpeg, "q0.jpg", 0));
    const QByteArray one = readBytes(convert(PictureFormat::Jpeg, "q1.jpg", 1));
    const QByteArray best = readBytes(convert(PictureFormat::Jpeg, "q100.jpg", 100));
    // Quality 1 and 100 give different sizes, so equal bytes for 0 and 1 show that 0 was sent as
    // 1.
    EXPECT_EQ(zero, one);
    EXPECT_LT(one.size(), best.size());
}

TEST_F(PictureTest, ScriptsAndTextNamedLikePicturesAreRefusedAndTouchNothing) {
    writeBytes(dir.filePath(QStringLiteral("secret.txt")), "secret");
    // The inputs are texts in the library's scripting and vector formats that refer to other
    // files, a plain-text bitmap, and an empty file. Each is saved as evil.png and must fail to
    // load with an error message.
    const QByteArray scripts[] = {
        "<?xml version=\"1.0\"?><image><read filename=\"source.png\"/><write "
        "filename=\"pwned.png\"/></image>",
        "push graphic-context\nviewbox 0 0 10 10\nimage over 0,0 10,10 'text:secret.txt'\npop "
        "graphic-context\n",
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><image href=\"secret.txt\"/></svg>",
        "P1\n2 2\n0 1 1 0\n",
        "",
    };
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    for (const QByteArray& script : scripts) {
        writeBytes(dir.filePath(QStringLiteral("evil.png")), script);
        QString error;
        EXPECT_FALSE(tools::Picture::load(dir.filePath(QStringLiteral("evil.png")), &error))
            << script.constData();
        EXPECT_FALSE(error.isEmpty());
    }
    // After all five, the folder must hold what it held before apart from evil.png, so none of
    // them wrote a file.
    QStringList after = QDir(dir.path()).entryList(QDir::Files);
    after.removeAll(QStringLiteral("evil.png"));
    EXPECT_EQ(after, before);

    // Names the library would interpret are only names here.
    for (const char* name : {"x[1].png", "png:y.png", "ephemeral:z.png"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(source, path));
        // Each copy of the source must load with the sample's exact pixels and must still exist
        // afterwards.
        EXPECT_EQ(difference(pixelsOf(path), sample()), 0) << name;
        EXPECT_TRUE(QFile::exists(path)) << name;
    }
}

TEST_F(PictureTest, DamagedBombsAndMultiFrameInputs) {
    QString error;
    const QByteArray png = readBytes(source);
    // Half a PNG may load or fail; only the absence of a crash is tested, so the result is
    // ignored.
    writeBytes(dir.filePath(QStringLiteral("cut.png")), png.left(png.size() / 2));
    tools::Picture::load(dir.filePath(QStringLiteral("cut.png")), &error); // no crash, either way

    // A 40,000 × 40,000 picture in a few bytes is refused at once.
    QByteArray bomb = png.left(33);
    // Width and height are the big-endian fields at 16 and 20 of the header chunk. The CRC over
    // the 17 bytes from 12 (chunk type plus 13 data bytes) is stored at 29, so the header stays
    // valid and only the size claim is false.
    qToBigEndian<quint32>(40000, bomb.data() + 16);
    qToBigEndian<quint32>(40000, bomb.data() + 20);
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(bomb.constData() + 12), 17)),
                          bomb.data() + 29);
    bomb += png.mid(33);
    writeBytes(dir.filePath(QStringLiteral("bomb.png")), bomb);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(tools::Picture::load(dir.filePath(QStringLiteral("bomb.png")), &error));
    EXPECT_LT(clock.elapsed(), 5000);

    // Two frames: the first is converted.
    std::vector<Magick::Image> frames{Magick::Image(Magick::Geometry(8, 8), Magick::Color("red")),
                                      Magick::Image(Magick::Geometry(8, 8), Magick::Color("blue"))};
    Magick::Blob blob;
    frames.front().magick("GIF");
    // With the last argument true, the frames are joined into one two-frame GIF; the red first
    // frame must be the one that loads.
    Magick::writeImages(frames.begin(), frames.end(), &blob, true);
    writeBytes(dir.filePath(QStringLiteral("two.gif")),
               QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
    const QImage first = pixelsOf(dir.filePath(QStringLiteral("two.gif")));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(8, 8));
    EXPECT_EQ(qRed(first.pixel(4, 4)), 255);

    // A failed write leaves what was there.
    const auto picture = tools::Picture::load(source, &error);
    ASSERT_TRUE(picture);
    QDir(dir.path()).mkdir(QStringLiteral("taken"));
    // Saving to a path that is a folder must fail with a message and leave the folder in place. A
    // path under missing folders must fail as well.
    EXPECT_FALSE(picture->save(dir.filePath(QStringLiteral("taken")), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken"))).isDir());
    EXPECT_FALSE(picture->save(dir.filePath(QStringLiteral("no/such/folder/x.bmp")), {}, &error));
}

// A PNG of the given size claimed in its header, with the few bytes of the sample's data.
QByteArray forgedPng(const QByteArray& png, quint32 width, quint32 height) {
    // The same header edit as the bomb in the test above, applied to the whole file.
    QByteArray forged = png;
    qToBigEndian<quint32>(width, forged.data() + 16);
    qToBigEndian<quint32>(height, forged.data() + 20);
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(forged.constData() + 12), 17)),
                          forged.data() + 29);
    return forged;
}

// Headers claiming more than a picture may be, or more than their few bytes can hold, are
// refused before decoding: quickly, in a little memory, and in Chinese.
TEST_F(PictureTest, ForgedAndOversizedClaimsAreRefusedInLittleMemory) {
    const QByteArray png = readBytes(source);
    // A genuine 20000 × 4 white PNG whose header tells the truth, unlike the forged cases.
    QImage wide(20000, 4, QImage::Format_RGB32);
    wide.fill(Qt::white);
    QBuffer wideBytes;
    wideBytes.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&wideBytes, "PNG"));
    const struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"tga-bomb.tga", QByteArray::fromHex("00010100000000000000ffd8ff107f131800")},
        {"tga-map-bomb.tga", QByteArray::fromHex("010101ebeb4fff51eb000000050b5020200d00")},
        {"claims-16000.png", forgedPng(png, 16000, 16000)},
        {"claims-40000.png", forgedPng(png, 40000, 40000)},
        {"wide.png", wideBytes.data()},
    };
    // Each file is loaded by a separate probe program, which must finish within 5 seconds and exit
    // with code 1. Its first output line, a KiB figure, must stay under 48 MiB, and its second
    // line must start with the Chinese refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeBytes(path, c.bytes);
        QProcess probe;
        QElapsedTimer clock;
        clock.start();
        probe.start(QStringLiteral(PW_PICTURE_PROBE), {path});
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(probe.exitCode(), 1);
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        EXPECT_LT(lines[0].toLong(), 48 * 1024) << "KiB";
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("图片过大或已损坏: "))) << lines[1].toStdString();
    }
}

// The formats read but never written still pass the weighing of their headers.
TEST_F(PictureTest, InputOnlyFormatsStillLoad) {
    // The ICO is written by Qt and the JP2 by the library, both from the same sample; both must
    // load at the sample's 37 × 23.
    QBuffer ico;
    ico.open(QIODevice::WriteOnly);
    ASSERT_TRUE(sample().save(&ico, "ICO"));
    writeBytes(dir.filePath(QStringLiteral("sample.ico")), ico.data());
    Magick::Image jp2;
    jp2.read(Magick::Blob(readBytes(source).constData(), size_t(readBytes(source).size())));
    Magick::Blob blob;
    jp2.magick("JP2");
    jp2.write(&blob);
    writeBytes(dir.filePath(QStringLiteral("sample.jp2")),
               QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
    for (const char* name : {"sample.ico", "sample.jp2"}) {
        const QImage pixels = pixelsOf(dir.filePath(QString::fromLatin1(name)));
        EXPECT_EQ(pixels.size(), sample().size()) << name;
    }
}

// The library's English never reaches the user: a damaged picture is named so in Chinese.
TEST_F(PictureTest, DamagedDataIsReportedInChinese) {
    const QString path = dir.filePath(QStringLiteral("empty.tga"));
    // A 4 × 4 true-colour picture whose pixels are missing.
    writeBytes(path, QByteArray::fromHex("000002000000000000000000040004001800"));
    QString error;
    // The message must match exactly, a fixed Chinese prefix and detail, with none of the
    // library's own wording.
    EXPECT_FALSE(tools::Picture::load(path, &error));
    EXPECT_EQ(error, QStringLiteral("图片过大或已损坏: 图片数据不完整或有错误"));
}

// A picture named in GBK, Latin-1 or other non-UTF-8 bytes loads, and converts (through the
// library's own writer and through Pathwick's metafile writer) to targets named that way.
TEST(PictureByteNames, LoadAndSaveUnderTheExactBytes) {
    // Three kinds of non-UTF-8 names come from the support helpers, and each runs in its own
    // byte-named temporary folder.
    for (const QByteArray& name : {gbkName(), latin1Name(), invalidUtf8Name()}) {
        SCOPED_TRACE(name.toHex().constData());
        ByteTempDir dir;
        const QByteArray source = bytePath(dir.path(), name + ".png");
        QByteArray png;
        {
            // The buffer sits in its own scope so that it is closed before png is written out.
            QBuffer buffer(&png);
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && sample().save(&buffer, "PNG"));
        }
        ASSERT_TRUE(writeByteFile(source, png));
        QString error;
        const auto picture = tools::Picture::load(common::nameFromBytes(source), &error);
        ASSERT_TRUE(picture) << error.toStdString();
        for (const PictureFormat format : {PictureFormat::Bmp, PictureFormat::Wmf}) {
            tools::ConversionOptions options;
            options.format = format;
            const QByteArray target =
                bytePath(dir.path(), name + (format == PictureFormat::Bmp ? ".bmp" : ".wmf"));
            // BMP goes through the library's writer and WMF through the program's own metafile
            // writer, so both write paths must accept the byte name. Each target must come out
            // longer than 40 bytes.
            EXPECT_TRUE(picture->save(common::nameFromBytes(target), options, &error)) << error.toStdString();
            EXPECT_GT(readByteFile(target).size(), 40);
        }
        // The folder must then hold exactly the source and the two targets, all under the same raw
        // stem.
        EXPECT_EQ(byteEntries(dir.path()), (QList<QByteArray>{name + ".bmp", name + ".png", name + ".wmf"}));
    }
}
