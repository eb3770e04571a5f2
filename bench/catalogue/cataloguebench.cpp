// cataloguebench: times the catalogue on a project of realistic size.
//
//   cataloguebench WORKFOLDER [--entries N] [--folders M] [--no-scan]
//
// Builds a catalogue of N entries in M folders, then times its save, its load and the lookup of
// every entry (in catalogue order and in a shuffled order). WORKFOLDER receives the catalogue file.
// Unless --no-scan is given it then makes the same tree of files on disk under WORKFOLDER/tree
// (kept for later runs), scans it once into an empty catalogue and times scans that find nothing
// changed, the way a backup run walks it, against `find TREE -printf '%s %T@\n'` on the warm tree.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/DirectoryReader.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkRootItem.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never steps back, so a change of the system time cannot spoil a measurement.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Entries are dealt to the folders in turn, so the defaults give 200000 / 5000 = 40 files a
// folder. The work folder is kept as typed.
struct Options {
    std::string work;
    int entries = 200000;
    int folders = 5000;
    bool scan = true;
};

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: cataloguebench WORKFOLDER [--entries N] [--folders M] [--no-scan]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that comes last, without its number, fails this test, falls through to the
        // last branch because of its leading "-", and ends in Usage. A second work folder ends
        // there too.
        if (arg == "--entries" && i + 1 < argc)
            options.entries = std::atoi(argv[++i]);
        else if (arg == "--folders" && i + 1 < argc)
            options.folders = std::atoi(argv[++i]);
        else if (arg == "--no-scan")
            options.scan = false;
        else if (options.work.empty() && arg[0] != '-')
            options.work = arg;
        else
            Usage();
    }
    // atoi gives 0 for text that is no number, so "--entries abc" is refused here. A folder count
    // of 0 must not pass, since the entries are placed by i % folders.
    if (options.work.empty() || options.entries < 1 || options.folders < 1)
        Usage();
    return options;
}

// Folder i of the tree: two levels, so that names repeat across folders as they do on real disks.
std::string FolderName(int i) { return "dir" + std::to_string(i / 100) + "/sub" + std::to_string(i % 100) + "/"; }

// The number is the entry's own, so no two files share a name. main and MakeTree both pair
// FileName(i) with FolderName(i % folders).
std::string FileName(int i) { return "document-" + std::to_string(i) + ".dat"; }

// The rate divides by at least 1e-9, so a step too short to measure does not divide by zero.
// 200000 entries in 0.5 s print as 400000 per second.
void Row(const char* what, double seconds, int count) {
    std::printf("%-28s %9.3f s %12.0f per second\n", what, seconds, count / std::max(seconds, 1e-9));
}

// The process's processor seconds (user and system) so far: on a machine shared with other work the
// wall time of a step counts the neighbours' turns too.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A timeval holds whole seconds and microseconds apart: 2 s and 500000 µs become 2.5.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Here since is an earlier reading of ProcessorSeconds, not a point on the clock as Seconds takes.
void ProcessorRow(const char* what, double since) {
    std::printf("%-28s %9.3f s of processor time\n", what, ProcessorSeconds() - since);
}


