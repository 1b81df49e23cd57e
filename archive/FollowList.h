#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace kanorive {

// $XDG_CONFIG_HOME/kanorive/follow.txt, or ~/.config/kanorive/follow.txt when that is not set.
QString DefaultFollowListPath();

// What a listener follows: a catch-up corner ("SITE/CORNER", recorded from the catch-up) or a series on air
// (its 10-character series id, the guides' `radioSeriesId`, booked live on any station).
struct FollowId {
    enum class Kind { Corner, Series };
    Kind kind = Kind::Corner;
    QString siteId;        // the series id of a series on air
    QString cornerSiteId;  // empty for a series on air

    QString Text() const;  // as the list writes it
    bool operator==(const FollowId&) const = default;
};

// "SITE/CORNER" (ids of letters, digits, "_" and "-") or a 10-character series id of letters and digits;
// none for anything else.
std::optional<FollowId> ReadFollowId(const QString& text);

struct FollowEntry {
    FollowId id;
    QString title;  // what follows the id on its line, for the reader
    int line = 0;   // from 1
};

// A line that follows nothing: its number (from 1), its text and why.
struct FollowProblem {
    int line = 0;
    QString text;
    QString why;
};

// The list of followed corners and series: one id a line, the title after it, "#" comments and blank lines
// kept as they are. A line that is not an id, or one followed before, is told as a problem and kept.
class FollowList {
public:
    explicit FollowList(QString path);

    // Reads the file; a missing file is an empty list. Throws Error when it cannot be read or is not UTF-8
    // text (see ReadKeywordFile).
    void Load();

    const std::vector<FollowEntry>& Entries() const { return entries_; }
    const std::vector<FollowProblem>& Problems() const { return problems_; }
    bool Contains(const FollowId& id) const;

    // Adds a line for the id with its title (line breaks and tabs made spaces); false when it is there
    // already.
    bool Add(const FollowId& id, const QString& title = {});
    // Removes every line of the id; false when none was there.
    bool Remove(const FollowId& id);

    // Writes the list in one step, its folder made when missing: a temporary file beside it renamed over it,
    // so that a failed write leaves the file as it was. A new file has the permissions the user's umask
    // gives; an old one keeps its own. Throws Error naming the path and why.
    void Save() const;

    const QString& Path() const { return path_; }

private:
    void Parse();

    QString path_;
    QStringList lines_;
    std::vector<FollowEntry> entries_;
    std::vector<FollowProblem> problems_;
};

}  // namespace kanorive
