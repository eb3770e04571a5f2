/*
 * Drives one recorder through libburn and builds its disc image with libisofs. Queries and image
 * calls lock m_mutex and work on State, while a burn or an erase runs on its own thread and marks
 * State busy. Files go into m_image, DiscImageLayout turns that into m_imageSource, and RunBurn
 * takes the source over and feeds it to the drive through a fifo. WatchJob polls the drive and
 * fills the atomic counters. Both jobs leave through Finish, which clears the busy mark and calls
 * the completion.
 */
#include "platform/burn/LibburnRecorder.h"

#include "platform/burn/BurnKitLibraries.h"
#include "platform/burn/BurnMessages.h"
#include "platform/core/Thread.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <utility>

// libburn declares its types in namespace burn when compiled as C++; libisofs declares the same C
// struct burn_source at global scope. Both name one C type, so pointers pass between them as is.
namespace lb = burn;

namespace platform {

namespace {

constexpr uint32_t kBlock = 2048;
// The kit's image buffer between libisofs and the drive: 2 MiB in 2048-byte chunks.
constexpr int kFifoChunks = 1024;
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// How long a drive may take to say what disc it holds.
constexpr int kStatusTries = 100;
// libburn's refusal while its thread of the previous job on the drive has not yet ended, which
// happens for a moment after the drive reads as idle again.
constexpr int kStillGoingOn = 0x00020102;
// With pauses of 10 ms this gives the old thread about five seconds to end.
constexpr int kLingerTries = 500;
constexpr auto kLingerPause = std::chrono::milliseconds(10);
// libburn marks the drive idle before its job thread has quite ended: the thread still frees its
// options, posts a last message and leaves libburn's list of jobs. The drive is not touched again
// (nor let go) until that has had ample time.
constexpr auto kJobThreadTail = std::chrono::milliseconds(100);

// The two libraries' functions. Every use below comes after State's constructor loaded them and
// a Grab or a new image, which refuse to go on without them, succeeded.
const BurnKitFunctions& Kit() {
    return **BurnKit();
}

lb::burn_source* ToBurn(::burn_source* source) {
    return reinterpret_cast<lb::burn_source*>(source);
}

// Fits a signed amount into a counter: negative values give 0, and 5,000,000,000 gives
// 4,294,967,295 instead of wrapping round to a small number.
uint32_t Clamp32(long long value) {
    if (value <= 0)
        return 0;
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

bool IsRootFolder(const std::string& folder) {
    return folder.empty() || folder == "/" || folder == "\\";
}

}  // namespace

// Holds the drive, the image and the job, shared between the calling thread and the job thread.
// While m_busy is set the drive belongs to the job, and other callers check that mark under the
// lock before they touch the drive.
class LibburnRecorder::State {
public:
    explicit State(std::string address) : m_address(std::move(address)) {
        if (const Result<const BurnKitFunctions*> kit = BurnKit(); !kit)
            m_kitMissing = kit.GetError().Text();
    }
    ~State();

    // Everything below is called with m_mutex held, and touches the drive only while no job runs.
    bool Grab();
    void Release(bool eject);
    lb::burn_disc_status DiscStatus();
    // The order matters: m_busy is tested first, so the drive is not opened or queried while a job
    // owns it. Grab may open the drive here, which then stays held until Release.
    bool IsIdle() { return !m_busy && Grab() && Kit().burn_drive_get_status(m_drive, nullptr) == lb::BURN_DRIVE_IDLE; }
    void Fail(BurnKitError code, std::string detail);
    void ResetImage();
    void CancelImageSource();
    IsoDir* FindFolder(const std::string& folder);
    bool ImportLastSession();

    // The jobs, on the kit's thread.
    void RunBurn();
    void RunErase(bool quick);
    void Finish(bool failed, BurnKitError code, std::string detail);
    // Waits until the drive is idle again, keeping the counters up to date; cancels the job when
    // asked to and `cancellable`. The fifo may be null.
    void WatchJob(lb::burn_source* fifo, bool cancellable);
    void CollectMessages(BurnKitError fallback, std::string detail);
    void ForgetMessages();
    void PullMessages();
    bool TakeLingering();
    // Starts a drive job through `start` (burn_disc_write, burn_disc_erase); false when libburn
    // refused it.
    bool StartOnDrive(const std::function<void()>& start);
    lb::burn_disc_status OpenForJob();
    bool StartJob(Completion done, std::function<void()> work);

    // Guards the fields below, except the atomics and m_messages. m_messagesMutex may be taken
    // while this one is held, as Grab does through PullMessages, but not the other way round.
    std::mutex m_mutex;
    std::string m_address;
    std::string m_kitMissing;  // why libburn or libisofs could not be loaded; empty once they are
    // The list libburn allocated for the grabbed drive. m_drive comes from its first entry, so the
    // two are set and cleared together.
    lb::burn_drive_info* m_infos = nullptr;
    lb::burn_drive* m_drive = nullptr;

