#include "platform/core/Thread.h"

#include <atomic>
#include <condition_variable>
#include <sched.h>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core/ThreadHeap.h"

namespace platform {

class ThreadState {
public:
    ThreadState() = default;
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;
    // The last hold on the state goes either on the thread itself, as its function returns, or on
    // another thread once that function has returned: joining there waits only for the thread's end.
    ~ThreadState() {
        if (system.joinable()) {
            if (system.get_id() == std::this_thread::get_id())
                system.detach();
            else
                system.join();
        }
    }

    // Waits until the system thread is gone, thread-local destructors and all (libraries free
    // their per-thread state there: a process that ends before them leaks it). Called once Run
    // has returned or can no longer start, so the wait is short; never on the thread itself.
    void Join() {
        std::lock_guard lock(joinMutex);
        if (system.joinable() && system.get_id() != std::this_thread::get_id())
            system.join();
    }

    std::mutex joinMutex;  // guards system: several owners may wait for one thread at once
    std::thread system;

    std::mutex mutex;
    std::condition_variable cond;
    bool created = false;
    bool started = false;   // Run was entered
    bool abandoned = false; // the object went away before the thread was ever resumed
    bool exiting = false;   // Run returned: the object is no longer used by the thread
    bool finished = false;
    bool cancel = false;
    bool held = false;      // waiting at a checkpoint while suspended
    int suspendCount = 0;
    int exitCode = 0;
    std::string failure;
    // Whether a checkpoint has anything to do: suspended, cancelled or abandoned. Written under the
    // mutex with every change of those (Note), read without it: a run passes its checkpoints
    // several times per file, and taking the mutex each time cost more than the test itself.
    std::atomic<bool> attention{false};

    // Called under the mutex after suspendCount, cancel or abandoned changed.
    void Note() { attention.store(suspendCount > 0 || cancel || abandoned); }

    // Waits while suspended; returns false when the thread should not go on (cancel or abandon).
    bool WaitWhileSuspended() {
        if (!attention.load())
            return true;
        std::unique_lock lock(mutex);
        held = true;
        cond.wait(lock, [this] { return suspendCount <= 0 || cancel || abandoned; });
        held = false;
        return !cancel && !abandoned;
    }

    void Finish(int code, std::string failureText) {
        {
            std::lock_guard lock(mutex);
            exitCode = code;
            failure = std::move(failureText);
            finished = true;
        }
        cond.notify_all();
    }
};

namespace {
thread_local Thread* t_current = nullptr;
}

unsigned UsableCores() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    // A mask larger than cpu_set_t (more than 1024 cores) or no answer: every core counts.
    const unsigned online = std::thread::hardware_concurrency();
    return online > 0 ? online : 1;
}

int ThreadHandle::Suspend() {
    if (!m_state)
        return -1;
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created || m_state->finished)
        return -1;
    const int previous = m_state->suspendCount++;
    m_state->Note();
    return previous;
}

int ThreadHandle::Resume() {
    if (!m_state)
        return -1;
    int previous;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->created || m_state->finished)
            return -1;
        previous = m_state->suspendCount;
        if (m_state->suspendCount > 0)
            --m_state->suspendCount;
        m_state->Note();
    }
    m_state->cond.notify_all();
    return previous;
}

int ThreadHandle::SuspendCount() const {
    if (!m_state)
        return 0;
    std::lock_guard lock(m_state->mutex);
    return m_state->suspendCount;
}

bool ThreadHandle::IsHeld() const {
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->held && m_state->suspendCount > 0;
}

void ThreadHandle::RequestCancel() {
    if (!m_state)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->cancel = true;
        m_state->Note();
    }
    m_state->cond.notify_all();
}

bool ThreadHandle::IsCancelRequested() const {
    if (!m_state || !m_state->attention.load())
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->cancel;
}

bool ThreadHandle::IsSuspendedOrCancelled() const { return m_state && m_state->attention.load(); }

