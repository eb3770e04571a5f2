#pragma once
// Sets environment variables for one test and puts the previous values back afterwards.
// In a program built with Qt the changes go through Qt's environment calls: they share one lock with
// every reading Qt makes, and QtTest's watchdog thread reads the environment as a test function
// starts, while the function's first lines set it.

#if __has_include(<QtCore/qglobal.h>)
#include <QtCore/qbytearray.h>
#include <QtCore/qglobal.h>
#define QB_ENV_THROUGH_QT 1
#else
#include <cstdlib>
#endif

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const std::string& name, const std::string& value) { Set(name, value); }
    ~EnvGuard() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                Put(it->first, *it->second);
            else
                Unset(it->first);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    // An empty value unsets the variable.
    void Set(const std::string& name, const std::string& value) {
        m_saved.emplace_back(name, Get(name));
        if (value.empty())
            Unset(name);
        else
            Put(name, value);
    }

private:
#ifdef QB_ENV_THROUGH_QT
    static std::optional<std::string> Get(const std::string& name) {
        if (!qEnvironmentVariableIsSet(name.c_str()))
            return std::nullopt;
        return qgetenv(name.c_str()).toStdString();
    }
    static void Put(const std::string& name, const std::string& value) {
        qputenv(name.c_str(), QByteArray::fromStdString(value));
    }
    static void Unset(const std::string& name) { qunsetenv(name.c_str()); }
#else
    static std::optional<std::string> Get(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Put(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
    static void Unset(const std::string& name) { unsetenv(name.c_str()); }
#endif

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace testsupport
