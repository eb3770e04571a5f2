#pragma once
// Helpers shared by the catalogue tests: entries made in one line, a sink that records what it is
// told and stops after a chosen number of questions.

#include <string>
#include <vector>

#include "common/CZkProgressSink.h"
#include "projects/catalogue/CBkFileEntry.h"

namespace cataloguetest {

inline CBkFileEntry MakeEntry(const std::string& folder, const std::string& name,
                              projects::EntryState state = projects::EntryState::NotSelected, int32_t archive = 0,
                              int64_t size = 1) {
    CBkFileEntry entry;
    entry.Folder = folder;
    entry.FileName = name;
    entry.State = state;
    entry.ArchiveNumber = archive;
    entry.Size = size;
    entry.Time = platform::Time(1000000000);
    return entry;
}

class RecordingSink : public CZkProgressSink {
public:
    struct Notice {
        int code;
        std::string text;
        int value;
    };
    // Answers "stop" from question number `stopAt` on (counted from 1); never with -1.
    explicit RecordingSink(int stopAt = -1) : m_stopAt(stopAt) {}

    void Notify(int code, const std::string& text, int value) override { notices.push_back({code, text, value}); }
    void SetText(int, const std::string& text) override { texts.push_back(text); }
    uint8_t IsCancelled() override { return m_stopAt >= 0 && ++questions >= m_stopAt ? 1 : 0; }

    std::vector<Notice> notices;
    std::vector<std::string> texts;
    int questions = 0;

private:
    int m_stopAt;
};

}  // namespace cataloguetest
