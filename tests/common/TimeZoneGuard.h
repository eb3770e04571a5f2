#pragma once
// Environment settings for one test: a fixed time zone with daylight saving, so that date results do
// not depend on the zone of the machine that runs the tests, and a chosen locale. The previous values
// come back afterwards.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testsupport {

// Sets an environment variable for the guard's lifetime.
class EnvVarGuard {
public:
    EnvVarGuard(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_previous = old;
        setenv(name, value, 1);
    }
    ~EnvVarGuard() {
        if (m_previous)
            setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    EnvVarGuard(const EnvVarGuard&) = delete;
    EnvVarGuard& operator=(const EnvVarGuard&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// Sets TZ for the guard's lifetime; the C library rereads the zone both times.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) {
        m_tz.emplace("TZ", zone);
        tzset();
    }
    ~TimeZoneGuard() {
        m_tz.reset();
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    std::optional<EnvVarGuard> m_tz;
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
