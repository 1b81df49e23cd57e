#pragma once

#include <chrono>

#include <QString>
#include <QStringList>

#include "core/SafeFileName.h"

namespace kanorive {

// Trusted roots for https inputs when no file of our own is given.
inline constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// How long ffmpeg and ffplay wait for the stream's next bytes before they fail.
inline constexpr std::chrono::seconds kStreamStallLimit{30};

// The recording's file name for an episode title: SafeFileName(title, ".m4a").
QString RecordingFileName(const QString& title);

// ffmpeg's and ffplay's input options that make them check an https server's certificate against `caFile`
// (the system's bundle when empty), as the application itself does; nothing for other inputs.
QStringList TlsInputOptions(const QString& url, const QString& caFile);

// How long a stream may send nothing before its reader gives up: kStreamStallLimit, or the tests' own.
std::chrono::microseconds StreamStallLimit();

// Everything ffmpeg and ffplay get before "-i" (or the URL) for a catalogue stream: only the protocols HLS
// over HTTP(S) needs, so that no playlist can make them open anything else; failure when the stream stalls
// for kStreamStallLimit; and TlsInputOptions.
QStringList StreamInputOptions(const QString& url, const QString& caFile);

// ffplay's arguments: the blank-separated words of `prefix`, the stream input options, the URL.
QStringList FFplayArguments(const QString& prefix, const QString& url, const QString& caFile);

// For tests only: a shorter stall limit, so a stalled stream fails in seconds. Zero restores the default.
void SetStreamStallLimitForTests(std::chrono::milliseconds limit);

}  // namespace kanorive
