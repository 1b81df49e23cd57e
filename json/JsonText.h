#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

namespace kanorive {

namespace json {
class TokenIndex;
}

// A catalogue document as the decoder leaves it: UTF-8 with CR and LF dropped. Copies share the bytes and the
// tokens read from them, so the iterators after the first over one document read tokens, not text. One
// thread at a time.
class JsonText {
public:
    JsonText();
    // Bytes that are not UTF-8 are read all the same; their characters read as U+FFFD.
    explicit JsonText(QByteArray utf8);
    // A text made in code, such as a small document of a test.
    static JsonText FromString(const QString& text);

    const QByteArray& Bytes() const;
    bool IsEmpty() const;
    QString ToString() const;
    bool operator==(const JsonText& other) const;

private:
    friend class JsonIterator;
    std::shared_ptr<json::TokenIndex> index_;
};

}  // namespace kanorive
