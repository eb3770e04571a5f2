#pragma once
// The files a run named in its log lines of one kind (left out, or stored with a note), kept for its
// result notice: each line's text, in the log's order, the first kShown of them, and how many more
// the log names. A run's memory stays flat however many files it names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class NamedFiles {
public:
    static constexpr size_t kShown = 200;

    void Add(std::string text) {
        if (m_texts.size() < kShown)
            m_texts.push_back(std::move(text));
        else
            ++m_more;
    }
    void Clear() {
        m_texts.clear();
        m_more = 0;
    }

    const std::vector<std::string>& Texts() const { return m_texts; }
    // Named in the log beyond the texts kept.
    uint64_t More() const { return m_more; }
    bool Empty() const { return m_texts.empty(); }

private:
    std::vector<std::string> m_texts;
    uint64_t m_more = 0;
};

}  // namespace engine
