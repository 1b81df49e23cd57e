#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace kanorive {

// What the library shows of a recording, from the tags the recorder wrote into its file.
struct RecordingTags {
    QString title;
    QString series;    // the album tag
    QString station;   // the artist tag
    QString date;      // the date tag as written: YYYY-MM-DD or an ISO 8601 date and time
    QString subTitle;  // the comment tag
    int track = 0;
    qint64 durationMs = 0;
    QByteArray artType;  // "image/jpeg" or "image/png"; empty: no cover art
};

// The tags of the MP4 file at `path`; none when it is no MP4 file TagLib can read.
std::optional<RecordingTags> ReadRecordingTags(const QString& path);

struct CoverImage {
    QByteArray bytes;
    QByteArray type;
};

// The first cover art of the MP4 file at `path`, when it has one in JPEG or PNG.
std::optional<CoverImage> ReadCoverImage(const QString& path);

}  // namespace kanorive
