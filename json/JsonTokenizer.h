#pragma once

// The JSON iterator's tokenizer: reads a UTF-8 text's tokens on demand into a flat array. Only the token
// index uses it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include <rapidjson/encodings.h>
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "json/JsonIterator.h"

namespace kanorive::json {

constexpr uint32_t kNoToken = std::numeric_limits<uint32_t>::max();
// Closing token of a container whose closing bracket never came: passing over it runs into the text's fault.
constexpr uint32_t kUnclosed = std::numeric_limits<uint32_t>::max() - 1;
// A token keeps a byte offset or a container's number in 28 bits.
constexpr size_t kMaxTokens = 0x0FFFFFFF;
constexpr qsizetype kMaxTextLength = 0x0FFFFFF0;

inline bool IsContainer(TJsonToken kind) {
    return kind == TJsonToken::StartObject || kind == TJsonToken::StartArray;
}

// The tokens of a text, four bytes each: the kind in the low four bits, and in the upper 28 the byte offset
// just past the token (a closing bracket: its own offset). An opening bracket holds instead the number of its
// container, whose offset and closing token are kept aside, so passing over an object or an array is one
// step however deep it goes. A catalogue document has a container per record and some twenty tokens.
class TokenArray {
public:
    void Reserve(size_t count) { words_.reserve(count); }
    uint32_t Size() const { return static_cast<uint32_t>(words_.size()); }
    bool Full() const { return words_.size() >= kMaxTokens; }

    TJsonToken Kind(uint32_t token) const {
        const uint32_t kind = words_[token] & 0xFu;
        if (kind == kNameToDecode) {
            return TJsonToken::PropertyName;
        }
        return kind == kStringToDecode ? TJsonToken::String : static_cast<TJsonToken>(kind);
    }
    // A string or a member name whose characters are the text's bytes as they stand: no escape, and for a
    // name only ASCII, which compares with a name unit by byte.
    bool IsPlain(uint32_t token) const {
        const uint32_t kind = words_[token] & 0xFu;
        return kind != kNameToDecode && kind != kStringToDecode;
    }
    uint32_t End(uint32_t token) const {
        const uint32_t payload = words_[token] >> 4;
        return IsContainer(Kind(token)) ? containers_[payload].offset : payload;
    }
    // The closing token of an opening bracket, kUnclosed until it is read.
    uint32_t Closing(uint32_t opening) const { return containers_[words_[opening] >> 4].closing; }

    void Add(TJsonToken kind, size_t end) {
        words_.push_back(static_cast<uint32_t>(kind) | (static_cast<uint32_t>(end) << 4));
    }
    // A string or a name ending at `end`, told whether it can be read as it stands.
    void AddText(TJsonToken kind, size_t end, bool plain) {
        uint32_t code = static_cast<uint32_t>(kind);
        if (!plain) {
            code = kind == TJsonToken::PropertyName ? kNameToDecode : kStringToDecode;
        }
        words_.push_back(code | (static_cast<uint32_t>(end) << 4));
    }
    void Open(TJsonToken kind, size_t offset) {
        words_.push_back(static_cast<uint32_t>(kind) | (static_cast<uint32_t>(containers_.size()) << 4));
        containers_.push_back(Container{static_cast<uint32_t>(offset), kUnclosed});
    }
    void Close(uint32_t opening, uint32_t closing) { containers_[words_[opening] >> 4].closing = closing; }
    // A string read as a value turns out to be a member name.
    void MakeName(uint32_t token, bool plain) {
        words_[token] = (words_[token] & ~0xFu) |
                        (plain ? static_cast<uint32_t>(TJsonToken::PropertyName) : kNameToDecode);
    }

private:
    // Kinds of the reader's numbering that a document never produces, for the strings and names that are not
    // plain.
    static constexpr uint32_t kNameToDecode = 5;
    static constexpr uint32_t kStringToDecode = 6;

    struct Container {
        uint32_t offset;
        uint32_t closing;
    };
    std::vector<uint32_t> words_;
    std::vector<Container> containers_;
};

// The reader's input: the text's bytes as they are. The reader runs in its in-situ mode with the output
// thrown away: strings are only scanned, never copied, and the few values a caller asks for are decoded from
// the text when asked. A U+0000 inside the text reads as its end, like the reader's own string streams; the
// tokenizer turns what follows into a fault.
struct TextStream {
    using Ch = char;
    const Ch* begin;
    const Ch* p;
    const Ch* end;

    Ch Peek() const { return p != end ? *p : Ch(0); }
    Ch Take() { return p != end ? *p++ : Ch(0); }
    size_t Tell() const { return static_cast<size_t>(p - begin); }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch /*unused*/) {}
    void Flush() {}
    size_t PutEnd(Ch* /*unused*/) { return 1; }  // read as an empty string plus its terminator
};

// UTF-8 whose decoded output goes nowhere (see TextStream). The text was checked when it was decoded, so the
// reader does not check it again; an escaped lone surrogate such as "\udc00" is kept as that unit when the
// string is read back, as any UTF-16 reader would deliver it.
struct ScannedUtf8 : rapidjson::UTF8<char> {
    template <typename OutputStream>
    static void Encode(OutputStream& /*unused*/, unsigned /*unused*/) {}
    template <typename OutputStream>
    static void EncodeUnsafe(OutputStream& /*unused*/, unsigned /*unused*/) {}
};

// Whether the string between the first quote from `from` and the closing quote at `closing` holds no escape
// and, when `asciiOnly`, only ASCII.
bool IsPlainText(const char* from, const char* closing, bool asciiOnly);

