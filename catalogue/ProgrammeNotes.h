#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

class QJsonObject;

namespace kanorive {

// One of the cast (`misc.actList`).
struct CastMember {
    QString role;  // "出演", "講師"; often absent
    QString name;
};

// A performer of a piece (`byArtist`).
struct MusicArtist {
    QString name;
    QString role;
    QString part;  // "ピアノ", "指揮"
};

// One piece of the music list (`misc.musicList`).
struct MusicPiece {
    QString name;
    QString composer;
    QString arranger;
    QString lyricist;
    QString label;
    QString code;
    std::vector<MusicArtist> artists;
    std::optional<int32_t> durationSec;  // none when absent or not an ISO 8601 duration
};

// A genre of a broadcast (`identifierGroup.genre[]`): "音楽" / "クラシック・オペラ".
struct ProgrammeGenre {
    QString id;
    QString name1;
    QString name2;
};

// What a broadcast event tells of its programme beyond its title: the cast, the music played and its genres.
struct ProgrammeNotes {
    std::vector<CastMember> cast;
    std::vector<MusicPiece> music;
    std::vector<ProgrammeGenre> genres;

    bool IsEmpty() const { return cast.empty() && music.empty() && genres.empty(); }
};

// The notes of one event object of a guide or of the programme's detail; a member that is missing, null or
// of another type is left empty, and the lists keep their first few hundred items.
ProgrammeNotes ReadProgrammeNotes(const QJsonObject& event);

// An ISO 8601 duration "PT42M46S" ("P1DT2H", "PT5.5S") in whole seconds; none for another text.
std::optional<int32_t> ReadIsoDuration(const QString& text);

// The texts written into a recording's tags, in the service's Japanese.
// The cast by role, in order: "出演：市川紗椰、上野耕平" or "講師：小島大輝／出演：イ・ユンジョン"; a member
// without a role is of "出演". Empty for no cast.
QString CastText(const std::vector<CastMember>& cast);
// One line per piece: "「曲名」（作曲：…、編曲：…、作詞：…）演奏：名前（パート）、… 4:05", the parts that
// are known only; lines joined by "\n". Empty for no music.
QString TracklistText(const std::vector<MusicPiece>& music);
// The first genre: "音楽／クラシック・オペラ", or the one name it has. Empty for none.
QString GenreText(const std::vector<ProgrammeGenre>& genres);

}  // namespace kanorive
