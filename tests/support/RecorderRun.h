#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QDate>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/LoopbackServer.h"
#include "support/Processes.h"

namespace kanorive::test {

// kanorive-rec as a user runs it: the real program against the loopback HTTPS catalogue of one corner and
// its generated HLS streams.

inline constexpr int kRunTimeoutMs = 120000;
inline constexpr int kStreamSeconds = 4;

inline const QString kSeriesTitle = QStringLiteral("まいにちフランス語");
inline const QString kSeriesPath =
    QStringLiteral("/radio-api/app/v1/web/ondemand/series?site_id=PMMJ59J6N2&corner_site_id=01");
inline constexpr const char* kNewArrivalsPathText = "/radio-api/app/v1/web/ondemand/corners/new_arrivals";
inline const QString kNewArrivalsPath = QString::fromUtf8(kNewArrivalsPathText);

struct ServedEpisode {
    QString id;
    QString title;
    QString stream;                // path on the server
    int day;                       // of December 2026, the broadcast
    int closesInDays;              // from today in Japan; negative: it has left the catalogue
    int seconds = kStreamSeconds;  // the programme's length as its content id gives it
};

// The day it leaves the catalogue, at 06:15 in Japan.
QDate ClosingDate(const ServedEpisode& e);
// As the recorder prints it.
QString PrintedClosing(const ServedEpisode& e);
QString ContentsId(const ServedEpisode& e);

// The recorder's environment: `server` as the catalogue, its state under `stateDir` and its configuration
// beside it.
QProcessEnvironment RecorderEnvironment(const LoopbackServer& server, const QString& stateDir);

using Spoiler = std::function<void(QJsonObject& newArrivals, QJsonObject& series)>;

// A corner of three episodes, each a four-second stream with cover art, served to the real kanorive-rec in a
// work folder of the test's own.
class RecorderRun : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // `spoil`, when given, changes the documents before they are served.
    void ServeCatalogue(const Spoiler& spoil = {});
    // The segment at `path` (under the generated streams) served `seconds` late.
    void DelaySegment(const QString& path, double seconds) const;
    // One episode recorded from a stream whose third segment comes `delaySeconds` late; answers once the
    // recorder or its ffmpeg waits for it.
    void StartSlowRecording(QProcess& process, double delaySeconds, const QStringList& more = {});

    QProcessEnvironment Environment() const;
    void Start(QProcess& process, const QStringList& arguments) const;
    RunOutput RunRec(const QStringList& arguments) const;

    QStringList RecordSeries(const QStringList& more = {}) const {
        return QStringList{QStringLiteral("record"), QStringLiteral("--series"),
                           QStringLiteral("PMMJ59J6N2/01"), QStringLiteral("-o"), QStringLiteral("out")} +
               more;
    }

    QString StateDir() const { return work.filePath(QStringLiteral("state")); }
    QString ArchivePath() const { return StateDir() + QStringLiteral("/kanorive/recorded.tsv"); }
    QString Target(const ServedEpisode& e) const;
    QStringList ArchiveLines() const;
    // Every file under the work folder but the archive.
    QStringList FilesLeft() const;

    static inline QTemporaryDir* root_ = nullptr;
    QTemporaryDir work;
    std::unique_ptr<LoopbackServer> server;
    std::vector<ServedEpisode> episodes;
    QMap<QString, QString> moreEnvironment;  // for the recorder's runs, beside RecorderEnvironment's
};

}  // namespace kanorive::test
