#pragma once

#include <atomic>

#include <QByteArray>
#include <QUrl>

#include "net/HttpClient.h"
#include "net/HttpFailure.h"

namespace kanorive {

// The requests of the HLS reader: playlists, keys and segments alike.

// One GET into memory, tried again while the failure may pass, with the segments' back-off. A positive
// `bodyLimit` lowers the client's body limit for these requests.
HttpFailure FetchWithRetries(HttpClient& http, const QUrl& url, int retries, const std::atomic<int>* cancel,
                             QByteArray& body, qint64 bodyLimit = 0);

}  // namespace kanorive
