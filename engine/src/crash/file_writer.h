// A buffered, append-only writer for the dump file that knows the offset (RVA) of everything it
// writes. Works on a caller-provided fixed buffer, so the signal handler allocates nothing.
// The first failed system call makes it sticky-failed; later calls do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq::detail {

class FileWriter {
public:
    FileWriter(int fd, unsigned char* buffer, std::size_t capacity)
        : fd_(fd), buffer_(buffer), capacity_(capacity) {}

    // Appends and returns the offset the bytes start at.
    std::uint32_t append(const void* data, std::size_t size);
    template <class T>
    std::uint32_t appendRecord(const T& record) { return append(&record, sizeof(T)); }
    std::uint32_t appendZeros(std::size_t size);
    // Pads with zeros to a multiple of `alignment`.
    void align(std::size_t alignment);
    // Copies `size` bytes of this process's memory at `address` into the file without ever
    // touching it from user space: through process_vm_readv into the buffer, or, where that call
    // is not allowed, with a write() straight from memory (the kernel copies; a bad page fails the
    // write rather than faulting). Bytes that cannot be read come out as zeros, so the layout
    // stays as planned. Returns the offset.
    std::uint32_t appendMemory(std::uint64_t address, std::size_t size);
    // Flushes, then overwrites bytes at an offset already written (the header, at the end).
    void patch(std::uint32_t offset, const void* data, std::size_t size);
    bool flush();

    std::uint32_t offset() const { return static_cast<std::uint32_t>(offset_); }
    bool ok() const { return ok_; }

private:
    void fail() { ok_ = false; }

    int fd_;
    unsigned char* buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::uint64_t offset_ = 0;
    bool ok_ = true;
};

}  // namespace vq::detail
