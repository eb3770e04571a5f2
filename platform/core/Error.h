#pragma once
// How code below the windows reports a failure: one value that says what failed, on which path,
// and the system's reason, so that the text a user finally reads can be acted on
// ("reading /home/ana/a.txt: Permission denied").
//
// The house rule (docs/DEVELOPING.md):
// - an object whose operations can fail returns bool (or its own result) and keeps the last
//   failure, read through `const platform::Error& GetError() const`;
// - a free function returns `platform::Status` (nothing else to give) or `platform::Result<T>`;
// - exceptions stay inside the archive layer (and the run's own unwinding); the engine translates
//   an archive exception into an Error once, where it calls the layer;
// - a catch never drops the reason: it keeps the exception's text in the Error it returns.

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/ErrorReasons.h"

namespace platform {

class Error {
public:
    Error() = default;  // no failure
    // `reason` is the system's reason for `systemCode` (an errno value) when left empty.
    Error(std::string action, std::string path, int systemCode, std::string reason = {});
    // A failure with no system code (a damaged file, a refused value).
    Error(std::string action, std::string path, std::string reason);
    // A failure for one of the reasons the layers below word themselves: its code, and its English
    // words followed by `detail` (the number a code such as LargerThan goes on with) as the reason.
    Error(std::string action, std::string path, int systemCode, ErrorReason code, std::string detail = {});
    Error(std::string action, std::string path, ErrorReason code, std::string detail = {})
        : Error(std::move(action), std::move(path), 0, code, std::move(detail)) {}

    // The failure of `action` on `path` with the current errno.
    static Error FromErrno(std::string action, std::string path) { return Error(std::move(action), std::move(path), errno); }

    bool IsSet() const { return m_set; }
    const std::string& Action() const { return m_action; }
    const std::string& Path() const { return m_path; }
    const std::string& Reason() const { return m_reason; }
    int SystemCode() const { return m_systemCode; }
    // The code of the reason; None for the system's reason or words of the caller's own.
    ErrorReason ReasonCode() const { return m_code; }
    // What the reason says after its code's words: the detail it was made with.
    std::string ReasonDetail() const;

    // The same reason (its code and words) told of another action and path, with `systemCode` in
    // place of this failure's own (0 for none).
    Error Retold(std::string action, std::string path, int systemCode) const;

    // "<action> <path>: <reason>", leaving out what is empty; "" when no failure is set.
    std::string Text() const;

    bool operator==(const Error&) const = default;

private:
    bool m_set = false;
    std::string m_action;
    std::string m_path;
    std::string m_reason;
    int m_systemCode = 0;
    ErrorReason m_code = ErrorReason::None;
};

// The outcome of an operation that gives nothing else back.
class [[nodiscard]] Status {
public:
    Status() = default;  // success
    Status(Error error) : m_error(std::move(error)) {}

    bool Ok() const { return !m_error.IsSet(); }
    explicit operator bool() const { return Ok(); }
    const Error& GetError() const { return m_error; }

private:
    Error m_error;
};

// A value, or the failure that kept it from being made.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }
    const Error& GetError() const { return m_error; }

    T& Value() & { return *m_value; }
    const T& Value() const& { return *m_value; }
    T&& Value() && { return std::move(*m_value); }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    Error m_error;
};

}  // namespace platform
