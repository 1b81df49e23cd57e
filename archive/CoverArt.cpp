/*
 * Reads the whole picture into memory, tells its format from its leading bytes, and saves it as
 * the recording's cover item through TagLib. Each step that fails returns a sentence at once, and
 * the recording is changed only by the save at the end.
 */
#include "archive/CoverArt.h"

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/tbytevector.h>

#include <QByteArray>
#include <QFile>

#include "core/Translation.h"

namespace kanorive {

QString EmbedCoverArt(const QString& m4aPath, const QString& imagePath) {
    QFile image(imagePath);
    if (!image.open(QIODevice::ReadOnly)) {
        return Text::tr("cannot read the cover art: %1").arg(image.errorString());
    }
    const QByteArray bytes = image.readAll();
    TagLib::MP4::CoverArt::Format format = TagLib::MP4::CoverArt::Unknown;
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        format = TagLib::MP4::CoverArt::JPEG;
    } else if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        format = TagLib::MP4::CoverArt::PNG;
    } else {
        return Text::tr("the cover art is neither JPEG nor PNG");
    }
    const QByteArray name = QFile::encodeName(m4aPath);
    TagLib::MP4::File file(name.constData(), false);
    if (!file.isValid() || file.tag() == nullptr) {
        return Text::tr("the recording cannot be tagged");
    }
    // The list holds this one picture, and setting the item replaces the covers the recording had;
    // the other tags stay as they were read.
    TagLib::MP4::CoverArtList art;
    art.append(TagLib::MP4::CoverArt(format, TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()))));
    file.tag()->setItem("covr", TagLib::MP4::Item(art));
    if (!file.save()) {
        return Text::tr("cannot write the cover art into the recording");
    }
    return {};
}

}  // namespace kanorive
