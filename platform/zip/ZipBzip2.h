/*
 * Both classes hold a reference to the neighbouring stream, which must outlive them, and own a
 * bzlib state from constructor to destructor.
 */
#pragma once
// bzip2 streams, as ZIP method 12 stores them.

#include <bzlib.h>
#include <vector>

#include "platform/zip/Bzip2Library.h"
#include "platform/zip/ZipStream.h"

namespace platform::zip {

class ZipBzip2OutStream : public ZipOutStream {
public:
    ZipBzip2OutStream(ZipOutStream& next, int level);
    ~ZipBzip2OutStream() override;
    void Write(const uint8_t* data, size_t size) override;
    void Finish() override;

private:
    void Run(int action);

    const Bzip2Functions& m_bzip2;
    ZipOutStream& m_next;
    // Zeroed so that bzlib finds null allocators and uses its own. Its state points back to this
    // struct, which must keep its address until the end call.
    bz_stream m_bz{};
    std::vector<char> m_out;
};

class ZipBzip2InStream : public ZipInStream {
public:
    explicit ZipBzip2InStream(ZipInStream& source);
    ~ZipBzip2InStream() override;
    size_t Read(uint8_t* data, size_t size) override;

private:
    const Bzip2Functions& m_bzip2;
    ZipInStream& m_source;
    bz_stream m_bz{};
    std::vector<char> m_in;
    bool m_ended = false;
};

}  // namespace platform::zip
