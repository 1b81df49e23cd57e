#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace kanorive::test {

// A row of a case table: it says in a few words what it tries.
template <typename Case>
concept NamedCase = requires(const Case& c) {
    std::string(c.name);
};

// Names each row of a case table by its `name`, so that a test's name says which row it was and nothing else.
struct CaseName {
    template <NamedCase Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

// Prints a row as its name, so that a failure message does not dump the row's bytes. A test file brings it
// next to its tables with `using test::PrintTo;`.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace kanorive::test
