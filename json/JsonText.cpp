/*
 * Keeps the UTF-8 bytes inside the shared token index, which tokenizes them only once an iterator
 * asks.
 */
#include "json/JsonText.h"

#include <utility>

#include "json/JsonTokenIndex.h"

namespace kanorive {

// Even an empty text gets an index, because the accessors dereference index_ untested.
JsonText::JsonText() : JsonText(QByteArray()) {}

JsonText::JsonText(QByteArray utf8) : index_(std::make_shared<json::TokenIndex>(std::move(utf8))) {}

JsonText JsonText::FromString(const QString& text) {
    return JsonText(text.toUtf8());
}

const QByteArray& JsonText::Bytes() const {
    return index_->Text();
}

bool JsonText::IsEmpty() const {
    return index_->Text().isEmpty();
}

QString JsonText::ToString() const {
    return QString::fromUtf8(index_->Text());
}

bool JsonText::operator==(const JsonText& other) const {
    // Bytes decide, not meaning: [1,2] and [1, 2] are unequal.
    return Bytes() == other.Bytes();
}

}  // namespace kanorive
