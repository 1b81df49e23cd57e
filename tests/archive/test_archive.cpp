// The archive of complete recordings: one line each, whatever the catalogue puts in a content id, and what a
// later run reads back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "archive/Archive.h"
#include "core/Errors.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

// The id called odd holds a tab and a newline, the two characters that separate columns and lines
// in the file. One Archive writes it, the raw bytes are checked for shape, and a second Archive
// has to recognise the same unchanged id from the file alone.
TEST(Archive, KeepsEveryRecordingOnOneLineAndKnowsItInTheNextRun) {
    QTemporaryDir dir;
    // Nothing here creates state/kanorive, so the first Append has to make the folders as well as
    // the file.
    const QString path = dir.filePath(u"state/kanorive/recorded.tsv"_s);
    const QString odd = u"[radio]vod;A\tB\nC;2026-12-14T06:00:00+09:00_2026-12-14T06:15:00+09:00"_s;
    {
        // The inner scope ends the writing Archive before the file is read, so the checks below
        // see what a finished run leaves behind.
        Archive archive(path);
        archive.Open(true);  // no file yet: an empty archive
        EXPECT_FALSE(archive.Contains(odd));
        archive.Append(u"plain"_s, u"2026-12-14T13:00:00Z"_s, dir.filePath(u"a.m4a"_s));
        // The path carries a newline too, so the id is not the one column that could break the
        // line.
        archive.Append(odd, u"2026-12-14T13:01:00Z"_s, dir.filePath(u"b\nc.m4a"_s));
        EXPECT_TRUE(archive.Contains(odd));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines and the end of the last
    // The short form of Append writes three columns, with no empty ones for the broadcast.
    EXPECT_EQ(lines[0].split('\t').size(), 3);
    EXPECT_EQ(lines[1].split('\t').size(), 3);

    Archive later(path);
    later.Open(false);
    EXPECT_TRUE(later.Contains(u"plain"_s));
    EXPECT_TRUE(later.Contains(odd));
    EXPECT_FALSE(later.Contains(u"other"_s));
}

TEST(Archive, ALineTellsItsBroadcastAfterThePathAndOlderLinesStillRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"recorded.tsv"_s);
    QFile older(path);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    // Written by hand rather than by Append, to pin the three-column form that has to stay
    // readable.
    older.write("old\t2026-04-01T00:00:00Z\t/music/old.m4a\n");
    older.close();
    {
        Archive archive(path);
        archive.Open(true);
        // The last three fields are series, broadcast start and title. The tab in the series would
        // add a column and the newline in the title would split the line if they were written as
        // they stand.
        archive.Append(ArchiveEntry{u"new"_s, u"2026-12-14T13:00:00Z"_s, u"/music/new.m4a"_s,
                                    u"講座\t入門編"_s, u"2026-12-14T06:00:00+09:00"_s, u"第1回\n第2回"_s});
        // Series and title are empty on either side of the start. If the empty series were dropped
        // on writing, the start would be read back as the series.
        archive.Append(ArchiveEntry{u"live"_s,
                                    u"2026-12-15T13:00:00Z"_s,
                                    u"/music/live.m4a"_s,
                                    {},
                                    u"2026-12-15T21:00:00+09:00"_s,
                                    {}});
    }
    const std::vector<ArchiveEntry> entries = ReadArchiveEntries(path);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].filePath, u"/music/old.m4a"_s);
    // Columns an older line does not have come back as empty strings, not as a failed read.
    EXPECT_TRUE(entries[0].series.isEmpty() && entries[0].broadcastStart.isEmpty() &&
                entries[0].title.isEmpty());
    EXPECT_EQ(entries[1].filePath, u"/music/new.m4a"_s);
    EXPECT_EQ(entries[1].series, u"講座 入門編"_s) << "a tab in a value is kept as a blank";
    EXPECT_EQ(entries[1].broadcastStart, u"2026-12-14T06:00:00+09:00"_s);
    EXPECT_EQ(entries[1].title, u"第1回 第2回"_s);
    EXPECT_EQ(entries[2].broadcastStart, u"2026-12-15T21:00:00+09:00"_s) << "empty fields keep their places";
    EXPECT_TRUE(entries[2].title.isEmpty());
    Archive later(path);
    later.Open(false);
    EXPECT_TRUE(later.Contains(u"old"_s) && later.Contains(u"new"_s) && later.Contains(u"live"_s));
}

TEST(Archive, WithoutAPathHoldsAndWritesNothing) {
    // Braces are needed here: with parentheses, C++ would take the line as the declaration of a
    // function.
    Archive none{QString()};
    none.Open(true);
    none.Append(u"id"_s, u"2026-12-14T13:00:00Z"_s, u"/x.m4a"_s);
    // Without a path the appended id is not even kept in memory for this run.
    EXPECT_FALSE(none.Contains(u"id"_s));
}

TEST(Archive, ThatCannotBeWrittenIsAnError) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"state"_s));  // a file where the archive's folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Archive archive(dir.filePath(u"state/recorded.tsv"_s));
    // The folder cannot be made because a file already has its name, and Append reports that by
    // throwing Error.
    EXPECT_THROW(archive.Append(u"id"_s, u"2026-12-14T13:00:00Z"_s, u"/x.m4a"_s), Error);
    // An id counts as recorded once its line is written. If it were remembered after a failed
    // write, the recording would be taken as listed although the file lacks it.
    EXPECT_FALSE(archive.Contains(u"id"_s));
}

TEST(Archive, KnowsABroadcastRecordedBeforeByEitherOfItsIds) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"recorded.tsv"_s);
    // The third and fourth parts of this id, "r3,130" and "2026121400002", make up the live id
    // r3-130-2026121400002. The title and the times play no part in that match.
    const QString catchUp =
        u"[radio]vod;ラジオ英会話;r3,130;2026121400002;2026-12-14T06:00:00+09:00_2026-12-14T06:15:00+09:00"_s;
    {
        Archive archive(path);
        archive.Open(true);
        EXPECT_FALSE(archive.ContainsBroadcast(u"r3-130-2026121400002"_s));
        archive.Append(catchUp, u"2026-12-14T13:00:00Z"_s, dir.filePath(u"a.m4a"_s));
        // This one is stored under its live id, so the match is tested in the other direction as
        // well.
        archive.Append(u"r1-130-2026121500007"_s, u"2026-12-15T13:00:00Z"_s, dir.filePath(u"b.m4a"_s));
        EXPECT_TRUE(archive.ContainsBroadcast(u"r3-130-2026121400002"_s));  // recorded from the catch-up
    }
    Archive later(path);
    later.Open(false);
    EXPECT_TRUE(later.ContainsBroadcast(u"r3-130-2026121400002"_s));
    EXPECT_TRUE(later.ContainsBroadcast(catchUp));
    // Recorded live: its catch-up episode, whatever its title, is the same broadcast.
    EXPECT_TRUE(later.ContainsBroadcast(u"[radio]vod;別の題;r1,130;2026121500007;x_y"_s));
    // One digit off in the last part, or another service before the same numbers, makes another
    // broadcast.
    EXPECT_FALSE(later.ContainsBroadcast(u"r1-130-2026121500008"_s));
    EXPECT_FALSE(later.ContainsBroadcast(u"r2-130-2026121500007"_s));
    // An id without a key is matched as it stands, and only so.
    EXPECT_FALSE(later.ContainsBroadcast(u"[radio]vod;T;r3;2026121400002;x_y"_s));
    // An empty id matches no line.
    EXPECT_FALSE(later.ContainsBroadcast(QString()));
}

}  // namespace
}  // namespace kanorive
