#pragma once
// What a job of the archive windows shows while it runs: the heading, the status line and the two
// bars (0-1000). The job writes it from its thread; the progress window reads it on a timer, so a
// job never waits for the window to draw.

#include <mutex>
#include <string>

namespace engine {

class ZipProgressBoard {
public:
    struct State {
        std::string title;       // the first text line
        std::string status;      // the second text line, shown by the jobs that use it
        int item = 0;            // the upper bar: the file in hand
        int overall = 0;         // the lower bar: all files of the job
        bool showStatus = false;
        bool showOverall = false;
    };

    void Reset(const std::string& title, bool showStatusAndOverall);
    void SetTitle(const std::string& title);
    void SetStatus(const std::string& status);
    void SetItem(int permille);
    void SetOverall(int permille);
    State Read() const;

private:
    mutable std::mutex m_lock;
    State m_state;
};

}  // namespace engine
