#pragma once

#include <atomic>

#include <QByteArray>
#include <QUrl>

#include "net/HttpClient.h"
#include "net/HttpFailure.h"

namespace kanorive {

// The requests of the HLS reader: playlists, keys and segments alike.

bool Raised(const std::atomic<int>* flag);

// An answer that sends the request elsewhere. The client follows no redirection; ffmpeg does, so a stream
// that is redirected is left to it.
bool Redirected(const HttpFailure& failure);

// One GET into memory, tried again while the failure may pass, with the segments' back-off.
HttpFailure FetchWithRetries(HttpClient& http, const QUrl& url, int retries, const std::atomic<int>* cancel,
                             QByteArray& body);

}  // namespace kanorive
