// The programme's notes in a recording: the cast in the comment, the tracklist in the description and the
// lyrics, the genre; written by TagLib into a real .m4a made by ffmpeg, checked with ffprobe and read back.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "archive/RecordingTags.h"
#include "support/Hls.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

// A one-second .m4a with the tags the recorder writes, made by ffmpeg.
QString MakeRecording(const QTemporaryDir& dir, const QString& comment) {
    // The file lies in the caller's temporary folder and goes away with it, so dir must outlive
    // the use of the returned path.
    const QString path = dir.filePath(u"recording.m4a"_s);
    // lavfi generates the tone itself, so the test needs no sample recording.
    QStringList arguments{u"-v"_s,        u"error"_s,
                          u"-f"_s,        u"lavfi"_s,
                          u"-i"_s,        u"sine=frequency=440:duration=1"_s,
                          u"-c:a"_s,      u"aac"_s,
                          u"-metadata"_s, u"title=冬の夜の室内楽"_s,
                          u"-metadata"_s, u"album=夜のクラシック散歩"_s};
    // Leaves the tag out altogether, so that a recording without a sub-title can be tested.
    if (!comment.isEmpty()) {
        arguments << u"-metadata"_s << u"comment="_s + comment;
    }
    // With -y ffmpeg overwrites without asking; a question would wait for an answer until the time
    // runs out.
    arguments << u"-y"_s << path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(test::FindProgram(u"ffmpeg"_s), arguments);
    // EXPECT is used because ASSERT cannot return from a function that gives back a value. A
    // failure is noted and the path returned all the same.
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
    return path;
}

ProgrammeNotes Notes() {
    ProgrammeNotes notes;
    // One person has a role and one has none; the second is listed under 出演 in the expected text.
    notes.cast = {{u"司会"_s, u"山田花子"_s}, {{}, u"鈴木一郎"_s}};
    MusicPiece piece;
    piece.name = u"冬のうた"_s;
    piece.composer = u"作曲者乙"_s;
    piece.artists = {{u"歌手丁"_s, {}, u"歌"_s}};
    // 245 seconds is 4 × 60 + 5 and is written as 4:05.
    piece.durationSec = 245;
    MusicPiece second;
    // A piece with nothing but a name gives just the quoted name, with no empty brackets or time
    // after it.
    second.name = u"春のうた"_s;
    notes.music = {piece, second};
    // The two names are joined by a full-width slash in the genre tag; the code before them is not
    // written.
    notes.genres = {{u"0402"_s, u"音楽"_s, u"クラシック・オペラ"_s}};
    return notes;
}

// The text expected from the cast in Notes(), and below it the text from its music; a change to
// Notes() has to be followed in both.
const QString kCast = u"司会：山田花子／出演：鈴木一郎"_s;
const QString kTracklist = u"「冬のうた」（作曲：作曲者乙）演奏：歌手丁（歌） 4:05\n「春のうた」"_s;

TEST(ProgrammeTags, GoIntoTheFileAfterTheSubTitleKeepingItsOtherTags) {
    QTemporaryDir dir;
    const QString path = MakeRecording(dir, u"▽第１回 はじめの一歩"_s);
    // WriteProgrammeNotes returns an empty string on success and a message otherwise, so comparing
    // with QString() prints the reason when it fails.
    ASSERT_EQ(WriteProgrammeNotes(path, Notes()), QString());

    // ffprobe reads the file independently of the code that wrote it, which shows that other
    // programs find the tags under their usual names.
    const QJsonObject tags = test::ProbeJson(path).value(u"format").toObject().value(u"tags").toObject();
    EXPECT_EQ(tags.value(u"title").toString(), u"冬の夜の室内楽"_s);
    EXPECT_EQ(tags.value(u"album").toString(), u"夜のクラシック散歩"_s);
    EXPECT_EQ(tags.value(u"comment").toString(), u"▽第１回 はじめの一歩\n"_s + kCast);
    EXPECT_EQ(tags.value(u"description").toString(), kTracklist);
    EXPECT_EQ(tags.value(u"lyrics").toString(), kTracklist);
    EXPECT_EQ(tags.value(u"genre").toString(), u"音楽／クラシック・オペラ"_s);
    // The audio must survive the rewriting of the tags. AAC works in fixed frames with padding, so
    // the length is checked with some room.
    EXPECT_NEAR(test::Probe(path).durationSeconds, 1.0, 0.2);

    const std::optional<RecordingTags> read = ReadRecordingTags(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tracklist, kTracklist);
    EXPECT_EQ(read->genre, u"音楽／クラシック・オペラ"_s);
    // The subTitle read back is the whole comment, with the cast on the line after the sub-title.
    EXPECT_EQ(read->subTitle, u"▽第１回 はじめの一歩\n"_s + kCast);
    EXPECT_EQ(read->title, u"冬の夜の室内楽"_s);
}

TEST(ProgrammeTags, WrittenTwiceAreWrittenOnceAndWithoutASubTitleStandAlone) {
    QTemporaryDir dir;
    const QString path = MakeRecording(dir, {});
    ASSERT_EQ(WriteProgrammeNotes(path, Notes()), QString());
    // The second call finds its cast already in the comment and must not add it again. Without a
    // sub-title there is also no blank line before the cast.
    ASSERT_EQ(WriteProgrammeNotes(path, Notes()), QString());
    const std::optional<RecordingTags> read = ReadRecordingTags(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->subTitle, kCast);
    EXPECT_EQ(read->tracklist, kTracklist);
}

TEST(ProgrammeTags, LeaveTheTagsTheNotesDoNotHave) {
    QTemporaryDir dir;
    const QString path = MakeRecording(dir, u"副題"_s);
    ProgrammeNotes castOnly;
    castOnly.cast = {{{}, u"鈴木一郎"_s}};
    ASSERT_EQ(WriteProgrammeNotes(path, castOnly), QString());
    // Empty notes change nothing: they neither clear the cast written just before nor add empty
    // tags.
    ASSERT_EQ(WriteProgrammeNotes(path, ProgrammeNotes{}), QString());
    const std::optional<RecordingTags> read = ReadRecordingTags(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->subTitle, u"副題\n出演：鈴木一郎"_s);
    EXPECT_EQ(read->tracklist, QString());
    EXPECT_EQ(read->genre, QString());
    EXPECT_EQ(read->title, u"冬の夜の室内楽"_s);
}

TEST(ProgrammeTags, AreRefusedForAFileThatIsNoRecording) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"not.m4a"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an mp4 file");
    // Closed so that the bytes are on disk before the path is opened again by the call under test.
    file.close();
    EXPECT_FALSE(WriteProgrammeNotes(path, Notes()).isEmpty());
    // A missing file is reported through the returned message, like one that is not an MP4.
    EXPECT_FALSE(WriteProgrammeNotes(dir.filePath(u"missing.m4a"_s), Notes()).isEmpty());
}

}  // namespace
}  // namespace kanorive
