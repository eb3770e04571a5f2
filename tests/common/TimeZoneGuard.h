#pragma once
// Runs a test in a fixed time zone with daylight saving, so that date results do not depend on the
// zone of the machine that runs the tests; the previous zone comes back afterwards.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testsupport {

class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneGuard() {
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Madrid: CET (UTC+1) in winter, CEST (UTC+2) from the last Sunday of March to the last Sunday of October.
class MadridTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/share/zoneinfo/Europe/Madrid", R_OK) != 0)
            GTEST_SKIP() << "tzdata is not installed";
    }
    TimeZoneGuard m_zone{"Europe/Madrid"};
};

}  // namespace testsupport
