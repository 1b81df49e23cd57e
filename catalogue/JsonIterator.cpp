#include "catalogue/JsonIterator.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <QStringView>

#include <rapidjson/encodings.h>
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "catalogue/Errors.h"

namespace kanorive {

namespace {

constexpr uint32_t kNoToken = std::numeric_limits<uint32_t>::max();
// Link of a container whose closing bracket never came: passing over it runs into the text's fault.
constexpr uint32_t kUnclosed = 0x0FFFFFFFu;
constexpr size_t kMaxTokens = kUnclosed;
constexpr qsizetype kMaxTextLength = 0xFFFFFFF0;

bool isContainer(TJsonToken t) {
    return t == TJsonToken::StartObject || t == TJsonToken::StartArray;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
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

QString faultDescription(rapidjson::ParseErrorCode code, bool* showFound) {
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

// Names that a path writes as ['name'] rather than .name.
bool needsQuotedName(QStringView name) {
    static constexpr QStringView special = u". '/\"[]()\t\n\r\f\b\\";
    return name.isEmpty() ||
           std::any_of(name.begin(), name.end(), [](QChar c) { return special.contains(c); });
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

}  // namespace

struct JsonIterator::Impl {
    explicit Impl(const QString& t) : text(t) {}
    ~Impl() {
        tokenizer.reset();
        SpareTokens::give(std::move(tokens));
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    QString text;

    // The text's tokens as far as they have been read. A fault ends them: faultIndex is then tokens.size().
    std::vector<Token> tokens;
    std::unique_ptr<Tokenizer> tokenizer;
    uint32_t faultIndex = kNoToken;
    QString faultMessage;

    // The reader's place: the next token to read and the open containers (their opening tokens).
    uint32_t pos = 0;
    std::vector<uint32_t> stack;
    TJsonToken type = TJsonToken::None;
    uint32_t cur = kNoToken;     // token of the current value
    uint32_t keyTok = kNoToken;  // its member name, none for an array element
    bool starting = true;
    bool finished = false;
    bool descend = false;

    // What Find found last. Find's answer depends on the text alone, so the member found by a name, and the
    // element found in it, stay valid; the next index resumes from there instead of from the start of the
    // text.
    struct {
        bool valid = false;
        QString name;
        uint32_t keyTok = kNoToken;
        uint32_t valueTok = kNoToken;
        bool hasElement = false;
        uint64_t index = 0;
        uint32_t elementTok = kNoToken;
    } found;

    const char16_t* data() const { return reinterpret_cast<const char16_t*>(text.constData()); }

    // Reads on until token `index` exists or the text has ended; false if it does not exist.
    bool ensure(uint32_t index) {
        if (index < tokens.size())
            return true;
        if (!tokenizer) {
            if (text.size() > kMaxTextLength) {
                faultIndex = 0;
                faultMessage = QStringLiteral("The text is too large to read. Path '', line 1, position 1.");
                return false;
            }
            // Generous: the catalogue's documents have a token per 17 characters or so, and the reserve's
            // pages that are never written are never resident, whereas growing would hold the old and the new
            // array at once.
            tokens = SpareTokens::take();
            tokens.reserve(static_cast<size_t>(text.size() / 6 + 16));
            tokenizer = std::make_unique<Tokenizer>(data(), text.size(), tokens);
        }
        while (index >= tokens.size() && !tokenizer->done())
            tokenizer->step();
        if (index >= tokens.size() && tokenizer->fault() && faultIndex == kNoToken) {
            const Tokenizer::Fault& fault = *tokenizer->fault();
            recordFault(fault.code, fault.offset, fault.open);
        }
        return index < tokens.size();
    }

    // The index of the token that closes the container opened by `start`, reading on to it if need be.
    uint32_t closingOf(uint32_t start) {
        while (tokens[start].link() == kUnclosed) {
            if (!ensure(static_cast<uint32_t>(tokens.size())))
                raiseFault();  // the text ends (or breaks) inside the container
        }
        return tokens[start].link();
    }

    void recordFault(rapidjson::ParseErrorCode code, size_t offset, const std::vector<uint32_t>& open) {
        faultIndex = static_cast<uint32_t>(tokens.size());
        bool showFound = false;
        QString what = faultDescription(code, &showFound);
        if (showFound)
            what += QStringLiteral(" (found %1)").arg(describeCharAt(offset));
        const qsizetype length = text.size();
        const qsizetype position = qsizetype(offset) < length ? qsizetype(offset) + 1 : length;
        faultMessage =
            QStringLiteral("%1. Path '%2', line 1, position %3.").arg(what, pathAtFault(open)).arg(position);
    }

    QString describeCharAt(size_t offset) const {
        if (qsizetype(offset) >= text.size())
            return QStringLiteral("the end of the text");
        const QChar c = text.at(qsizetype(offset));
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate())
            return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        return u'\'' + QString(c) + u'\'';
    }

    // The reader's path where the fault was met, such as "corners[3].title": for each open container, the
    // member or element read last in it.
    QString pathAtFault(const std::vector<uint32_t>& open) const {
        QString path;
        const auto end = static_cast<uint32_t>(tokens.size());
        for (size_t j = 0; j < open.size(); ++j) {
            const uint32_t container = open[j];
            const bool nestedOpen = j + 1 < open.size();
            const uint32_t limit = nestedOpen ? open[j + 1] : end;
            uint64_t elements = 0;
            uint32_t lastKey = kNoToken;
            for (uint32_t t = container + 1; t < limit;) {
                if (tokens[t].kind() == TJsonToken::PropertyName) {
                    lastKey = t++;
                    continue;
                }
                ++elements;
                t = (isContainer(tokens[t].kind()) ? tokens[t].link() : t) + 1;
            }
            if (nestedOpen)
                ++elements;
            if (tokens[container].kind() == TJsonToken::StartArray) {
                if (elements > 0)
                    path += u'[' + QString::number(elements - 1) + u']';
            } else if (lastKey != kNoToken) {
                const QString name = decodeString(lastKey);
                if (needsQuotedName(name))
                    path += QStringLiteral("['") + name + QStringLiteral("']");
                else
                    path += (path.isEmpty() ? QString() : QStringLiteral(".")) + name;
            }
        }
        // A path thousands of levels deep says no more than its two ends.
        if (path.size() > 256)
            path = path.left(96) + QStringLiteral("...") + path.right(144);
        return path;
    }

    [[noreturn]] void raiseFault() const { throw JsonReaderError(faultMessage); }

    // Where token `tok` begins: only white space, separators and brackets lie between tokens.
    uint32_t startOf(uint32_t tok, bool (*isFirst)(char16_t)) const {
        const char16_t* d = data();
        uint32_t p = tok > 0 ? tokens[tok - 1].end : 0;
        while (!isFirst(d[p]))
            ++p;
        return p;
    }

    QString decodeString(uint32_t tok) const {
        const char16_t* d = data();
        const uint32_t first = startOf(tok, [](char16_t c) { return c == u'"'; }) + 1;
        const uint32_t last = tokens[tok].end - 1;  // the closing quote
        const QStringView body(d + first, qsizetype(last - first));
        if (!body.contains(u'\\'))
            return body.toString();
        // The reader has checked every escape already.
        QString out(body.size(), Qt::Uninitialized);
        char16_t* w = reinterpret_cast<char16_t*>(out.data());
        char16_t* const w0 = w;
        for (qsizetype i = 0; i < body.size(); ++i) {
            const char16_t c = body[i].unicode();
            if (c != u'\\') {
                *w++ = c;
                continue;
            }
            const char16_t e = body[++i].unicode();
            switch (e) {
                case u'b':
                    *w++ = u'\b';
                    break;
                case u'f':
                    *w++ = u'\f';
                    break;
                case u'n':
                    *w++ = u'\n';
                    break;
                case u'r':
                    *w++ = u'\r';
                    break;
                case u't':
                    *w++ = u'\t';
                    break;
                case u'u': {
                    // A pair of escapes for a surrogate pair gives the same two units one after the other.
                    char16_t unit = 0;
                    for (int k = 0; k < 4; ++k) {
                        const char16_t h = body[++i].unicode();
                        const int v = isDigit(h) ? h - u'0' : (h | 0x20) - u'a' + 10;
                        unit = static_cast<char16_t>((unit << 4) | v);
                    }
                    *w++ = unit;
                    break;
                }
                default:
                    *w++ = e;
                    break;  // '"', '\\' and '/'
            }
        }
        out.truncate(qsizetype(w - w0));
        return out;
    }

    int32_t integerValue(uint32_t tok) const {
        const char16_t* d = data();
        uint32_t p = startOf(tok, [](char16_t c) { return c == u'-' || isDigit(c); });
        const uint32_t end = tokens[tok].end;
        const bool negative = d[p] == u'-';
        if (negative)
            ++p;
        uint64_t value = 0;  // modulo 2^64, which keeps the low 32 bits exact
        for (; p < end && isDigit(d[p]); ++p)
            value = value * 10 + uint64_t(d[p] - u'0');
        if (negative)
            value = 0 - value;
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    QString key() const { return keyTok == kNoToken ? QString() : decodeString(keyTok); }

    bool keyIs(QStringView name) const {
        if (keyTok == kNoToken) {
            return name.isEmpty();
        }
        const uint32_t first = startOf(keyTok, [](char16_t c) { return c == u'"'; }) + 1;
        const uint32_t last = tokens[keyTok].end - 1;  // the closing quote
        const QStringView raw(data() + first, qsizetype(last - first));
        if (raw.contains(u'\\')) {
            return decodeString(keyTok) == name;
        }
        return raw == name;
    }

    void rewind() {
        pos = 0;
        stack.clear();
        starting = true;
        finished = false;
        descend = false;
        type = TJsonToken::None;
        cur = kNoToken;
        keyTok = kNoToken;
    }

    bool recurse() {
        if (finished || !isContainer(type))
            return false;
        descend = true;
        return true;
    }

    // Every fault is raised before anything changes, so the iterator stays where it stood.
    bool next(const QString& wanted) {
        for (;;) {
            if (finished)
                return false;
            // Enter the current object or array, or pass over it whole.
            uint32_t at = pos;
            bool enter = false;
            if (isContainer(type)) {
                if (descend)
                    enter = true;
                else
                    at = closingOf(cur) + 1;
            }
            const bool exists = ensure(at);
            if (!exists && faultIndex != kNoToken)
                raiseFault();
            if (exists && tokens[at].kind() == TJsonToken::PropertyName && !ensure(at + 1))
                raiseFault();  // a member name is always followed by its value or by the fault

            if (enter)
                stack.push_back(cur);
            descend = false;
            if (!exists) {  // end of the text
                pos = at;
                finished = true;
                return false;
            }
            const TJsonToken kind = tokens[at].kind();
            pos = at + 1;
            const bool wasStarting = starting;
            starting = false;

            if (kind == TJsonToken::EndObject || kind == TJsonToken::EndArray) {
                if (!stack.empty())
                    stack.pop_back();
                finished = true;
                return false;
            }
            if (!stack.empty() && tokens[stack.back()].kind() == TJsonToken::StartArray) {
                keyTok = kNoToken;
                type = kind;
                cur = at;
            } else if (wasStarting && isContainer(kind)) {
                // The top-level object or array: enter it and deliver its first value.
                keyTok = kNoToken;
                type = kind;
                cur = at;
                descend = true;
                continue;
            } else if (kind == TJsonToken::PropertyName) {
                keyTok = at;
                cur = at + 1;
                type = tokens[cur].kind();
                pos = cur + 1;
            } else {  // a bare value at the top level
                keyTok = kNoToken;
                type = kind;
                cur = at;
            }
            if (!wanted.isEmpty() && QString::compare(key(), wanted, Qt::CaseInsensitive) != 0)
                continue;
            return true;
        }
    }

    // Splits "name[index]"; an index beyond 64 bits stays at the largest, which no array reaches either.
    static bool parsePath(const QString& path, QString* name, uint64_t* index) {
        const qsizetype open = path.lastIndexOf(u'[');
        if (open < 0 || !path.endsWith(u']') || open + 2 >= path.size())
            return false;
        uint64_t n = 0;
        for (qsizetype i = open + 1; i < path.size() - 1; ++i) {
            const char16_t c = path.at(i).unicode();
            if (!isDigit(c))
                return false;
            const uint64_t digit = c - u'0';
            n = n > (std::numeric_limits<uint64_t>::max() - digit) / 10 ? std::numeric_limits<uint64_t>::max()
                                                                        : n * 10 + digit;
        }
        *name = path.left(open);
        *index = n;
        return true;
    }

    bool find(const QString& path) {
        if (!starting)
            rewind();
        QString name;
        uint64_t index = 0;
        if (!parsePath(path, &name, &index))
            return false;

        // The member.
        if (found.valid && found.name == name) {
            stack.assign(1, 0);  // inside the top-level object, as the search by name left it
            starting = false;
            finished = false;
            descend = false;
            keyTok = found.keyTok;
            cur = found.valueTok;
            pos = cur + 1;
            type = tokens[cur].kind();
        } else {
            found.valid = false;
            if (!next(name))
                return false;
            if (stack.size() == 1) {
                found.valid = true;
                found.name = name;
                found.keyTok = keyTok;
                found.valueTok = cur;
                found.hasElement = false;
            }
        }
        if (type != TJsonToken::StartArray)
            return false;

        // The element.
        uint64_t reached = 0;
        if (found.valid && found.hasElement && index >= found.index) {
            stack.push_back(cur);
            cur = found.elementTok;
            pos = cur + 1;
            type = tokens[cur].kind();
            keyTok = kNoToken;
            reached = found.index;
        } else {
            recurse();
            if (!next(QString()))
                return false;
        }
        for (; reached < index; ++reached) {
            if (!next(QString()))
                return false;
        }
        if (found.valid) {
            found.hasElement = true;
            found.index = index;
            found.elementTok = cur;
        }
        return true;
    }

    QString asString() const {
        if (finished)
            return {};
        switch (type) {
            case TJsonToken::String:
                return decodeString(cur);
            case TJsonToken::Integer:
            case TJsonToken::Float:
            case TJsonToken::Boolean:
                throw ConversionError(
                    QStringLiteral("Invalid class typecast: %1 is not text").arg(describeValue()));
            default:
                return {};
        }
    }

    int32_t asInteger() const {
        if (finished)
            return 0;
        switch (type) {
            case TJsonToken::Integer:
                return integerValue(cur);
            case TJsonToken::String:
            case TJsonToken::Float:
            case TJsonToken::Boolean:
                throw ConversionError(
                    QStringLiteral("Invalid class typecast: %1 is not an integer").arg(describeValue()));
            default:
                return 0;
        }
    }

    QString describeValue() const {
        QString what;
        switch (type) {
            case TJsonToken::Integer:
                what = QStringLiteral("the integer");
                break;
            case TJsonToken::Float:
                what = QStringLiteral("the number");
                break;
            case TJsonToken::Boolean:
                what = QStringLiteral("the Boolean");
                break;
            default:
                what = QStringLiteral("the string");
                break;
        }
        const uint32_t first =
            startOf(cur, [](char16_t c) { return QStringView(u" \t\n\r,:[]{}").indexOf(c) < 0; });
        QStringView literal(data() + first, qsizetype(tokens[cur].end - first));
        if (literal.size() > 40)
            literal = literal.left(40);
        what += u' ' + literal.toString();
        if (keyTok != kNoToken)
            what += QStringLiteral(" of \"%1\"").arg(key());
        return what;
    }
};

JsonIterator::JsonIterator(const QString& text) : d_(std::make_unique<Impl>(text)) {}
JsonIterator::~JsonIterator() = default;
JsonIterator::JsonIterator(JsonIterator&&) noexcept = default;
JsonIterator& JsonIterator::operator=(JsonIterator&&) noexcept = default;

bool JsonIterator::Find(const QString& path) {
    return d_->find(path);
}

bool JsonIterator::Recurse() {
    return d_->recurse();
}

bool JsonIterator::Next(const QString& key) {
    return d_->next(key);
}

TJsonToken JsonIterator::Type() const {
    return d_->type;
}

QString JsonIterator::Key() const {
    return d_->key();
}

bool JsonIterator::KeyIs(QStringView name) const {
    return d_->keyIs(name);
}

QString JsonIterator::AsString() const {
    return d_->asString();
}

int32_t JsonIterator::AsInteger() const {
    return d_->asInteger();
}

bool JsonIterator::IsStarting() const {
    return d_->starting;
}

bool JsonIterator::IsFinished() const {
    return d_->finished;
}

bool JsonIterator::IsDescending() const {
    return d_->descend;
}

}  // namespace kanorive
