#include "projects/filetypes/RegisteredFileTypes.h"

// Get, which reads the database through Qt, is in projects/mimetypes.

std::mutex RegisteredFileTypes::s_lock;
std::shared_ptr<const RegisteredFileTypes::Snapshot> RegisteredFileTypes::s_current;

void RegisteredFileTypes::Load() {
    std::lock_guard<std::mutex> lock(s_lock);
    s_current.reset();
}

bool RegisteredFileTypes::IsRead() {
    std::lock_guard<std::mutex> lock(s_lock);
    return s_current != nullptr;
}
