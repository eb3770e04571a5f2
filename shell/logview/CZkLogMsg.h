#pragma once
// One log line as the viewer shows it, and the sink through which a search hands its lines to the
// window.

#include <string>
#include <vector>

#include "platform/core/Time.h"

enum class LogMsgType { General = 0, Error = 1, Warning = 2 };

struct CZkLogMsg {
    LogMsgType m_nType = LogMsgType::General;
    platform::Time m_time;
    std::string m_strSource;  // "General", "PRJ '<name>'", or kDamagedSource
    std::string m_strText;    // the message as it was given to the log (its escapes undone)
    bool m_bDamaged = false;  // no valid time stamp: m_strText is the whole line, m_time unknown

    static constexpr const char* kDamagedSource = "Damaged line";
};

// Where a search's results go. Called on the search thread, in order; a window's sink forwards each
// call to the window thread by a queued call.
class CZkLogViewSink {
public:
    virtual ~CZkLogViewSink() = default;
    // A search starts (again, after the writer cut the log): what was shown goes.
    virtual void Clear() = 0;
    // The next lines that passed the filter, in the log's order.
    virtual void Append(std::vector<CZkLogMsg> lines) = 0;
    // `ended`: the search is over (found, stopped or failed): nothing more comes from it.
    virtual void SetStatus(const std::string& text, bool ended) = 0;
};
