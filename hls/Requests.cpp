#include "hls/Requests.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/Retry.h"

namespace kanorive {
namespace {

using namespace std::chrono_literals;

// Waits `wait`, or less once `cancel` is raised.
void WaitUnlessCancelled(std::chrono::milliseconds wait, const std::atomic<int>* cancel) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!Raised(cancel) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(50ms, wait));
    }
}

}  // namespace

bool Raised(const std::atomic<int>* flag) {
    return flag && flag->load() != 0;
}

HttpFailure FetchWithRetries(HttpClient& http, const QUrl& url, int retries, const std::atomic<int>* cancel,
                             QByteArray& body, qint64 bodyLimit) {
    return Retrying(
        retries, kSegmentBackOff,
        [cancel](std::chrono::milliseconds wait) { WaitUnlessCancelled(wait, cancel); },
        [cancel] { return Raised(cancel); },
        [&] {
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
