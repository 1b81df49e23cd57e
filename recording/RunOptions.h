#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kanorive {

// The most recordings that run side by side.
inline constexpr int kMaxJobs = 16;
inline constexpr int kMaxSegmentsAtOnce = 16;

// What a recording run (catch-up or live) is told by the command line: where recordings go and how they are
// named and kept, how hard to try, and what to print.
struct RunOptions {
    QStringList patterns;  // record and live watch: REGEX arguments
    QString keywordsFile;
    QString outputDir = QStringLiteral(".");
    QString nameTemplate;
    QString archivePath;  // empty with noArchive
    bool noArchive = false;
    int jobs = 2;
    int retries = 3;
    int segmentsAtOnce = 8;  // 0: ffmpeg fetches the stream itself
    bool dryRun = false;
    bool noWait = false;  // another run holds the archive: give up at once instead of waiting
    bool quiet = false;
    bool verbose = false;      // ffmpeg's warnings on standard error too
    bool keepPartial = false;  // live: a recording a signal stopped is kept, its name ending " (partial)"
    QString area;              // live: the area named by --area; empty: the setting or the default
    int delaySeconds = 40;     // how far the live stream runs behind the broadcast
    int marginSeconds = 25;    // recorded before a programme's start and after its end
};

// A pattern and where it was given: empty for the command line, "FILE:LINE" for a line of the keywords file.
struct Keyword {
    QString pattern;
    QString origin;
};

// The patterns of the command line and the keywords file, each checked; throws UsageError.
std::vector<Keyword> Keywords(const RunOptions& options);
QStringList Patterns(const RunOptions& options);

// Tells on standard error of each keyword whose flag in `matched` is false that no corner matches it.
void WarnOfUnmatched(const std::vector<Keyword>& keywords, const std::vector<bool>& matched);

}  // namespace kanorive
