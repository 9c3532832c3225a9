#include "process/win32/Win32ProcessAccess.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
#include <psapi.h>
// clang-format on

#include <algorithm>

namespace overseer {

namespace {

HANDLE toHandle(ProcessHandle process) { return reinterpret_cast<HANDLE>(process); }

// The system's list of processes as it stands at one moment (a Toolhelp
// snapshot), closed on destruction. The modules of a process are not taken
// this way: they come through the handle opened on it.
class ProcessList {
public:
    ProcessList() : handle_(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}
    ~ProcessList() {
        if (valid()) ::CloseHandle(handle_);
    }
    ProcessList(const ProcessList&) = delete;
    ProcessList& operator=(const ProcessList&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

ProcessAccess& systemProcessAccess() {
    static Win32ProcessAccess access;
    return access;
}

Win32ProcessAccess::~Win32ProcessAccess() {
    for (const auto& [handle, id] : open_) ::CloseHandle(toHandle(handle));
}

std::optional<std::vector<ProcessEntry>> Win32ProcessAccess::processes() {
    const ProcessList system;
    if (!system.valid()) return std::nullopt;
    std::vector<ProcessEntry> list;
    std::map<int, Listed> listed;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(system.get(), &entry); more; more = ::Process32Next(system.get(), &entry)) {
        const int id = static_cast<int>(entry.th32ProcessID);
        Listed now{entry.th32ParentProcessID, entry.szExeFile, 0};
        const auto before = listed_.find(id);
        if (before != listed_.end() && before->second.parent == now.parent && before->second.name == now.name) {
            now.startTime = before->second.startTime;
        } else if (HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)) {
            FILETIME created{}, exited{}, kernel{}, user{};
            if (::GetProcessTimes(process, &created, &exited, &kernel, &user)) {
                now.startTime = std::uint64_t{created.dwHighDateTime} << 32 | created.dwLowDateTime;
            }
            ::CloseHandle(process);
        }
        list.push_back({id, now.name, now.startTime});
        listed[id] = std::move(now);
    }
    listed_ = std::move(listed);
    return list;
}

ProcessHandle Win32ProcessAccess::open(int processId) {
    if (processId <= 0) return kNoProcess;
    HANDLE handle = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(processId));
    if (handle == nullptr) return kNoProcess;
    const auto process = reinterpret_cast<ProcessHandle>(handle);
    open_[process] = processId;
    return process;
}

int Win32ProcessAccess::processId(ProcessHandle process) {
    const auto it = open_.find(process);
    return it == open_.end() ? 0 : it->second;
}

std::optional<std::vector<std::string>> Win32ProcessAccess::modules(ProcessHandle process) {
    if (open_.find(process) == open_.end()) return std::nullopt;
    // Through the handle that was opened, so the list can only be that
    // process's, and with every module, 32-bit ones too (a 32-bit emulator runs
    // beside this 64-bit program). The list may grow while it is taken: asked
    // again with the size the system said.
    const HANDLE handle = toHandle(process);
    std::vector<HMODULE> list(256);
    for (int attempt = 0;; ++attempt) {
        DWORD needed = 0;
        const DWORD room = static_cast<DWORD>(list.size() * sizeof(HMODULE));
        if (!::EnumProcessModulesEx(handle, list.data(), room, &needed, LIST_MODULES_ALL)) return std::nullopt;
        if (needed <= room) {
            list.resize(needed / sizeof(HMODULE));
            break;
        }
        if (attempt == 8) return std::nullopt;
        list.resize(needed / sizeof(HMODULE) + 16);
    }
    std::vector<std::string> names;
    for (const HMODULE module : list) {
        char name[MAX_PATH];
        const DWORD length = ::GetModuleBaseNameA(handle, module, name, MAX_PATH);
        if (length == 0) continue;  // unloaded meanwhile
        std::string base(name, length);
        if (std::find(names.begin(), names.end(), base) == names.end()) names.push_back(std::move(base));
    }
    return names;
}

std::uint64_t Win32ProcessAccess::highestAddress() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress);
}

std::optional<MemoryRegion> Win32ProcessAccess::region(ProcessHandle process, std::uint64_t address) {
    if (open_.count(process) == 0) return std::nullopt;
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQueryEx(
            toHandle(process), reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)), &info, sizeof info) ==
        0) {
        return std::nullopt;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
    if (info.RegionSize == 0 || base + info.RegionSize <= address) return std::nullopt;
    MemoryRegion region;
    region.base = base;
    region.size = info.RegionSize;
    // Committed pages whose protection lets them be read.
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    region.readable = info.State == MEM_COMMIT && (info.Protect & kReadable) != 0 &&
                      (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
    // A program's heaps and its own allocations, and the writable data of its
    // images (a program's own static arrays: Hatari up to 2.3 keeps the Atari
    // RAM in one); the code and constants of images, and file views, are not.
    region.privateMemory =
        info.Type == MEM_PRIVATE || (info.Type == MEM_IMAGE && (info.Protect & (PAGE_READWRITE | PAGE_WRITECOPY)) != 0);
    return region;
}

std::size_t Win32ProcessAccess::read(ProcessHandle process, std::uint64_t address, void* buffer, std::size_t length) {
    if (open_.count(process) == 0 || length == 0) return 0;
    SIZE_T copied = 0;
    // A copy cut short fails with ERROR_PARTIAL_COPY and still says how much it
    // copied.
    ::ReadProcessMemory(
        toHandle(process), reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)), buffer, length, &copied);
    return std::min<std::size_t>(copied, length);
}

void Win32ProcessAccess::close(ProcessHandle process) {
    const auto it = open_.find(process);
    if (it == open_.end()) return;
    ::CloseHandle(toHandle(process));
    open_.erase(it);
}

}  // namespace overseer
