#pragma once

// The JSON iterator's tokenizer: reads a UTF-8 text's tokens on demand into a flat array. Only the token
// index uses it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <QString>

#include <rapidjson/encodings.h>
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "catalogue/JsonIterator.h"

namespace kanorive::json {

constexpr uint32_t kNoToken = std::numeric_limits<uint32_t>::max();
// Link of a container whose closing bracket never came: passing over it runs into the text's fault.
constexpr uint32_t kUnclosed = 0x0FFFFFFFu;
constexpr size_t kMaxTokens = kUnclosed;
constexpr qsizetype kMaxTextLength = 0xFFFFFFF0;

inline bool IsContainer(TJsonToken kind) {
    return kind == TJsonToken::StartObject || kind == TJsonToken::StartArray;
}

// One token of the text: the byte offset just past it (a bracket records its own offset) and its kind. A
// container's opening token also carries the index of its closing token, so passing over it is one step
// however deep it goes.
struct Token {
    uint32_t end;
    uint32_t kindLink;

    TJsonToken Kind() const { return static_cast<TJsonToken>(kindLink & 0xFu); }
    uint32_t Link() const { return kindLink >> 4; }
    void SetLink(uint32_t link) { kindLink = (kindLink & 0xFu) | (link << 4); }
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

// SAX handler that records one Token per event.
class TokenRecorder {
public:
    using Ch = char;

    TokenRecorder(const TextStream& stream, std::vector<Token>& tokens, std::vector<uint32_t>& open)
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
        return Add(TJsonToken::String);
    }
    bool Key(const Ch* /*unused*/, rapidjson::SizeType /*unused*/, bool /*unused*/) {
        return Add(TJsonToken::PropertyName);
    }
    bool StartObject() { return Open(TJsonToken::StartObject); }
    bool EndObject(rapidjson::SizeType /*unused*/) { return Close(TJsonToken::EndObject); }
    bool StartArray() { return Open(TJsonToken::StartArray); }
    bool EndArray(rapidjson::SizeType /*unused*/) { return Close(TJsonToken::EndArray); }

private:
    // Returning false stops the reader, which reports it as a termination at this place.
    bool Add(TJsonToken kind, uint32_t link = 0) {
        if (tokens_.size() >= kMaxTokens) {
            return false;
        }
        tokens_.push_back(
            Token{static_cast<uint32_t>(stream_.Tell()), static_cast<uint32_t>(kind) | (link << 4)});
        return true;
    }
    bool Open(TJsonToken kind) {
        if (!Add(kind, kUnclosed)) {
            return false;
        }
        open_.push_back(static_cast<uint32_t>(tokens_.size() - 1));
        return true;
    }
    bool Close(TJsonToken kind) {
        const auto closing = static_cast<uint32_t>(tokens_.size());
        if (!Add(kind)) {
            return false;
        }
        tokens_[open_.back()].SetLink(closing);
        open_.pop_back();
        return true;
    }

    const TextStream& stream_;
    std::vector<Token>& tokens_;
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

    Tokenizer(const char* begin, qsizetype length, std::vector<Token>& tokens)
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
    bool Add(TJsonToken kind, uint32_t link = 0);
    void Fail(rapidjson::ParseErrorCode code);
    void Fail(rapidjson::ParseErrorCode code, size_t offset);

    TextStream stream_;
    std::vector<Token>& tokens_;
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