// Makes the tree once; a marker file says it is complete.
bool MakeTree(const std::string& tree, const Options& options) {
    // Both counts are in the marker's name, such as ".complete-200000-5000", so a run with other
    // numbers does not take this tree for its own.
    const std::string marker = tree + "/.complete-" + std::to_string(options.entries) + "-" + std::to_string(options.folders);
    if (access(marker.c_str(), F_OK) == 0)
        return true;
    std::printf("making the tree under %s ...\n", tree.c_str());
    // mkdir makes one level at a time, so the order is tree, dirN, subN. Results are not checked:
    // a folder that exists already is no error, and one that could not be made shows when a file
    // in it fails to open.
    mkdir(tree.c_str(), 0755);
    for (int f = 0; f < options.folders; ++f) {
        const std::string folder = FolderName(f);
        // Cuts "dir12/sub34/" down to "dir12". Up to a hundred folders share that parent, so it is
        // mostly there already.
        mkdir((tree + "/" + folder.substr(0, folder.find('/'))).c_str(), 0755);
        mkdir((tree + "/" + folder).c_str(), 0755);
    }
    for (int i = 0; i < options.entries; ++i) {
        // With 5000 folders, entry 5001 goes to folder 1 and becomes dir0/sub1/document-5001.dat.
        const std::string path = tree + "/" + FolderName(i % options.folders) + FileName(i);
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0 || write(fd, "x", 1) != 1) {
            std::perror(path.c_str());
            return false;
        }
        close(fd);
    }
    // Written last: a run that stopped part-way leaves no marker, and the next one writes the
    // files again.
    const int fd = open(marker.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0)
        close(fd);
    return true;
}

struct ScanCounts {
    // Entries whose state was New after Update; a scan that finds nothing changed must leave this
    // at 0.
    size_t directories = 0;
    size_t selected = 0;
};

// One directory as the backup run's collect stage treats it, then the folders below it (links to
// folders are not followed).
void Walk(const std::string& dir, CBkFileListFolder& catalogue, CBkFileListFolder& work, CBkFolderItem& item,
          projects::TimeMode timeMode, ScanCounts& counts) {
    ++counts.directories;
    // One work list serves the whole walk, so it is emptied for each directory. The recursion
    // below may reuse it because this directory's entries are counted and merged before any
    // subfolder is entered.
    work.Clear();
    work.ScanDirectory(dir, timeMode);
    work.Update(&item, projects::UpdateMode::All, &catalogue);
    for (const CBkFileEntry& entry : work.GetEntries())
        counts.selected += entry.State == projects::EntryState::New;
    catalogue.AddEntries(work);
    platform::DirectoryReader reader;
    // A directory that cannot be opened ends only its own branch; the walk goes on with its
    // neighbours.
    if (!reader.Open(dir, platform::DirectoryReader::Detail::KindOnly))
        return;
    platform::DirectoryItem sub;
    while (reader.Next(sub)) {
        // Names are joined to dir directly, so dir must end in "/" at every level, the first call
        // included. Skipping links also keeps a link to a parent folder from looping for ever.
        if (sub.kind == platform::DirectoryItem::Kind::Directory && !sub.isLink)
            Walk(dir + sub.name + "/", catalogue, work, item, timeMode, counts);
    }
}

ScanCounts ScanTree(const std::string& tree, CBkFileListFolder& catalogue, CBkFolderItem& item,
                    projects::TimeMode timeMode) {
    CBkFileListFolder work(nullptr, catalogue.Path, 0);
    // Marking comes before the walk and PurgeNotFound after it, because only a finished walk can
    // tell which entries were not met.
    catalogue.MarkAll(projects::KeepUnchanged::Yes);
    work.MarkAll(projects::KeepUnchanged::Yes);
    ScanCounts counts;
    Walk(tree, catalogue, work, item, timeMode, counts);
    catalogue.PurgeNotFound();
    return counts;
}

// The walk alone: every directory listed twice (files, then folders) and every file queried, as the
// scan does, with nothing kept. The floor under any scan.
size_t StatWalk(const std::string& dir) {
    size_t files = 0;
    platform::DirectoryReader reader;
    platform::DirectoryItem item;
    if (reader.Open(dir)) {
        while (reader.Next(item))
            files += item.kind == platform::DirectoryItem::Kind::File;
    }
    // The same reader is opened again for the second listing, which asks for kinds only, as Walk
    // does.
    if (reader.Open(dir, platform::DirectoryReader::Detail::KindOnly)) {
        while (reader.Next(item)) {
            if (item.kind == platform::DirectoryItem::Kind::Directory && !item.isLink)
                files += StatWalk(dir + item.name + "/");
        }
    }
    return files;
}

