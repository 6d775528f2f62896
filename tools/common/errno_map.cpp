#include "tools/common/errno_map.h"

#include <cerrno>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "tools/common/semihost_io.h"

namespace tools {

namespace {

struct ErrnoPair {
    int host;
    int fileIo;
};

// Every error a file, folder or console call can give on the hosts the
// tools run on. Where a host gives two names one value (EWOULDBLOCK and
// EAGAIN, ENOTSUP and EOPNOTSUPP), the first row holding it answers.
constexpr ErrnoPair kErrnos[] = {
    {EPERM, fio::kEperm},
    {ENOENT, fio::kEnoent},
    {EINTR, fio::kEintr},
    {EIO, fio::kEio},
    {ENXIO, fio::kEnxio},
    {EBADF, fio::kEbadf},
    {EAGAIN, fio::kEagain},
    {EWOULDBLOCK, fio::kEagain},
    {ENOMEM, fio::kEnomem},
    {EACCES, fio::kEacces},
    {EFAULT, fio::kEfault},
    {EBUSY, fio::kEbusy},
    {EEXIST, fio::kEexist},
    {EXDEV, fio::kExdev},
    {ENODEV, fio::kEnodev},
    {ENOTDIR, fio::kEnotdir},
    {EISDIR, fio::kEisdir},
    {EINVAL, fio::kEinval},
    {ENFILE, fio::kEnfile},
    {EMFILE, fio::kEmfile},
    {ENOTTY, fio::kEnotty},
    {ETXTBSY, fio::kEtxtbsy},
    {EFBIG, fio::kEfbig},
    {ENOSPC, fio::kEnospc},
    {ESPIPE, fio::kEspipe},
    {EROFS, fio::kErofs},
    {EMLINK, fio::kEmlink},
    {EPIPE, fio::kEpipe},
    {ERANGE, fio::kErange},
    {EDEADLK, fio::kEdeadlk},
    {ENOLCK, fio::kEnolck},
    {ENOSYS, fio::kEnosys},
    {ENOTEMPTY, fio::kEnotempty},
    {ENAMETOOLONG, fio::kEnametoolong},
    {ELOOP, fio::kEloop},
    {EOPNOTSUPP, fio::kEopnotsupp},
    {ENOTSUP, fio::kEopnotsupp},
    {ETIMEDOUT, fio::kEtimedout},
#ifdef EDQUOT
    {EDQUOT, fio::kEdquot},
#endif
#ifdef ESTALE
    {ESTALE, fio::kEstale},
#endif
    {EILSEQ, fio::kEilseq},
    {EOVERFLOW, fio::kEoverflow},
    {ECANCELED, fio::kEcanceled},
};

#if defined(_WIN32)
// The system's codes for what a file call can meet.
constexpr struct {
    unsigned long code;
    int fileIo;
} kWin32Errors[] = {
    {ERROR_FILE_NOT_FOUND, fio::kEnoent},
    {ERROR_PATH_NOT_FOUND, fio::kEnoent},
    {ERROR_INVALID_DRIVE, fio::kEnoent},
    {ERROR_BAD_NETPATH, fio::kEnoent},
    {ERROR_ACCESS_DENIED, fio::kEacces},
    {ERROR_SHARING_VIOLATION, fio::kEacces},
    {ERROR_LOCK_VIOLATION, fio::kEacces},
    {ERROR_WRITE_PROTECT, fio::kErofs},
    {ERROR_FILE_EXISTS, fio::kEexist},
    {ERROR_ALREADY_EXISTS, fio::kEexist},
    {ERROR_DIR_NOT_EMPTY, fio::kEnotempty},
    {ERROR_DIRECTORY, fio::kEnotdir},
    {ERROR_INVALID_NAME, fio::kEinval},
    {ERROR_INVALID_PARAMETER, fio::kEinval},
    {ERROR_FILENAME_EXCED_RANGE, fio::kEnametoolong},
    {ERROR_TOO_MANY_OPEN_FILES, fio::kEmfile},
    {ERROR_DISK_FULL, fio::kEnospc},
    {ERROR_HANDLE_DISK_FULL, fio::kEnospc},
    {ERROR_NOT_ENOUGH_MEMORY, fio::kEnomem},
    {ERROR_OUTOFMEMORY, fio::kEnomem},
    {ERROR_NOT_SAME_DEVICE, fio::kExdev},
    {ERROR_BUSY, fio::kEbusy},
    {ERROR_NEGATIVE_SEEK, fio::kEinval},
    {ERROR_BROKEN_PIPE, fio::kEpipe},
    {ERROR_CANT_RESOLVE_FILENAME, fio::kEloop},
};
#endif

}  // namespace

int FileIoError(int hostErrno) {
    for (const ErrnoPair& e : kErrnos)
        if (e.host == hostErrno) return e.fileIo;
    return fio::kEio;
}

#if defined(_WIN32)
int FileIoErrorFromWin32(unsigned long code) {
    for (const auto& e : kWin32Errors)
        if (e.code == code) return e.fileIo;
    return fio::kEio;
}
#endif

}  // namespace tools
