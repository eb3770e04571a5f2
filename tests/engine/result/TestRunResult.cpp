// The run result after each way the main block can end.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "engine/result/RunResult.h"

namespace {

struct RunException {};  // stands for the run's own exception class

TEST(RunResult, EachWayOutGivesItsCode) {
    using engine::RunEnd;
    struct Case {
        std::exception_ptr error;
        int32_t soFar;
        int32_t expected;
    };
    const Case cases[] = {
        {nullptr, 0, 0},                                                   // success, nothing new
        {nullptr, -4, -4},                                                 // a failed stage that did not throw
        {std::make_exception_ptr(RunException()), 0, -3},                  // run exception, no result set
        {std::make_exception_ptr(RunException()), -4, -4},                 // after a failure
        {std::make_exception_ptr(RunException()), -2, -2},                 // a cancel
        {std::make_exception_ptr(std::bad_alloc()), 0, -7},
        {std::make_exception_ptr(std::bad_alloc()), -2, -7},
        {std::make_exception_ptr(std::runtime_error("disk")), 0, -1},
        {std::make_exception_ptr(std::runtime_error("disk")), -4, -1},
        {std::make_exception_ptr(42), 0, -1},                              // not even an std::exception
    };
    for (const Case& c : cases) {
        const RunEnd end = engine::ClassifyRunEnd<RunException>(c.error);
        EXPECT_EQ(engine::FinalRunResult(c.soFar, end), c.expected)
            << "so far " << c.soFar << ", end " << static_cast<int>(end);
    }
}

}  // namespace
