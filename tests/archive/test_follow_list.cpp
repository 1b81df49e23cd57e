// The follow list: the corners and series a listener follows, one a line, read with its odd lines told by
// number, changed without losing the listener's comments, and written in one step.
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "archive/FollowList.h"
#include "core/Errors.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

// Replaces the content of an existing file but does not make folders, so a test that writes into a
// subfolder has to create it first.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// For ids known to be valid: value() throws on a text that is no id, which fails the test at once.
FollowId Id(const char* text) {
    return ReadFollowId(QString::fromUtf8(text)).value();
}

TEST(FollowList, IsInTheConfigurationFolder) {
    // The variable belongs to the whole process. It is unset again below, both to test the
    // fallback to ~/.config and so that later tests do not see this folder.
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(DefaultFollowListPath(), u"/somewhere/config/kanorive/follow.txt"_s);
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultFollowListPath(), QDir::homePath() + u"/.config/kanorive/follow.txt"_s);
}

TEST(FollowList, ReadsIdsWithTheirTitlesAndTellsOddLinesByNumber) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"follow.txt"_s);
    Write(path,
          "# followed series\n"
          "RQQV1NLXQN/01 大相撲中継\n"
          "\n"
          "  LR47WW9K14\tまいにちハングル講座  \n"
          "not an id at all\n"
          "RQQV1NLXQN/01 again\n"
          "A/B/C\n"
          "SHORT\r\n"
          "J8792PY43V/13");
    FollowList list(path);
    list.Load();
    ASSERT_EQ(list.Entries().size(), 3u);
    EXPECT_EQ(list.Entries()[0].id, (FollowId{FollowId::Kind::Corner, u"RQQV1NLXQN"_s, u"01"_s}));
    EXPECT_EQ(list.Entries()[0].title, u"大相撲中継"_s);
    EXPECT_EQ(list.Entries()[0].line, 2);
    // An id without a slash is a series and leaves the corner part empty.
    EXPECT_EQ(list.Entries()[1].id, (FollowId{FollowId::Kind::Series, u"LR47WW9K14"_s, {}}));
    EXPECT_EQ(list.Entries()[1].title, u"まいにちハングル講座"_s);
    EXPECT_EQ(list.Entries()[2].id.Text(), u"J8792PY43V/13"_s);
    EXPECT_EQ(list.Entries()[2].title, QString());
    std::vector<int> lines;
    for (const FollowProblem& problem : list.Problems()) {
        lines.push_back(problem.line);
        EXPECT_FALSE(problem.why.isEmpty());
    }
    EXPECT_EQ(lines, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_TRUE(list.Problems()[1].why.contains(u"2"_s)) << list.Problems()[1].why.toStdString();
}

TEST(FollowList, IsEmptyWhenThereIsNoFileAndRefusesOneThatIsNotText) {
    QTemporaryDir dir;
    FollowList missing(dir.filePath(u"none/follow.txt"_s));
    missing.Load();
    EXPECT_TRUE(missing.Entries().empty());
    const QString binary = dir.filePath(u"binary.txt"_s);
    // The bytes ff and fe cannot occur in UTF-8. The whole file is refused, not just this line,
    // although the id before them is well formed.
    Write(binary, "RQQV1NLXQN/01 \xff\xfe\n");
    FollowList broken(binary);
    EXPECT_THROW(broken.Load(), Error);
    // The path exists but is a folder, so unlike a missing file it is an error.
    FollowList folder(dir.path());
    EXPECT_THROW(folder.Load(), Error);
}

