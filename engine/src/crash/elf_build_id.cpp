/*
 * Finds the build id by going from the ELF header to the program headers, and from there through
 * each note segment small enough for the buffer until one yields an id. Sizes taken from the file
 * are checked before they are used, and a segment that fails a check is passed over in favour of
 * the next. The output parameters are written only on success. The read buffers are static and
 * shared, so calls must not overlap; the dump code runs one dump at a time.
 */
#include "crash/elf_build_id.h"

#include "crash/sys.h"

#if VQ_CRASH_SUPPORTED

#include <elf.h>
#include <fcntl.h>

namespace vq::detail {

namespace {

constexpr std::size_t kMaxProgramHeaders = 64;
constexpr std::size_t kMaxNoteBytes = 4096;

// Notes pad name and descriptor to 4 bytes: 5 becomes 8, and 20 stays 20.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Looks for the GNU build-id note in one note segment's bytes.
bool findBuildId(const unsigned char* notes, std::size_t size, std::uint8_t* id, std::size_t* length) {
    std::size_t at = 0;
    while (at + sizeof(Elf64_Nhdr) <= size) {
        Elf64_Nhdr header;
        sys::copyBytes(&header, notes + at, sizeof header);
        at += sizeof header;
        const std::size_t nameSize = align4(header.n_namesz);
        const std::size_t descSize = align4(header.n_descsz);
        // Compares with what is left instead of adding to `at`, so huge sizes cannot wrap. With 36
        // bytes, a 12-byte header leaves 24: a name of 4 and an id of 20 just fit.
        if (nameSize > size - at || descSize > size - at - nameSize) return false;
        const unsigned char* name = notes + at;
        const bool gnu = header.n_namesz == 4 && name[0] == 'G' && name[1] == 'N' &&
                         name[2] == 'U' && name[3] == '\0';
        // An id too long for the caller's array is skipped like any other note.
        if (gnu && header.n_type == NT_GNU_BUILD_ID && header.n_descsz > 0 &&
            header.n_descsz <= kMaxBuildIdBytes) {
            sys::copyBytes(id, notes + at + nameSize, header.n_descsz);
            *length = header.n_descsz;
            return true;
        }
        at += nameSize + descSize;
    }
    return false;
}

bool readFromFile(int fd, std::uint8_t* id, std::size_t* length) {
    Elf64_Ehdr elf;
    if (sys::pread(fd, &elf, sizeof elf, 0) != static_cast<long>(sizeof elf)) return false;
    // The entry size must match too, because the table is read straight into an array of
    // Elf64_Phdr.
    if (elf.e_ident[EI_MAG0] != ELFMAG0 || elf.e_ident[EI_MAG1] != ELFMAG1 ||
        elf.e_ident[EI_MAG2] != ELFMAG2 || elf.e_ident[EI_MAG3] != ELFMAG3 ||
        elf.e_ident[EI_CLASS] != ELFCLASS64 || elf.e_ident[EI_DATA] != ELFDATA2LSB ||
        elf.e_phentsize != sizeof(Elf64_Phdr)) {
        return false;
    }
    // Static to spare the stack, which in a signal handler may be a small alternate one.
    static Elf64_Phdr headers[kMaxProgramHeaders];
    static unsigned char notes[kMaxNoteBytes];
    // Headers past the 64th are ignored; a count of zero reads nothing and ends in "no id".
    std::size_t count = elf.e_phnum < kMaxProgramHeaders ? elf.e_phnum : kMaxProgramHeaders;
    long want = static_cast<long>(count * sizeof(Elf64_Phdr));
    if (sys::pread(fd, headers, static_cast<std::size_t>(want), elf.e_phoff) != want) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (headers[i].p_type != PT_NOTE || headers[i].p_filesz > kMaxNoteBytes) continue;
        long size = static_cast<long>(headers[i].p_filesz);
        if (sys::pread(fd, notes, static_cast<std::size_t>(size), headers[i].p_offset) != size) continue;
        if (findBuildId(notes, static_cast<std::size_t>(size), id, length)) return true;
    }
    return false;
}

}  // namespace

bool readElfBuildId(const char* path, std::uint8_t id[kMaxBuildIdBytes], std::size_t* length) {
    int fd = sys::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool found = readFromFile(fd, id, length);
    sys::close(fd);
    return found;
}

}  // namespace vq::detail

#endif  // VQ_CRASH_SUPPORTED