// Seconds one run of find takes, the start of its process included, or -1 when it cannot be
// started or fails. Its output goes to /dev/null, so no terminal or pipe slows it.
double TimeFind(const std::string& tree) {
    const auto start = Clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The argument array takes pointers to writable characters, hence these local copies instead
    // of literals.
    std::string root = tree;
    std::string format = "%s %T@\n";
    char find[] = "find";
    char printf[] = "-printf";
    char* args[] = {find, root.data(), printf, format.data(), nullptr};
    pid_t child = 0;
    // Stays -1 when the spawn fails, so that case reads as a failure too.
    int status = -1;
    if (posix_spawnp(&child, "find", &actions, nullptr, args, environ) == 0)
        waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? Seconds(start) : -1;
}

// The shortest of several runs, since other work on the machine can only add time: 0.52, 0.48 and
// 0.61 s give 0.48. Whatever work returns is ignored.
template <typename Work>
double Best(int times, Work work) {
    double best = 1e9;
    for (int i = 0; i < times; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, Seconds(start));
    }
    return best;
}

int BenchScan(const Options& options) {
    // Ends in "/" because Walk and StatWalk append names to it; MakeTree adds its own slash and
    // gets the path without one.
    const std::string tree = options.work + "/tree/";
    if (!MakeTree(options.work + "/tree", options))
        return 1;
    CBkRootItem root(nullptr);
    if (const platform::Status set = root.SetRootPath(tree); !set) {
        std::fprintf(stderr, "%s\n", set.GetError().Text().c_str());
        return 1;
    }
    CBkFolderItem& item = root.GetDefaultFolder();
    CBkFileType all;
    all.mask = "*.*";
    all.flags = projects::DetectChanges::kByDate | projects::DetectChanges::kOpenFiles;
    item.IncludeList.Add(all);

    CBkFileListFolder catalogue(nullptr, tree, 1);
    auto start = Clock::now();
    ScanCounts counts = ScanTree(tree, catalogue, item, projects::TimeMode::Utc);
    Row("first scan (all new)", Seconds(start), static_cast<int>(counts.selected));
    // Every later figure is a rate over options.entries, so a tree with more or fewer files would
    // make them all wrong.
    if (catalogue.GetEntryCount() != static_cast<size_t>(options.entries)) {
        std::fprintf(stderr, "first scan found %zu files\n", catalogue.GetEntryCount());
        return 1;
    }
    // Has to stand between the first scan and the repeated ones, which are expected to select
    // nothing.
    catalogue.StampArchiveNumber(1);

    // Not timed: it brings the tree's directory data into the system's cache, so that find and the
    // scans start on equal terms.
    TimeFind(tree);  // warm
    const double find = Best(3, [&] { TimeFind(tree); });
    Row("find -printf (warm)", find, options.entries);
    Row("walk and stat only", Best(3, [&] { StatWalk(tree); }), options.entries);
    for (const projects::TimeMode timeMode : {projects::TimeMode::Utc, projects::TimeMode::Local}) {
        // counts keeps only the last of the three scans, and that is the one checked below. Both
        // time modes work on the same catalogue, so going from UTC to local times must not select
        // a file either.
        const double scan = Best(3, [&] { counts = ScanTree(tree, catalogue, item, timeMode); });
        if (counts.selected != 0 || catalogue.GetEntryCount() != static_cast<size_t>(options.entries)) {
            std::fprintf(stderr, "a no-change scan selected %zu files\n", counts.selected);
            return 1;
        }
        Row(timeMode == projects::TimeMode::Utc ? "no-change scan, UTC times" : "no-change scan, local times", scan,
            options.entries);
        // The scan's cost as a multiple of find's: 0.6 s against 0.4 s prints 1.50.
        std::printf("%-28s %9.2f x find\n", "", scan / find);
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    const std::string catalogueFile = options.work + "/LastFilesList.lst";

    CBkProjectFileList catalogue;
    catalogue.Folders.push_back(std::make_unique<CBkFileListFolder>(&catalogue, options.work + "/tree/", 1136073600));
    CBkFileListFolder& root = *catalogue.Folders[0];
    std::vector<std::pair<std::string, std::string>> names;
    // A fixed seed gives the same sizes, times and checksums on every run, so results can be
    // compared. The draws follow the order of the statements below; moving one changes the data.
    std::mt19937 random(42);
    CBkFileListFolder::EntryList entries;
    for (int i = 0; i < options.entries; ++i) {
        CBkFileEntry entry;
        entry.Folder = FolderName(i % options.folders);
        entry.FileName = FileName(i);
        entry.Size = random() % 1000000;
        // Spreads the times over 1100000000 to 1699999999 seconds.
        entry.Time = platform::Time(1100000000 + static_cast<int64_t>(random() % 600000000));
        entry.Attributes = 0x20;
        entry.Crc = static_cast<uint32_t>(random());
        CBkFileListFolder::SetHashes(entry);
        // Copied before the entry is moved into the list, after which its strings can no longer be
        // relied on.
        names.emplace_back(entry.Folder, entry.FileName);
        entries.push_back(std::move(entry));
    }
    // Entries of a folder lie together, as the merge keeps them.
    entries.sort([](const CBkFileEntry& a, const CBkFileEntry& b) { return a.Folder < b.Folder; });
    root.ReplaceEntries(std::move(entries));

    std::printf("catalogue: %d entries in %d folders\n", options.entries, options.folders);
    auto start = Clock::now();
    double processor = ProcessorSeconds();
    if (!catalogue.Save(catalogueFile, "Backup_001.zip")) {
        std::fprintf(stderr, "save: %s\n", catalogue.GetError().Text().c_str());
        return 1;
    }
    Row("save", Seconds(start), options.entries);
    ProcessorRow("save", processor);

    CBkProjectFileList loaded;
    start = Clock::now();
    processor = ProcessorSeconds();
    // Exactly one folder was saved, and the lookups below use Folders[0], so any other number
    // counts as a failed load.
    if (!loaded.Load(catalogueFile) || loaded.Folders.size() != 1) {
        std::fprintf(stderr, "load: %s\n", loaded.GetError().Text().c_str());
        return 1;
    }
    Row("load", Seconds(start), options.entries);
    ProcessorRow("load", processor);

    CBkFileListFolder& folder = *loaded.Folders[0];
    int found = 0;
    start = Clock::now();
    // The keys come from the catalogue built above and the search runs in the loaded one, so an
    // entry lost between save and load shows up as not found.
    for (const CBkFileEntry& entry : root.GetEntries())
        found += folder.FindEntry(entry.Folder, entry.FileName) != nullptr;
    Row("lookup, catalogue order", Seconds(start), options.entries);

    // Shuffled before the clock starts, so only the lookups are timed.
    std::shuffle(names.begin(), names.end(), random);
    start = Clock::now();
    for (const auto& [dir, name] : names)
        found += folder.FindEntry(dir, name) != nullptr;
    Row("lookup, shuffled order", Seconds(start), options.entries);

    start = Clock::now();
    int missing = 0;
    // The folders exist but no file has this name, so each search has to fail.
    for (int i = 0; i < options.entries; ++i)
        missing += folder.FindEntry(FolderName(i % options.folders), "absent.txt") == nullptr;
    Row("lookup of absent files", Seconds(start), options.entries);

    // found adds up both passes: 200000 entries must give 400000 found and 200000 missing. Using
    // the counts also keeps the compiler from dropping the lookups.
    if (found != 2 * options.entries || missing != options.entries) {
        std::fprintf(stderr, "lookups went wrong: %d found, %d missing\n", found, missing);
        return 1;
    }
    return options.scan ? BenchScan(options) : 0;
}
