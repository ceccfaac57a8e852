// kiv thumbnail: the stored thumbnails of images.

#include "catalogue/drive_maps.h"
#include "cli/common.h"
#include "util/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::cli {
namespace {

// Writes bytes to path ("-": standard output), checking every write and the close. A partial
// regular file is removed.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    bool toStdout = path == "-";
    // An existing file is emptied here, before the first byte is written, so a later failure
    // cannot bring its old content back.
    int fd = toStdout ? 1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw Error(fmt::format("Cannot create file {}: {}", path, std::strerror(errno)));
    }
    // Takes the error number as an argument because fstat, close and unlink may overwrite errno.
    // It always throws, so the write loop cannot go on after it.
    auto fail = [&](int err) {
        struct stat st;
        // Asked while the descriptor is still open. Devices and pipes, such as /dev/null, must not
        // be unlinked.
        bool regular = !toStdout && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (!toStdout) {
            ::close(fd);
        }
        if (regular) {
            ::unlink(path.c_str());
        }
        throw Error(fmt::format("Cannot write file {}: {}", path, std::strerror(err)));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked. Of 10000 bytes, if 4096 are taken, done is 4096
        // and the next call offers the remaining 5904.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal arrived before anything was written; the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    if (!toStdout) {
        struct stat st;
        // Forces the data to storage so that late write errors show up here. It is limited to
        // regular files because fsync fails on pipes and many devices.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) != 0) {
            fail(errno);
        }
        if (::close(fd) != 0) {
            // Saved before unlink can change it. The fail helper is not used here, as it would
            // close the descriptor a second time.
            int err = errno;
            ::unlink(path.c_str());
            throw Error(fmt::format("Cannot write file {}: {}", path, std::strerror(err)));
        }
    }
}

void setup(CLI::App& app, GlobalOptions& options)
{
    auto key = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto* grp = app.add_subcommand("thumbnail", "Stored thumbnails of images");
    grp->require_subcommand(1);
    auto* get = grp->add_subcommand("get", "Write the stored thumbnail of an image to a file");
    get->add_option("KEYPATH", *key, "DRIVEMAP/PARENT.../FOLDER/FILE")->required();
    get->add_option("-o,--output", *out, "File to write (\"-\": standard output)")->required();
    get->callback([&options, key, out] {
        auto cat = openCatalogue(options, Access::User);
        catalogue::DocumentKey k = parseDocumentKey(*key);
        // Looked up before the output is opened, so a missing thumbnail leaves an existing output
        // file as it was.
        auto thumb = cat->findThumbnail(k);
        if (!thumb) {
            throw Error(fmt::format("No thumbnail is stored for {}", showKey(catalogue::keyPath(k))));
        }
        writeFile(*out, thumb->blob);
    });
}

const Registrar reg("thumbnail", setup);

} // namespace
} // namespace kiv::cli
