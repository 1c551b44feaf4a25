/*
 * Writes a file front to back through a fixed buffer, with patch() for going back to fill in
 * earlier bytes. offset_ counts everything appended, and used_ the part still in the buffer, so
 * between calls the descriptor stands at offset_ - used_. The first failure clears ok_, after
 * which appends and patches write nothing.
 */
#include "crash/file_writer.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include <sys/syscall.h>
#include <unistd.h>

namespace vq::detail {

namespace {
// Minidump offsets are 32-bit; the writer refuses to grow past that.
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFull;

bool seek(int fd, std::uint64_t offset) {
    return ::syscall(SYS_lseek, fd, static_cast<long>(offset), SEEK_SET) == static_cast<long>(offset);
}
}  // namespace

// Returns where the data starts, even on failure, so the result alone does not tell whether it was
// written. Null data stands for zeros.
std::uint32_t FileWriter::append(const void* data, std::size_t size) {
    const std::uint32_t start = offset();
    if (!ok_) return start;
    if (offset_ + size > kMaxFileSize) {
        fail();
        return start;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Flushed only when more data needs the room, so a full buffer may remain after the call.
        if (used_ == capacity_ && !flush()) return start;
        std::size_t n = capacity_ - used_;
        if (n > size) n = size;
        if (bytes) {
            sys::copyBytes(buffer_ + used_, bytes, n);
            bytes += n;
        } else {
            sys::zeroBytes(buffer_ + used_, n);
        }
        used_ += n;
        offset_ += n;
        size -= n;
    }
    return start;
}

std::uint32_t FileWriter::appendZeros(std::size_t size) { return append(nullptr, size); }

void FileWriter::align(std::size_t alignment) {
    // At offset 13 with alignment 8 the rest is 5, so 3 zeros lead to 16.
    std::size_t rest = static_cast<std::size_t>(offset_ % alignment);
    if (rest != 0) appendZeros(alignment - rest);
}

std::uint32_t FileWriter::appendMemory(std::uint64_t address, std::size_t size) {
    const std::uint32_t start = offset();
    bool directWrite = false;
    while (ok_ && size > 0) {
        if (used_ == capacity_ && !flush()) break;
        std::size_t n = capacity_ - used_;
        if (n > size) n = size;
        const void* source = reinterpret_cast<const void*>(address);
        // A short read is fine: the loop goes on from the first byte not yet copied.
        long got = directWrite ? -1 : sys::readOwnMemory(buffer_ + used_, source, n);
        if (got > 0) {
            n = static_cast<std::size_t>(got);
            used_ += n;
            offset_ += n;
        } else {
            // process_vm_readv refused (seccomp, or a page it cannot read): write from memory.
            directWrite = true;
            // Buffered bytes come earlier in the file, so they must go out before the direct
            // write.
            if (!flush()) break;
            // For an unreadable address the kernel returns an error here, where a plain copy would
            // fault.
            long written = ::syscall(SYS_write, fd_, source, n);
            if (written > 0) {
                n = static_cast<std::size_t>(written);
                // used_ stays as it is, because these bytes bypassed the buffer.
                offset_ += n;
            } else {
                appendZeros(n);  // unreadable: keep the planned size
            }
        }
        address += n;
        size -= n;
    }
    return start;
}

void FileWriter::patch(std::uint32_t offset, const void* data, std::size_t size) {
    // Empties the buffer first, so the bytes to patch are in the file. Seeking back to offset_
    // afterwards lets later appends continue at the end.
    if (!flush()) return;
    if (!seek(fd_, offset) || !sys::writeAll(fd_, data, size) || !seek(fd_, offset_)) fail();
}

bool FileWriter::flush() {
    if (!ok_) return false;
    if (used_ > 0 && !sys::writeAll(fd_, buffer_, used_)) fail();
    // Reset even after a failed write: the buffered bytes are dropped, not tried again.
    used_ = 0;
    return ok_;
}

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