bool ThreadHandle::HelperCheckpoint() const {
    if (!m_state || !m_state->attention.load())
        return true;
    std::unique_lock lock(m_state->mutex);
    m_state->cond.wait(lock, [this] { return m_state->suspendCount <= 0 || m_state->cancel || m_state->finished; });
    return !m_state->cancel;
}

WaitResult ThreadHandle::Wait(uint32_t timeoutMs) {
    if (!m_state)
        return WaitResult::Signalled;
    std::unique_lock lock(m_state->mutex);
    auto done = [this] { return m_state->finished || !m_state->created; };
    if (timeoutMs == kInfinite)
        m_state->cond.wait(lock, done);
    else if (!m_state->cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), done))
        return WaitResult::TimedOut;
    lock.unlock();
    m_state->Join();
    return WaitResult::Signalled;
}

bool ThreadHandle::IsFinished() const {
    if (!m_state)
        return true;
    std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

int ThreadHandle::ExitCode() const {
    if (!m_state)
        return 0;
    std::lock_guard lock(m_state->mutex);
    return m_state->exitCode;
}

std::string ThreadHandle::FailureText() const {
    if (!m_state)
        return {};
    std::lock_guard lock(m_state->mutex);
    return m_state->failure;
}

Thread::Thread() : m_state(std::make_shared<ThreadState>()) {}

Thread::~Thread() { StopAndWait(); }

void Thread::StopAndWait() {
    {
        std::unique_lock lock(m_state->mutex);
        if (!m_state->created)
            return;
        if (!m_state->exiting && !m_state->finished) {
            if (!m_state->started)
                m_state->abandoned = true;
            else
                m_state->cancel = true;
            m_state->Note();
            m_state->cond.notify_all();
            m_state->cond.wait(lock, [this] { return m_state->exiting || m_state->finished; });
        }
    }
    // Run has returned (an auto-deleted object goes on the thread itself, which is not joined)
    m_state->Join();
}

bool Thread::Create() {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->created)
            return false;
        m_state->created = true;
        m_state->suspendCount = 1;
        m_state->Note();
    }
    try {
        std::lock_guard lock(m_state->joinMutex);
        m_state->system = std::thread([this, state = m_state] {
            (void)state;  // keeps the shared state alive for as long as the thread runs
            Main();
        });
    } catch (const std::system_error&) {
        std::lock_guard lock(m_state->mutex);
        m_state->created = false;
        m_state->suspendCount = 0;
        m_state->Note();
        return false;
    }
    return true;
}

void Thread::Main() {
    SetWorkerHeapGrowth();
    std::shared_ptr<ThreadState> state = m_state;
    {
        std::unique_lock lock(state->mutex);
        state->cond.wait(lock, [&] { return state->suspendCount <= 0 || state->abandoned; });
        if (state->abandoned) {
            lock.unlock();
            state->Finish(0, {});
            return;
        }
        state->started = true;
    }
    t_current = this;
    int code = 0;
    std::string failure;
    try {
        code = Run();
    } catch (const std::exception& e) {
        code = -1;
        failure = e.what();
    } catch (...) {
        code = -1;
        failure = "unknown exception";
    }
    t_current = nullptr;
    const bool autoDelete = m_autoDelete;  // read before the owner may let go of the object
    {
        std::lock_guard lock(state->mutex);
        state->exiting = true;
    }
    state->cond.notify_all();
    if (autoDelete)
        delete this;
    state->Finish(code, std::move(failure));
}

bool Thread::Checkpoint() { return m_state->WaitWhileSuspended(); }

Thread* Thread::Current() { return t_current; }

ThreadHandle Thread::CurrentHandle() { return t_current ? t_current->Handle() : ThreadHandle(); }

bool Thread::CheckpointCurrent() {
    Thread* current = t_current;
    return current ? current->Checkpoint() : true;
}

}  // namespace platform
