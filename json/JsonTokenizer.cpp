/*
 * Turns JSON text into a token array one step at a time, so a caller can stop reading as soon as
 * it has the tokens it needs. Step is a small state machine: expect_ says what may come next and
 * outer_ holds the indexes of the open containers. It handles brackets itself down to kOuterDepth
 * levels and hands member names, scalars and deeper containers to RapidJSON, whose recorder adds
 * to the same tokens. The end of the text or a fault sets done_. MaskLoneHighSurrogates prepares
 * the text before tokenizing, and FaultDescription words a fault afterwards.
 */
#include "json/JsonTokenizer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Translation.h"

namespace kanorive::json {

// Whether the string between the first quote at or after `from` and its closing quote at `closing`
// can be used byte for byte. The search for the opening quote has no bound, so the caller must
// pass a range that holds one. An empty string is plain.
bool IsPlainText(const char* from, const char* closing, bool asciiOnly) {
    const char* p = from;
    while (*p != '"') {
        ++p;
    }
    ++p;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    // Sixteen bytes are loaded only while that many remain before the closing quote, so the load
    // never runs past it; the loop below takes the rest.
    while (closing - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslash));
        if (asciiOnly) {
            // The mask collects the top bit of each byte, which UTF-8 sets in every byte of a
            // non-ASCII character.
            found |= _mm_movemask_epi8(bytes);
        }
        if (found != 0) {
            return false;
        }
        p += 16;
    }
#endif
    for (; p < closing; ++p) {
        if (*p == '\\' || (asciiOnly && static_cast<unsigned char>(*p) >= 0x80)) {
            return false;
        }
    }
    return true;
}

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Whether `p` begins "\u" and four hex digits of a surrogate, a high one when `high`, else a low one.
bool IsSurrogateEscape(const char* p, const char* end, bool high) {
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u' || (p[2] | 0x20) != 'd' || !IsHex(p[4]) || !IsHex(p[5])) {
        return false;
    }
    const char third = char(p[3] | 0x20);
    return high ? (third >= '8' && third <= '9') || third == 'a' || third == 'b'
                : third >= 'c' && third <= 'f';
}

}  // namespace

QByteArray MaskLoneHighSurrogates(const QByteArray& text) {
    const char* const begin = text.constData();
    const char* const end = begin + text.size();
    QByteArray masked;
    const void* found = std::memchr(begin, '\\', size_t(text.size()));
    while (found != nullptr) {
        const char* p = static_cast<const char*>(found);
        if (IsSurrogateEscape(p, end, true)) {
            if (IsSurrogateEscape(p + 6, end, false)) {
                p += 12;
            } else {
                if (masked.isEmpty()) {
                    masked = QByteArray(begin, text.size());
                }
                // Four digits replace four digits, so the length stays the same and token offsets
                // found in the masked copy also fit the original text.
                std::memcpy(masked.data() + (p - begin) + 2, "fffd", 4);
                p += 6;
            }
        } else {
            // Stepping over both characters keeps an escaped backslash followed by uD83D from
            // being taken for a surrogate escape. The minimum covers a backslash that is the last
            // byte.
            p += std::min<qsizetype>(2, end - p);  // an escape takes the character after the backslash
        }
        found = std::memchr(p, '\\', size_t(end - p));
    }
    return masked;
}

