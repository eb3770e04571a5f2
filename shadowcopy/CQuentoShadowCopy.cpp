#include "shadowcopy/CQuentoShadowCopy.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "shadowcopy/CQuentoSnapshotSet.h"
#include "shadowcopy/CQuentoWscExceptions.h"
#include "shadowcopy/CWscWriterInfo.h"

namespace {

// A failed call becomes its step's exception; a failure without a system code still carries one.
void ThrowIfFailed(const platform::Status& status, int32_t step) {
    if (!status.Ok()) {
        const int code = status.GetError().SystemCode();
        throw CQuentoWscComException(code != 0 ? code : EIO, step);
    }
}

// Inside a handler: the step and error number that the failure in flight records. A failure that
// is not one of the library's own steps is unexpected (step -1, no error number).
std::pair<int32_t, int32_t> CurrentFailure() {
    try {
        throw;
    } catch (const CQuentoWscComException& e) {
        return {e.GetStep(), e.GetError()};
    } catch (const CQuentoWscStdException& e) {
        return {e.GetError(), 0};
    } catch (...) {
        return {shadowcopy::step::kUnexpected, 0};
    }
}

}  // namespace

CQuentoShadowCopy::CQuentoShadowCopy()
    : m_backupComponents(nullptr), m_writers(nullptr), m_setCreated(0), m_lastStep(0), m_lastError(0) {}

void CQuentoShadowCopy::Record(int32_t step, int32_t error) {
    m_lastStep = step;
    m_lastError = error;
}

int CQuentoShadowCopy::StartSnapshotSet(ShadowCopyId* setId) {
    if (m_backupComponents)
        ReleaseSnapshotSet();
    try {
        m_setCreated = 0;
        try {
            m_backupComponents = new CQuentoSnapshotSet();
        } catch (const std::bad_alloc&) {
            throw CQuentoWscComException(ENOMEM, shadowcopy::step::kCreateComponents);
        }
        // No program registers as a writer here: the gathering finds none, and the list stays
        // empty for DoSnapshotSet to walk.
        m_writers = new std::list<CWscWriterInfo>();
        for (CWscWriterInfo& writer : *m_writers)
            writer.ResolveParents();
        m_setId = m_backupComponents->GetId();
        if (setId)
            *setId = m_setId;
        return 1;
    } catch (...) {
        const auto [step, error] = CurrentFailure();
        Record(step, error);
    }
    return 0;
}

int CQuentoShadowCopy::AddToSnapshotSet(const char* volume, ShadowCopyId* snapshotId) {
    if (!m_backupComponents)
        return 0;
    try {
        ShadowCopyId id;
        ThrowIfFailed(m_backupComponents->AddVolume(volume ? volume : "", id), shadowcopy::step::kAddToSnapshotSet);
        if (snapshotId)
            *snapshotId = id;
        return 1;
    } catch (...) {
        const auto [step, error] = CurrentFailure();
        Record(step, error);
    }
    return 0;
}

int CQuentoShadowCopy::DoSnapshotSet() {
    if (!m_backupComponents)
        return 0;
    try {
        m_setCreated = 0;
        if (m_writers) {
            for (const CWscWriterInfo& writer : *m_writers)
                for (const CWscComponentInfo& component : writer.components)
                    if (component.IsIncluded())
                        m_backupComponents->AddComponent(writer, component);
        }
        ThrowIfFailed(m_backupComponents->TakeSnapshots(), shadowcopy::step::kDoSnapshotSet);
        m_setCreated = 1;
        return 1;
    } catch (...) {
        const auto [step, error] = CurrentFailure();
        Record(step, error);
        // A failed step aborts the set; an unexpected failure leaves it as it is.
        if (step != shadowcopy::step::kUnexpected)
            DeteleSnapShot(1, m_setCreated);
    }
    return 0;
}

int CQuentoShadowCopy::GetSnapshotDeviceObject(ShadowCopyId snapshotId, char* device) {
    if (!m_backupComponents || !device)
        return 0;
    try {
        const platform::Result<std::string> folder = m_backupComponents->GetSnapshotFolder(snapshotId);
        ThrowIfFailed(folder.Ok() ? platform::Status() : platform::Status(folder.GetError()),
                      shadowcopy::step::kGetSnapshotProperties);
        // A name cut short would name another folder.
        if (folder->size() + 1 > static_cast<size_t>(kShadowCopyPathSize))
            throw CQuentoWscComException(ENAMETOOLONG, shadowcopy::step::kGetSnapshotProperties);
        std::memcpy(device, folder->c_str(), folder->size() + 1);
        return 1;
    } catch (...) {
        const auto [step, error] = CurrentFailure();
        Record(step, error);
    }
    return 0;
}

int CQuentoShadowCopy::ReleaseSnapshotSet() {
    if (!m_backupComponents)
        return 0;
    // Nothing to complete for writers; freeing the records cannot fail.
    delete m_writers;
    m_writers = nullptr;
    try {
        DeteleSnapShot(0, m_setCreated);
        CQuentoSnapshotSet* set = m_backupComponents;
        m_backupComponents = nullptr;
        delete set;
        m_setCreated = 0;
        return 1;
    } catch (...) {
        const auto [step, error] = CurrentFailure();
        Record(step, error);
    }
    return 0;
}

int CQuentoShadowCopy::GetLastError(int32_t* error) {
    if (error)
        *error = m_lastError;
    return m_lastStep;
}

void CQuentoShadowCopy::DeteleSnapShot(int abort, int deleteSet) {
    if (!m_backupComponents)
        return;
    // An aborted set keeps nothing it had taken: the snapshots made before the failing one go too.
    if (abort == 1 || deleteSet == 1)
        m_backupComponents->DeleteSnapshots();
}

extern "C" int CreateQuentoShadowCopy(CQuentoShadowCopy** object) {
    try {
        void* memory = ::operator new(sizeof(CQuentoShadowCopy));
        *object = new (memory) CQuentoShadowCopy();
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" int ReleaseQuentoShadowCopy(CQuentoShadowCopy** object) {
    try {
        if (*object) {
            (*object)->ReleaseSnapshotSet();
            // The class has no virtual destructor (its slots are the program's contract) and
            // nothing derives from it: it is ended as the type it was made.
            (*object)->CQuentoShadowCopy::~CQuentoShadowCopy();
            ::operator delete(*object);
            *object = nullptr;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}
