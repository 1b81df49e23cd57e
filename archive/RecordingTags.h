#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "catalogue/ProgrammeNotes.h"

namespace kanorive {

// What the library shows of a recording, from the tags the recorder wrote into its file.
struct RecordingTags {
    QString title;
    QString series;     // the album tag
    QString station;    // the artist tag
    QString date;       // the date tag as written: YYYY-MM-DD or an ISO 8601 date and time
    QString subTitle;   // the comment tag: the sub-title, then the cast on a line of its own
    QString tracklist;  // the description tag: one line per piece of music (see TracklistText)
    QString genre;
    int track = 0;
    qint64 durationMs = 0;
    QByteArray artType;  // "image/jpeg" or "image/png"; empty: no cover art
};

// The tags of the MP4 file at `path`; none when it is no MP4 file TagLib can read.
std::optional<RecordingTags> ReadRecordingTags(const QString& path);

// Writes the programme's notes into the MP4 file at `path`, keeping the tags it has: the cast ("出演：…") on
// a line of its own after the comment (the sub-title), the music list as a tracklist into the description and
// the lyrics tag (which players show as text), and the first genre into the genre tag. A part the notes do
// not have leaves its tag as it was; writing the same notes again changes nothing. Empty on success, else why
// not.
QString WriteProgrammeNotes(const QString& path, const ProgrammeNotes& notes);

struct CoverImage {
    QByteArray bytes;
    QByteArray type;
};

// The first cover art of the MP4 file open as `fd` (read from its start), when it has one in JPEG or PNG;
// `fd` is left open.
std::optional<CoverImage> ReadCoverImage(int fd);

}  // namespace kanorive
