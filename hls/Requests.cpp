/*
 * Runs one GET through the shared retry loop, with the waits between tries and the decision to go
 * on both tied to the cancel flag.
 */
#include "hls/Requests.h"

#include <chrono>

#include "core/Retry.h"
#include "core/StopFlag.h"

namespace kanorive {

HttpFailure FetchWithRetries(HttpClient& http, const QUrl& url, int retries, const std::atomic<int>* cancel,
                             QByteArray& body, qint64 bodyLimit) {
    return Retrying(
        retries, kSegmentBackOff,
        [cancel](std::chrono::milliseconds wait) { WaitUnlessRaised(wait, cancel); },
        [cancel] { return Raised(cancel); },
        [&] {
            // A failed try may have left part of its body here, and the next asks for the whole
            // again.
            body.clear();
            return http.Get(
                url.toString(QUrl::FullyEncoded).toStdString(),
                [&](QByteArrayView chunk, qint64 length) {
                    if (body.isEmpty() && length > 0) {
                        body.reserve(qsizetype(length));
                    }
                    body.append(chunk);
                },
                bodyLimit);
        });
}

}  // namespace kanorive