// Consumes one bracket, separator, name or delegated value. A colon or comma adds no token, so a
// caller waiting for a token has to call this repeatedly until it appears or done_ is set.
void Tokenizer::Step() {
    SkipWhiteSpace();
    // A NUL byte in the text also gives c == '\0'; atEnd tells it apart from the real end.
    const bool atEnd = stream_.p == stream_.end;
    const char c = atEnd ? '\0' : *stream_.p;
    switch (expect_) {
        case Expect::Root:
            if (atEnd) {
                done_ = true;  // nothing but white space: no document, and no fault either
                return;
            }
            Value();
            return;
        case Expect::Nothing:
            if (atEnd) {
                done_ = true;
            } else {
                Fail(rapidjson::kParseErrorDocumentRootNotSingular);
            }
            return;
        // A closing brace is accepted only straight after the opening one. After a comma the state
        // is Key, so {"a":1,} is a fault.
        case Expect::KeyOrEnd:
            if (c == '}' && !atEnd) {
                Close();
                return;
            }
            [[fallthrough]];
        case Expect::Key:
            if (c != '"' || atEnd) {
                Fail(rapidjson::kParseErrorObjectMissName);
                return;
            }
            Delegate(true);
            expect_ = Expect::Colon;
            return;
        case Expect::Colon:
            if (c != ':' || atEnd) {
                Fail(rapidjson::kParseErrorObjectMissColon);
                return;
            }
            ++stream_.p;
            expect_ = Expect::Value;
            return;
        case Expect::ValueOrEnd:
            if (c == ']' && !atEnd) {
                Close();
                return;
            }
            [[fallthrough]];
        case Expect::Value:
            Value();
            return;
        // This state is set only while outer_ is not empty, so back() is valid here.
        case Expect::CommaOrEnd: {
            const bool inArray = tokens_.Kind(outer_.back()) == TJsonToken::StartArray;
            if (!atEnd && c == ',') {
                ++stream_.p;
                expect_ = inArray ? Expect::Value : Expect::Key;
            } else if (!atEnd && c == (inArray ? ']' : '}')) {
                Close();
            } else {
                Fail(inArray ? rapidjson::kParseErrorArrayMissCommaOrSquareBracket
                             : rapidjson::kParseErrorObjectMissCommaOrCurlyBracket);
            }
            return;
        }
    }
}

void Tokenizer::SkipWhiteSpace() {
    while (stream_.p != stream_.end &&
           (*stream_.p == ' ' || *stream_.p == '\n' || *stream_.p == '\r' || *stream_.p == '\t')) {
        ++stream_.p;
    }
}

void Tokenizer::Value() {
    const char c = stream_.p != stream_.end ? *stream_.p : '\0';
    // Once kOuterDepth containers are open, a further one goes to RapidJSON whole, in a single
    // step, and outer_ grows no more.
    if (outer_.size() < kOuterDepth && (c == '{' || c == '[')) {
        if (tokens_.Full()) {
            Fail(rapidjson::kParseErrorTermination);
            return;
        }
        tokens_.Open(c == '{' ? TJsonToken::StartObject : TJsonToken::StartArray, stream_.Tell());
        outer_.push_back(tokens_.Size() - 1);
        ++stream_.p;
        expect_ = c == '{' ? Expect::KeyOrEnd : Expect::ValueOrEnd;
        return;
    }
    Delegate(false);
    ExpectAfterValue();
}

void Tokenizer::Close() {
    const uint32_t start = outer_.back();
    // The end token is added before the container is popped, so if the array is full the fault
    // still lists this container as open.
    if (!Add(tokens_.Kind(start) == TJsonToken::StartObject ? TJsonToken::EndObject : TJsonToken::EndArray)) {
        return;
    }
    outer_.pop_back();
    // Ties the opening token to its end: for [1] the tokens are 0, 1 and 2, and token 0 gets 2 as
    // its closing index.
    tokens_.Close(start, tokens_.Size() - 1);
    ++stream_.p;
    ExpectAfterValue();
}

// Must run after outer_ has been updated, since an empty outer_ means the root value is complete.
// After a fault the state no longer matters.
void Tokenizer::ExpectAfterValue() {
    if (!done_) {
        expect_ = outer_.empty() ? Expect::Nothing : Expect::CommaOrEnd;
    }
}

