#pragma once

#include <QString>

#include "net/HttpClient.h"

namespace kanorive {

// What `kanorive-rec check` says of a catch-up stream: its shape as the recorder meets it, e.g. "master of 2
// variants, best 48 kb/s; packed audio; AES-128, IV from the sequence number; 6 s segments; kanorive-rec
// fetches it itself". Reads the playlists (no more than kMaxPlaylistBytes of each) and at most one key and
// one segment.
struct StreamSurvey {
    bool ok = false;  // it can be recorded: kanorive-rec fetches it itself, or `text` says why ffmpeg would
    QString text;
};

StreamSurvey SurveyStream(HttpClient& http, const QString& url);

}  // namespace kanorive
