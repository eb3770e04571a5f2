#pragma once
// The extraction of many entries (ArchiveObject::ArchiveExtractEntries) as one ArchiveExtractEntry
// after another would do it, with a window of the entries ahead of the one at its turn: their files
// are made by the helpers (ZipExtractWorkers.h) while the calling thread tells and names the entries
// in order. The zip README's "ArchiveExtractEntries" paragraphs describe the algorithm.
//
// What it takes (ZipExtractWindow::Setup): the target folder and whether entries keep their stored
// folders; the archive read (its source, read in ahead of the helpers, and its directory); the
// archive's extraction state (the folders made or found, the free space counted down, the umask),
// which it uses as ArchiveExtractEntry does; the helpers, or none (an archive in volumes, a single
// entry: every entry then goes alone, at its turn); the progress callback; the outcome; and the
// extraction of one entry alone (ArchiveExtractEntry), for the entries that do not go to the helpers.
//
// The order told: on the calling thread, entry after entry in the order of the items, each entry's
// progress steps and then its outcome (null when extracted, else its failure), exactly as one
// ArchiveExtractEntry after another would. An entry goes alone at its turn when it is a folder entry,
// its path is refused, its folder cannot be made or opened, its size is refused for want of space, or
// its helper could not create its file (the one-entry extraction looks at the folders again); it then
// meets the same failure, or succeeds, as it would alone; where that failure is a want of descriptors,
// the rest of the extraction gives back what it holds (GiveBackDescriptors: the helpers settled, the
// entries ahead dropped and none taken ahead again, the files waiting for their names named) and the
// entry is tried again, until nothing was held: then the want is its failure. An entry ahead of its
// turn goes to the helpers into folders known to exist, or into folders it makes ahead when no
// earlier entry in the window is named as one of them; else it waits, and is looked at again only
// once another folder has become known. An outcome that answers false ends the extraction after
// that entry.
//
// A stop (the callback's, on any entry) throws CZipException abortedSafely: the entries before the
// stopped one stay extracted; neither it nor any entry after it has a file under its name. Any other
// exception of the outcome or the callback passes through the same way.
//
// What the end settles, in this order, whether Run returned or threw (the destructor): the helpers
// first (once settled, none touches a job of this window: those not begun are dropped, those begun
// stopped after their current buffer); then the free space counted (the entries dropped had claimed
// theirs), asked afresh by the next extraction; then the jobs of the entries dropped, whose unnamed or
// temporary files go with them; last, the folders made ahead for an entry that never came to its turn,
// those still empty, innermost and latest first (files named in batches are all named first: an
// entry's folder made ahead by a later one holds nothing until then). So the folders an entry meets, and those a stop leaves,
// are those a one-thread extraction would have made by then. A folder made ahead for an entry that
// came to its turn is that entry's own and stays.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ZipExtractWorkers.h"

namespace platform::zip {

class ZipDirectory;
struct ZipExtraction;
class ZipVolumeSource;

class ZipExtractWindow {
public:
    struct Setup {
        const std::string& folder;  // the target folder
        bool keepPath = true;       // entries without a name of their own keep their stored folders
        bool keepOwners = false;    // see ArchiveObject::ArchiveSetKeepOwners
        ZipVolumeSource& source;
        const ZipDirectory& directory;
        ZipExtraction& state;
        ZipExtractWorkers* workers = nullptr;  // null: every entry alone
        unsigned threads = 1;                  // the helpers' number, which the window ahead follows
        ArchiveActionCallback* progress = nullptr;
        uint32_t progressKinds = 0;
        NamingBatches* naming = nullptr;  // see ArchiveObject::ArchiveSetNamingBatches
        const ArchiveObject::ExtractOutcome& outcome;
        // Extracts one entry on the calling thread as ArchiveExtractEntry does (throwing its failure).
        std::function<void(const ArchiveExtractItem& item)> alone;
    };

    // With naming batches, what the window holds is also given back for their helpers when they
    // are short of descriptors (GiveBackAhead, NamingBatches::SetGiveBack).
    explicit ZipExtractWindow(Setup setup);
    // Settles the extraction (see above).
    ~ZipExtractWindow();
    ZipExtractWindow(const ZipExtractWindow&) = delete;
    ZipExtractWindow& operator=(const ZipExtractWindow&) = delete;

    // The helpers an extraction asked for `threads` takes: no more than the descriptors free
    // allow (where too few are free, none: every entry alone, down to one file at a time).
    static unsigned Helpers(unsigned threads, const NamingBatches* naming);

    // Extracts the items (their indices valid) in order, once per window.
    void Run(const std::vector<ArchiveExtractItem>& items);

private:
    // One entry between its entering the window and its turn.
    struct Slot {
        Slot(const ArchiveExtractItem& i, size_t p) : item(i), index(i.index), place(p) {}
        const ArchiveExtractItem& item;
        uint64_t index;
        size_t place;              // in the items
        bool looked = false;       // its path is known, or that it goes alone
        bool alone = false;        // extracted at its turn by the one-entry extraction
        std::string relative;      // of its file
        std::string parent;        // the folders above it
        uint64_t foldersSeen = 0;  // the folders known when it last waited for its own
        std::unique_ptr<ZipExtractJob> job;  // handed to the helpers
    };

    void Fill(const std::vector<ArchiveExtractItem>& items, size_t& next, size_t limit);
    void HandOver(size_t k, bool turn);
    void Look(Slot& slot) const;
    bool ReadyAhead(size_t k, bool& makeAhead);
    bool MayMakeAhead(size_t k) const;
    void Queue(Slot& slot, bool turn, bool makeAhead);
    bool Finish(Slot& slot);
    void Follow(ZipExtractJob& job, ZipExtractWorkers::Known& known, std::vector<uint32_t>& steps, bool whole);
    bool Alone(const ArchiveExtractItem& item);
    // For an entry that found no descriptor free: what the rest of the extraction holds is given
    // back and waited for (GiveBackAhead, and the files handed to the naming batches named); false
    // where nothing was held.
    bool GiveBackDescriptors();
    // The helpers settled and the entries after the one at its turn dropped, to be handed over
    // again one at a time for the rest of the extraction; whether anything was held.
    bool GiveBackAhead();
    bool Told(uint64_t index, const std::function<void()>& extract);
    void RemoveMadeAhead();

    Setup m_setup;
    // Folders made ahead of their entry's turn, by the entry's place in the items, until that turn.
    std::map<size_t, std::vector<std::string>> m_madeAhead;
    std::deque<Slot> m_window;  // the entries from the one at its turn on
    bool m_shortOfDescriptors = false;  // GiveBackAhead was called: no entries ahead from then on
};

}  // namespace platform::zip
