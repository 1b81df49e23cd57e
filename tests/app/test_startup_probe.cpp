// Start-up decisions: keywords from keys.txt, where ffmpeg is, where VLC is.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

#include <QDir>
#include <QFile>

#include "app/Startup.h"
#include "core/Errors.h"
#include "playback/VlcInstallDir.h"
#include "support/CaseName.h"
#include "support/ShellFixture.h"

namespace kanorive {
namespace {

using test::PrintTo;

using namespace Qt::StringLiterals;

using test::ScopedEnv;
using test::ScopedWorkingDir;

struct KeysCase {
    const char* name;
    QByteArray bytes;
    QStringList expected;
};

class KeywordFile : public ::testing::TestWithParam<KeysCase> {};

TEST_P(KeywordFile, GivesOneEntryPerLine) {
    ScopedWorkingDir dir;
    // ScopedWorkingDir makes its directory the current one, so the bare name used for reading
    // finds the file written here.
    dir.write(QStringLiteral("keys.txt"), GetParam().bytes);
    EXPECT_EQ(ReadKeywordFile(QStringLiteral("keys.txt")), GetParam().expected);
}

// A break ends a line and does not open a new one, so "a\r\n" is one entry while "a\n\n" gives "a"
// and an empty one. CR LF counts as a single break, and a lone LF or CR as one each. A file with
// no text after the mark gives an empty list, not one empty entry.
INSTANTIATE_TEST_SUITE_P(
    Variants, KeywordFile,
    ::testing::Values(KeysCase{"CrLfWithEmptyLine", "a\r\n\r\nb\r\n", {u"a"_s, u""_s, u"b"_s}},
                      KeysCase{"LoneLfAndCr", "a\nb\rc", {u"a"_s, u"b"_s, u"c"_s}},
                      KeysCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF^ラジオ\r\n", {u"^ラジオ"_s}},
                      KeysCase{"EmptyFile", "", {}}, KeysCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", {}},
                      KeysCase{"NothingTrimmedDuplicatesKept", " x \n x \n", {u" x "_s, u" x "_s}},
                      KeysCase{"TwoBreaksAtEndKeepOneEmptyLine", "a\n\n", {u"a"_s, u""_s}}),
    test::CaseName{});

TEST(KeywordFileErrors, NotUtf8IsAnError) {
    ScopedWorkingDir dir;
    // The byte 0x83 cannot begin a character in UTF-8, so the file is refused and not turned into
    // garbled keywords.
    dir.write(QStringLiteral("keys.txt"), "\x83\x89\x83\x57\x83\x49\r\n");  // Shift_JIS
    EXPECT_THROW(ReadKeywordFile(QStringLiteral("keys.txt")), EncodingError);
}

// A keys.txt that exists but cannot be read, even by root: a link to memory the kernel refuses to read.
void MakeUnreadableKeysFile(const ScopedWorkingDir& dir) {
    ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, dir.filePath(u"keys.txt"_s)));
}

TEST(KeywordFileErrors, UnreadableFileIsAnErrorNamingIt) {
    ScopedWorkingDir dir;
    MakeUnreadableKeysFile(dir);
    // The message is checked too, which EXPECT_THROW cannot do, hence the explicit try block.
    try {
        ReadKeywordFile(u"keys.txt"_s);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(u"keys.txt"_s)) << e.what();
    }
}

struct LocalFileCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the list below capture nothing.
    void (*make)(const QString& path);
    const char* failure;  // what the error says
};

class UnreadableLocalFile : public ::testing::TestWithParam<LocalFileCase> {};

