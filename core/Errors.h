#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace kanorive {

// Errors that end a handler and reach the user through the error guard, which shows what() as the
// message. Messages are UTF-8.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// A body or file that is not valid UTF-8.
class EncodingError : public Error {
    using Error::Error;
};

// A JSON text that is not well-formed, met where the reader reaches the fault.
class JsonReaderError : public Error {
    using Error::Error;
};

// A value read with an accessor that does not fit its kind (a number read as text, say).
class ConversionError : public Error {
    using Error::Error;
};

// A keyword that is empty or does not compile as a regular expression.
class RegexError : public Error {
    using Error::Error;
};

// A text that is not an ISO 8601 date or date-time.
class DateTimeError : public Error {
    using Error::Error;
};

// An index outside a list, such as "no item selected".
class ListIndexError : public Error {
    using Error::Error;
};

}  // namespace kanorive