void Tokenizer::Delegate(bool isKey) {
    // Fail appends inner_ to outer_, so entries left from an earlier value would give a wrong
    // path.
    inner_.clear();
    TokenRecorder recorder(stream_, tokens_, inner_);
    const uint32_t first = tokens_.Size();
    // The stop flag ends the parse after one value instead of refusing what follows it, and the
    // iterative flag keeps deep nesting off the call stack.
    const rapidjson::ParseResult result =
        reader_.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag |
                      rapidjson::kParseStopWhenDoneFlag>(stream_, recorder);
    if (result.IsError()) {
        // The reader names a value that cannot begin at all "document empty"; here it is a bad value.
        const rapidjson::ParseErrorCode code = result.Code() == rapidjson::kParseErrorDocumentEmpty
                                                   ? rapidjson::kParseErrorValueInvalid
                                                   : result.Code();
        Fail(code, result.Offset());
        return;
    }
    // RapidJSON sees a member name as an ordinary string value, so its token is turned into a name
    // here. The end of a string token lies just past the closing quote, hence the - 1.
    if (isKey) {
        const char* const text = stream_.begin;
        tokens_.MakeName(first, IsPlainText(text + (first > 0 ? tokens_.End(first - 1) : 0),
                                            text + tokens_.End(first) - 1, true));
    }
}

bool Tokenizer::Add(TJsonToken kind) {
    if (tokens_.Full()) {
        Fail(rapidjson::kParseErrorTermination);
        return false;
    }
    tokens_.Add(kind, stream_.Tell());
    return true;
}

void Tokenizer::Fail(rapidjson::ParseErrorCode code) {
    Fail(code, stream_.Tell());
}

void Tokenizer::Fail(rapidjson::ParseErrorCode code, size_t offset) {
    // Outermost container first, the order in which the path of the fault is built.
    std::vector<uint32_t> open = outer_;
    open.insert(open.end(), inner_.begin(), inner_.end());
    fault_ = Fault{code, offset, std::move(open)};
    done_ = true;
}

// Sets showFound when the character at the fault's offset helps to explain it, as with a missing
// comma; the codes in the second switch clear it.
QString FaultDescription(rapidjson::ParseErrorCode code, bool* showFound) {
    *showFound = true;
    switch (code) {
        case rapidjson::kParseErrorDocumentEmpty:
        case rapidjson::kParseErrorValueInvalid:
            return Text::tr("Invalid value");
        case rapidjson::kParseErrorDocumentRootNotSingular:
            return Text::tr("Unexpected content after the end of the document");
        case rapidjson::kParseErrorObjectMissName:
            return Text::tr("Expected a member name in double quotes");
        case rapidjson::kParseErrorObjectMissColon:
            return Text::tr("Expected ':' after a member name");
        case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
            return Text::tr("Expected ',' or '}' after a member value");
        case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
            return Text::tr("Expected ',' or ']' after an array element");
        case rapidjson::kParseErrorStringMissQuotationMark:
            return Text::tr("Unterminated string");
        case rapidjson::kParseErrorStringEscapeInvalid:
            return Text::tr("Invalid escape or control character in a string");
        default:
            break;
    }
    *showFound = false;
    switch (code) {
        case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
            return Text::tr("Invalid \\u escape in a string");
        case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
            return Text::tr("Invalid surrogate pair in a string");
        case rapidjson::kParseErrorStringInvalidEncoding:
            return Text::tr("Invalid encoding in a string");
        case rapidjson::kParseErrorNumberTooBig:
            return Text::tr("Number too big");
        case rapidjson::kParseErrorNumberMissFraction:
            return Text::tr("Missing digits after the decimal point");
        case rapidjson::kParseErrorNumberMissExponent:
            return Text::tr("Missing digits in the exponent");
        // Also the code that Value and Add use when the token array is full.
        case rapidjson::kParseErrorTermination:
            return Text::tr("Too many values in the document");
        default:
            return Text::tr("Syntax error");
    }
}

}  // namespace kanorive::json