// Opening a FIFO or reading /dev/zero whole would never end; the test's time limit would catch that.
TEST_P(UnreadableLocalFile, IsAnErrorAtOnceForBothFiles) {
    ScopedWorkingDir dir;
    // Each file has its own reader, and both must refuse the same kinds of file, so every case is
    // run once for each name.
    for (const QString& name : {u"keys.txt"_s, u"ffmpegdir.txt"_s}) {
        GetParam().make(dir.filePath(name));
        const auto read = [&] {
            if (name == u"keys.txt"_s) {
                ReadKeywordFile(name);
            } else {
                ReadFirstLine(name);
            }
        };
        try {
            read();
            // ADD_FAILURE lets the loop go on, so the second file is still tried when the first
            // gives no error.
            ADD_FAILURE() << name.toStdString() << ": no error";
        } catch (const Error& e) {
            // The reader gets the bare name, yet the error must carry the full path, so a user can
            // tell which directory was meant.
            EXPECT_TRUE(e.Message().contains(dir.filePath(name))) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(GetParam().failure))) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableLocalFile,
    ::testing::Values(LocalFileCase{"Fifo",
                                    [](const QString& path) {
                                        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                                    },
                                    "Not a regular file"},
                      LocalFileCase{
                          "EndlessDevice",
                          [](const QString& path) { ASSERT_TRUE(QFile::link(u"/dev/zero"_s, path)); },
                          "Not a regular file"},
                      LocalFileCase{"Directory", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); },
                                    "Not a regular file"},
                      LocalFileCase{"OverOneMebibyte",
                                    [](const QString& path) {
                                        QFile file(path);
                                        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                        // One byte over the limit is the smallest size that must
                                        // fail. The file is closed when the lambda ends, so all
                                        // its bytes are on disk before the reader looks.
                                        file.write(QByteArray(kMaxLocalFileBytes + 1, 'a'));
                                    },
                                    "larger than"}),
    test::CaseName{});

TEST(LocalFiles, AFileOfExactlyOneMebibyteIsRead) {
    ScopedWorkingDir dir;
    QByteArray bytes(kMaxLocalFileBytes, 'a');
    // Replacing a byte in the middle keeps the size exactly at the limit and splits the content
    // into two lines, so the count of 2 shows that the part after the break was read as well.
    bytes[kMaxLocalFileBytes / 2] = '\n';
    dir.write(u"keys.txt"_s, bytes);
    EXPECT_EQ(ReadKeywordFile(u"keys.txt"_s).size(), 2);
}

// A directory with an ffmpeg (and ffplay) in it.
QString MakeToolDir(const ScopedWorkingDir& dir, const QString& name, bool withFFmpeg) {
    QDir(dir.path()).mkpath(name);
    const QString path = dir.filePath(name);
    // Without ffmpeg the directory still holds an ffplay, which must not be enough for the probe
    // to accept it.
    if (withFFmpeg) {
        dir.write(name + u"/ffmpeg"_s, "#!/bin/sh\n");
    }
    dir.write(name + u"/ffplay"_s, "#!/bin/sh\n");
    return path;
}

TEST(FFmpegProbe, DefaultPlaceWinsAndDirFileIsNotOpened) {
    ScopedWorkingDir dir;
    const QString defaultDir = MakeToolDir(dir, u"default"_s, true);
    MakeToolDir(dir, u"other"_s, true);
    // Unreadable: reading it would throw.
    ASSERT_TRUE(QFile::link(u"/proc/self/mem"_s, dir.filePath(u"ffmpegdir.txt"_s)));
    // This proves that reading the file does throw, so the probe below can only succeed by leaving
    // it alone.
    ASSERT_THROW(ReadFirstLine(u"ffmpegdir.txt"_s), Error);
    const FFmpegProbe probe = ProbeFFmpeg(defaultDir, u"ffmpegdir.txt"_s);
    EXPECT_FALSE(probe.missing);
    EXPECT_EQ(probe.ffmpegPath, defaultDir + u"/ffmpeg"_s);
    EXPECT_EQ(probe.ffplayPath, defaultDir + u"/ffplay"_s);
}

struct DirFileCase {
    const char* name;
    // This tells an absent file from an empty one; an empty dirFile alone could mean either.
    bool writeDirFile;
    QByteArray dirFile;  // "%1" stands for the tools directory
    bool expectMissing;
};

class FFmpegDirFile : public ::testing::TestWithParam<DirFileCase> {};

