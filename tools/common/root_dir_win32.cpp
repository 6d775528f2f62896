// The folder's names checked by the final path of the open handle (see
// root_dir.h).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>

#include "tools/common/errno_map.h"
#include "tools/common/root_dir.h"
#include "tools/common/semihost_io.h"

namespace tools {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr const char* kStreamModes[kOpenModes] = {"rb",  "rb",  "r+b", "r+b", "wb",  "wb",
                                                  "w+b", "w+b", "ab",  "ab",  "a+b", "a+b"};

std::wstring FinalPath(HANDLE h) {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return L"";
        if (n < buf.size()) return std::wstring(buf.data(), n);
        buf.resize(n + 1);
    }
}

bool SameText(const std::wstring& a, std::size_t length, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(length), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// path is root itself, or lies below it.
bool Within(const std::wstring& root, const std::wstring& path, bool* isRoot) {
    *isRoot = false;
    if (root.empty() || path.size() < root.size() || !SameText(path, root.size(), root)) return false;
    if (path.size() == root.size()) return *isRoot = true;
    return root.back() == L'\\' || path[root.size()] == L'\\';
}

bool IsFolder(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The system says "path not found" also where a part of the name is a
// file; the program's C library calls that ENOTDIR.
int PathError(const std::filesystem::path& path, DWORD code) {
    if (code == ERROR_PATH_NOT_FOUND) {
        for (std::filesystem::path p = path.parent_path(); p.has_relative_path() && p != p.parent_path();
             p = p.parent_path()) {
            const DWORD attributes = GetFileAttributesW(p.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) continue;
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? fio::kEnoent : fio::kEnotdir;
        }
    }
    return FileIoErrorFromWin32(code);
}

void DeleteByHandle(HANDLE h) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
}

// The name's own entry (a link itself, not what it names), for removing
// or renaming it; INVALID_HANDLE_VALUE and *error when it cannot be opened
// or lies outside.
HANDLE OpenEntry(const std::filesystem::path& path, const std::wstring& root, int* error) {
    HANDLE h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = PathError(path, GetLastError());
        return h;
    }
    bool isRoot = false;
    if (!Within(root, FinalPath(h), &isRoot) || isRoot) {
        *error = isRoot ? fio::kEinval : fio::kEacces;  // the folder itself, as rmdir(".") answers
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

}  // namespace

RootDir::RootDir(const std::filesystem::path& root, Resolution) : root_(root) {
    HANDLE h = CreateFileW(root.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    final_ = FinalPath(h);
    CloseHandle(h);
}

RootDir::~RootDir() = default;

bool RootDir::ok() const { return !final_.empty(); }

RootDir::Opened RootDir::Open(const std::string& name, std::uint32_t mode) {
    Opened r;
    if (mode >= kOpenModes) {
        r.error = fio::kEinval;
        return r;
    }
    const std::filesystem::path path = root_ / std::filesystem::path(name);
    const std::uint32_t kind = OpenModeKind(mode);
    const bool update = OpenModeUpdate(mode);
    DWORD access = kind == 0 ? GENERIC_READ : GENERIC_WRITE;
    if (update) access |= GENERIC_READ | GENERIC_WRITE;
    // No truncation before the check: a name that turns out to lead outside
    // must find its file as it was.
    const DWORD disposition = kind == 0 ? OPEN_EXISTING : OPEN_ALWAYS;
    if (kind != 0) access |= DELETE;  // to take back a file created outside
    HANDLE h = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD opened = GetLastError();
    if (h == INVALID_HANDLE_VALUE) {
        r.error = IsFolder(path) ? fio::kEisdir : PathError(path, opened);
        return r;
    }
    bool isRoot = false;
    if (!Within(final_, FinalPath(h), &isRoot) || isRoot) {
        if (kind != 0 && opened != ERROR_ALREADY_EXISTS) DeleteByHandle(h);
        CloseHandle(h);
        r.outside = true;
        r.error = fio::kEacces;
        return r;
    }
    if (kind == 1 && !SetEndOfFile(h)) {  // "w": the file starts empty
        r.error = FileIoErrorFromWin32(GetLastError());
        CloseHandle(h);
        return r;
    }
    int flags = _O_BINARY;
    if (kind == 0 && !update) flags |= _O_RDONLY;
    if (kind == 2) flags |= _O_APPEND;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        r.error = fio::kEmfile;
        CloseHandle(h);
        return r;
    }
    r.file = _fdopen(fd, kStreamModes[mode]);
    if (r.file == nullptr) {
        r.error = fio::kEmfile;
        _close(fd);
    }
    return r;
}

int RootDir::Remove(const std::string& name) {
    int error = 0;
    HANDLE h = OpenEntry(root_ / std::filesystem::path(name), final_, &error);
    if (h == INVALID_HANDLE_VALUE) return error;
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    error = SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)
                ? 0
                : FileIoErrorFromWin32(GetLastError());
    CloseHandle(h);
    return error;
}

int RootDir::Rename(const std::string& from, const std::string& to) {
    int error = 0;
    HANDLE h = OpenEntry(root_ / std::filesystem::path(from), final_, &error);
    if (h == INVALID_HANDLE_VALUE) return error;
    // The new name's folder by its own final path, which must be the
    // folder or below it.
    const std::filesystem::path target = root_ / std::filesystem::path(to);
    HANDLE parent = CreateFileW(target.parent_path().c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::wstring folder = parent != INVALID_HANDLE_VALUE ? FinalPath(parent) : L"";
    if (parent != INVALID_HANDLE_VALUE) CloseHandle(parent);
    bool isRoot = false;
    if (folder.empty() || !Within(final_, folder, &isRoot)) {
        CloseHandle(h);
        return folder.empty() ? PathError(target, ERROR_PATH_NOT_FOUND) : fio::kEacces;
    }
    const std::wstring destination = folder + L"\\" + target.filename().wstring();
    std::vector<std::uint8_t> info(sizeof(FILE_RENAME_INFO) + destination.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(destination.size() * sizeof(wchar_t));
    std::copy(destination.begin(), destination.end(), rename->FileName);
    if (SetFileInformationByHandle(h, FileRenameInfo, rename, static_cast<DWORD>(info.size()))) {
        error = 0;
    } else {
        const DWORD code = GetLastError();
        // A file over a folder: refused as POSIX rename refuses it.
        error = code == ERROR_ACCESS_DENIED && IsFolder(target) && !IsFolder(root_ / std::filesystem::path(from))
                    ? fio::kEisdir
                    : FileIoErrorFromWin32(code);
    }
    CloseHandle(h);
    return error;
}

}  // namespace tools
