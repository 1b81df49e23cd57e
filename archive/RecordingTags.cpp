/*
 * Writes a programme's notes into an MP4 recording's tags and reads tags and cover art back,
 * through TagLib. WriteProgrammeNotes puts the cast into the comment and the tracklist into two
 * items, and ReadRecordingTags takes them from the same keys. The cover comes separately:
 * ReadRecordingTags tells only its type, while ReadCoverImage copies the picture itself from a
 * descriptor the caller holds open.
 */
#include "archive/RecordingTags.h"

#include <fcntl.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4properties.h>
#include <taglib/mp4tag.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include <QFile>

#include "core/Translation.h"

namespace kanorive {

namespace {

// An item can hold several strings; the first is taken, as UTF-8. A missing item and an empty one
// both give an empty text.
QString ItemText(const TagLib::MP4::Tag& tag, const char* key) {
    const TagLib::MP4::Item item = tag.item(key);
    if (!item.isValid() || item.toStringList().isEmpty()) {
        return {};
    }
    return QString::fromStdString(item.toStringList().front().to8Bit(true));
}

// Formats other than JPEG and PNG give an empty type, on which FirstCover answers no image.
QByteArray ImageType(TagLib::MP4::CoverArt::Format format) {
    switch (format) {
        case TagLib::MP4::CoverArt::JPEG:
            return QByteArrayLiteral("image/jpeg");
        case TagLib::MP4::CoverArt::PNG:
            return QByteArrayLiteral("image/png");
        default:
            return {};
    }
}

void SetText(TagLib::MP4::Tag& tag, const char* key, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    tag.setItem(
        key, TagLib::MP4::Item(TagLib::StringList(TagLib::String(utf8.constData(), TagLib::String::UTF8))));
}

// The comment with the cast on a line after it, unless that line is there already.
QString CommentWithCast(const QString& comment, const QString& cast) {
    if (comment.isEmpty()) {
        return cast;
    }
    // Lines are compared whole, so writing the same notes again adds nothing: "Live" with the cast
    // "A, B" becomes two lines and stays so. A different cast is added below the old one.
    if (comment.split(u'\n').contains(cast)) {
        return comment;
    }
    return comment + u'\n' + cast;
}

// The first cover art of `file`, when it has one in JPEG or PNG.
std::optional<CoverImage> FirstCover(TagLib::MP4::File& file) {
    if (!file.isValid() || file.tag() == nullptr) {
        return std::nullopt;
    }
    const TagLib::MP4::Item art = file.tag()->item("covr");
    if (!art.isValid()) {
        return std::nullopt;
    }
    const TagLib::MP4::CoverArtList pictures = art.toCoverArtList();  // held: front() is a reference into it
    if (pictures.isEmpty()) {
        return std::nullopt;
    }
    const TagLib::MP4::CoverArt& first = pictures.front();
    // The bytes are copied, since TagLib's own data goes away with the file.
    CoverImage image{QByteArray(first.data().data(), qsizetype(first.data().size())),
                     ImageType(first.format())};
    if (image.type.isEmpty()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

QString WriteProgrammeNotes(const QString& path, const ProgrammeNotes& notes) {
    const QString cast = CastText(notes.cast);
    const QString tracklist = TracklistText(notes.music);
    const QString genre = GenreText(notes.genres);
    // With nothing to write the file is not even opened, and that counts as success.
    if (cast.isEmpty() && tracklist.isEmpty() && genre.isEmpty()) {
        return {};
    }
    const QByteArray name = QFile::encodeName(path);
    TagLib::MP4::File file(name.constData(), false);
    if (!file.isValid() || file.tag() == nullptr) {
        return Text::tr("the recording cannot be tagged");
    }
    TagLib::MP4::Tag& tag = *file.tag();
    if (!cast.isEmpty()) {
        SetText(tag, "\251cmt", CommentWithCast(ItemText(tag, "\251cmt"), cast));
    }
    // Both items get the same text; ReadRecordingTags falls back on the second when the first is
    // empty. An empty note leaves the tags already there untouched.
    if (!tracklist.isEmpty()) {
        SetText(tag, "desc", tracklist);
        SetText(tag, "\251lyr", tracklist);
    }
    if (!genre.isEmpty()) {
        SetText(tag, "\251gen", genre);
    }
    if (!file.save()) {
        return Text::tr("cannot write the programme's notes into the recording");
    }
    return {};
}

std::optional<RecordingTags> ReadRecordingTags(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Opened read-only and with the audio properties, which the duration below needs.
    TagLib::MP4::File file(name.constData(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || file.tag() == nullptr) {
        return std::nullopt;
    }
    const TagLib::MP4::Tag& tag = *file.tag();
    RecordingTags tags;
    tags.title = ItemText(tag, "\251nam");
    tags.series = ItemText(tag, "\251alb");
    tags.station = ItemText(tag, "\251ART");
    tags.date = ItemText(tag, "\251day");
    // After WriteProgrammeNotes has written a cast, this text holds it as well.
    tags.subTitle = ItemText(tag, "\251cmt");
    tags.tracklist = ItemText(tag, "desc");
    if (tags.tracklist.isEmpty()) {
        tags.tracklist = ItemText(tag, "\251lyr");
    }
    tags.genre = ItemText(tag, "\251gen");
    const TagLib::MP4::Item track = tag.item("trkn");
    if (track.isValid()) {
        // The pair is the track number and the total: 3 of 12 gives 3.
        tags.track = track.toIntPair().first;
    }
    if (file.audioProperties() != nullptr) {
        tags.durationMs = file.audioProperties()->lengthInMilliseconds();
    }
    const TagLib::MP4::Item art = tag.item("covr");
    if (art.isValid() && !art.toCoverArtList().isEmpty()) {
        tags.artType = ImageType(art.toCoverArtList().front().format());
    }
    return tags;
}

std::optional<CoverImage> ReadCoverImage(int fd) {
    // TagLib's stream closes the descriptor it is given: it gets a copy, and `fd` stays the caller's.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return std::nullopt;
    }
    // The copy shares its file position with `fd`, so reading here moves the caller's too.
    TagLib::FileStream stream(copy, true);
    if (!stream.isOpen()) {
        ::close(copy);
        return std::nullopt;
    }
    // The file reads through the stream, so the stream is declared first and thereby destroyed
    // last.
    TagLib::MP4::File file(&stream, false);
    return FirstCover(file);
}

}  // namespace kanorive
