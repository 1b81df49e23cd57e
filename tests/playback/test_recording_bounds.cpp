// A bounded recording ends the program that writes it, however that program behaves. Real ffmpeg cannot be
// made to write faster than any audio, nor to ignore SIGTERM, so a shell script stands in for it here; the
// recorder's own tests run real ffmpeg against streams past their bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "playback/Recording.h"
#include "playback/RecordingBounds.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

// A content id is outside input: a length of decades bounds a try no further than a day's programme does.
TEST(RecordingBoundsOfAProgramme, AClaimedLengthOfDecadesBoundsATryAsADayWould) {
    const auto before = RecordingBounds::Clock::now();
    const RecordingBounds day = RecordingBounds::ForProgramme(24 * 3600);
    const RecordingBounds decades = RecordingBounds::ForProgramme(qint64(68) * 365 * 24 * 3600);
    EXPECT_DOUBLE_EQ(decades.maxSeconds, day.maxSeconds);
    EXPECT_EQ(decades.maxBytes, day.maxBytes);
    EXPECT_LE(decades.deadline - before, std::chrono::hours(3 * 24 + 1));
    EXPECT_DOUBLE_EQ(RecordingBounds::ForProgramme(-5).maxSeconds, 0);
}

struct BoundedRunCase {
    const char* name;
    const char* script;   // sh, with the output file as "$out"
    int deadlineSeconds;  // from the start; 0: the six-second programme's own
    const char* failure;  // why the try fails
    int withinSeconds;    // the run ends this soon
};

class BoundedRun : public ::testing::TestWithParam<BoundedRunCase> {};

TEST_P(BoundedRun, EndsTheProgramAndLeavesNothing) {
    const BoundedRunCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(u"writer"_s);
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nfor out; do :; done\n" + QByteArray(c.script) + "\n");
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    RecordingRequest request;
    request.ffmpegPath = program;
    request.url = u"http://127.0.0.1:9/index.m3u8"_s;
    request.targetPath = dir.filePath(u"out/programme.m4a"_s);
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"out"_s));
    request.bounds = RecordingBounds::ForProgramme(6);
    if (c.deadlineSeconds > 0) {
        request.bounds->deadline = RecordingBounds::Clock::now() + std::chrono::seconds(c.deadlineSeconds);
    }

    QElapsedTimer timer;
    timer.start();
    const RecordingOutcome outcome = RecordStream(request);
    std::cout << "ended after " << timer.elapsed() << " ms\n";
    EXPECT_LT(timer.elapsed(), c.withinSeconds * 1000);
    EXPECT_FALSE(outcome.kept);
    EXPECT_FALSE(outcome.failure.MayPass());
    EXPECT_EQ(outcome.failure.Reason().toStdString(), c.failure);
    EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedRun,
    ::testing::Values(
        // 20 MB a second: past the six-second programme's 8.6 MiB in half a second.
        BoundedRunCase{"ThatWritesPastTheSizeOfAnyAudio",
                       "while :; do head -c 1048576 /dev/zero; sleep 0.05; done > \"$out\"", 0,
                       "the stream runs past the programme's length", 5},
        BoundedRunCase{"ThatWaitsPastTheDeadline", "exec sleep 30", 1, "the stream did not end in time", 4},
        BoundedRunCase{"ThatIgnoresSigtermPastTheDeadline", "trap '' TERM; while :; do sleep 0.1; done", 1,
                       "the stream did not end in time", 7}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