    IsoImage* m_image = nullptr;
    ::burn_source* m_imageSource = nullptr;  // laid out, not yet burned
    bool m_appendImage = false;               // the image continues the disc's earlier sessions
    uint32_t m_msBlock = 0;                   // where such an image starts on the disc
    bool m_finalize = true;
    int m_options = 0;
    int m_writeOption = kWriteReal;

    int m_lastError = 0;
    std::string m_lastDetail;

    struct Message {
        int code;
        std::string text;
    };
    std::mutex m_messagesMutex;
    std::vector<Message> m_messages;  // taken from the libraries' queue, not yet reported

    // m_busy changes under m_mutex. m_abort is set without it, so that DiscAbort need not wait
    // while the lock's holder waits for a drive.
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_abort{false};
    Completion m_done;
    std::unique_ptr<FunctionThread> m_job;

    // Atomic because the job thread stores them while the dialog reads them. A reader can see a
    // new total with an old fill.
    std::atomic<uint32_t> m_total{0}, m_written{0}, m_imageTotal{0}, m_imageDone{0}, m_deviceTotal{0},
        m_deviceDone{0};
};

// The job is waited for before the lock is taken, because it needs m_mutex in Finish and would
// otherwise block for good. The source goes before the image it is generated from. Without the
// libraries the pointers are null, so Kit() is not used.
LibburnRecorder::State::~State() {
    m_abort = true;
    m_job.reset();  // waits for the job, whose completion is still called
    std::lock_guard lock(m_mutex);
    CancelImageSource();
    if (m_image)
        Kit().iso_image_unref(m_image);
    Release(false);
}

// Opens the drive unless it is already held. A refusal is retried while libburn reports that its
// previous job thread is still ending; another failure is recorded at once and ends the attempt.
bool LibburnRecorder::State::Grab() {
    if (m_drive)
        return true;
    if (!m_kitMissing.empty()) {
        Fail(BurnKitError::DriveUnusable, "opening the recorder " + m_address + " failed: " + m_kitMissing);
        return false;
    }
    std::string address = m_address;
    for (int attempt = 0;; ++attempt) {
        if (Kit().burn_drive_scan_and_grab(&m_infos, address.data(), 1) == 1 && m_infos)
            break;
        m_infos = nullptr;
        PullMessages();
        if (!TakeLingering() || attempt == kLingerTries) {
            Fail(BurnKitError::DriveUnusable, "opening the recorder " + m_address + " failed");
            return false;
        }
        std::this_thread::sleep_for(kLingerPause);
    }
    m_drive = m_infos[0].drive;
    return true;
}

// Does nothing when no drive is held. The list is freed after the drive taken from it, and both
// pointers are cleared so that the next Grab opens the drive anew.
void LibburnRecorder::State::Release(bool eject) {
    if (!m_drive)
        return;
    Kit().burn_drive_release(m_drive, eject ? 1 : 0);
    Kit().burn_drive_info_free(m_infos);
    m_drive = nullptr;
    m_infos = nullptr;
}

// Needs a grabbed drive. An unready one is asked again up to 100 times at 100 ms, about ten
// seconds, and the result can still be BURN_DISC_UNREADY. The callers hold m_mutex throughout.
lb::burn_disc_status LibburnRecorder::State::DiscStatus() {
    lb::burn_disc_status status = Kit().burn_disc_get_status(m_drive);
    for (int i = 0; status == lb::BURN_DISC_UNREADY && i < kStatusTries; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = Kit().burn_disc_get_status(m_drive);
    }
    return status;
}

void LibburnRecorder::State::Fail(BurnKitError code, std::string detail) {
    m_lastError = static_cast<int>(code);
    m_lastDetail = std::move(detail);
}

void LibburnRecorder::State::CancelImageSource() {
    if (!m_imageSource)
        return;
    lb::burn_source* source = ToBurn(m_imageSource);
    // A burn_source whose read pointer is null is of the extended form, which is the one that has
    // a cancel member.
    if (source->read == nullptr && source->cancel)
        source->cancel(source);  // ends libisofs' generator thread
    Kit().burn_source_free(source);
    m_imageSource = nullptr;
}

// Starts an empty image and forgets where an earlier one was to go on the disc. The source is
// cancelled first because it is generated from the old image. On failure m_image stays null.
void LibburnRecorder::State::ResetImage() {
    CancelImageSource();
    if (m_image)
        Kit().iso_image_unref(m_image);
    m_image = nullptr;
    m_appendImage = false;
    m_msBlock = 0;
    m_total = 0;
    if (!m_kitMissing.empty()) {
        Fail(BurnKitError::ImageFailed, "no image: " + m_kitMissing);
        return;
    }
    if (Kit().iso_image_new("QUENTOBACKUP", &m_image) < 0) {
        m_image = nullptr;
        Fail(BurnKitError::ImageFailed, "no memory for a new image");
        return;
    }
    // A part named through a link is burned as the file it names.
    Kit().iso_tree_set_follow_symlinks(m_image, 1);
}

// Accepts both kinds of slash: "\data\set" is looked up as "/data/set". Returns null without
// recording an error when there is no image, no such path, or a node there that is not a folder.
IsoDir* LibburnRecorder::State::FindFolder(const std::string& folder) {
    if (!m_image)
        return nullptr;
    if (IsRootFolder(folder))
        return Kit().iso_image_get_root(m_image);
    std::string path = folder;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    IsoNode* node = nullptr;
    if (Kit().iso_tree_path_to_node(m_image, path.c_str(), &node) != 1 || Kit().iso_node_get_type(node) != LIBISO_DIR)
        return nullptr;
    return reinterpret_cast<IsoDir*>(node);
}

namespace {

// The disc as libisofs reads an earlier session from it.
struct DriveReader {
    // Borrowed from State: ReaderFree deletes the struct and leaves the drive alone.
    lb::burn_drive* drive;
};

int ReaderOpen(IsoDataSource*) { return 1; }
int ReaderClose(IsoDataSource*) { return 1; }
// Reads one 2048-byte block; a shorter read counts as a failure. The address is widened before the
// multiplication, since block 3,000,000 starts at byte 6,144,000,000, beyond 32 bits.
int ReaderRead(IsoDataSource* source, uint32_t lba, uint8_t* buffer) {
    auto* reader = static_cast<DriveReader*>(source->data);
    off_t count = 0;
    const int done = Kit().burn_read_data(reader->drive, static_cast<off_t>(lba) * kBlock, reinterpret_cast<char*>(buffer),
                                        kBlock, &count, 2);
    return done == 1 && count == kBlock ? 1 : ISO_DATA_SOURCE_FAILURE;
}
void ReaderFree(IsoDataSource* source) {
    delete static_cast<DriveReader*>(source->data);
}

}  // namespace

// Takes the files of the last session into m_image, so that the new session lists them too. Needs
// a grabbed drive with an appendable disc, and an image. The disc gives two addresses: the start
// of the last session, where reading begins, and the next writable block, where the new session
// will begin.
bool LibburnRecorder::State::ImportLastSession() {
    int lastSession = 0;
    int trackStart = 0;
    int nextWritable = 0;
    if (Kit().burn_disc_get_msc1(m_drive, &lastSession) != 1 ||
        Kit().burn_disc_track_lba_nwa(m_drive, nullptr, 0, &trackStart, &nextWritable) != 1) {
        Fail(BurnKitError::ImageFailed, "the disc does not say where its last session starts");
        return false;
    }
    auto* source = new IsoDataSource{};
    source->refcount = 1;
    source->open = ReaderOpen;
    source->close = ReaderClose;
    source->read_block = ReaderRead;
    source->free_data = ReaderFree;
    source->data = new DriveReader{m_drive};
    IsoReadOpts* options = nullptr;
    int result = Kit().iso_read_opts_new(&options, 0);
    if (result >= 0) {
        Kit().iso_read_opts_set_start_block(options, static_cast<uint32_t>(lastSession));
        result = Kit().iso_image_import(m_image, source, options, nullptr);
        Kit().iso_read_opts_free(options);
    }
    Kit().iso_data_source_unref(source);
    if (result < 0) {
        Fail(BurnKitError::ImageFailed, std::string("reading the disc's last session: ") + Kit().iso_error_to_msg(result));
        return false;
    }
    // Set once the import has succeeded, so a failed one does not mark the image as a
    // continuation. RunBurn compares this mark with the disc's state.
    m_appendImage = true;
    m_msBlock = static_cast<uint32_t>(nextWritable);
    return true;
}

// Runs `work` on a new thread, one job at a time. On false `done` is not called: a job runs
// already, or the thread could not be created.
bool LibburnRecorder::State::StartJob(Completion done, std::function<void()> work) {
    std::unique_lock lock(m_mutex);
    if (m_busy)
        return false;
    // The previous job's completion was its last act; its thread is waited for without the lock,
    // which that completion may still take.
    std::unique_ptr<FunctionThread> previous = std::move(m_job);
    lock.unlock();
    previous.reset();
    lock.lock();
    // Another caller may have started a job while the lock was free.
    if (m_busy)
        return false;
    m_busy = true;
    // Clears a stop request left from an earlier job, which would otherwise end this one.
    m_abort = false;
    m_done = std::move(done);
    m_job = std::make_unique<FunctionThread>([work = std::move(work)] {
        work();
        return 0;
    });
    if (!m_job->Create()) {
        m_busy = false;
        m_job.reset();
        return false;
    }
    m_job->Resume();
    return true;
}

// Moves libburn's queued messages of severity SORRY and above into m_messages. It works with or
// without m_mutex held.
void LibburnRecorder::State::PullMessages() {
    int code = 0;
    int osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    char minimum[] = "SORRY";
    std::lock_guard lock(m_messagesMutex);
    while (Kit().burn_msgs_obtain(minimum, &code, text, &osErrno, severity) == 1)
        m_messages.push_back({code, text});
}

// Tells whether the passing refusal was among the messages, and removes it so that it does not
// turn up later as the reason of a failure. Other messages stay.
bool LibburnRecorder::State::TakeLingering() {
    std::lock_guard lock(m_messagesMutex);
    const auto kept = std::remove_if(m_messages.begin(), m_messages.end(),
                                     [](const Message& m) { return m.code == kStillGoingOn; });
    const bool lingering = kept != m_messages.end();
    m_messages.erase(kept, m_messages.end());
    return lingering;
}

// Records a failure from what the libraries said. The first sense code found wins over `fallback`,
// and the messages are added to the detail, joined with "; ". It locks m_mutex itself, so the
// caller must not hold it.
void LibburnRecorder::State::CollectMessages(BurnKitError fallback, std::string detail) {
    PullMessages();
    int sense = 0;
    {
        std::lock_guard lock(m_messagesMutex);
        for (const Message& message : m_messages) {
            if (sense == 0)
                sense = SenseCodeOfMessage(message.text);
            detail += (detail.empty() ? "" : "; ") + message.text;
        }
        m_messages.clear();
    }
    // The message lock is already free here. Holding it while waiting for m_mutex could deadlock
    // with Grab, which takes the two in the opposite order.
    std::lock_guard lock(m_mutex);
    m_lastError = sense != 0 ? sense : static_cast<int>(fallback);
    m_lastDetail = std::move(detail);
}

bool LibburnRecorder::State::StartOnDrive(const std::function<void()>& start) {
    for (int attempt = 0; attempt <= kLingerTries; ++attempt) {
        start();
        // A job libburn takes reads as spawning before the call returns.
        if (Kit().burn_drive_get_status(m_drive, nullptr) != lb::BURN_DRIVE_IDLE)
            return true;
        PullMessages();
        if (!TakeLingering())
            return false;
        std::this_thread::sleep_for(kLingerPause);
    }
    return false;
}

// Runs on the job thread without m_mutex, so other calls get an answer meanwhile. The job counts
// as ended when the drive reads as idle; the caller then judges whether it succeeded.
void LibburnRecorder::State::WatchJob(lb::burn_source* fifo, bool cancellable) {
    lb::burn_progress progress{};
    for (;;) {
        const lb::burn_drive_status status = Kit().burn_drive_get_status(m_drive, &progress);
        if (status == lb::BURN_DRIVE_IDLE)
            break;
        if (status == lb::BURN_DRIVE_WRITING) {
            // A total of 0 is ignored, so that the value set by DiscImageLayout stays.
            if (progress.sectors > 0)
                m_total = Clamp32(progress.sectors);
            m_written = Clamp32(progress.sector);
            // libburn gives the free part and the counter wants the filled one: 4,000,000 bytes
            // with 1,000,000 free make 3,000,000. The comparison keeps the unsigned subtraction
            // from wrapping.
            m_deviceTotal = progress.buffer_capacity;
            m_deviceDone = progress.buffer_capacity > progress.buffer_available
                               ? progress.buffer_capacity - progress.buffer_available
                               : 0;
        }
        if (fifo) {
            int size = 0;
            int freeBytes = 0;
            char* text = nullptr;
            if (Kit().burn_fifo_inquire_status(fifo, &size, &freeBytes, &text) >= 0) {
                m_imageTotal = Clamp32(size);
                m_imageDone = Clamp32(static_cast<long long>(size) - freeBytes);
            }
        }
        // libburn takes a cancel only while it reads or writes, so it is repeated until it lands.
        if (cancellable && m_abort)
            Kit().burn_drive_cancel(m_drive);
        std::this_thread::sleep_for(kPollInterval);
    }
    std::this_thread::sleep_for(kJobThreadTail);
}

// Empties the queue before a job, so that older messages are not taken for the reason of its
// failure. Asking for severity NEVER makes libburn drop the queued messages below it.
void LibburnRecorder::State::ForgetMessages() {
    char never[] = "NEVER";
    int code = 0;
    int osErrno = 0;
    char text[BURN_MSGS_MESSAGE_LEN];
    char severity[80];
    std::lock_guard lock(m_messagesMutex);
    Kit().burn_msgs_obtain(never, &code, text, &osErrno, severity);
    m_messages.clear();
}

// The disc's state once the drive is open; BURN_DISC_UNGRABBED when it cannot be opened.
lb::burn_disc_status LibburnRecorder::State::OpenForJob() {
    std::lock_guard lock(m_mutex);
    return Grab() ? DiscStatus() : lb::BURN_DISC_UNGRABBED;
}

// Checks the disc, wraps the image in libburn's track, session and disc, and writes it. Once the
// source is taken over, an early return has to call dropSource, and after `release` is defined
// that as well, or memory and libisofs' thread are left behind.
void LibburnRecorder::State::RunBurn() {
    lb::burn_source* isoSource = nullptr;
    bool appendImage = false;
    bool finalize = true;
    bool simulate = false;
    {
        // The settings are copied here, so changes made during the burn do not affect it.
        std::lock_guard lock(m_mutex);
        isoSource = ToBurn(m_imageSource);
        m_imageSource = nullptr;  // this burn consumes it
        appendImage = m_appendImage;
        finalize = m_finalize;
        simulate = m_writeOption == kWriteSimulate;
    }
    if (!isoSource)
        return Finish(true, BurnKitError::ImageFailed, "the image was not laid out");
    // Ends libisofs' generator thread, which waits for the image to be read.
    auto dropSource = [isoSource] {
        isoSource->cancel(isoSource);
        Kit().burn_source_free(isoSource);
    };
    const lb::burn_disc_status status = OpenForJob();
    if (status == lb::BURN_DISC_UNGRABBED) {
        dropSource();
        return Finish(true, BurnKitError::DriveUnusable, "opening the recorder " + m_address + " failed");
    }
    if (status != lb::BURN_DISC_BLANK && status != lb::BURN_DISC_APPENDABLE) {
        dropSource();
        return Finish(true, BurnKitError::NoWritableDisc, "the disc in the recorder cannot be written");
    }
    // An image made for a blank disc does not fit as an appended session, nor the reverse. If a
    // session was imported and the disc then swapped for a blank one, true meets false and the
    // burn is refused.
    if (appendImage != (status == lb::BURN_DISC_APPENDABLE)) {
        dropSource();
        return Finish(true, BurnKitError::NoWritableDisc, "the disc was changed after the image was built");
    }
    ForgetMessages();

    lb::burn_source* fifo = Kit().burn_fifo_source_new(isoSource, kBlock, kFifoChunks, 0);
    lb::burn_track* track = Kit().burn_track_create();
    lb::burn_session* session = Kit().burn_session_create();
    lb::burn_disc* disc = Kit().burn_disc_create();
    lb::burn_write_opts* options = Kit().burn_write_opts_new(m_drive);
    // Some pointers may be null after a failed creation. The fifo reads from isoSource, so release
    // comes before dropSource.
    auto release = [&] {
        if (options)
            Kit().burn_write_opts_free(options);
        if (disc)
            Kit().burn_disc_free(disc);
        if (session)
            Kit().burn_session_free(session);
        if (track)
            Kit().burn_track_free(track);
        if (fifo)
            Kit().burn_source_free(fifo);
    };
    bool ready = fifo && track && session && disc && options;
    if (ready) {
        Kit().burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        ready = Kit().burn_track_set_source(track, fifo) == lb::BURN_SOURCE_OK &&
                Kit().burn_session_add_track(session, track, BURN_POS_END) == 1 &&
                Kit().burn_disc_add_session(disc, session, BURN_POS_END) == 1;
    }
    if (!ready) {
        release();
        dropSource();
        return Finish(true, BurnKitError::ImageFailed, "no memory for the burn");
    }
    Kit().burn_write_opts_set_multi(options, finalize ? 0 : 1);
    Kit().burn_write_opts_set_simulate(options, simulate ? 1 : 0);
    Kit().burn_write_opts_set_underrun_proof(options, 1);
    // Both sizes are in bytes, and an image that fills the space exactly still passes.
    const off_t space = Kit().burn_disc_available_space(m_drive, options);
    const off_t imageSize = isoSource->get_size(isoSource);
    if (imageSize > space) {
        release();
        dropSource();
        return Finish(true, BurnKitError::NoSpace,
                      "the image needs " + std::to_string(imageSize) + " bytes, the disc has " + std::to_string(space));
    }
    char reasons[BURN_REASONS_LEN] = {};
    if (Kit().burn_write_opts_auto_write_type(options, disc, reasons, 0) == lb::BURN_WRITE_NONE) {
        release();
        dropSource();
        CollectMessages(BurnKitError::NoWritableDisc, reasons);
        return Finish(true, BurnKitError::None, {});
    }
    if (m_abort) {
        release();
        dropSource();
        return Finish(true, BurnKitError::JobFailed, "the burn was stopped before it began");
    }
    if (!StartOnDrive([&] { Kit().burn_disc_write(options, disc); })) {
        release();
        dropSource();
        CollectMessages(BurnKitError::JobFailed, "libburn did not take the burn");
        return Finish(true, BurnKitError::None, {});
    }
    WatchJob(fifo, true);
    // A stop request makes the burn a failure even when the drive had already written everything.
    const bool failed = Kit().burn_drive_wrote_well(m_drive) != 1 || m_abort;
    // The last poll may have come before the final sectors, so the count is brought up to the
    // total.
    if (!failed)
        m_written = m_total.load();
    // libburn's thread uses the options, the disc and the source, so they are freed after WatchJob
    // has seen the job end.
    release();
    dropSource();
    if (failed) {
        CollectMessages(BurnKitError::JobFailed, m_abort ? "the burn was stopped" : "");
        return Finish(true, BurnKitError::None, {});
    }
    Finish(false, BurnKitError::None, {});
}

// Blanks a disc that holds data. A disc that is already blank is refused with NoWritableDisc, as
// is one the drive does not call erasable.
void LibburnRecorder::State::RunErase(bool quick) {
    const lb::burn_disc_status status = OpenForJob();
    if (status == lb::BURN_DISC_UNGRABBED)
        return Finish(true, BurnKitError::DriveUnusable, "opening the recorder " + m_address + " failed");
    if ((status != lb::BURN_DISC_FULL && status != lb::BURN_DISC_APPENDABLE) || Kit().burn_disc_erasable(m_drive) != 1)
        return Finish(true, BurnKitError::NoWritableDisc, "the disc in the recorder cannot be erased");
    ForgetMessages();
    // An erase is handed to the drive whole; it cannot be interrupted safely.
    if (!StartOnDrive([&] { Kit().burn_disc_erase(m_drive, quick ? 1 : 0); })) {
        CollectMessages(BurnKitError::JobFailed, "libburn did not take the erase");
        return Finish(true, BurnKitError::None, {});
    }
    WatchJob(nullptr, false);
    if (Kit().burn_drive_wrote_well(m_drive) != 1) {
        CollectMessages(BurnKitError::JobFailed, "");
        return Finish(true, BurnKitError::None, {});
    }
    Finish(false, BurnKitError::None, {});
}

// Ends a job: records a failure (unless `code` is None: already recorded), lets the drive look
// at its disc again, and calls the completion, last.
void LibburnRecorder::State::Finish(bool failed, BurnKitError code, std::string detail) {
    Completion done;
    {
        std::lock_guard lock(m_mutex);
        if (code != BurnKitError::None)
            Fail(code, std::move(detail));
        if (m_drive) {
            Kit().burn_drive_re_assess(m_drive, 0);
            if (m_options & kEjectWhenDone)
                Release(true);
        }
        // The completion is taken out and m_busy cleared under one lock, but the call comes after
        // the lock is free. The completion can therefore query the recorder and finds it no longer
        // busy.
        done = std::move(m_done);
        m_done = nullptr;
        m_busy = false;
    }
    if (done)
        done(failed);
}

LibburnRecorder::LibburnRecorder(std::vector<DiscDevice> devices, std::string address)
    : m_devices(std::move(devices)), m_state(std::make_shared<State>(std::move(address))) {}

LibburnRecorder::~LibburnRecorder() = default;

int LibburnRecorder::DiscGetDeviceCount() {
    return static_cast<int>(m_devices.size());
}

std::string LibburnRecorder::DiscGetDeviceName(int index) {
    if (index < 0 || index >= DiscGetDeviceCount())
        return {};
    return m_devices[static_cast<size_t>(index)].name;
}

bool LibburnRecorder::DiscIsReady() {
    std::lock_guard lock(m_state->m_mutex);
    if (!m_state->IsIdle())
        return false;
    const lb::burn_disc_status status = m_state->DiscStatus();
    return status == lb::BURN_DISC_BLANK || status == lb::BURN_DISC_APPENDABLE || status == lb::BURN_DISC_FULL;
}

DiscMediaType LibburnRecorder::DiscGetMediaType() {
    std::lock_guard lock(m_state->m_mutex);
    if (!m_state->IsIdle())
        return DiscMediaType::Unknown;
    const lb::burn_disc_status status = m_state->DiscStatus();
    // Other states go on to the profile, so a disc that cannot be written is still named.
    if (status == lb::BURN_DISC_EMPTY || status == lb::BURN_DISC_UNREADY)
        return DiscMediaType::Unknown;
    int profile = 0;
    char name[80] = {};
    if (Kit().burn_disc_get_profile(m_state->m_drive, &profile, name) != 1)
        return DiscMediaType::Unknown;
    return MediaTypeFromProfile(profile);
}

uint32_t LibburnRecorder::DiscGetFreeSpace() {
    std::lock_guard lock(m_state->m_mutex);
    if (!m_state->IsIdle())
        return 0;
    const lb::burn_disc_status status = m_state->DiscStatus();
    if (status != lb::BURN_DISC_BLANK && status != lb::BURN_DISC_APPENDABLE)
        return 0;
    return Clamp32(Kit().burn_disc_available_space(m_state->m_drive, nullptr) / kBlock);
}

// The disc's state decides how the size is found: a blank disc is as large as its free space, an
// appendable one is the next writable block plus the free space, and a full one is asked for its
// read capacity.
uint32_t LibburnRecorder::DiscGetCapacity() {
    std::lock_guard lock(m_state->m_mutex);
    if (!m_state->IsIdle())
        return 0;
    lb::burn_drive* drive = m_state->m_drive;
    switch (m_state->DiscStatus()) {
    case lb::BURN_DISC_BLANK:
        return Clamp32(Kit().burn_disc_available_space(drive, nullptr) / kBlock);
    case lb::BURN_DISC_APPENDABLE: {
        int start = 0;
        int nextWritable = 0;
        // With address 100,000 and 200,000 free blocks the size is 300,000. Without an address it
        // falls back to the free space alone.
        if (Kit().burn_disc_track_lba_nwa(drive, nullptr, 0, &start, &nextWritable) != 1)
            nextWritable = 0;
        return Clamp32(nextWritable + Kit().burn_disc_available_space(drive, nullptr) / kBlock);
    }
    case lb::BURN_DISC_FULL: {
        int capacity = 0;
        return Kit().burn_get_read_capacity(drive, &capacity, 0) == 1 ? Clamp32(capacity) : 0;
    }
    default:
        return 0;
    }
}

bool LibburnRecorder::DiscIsErasable() {
    std::lock_guard lock(m_state->m_mutex);
    if (!m_state->IsIdle())
        return false;
    const lb::burn_disc_status status = m_state->DiscStatus();
    return (status == lb::BURN_DISC_FULL || status == lb::BURN_DISC_APPENDABLE) &&
           Kit().burn_disc_erasable(m_state->m_drive) == 1;
}

bool LibburnRecorder::DiscGetMediumFlag() {
    std::lock_guard lock(m_state->m_mutex);
    return m_state->IsIdle() && m_state->DiscStatus() == lb::BURN_DISC_APPENDABLE;
}

bool LibburnRecorder::DiscStartStopUnit(bool eject) {
    std::lock_guard lock(m_state->m_mutex);
    if (m_state->m_busy)
        return false;
    if (eject) {
        m_state->Release(true);
        return true;
    }
    return m_state->Grab();  // opening the drive loads its tray
}

// Finish reads the options when the job ends, so a change made during a job still counts. The
// write option and the finalize flag are copied when a burn starts.
void LibburnRecorder::DiscSetOption(int options) {
    std::lock_guard lock(m_state->m_mutex);
    m_state->m_options = options;
}

void LibburnRecorder::DiscSetWriteOption(int option) {
    std::lock_guard lock(m_state->m_mutex);
    m_state->m_writeOption = option;
}

void LibburnRecorder::DiscImageReset() {
    std::lock_guard lock(m_state->m_mutex);
    m_state->ResetImage();
}

bool LibburnRecorder::DiscImageAddFolder(int parent, const std::string& path) {
    std::lock_guard lock(m_state->m_mutex);
    State& s = *m_state;
    // The image is made on first use. The second test catches a failure, whose reason ResetImage
    // has recorded.
    if (!s.m_image)
        s.ResetImage();
    if (!s.m_image)
        return false;
    if (parent != 0 || !IsRootFolder(path)) {
        s.Fail(BurnKitError::ImageFailed, "only the disc's whole last session can be taken into the image");
        return false;
    }
    if (!s.IsIdle())
        return false;
    // A disc that is not appendable leaves the image as it is; RunBurn checks later whether it can
    // be written.
    if (s.DiscStatus() != lb::BURN_DISC_APPENDABLE)
        return true;
    return s.ImportLastSession();
}

// The image refers to the file and does not hold its data: libisofs reads the contents while it
// generates the image, so the file has to stay in place until the burn is over.
bool LibburnRecorder::DiscImageAddFile(const std::string& folder, const std::string& source, const std::string& name) {
    std::lock_guard lock(m_state->m_mutex);
    State& s = *m_state;
    if (!s.m_image)
        s.ResetImage();
    IsoDir* dir = s.FindFolder(folder);
    if (!dir) {
        s.Fail(BurnKitError::ImageFailed, "the image has no folder " + folder);
        return false;
    }
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        s.Fail(BurnKitError::ImageFailed, "\"" + name + "\" cannot name a file on a disc");
        return false;
    }
    struct stat st {};
    // stat follows links, in line with the setting made in ResetImage, so a link to a regular file
    // passes.
    if (stat(source.c_str(), &st) != 0) {
        s.Fail(BurnKitError::ImageFailed, "adding " + source + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        s.Fail(BurnKitError::ImageFailed, "adding " + source + ": not a regular file");
        return false;
    }
    const int result = Kit().iso_tree_add_new_node(s.m_image, dir, name.c_str(), source.c_str(), nullptr);
    if (result < 0) {
        s.Fail(BurnKitError::ImageFailed, "adding " + source + " as " + name + ": " + Kit().iso_error_to_msg(result));
        return false;
    }
    return true;
}

void LibburnRecorder::DiscSetFinalize(bool finalize) {
    std::lock_guard lock(m_state->m_mutex);
    m_state->m_finalize = finalize;
}

// Leaves the finished source in m_imageSource for one burn. RunBurn takes it away, so another burn
// needs another layout.
bool LibburnRecorder::DiscImageLayout() {
    std::lock_guard lock(m_state->m_mutex);
    State& s = *m_state;
    if (s.m_busy)
        return false;
    if (!s.m_image)
        s.ResetImage();
    if (!s.m_image)
        return false;
    // A source from an earlier layout that was not burned would leak when the pointer is replaced.
    s.CancelImageSource();
    IsoWriteOpts* options = nullptr;
    int result = Kit().iso_write_opts_new(&options, 1);  // Rock Ridge, level 3
    if (result >= 0) {
        // Level 3 allows files of 4 GiB and more, and Joliet carries long names for Windows.
        Kit().iso_write_opts_set_iso_level(options, 3);
        Kit().iso_write_opts_set_joliet(options, 1);
        Kit().iso_write_opts_set_joliet_long_names(options, 1);
        if (s.m_appendImage) {
            Kit().iso_write_opts_set_appendable(options, 1);
            Kit().iso_write_opts_set_ms_block(options, s.m_msBlock);
        }
        result = Kit().iso_image_create_burn_source(s.m_image, options, &s.m_imageSource);
        Kit().iso_write_opts_free(options);
    }
    if (result < 0) {
        s.m_imageSource = nullptr;
        s.Fail(BurnKitError::ImageFailed, std::string("laying out the image: ") + Kit().iso_error_to_msg(result));
        return false;
    }
    lb::burn_source* source = ToBurn(s.m_imageSource);
    // Rounds up to whole blocks: 4097 bytes give (4097 + 2047) / 2048 = 3.
    s.m_total = Clamp32((source->get_size(source) + kBlock - 1) / kBlock);
    s.m_written = 0;
    return true;
}

// The job can hold a plain pointer because State's destructor waits for it to end.
bool LibburnRecorder::DiscStartBurn(Completion done) {
    State* s = m_state.get();
    return s->StartJob(std::move(done), [s] { s->RunBurn(); });
}

bool LibburnRecorder::DiscStartErase(bool quick, Completion done) {
    State* s = m_state.get();
    return s->StartJob(std::move(done), [s, quick] { s->RunErase(quick); });
}

// Leaves a request and returns; a burn picks it up before it starts writing or at a later poll in
// WatchJob.
void LibburnRecorder::DiscAbort() {
    m_state->m_abort = true;
}

uint32_t LibburnRecorder::DiscGetTotalSectors() {
    return m_state->m_total;
}
uint32_t LibburnRecorder::DiscGetWrittenSectors() {
    return m_state->m_written;
}
uint32_t LibburnRecorder::DiscGetImageTotal() {
    return m_state->m_imageTotal;
}
uint32_t LibburnRecorder::DiscGetImageDone() {
    return m_state->m_imageDone;
}
uint32_t LibburnRecorder::DiscGetDeviceTotal() {
    return m_state->m_deviceTotal;
}
uint32_t LibburnRecorder::DiscGetDeviceDone() {
    return m_state->m_deviceDone;
}

// Reading clears the code, so one failure is reported once; its text stays in m_lastDetail.
int LibburnRecorder::DiscTakeLastError() {
    std::lock_guard lock(m_state->m_mutex);
    return std::exchange(m_state->m_lastError, 0);
}

std::string LibburnRecorder::LastErrorDetail() const {
    std::lock_guard lock(m_state->m_mutex);
    return m_state->m_lastDetail;
}

}  // namespace platform
