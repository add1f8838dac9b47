// ID3 version 1 tags on real files: encodings, the bytes a write may touch, failures.
#include "common/filenames.h"
#include "core/taglibmediatags.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pw;
using core::Id3v1Tag;
using core::TagLibMediaTags;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Builds filler bytes from (i*7+3) mod 256, starting with a fixed three-byte prefix. Sizes under 3
// skip the prefix so replace never reaches past the end.
QByteArray audio(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    if (size >= 3)
        bytes.replace(0, 3, "\xFF\xFB\x90");
    return bytes;
}

// Lays out 128 bytes: "TAG" (3), title (30), artist (30), album (30), year (4), comment (30) and
// genre (1). Title and comment are cut to 30 bytes because leftJustified is called with truncate
// set.
QByteArray tagBlock(const QByteArray& title, const QByteArray& comment30, unsigned char genre) {
    QByteArray block("TAG");
    block += title.leftJustified(30, '\0', true);
    block += QByteArray("Artist").leftJustified(30, '\0');
    block += QByteArray("Album").leftJustified(30, '\0');
    block += "1999";
    block += comment30.leftJustified(30, '\0', true);
    block += static_cast<char>(genre);
    return block;
}

Id3v1Tag titled(const char* title) {
    Id3v1Tag tag;
    tag.title = QString::fromUtf8(title);
    return tag;
}

// Each test gets its own temporary folder, and file() writes the bytes there and returns the path.
class MediaTagsTest : public ::testing::Test {
protected:
    QString file(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        writeBytes(path, bytes);
        return path;
    }
    QTemporaryDir dir;
    TagLibMediaTags tags;
};

struct DecodeCase {
    QByteArray bytes;
    QString text;
};

