#pragma once
// A worker thread with the life cycle the program's workers expect: created suspended,
// resumed, waited for. Pausing and throttling use a suspend count: the thread itself waits
// at its checkpoints (progress notices, cancel tests, I/O buffers) while the count is above 0,
// so it never stops while holding a lock. Stopping is cooperative: a cancel request wakes the
// thread from a suspended checkpoint and the work unwinds on its own. Nothing is ever killed.
//
// A thread's work is a class derived from Thread; it is made as FinalThread<Work>, whose
// destructor stops the thread before any member of the work goes. A class derived from Thread
// stays abstract until wrapped, so an object whose members a running thread still uses cannot
// be destroyed by mistake.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/Sync.h"

namespace platform {

class ThreadState;

// The owner's view of a thread. It stays valid after the thread object deleted itself, so an
// owner may keep waiting on, pausing or cancelling a run that owns its own object.
class ThreadHandle {
public:
    ThreadHandle() = default;
    explicit ThreadHandle(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}

    bool IsValid() const { return static_cast<bool>(m_state); }
    friend bool operator==(const ThreadHandle&, const ThreadHandle&) = default;  // the same thread
    // Previous suspend count; -1 when the thread was never created or has finished.
    int Suspend();
    int Resume();
    int SuspendCount() const;
    // True while the thread waits at a checkpoint because it is suspended.
    bool IsHeld() const;
    void RequestCancel();
    bool IsCancelRequested() const;
    // For a helper thread doing part of this thread's work: waits while this thread is
    // suspended, so that pausing it pauses its helpers too (a helper waiting here does not make
    // the thread count as held). Returns false when a cancel was requested.
    bool HelperCheckpoint() const;
    // True while the thread is suspended or asked to cancel: when its checkpoints (and its helpers')
    // have something to do. Read without a lock, for a helper to test before every item.
    bool IsSuspendedOrCancelled() const;
    // Signalled once Run has returned (or the thread ended without running); the system thread
    // is then joined, so nothing of it (its thread-local state) outlives a wait that succeeded.
    WaitResult Wait(uint32_t timeoutMs = kInfinite);
    bool IsFinished() const;
    int ExitCode() const;
    // The message of an exception that escaped Run; empty otherwise.
    std::string FailureText() const;

private:
    friend class WeakThreadHandle;
    std::shared_ptr<ThreadState> m_state;
};

// A view of a thread that does not keep it: once the thread has ended and every ThreadHandle of it
// is gone, its system thread is joined (or detached on itself) as usual, and Lock() gives nothing.
class WeakThreadHandle {
public:
    explicit WeakThreadHandle(const ThreadHandle& thread) : m_state(thread.m_state) {}
    // The thread while some owner (its own object, as it runs) still holds it; invalid otherwise.
    ThreadHandle Lock() const { return ThreadHandle(m_state.lock()); }

private:
    std::weak_ptr<ThreadState> m_state;
};

template <class Work>
class FinalThread;

class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the system thread with a suspend count of 1: Run begins once Resume brings the
    // count to 0. False when the thread was already created or cannot be started.
    bool Create();

    // With auto-delete the thread deletes its object once Run returns; the owner then keeps
    // only the handle. Set it before Resume.
    void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }

    ThreadHandle Handle() const { return ThreadHandle(m_state); }
    int Suspend() { return Handle().Suspend(); }
    int Resume() { return Handle().Resume(); }
    int SuspendCount() const { return Handle().SuspendCount(); }
    void RequestCancel() { Handle().RequestCancel(); }
    bool IsCancelRequested() const { return Handle().IsCancelRequested(); }
    WaitResult Wait(uint32_t timeoutMs = kInfinite) { return Handle().Wait(timeoutMs); }
    bool IsFinished() const { return Handle().IsFinished(); }
    int ExitCode() const { return Handle().ExitCode(); }

    // Called by the thread itself: waits while the suspend count is above 0 and no cancel
    // was requested. Returns false when a cancel was requested.
    bool Checkpoint();

    // The thread object whose Run is executing on the calling thread, or null.
    static Thread* Current();
    // The handle of that thread object; an invalid handle on any other thread.
    static ThreadHandle CurrentHandle();
    // Checkpoint of the calling thread when it is one of ours; true on any other thread.
    static bool CheckpointCurrent();

protected:
    // The thread's work; its result becomes the exit code.
    virtual int Run() = 0;

private:
    template <class Work>
    friend class FinalThread;

    // Only FinalThread can name the key, so only FinalThread can make a thread class concrete.
    struct SealKey {
        explicit SealKey() = default;
    };
    virtual void StopsBeforeMembersGo(SealKey) = 0;

    // Ends the thread before the object goes: a never-resumed thread ends without running,
    // a running one is asked to cancel and waited for; then the system thread is joined.
    void StopAndWait();
    void Main();

    std::shared_ptr<ThreadState> m_state;
    bool m_autoDelete = false;
};

// The thread object of a work class: its destructor runs first, so the thread has stopped (or
// never ran) before the work's own destructor and members go. Constructed with the work's own
// constructor arguments.
template <class Work>
class FinalThread final : public Work {
public:
    using Work::Work;
    ~FinalThread() override { static_cast<Thread&>(*this).StopAndWait(); }

private:
    void StopsBeforeMembersGo(Thread::SealKey) override {}
};

// The work of a thread that runs a function.
class FunctionWork : public Thread {
public:
    explicit FunctionWork(std::function<int()> work) : m_work(std::move(work)) {}

protected:
    int Run() override { return m_work(); }

private:
    std::function<int()> m_work;
};

// A thread that runs a function.
using FunctionThread = FinalThread<FunctionWork>;

// How many cores this process may run on (the calling thread's affinity mask, as `taskset` or a
// container's CPU set leave it), at least 1: the number of workers that can truly run at once.
// The count of online cores would over-commit a process confined to a few of them.
unsigned UsableCores();

}  // namespace platform
