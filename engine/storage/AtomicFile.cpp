/*
 * Replaces a file as a whole and reads one back within a size limit. Write fills a temporary file
 * next to the target, flushes and closes it, then renames it over the target, so the old content
 * stays in place until the new one is complete. Read refuses what is not a regular file and
 * returns the content in one string. Failures are reported through the return value and a message
 * in `error`.
 */
#include "engine/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace engine {
namespace fs = std::filesystem;

namespace {

// On false, errno still holds the reason, which the caller puts into its message.
bool WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable, not only the file's content.
void SyncDirectory(const fs::path& dir) {
    // A bare file name has an empty parent path, which stands for the working directory.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the rename has already happened by now, so a failure here is not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string AtomicFile::TooLargeMessage(const fs::path& file, std::size_t maxBytes) {
    // Shifting by 20 gives whole megabytes rounded down: a limit of 5000000 bytes reads as 4 MB.
    return file.string() + " is larger than " + std::to_string(maxBytes >> 20) + " MB";
}

std::string AtomicFile::NotRegularMessage(const fs::path& file) {
    return "cannot read " + file.string() + ": not a regular file";
}

// stat follows symbolic links, so a link to a regular file passes. Whenever stat fails, the file
// counts as missing.
bool AtomicFile::IsRegularOrMissing(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

fs::path AtomicFile::TempPathFor(const fs::path& file) {
    fs::path tmp = file;
    // `+=` appends to the name without a separator, which `/=` would add. The temporary file stays
    // beside the target, as rename cannot cross file systems.
    tmp += std::string(kTempSuffix);
    return tmp;
}

bool AtomicFile::Write(const fs::path& file, std::string_view data, std::string& error,
                       std::optional<std::size_t> stopAfter) {
    std::error_code ec;
    const fs::path dir = file.parent_path();
    // The error code is ignored because a folder that could not be made shows up as a failing open
    // below.
    if (!dir.empty()) fs::create_directories(dir, ec);
    const fs::path tmp = TempPathFor(file);
    // O_TRUNC clears what an interrupted write left behind. The name is the same for each write to
    // a target, so two such writes must not overlap.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::string("cannot create ") + tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    if (stopAfter) {
        // Writes only the first `*stopAfter` bytes, or all if there are fewer, and never reaches
        // the rename, so the target keeps its old content.
        WriteAll(fd, data.substr(0, std::min(*stopAfter, data.size())));
        ::close(fd);
        error = "write interrupted";
        return false;  // the torn temporary file stays, as after a crash; it is never read
    }
    if (!WriteAll(fd, data)) {
        // The message is built before close and unlink, which may change errno.
        error = std::string("cannot write ") + tmp.string() + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // an incomplete file.
    if (::fsync(fd) != 0) {
        error = std::string("cannot flush ") + tmp.string() + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    // Some file systems report a write error only at close, so the target is not replaced until
    // this succeeds.
    if (::close(fd) != 0) {
        error = std::string("cannot close ") + tmp.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        error = std::string("cannot replace ") + file.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    SyncDirectory(dir);
    return true;
}

std::optional<std::string> AtomicFile::Read(const fs::path& file, std::string& error, std::size_t maxBytes) {
    // Non-blocking, so that a FIFO in the file's place cannot hold the caller in open().
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("cannot open ") + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // fstat looks at the descriptor already open, so the check holds for the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = NotRegularMessage(file);
        ::close(fd);
        return std::nullopt;
    }
    // A file of exactly `maxBytes` is accepted; a larger one is refused before any of it is
    // loaded.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        error = TooLargeMessage(file, maxBytes);
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    char buf[1 << 14];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot read ") + file.string() + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        // Zero bytes mean the end of the file; the size from fstat does not decide where reading
        // stops.
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) {  // grew while being read
            error = TooLargeMessage(file, maxBytes);
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace engine
