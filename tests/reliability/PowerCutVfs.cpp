#include "PowerCutVfs.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::testing {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSector = 512;

// What a path holds on the disk after a cut, and what its current file has synced.
struct PathState {
    bool durableExists = false;
    std::string durableContent;
    bool linkPending = false;    // created or deleted since the directory was last synced
    std::string syncedOfCurrent; // the current file's bytes as of its last sync
};

struct UnsyncedWrite {
    std::string path;
    std::int64_t offset = 0;
    std::string bytes;
};

struct State {
    std::mutex mutex;
    sqlite3_vfs* real = nullptr;
    bool armed = false;
    fs::path directory;
    std::optional<int> cutBefore;
    PowerCutVfs::Cut mode = PowerCutVfs::Cut::Drop;
    int events = 0;
    bool dead = false;
    std::map<std::string, PathState> paths;
    std::vector<UnsyncedWrite> unsynced;                     // in write order
    std::map<std::string, std::optional<std::string>> image; // after the cut: bytes or absent
};

State& state() {
    static State s;
    return s;
}

struct alignas(8) CutFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool tracked;
    bool dirSyncPending;
    char path[512];
};

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool inDirectory(const State& s, const char* name) {
    return s.armed && name != nullptr &&
           fs::path(name).parent_path().lexically_normal() == s.directory;
}

void dropUnsynced(State& s, const std::string& path) {
    std::erase_if(s.unsynced, [&](const UnsyncedWrite& w) { return w.path == path; });
}

// The directory's entries reach the disk: every pending create and delete.
void syncDirectory(State& s) {
    for (auto& [path, p] : s.paths) {
        if (!p.linkPending)
            continue;
        std::error_code ec;
        p.durableExists = fs::exists(path, ec);
        p.durableContent = p.durableExists ? p.syncedOfCurrent : std::string();
        p.linkPending = false;
    }
}

void cutNow(State& s) {
    s.dead = true;
    s.image.clear();
    for (const auto& [path, p] : s.paths)
        s.image[path] = p.durableExists ? std::optional(p.durableContent) : std::nullopt;
    if (s.mode != PowerCutVfs::Cut::Tear)
        return;
    for (auto w = s.unsynced.rbegin(); w != s.unsynced.rend(); ++w) {
        const PathState& p = s.paths[w->path];
        if (p.linkPending || !p.durableExists)
            continue; // its name is not on the disk: the bytes are lost with it
        const auto size = static_cast<std::int64_t>(w->bytes.size());
        const std::int64_t end = w->offset + size;
        const std::int64_t lastSector = std::max(w->offset, ((end - 1) / kSector) * kSector);
        const auto kept = static_cast<std::size_t>(lastSector - w->offset + (end - lastSector) / 2);
        std::string& content = *s.image[w->path];
        const auto offset = static_cast<std::size_t>(w->offset);
        if (content.size() < offset + kept)
            content.resize(offset + kept, '\0');
        std::memcpy(content.data() + offset, w->bytes.data(), kept);
        return;
    }
}

// Counts a durable event; true when the power goes off just before it.
bool durableEvent(State& s) {
    ++s.events;
    if (s.cutBefore && s.events == *s.cutBefore) {
        cutNow(s);
        return true;
    }
    return false;
}

CutFile* cut(sqlite3_file* file) {
    return reinterpret_cast<CutFile*>(file);
}

int xClose(sqlite3_file* file) {
    CutFile* f = cut(file);
    return f->real->pMethods->xClose(f->real);
}

int xRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    CutFile* f = cut(file);
    return f->real->pMethods->xRead(f->real, buffer, amount, offset);
}

int xWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    CutFile* f = cut(file);
    if (f->tracked) {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.dead)
            return SQLITE_IOERR_WRITE;
        const int rc = f->real->pMethods->xWrite(f->real, buffer, amount, offset);
        if (rc == SQLITE_OK)
            s.unsynced.push_back(
                {f->path, offset,
                 std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(amount))});
        return rc;
    }
    return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
    CutFile* f = cut(file);
    if (f->tracked) {
        std::lock_guard lock(state().mutex);
        if (state().dead)
            return SQLITE_IOERR_TRUNCATE;
    }
    return f->real->pMethods->xTruncate(f->real, size);
}

int xSync(sqlite3_file* file, int flags) {
    // The model decides what is durable; a real fsync would only make each cut slow.
    (void)flags;
    CutFile* f = cut(file);
    if (!f->tracked)
        return SQLITE_OK;
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.dead || durableEvent(s))
        return SQLITE_IOERR_FSYNC;
    const int rc = SQLITE_OK;
    PathState& p = s.paths[f->path];
    p.syncedOfCurrent = readWhole(f->path);
    if (!p.linkPending)
        p.durableContent = p.syncedOfCurrent;
    dropUnsynced(s, f->path);
    if (f->dirSyncPending) {
        f->dirSyncPending = false;
        syncDirectory(s);
    }
    return rc;
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
    CutFile* f = cut(file);
    return f->real->pMethods->xFileSize(f->real, size);
}
int xLock(sqlite3_file* file, int level) {
    CutFile* f = cut(file);
    return f->real->pMethods->xLock(f->real, level);
}
int xUnlock(sqlite3_file* file, int level) {
    CutFile* f = cut(file);
    return f->real->pMethods->xUnlock(f->real, level);
}
int xCheckReservedLock(sqlite3_file* file, int* out) {
    CutFile* f = cut(file);
    return f->real->pMethods->xCheckReservedLock(f->real, out);
}
int xFileControl(sqlite3_file* file, int op, void* arg) {
    CutFile* f = cut(file);
    return f->real->pMethods->xFileControl(f->real, op, arg);
}
int xSectorSize(sqlite3_file* file) {
    CutFile* f = cut(file);
    return f->real->pMethods->xSectorSize(f->real);
}
int xDeviceCharacteristics(sqlite3_file* file) {
    CutFile* f = cut(file);
    return f->real->pMethods->xDeviceCharacteristics(f->real);
}

