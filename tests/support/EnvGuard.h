#pragma once
// Sets environment variables for one test and puts the previous values back afterwards.
// Through Qt's environment calls: they share one lock with every reading Qt makes, and QtTest's
// watchdog thread reads the environment as each test function starts.

#include <QByteArray>
#include <QtGlobal>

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
                qputenv(it->first.c_str(), QByteArray::fromStdString(*it->second));
            else
                qunsetenv(it->first.c_str());
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    // An empty value unsets the variable.
    void Set(const std::string& name, const std::string& value) {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name.c_str())
                                       ? std::optional<std::string>(qgetenv(name.c_str()).toStdString())
                                       : std::nullopt);
        if (value.empty())
            qunsetenv(name.c_str());
        else
            qputenv(name.c_str(), QByteArray::fromStdString(value));
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace testsupport
