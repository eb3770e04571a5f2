#pragma once
// The layers an entry's data passes through. Writing pushes bytes down through
// compression, then encryption, to the volume sink; reading pulls them up from the volume
// source through decryption and decompression. Each layer knows only the one below it.

#include <cstddef>
#include <cstdint>

namespace platform::zip {

class ZipOutStream {
public:
    virtual ~ZipOutStream() = default;
    virtual void Write(const uint8_t* data, size_t size) = 0;
    // Flushes what the layer still holds and writes its trailer; the layer below is not finished.
    virtual void Finish() = 0;
};

class ZipInStream {
public:
    virtual ~ZipInStream() = default;
    // Up to size bytes; 0 only at the end of the stream.
    virtual size_t Read(uint8_t* data, size_t size) = 0;
};

// Reads exactly size bytes; a stream that ends first throws CZipException badZipFile.
void ReadExactly(ZipInStream& source, uint8_t* data, size_t size);

// A layer that hands bytes on unchanged (no compression, no encryption), so that every entry
// passes through the same stack.
class ZipPassOutStream : public ZipOutStream {
public:
    explicit ZipPassOutStream(ZipOutStream& next) : m_next(next) {}
    void Write(const uint8_t* data, size_t size) override { m_next.Write(data, size); }
    void Finish() override {}

private:
    ZipOutStream& m_next;
};

class ZipPassInStream : public ZipInStream {
public:
    explicit ZipPassInStream(ZipInStream& source) : m_source(source) {}
    size_t Read(uint8_t* data, size_t size) override { return m_source.Read(data, size); }

private:
    ZipInStream& m_source;
};

// The CRC-32 and the size of the bytes seen so far.
class ZipCrcCount {
public:
    void Add(const uint8_t* data, size_t size);
    // Counts the bytes only (a layer below works out their CRC-32).
    void AddSize(size_t size) { m_size += size; }
    uint32_t Crc() const { return m_crc; }
    uint64_t Size() const { return m_size; }

private:
    uint32_t m_crc = 0;
    uint64_t m_size = 0;
};

// The plain bytes that pass through, counted, in either direction: the topmost layer of an
// entry's stack. Without crc it counts the size alone, for a layer below that works out the
// CRC-32 on other threads.
class ZipCrcOutStream : public ZipOutStream, public ZipCrcCount {
public:
    explicit ZipCrcOutStream(ZipOutStream& next, bool crc = true) : m_next(next), m_withCrc(crc) {}
    void Write(const uint8_t* data, size_t size) override {
        if (m_withCrc)
            Add(data, size);
        else
            AddSize(size);
        m_next.Write(data, size);
    }
    void Finish() override {}

private:
    ZipOutStream& m_next;
    bool m_withCrc;
};

class ZipCrcInStream : public ZipInStream, public ZipCrcCount {
public:
    explicit ZipCrcInStream(ZipInStream& source) : m_source(source) {}
    size_t Read(uint8_t* data, size_t size) override {
        const size_t n = m_source.Read(data, size);
        Add(data, n);
        return n;
    }

private:
    ZipInStream& m_source;
};

// The bytes a layer hands down, counted (the entry's compressed size).
class ZipCountingOutStream : public ZipOutStream {
public:
    explicit ZipCountingOutStream(ZipOutStream& next) : m_next(next) {}
    void Write(const uint8_t* data, size_t size) override {
        m_count += size;
        m_next.Write(data, size);
    }
    void Finish() override {}
    uint64_t Count() const { return m_count; }

private:
    ZipOutStream& m_next;
    uint64_t m_count = 0;
};

}  // namespace platform::zip
