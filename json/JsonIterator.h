#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include <QString>
#include <QStringView>

#include "json/JsonText.h"

namespace kanorive {

// Token types, numbered like the reader's token enumeration that the catalogue code was written against. The
// gaps (3, 5, 6, 12) are kinds a JSON document never produces.
enum class TJsonToken : int {
    None = 0,
    StartObject = 1,
    StartArray = 2,
    PropertyName = 4,
    Integer = 7,
    Float = 8,
    String = 9,
    Boolean = 10,
    Null = 11,
    EndObject = 13,
    EndArray = 14
};

// A value an iterator stood on, to be read after it has moved on; valid as long as the iterator.
struct JsonValueRef {
    uint32_t value = UINT32_MAX;  // none: read as after a Next that answered false
    uint32_t key = UINT32_MAX;
};

// A forward iterator over one JSON text, the only way the catalogue reads a document.
//
// The text is read the first time the iterator needs a token; a fault in it is raised as JsonReaderError only
// when the iterator reaches the place of the fault, so the records before a broken tail are still delivered.
// Every answer is the one the plain forward reader gives; the speed-ups inside (matching-bracket skips and a
// Find that resumes where the previous one stood) never change what is delivered.
class JsonIterator {
public:
    // Iterators over one text share the tokens read from it.
    explicit JsonIterator(const JsonText& text);
    explicit JsonIterator(const QString& text);
    ~JsonIterator();
    JsonIterator(JsonIterator&&) noexcept;
    JsonIterator& operator=(JsonIterator&&) noexcept;
    JsonIterator(const JsonIterator&) = delete;
    JsonIterator& operator=(const JsonIterator&) = delete;

    // Locates element n of the array held by the top-level member `name` (compared without regard to case);
    // the path is "name[n]". Always searches from the start of the text, wherever the iterator stood. A path
    // of any other form answers false.
    bool Find(const QString& path);
    // Find(member + "[" + index + "]") without writing the path and reading it back.
    bool FindElement(QStringView member, uint64_t index);
    // On an object or array: the next Next enters it instead of passing over it.
    bool Recurse();
    // Moves to the next value at the current level; false at the end of the container or the text, and from
    // then on until the next Find. With a key, members whose name differs (ignoring case) are passed over.
    bool Next(const QString& key = QString());

    TJsonToken Type() const;
    // The member name as the document writes it; empty for an array element.
    QString Key() const;
    // Whether Key() would equal the name, exactly; spares building the name for a test.
    bool KeyIs(QStringView name) const;
    // The position of the first of the names that KeyIs would accept, or -1.
    int KeyIndex(std::span<const QStringView> names) const;
    // Text of a string; empty for null, an object, an array or after a Next that answered false.
    // ConversionError for a number or a Boolean.
    QString AsString() const;
    // AsString as it answered where the iterator stood when `here` was taken.
    QString AsString(JsonValueRef here) const;
    JsonValueRef Here() const;
    // A string's UTF-8 bytes as the text holds them, when they hold no escape; none for anything else (then
    // AsString decodes it or refuses it). Valid as long as the iterator.
    std::optional<std::string_view> PlainUtf8() const;
    // An integer, cut to its low 32 bits; 0 for null, an object, an array or after a Next that answered
    // false. ConversionError for a string, a fraction or a Boolean.
    int32_t AsInteger() const;

    bool IsStarting() const;
    bool IsFinished() const;
    bool IsDescending() const;

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kanorive
