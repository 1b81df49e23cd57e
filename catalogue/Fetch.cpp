#include "catalogue/Fetch.h"

#include <optional>
#include <utility>

#include "catalogue/FailureAdvice.h"
#include "core/Errors.h"
#include "json/TextDecoder.h"

namespace kanorive {
namespace {

// A 2xx answer that cannot be a catalogue document is read on and dropped, as an error status's body is, so
// that its connection can serve the next request; beyond this it is cut, so an endless page ends at once.
constexpr qint64 kMaxDroppedBytes = 64 * 1024;
struct NotAJsonObject {};

// The decoded text; a body that is not UTF-8 is an error that says what the user can do about it.
QByteArray Decoded(TextDecoder& decoder) {
    try {
        return decoder.Finish();
    } catch (const EncodingError& e) {
        throw EncodingError(e.Message() + u'\n' + UnreadableTextAdvice());
    }
}

}  // namespace

bool FetchCatalogueText(HttpClient& http, const std::string& url, JsonText& target,
                        const CatalogueFailureFn& onFailure) {
    TextDecoder decoder;
    bool reserved = false;
    enum class Start { Unknown, Object, Other } start = Start::Unknown;
    qint64 dropped = 0;
    CatalogueFailure failure;
    try {
        failure.http = http.Get(url, [&](QByteArrayView chunk, qint64 announcedLength) {
            if (start == Start::Other) {
                dropped += chunk.size();
                if (dropped > kMaxDroppedBytes) {
                    throw NotAJsonObject();
                }
                return;
            }
            if (!reserved) {
                decoder.Reserve(announcedLength);
                reserved = true;
            }
            decoder.Feed(chunk);
            if (start == Start::Unknown) {
                const std::optional<char> first = decoder.FirstNonBlank();
                if (first) {
                    start = *first == '{' ? Start::Object : Start::Other;
                }
            }
        });
    } catch (const NotAJsonObject&) {
        failure.notAJsonObject = true;
    }
    if (!failure.http && !failure.notAJsonObject) {
        if (start != Start::Other) {
            QByteArray text = Decoded(decoder);
            if (start == Start::Object) {
                target = JsonText(std::move(text));
                return true;
            }
        }
        failure.notAJsonObject = true;  // also an empty text or one of blanks only
    }
    if (onFailure) {
        onFailure(failure);
    }
    return false;
}

}  // namespace kanorive
