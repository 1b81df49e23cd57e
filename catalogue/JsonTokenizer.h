#pragma once

// The JSON iterator's tokenizer: reads a text's tokens on demand into a flat array. Only the iterator uses
// it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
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

inline bool isContainer(TJsonToken t) {
    return t == TJsonToken::StartObject || t == TJsonToken::StartArray;
}

// One token of the text: the offset just past it (UTF-16 units; a bracket records its own offset) and its
// kind. A container's opening token also carries the index of its closing token, so passing over it is one
// step however deep it goes.
struct Token {
    uint32_t end;
    uint32_t kindLink;

    TJsonToken kind() const { return static_cast<TJsonToken>(kindLink & 0xFu); }
    uint32_t link() const { return kindLink >> 4; }
};

// The reader's input: the QString's UTF-16 units as they are, so no UTF-8 copy is made and every offset the
// reader reports is a character position of the text. The reader runs in its in-situ mode with the output
// thrown away: strings are only scanned, never copied, and the few values a caller asks for are decoded from
// the text when asked. A U+0000 inside the text reads as its end, like the reader's own string streams; the
// tokenizer turns what follows into a fault.
struct TextStream {
    using Ch = char16_t;
    const Ch* begin;
    const Ch* p;
    const Ch* end;

    Ch Peek() const { return p != end ? *p : Ch(0); }
    Ch Take() { return p != end ? *p++ : Ch(0); }
    size_t Tell() const { return static_cast<size_t>(p - begin); }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 1; }  // read as an empty string plus its terminator
};

// UTF-16 whose decoded output goes nowhere (see TextStream). Also keeps the base class's assertion on a lone
// surrogate escape such as "\udc00" out of the way; such a string decodes to that unit, as any UTF-16 reader
// would deliver it.
struct ScannedUtf16 : rapidjson::UTF16<char16_t> {
    template <typename OutputStream>
    static void Encode(OutputStream&, unsigned) {}
    template <typename OutputStream>
    static void EncodeUnsafe(OutputStream&, unsigned) {}
};

// SAX handler that records one Token per event.
class TokenRecorder {
public:
    using Ch = char16_t;

    TokenRecorder(const TextStream& stream, std::vector<Token>& tokens, std::vector<uint32_t>& open)
        : stream_(stream), tokens_(tokens), open_(open) {}

    bool Null() { return add(TJsonToken::Null); }
    bool Bool(bool) { return add(TJsonToken::Boolean); }
    bool Int(int) { return add(TJsonToken::Integer); }
    bool Uint(unsigned) { return add(TJsonToken::Integer); }
    bool Int64(int64_t) { return add(TJsonToken::Integer); }
    bool Uint64(uint64_t) { return add(TJsonToken::Integer); }
    bool Double(double) { return add(TJsonToken::Float); }
    bool RawNumber(const Ch*, rapidjson::SizeType, bool) { return add(TJsonToken::Float); }
    bool String(const Ch*, rapidjson::SizeType, bool) { return add(TJsonToken::String); }
    bool Key(const Ch*, rapidjson::SizeType, bool) { return add(TJsonToken::PropertyName); }
    bool StartObject() { return open(TJsonToken::StartObject); }
    bool EndObject(rapidjson::SizeType) { return close(TJsonToken::EndObject); }
    bool StartArray() { return open(TJsonToken::StartArray); }
    bool EndArray(rapidjson::SizeType) { return close(TJsonToken::EndArray); }

private:
    // Returning false stops the reader, which reports it as a termination at this place.
    bool add(TJsonToken kind, uint32_t link = 0) {
        if (tokens_.size() >= kMaxTokens)
            return false;
        tokens_.push_back(
            Token{static_cast<uint32_t>(stream_.Tell()), static_cast<uint32_t>(kind) | (link << 4)});
        return true;
    }
    bool open(TJsonToken kind) {
        if (!add(kind, kUnclosed))
            return false;
        open_.push_back(static_cast<uint32_t>(tokens_.size() - 1));
        return true;
    }
    bool close(TJsonToken kind) {
        const auto closing = static_cast<uint32_t>(tokens_.size());
        if (!add(kind))
            return false;
        Token& start = tokens_[open_.back()];
        open_.pop_back();
        start.kindLink = (start.kindLink & 0xFu) | (closing << 4);
        return true;
    }