const sqlite3_io_methods kMethods = {
    1,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    State& s = state();
    CutFile* f = cut(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->dirSyncPending = false;
    f->path[0] = 0;
    std::lock_guard lock(s.mutex);
    f->tracked = inDirectory(s, name) && std::strlen(name) < sizeof f->path;
    std::error_code ec;
    const bool existed = f->tracked && fs::exists(name, ec);
    if (f->tracked && s.dead && !existed)
        return SQLITE_CANTOPEN; // nothing new reaches a disk without power
    const int rc = s.real->xOpen(s.real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    f->base.pMethods = &kMethods;
    if (!f->tracked)
        return rc;
    std::strcpy(f->path, name);
    // The default VFS syncs the directory at the first sync of a journal it opened to create.
    constexpr int journals = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL;
    f->dirSyncPending = (flags & SQLITE_OPEN_CREATE) != 0 && (flags & journals) != 0;
    if (!existed) {
        PathState& p = s.paths[f->path];
        p.linkPending = true;
        p.syncedOfCurrent.clear();
        dropUnsynced(s, f->path);
    }
    return rc;
}

int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!inDirectory(s, name))
        return s.real->xDelete(s.real, name, 0);
    if (s.dead || (syncDir != 0 && durableEvent(s)))
        return SQLITE_IOERR_DELETE;
    const int rc = s.real->xDelete(s.real, name, 0);
    if (rc == SQLITE_OK) {
        PathState& p = s.paths[name];
        p.linkPending = true;
        p.syncedOfCurrent.clear();
        dropUnsynced(s, name);
        if (syncDir != 0)
            syncDirectory(s);
    }
    return rc;
}

int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return state().real->xAccess(state().real, name, flags, out);
}
int vFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return state().real->xFullPathname(state().real, name, size, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name) {
    return state().real->xDlOpen(state().real, name);
}
void vDlError(sqlite3_vfs*, int size, char* out) {
    state().real->xDlError(state().real, size, out);
}
void (*vDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return state().real->xDlSym(state().real, handle, symbol);
}
void vDlClose(sqlite3_vfs*, void* handle) {
    state().real->xDlClose(state().real, handle);
}
int vRandomness(sqlite3_vfs*, int size, char* out) {
    return state().real->xRandomness(state().real, size, out);
}
int vSleep(sqlite3_vfs*, int micro) {
    return state().real->xSleep(state().real, micro);
}
int vCurrentTime(sqlite3_vfs*, double* out) {
    return state().real->xCurrentTime(state().real, out);
}
int vGetLastError(sqlite3_vfs*, int size, char* out) {
    return state().real->xGetLastError(state().real, size, out);
}
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return state().real->xCurrentTimeInt64(state().real, out);
}

sqlite3_vfs& vfs() {
    static sqlite3_vfs v{};
    return v;
}

} // namespace

PowerCutVfs::PowerCutVfs() {
    State& s = state();
    s.real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs& v = vfs();
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(sizeof(CutFile)) + s.real->szOsFile;
    v.mxPathname = s.real->mxPathname;
    v.zName = "powercut";
    v.xOpen = vOpen;
    v.xDelete = vDelete;
    v.xAccess = vAccess;
    v.xFullPathname = vFullPathname;
    v.xDlOpen = vDlOpen;
    v.xDlError = vDlError;
    v.xDlSym = vDlSym;
    v.xDlClose = vDlClose;
    v.xRandomness = vRandomness;
    v.xSleep = vSleep;
    v.xCurrentTime = vCurrentTime;
    v.xGetLastError = vGetLastError;
    v.xCurrentTimeInt64 = vCurrentTimeInt64;
    sqlite3_vfs_register(&v, 1);
}

PowerCutVfs::~PowerCutVfs() {
    sqlite3_vfs_unregister(&vfs());
}

void PowerCutVfs::arm(const fs::path& directory, std::optional<int> cutBefore, Cut mode) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.armed = true;
    s.directory = directory.lexically_normal();
    s.cutBefore = cutBefore;
    s.mode = mode;
    s.events = 0;
    s.dead = false;
    s.paths.clear();
    s.unsynced.clear();
    s.image.clear();
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = entry.path().string();
        PathState& p = s.paths[path];
        p.durableExists = true;
        p.durableContent = readWhole(path);
        p.syncedOfCurrent = p.durableContent;
    }
}

int PowerCutVfs::events() const {
    std::lock_guard lock(state().mutex);
    return state().events;
}

bool PowerCutVfs::poweredOff() const {
    std::lock_guard lock(state().mutex);
    return state().dead;
}

void PowerCutVfs::applyCut() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.dead) {
        for (const auto& [path, content] : s.image) {
            std::error_code ec;
            if (!content) {
                fs::remove(path, ec);
                continue;
            }
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(content->data(), static_cast<std::streamsize>(content->size()));
        }
    }
    s.armed = false;
    s.dead = false;
    s.paths.clear();
    s.unsynced.clear();
    s.image.clear();
}

} // namespace quorvel::testing
