#pragma once
// One restore started from the restore window: the worker with the view that carries its status,
// bars and end to the window by queued calls. It owns everything it uses but the program-wide
// objects (the project manager, the archive index), so a run that does not stop in time can be left
// to end on its own after its window has gone: made with new as platform::FinalThread<DiskReadRun>,
// it deletes itself once it has ended, and its calls to a window that is gone are dropped.

#include <QPointer>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/restore/CZkBkDiskReadThread.h"
#include "engine/restore/RestoreSteps.h"

class CBkProjectArchives;
class CZkBkDiskRead;

namespace restore {

// How a run ended, as the window hears it.
struct DiskReadEnd {
    int run = 0;  // the window's number of the run
    int result = CZkBkDiskReadThread::kResultOk;
    bool errors = false;
    int endValue = 2;
    engine::RestoreCounts counts;
    std::vector<std::string> failed;  // each file not brought back: "path: reason"
    std::vector<std::string> notes;   // CZkBkDiskReadThread::GetEndNotes
    std::vector<std::shared_ptr<CBkProjectArchives>> touchedGroups;
};

class DiskReadWindowView : public CZkBkDiskReadView {
public:
    // Out of line: the weak pointer to the window takes the window's whole class, which this
    // header only declares ahead.
    DiskReadWindowView(CZkBkDiskRead* window, int run);
    void SetRun(const CZkBkDiskReadThread* run) { m_run = run; }

    void SetStatus(const std::string& text) override;
    void SetOverall(int perMille) override;
    void SetStep(uint64_t position, uint64_t range) override;
    void FileFailed(const std::string& path, const std::string& reason) override;
    void Finished(bool errors, int endValue) override;

private:
    // The bars and the status go over at most once per turn of the window's loop: a restore of
    // small files reports far faster than a window can draw.
    void PostBars();

    // What waits to go over; shared with the calls posted, which may run after the run has gone.
    struct Pending {
        std::mutex mutex;
        std::string status;
        bool statusPosted = false;
        int step = 0;
        int overall = 0;
        bool barsPosted = false;
    };

    QPointer<CZkBkDiskRead> m_window;
    const int m_runNumber;
    const CZkBkDiskReadThread* m_run = nullptr;
    std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
    std::vector<std::string> m_failed;  // the worker's thread only
};

// The view comes first, so that it is there when the worker is made and still there while it ends.
struct DiskReadViewHolder {
    DiskReadViewHolder(CZkBkDiskRead* window, int run) : view(window, run) {}
    DiskReadWindowView view;
};

class DiskReadRun : private DiskReadViewHolder, public CZkBkDiskReadThread {
public:
    // `run` numbers the window's runs: a late word of a run left to end goes unheard.
    DiskReadRun(CBkProjectManager* manager, CBkArchiveIndex* index, engine::RestoreRequest request, CZkBkDiskRead* window,
                int run)
        : DiskReadViewHolder(window, run), CZkBkDiskReadThread(manager, index, std::move(request), &view) {
        view.SetRun(this);
    }
};

}  // namespace restore