// The text as the reader is to take it: each escape of a lone high surrogate ("\ud800" with no escaped low
// one after it), which the reader refuses although it takes a lone low one, masked as "\ufffd"; empty when
// the text holds none. Strings are still decoded from the text itself, so such a string keeps the unit
// written, as one with a lone low surrogate does.
QByteArray MaskLoneHighSurrogates(const QByteArray& text);

// SAX handler that records one token per event.
class TokenRecorder {
public:
    using Ch = char;

    TokenRecorder(const TextStream& stream, TokenArray& tokens, std::vector<uint32_t>& open)
        : stream_(stream), tokens_(tokens), open_(open) {}

    bool Null() { return Add(TJsonToken::Null); }
    bool Bool(bool /*unused*/) { return Add(TJsonToken::Boolean); }
    bool Int(int /*unused*/) { return Add(TJsonToken::Integer); }
    bool Uint(unsigned /*unused*/) { return Add(TJsonToken::Integer); }
    bool Int64(int64_t /*unused*/) { return Add(TJsonToken::Integer); }
    bool Uint64(uint64_t /*unused*/) { return Add(TJsonToken::Integer); }
    bool Double(double /*unused*/) { return Add(TJsonToken::Float); }
    bool RawNumber(const Ch* /*unused*/, rapidjson::SizeType /*unused*/, bool /*unused*/) {
        return Add(TJsonToken::Float);
    }
    bool String(const Ch* /*unused*/, rapidjson::SizeType /*unused*/, bool /*unused*/) {
        return AddText(TJsonToken::String);
    }
    bool Key(const Ch* /*unused*/, rapidjson::SizeType /*unused*/, bool /*unused*/) {
        return AddText(TJsonToken::PropertyName);
    }
    bool StartObject() { return Open(TJsonToken::StartObject); }
    bool EndObject(rapidjson::SizeType /*unused*/) { return Close(TJsonToken::EndObject); }
    bool StartArray() { return Open(TJsonToken::StartArray); }
    bool EndArray(rapidjson::SizeType /*unused*/) { return Close(TJsonToken::EndArray); }

private:
    // Returning false stops the reader, which reports it as a termination at this place.
    bool Add(TJsonToken kind) {
        if (tokens_.Full()) {
            return false;
        }
        tokens_.Add(kind, stream_.Tell());
        return true;
    }
    bool AddText(TJsonToken kind) {
        if (tokens_.Full()) {
            return false;
        }
        const size_t end = stream_.Tell();
        const size_t from = tokens_.Size() > 0 ? tokens_.End(tokens_.Size() - 1) : 0;
        tokens_.AddText(
            kind, end,
            IsPlainText(stream_.begin + from, stream_.begin + end - 1, kind == TJsonToken::PropertyName));
        return true;
    }
    bool Open(TJsonToken kind) {
        if (tokens_.Full()) {
            return false;
        }
        tokens_.Open(kind, stream_.Tell());  // the reader reports a bracket before taking it
        open_.push_back(tokens_.Size() - 1);
        return true;
    }
    bool Close(TJsonToken kind) {
        if (tokens_.Full()) {
            return false;
        }
        tokens_.Add(kind, stream_.Tell());
        tokens_.Close(open_.back(), tokens_.Size() - 1);
        open_.pop_back();
        return true;
    }

    const TextStream& stream_;
    TokenArray& tokens_;
    std::vector<uint32_t>& open_;
};

// Reads the text's tokens on demand, a value at a time, so that a walk reads each record's text right after
// it was tokenized, while it is still in the cache. The top-level container and the containers directly in it
// are taken apart here; every other value, a record with all its nesting say, is read whole by RapidJSON's
// iterative parser, which stops at the value's end. A fault ends the tokens; the reader's own error codes
// name the faults met here too.
class Tokenizer {
public:
    // The containers opened here; deeper ones are left to RapidJSON.
    static constexpr size_t kOuterDepth = 2;

    struct Fault {
        rapidjson::ParseErrorCode code;
        size_t offset;
        std::vector<uint32_t> open;  // the containers open at the fault, outermost first
    };

    Tokenizer(const char* begin, qsizetype length, TokenArray& tokens)
        : stream_{begin, begin, begin + length}, tokens_(tokens) {}

    bool Done() const { return done_; }
    const std::optional<Fault>& FaultMet() const { return fault_; }

    // Reads the next item of the text: one or more tokens, a separator, or the end.
    void Step();

private:
    enum class Expect : uint8_t { Root, KeyOrEnd, Key, Colon, Value, ValueOrEnd, CommaOrEnd, Nothing };

    void SkipWhiteSpace();
    void Value();
    void Close();
    void ExpectAfterValue();
    // One whole value (or a member name) read by RapidJSON.
    void Delegate(bool isKey);
    bool Add(TJsonToken kind);
    void Fail(rapidjson::ParseErrorCode code);
    void Fail(rapidjson::ParseErrorCode code, size_t offset);

    TextStream stream_;
    TokenArray& tokens_;
    std::vector<uint32_t> outer_;
    std::vector<uint32_t> inner_;
    Expect expect_ = Expect::Root;
    bool done_ = false;
    std::optional<Fault> fault_;
    rapidjson::GenericReader<ScannedUtf8, ScannedUtf8> reader_;
};

// What a fault of the reader is called in a message; `showFound` tells whether the message goes on to name
// the character met.
QString FaultDescription(rapidjson::ParseErrorCode code, bool* showFound);

}  // namespace kanorive::json
