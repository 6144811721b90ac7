/*
 * Opens the root and recurses by directory descriptor, so each name is resolved against its parent
 * and no paths are built. Counts and failures gather in the one BareListing passed down by
 * reference; a failure below the root clears complete and the listing goes on with the rest.
 */
#include "barelisting.h"

#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The layout the kernel writes for getdents64; glibc 2.36 has no wrapper for the call.
struct LinuxDirent64
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// One buffer for the whole listing: a directory is read to its end before its
// subdirectories are entered.
char g_buffer[64 * 1024];

// The walk's own call, with the same mask.
void statFile(int dirFd, const char *name, BareListing &result)
{
    struct statx st;
    if (statx(dirFd, name, 0, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0)
        result.complete = false;
    // Counts attempts, so a failed statx is included.
    ++result.stated;
}

void listDir(int dirFd, StatsFile statsFile, BareListing &result)
{
    std::vector<std::string> subdirs;
    for (;;) {
        const long got = syscall(SYS_getdents64, dirFd, g_buffer, sizeof g_buffer);
        if (got < 0)
            result.complete = false;
        // Zero is the directory's end, a negative value an error; either way the subdirectories
        // gathered so far are still entered.
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(g_buffer + at);
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if (entry->d_type == DT_DIR) {
                // Entering "." or ".." would recurse without end.
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                    subdirs.emplace_back(name);
            } else if (entry->d_type == DT_REG) {
                ++result.files;
                if (statsFile && statsFile(name, std::strlen(name)))
                    statFile(dirFd, name, result);
            }
        }
    }
    for (const std::string &name : subdirs) {
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            result.complete = false;
            continue;
        }
        ++result.dirs;
        listDir(fd, statsFile, result);
        // Closed only after its subtree is done, so one descriptor stays open per level of depth.
        close(fd);
    }
}

} // namespace

BareListing BareListing::of(const QByteArray &root, StatsFile statsFile)
{
    BareListing result;
    const int fd = open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        result.complete = false;
        return result;
    }
    // The root is counted here because listDir counts only the directories it opens below its own.
    result.dirs = 1;
    listDir(fd, statsFile, result);
    close(fd);
    return result;
}
