#pragma once
// Environment settings for one test: a fixed time zone with daylight saving, so that date results do
// not depend on the zone of the machine that runs the tests, and a chosen locale. The previous values
// come back afterwards.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace testsupport {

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
    std::optional<EnvGuard> m_tz;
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

// Madrid time, and locales compiled on demand from the system's locale sources into a folder of the
// test process (LOCPATH points there), so that locale formats are checked on every machine that has
// the sources (package locales), whatever locales it has installed.
class CompiledLocaleTest : public MadridTimeTest {
protected:
    void SetUp() override {
        MadridTimeTest::SetUp();
        m_locPath.emplace("LOCPATH", Folder().Path().c_str());
    }
    // Makes "<name>.UTF-8" (name such as "es_ES") available; false when it cannot be compiled.
    static bool HaveLocale(const std::string& name) {
        const std::string target = Folder() / (name + ".UTF-8");
        if (access(target.c_str(), R_OK) == 0)
            return true;
        const pid_t child = fork();
        if (child == 0) {
            execlp("localedef", "localedef", "-i", name.c_str(), "-f", "UTF-8", target.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static const TempDir& Folder() {
        static const TempDir folder;
        return folder;
    }

    std::optional<EnvGuard> m_locPath;
};

}  // namespace testsupport