// Bytes are decoded as UTF-8 when they are valid UTF-8, else as GB18030 when valid, else as
// Latin-1. Decoding stops at the first NUL and trims blanks, so a leading NUL gives an empty
// string.
TEST(MediaTagText, FieldBytesDecodeByTheEncodingRule) {
    const DecodeCase cases[] = {
        {"Plain", QStringLiteral("Plain")},
        {"\xE4\xB8\x80\xE5\xA4\xA9", QStringLiteral("一天")},   // UTF-8
        {"\xC4\xE3\xBA\xC3", QStringLiteral("你好")},           // GB18030
        {"\xFF\xFE\x80", QStringLiteral("\u00FF\u00FE\u0080")}, // neither: Latin-1
        {QByteArray("  Song  \0junk after", 20), QStringLiteral("Song")},
        {QByteArray("\0hidden", 7), QString()},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(TagLibMediaTags::decodeText(c.bytes), c.text) << c.bytes.toHex().constData();
}

// Text is encoded into at most the given number of bytes. 16 × 中 needs 32 bytes, so 15 characters
// fill exactly 30. "中中中" with a limit of 5 keeps 2 characters, which is 4 bytes. The loop checks
// that each round trip returns a non-empty prefix of the original.
TEST(MediaTagText, TextsGoOutAsGb18030UnlessTheyWouldReadBackAsOtherCharacters) {
    EXPECT_EQ(TagLibMediaTags::encodeText(QStringLiteral("你好"), 30), QByteArray("\xC4\xE3\xBA\xC3"));
    // In GB18030 "一" is D2 BB, which is well-formed UTF-8 for another letter.
    EXPECT_EQ(TagLibMediaTags::encodeText(QStringLiteral("一"), 30), QByteArray("\xE4\xB8\x80"));
    EXPECT_EQ(TagLibMediaTags::encodeText(QStringLiteral("abc"), 30), QByteArray("abc"));
    // Too long: shortened by whole characters, never half of one.
    EXPECT_EQ(TagLibMediaTags::encodeText(QString(16, QChar(0x4E2D)), 30).size(), 30); // 中 x15
    // 一 goes out as UTF-8 at 3 bytes each, so 10 of the 11 characters fill the 30 bytes.
    EXPECT_EQ(TagLibMediaTags::encodeText(QString(11, QChar(0x4E00)), 30).size(), 30); // 一 x10, UTF-8
    EXPECT_EQ(TagLibMediaTags::encodeText(QStringLiteral("中中中"), 5), QByteArray("\xD6\xD0\xD6\xD0"));
    for (const QString& text : {QStringLiteral("你好世界,这是一首很长很长的歌的名字啊"),
                                QString(11, QChar(0x4E00)), QStringLiteral("Café ñandú 😀 ok")}) {
        const QString back = TagLibMediaTags::decodeText(TagLibMediaTags::encodeText(text, 30));
        EXPECT_FALSE(back.isEmpty());
        EXPECT_TRUE(text.startsWith(back)) << back.toStdString();
    }
}

// A fresh file is written in each pass, so no tag from an earlier pass is there. The cases cover
// genre 255 and 0, and all-empty fields.
TEST_F(MediaTagsTest, WrittenTagsReadBackIdentically) {
    const Id3v1Tag written[] = {
        {QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"), QStringLiteral("2003"),
         QStringLiteral("Comment"), 17},
        {QStringLiteral("你好一天"), QStringLiteral("王菲"), QStringLiteral("唱片"), QStringLiteral("1999"),
         QStringLiteral("备注一"), 255},
        {QStringLiteral("Café"), QString(), QString(), QString(), QString(), 0},
        {QString(), QString(), QString(), QString(), QString(), 147},
    };
    for (const Id3v1Tag& tag : written) {
        const QString path = file("song.mp3", audio(5000));
        QString error;
        ASSERT_TRUE(tags.write(path, tag, &error)) << error.toStdString();
        EXPECT_EQ(tags.read(path), std::optional<Id3v1Tag>(tag)) << tag.title.toStdString();
    }
}

// The name's bytes are not valid UTF-8. The file is made with a raw open, with O_EXCL so the file
// must be new. nameFromBytes gives the QString path, through which both read and write must reach
// the same file.
TEST_F(MediaTagsTest, AFileNamedInGbkBytesIsReadAndWritten) {
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/\xb8\xe8.mp3";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray data = audio(3000) + tagBlock("Old", "", 1);
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ::close(fd);
    const QString path = common::nameFromBytes(bytes);
    ASSERT_TRUE(tags.read(path));
    EXPECT_EQ(tags.read(path)->title, QStringLiteral("Old"));
    QString error;
    ASSERT_TRUE(tags.write(path, titled("新歌"), &error)) << error.toStdString();
    EXPECT_EQ(tags.read(path)->title, QStringLiteral("新歌"));
    ::unlink(bytes.constData());
}

// TagLib is opened without reading audio properties, and it must see the same fields, including
// genre 255.
TEST_F(MediaTagsTest, AnotherTagLibReaderSeesTheSameTag) {
    const QString path = file("song.mp3", audio(4000));
    ASSERT_TRUE(tags.write(path, {QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"),
                                  QStringLiteral("2001"), QStringLiteral("Note"), 255}));
    TagLib::MPEG::File other(QFile::encodeName(path).constData(), false);
    ASSERT_TRUE(other.hasID3v1Tag());
    TagLib::ID3v1::Tag* tag = other.ID3v1Tag();
    EXPECT_EQ(tag->title(), "Title");
    EXPECT_EQ(tag->artist(), "Artist");
    EXPECT_EQ(tag->album(), "Album");
    EXPECT_EQ(tag->year(), 2001u);
    EXPECT_EQ(tag->comment(), "Note");
    EXPECT_EQ(tag->genreNumber(), 255u);
}

// An untagged file grows by exactly 128 bytes and keeps its body.
TEST_F(MediaTagsTest, AWriteTouchesOnlyTheLast128BytesOrAppendsThem) {
    const QByteArray body = audio(3000);
    const QString untagged = file("plain.mp3", body);
    ASSERT_TRUE(tags.write(untagged, titled("New")));
    const QByteArray grown = readBytes(untagged);
    EXPECT_EQ(grown.size(), body.size() + 128);
    EXPECT_TRUE(grown.startsWith(body));

    // An existing tag is replaced in place, and its track number survives.
    QByteArray withTrack = tagBlock("Old", QByteArray("c", 1), 3);
    // Offset 125 of the block is set to zero and 126 to 7, the last two bytes of the comment
    // field. The write must keep byte 126.
    withTrack[125] = '\0';
    withTrack[126] = 7;
    const QString tagged = file("tagged.mp3", body + withTrack);
    ASSERT_TRUE(tags.write(tagged, {QStringLiteral("New"), {}, {}, {}, QStringLiteral("x"), 9}));
    const QByteArray rewritten = readBytes(tagged);
    EXPECT_EQ(rewritten.size(), body.size() + 128);
    EXPECT_TRUE(rewritten.startsWith(body));
    // size-2 is offset 126 of the trailing 128-byte block.
    EXPECT_EQ(static_cast<int>(rewritten[rewritten.size() - 2]), 7);
    EXPECT_EQ(tags.read(tagged)->title, QStringLiteral("New"));

    // An APE footer's "TAG" is no ID3 tag: the tag goes after it.
    const QByteArray apeEnd = body + QByteArray("APETAGEX") + QByteArray(123, 'a');
    const QString ape = file("ape.mp3", apeEnd);
    EXPECT_FALSE(tags.read(ape).has_value());
    ASSERT_TRUE(tags.write(ape, titled("T")));
    EXPECT_TRUE(readBytes(ape).startsWith(apeEnd));
}

// Empty files, 3 bytes and 500 'x' bytes give no tag. A title of "  Hi \0\0 junk" reads as "Hi"
// because decoding stops at the NUL and trims. Genre 200 is kept as a number.
TEST_F(MediaTagsTest, DamagedMissingAndOddFilesReadAsNoTag) {
    EXPECT_FALSE(tags.read(file("empty.mp3", {})).has_value());
    EXPECT_FALSE(tags.read(file("short.mp3", "TAG")).has_value());
    EXPECT_FALSE(tags.read(file("text.mp3", QByteArray(500, 'x'))).has_value());
    // Filled up with NULs and blanks, genre byte outside the table.
    const QString padded = file("padded.mp3", audio(200) + tagBlock("  Hi \0\0 junk", "note   ", 200));
    const std::optional<Id3v1Tag> tag = tags.read(padded);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->title, QStringLiteral("Hi"));
    EXPECT_EQ(tag->comment, QStringLiteral("note"));
    EXPECT_EQ(tag->genre, 200);

    QString error;
    EXPECT_FALSE(tags.read(dir.filePath(QStringLiteral("gone.mp3")), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    // Reading the FIFO must return without a tag, and writing to it or to a folder fails, with a
    // reason where one is asked for.
    const QString fifo = dir.filePath(QStringLiteral("pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(tags.read(fifo).has_value());
    error.clear();
    EXPECT_FALSE(tags.write(fifo, titled("x"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(tags.write(dir.path(), titled("x")));
}

// A 0-byte file becomes exactly the 128-byte tag.
TEST_F(MediaTagsTest, ZeroByteFileGainsATag) {
    const QString path = file("zero.mp3", {});
    ASSERT_TRUE(tags.write(path, {QStringLiteral("A"), {}, {}, {}, {}, 255}));
    EXPECT_EQ(QFileInfo(path).size(), 128);
    EXPECT_EQ(tags.read(path)->title, QStringLiteral("A"));
}

// A read-only file is refused with a reason, and its bytes stay the same.
TEST_F(MediaTagsTest, RefusedWritesLeaveTheFileByteForByte) {
    const QByteArray before = audio(2000) + tagBlock("Old", "c", 1);
    const QString readOnly = file("ro.mp3", before);
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    {
        QString error;
        EXPECT_FALSE(tags.write(readOnly, titled("New"), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readBytes(readOnly), before);
    }

    // A file that may not grow: the half-written tag is taken off again.
    const QByteArray untagged = audio(3000);
    const QString limited = file("limited.mp3", untagged);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    // 3050 is below 3000 + 128 = 3128, so the appended tag is cut short. The file must end up as
    // its original 3000 bytes. SIGXFSZ is ignored so the process survives the refused write.
    tight.rlim_cur = 3050;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    QString error;
    const bool written = tags.write(limited, titled("New"), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(limited), untagged);
}

} // namespace
