/*
 * Reads the cast, the music and the genres out of a broadcast event's JSON and lays them out as
 * Japanese text for a recording's tags. ReadProgrammeNotes fills a ProgrammeNotes through
 * ObjectsOf, which applies a small reader to each object of a list; CastText, TracklistText and
 * GenreText then turn its vectors into text. Missing values travel as empty strings that the text
 * functions leave out, so sparse data shortens the text instead of raising an error.
 */
#include "catalogue/ProgrammeNotes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>

#include "core/ClockText.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

// A programme has a few dozen pieces and names at most; more are dropped, so that a document of endless
// lists costs no more than a long programme's.
constexpr qsizetype kMostItemsKept = 300;

// The objects of the array `value`, at most kMostItemsKept of them.
template <typename Read>
auto ObjectsOf(const QJsonValue& value, Read read) {
    // The element type is whatever `read` returns, so one template serves cast, pieces, artists
    // and genres.
    std::vector<decltype(read(QJsonObject()))> items;
    for (const QJsonValue& item : value.toArray()) {
        // The limit counts items kept, so entries that are not objects do not use it up. A value
        // that is not an array gives an empty list.
        if (qsizetype(items.size()) == kMostItemsKept) {
            break;
        }
        if (item.isObject()) {
            items.push_back(read(item.toObject()));
        }
    }
    return items;
}

// A value that is not a string, such as a number or null, reads as empty, the same as a missing
// member.
QString TextOf(const QJsonObject& object, QStringView key) {
    return object.value(key).toString().trimmed();
}

MusicPiece PieceOf(const QJsonObject& item) {
    MusicPiece piece;
    piece.name = TextOf(item, u"name");
    piece.composer = TextOf(item, u"composer");
    piece.arranger = TextOf(item, u"arranger");
    piece.lyricist = TextOf(item, u"lyricist");
    piece.label = TextOf(item, u"label");
    piece.code = TextOf(item, u"code");
    piece.durationSec = ReadIsoDuration(item.value(u"duration").toString());
    piece.artists = ObjectsOf(item.value(u"byArtist"), [](const QJsonObject& artist) {
        return MusicArtist{TextOf(artist, u"name"), TextOf(artist, u"role"), TextOf(artist, u"part")};
    });
    return piece;
}

QString CreditsText(const MusicPiece& piece) {
    QStringList credits;
    for (const auto& [label, name] :
         {std::pair{u"作曲"_s, piece.composer}, std::pair{u"編曲"_s, piece.arranger},
          std::pair{u"作詞"_s, piece.lyricist}}) {
        if (!name.isEmpty()) {
            credits << label + u'：' + name;
        }
    }
    // The brackets go when there are no credits; composer A and lyricist B give "（作曲：A、作詞：B）".
    return credits.isEmpty() ? QString() : u'（' + credits.join(u'、') + u'）';
}

QString PerformersText(const MusicPiece& piece) {
    QStringList performers;
    for (const MusicArtist& artist : piece.artists) {
        if (artist.name.isEmpty()) {
            continue;
        }
        // The role stands in only for a missing part; with neither, the name goes without
        // brackets.
        const QString part = artist.part.isEmpty() ? artist.role : artist.part;
        performers << (part.isEmpty() ? artist.name : artist.name + u'（' + part + u'）');
    }
    return performers.isEmpty() ? QString() : u"演奏："_s + performers.join(u'、');
}

QString PieceLine(const MusicPiece& piece) {
    QString line = piece.name.isEmpty() ? QString() : u'「' + piece.name + u'」';
    line += CreditsText(piece);
    line += PerformersText(piece);
    if (piece.durationSec && *piece.durationSec > 0) {
        line += (line.isEmpty() ? QString() : u" "_s) + ClockText(*piece.durationSec);
    }
    // One piece is one line, whatever line breaks its texts hold.
    return line.replace(u'\n', u' ').replace(u'\r', u' ');
}

}  // namespace

