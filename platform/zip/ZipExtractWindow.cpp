#include "platform/zip/ZipExtractWindow.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/core/NamingBatches.h"
#include "platform/core/OpenFileLimit.h"
#include "platform/core/Thread.h"
#include "platform/zip/ZipDirectory.h"
#include "platform/zip/ZipExtractFile.h"
#include "platform/zip/ZipExtractTarget.h"
#include "platform/zip/ZipProgress.h"
#include "platform/zip/ZipVolume.h"

namespace platform::zip {

namespace {

// How many entries at most a helper extraction keeps between the one at its turn and the last
// one looked at (per helper, and in all): each holds its folder open until its file is named.
constexpr size_t kEntriesAheadPerHelper = 16;
constexpr size_t kEntriesAheadAtMost = 256;
// A file up to this size is followed to its end alone (ZipExtractWorkers::Follow's `whole`).
constexpr uint64_t kFollowedWholeUpTo = uint64_t{1} << 20;
// Within the descriptors this process may still open (those that files named in batches leave to
// the rest of it): an entry ahead holds its folder's and its file's, and as many again once named,
// until a helper closes them; the calling thread keeps some for its own opens (the folders it
// walks, an entry it extracts alone) and the program's other threads for theirs.
constexpr size_t kDescriptorsPerEntryAhead = 4;
constexpr size_t kDescriptorsKept = 32;

// A helper holds the folder it looked up last, and the file it writes with its folder.
constexpr size_t kDescriptorsPerHelper = 3;

size_t DescriptorsFree(const NamingBatches* naming) {
    // files named in batches hold thousands of descriptors, which a count anew would list one by one
    return naming ? naming->DescriptorsLeft() : FreeDescriptors();
}

size_t EntriesAhead(unsigned threads, const NamingBatches* naming) {
    const size_t free = DescriptorsFree(naming);
    const size_t room = free > kDescriptorsKept ? (free - kDescriptorsKept) / kDescriptorsPerEntryAhead : 0;
    return std::max<size_t>(1, std::min({kEntriesAheadPerHelper * threads, kEntriesAheadAtMost, room}));
}

// Asks the system to read in the archive's bytes of these entries ahead of the helpers, a run of
// neighbouring small entries at a time: helpers reading small entries by turns do not look like one
// sequential reader to the system's own read-ahead, so a page of the archive no longer in memory
// would otherwise be read alone, with a helper (and the entries named after it) waiting for it. A
// large entry is read in long reads, which that read-ahead serves; it is left to it.
void ReadAheadOf(ZipVolumeSource& source, const ZipDirectory& directory, const std::vector<ArchiveExtractItem>& items) {
    constexpr uint64_t kLargeEntry = 1 << 20;
    constexpr uint64_t kGap = 64 << 10;  // bytes between two entries read in with them
    uint64_t start = 0;
    uint64_t end = 0;
    const auto flush = [&] {
        if (end > start)
            source.WillRead(start, end - start);
        start = end = 0;
    };
    for (const ArchiveExtractItem& item : items) {
        const ZipDirectory::LocalSpan span = directory.Span(item.index);
        if (span.volume != directory.central.volume || span.size > kLargeEntry) {
            flush();
            continue;
        }
        if (end > start && (span.offset < start || span.offset > end + kGap))
            flush();
        if (end == start)
            start = span.offset;
        end = std::max(end, span.offset + span.size);
    }
    flush();
}

}  // namespace

unsigned ZipExtractWindow::Helpers(unsigned threads, const NamingBatches* naming) {
    const size_t room = std::max<size_t>(1, DescriptorsFree(naming) / kDescriptorsPerHelper);
    return static_cast<unsigned>(std::min<size_t>(threads, room));
}

ZipExtractWindow::ZipExtractWindow(Setup setup) : m_setup(std::move(setup)) {
    if (m_setup.naming)
        m_setup.naming->SetGiveBack([this] { (void)GiveBackAhead(); });
}

ZipExtractWindow::~ZipExtractWindow() {
    if (m_setup.naming)
        m_setup.naming->SetGiveBack(nullptr);
    if (m_setup.workers)
        m_setup.workers->Settle();  // the helpers may hold the window's jobs
    m_setup.state.space.Forget();   // claims of dropped entries were counted
    m_window.clear();               // their files, never named, go
    if (m_setup.naming && !m_madeAhead.empty())
        m_setup.naming->NameAll();  // the files that came to their turn are in their folders
    RemoveMadeAhead();              // and the folders made for them, where empty
}

void ZipExtractWindow::RemoveMadeAhead() {
    for (auto place = m_madeAhead.rbegin(); place != m_madeAhead.rend(); ++place) {
        for (auto made = place->second.rbegin(); made != place->second.rend(); ++made)
            m_setup.state.folders.RemoveIfEmpty(m_setup.folder, *made);
    }
}

void ZipExtractWindow::Run(const std::vector<ArchiveExtractItem>& items) {
    if (!m_setup.workers) {
        for (const ArchiveExtractItem& item : items) {
            if (!Alone(item))
                break;
        }
        return;
    }
    ReadAheadOf(m_setup.source, m_setup.directory, items);
    const size_t limit = EntriesAhead(m_setup.threads, m_setup.naming);  // once the helpers hold their readers
    size_t next = 0;
    while (next < items.size() || !m_window.empty()) {
        Fill(items, next, m_shortOfDescriptors ? 1 : limit);
        Slot& head = m_window.front();
        m_madeAhead.erase(head.place);  // its folders are those of its turn now
        const bool goOn = head.job ? Finish(head) : Alone(head.item);
        m_window.pop_front();
        if (!goOn)
            break;
    }
}

// Takes the next items into the window and hands over those the helpers can take now.
void ZipExtractWindow::Fill(const std::vector<ArchiveExtractItem>& items, size_t& next, size_t limit) {
    while (m_window.size() < limit && next < items.size()) {
        m_window.emplace_back(items[next], next);
        ++next;
    }
    for (size_t k = 0; k < std::min(m_window.size(), limit); ++k) {
        if (!m_window[k].job)
            HandOver(k, k == 0);
    }
}

void ZipExtractWindow::HandOver(size_t k, bool turn) {
    Slot& slot = m_window[k];
    if (!slot.looked)
        Look(slot);
    if (slot.alone)
        return;
    bool makeAhead = false;
    if (!turn && !ReadyAhead(k, makeAhead))
        return;
    Queue(slot, turn, makeAhead);
}

// Where the entry's file goes, or that it goes alone: a folder entry, or a path refused at its turn.
void ZipExtractWindow::Look(Slot& slot) const {
    const ZipDirectory& directory = m_setup.directory;
    slot.looked = true;
    slot.alone = directory.IsDirectory(slot.index);
    try {
        slot.relative = slot.item.name.empty()
                            ? SafeRelativePath(std::string(directory.Name(slot.index)), m_setup.keepPath,
                                               NameFormOfHost(directory.Host(slot.index)))
                            : SafeRelativePath(slot.item.name, m_setup.keepPath);
    } catch (const CZipException&) {
        slot.alone = true;  // refused at its turn
    }
    const size_t slash = slot.relative.rfind('/');
    if (slash != std::string::npos)
        slot.parent = slot.relative.substr(0, slash);
}

// Whether an entry ahead of its turn goes to the helpers now: into its folders known to exist, or
// (makeAhead) into those it makes.
bool ZipExtractWindow::ReadyAhead(size_t k, bool& makeAhead) {
    Slot& slot = m_window[k];
    // looked up again only once more folders are known
    const uint64_t known = m_setup.state.folders.KnownCount();
    if (slot.foldersSeen == known)
        return false;
    if (m_setup.state.folders.Knows(m_setup.folder, slot.parent))
        return true;
    makeAhead = MayMakeAhead(k);
    if (!makeAhead)
        slot.foldersSeen = known;
    return makeAhead;
}

// An entry goes ahead of its turn into folders that exist already, or that it makes ahead when no
// entry before it in the window is named as one of them: every earlier entry meets the folders a
// one-thread extraction would have made by then (a file named as a later entry's folder still fails).
bool ZipExtractWindow::MayMakeAhead(size_t k) const {
    const std::string& parent = m_window[k].parent;
    for (size_t j = 0; j < k; ++j) {
        const std::string& earlier = m_window[j].relative;
        if (!earlier.empty() && parent.starts_with(earlier) &&
            (parent.size() == earlier.size() || parent[earlier.size()] == '/'))
            return false;
    }
    return true;
}

void ZipExtractWindow::Queue(Slot& slot, bool turn, bool makeAhead) {
    ZipExtraction& state = m_setup.state;
    std::unique_ptr<ZipExtractJob> job = m_setup.workers->NewJob();
    job->record = m_setup.directory.Record(slot.index);
    job->target = ExtractTargetPath(m_setup.folder, slot.relative);
    try {
        // a folder known from earlier is opened again by the helper, looked up afresh, so a
        // link put in its place meanwhile is met there
        if (makeAhead) {
            job->folder = state.folders.Create(m_setup.folder, slot.parent, true, &m_madeAhead[slot.place]);
        } else if (turn) {
            job->folder = state.folders.Create(m_setup.folder, slot.parent);
        } else {
            job->root = state.folders.Target(m_setup.folder);
            job->parent = slot.parent;
            job->held = state.folders.Held(m_setup.folder, slot.parent);
        }
        state.space.Claim(m_setup.folder, job->record.uncompressedSize, job->target);
    } catch (const CZipException&) {
        slot.alone = true;  // meets the same failure at its turn
        return;
    }
    job->durability = m_setup.naming ? AtomicFile::Durability::failureSafe : AtomicFile::Durability::replaceSafe;
    job->mode = ExtractedMode(job->record, state.umask);
    if (!state.umask)
        state.umask = CurrentUmask();  // read once for the extraction
    job->umask = state.umask;
    job->owner = ExtractedOwner(job->record, job->mode, m_setup.keepOwners);
    m_setup.workers->Queue(*job, turn);
    slot.job = std::move(job);
}

// The head entry's file, reported as it is written and named once it is complete.
bool ZipExtractWindow::Finish(Slot& slot) {
    ZipExtractJob& job = *slot.job;
    ZipExtractWorkers::Known known;
    std::vector<uint32_t> steps;
    // a small file's progress is told at its end: the calling thread then waits for its end alone
    const bool whole = job.record.uncompressedSize <= kFollowedWholeUpTo;
    while (!known.opened && !known.finished)
        Follow(job, known, steps, whole);
    if (!known.opened)
        return Alone(slot.item);  // which looks at the folders again
    return Told(slot.index, [&] {
        StoppedSafely([&] {
            const ZipEntryRecord& e = job.record;
            ZipProgress progress(m_setup.progress, m_setup.progressKinds, cbExtract, e.name, job.target,
                                 e.uncompressedSize);
            for (;;) {
                for (const uint32_t size : steps)
                    progress.Step(size);
                steps.clear();
                if (known.finished)
                    break;
                Follow(job, known, steps, whole);
            }
            if (job.failure)
                std::rethrow_exception(job.failure);
            progress.End();
        });
        if (m_setup.naming) {
            m_setup.naming->Add(std::move(job.out), job.record.uncompressedSize);
        } else {
            // named at once, the name noted for ArchiveFlushExtracted
            GiveFinalName(job.out, &job.folder, job.quietClose ? &job.file : nullptr);
            m_setup.state.names.Named(job.folder, job.target);
        }
        m_setup.workers->Dispose(std::move(slot.job));  // its descriptors closed off this thread
    });
}

// Waits for the job to move on, reaching the calling thread's checkpoint while it is paused.
void ZipExtractWindow::Follow(ZipExtractJob& job, ZipExtractWorkers::Known& known, std::vector<uint32_t>& steps,
                              bool whole) {
    while (!m_setup.workers->Follow(job, known, steps, whole))
        Thread::CheckpointCurrent();
}

bool ZipExtractWindow::Alone(const ArchiveExtractItem& item) {
    return Told(item.index, [&] {
        for (;;) {
            try {
                m_setup.alone(item);
                return;
            } catch (const CZipException& e) {
                // out of descriptors, which the rest of this extraction may hold: tried again once
                // they are given back; where it held none, there is nothing to wait for
                if (!IsWantOfDescriptors(ArchiveError(e, {}, {}).SystemCode()) || !GiveBackDescriptors())
                    throw;
            }
        }
    });
}

bool ZipExtractWindow::GiveBackDescriptors() {
    bool held = GiveBackAhead();
    if (m_setup.naming)
        held = m_setup.naming->GiveBackDescriptors() || held;
    return held;
}

bool ZipExtractWindow::GiveBackAhead() {
    if (!m_setup.workers)
        return false;
    // the entries after the one at its turn are dropped, their files never named, and handed over
    // again one at a time: the descriptors are short
    bool held = m_setup.workers->Settle();
    for (size_t k = 1; k < m_window.size(); ++k)
        held = std::exchange(m_window[k].job, nullptr) || held;
    m_setup.state.space.Forget();  // the claims of those dropped were counted
    m_shortOfDescriptors = true;
    return held;
}

// One entry's outcome, told once it is extracted or failed; false ends the extraction. A stop
// passes through.
bool ZipExtractWindow::Told(uint64_t index, const std::function<void()>& extract) {
    try {
        extract();
    } catch (const CZipException& e) {
        if (IsStop(e))
            throw;
        return m_setup.outcome(index, &e);
    }
    return m_setup.outcome(index, nullptr);
}

}  // namespace platform::zip
