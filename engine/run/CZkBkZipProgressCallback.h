#pragma once
// The archive layer's progress callback of a backup run: every operation of the layer (a file
// compressed, an extra entry, the central directory saved) starts a stage of the run's byte sink,
// each step moves it on, and a stop request of the run makes the layer abandon the operation
// (it then raises its "aborted" error, which the run takes as a cancel).

#include <cstdint>

#include "platform/zip/ArchiveCallback.h"

class CZkBkByteProgressSink;

class CZkBkZipProgressCallback : public platform::ArchiveActionCallback {
public:
    // The run links its byte sink before it registers the callback with the archive.
    void SetSink(CZkBkByteProgressSink* sink) { m_sink = sink; }
    CZkBkByteProgressSink* GetSink() const { return m_sink; }

    void OnBegin(uint64_t total) override;
    // False stops the layer's operation.
    bool OnProgress(uint64_t amount) override;

private:
    CZkBkByteProgressSink* m_sink = nullptr;
};
