#pragma once

#include <gtest/gtest.h>

#include "core/Errors.h"

namespace kanorive::test {

// Which of the catalogue's errors a step is to raise, if any.
enum class Raised { Nothing, Conversion, JsonReader, DateTime, Encoding, Regex };

// Runs `step` and expects it to raise exactly the error `raised` names, or nothing.
template <typename Step>
void ExpectRaised(Raised raised, Step&& step) {
    switch (raised) {
        case Raised::Nothing:
            EXPECT_NO_THROW(step());
            break;
        case Raised::Conversion:
            EXPECT_THROW(step(), ConversionError);
            break;
        case Raised::JsonReader:
            EXPECT_THROW(step(), JsonReaderError);
            break;
        case Raised::DateTime:
            EXPECT_THROW(step(), DateTimeError);
            break;
        case Raised::Encoding:
            EXPECT_THROW(step(), EncodingError);
            break;
        case Raised::Regex:
            EXPECT_THROW(step(), RegexError);
            break;
    }
}

}  // namespace kanorive::test