    const TextStream& stream_;
    std::vector<Token>& tokens_;
    std::vector<uint32_t>& open_;
};

inline QString faultDescription(rapidjson::ParseErrorCode code, bool* showFound) {
    *showFound = true;
    switch (code) {
        case rapidjson::kParseErrorDocumentEmpty:
        case rapidjson::kParseErrorValueInvalid:
            return QStringLiteral("Invalid value");
        case rapidjson::kParseErrorDocumentRootNotSingular:
            return QStringLiteral("Unexpected content after the end of the document");
        case rapidjson::kParseErrorObjectMissName:
            return QStringLiteral("Expected a member name in double quotes");
        case rapidjson::kParseErrorObjectMissColon:
            return QStringLiteral("Expected ':' after a member name");
        case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
            return QStringLiteral("Expected ',' or '}' after a member value");
        case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
            return QStringLiteral("Expected ',' or ']' after an array element");
        case rapidjson::kParseErrorStringMissQuotationMark:
            return QStringLiteral("Unterminated string");
        case rapidjson::kParseErrorStringEscapeInvalid:
            return QStringLiteral("Invalid escape or control character in a string");
        default:
            break;
    }
    *showFound = false;
    switch (code) {
        case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
            return QStringLiteral("Invalid \\u escape in a string");
        case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
            return QStringLiteral("Invalid surrogate pair in a string");
        case rapidjson::kParseErrorStringInvalidEncoding:
            return QStringLiteral("Invalid encoding in a string");
        case rapidjson::kParseErrorNumberTooBig:
            return QStringLiteral("Number too big");
        case rapidjson::kParseErrorNumberMissFraction:
            return QStringLiteral("Missing digits after the decimal point");
        case rapidjson::kParseErrorNumberMissExponent:
            return QStringLiteral("Missing digits in the exponent");
        case rapidjson::kParseErrorTermination:
            return QStringLiteral("Too many values in the document");
        default:
            return QStringLiteral("Syntax error");
    }
}

// The token array of an iterator that is gone, handed on to the next one. Every search builds a new iterator
// over the same held text; reusing the last array's pages spares the kernel supplying and zeroing fresh ones,
// which for a large document costs about as much as the whole walk.
class SpareTokens {
public:
    static std::vector<Token> take() {
        const std::lock_guard<std::mutex> lock(state().mutex);
        return std::exchange(state().tokens, {});
    }
    static void give(std::vector<Token>&& tokens) {
        constexpr size_t kMaxKeptBytes = size_t(64) << 20;
        if (tokens.capacity() * sizeof(Token) > kMaxKeptBytes)
            return;
        tokens.clear();
        const std::lock_guard<std::mutex> lock(state().mutex);
        if (tokens.capacity() > state().tokens.capacity())
            state().tokens = std::move(tokens);
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<Token> tokens;
    };
    // Never destroyed, so that an iterator that outlives the statics can still hand its array on.
    static State& state() {
        static State* const s = new State;
        return *s;
    }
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

    Tokenizer(const char16_t* begin, qsizetype length, std::vector<Token>& tokens)
        : stream_{begin, begin, begin + length}, tokens_(tokens) {}

    bool done() const { return done_; }
    const std::optional<Fault>& fault() const { return fault_; }

    // Reads the next item of the text: one or more tokens, a separator, or the end.
    void step() {
        skipWhiteSpace();
        const bool atEnd = stream_.p == stream_.end;
        const char16_t c = atEnd ? u'\0' : *stream_.p;
        switch (expect_) {
            case Expect::Root:
                if (atEnd) {
                    done_ = true;  // nothing but white space: no document, and no fault either
                    return;
                }
                value();
                return;
            case Expect::Nothing:
                if (atEnd)
                    done_ = true;
                else
                    fail(rapidjson::kParseErrorDocumentRootNotSingular);
                return;
            case Expect::KeyOrEnd:
                if (c == u'}' && !atEnd) {
                    close();
                    return;
                }
                [[fallthrough]];
            case Expect::Key:
                if (c != u'"' || atEnd) {
                    fail(rapidjson::kParseErrorObjectMissName);
                    return;
                }
                delegate(true);
                expect_ = Expect::Colon;
                return;
            case Expect::Colon:
                if (c != u':' || atEnd) {
                    fail(rapidjson::kParseErrorObjectMissColon);
                    return;
                }
                ++stream_.p;
                expect_ = Expect::Value;
                return;
            case Expect::ValueOrEnd:
                if (c == u']' && !atEnd) {
                    close();
                    return;
                }
                [[fallthrough]];
            case Expect::Value:
                value();
                return;
            case Expect::CommaOrEnd: {
                const bool inArray = tokens_[outer_.back()].kind() == TJsonToken::StartArray;
                if (!atEnd && c == u',') {
                    ++stream_.p;
                    expect_ = inArray ? Expect::Value : Expect::Key;
                } else if (!atEnd && c == (inArray ? u']' : u'}')) {
                    close();
                } else {
                    fail(inArray ? rapidjson::kParseErrorArrayMissCommaOrSquareBracket
                                 : rapidjson::kParseErrorObjectMissCommaOrCurlyBracket);
                }
                return;
            }
        }
    }

private:
    enum class Expect : uint8_t { Root, KeyOrEnd, Key, Colon, Value, ValueOrEnd, CommaOrEnd, Nothing };

