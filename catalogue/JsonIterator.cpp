// How the iterator works.
//
// Tokens. The tokenizer (JsonTokenizer.h) turns the text into a flat array of tokens as far as the iterator
// has asked, a value at a time: a whole record is read as soon as Next or Find reaches it, never the rest of
// the text. A fault ends the array; the iterator raises it only when it steps onto the place past the last
// token, so everything before the fault is still delivered.
//
// Their packing. A token is eight bytes: the UTF-16 offset just past it (a bracket: its own), and its kind in
// the low four bits of a second word whose upper 28 bits, on an opening bracket, hold the index of the
// matching closing bracket. Passing over an object or an array is therefore one step. Values are not copied:
// a string or a number is decoded from the text when a caller asks for it, found by scanning back from the
// token's end to its start. The arrays of iterators that are gone are kept for the next one (SpareTokens),
// sparing fresh pages.
//
// The resume cache. Find("name[n]") always answers as a search from the start would, but remembers the member
// it found by name and the last element it stood on; a Find for the same name and an index at or past that
// element goes on from there, so a walk over n records costs n steps, not n squared.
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

#include "catalogue/Errors.h"
#include "catalogue/JsonTokenizer.h"

namespace kanorive {

namespace {

using json::isContainer;
using json::kMaxTextLength;
using json::kNoToken;
using json::kUnclosed;
using json::SpareTokens;
using json::Token;
using json::Tokenizer;

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Names that a path writes as ['name'] rather than .name.
bool needsQuotedName(QStringView name) {
    static constexpr QStringView special = u". '/\"[]()\t\n\r\f\b\\";
    return name.isEmpty() ||
           std::any_of(name.begin(), name.end(), [](QChar c) { return special.contains(c); });
}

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

    // The text of the member name keyIs looked at last, as the document writes it.
    mutable uint32_t rawKeyTok = kNoToken;
    mutable QStringView rawKey;
    mutable bool rawKeyEscaped = false;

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
        QString what = json::faultDescription(code, &showFound);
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
        // A search tests each member's name against several; the name's place is found once per member.
        if (rawKeyTok != keyTok) {
            const uint32_t first = startOf(keyTok, [](char16_t c) { return c == u'"'; }) + 1;
            const uint32_t last = tokens[keyTok].end - 1;  // the closing quote
            rawKey = QStringView(data() + first, qsizetype(last - first));
            rawKeyEscaped = rawKey.contains(u'\\');
            rawKeyTok = keyTok;
        }
        if (rawKeyEscaped) {
            return decodeString(keyTok) == name;
        }
        return rawKey == name;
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
