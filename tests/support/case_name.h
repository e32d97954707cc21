#pragma once

#include <gtest/gtest.h>
#include <string>

namespace loftbar::testing_support {

// Names each row of a parameterised table by its `name` field.
struct CaseName
{
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& row) const
    {
        return row.param.name;
    }
};

} // namespace loftbar::testing_support