    void skipWhiteSpace() {
        while (stream_.p != stream_.end &&
               (*stream_.p == u' ' || *stream_.p == u'\n' || *stream_.p == u'\r' || *stream_.p == u'\t'))
            ++stream_.p;
    }

    void value() {
        const char16_t c = stream_.p != stream_.end ? *stream_.p : u'\0';
        if (outer_.size() < kOuterDepth && (c == u'{' || c == u'[')) {
            if (!add(c == u'{' ? TJsonToken::StartObject : TJsonToken::StartArray, kUnclosed))
                return;
            outer_.push_back(static_cast<uint32_t>(tokens_.size() - 1));
            ++stream_.p;
            expect_ = c == u'{' ? Expect::KeyOrEnd : Expect::ValueOrEnd;
            return;
        }
        delegate(false);
        expectAfterValue();
    }

    void close() {
        const uint32_t start = outer_.back();
        if (!add(tokens_[start].kind() == TJsonToken::StartObject ? TJsonToken::EndObject
                                                                  : TJsonToken::EndArray))
            return;
        outer_.pop_back();
        Token& open = tokens_[start];
        open.kindLink = (open.kindLink & 0xFu) | (static_cast<uint32_t>(tokens_.size() - 1) << 4);
        ++stream_.p;
        expectAfterValue();
    }

    void expectAfterValue() {
        if (!done_)
            expect_ = outer_.empty() ? Expect::Nothing : Expect::CommaOrEnd;
    }

    // One whole value (or a member name) read by RapidJSON.
    void delegate(bool isKey) {
        inner_.clear();
        TokenRecorder recorder(stream_, tokens_, inner_);
        const size_t first = tokens_.size();
        const rapidjson::ParseResult result =
            reader_.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag |
                          rapidjson::kParseStopWhenDoneFlag>(stream_, recorder);
        if (result.IsError()) {
            // The reader names a value that cannot begin at all "document empty"; here it is a bad value.
            const rapidjson::ParseErrorCode code = result.Code() == rapidjson::kParseErrorDocumentEmpty
                                                       ? rapidjson::kParseErrorValueInvalid
                                                       : result.Code();
            fail(code, result.Offset());
            return;
        }
        if (isKey)
            tokens_[first].kindLink = static_cast<uint32_t>(TJsonToken::PropertyName);
    }

    bool add(TJsonToken kind, uint32_t link = 0) {
        if (tokens_.size() >= kMaxTokens) {
            fail(rapidjson::kParseErrorTermination);
            return false;
        }
        tokens_.push_back(
            Token{static_cast<uint32_t>(stream_.Tell()), static_cast<uint32_t>(kind) | (link << 4)});
        return true;
    }

    void fail(rapidjson::ParseErrorCode code) { fail(code, stream_.Tell()); }
    void fail(rapidjson::ParseErrorCode code, size_t offset) {
        std::vector<uint32_t> open = outer_;
        open.insert(open.end(), inner_.begin(), inner_.end());
        fault_ = Fault{code, offset, std::move(open)};
        done_ = true;
    }

    TextStream stream_;
    std::vector<Token>& tokens_;
    std::vector<uint32_t> outer_;
    std::vector<uint32_t> inner_;
    Expect expect_ = Expect::Root;
    bool done_ = false;
    std::optional<Fault> fault_;
    rapidjson::GenericReader<ScannedUtf16, ScannedUtf16> reader_;
};

}  // namespace kanorive::json
