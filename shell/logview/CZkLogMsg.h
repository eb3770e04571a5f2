#pragma once
// One log line as the viewer shows it, a block of such lines as a search hands them on, and the
// sink through which a search hands its blocks to the window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Time.h"

enum class LogMsgType : uint8_t { General = 0, Error = 1, Warning = 2 };

struct CZkLogMsg {
    LogMsgType m_nType = LogMsgType::General;
    platform::Time m_time;
    std::string m_strSource;  // "General", "PRJ '<name>'", or kDamagedSource
    std::string m_strText;    // the message as it was given to the log (its escapes undone)
    bool m_bDamaged = false;  // no valid time stamp: m_strText is the whole line, m_time unknown

    static constexpr const char* kDamagedSource = "Damaged line";
};

// Lines found by a search, in the log's order, their texts one after another in one buffer: a
// block of a thousand lines is a few allocations, so that a million lines are taken in, kept and
// let go at the cost of a thousand blocks rather than of a million lines.
class CZkLogMsgBlock {
public:
    void Add(const CZkLogMsg& msg);
    size_t Size() const { return m_rows.size(); }
    bool Empty() const { return m_rows.empty(); }

    LogMsgType Type(size_t i) const { return m_rows[i].type; }
    platform::Time Time(size_t i) const { return m_rows[i].time; }
    bool Damaged(size_t i) const { return m_rows[i].damaged; }
    std::string_view Source(size_t i) const;
    std::string_view Text(size_t i) const;
    CZkLogMsg At(size_t i) const;

private:
    struct Row {
        platform::Time time;
        uint32_t source;  // where the source starts in m_texts; the text follows it
        uint32_t text;
        uint32_t end;
        LogMsgType type;
        bool damaged;
    };
    std::vector<Row> m_rows;
    std::string m_texts;
};

// Where a search's results go. Called on the search thread, in order; a window's sink forwards each
// call to the window thread by a queued call.
class CZkLogViewSink {
public:
    virtual ~CZkLogViewSink() = default;
    // A search starts (again, after the writer cut the log): what was shown goes.
    virtual void Clear() = 0;
    // The next lines that passed the filter, in the log's order.
    virtual void Append(CZkLogMsgBlock lines) = 0;
    // `ended`: the search is over (found, stopped or failed): nothing more comes from it but the
    // lines written to the log later, each with the status that counts them.
    virtual void SetStatus(const std::string& text, bool ended) = 0;
};
