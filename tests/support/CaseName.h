#pragma once

#include <string>

#include <gtest/gtest.h>

namespace kanorive::test {

// Names each row of a case table by its `name`, so that a failure says which row it was.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace kanorive::test
