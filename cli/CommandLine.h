#pragma once

#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "catalogue/Addresses.h"
#include "recording/RunOptions.h"

namespace kanorive {

// What the command line asks for: the help, the version, or a command of the table.
enum class RecorderCommand { Help, Version, Named };

struct Command;
// The commands in the order --help lists them.
using CommandTable = std::vector<const Command*>;

// What `live` does: list the stations, play one, record one, or watch the guides and record what matches.
enum class LiveAction { List, Play, Record, Watch };

// The command line as read: the command, what a recording run is told, and each command's own operands and
// options.
struct RecorderOptions : RunOptions {
    RecorderCommand command = RecorderCommand::Help;
    const Command* chosen = nullptr;  // with Named: the command of the table
    QString commandName;              // with Named: its first word as typed
    bool json = false;
    QString pattern;                    // search
    CornerRef series;                   // episodes
    std::vector<CornerRef> seriesList;  // record: --series
    QString station;                    // live play and record: R1, R2 or FM, as typed
    QString programme;                  // live record --programme: the next programme today that this matches
    int forSeconds = 0;                 // live record --for
    bool untilEnd = false;              // live record --until-end
    QString listen;                     // serve --listen ADDR:PORT; empty: loopback's port 8123
    int feedItems = 0;  // serve --feed-items N: the feed of everything's newest; 0: its default
    // record: an episode whose programme title the archive holds for its series in the same half-year
    // (April-September, October-March) is a rerun, not recorded again
    bool skipReruns = false;

    // record: which of each corner's episodes, and where its defaults come from
    int newest = 0;             // --newest: only this many of each corner's newest episodes; 0: all
    QDate since;                // --since: only episodes broadcast on or after this day; invalid: all
    bool ignoreConfig = false;  // --ignore-config: the configuration file is not read

    // series: a listing instead of a keyword's search
    bool genres = false;    // --genres: the genres that --genre takes
    QString genre;          // --genre ID: the series of one genre
    QString kana;           // --kana: the series of the 五十音 row of this kana
    QDate onairDate;        // --date: the corners broadcast that day
    QStringList followIds;  // follow, unfollow: corners as SITE/CORNER and series ids
    // record and live watch --followed: the follow list's corners (into seriesList) and, for the watch, the
    // series ids of what it follows, as the guides give them
    bool followed = false;
    QStringList followedSeries;
    bool preferCatchup = false;  // live watch: not a broadcast whose catch-up the guide announces
};

// The most episodes --newest takes.
inline constexpr int kMaxNewest = 10000;
inline constexpr int kMaxFeedItems = 100000;

// The file of default options for `record`: $XDG_CONFIG_HOME/kanorive/kanorive-rec.conf, by default under
// ~/.config.
QString DefaultConfigPath();

// The lines of a configuration file as arguments: one option a line as typed on the command line ("--jobs 3",
// "--dry-run",
// "-o ~/Music/Kanorive"); blank lines and lines starting with # are passed over, a value may be quoted, and a
// leading ~/ stands for the home folder. None when the file does not exist. Throws UsageError naming the
// file and line of a line it cannot take.
std::vector<QStringList> ConfigArguments(const QString& path);

// The name template of live recordings when --name is not given.
inline constexpr const char* kDefaultLiveNameTemplate = "{series}/{date} {time} {title}.m4a";

// "90s", "30m", "1h30m" or a number of seconds, as seconds; throws UsageError naming `option`.
int ReadDuration(const QString& option, const QString& text);

// The arguments after the program's name, for a command of `commands`. Throws UsageError saying what is
// wrong. The archive path defaults to DefaultArchivePath() and the name template to the default one. For a
// command that reads the configuration (record), the options of the file at `configPath` come first, unless
// --ignore-config is given; an option of the command line overrides them.
RecorderOptions ParseCommandLine(const QStringList& arguments, const CommandTable& commands,
                                 const QString& configPath = QString());

// What --help prints: the usage lines of `commands`, then what each does and the options.
QString UsageText(const CommandTable& commands);

}  // namespace kanorive
