// A stand-in shadow-copy library for the client's and the run's tests: the real library's exports
// and object, taking no snapshot, failing at the step a test names. Each volume's device is
// "/standin/device-<n>" for the n-th volume added to the set. The tests reach its controls by name
// (StandInFailAt, StandInCount, StandInReset) through the loaded module.

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "shadowcopy/CQuentoShadowCopy.h"

namespace {

// Has to equal StandInShadowCopy::kFailCreate in the tests' header. It lies outside the step codes
// checked below, so it fails the factory alone.
constexpr int kFailCreate = 1000;

// A failStep of 0 means no failure, since no operation checks for step 0.
struct Script {
    int failStep = 0;
    int32_t failError = 0;
    std::map<std::string, int> calls;
};
// One script for the whole module: it outlives single objects and applies to all of them until
// StandInReset.
Script g_script;

struct State {
    bool started = false;
    std::vector<std::string> volumes;
};
// Each object's set is kept beside it, keyed by its address, so an entry must go when its object
// does or a new object at that address would inherit the old set.
std::map<const CQuentoShadowCopy*, State> g_objects;

bool FailsAt(int step) { return g_script.failStep == step; }

// The first byte carries the index plus one, so volume 0 gets 1 and a zero byte names no volume.
ShadowCopyId IdOf(size_t index) {
    ShadowCopyId id;
    id.bytes[0] = static_cast<uint8_t>(index + 1);
    return id;
}

}  // namespace

extern "C" QUENTO_SHADOWCOPY_API void StandInFailAt(int step, int32_t error) {
    g_script.failStep = step;
    g_script.failError = error;
}

// A name that was not counted yet reads as 0, because the map's operator[] inserts it.
extern "C" QUENTO_SHADOWCOPY_API int StandInCount(const char* what) { return g_script.calls[what]; }

// Clears the script and the counters but not g_objects, so objects that are still alive keep their
// sets.
extern "C" QUENTO_SHADOWCOPY_API void StandInReset() { g_script = Script(); }

CQuentoShadowCopy::CQuentoShadowCopy()
    : m_backupComponents(nullptr), m_writers(nullptr), m_setCreated(0), m_lastStep(0), m_lastError(0) {}

// Called on failures only: a later success leaves the last failed step and its error in place.
void CQuentoShadowCopy::Record(int32_t step, int32_t error) {
    m_lastStep = step;
    m_lastError = error;
}

int CQuentoShadowCopy::StartSnapshotSet(ShadowCopyId* setId) {
    ++g_script.calls["StartSnapshotSet"];
    for (int step : {20, 21, 22}) {
        if (FailsAt(step)) {
            Record(step, g_script.failError);
            // Failing at 20 means that no set was opened. Failing at 21 or 22 leaves one open,
            // which the caller still has to release.
            g_objects[this].started = step != 20;
            return 0;
        }
    }
    g_objects[this] = State{true, {}};
    if (setId)
        *setId = IdOf(99);
    return 1;
}

int CQuentoShadowCopy::AddToSnapshotSet(const char* volume, ShadowCopyId* snapshotId) {
    State& state = g_objects[this];
    // Without an open set the call is refused before it is counted, and no error is recorded; the
    // other set operations below do the same.
    if (!state.started)
        return 0;
    ++g_script.calls["AddToSnapshotSet"];
    if (FailsAt(23)) {
        Record(23, g_script.failError);
        return 0;
    }
    state.volumes.push_back(volume);
    if (snapshotId)
        *snapshotId = IdOf(state.volumes.size() - 1);
    return 1;
}

int CQuentoShadowCopy::DoSnapshotSet() {
    State& state = g_objects[this];
    if (!state.started)
        return 0;
    ++g_script.calls["DoSnapshotSet"];
    // Cleared first, so a failed attempt does not leave an earlier success standing.
    m_setCreated = 0;
    for (int step : {-1, 24, 25, 26, 27, 40, 41, 42, 43, 44, 45}) {
        if (FailsAt(step)) {
            // Step -1 is reported with error 0 whatever number the script holds.
            Record(step, step == -1 ? 0 : g_script.failError);
            return 0;
        }
    }
    m_setCreated = 1;
    return 1;
}

int CQuentoShadowCopy::GetSnapshotDeviceObject(ShadowCopyId snapshotId, char* device) {
    State& state = g_objects[this];
    if (!state.started || !device)
        return 0;
    ++g_script.calls["GetSnapshotDeviceObject"];
    // Asking before the set was taken fails with the same step as a scripted failure.
    if (FailsAt(28) || !m_setCreated) {
        Record(28, g_script.failError);
        return 0;
    }
    // The subtraction is unsigned: an id byte of 0 wraps to a huge index, which the range check
    // below turns away.
    const size_t index = snapshotId.bytes[0] - 1u;
    if (index >= state.volumes.size()) {
        Record(28, 2);
        return 0;
    }
    const std::string name = "/standin/device-" + std::to_string(index + 1);
    // The extra byte copies the terminating null; the caller's buffer must have room for both.
    std::memcpy(device, name.c_str(), name.size() + 1);
    return 1;
}

int CQuentoShadowCopy::ReleaseSnapshotSet() {
    State& state = g_objects[this];
    if (!state.started)
        return 0;
    ++g_script.calls["ReleaseSnapshotSet"];
    if (m_setCreated)
        ++g_script.calls["SetsDeleted"];
    // Closes the set, so a second release returns 0 without being counted.
    state = State();
    m_setCreated = 0;
    return 1;
}

int CQuentoShadowCopy::GetLastError(int32_t* error) {
    if (error)
        *error = m_lastError;
    return m_lastStep;
}

void CQuentoShadowCopy::DeteleSnapShot(int, int) {}

extern "C" int CreateQuentoShadowCopy(CQuentoShadowCopy** object) {
    ++g_script.calls["CreateQuentoShadowCopy"];
    if (FailsAt(kFailCreate))
        return 0;
    // Raw memory plus placement new, matched by the explicit destructor call and ::operator delete
    // in ReleaseQuentoShadowCopy.
    void* memory = ::operator new(sizeof(CQuentoShadowCopy));
    *object = new (memory) CQuentoShadowCopy();
    ++g_script.calls["Live"];
    return 1;
}

extern "C" int ReleaseQuentoShadowCopy(CQuentoShadowCopy** object) {
    // The set is released before the entry is erased, because ReleaseSnapshotSet looks the object
    // up and would insert it again. A null object is accepted and still gives 1.
    if (*object) {
        (*object)->ReleaseSnapshotSet();
        g_objects.erase(*object);
        (*object)->CQuentoShadowCopy::~CQuentoShadowCopy();
        ::operator delete(*object);
        *object = nullptr;
        --g_script.calls["Live"];
    }
    return 1;
}