TEST_P(FFmpegDirFile, Decides) {
    ScopedWorkingDir dir;
    const QString tools = MakeToolDir(dir, u"tools"_s, true);
    MakeToolDir(dir, u"onlyffplay"_s, false);
    // The default place holds only ffplay, so the probe has to go on to the directory file in each
    // case.
    const QString defaultDir = MakeToolDir(dir, u"emptydefault"_s, false);
    if (GetParam().writeDirFile) {
        QByteArray content = GetParam().dirFile;
        // The real paths are known only at run time, so the table holds marks: %1 becomes the
        // complete tools directory and %2 the one with only ffplay.
        content.replace("%1", tools.toUtf8());
        content.replace("%2", dir.filePath(u"onlyffplay"_s).toUtf8());
        dir.write(u"ffmpegdir.txt"_s, content);
    }
    const FFmpegProbe probe = ProbeFFmpeg(defaultDir, u"ffmpegdir.txt"_s);
    EXPECT_EQ(probe.missing, GetParam().expectMissing);
    if (GetParam().expectMissing) {
        // When nothing is found the paths still point into the default directory, although no
        // ffmpeg is there; callers must look at missing and not at whether the path is empty.
        EXPECT_EQ(probe.ffmpegPath, defaultDir + u"/ffmpeg"_s);
        EXPECT_EQ(probe.ffplayPath, defaultDir + u"/ffplay"_s);
    } else {
        EXPECT_EQ(probe.ffmpegPath, tools + u"/ffmpeg"_s);
        EXPECT_EQ(probe.ffplayPath, tools + u"/ffplay"_s);
    }
}

// The line is taken exactly as it stands: "%1 " with a trailing space names a different directory
// and so counts as missing. The second line is never tried, even when the first is wrong and the
// second is right.
INSTANTIATE_TEST_SUITE_P(
    Cases, FFmpegDirFile,
    ::testing::Values(DirFileCase{"NoDirFile", false, "", true},
                      DirFileCase{"DirFileNamesToolDir", true, "%1", false},
                      DirFileCase{"OnlyFirstLineCounts", true, "%1\r\n/nowhere\r\n", false},
                      DirFileCase{"FirstLineWrongSecondRight", true, "/nowhere\n%1\n", true},
                      DirFileCase{"Utf8ByteOrderMark", true, "\xEF\xBB\xBF%1", false},
                      DirFileCase{"DirWithOnlyFFplay", true, "%2", true},
                      DirFileCase{"LineUsedAsReadNotTrimmed", true, "%1 ", true},
                      DirFileCase{"EmptyFile", true, "", true},
                      DirFileCase{"OnlyByteOrderMark", true, "\xEF\xBB\xBF", true}),
    test::CaseName{});

TEST(FFmpegProbe, Utf16DirFileIsDecoded) {
    ScopedWorkingDir dir;
    const QString tools = MakeToolDir(dir, u"ツール"_s, true);
    // FF FE is the byte order mark of little-endian UTF-16.
    QByteArray bytes("\xFF\xFE");
    const QString line = tools + u"\r\n"_s;
    // size() counts 16-bit units, hence the factor of 2 for bytes. The units are copied in the
    // machine's own order, which fits the mark above only on a little-endian machine.
    bytes.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    dir.write(u"ffmpegdir.txt"_s, bytes);
    const FFmpegProbe probe = ProbeFFmpeg(QString(), u"ffmpegdir.txt"_s);
    EXPECT_FALSE(probe.missing);
    EXPECT_EQ(probe.ffmpegPath, tools + u"/ffmpeg"_s);
}

TEST(FFmpegProbe, NoFFmpegOnPathAndNoDirFile) {
    ScopedWorkingDir dir;
    const FFmpegProbe probe = ProbeFFmpeg(QString(), u"ffmpegdir.txt"_s);
    EXPECT_TRUE(probe.missing);
}

TEST(VlcInstallDir, SettingWinsEvenWhenEmpty) {
    {
        // Each setting has its own block, so the first one is undone before the second is made.
        ScopedEnv vlc("KANORIVE_VLC_DIR", "");
        EXPECT_EQ(ReadVlcInstallDir(), "");
    }
    {
        ScopedEnv vlc("KANORIVE_VLC_DIR", "/does/not/exist");
        EXPECT_EQ(ReadVlcInstallDir(), "/does/not/exist");
    }
}

TEST(VlcInstallDir, WithoutSettingFindsTheInstalledLibrary) {
    // A null QByteArray stands for no setting at all, unlike the empty string above, which is a
    // setting. The lookup then has to find the library itself.
    ScopedEnv vlc("KANORIVE_VLC_DIR", QByteArray());
    const std::string dir = ReadVlcInstallDir();
    ASSERT_FALSE(dir.empty()) << "libvlc5 is installed by scripts/install-deps";
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir + "/libvlc.so.5")));
}

}  // namespace
}  // namespace kanorive
