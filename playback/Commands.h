#pragma once

#include <QString>
#include <QStringList>

namespace kanorive {

// Trusted roots for https inputs when no file of our own is given.
inline constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// The recording's file name for an episode title: the title with ".m4a", made safe to use in the working
// directory. Path separators and control characters become "_", a name that would begin with "-" or "." gets
// a "_" in front, and a long title is cut so that the name fits a file system's limit of 255 bytes.
QString RecordingFileName(const QString& title);

// ffmpeg's and ffplay's input options that make them check an https server's certificate against `caFile`
// (the system's bundle when empty), as the application itself does; nothing for other inputs.
QStringList TlsInputOptions(const QString& url, const QString& caFile);

// ffmpeg's arguments for recording `url` into RecordingFileName(title) in the working directory.
QStringList RecordingArguments(const QString& url, const QString& title, const QString& caFile);

// ffplay's arguments: the blank-separated words of `prefix`, the TLS options, the URL.
QStringList FFplayArguments(const QString& prefix, const QString& url, const QString& caFile);

}  // namespace kanorive
