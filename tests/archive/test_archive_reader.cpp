// The archive read as it grows, as the library server reads it: only what was appended, and the whole file
// again when it was replaced, cut short or rewritten.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "archive/ArchiveReader.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

// The path is made from the id, so an entry can be traced to its line. With a one-letter id a line
// is 38 bytes, which the size comparisons in the rewrite cases rely on.
QByteArray Line(const QString& id) {
    return (id + u"\t2026-04-01T00:00:00Z\t/library/"_s + id + u".m4a\n"_s).toUtf8();
}

// ASSERT_TRUE needs a void function and leaves just this helper, not the test that called it. The
// QFile closes on return, so the bytes are in the file before the reader looks.
void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(mode));
    file.write(bytes);
}

// Takes the finished lines in file order. A line without its end is reported in last and does not
// show up here.
QStringList Ids(const ArchiveChange& change) {
    QStringList ids;
    for (const ArchiveEntry& entry : change.added) {
        ids << entry.contentsId;
    }
    return ids;
}

class ArchiveGrowing : public ::testing::Test {
protected:
    void SetUp() override { Write(path, Line(u"A"_s) + Line(u"B"_s), QIODevice::WriteOnly); }

    QTemporaryDir dir;
    // Members are initialised in the order they are declared, so dir must come before path and
    // path before reader. The reader is built before SetUp writes the file, so it first meets the
    // file in Read.
    QString path = dir.filePath(u"recorded.tsv"_s);
    ArchiveReader reader{path};
};

TEST_F(ArchiveGrowing, IsReadWholeFirstThenOnlyFromWhereItGrew) {
    const ArchiveChange first = reader.Read();
    EXPECT_TRUE(first.whole);
    EXPECT_EQ(Ids(first), QStringList({u"A"_s, u"B"_s}));
    // Read remembers how far it got, so a second call on an untouched file reports no change.
    EXPECT_FALSE(reader.Read().Changed()) << "nothing new";
    Write(path, Line(u"C"_s), QIODevice::Append);
    const ArchiveChange grown = reader.Read();
    EXPECT_FALSE(grown.whole);
    EXPECT_EQ(Ids(grown), QStringList({u"C"_s}));
}

TEST_F(ArchiveGrowing, ALastLineWithoutItsEndIsTakenAsItIsAndReadAgainWhenEnded) {
    // Moves the reader past A and B, so that what follows is read as growth and not as a first
    // whole read.
    reader.Read();
    // The line stops in the middle of its path, as a reader may find it while it is being written.
    Write(path, "D\t2026-04-01T00:00:00Z\t/library/D", QIODevice::Append);
    const ArchiveChange unfinished = reader.Read();
    EXPECT_TRUE(unfinished.added.empty());
    ASSERT_TRUE(unfinished.last.has_value());
    EXPECT_EQ(unfinished.last->filePath, u"/library/D"_s);
    // Ends the unfinished line and adds a whole one in the same write.
    Write(path, ".m4a\n" + Line(u"E"_s), QIODevice::Append);
    const ArchiveChange ended = reader.Read();
    EXPECT_FALSE(ended.whole);
    // D comes again, now as a finished line, so the reader must not have moved its place past the
    // unfinished one. Otherwise it would go on from ".m4a" and lose D.
    EXPECT_EQ(Ids(ended), QStringList({u"D"_s, u"E"_s}));
    EXPECT_EQ(ended.added[0].filePath, u"/library/D.m4a"_s);
    EXPECT_FALSE(ended.last.has_value());
}

struct RewriteCase {
    const char* name;
    QByteArray bytes;
    bool replaced;  // written to another file and renamed over, as editors save
};

// ArchiveGrowing is already a gtest fixture, so the parameter comes through WithParamInterface.
// TestWithParam would bring in a second Test base.
class ArchiveRewritten : public ArchiveGrowing, public ::testing::WithParamInterface<RewriteCase> {};
using test::PrintTo;

TEST_P(ArchiveRewritten, IsReadWholeAgain) {
    reader.Read();
    const RewriteCase& c = GetParam();
    if (c.replaced) {
        Write(path + u".new"_s, c.bytes, QIODevice::WriteOnly);
        // QFile::rename does not overwrite an existing file, so the old one has to be removed
        // first.
        ASSERT_TRUE(QFile::remove(path) && QFile::rename(path + u".new"_s, path));
    } else {
        // The same path is rewritten in place. Three lines make 114 bytes against the 76 already
        // read, so a check for a shrunken file would miss it and the reader has to notice that the
        // earlier content differs.
        Write(path, c.bytes, QIODevice::WriteOnly | QIODevice::Truncate);
    }
    const ArchiveChange change = reader.Read();
    EXPECT_TRUE(change.whole);
    // More than one line's 38 bytes means the case wrote X, Y and Z; otherwise it wrote X alone.
    EXPECT_EQ(Ids(change),
              QStringList({u"X"_s}) +
                  (c.bytes.size() > Line(u"X"_s).size() ? QStringList{u"Y"_s, u"Z"_s} : QStringList{}));
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveRewritten,
                         ::testing::Values(RewriteCase{"Shorter", Line(u"X"_s), false},
                                           RewriteCase{"LongerWithOtherLinesBefore",
                                                       Line(u"X"_s) + Line(u"Y"_s) + Line(u"Z"_s), false},
                                           RewriteCase{"ReplacedByAnotherFile",
                                                       Line(u"X"_s) + Line(u"Y"_s) + Line(u"Z"_s), true}),
                         test::CaseName());

TEST(ArchiveReader, AMissingFileIsAnEmptyArchiveAndOneMadeLaterIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"recorded.tsv"_s);
    ArchiveReader reader(path);
    // A missing file is neither an error nor a change while nothing has been read yet.
    EXPECT_FALSE(reader.Read().Changed());
    Write(path, Line(u"A"_s), QIODevice::WriteOnly);
    EXPECT_EQ(Ids(reader.Read()), QStringList({u"A"_s}));
    ASSERT_TRUE(QFile::remove(path));
    // Once entries were read, the loss of the file is a change: whole tells the caller to drop
    // what it holds.
    EXPECT_TRUE(reader.Read().whole) << "everything it listed is gone";
}

}  // namespace
}  // namespace kanorive
