// The library's page in Debian's headless chromium, driven by puppeteer-core: it lists the newest recordings
// and the series, opens a series' list, plays one of it, changes its speed, seeks with a range request,
// resumes after a reload, fits a phone's screen, tells on loopback how to serve the phones, and speaks
// Japanese to a browser in Japanese.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include "support/ServedLibrary.h"

namespace kanorive {
namespace {

using test::LibraryRecording;
using test::ServedLibrary;

// Runs the whole visit to the page as one browser session and judges it afterwards. The driver is
// installed into the build folder, a library is served on loopback, and a node script drives the
// browser and prints one JSON object of what it saw. The checks below only read that object, so a
// key they use has to be written by the script under the same name. A missing browser skips the
// test, while a driver that cannot be installed fails it.
TEST(LibraryPage, PlaysARecordingAtAnotherSpeedSeeksWithARangeAndResumesWhereItStoppedAfterAReload) {
    if (!QFileInfo(u"/usr/bin/chromium"_qs).isExecutable()) {
        GTEST_SKIP() << "Debian's chromium is not installed (scripts/install-deps installs it)";
    }
    const QString modules = QStringLiteral(KANORIVE_BINARY_DIR "/node");
    QProcess install;
    install.start(QStringLiteral(KANORIVE_SOURCE_DIR "/scripts/install-browser-driver"), {modules});
    // The wait comes first because the exit code means nothing until the process has ended.
    ASSERT_TRUE(install.waitForFinished(240000) && install.exitCode() == 0)
        << "npm could not install puppeteer-core: " << install.readAllStandardError().toStdString();

    // A long recording, so that a seek far into it needs bytes not yet fetched.
    ServedLibrary library({
        {u"EN_0410"_qs, u"ラジオ英会話/2026-04-10 Lesson 5.m4a"_qs, u"Lesson 5 買い物"_qs, u"ラジオ英会話"_qs,
         u"2026-04-10"_qs, u"At the shop"_qs, 1200, true},
        {u"EN_0409"_qs, u"ラジオ英会話/2026-04-09 Lesson 4.m4a"_qs, u"Lesson 4"_qs, u"ラジオ英会話"_qs,
         u"2026-04-09"_qs, u"Directions"_qs, 5, true},
        {u"FR_0408"_qs, u"まいにちフランス語/2026-04-08 Leçon 1.m4a"_qs, u"Leçon 1"_qs,
         u"まいにちフランス語"_qs, u"2026-04-08"_qs, QString(), 4, false},
    });
    // Port 0 lets the system pick a free one, so the address is known only from what Serve
    // returns.
    const QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty());

    const QString screenshot = QStringLiteral(KANORIVE_BINARY_DIR "/serve-page-phone.png");
    // A picture left by an earlier run would otherwise satisfy the size check at the end.
    QFile::remove(screenshot);
    QProcess node;
    node.start(u"node"_qs, {QStringLiteral(KANORIVE_SOURCE_DIR "/tests/serve/browser/page_check.mjs"),
                            modules + u"/node_modules"_qs, base, screenshot});
    ASSERT_TRUE(node.waitForFinished(120000)) << "the browser did not finish";
    const QByteArray printed = node.readAllStandardOutput();
    // Output that is not JSON parses to an empty object, so a script that crashed is caught by the
    // next line, which prints its error output.
    const QJsonObject seen = QJsonDocument::fromJson(printed).object();
    ASSERT_FALSE(seen.isEmpty()) << printed.toStdString() << node.readAllStandardError().toStdString();
    ASSERT_FALSE(seen.contains(u"error"_qs)) << seen[u"error"].toString().toStdString();

    // Newest first by date, from 10 April back to 8 April, across both series.
    EXPECT_EQ(seen[u"titles"].toArray(), QJsonArray({u"Lesson 5 買い物"_qs, u"Lesson 4"_qs, u"Leçon 1"_qs}));
    EXPECT_EQ(seen[u"series"].toArray(), QJsonArray({u"ラジオ英会話"_qs, u"まいにちフランス語"_qs}));
    EXPECT_EQ(seen[u"qrCodes"].toInt(), 0) << "on loopback, no code a phone cannot use";
    EXPECT_TRUE(seen[u"loopbackAdvice"].toString().contains(u"kanorive-rec serve --listen 0.0.0.0:8123"_qs))
        << seen[u"loopbackAdvice"].toString().toStdString();
    EXPECT_EQ(seen[u"language"].toString(), u"en"_qs);
    EXPECT_EQ(seen[u"seriesItemsBeforeOpening"].toInt(), 0) << "a series' list comes when it is opened";
    EXPECT_EQ(seen[u"seriesTitles"].toArray(), QJsonArray({u"Lesson 5 買い物"_qs, u"Lesson 4"_qs}));
    EXPECT_GT(seen[u"played"].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(seen[u"rate"].toObject()[u"rate"].toDouble(), 1.5);
    EXPECT_TRUE(seen[u"rate"].toObject()[u"pitch"].toBool());
    // One key press adds 0.1 to the 1.5 set before; the tolerance only absorbs floating-point
    // rounding.
    EXPECT_NEAR(seen[u"rateAfterKey"].toDouble(), 1.6, 1e-9) << "] speeds up";
    EXPECT_FALSE(seen[u"rangesAfterSeek"].toArray().isEmpty())
        << QJsonDocument(seen[u"allRanges"].toArray()).toJson().toStdString();
    // The recording lasts 1200 seconds, so this place is in its last quarter. After the reload the
    // position may differ by 1.5 seconds at most.
    EXPECT_GT(seen[u"positionBefore"].toDouble(), 900.0);
    EXPECT_NEAR(seen[u"positionAfter"].toDouble(), seen[u"positionBefore"].toDouble(), 1.5);
    EXPECT_EQ(seen[u"titleAfter"].toString(), u"Lesson 5 買い物"_qs);
    // The speed kept is the one after the key press, 1.6, not the 1.5 chosen first.
    EXPECT_EQ(seen[u"rateRemembered"].toString(), u"1.60×"_qs);
    const QJsonObject japanese = seen[u"japanese"].toObject();
    EXPECT_EQ(japanese[u"language"].toString(), u"ja"_qs);
    EXPECT_EQ(japanese[u"speed"].toString(), u"速度"_qs);
    EXPECT_EQ(japanese[u"feeds"].toString(), u"ポッドキャストのフィード"_qs);
    EXPECT_EQ(japanese[u"titleResumed"].toString(), u"Lesson 5 買い物"_qs) << "the same browser's place";
    EXPECT_TRUE(seen[u"pageErrors"].toArray().isEmpty());
    EXPECT_TRUE(QFileInfo(screenshot).size() > 10000) << "the phone-sized screenshot";
}

}  // namespace
}  // namespace kanorive