ProgrammeNotes ReadProgrammeNotes(const QJsonObject& event) {
    const QJsonObject misc = event.value(u"misc").toObject();
    ProgrammeNotes notes;
    notes.cast = ObjectsOf(misc.value(u"actList"), [](const QJsonObject& act) {
        return CastMember{TextOf(act, u"role"), TextOf(act, u"name")};
    });
    // Nameless entries have already counted towards the limit of ObjectsOf; dropping them here
    // spares CastText a role with no name behind it.
    std::erase_if(notes.cast, [](const CastMember& member) { return member.name.isEmpty(); });
    notes.music = ObjectsOf(misc.value(u"musicList"), PieceOf);
    notes.genres =
        ObjectsOf(event.value(u"identifierGroup").toObject().value(u"genre"), [](const QJsonObject& g) {
            return ProgrammeGenre{TextOf(g, u"id"), TextOf(g, u"name1"), TextOf(g, u"name2")};
        });
    return notes;
}

std::optional<int32_t> ReadIsoDuration(const QString& text) {
    static const QRegularExpression kDuration(QStringLiteral(
        "^P(?:(\\d{1,4})D)?(?:T(?:(\\d{1,6})H)?(?:(\\d{1,8})M)?(?:(\\d{1,9})(?:[.,]\\d{1,9})?S)?)?$"));
    const QRegularExpressionMatch match = kDuration.match(text.trimmed());
    // Every part of the pattern after the P is optional, so "P", "PT" and "P1DT" match it and are
    // refused here.
    if (!match.hasMatch() || text.trimmed() == u"P" || text.trimmed().endsWith(u'T')) {
        return std::nullopt;
    }
    // Groups that matched nothing count 0: "PT42M46S" gives 42 * 60 + 46 = 2566, and "PT5.5S"
    // gives 5, as the fraction is not captured. The sum needs 64 bits: six digits of hours alone
    // reach 999999 * 3600 = 3599996400, beyond int32_t.
    const int64_t seconds = match.captured(1).toLongLong() * 86400 + match.captured(2).toLongLong() * 3600 +
                            match.captured(3).toLongLong() * 60 + match.captured(4).toLongLong();
    if (seconds > INT32_MAX) {
        return std::nullopt;
    }
    return int32_t(seconds);
}

QString CastText(const std::vector<CastMember>& cast) {
    QStringList groups;
    QString role;
    QStringList names;
    // Does nothing while no names are gathered, so the first change of role adds no empty group.
    const auto close = [&] {
        if (!names.isEmpty()) {
            groups << role + u'：' + names.join(u'、');
        }
        names.clear();
    };
    for (const CastMember& member : cast) {
        const QString memberRole = member.role.isEmpty() ? u"出演"_s : member.role;
        // Only neighbours share a group: 講師 A, B without a role and 出演 C give "講師：A／出演：B、C", but a
        // role that returns later opens a second group. `role` starts empty and memberRole never
        // is, so the first member opens a group.
        if (memberRole != role) {
            close();
            role = memberRole;
        }
        names << member.name;
    }
    // No change of role follows the last group, so it is closed here.
    close();
    return groups.join(u'／').replace(u'\n', u' ');
}

QString TracklistText(const std::vector<MusicPiece>& music) {
    QStringList lines;
    for (const MusicPiece& piece : music) {
        // A piece without name, credits, performers and length gives no line, even when it has a
        // label or a code.
        if (QString line = PieceLine(piece); !line.isEmpty()) {
            lines << line;
        }
    }
    return lines.join(u'\n');
}

QString GenreText(const std::vector<ProgrammeGenre>& genres) {
    for (const ProgrammeGenre& genre : genres) {
        QStringList names;
        for (const QString& name : {genre.name1, genre.name2}) {
            if (!name.isEmpty()) {
                names << name;
            }
        }
        // A genre with only an id is passed over for the next one.
        if (!names.isEmpty()) {
            return names.join(u'／');
        }
    }
    return {};
}

}  // namespace kanorive
