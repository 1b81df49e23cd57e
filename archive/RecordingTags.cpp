#include "archive/RecordingTags.h"

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4properties.h>
#include <taglib/mp4tag.h>

#include <QFile>

namespace kanorive {

namespace {

QString Text(const TagLib::MP4::Tag& tag, const char* key) {
    const TagLib::MP4::Item item = tag.item(key);
    if (!item.isValid() || item.toStringList().isEmpty()) {
        return {};
    }
    return QString::fromStdString(item.toStringList().front().to8Bit(true));
}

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

}  // namespace

std::optional<RecordingTags> ReadRecordingTags(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    TagLib::MP4::File file(name.constData(), true, TagLib::AudioProperties::Fast);
    if (!file.isValid() || file.tag() == nullptr) {
        return std::nullopt;
    }
    const TagLib::MP4::Tag& tag = *file.tag();
    RecordingTags tags;
    tags.title = Text(tag, "\251nam");
    tags.series = Text(tag, "\251alb");
    tags.station = Text(tag, "\251ART");
    tags.date = Text(tag, "\251day");
    tags.subTitle = Text(tag, "\251cmt");
    const TagLib::MP4::Item track = tag.item("trkn");
    if (track.isValid()) {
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

std::optional<CoverImage> ReadCoverImage(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    TagLib::MP4::File file(name.constData(), false);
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
    CoverImage image{QByteArray(first.data().data(), qsizetype(first.data().size())),
                     ImageType(first.format())};
    if (image.type.isEmpty()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace kanorive