TEST(FollowList, AddsAndRemovesIdsOnceKeepingCommentsAndOddLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"config/kanorive/follow.txt"_s);
    QDir().mkpath(dir.filePath(u"config/kanorive"_s));
    Write(path, "# mine\nRQQV1NLXQN/01 大相撲中継\nodd line\n");
    FollowList list(path);
    list.Load();
    // The newline in the title would start a second line in the file, so it is saved as a blank.
    EXPECT_TRUE(list.Add(Id("LR47WW9K14"), u"まいにち\nハングル講座"_s));
    // Ids are compared without their titles. The refused call also leaves the first title in
    // place, as the saved text shows.
    EXPECT_FALSE(list.Add(Id("LR47WW9K14"), u"again"_s));
    EXPECT_FALSE(list.Add(Id("RQQV1NLXQN/01")));
    EXPECT_TRUE(list.Add(Id("J8792PY43V/13")));
    EXPECT_TRUE(list.Remove(Id("RQQV1NLXQN/01")));
    EXPECT_FALSE(list.Remove(Id("RQQV1NLXQN/01")));
    list.Save();
    // Additions go to the end in the order they were made, and the removal takes out its own line
    // and nothing else.
    EXPECT_EQ(ReadAll(path), "# mine\nodd line\nLR47WW9K14 まいにち ハングル講座\nJ8792PY43V/13\n");

    FollowList later(path);
    later.Load();
    ASSERT_EQ(later.Entries().size(), 2u);
    EXPECT_TRUE(later.Contains(Id("LR47WW9K14")));
    EXPECT_FALSE(later.Contains(Id("RQQV1NLXQN/01")));
}

TEST(FollowList, MakesItsFolderAndANewFileAsTheUmaskSays) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"new/kanorive/follow.txt"_s);
    // The umask is process-wide, so it is put back as soon as the file is written. Ordinary file
    // creation asks for 0666, and 0666 without the bits of 027 is 0640.
    const mode_t umaskBefore = ::umask(027);
    FollowList list(path);
    list.Load();
    list.Add(Id("LR47WW9K14"));
    list.Save();
    ::umask(umaskBefore);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadAll(path), "LR47WW9K14\n");
}

TEST(FollowList, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"follow.txt"_s);
    const QByteArray old = "RQQV1NLXQN/01 old\n";
    Write(path, old);
    FollowList list(path);
    list.Load();
    // The long title takes the new content to 230 bytes, 18 for the old line and 212 for the new,
    // well over the 64-byte limit set below.
    list.Add(Id("LR47WW9K14"), QString(200, u'x'));
    // The file-size limit makes the write fail part way, as a full disk would.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ ends the process by default. When it is ignored, the write fails with an error code
    // that Save can turn into an exception.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Lowering the soft limit alone leaves the hard one as it was, so an unprivileged process can
    // raise the limit again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // EXPECT and not ASSERT, so that a failure still reaches the two lines that restore the limit
    // and the handler. Left in place, the limit would hit whatever file the process writes next.
    EXPECT_THROW(list.Save(), Error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadAll(path), old);
    // QDir::Hidden is needed to catch a leftover temporary file whose name begins with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"follow.txt"_s});
}

struct IdCase {
    const char* name;
    const char* text;
    bool valid;
};

class FollowIdOf : public ::testing::TestWithParam<IdCase> {};

// An id that is read must also give back exactly the text it came from, since that text is what
// the list saves.
TEST_P(FollowIdOf, TextIsReadOrRefused) {
    const std::optional<FollowId> id = ReadFollowId(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(id.has_value(), GetParam().valid);
    if (id) {
        EXPECT_EQ(id->Text(), QString::fromUtf8(GetParam().text));
    }
}

// A series alone needs exactly ten characters, so nine and eleven are refused. With a corner after
// the slash the site id may be shorter, as in 0164/01.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowIdOf,
    ::testing::Values(IdCase{"ACorner", "RQQV1NLXQN/01", true}, IdCase{"AnOldShortSiteId", "0164/01", true},
                      IdCase{"ASeries", "LR47WW9K14", true}, IdCase{"NineCharacters", "LR47WW9K1", false},
                      IdCase{"ElevenCharacters", "LR47WW9K141", false},
                      IdCase{"NoCorner", "RQQV1NLXQN/", false}, IdCase{"NoSite", "/01", false},
                      IdCase{"ThreeParts", "A/B/C", false}, IdCase{"ASpace", "RQQV1 NLXQN", false},
                      IdCase{"APathOutside", "../../etc", false}, IdCase{"Empty", "", false}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
