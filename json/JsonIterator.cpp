// How the iterator works.
//
// Tokens. The tokenizer (JsonTokenizer) turns the UTF-8 text into a flat array of tokens as far as an
// iterator has asked, a value at a time: a whole record is read as soon as Next or Find reaches it, never the
// rest of the text. The array lives in the text's token index (JsonTokenIndex), which every copy of the text
// shares, so a second search over a held document reads tokens only. A fault ends the array; the iterator
// raises it only when it steps onto the place past the last token, so everything before the fault is still
// delivered.
//
// Their packing. A token is four bytes: its kind in the low four bits and the byte offset just past it (a
// closing bracket: its own) in the upper 28. An opening bracket holds instead the number of its container,
// whose offset and closing token are kept aside (TokenArray), so passing over an object or an array is one
// step. Values are not copied:
// a string or a number is decoded from the text when a caller asks for it, found by scanning back from the
// token's end to its start.
//
// The resume cache. Find("name[n]") always answers as a search from the start would, but remembers the member
// it found by name and the last element it stood on; a Find for the same name and an index at or past that
// element goes on from there, so a walk over n records costs n steps, not n squared.
#include "json/JsonIterator.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Translation.h"
#include "json/JsonTokenIndex.h"

namespace kanorive {
namespace {

using json::IsContainer;
using json::kNoToken;
using json::TokenIndex;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Splits "name[index]"; an index beyond 64 bits stays at the largest, which no array reaches either.
bool ParsePath(const QString& path, QString* name, uint64_t* index) {
    const qsizetype open = path.lastIndexOf(u'[');
    if (open < 0 || !path.endsWith(u']') || open + 2 >= path.size()) {
        return false;
    }
    uint64_t n = 0;
    for (qsizetype i = open + 1; i < path.size() - 1; ++i) {
        const char16_t c = path.at(i).unicode();
        if (!IsDigit(c)) {
            return false;
        }
        const uint64_t digit = c - u'0';
        n = n > (std::numeric_limits<uint64_t>::max() - digit) / 10 ? std::numeric_limits<uint64_t>::max()
                                                                    : n * 10 + digit;
    }
    *name = path.left(open);
    *index = n;
    return true;
}

// Whether ASCII text reads as `name`.
bool AsciiEquals(std::string_view ascii, QStringView name) {
    if (ascii.size() != size_t(name.size())) {
        return false;
    }
    for (size_t i = 0; i < ascii.size(); ++i) {
        if (name[qsizetype(i)].unicode() != static_cast<unsigned char>(ascii[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

class JsonIterator::Impl {
public:
    explicit Impl(std::shared_ptr<TokenIndex> index) : index_(std::move(index)) {}

    bool Find(const QString& path);
    bool FindElement(QStringView member, uint64_t wantedIndex);
    bool Recurse();
    // Every fault is raised before anything changes, so the iterator stays where it stood.
    bool Next(const QString& wanted) {
        // Most steps go from a plain value to the next member of the same object, both already read: taken
        // here, without the general step's set-up.
        if (!finished_ && wanted.isEmpty() && !IsContainer(type_) && index_->Holds(pos_ + 1) &&
            index_->Kind(pos_) == TJsonToken::PropertyName &&
            (stack_.empty() || index_->Kind(stack_.back()) != TJsonToken::StartArray)) {
            starting_ = false;
            descend_ = false;
            keyToken_ = pos_;
            current_ = pos_ + 1;
            type_ = index_->Kind(current_);
            pos_ = current_ + 1;
            return true;
        }
        return NextInGeneral(wanted);
    }

    TJsonToken Type() const { return type_; }
    QString Key() const { return keyToken_ == kNoToken ? QString() : index_->DecodeString(keyToken_); }
    bool KeyIs(QStringView name) const;
    int KeyIndex(std::span<const QStringView> names) const;
    QString AsString() const { return AsString(Here()); }
    QString AsString(JsonValueRef here) const;
    JsonValueRef Here() const { return finished_ ? JsonValueRef{} : JsonValueRef{current_, keyToken_}; }
    std::optional<std::string_view> PlainUtf8() const;
    int32_t AsInteger() const;
    bool IsStarting() const { return starting_; }
    bool IsFinished() const { return finished_; }
    bool IsDescending() const { return descend_; }

private:
    bool NextInGeneral(const QString& wanted);
    void Rewind();
    QString DescribeValue(JsonValueRef here) const;

    std::shared_ptr<TokenIndex> index_;

    // The reader's place: the next token to read and the open containers (their opening tokens).
    uint32_t pos_ = 0;
    std::vector<uint32_t> stack_;
    TJsonToken type_ = TJsonToken::None;
    uint32_t current_ = kNoToken;   // token of the current value
    uint32_t keyToken_ = kNoToken;  // its member name, none for an array element
    bool starting_ = true;
    bool finished_ = false;
    bool descend_ = false;

    // What Find found last. Find's answer depends on the text alone, so the member found by a name, and the
    // element found in it, stay valid; the next index resumes from there instead of from the start of the
    // text.
    struct Found {
        bool valid = false;
        QString name;
        uint32_t keyToken = kNoToken;
        uint32_t valueToken = kNoToken;
        bool hasElement = false;
        uint64_t index = 0;
        uint32_t elementToken = kNoToken;
    } found_;
};

bool JsonIterator::Impl::KeyIs(QStringView name) const {
    if (keyToken_ == kNoToken) {
        return name.isEmpty();
    }
    if (index_->IsPlain(keyToken_)) {
        return AsciiEquals(index_->RawString(keyToken_), name);
    }
    return index_->DecodeString(keyToken_) == name;
}

int JsonIterator::Impl::KeyIndex(std::span<const QStringView> names) const {
    if (keyToken_ != kNoToken && index_->IsPlain(keyToken_)) {
        const std::string_view raw = index_->RawString(keyToken_);
        for (size_t i = 0; i < names.size(); ++i) {
            if (AsciiEquals(raw, names[i])) {
                return int(i);
            }
        }
        return -1;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (KeyIs(names[i])) {
            return int(i);
        }
    }
    return -1;
}

std::optional<std::string_view> JsonIterator::Impl::PlainUtf8() const {
    if (finished_ || type_ != TJsonToken::String || !index_->IsPlain(current_)) {
        return std::nullopt;
    }
    return index_->RawString(current_);
}

void JsonIterator::Impl::Rewind() {
    pos_ = 0;
    stack_.clear();
    starting_ = true;
    finished_ = false;
    descend_ = false;
    type_ = TJsonToken::None;
    current_ = kNoToken;
    keyToken_ = kNoToken;
}

bool JsonIterator::Impl::Recurse() {
    if (finished_ || !IsContainer(type_)) {
        return false;
    }
    descend_ = true;
    return true;
}

bool JsonIterator::Impl::NextInGeneral(const QString& wanted) {
    TokenIndex& index = *index_;
    for (;;) {
        if (finished_) {
            return false;
        }
        // Enter the current object or array, or pass over it whole.
        uint32_t at = pos_;
        bool enter = false;
        if (IsContainer(type_)) {
            if (descend_) {
                enter = true;
            } else {
                at = index.ClosingOf(current_) + 1;
            }
        }
        const bool exists = index.Ensure(at);
        if (!exists && index.FaultMet()) {
            index.RaiseFault();
        }
        if (exists && index.Kind(at) == TJsonToken::PropertyName && !index.Ensure(at + 1)) {
            index.RaiseFault();  // a member name is always followed by its value or by the fault
        }

        if (enter) {
            stack_.push_back(current_);
        }
        descend_ = false;
        if (!exists) {  // end of the text
            pos_ = at;
            finished_ = true;
            return false;
        }
        const TJsonToken kind = index.Kind(at);
        pos_ = at + 1;
        const bool wasStarting = starting_;
        starting_ = false;

        if (kind == TJsonToken::EndObject || kind == TJsonToken::EndArray) {
            if (!stack_.empty()) {
                stack_.pop_back();
            }
            finished_ = true;
            return false;
        }
        if (!stack_.empty() && index.Kind(stack_.back()) == TJsonToken::StartArray) {
            keyToken_ = kNoToken;
            type_ = kind;
            current_ = at;
        } else if (wasStarting && IsContainer(kind)) {
            // The top-level object or array: enter it and deliver its first value.
            keyToken_ = kNoToken;
            type_ = kind;
            current_ = at;
            descend_ = true;
            continue;
        } else if (kind == TJsonToken::PropertyName) {
            keyToken_ = at;
            current_ = at + 1;
            type_ = index.Kind(current_);
            pos_ = current_ + 1;
        } else {  // a bare value at the top level
            keyToken_ = kNoToken;
            type_ = kind;
            current_ = at;
        }
        if (!wanted.isEmpty() && QString::compare(Key(), wanted, Qt::CaseInsensitive) != 0) {
            continue;
        }
        return true;
    }
}

bool JsonIterator::Impl::Find(const QString& path) {
    QString name;
    uint64_t wantedIndex = 0;
    if (!ParsePath(path, &name, &wantedIndex)) {
        if (!starting_) {
            Rewind();
        }
        return false;
    }
    return FindElement(name, wantedIndex);
}

bool JsonIterator::Impl::FindElement(QStringView name, uint64_t wantedIndex) {
    if (!starting_) {
        Rewind();
    }

    // The member.
    if (found_.valid && found_.name == name) {
        stack_.assign(1, 0);  // inside the top-level object, as the search by name left it
        starting_ = false;
        finished_ = false;
        descend_ = false;
        keyToken_ = found_.keyToken;
        current_ = found_.valueToken;
        pos_ = current_ + 1;
        type_ = index_->Kind(current_);
    } else {
        found_.valid = false;
        if (!Next(name.toString())) {
            return false;
        }
        if (stack_.size() == 1) {
            found_.valid = true;
            found_.name = name.toString();
            found_.keyToken = keyToken_;
            found_.valueToken = current_;
            found_.hasElement = false;
        }
    }
    if (type_ != TJsonToken::StartArray) {
        return false;
    }

    // The element.
    uint64_t reached = 0;
    if (found_.valid && found_.hasElement && wantedIndex >= found_.index) {
        stack_.push_back(current_);
        current_ = found_.elementToken;
        pos_ = current_ + 1;
        type_ = index_->Kind(current_);
        keyToken_ = kNoToken;
        reached = found_.index;
    } else {
        Recurse();
        if (!Next(QString())) {
            return false;
        }
    }
    for (; reached < wantedIndex; ++reached) {
        if (!Next(QString())) {
            return false;
        }
    }
    if (found_.valid) {
        found_.hasElement = true;
        found_.index = wantedIndex;
        found_.elementToken = current_;
    }
    return true;
}

QString JsonIterator::Impl::AsString(JsonValueRef here) const {
    if (here.value == kNoToken) {
        return {};
    }
    switch (index_->Kind(here.value)) {
        case TJsonToken::String:
            return index_->DecodeString(here.value);
        case TJsonToken::Integer:
        case TJsonToken::Float:
        case TJsonToken::Boolean:
            throw ConversionError(
                Text::tr("Invalid class typecast: %1 is not text").arg(DescribeValue(here)));
        default:
            return {};
    }
}

int32_t JsonIterator::Impl::AsInteger() const {
    if (finished_) {
        return 0;
    }
    switch (type_) {
        case TJsonToken::Integer:
            return index_->IntegerValue(current_);
        case TJsonToken::String:
        case TJsonToken::Float:
        case TJsonToken::Boolean:
            throw ConversionError(
                Text::tr("Invalid class typecast: %1 is not an integer").arg(DescribeValue(Here())));
        default:
            return 0;
    }
}

QString JsonIterator::Impl::DescribeValue(JsonValueRef here) const {
    QString what;
    switch (index_->Kind(here.value)) {
        case TJsonToken::Integer:
            what = Text::tr("the integer");
            break;
        case TJsonToken::Float:
            what = Text::tr("the number");
            break;
        case TJsonToken::Boolean:
            what = Text::tr("the Boolean");
            break;
        default:
            what = Text::tr("the string");
            break;
    }
    what += u' ' + index_->Literal(here.value, 40);
    if (here.key != kNoToken) {
        what = Text::tr("%1 of \"%2\"").arg(what, index_->DecodeString(here.key));
    }
    return what;
}

JsonIterator::JsonIterator(const JsonText& text) : d_(std::make_unique<Impl>(text.index_)) {}
JsonIterator::JsonIterator(const QString& text) : JsonIterator(JsonText::FromString(text)) {}
JsonIterator::~JsonIterator() = default;
JsonIterator::JsonIterator(JsonIterator&&) noexcept = default;
JsonIterator& JsonIterator::operator=(JsonIterator&&) noexcept = default;

bool JsonIterator::Find(const QString& path) {
    return d_->Find(path);
}

bool JsonIterator::FindElement(QStringView member, uint64_t index) {
    return d_->FindElement(member, index);
}

bool JsonIterator::Recurse() {
    return d_->Recurse();
}

bool JsonIterator::Next(const QString& key) {
    return d_->Next(key);
}

TJsonToken JsonIterator::Type() const {
    return d_->Type();
}

QString JsonIterator::Key() const {
    return d_->Key();
}

bool JsonIterator::KeyIs(QStringView name) const {
    return d_->KeyIs(name);
}

QString JsonIterator::AsString() const {
    return d_->AsString();
}

QString JsonIterator::AsString(JsonValueRef here) const {
    return d_->AsString(here);
}

JsonValueRef JsonIterator::Here() const {
    return d_->Here();
}

std::optional<std::string_view> JsonIterator::PlainUtf8() const {
    return d_->PlainUtf8();
}

int JsonIterator::KeyIndex(std::span<const QStringView> names) const {
    return d_->KeyIndex(names);
}

int32_t JsonIterator::AsInteger() const {
    return d_->AsInteger();
}

bool JsonIterator::IsStarting() const {
    return d_->IsStarting();
}

bool JsonIterator::IsFinished() const {
    return d_->IsFinished();
}

bool JsonIterator::IsDescending() const {
    return d_->IsDescending();
}

}  // namespace kanorive
