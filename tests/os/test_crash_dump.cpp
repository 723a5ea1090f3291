/*
 * Crashes forked children on purpose and checks what the crash handler leaves behind: the dump's
 * name, mode and contents, and the way the child dies. Each crash test makes a fresh folder, runs
 * a body in a child working there, then reads the wait status and the files from the parent, which
 * never crashes itself. A child sets its time zone, clock or earlier signal handler before it
 * installs the crash handler, since the install has to find them in place. Dumps are parsed by a
 * small reader that follows offsets from the header to the stream directory and on to each stream.
 * Exit codes in the nineties mark the step at which a child went wrong.
 */
#include "os/CrashDump.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stream types as they stand in the dump's directory. Those up to 0xFFFF are reserved by the
// minidump format; the client stream lies above that range.
constexpr uint32_t kExceptionStream = 6;
constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kMemoryListStream = 5;
constexpr uint32_t kSystemInfoStream = 7;
constexpr uint32_t kMiscInfoStream = 15;
constexpr uint32_t kClientStream = 0x10001;

// A fresh folder for the children of one test to crash in.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "crash_dump_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, and
        // the finished name is copied to path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        path = pattern;
    }
    ~TempFolder() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename());
        // Directory iteration has no fixed order; sorting lets tests compare whole lists and index
        // into them.
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct ChildResult {
    pid_t pid = -1;
    // The raw status from waitpid, to be read with the WIF macros: a death by signal and an exit
    // code are told apart there.
    int status = 0;
};

// Runs `body` in a forked child whose current folder is `folder`. The crash
// signals start at their defaults there, so a sanitizer's own handlers do not
// stand in for "the handler that was there before", and it dumps no core.
ChildResult runChild(const fs::path& folder, const std::function<void()>& body) {
    ChildResult r;
    r.pid = fork();
    if (r.pid == 0) {
        // Signal dispositions are inherited across fork, so the defaults have to be restored in
        // the child, before the body installs anything.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, SIG_DFL);
        struct rlimit noCore = {0, 0};  // a core file would be one more file in the folder
        setrlimit(RLIMIT_CORE, &noCore);
        if (chdir(folder.c_str()) != 0) _exit(97);
        body();
        // Reached when the body returns, which means the expected crash did not happen. _exit
        // skips the exit handlers and stdio buffers copied from the parent, so test output is not
        // printed twice.
        _exit(98);
    }
    EXPECT_GT(r.pid, 0);
    // Waits for the child to end, so its files are complete when the caller looks at the folder.
    EXPECT_EQ(waitpid(r.pid, &r.status, 0), r.pid);
    return r;
}

// A child that installs the handler after `setup` and writes through null.
ChildResult crashInChild(const fs::path& folder, const std::function<void()>& setup = [] {}) {
    return runChild(folder, [&] {
        // The setup runs before the install, so a handler it sets becomes the previous one and its
        // time zone is already in the environment.
        setup();
        if (!os::installCrashHandler()) _exit(96);
        os::crashForTest();
        _exit(95);
    });
}

// False for a child that exits by itself, even if a signal handler made it do so.
bool diedOf(const ChildResult& r, int sig) { return WIFSIGNALED(r.status) && WTERMSIG(r.status) == sig; }

std::string describe(const ChildResult& r) {
    if (WIFSIGNALED(r.status)) return "signal " + std::to_string(WTERMSIG(r.status));
    if (WIFEXITED(r.status)) return "exit " + std::to_string(WEXITSTATUS(r.status));
    return "status " + std::to_string(r.status);
}

// Minimal minidump reader, bounds-checked: a read past the end fails the test.
struct Dump {
    std::vector<uint8_t> bytes;

    struct Stream {
        uint32_t type, size, rva;
    };

    explicit Dump(const fs::path& file) {
        // A file that cannot be opened leaves no bytes, and the first read then fails the test.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    template <class T>
    T at(uint64_t offset) const {
        // A read past the end records a failure but does not stop the test; the caller goes on
        // with zero. The copy also permits offsets that are not aligned for T.
        T value{};
        if (offset + sizeof(T) <= bytes.size())
            memcpy(&value, bytes.data() + offset, sizeof(T));
        else
            ADD_FAILURE() << "read of " << sizeof(T) << " bytes at " << offset << " past the end ("
                          << bytes.size() << ")";
        return value;
    }
    uint16_t u16(uint64_t o) const { return at<uint16_t>(o); }
    uint32_t u32(uint64_t o) const { return at<uint32_t>(o); }
    uint64_t u64(uint64_t o) const { return at<uint64_t>(o); }

    std::vector<Stream> streams() const {
        std::vector<Stream> out;
        // The header holds the stream count at offset 8 and the directory's position at 12.
        // Entries are 12 bytes of type, size and position, so the third starts at dir + 24.
        const uint32_t count = u32(8), dir = u32(12);
        // The cap keeps a damaged count from running on. A count above 64 still shows, as the
        // caller compares the list's size with the header.
        for (uint32_t i = 0; i < count && i < 64; ++i)
            out.push_back({u32(dir + 12 * i), u32(dir + 12 * i + 4), u32(dir + 12 * i + 8)});
        return out;
    }
    std::optional<Stream> find(uint32_t type) const {
        for (const Stream& s : streams())
            if (s.type == type) return s;
        return std::nullopt;
    }
    // A MINIDUMP_STRING holding ASCII.
    std::string string(uint32_t rva) const {
        std::string s;
        // The length is in bytes and leaves out the terminator; the UTF-16 units start 4 bytes in.
        // For "/a" it is 4, and units are read at rva + 4 and rva + 6.
        const uint32_t bytesLen = u32(rva);
        for (uint32_t i = 0; i + 1 < bytesLen && i < 8192; i += 2)
            s += static_cast<char>(u16(rva + 4 + i));
        return s;
    }
};

// Whether `name` is "test_os-YYYYMMDD-HHMMSS-<digit>.dmp"; the stamp goes to
// *stamp. (Hand-matched: <regex> trips -Wmaybe-uninitialized under ASan.)
bool isDumpName(const std::string& name, char digit, std::string* stamp = nullptr) {
    const std::string head = "test_os-", tail = std::string("-") + digit + ".dmp";
    const size_t stampLen = 15;  // YYYYMMDD-HHMMSS
    // The length is compared first, so the later compare and substr stay inside the name.
    // "test_os-20231115-034320-0.dmp" has 8 + 15 + 6 = 29 characters.
    if (name.size() != head.size() + stampLen + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(head.size() + stampLen, tail.size(), tail) != 0)
        return false;
    const std::string s = name.substr(head.size(), stampLen);
    // Index 8 of the stamp is the dash between date and time; the other 14 places must be digits.
    for (size_t i = 0; i < stampLen; ++i)
        if (i == 8 ? s[i] != '-' : !isdigit(static_cast<unsigned char>(s[i]))) return false;
    if (stamp) *stamp = s;
    return true;
}

// The GNU build id of this executable, from its loaded notes.
std::vector<uint8_t> ownBuildId() {
    std::vector<uint8_t> id;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE) continue;
                // Segment addresses in the program header are relative to the load address, which
                // differs between runs of a position-independent binary.
                const auto* p = reinterpret_cast<const uint8_t*>(info->dlpi_addr + ph.p_vaddr);
                for (size_t at = 0; at + sizeof(ElfW(Nhdr)) <= ph.p_memsz;) {
                    ElfW(Nhdr) nh;
                    memcpy(&nh, p + at, sizeof(nh));
                    // Name and descriptor are each padded to 4 bytes. A note named "GNU" with its
                    // terminator and a 20-byte id has its descriptor at 12 + 4 = 16, and the next
                    // note begins at 36.
                    const size_t desc = at + sizeof(nh) + ((nh.n_namesz + 3) & ~3u);
                    if (nh.n_type == NT_GNU_BUILD_ID)
                        static_cast<std::vector<uint8_t>*>(out)->assign(p + desc,
                                                                        p + desc + nh.n_descsz);
                    at = desc + ((nh.n_descsz + 3) & ~3u);
                }
            }
            // A nonzero return ends the walk, so the notes of shared libraries never replace this
            // id.
            return 1;  // the executable comes first
        },
        &id);
    return id;
}

std::string localStamp(std::time_t t) {
    struct tm parts;
    // Uses the zone of the calling process, so it matches a child's stamp only if that child kept
    // the inherited zone.
    localtime_r(&t, &parts);
    char buf[32];
    strftime(buf, sizeof(buf), "%Y%m%d-%H%M%S", &parts);
    return buf;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
    int status = pclose(pipe);
    // The exit code is appended to the output so that callers can search for both in one string;
    // -1 stands for a command that did not exit normally. If popen fails, the result is empty and
    // has no such mark.
    out += "\n[exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "]";
    return out;
}

TEST(CrashDumpName, PrefixIsTheFileNameWithoutItsExtension) {
    // Only the last dot of the file name counts: dots in folders are ignored, and "client.v2.bin"
    // keeps its first one. A leading dot starts the name, not an extension, so ".hidden" stays
    // whole. A path ending in a slash gives an empty prefix.
    struct Case {
        const char* path;
        const char* prefix;
    } cases[] = {
        {"/home/u/.local/bin/dorv", "dorv"},
        {"/opt/game/play.exe", "play"},
        {"play.exe", "play"},
        {"dorv", "dorv"},
        {"/srv/v1.2/bin/client", "client"},
        {"/srv/v1.2/bin/client.v2.bin", "client.v2"},
        {"/home/u/.hidden", ".hidden"},
        {"/home/u/play.", "play"},
        {"/usr/bin/", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(os::dumpNamePrefix(c.path, out, sizeof(out)), strlen(c.prefix)) << c.path;
        EXPECT_STREQ(out, c.prefix) << c.path;
    }

    char small[4];
    // The result is the full length, 6 for "client", even though only three characters and the
    // terminator fit. A null buffer of size 0 can therefore be used to ask for the length.
    EXPECT_EQ(os::dumpNamePrefix("/x/client.exe", small, sizeof(small)), 6u);
    EXPECT_STREQ(small, "cli");
    EXPECT_EQ(os::dumpNamePrefix("/x/client.exe", nullptr, 0), 6u);
}

TEST(CrashDump, NullWriteLeavesOneDumpAndDiesOfSigsegv) {
    TempFolder dir;
    const ChildResult child = crashInChild(dir.path);
    ASSERT_TRUE(diedOf(child, SIGSEGV)) << describe(child);

    const std::vector<std::string> files = dir.files();
    ASSERT_EQ(files.size(), 1u);
    std::string stamp;
    ASSERT_TRUE(isDumpName(files[0], '0', &stamp)) << files[0];

    struct stat st;
    ASSERT_EQ(stat((dir.path / files[0]).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask drops the file type and keeps the permission and special bits. A dump holds process
    // memory, so only its owner may read it.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const Dump dump(dir.path / files[0]);
    ASSERT_GE(dump.bytes.size(), 32u);
    // The letters "MDMP" read as a little-endian number.
    EXPECT_EQ(dump.u32(0), 0x504D444Du);
    // Only the low half is the format version; the high half is specific to the writer and is
    // masked off.
    EXPECT_EQ(dump.u32(4) & 0xFFFF, 0xA793u);
    EXPECT_EQ(dump.u32(16), 0u);             // checksum
    EXPECT_EQ(dump.u64(24), 0x40u);          // MiniDumpWithIndirectlyReferencedMemory
    EXPECT_EQ(localStamp(dump.u32(20)), stamp) << "the name is the dump's time, local";

    const auto streams = dump.streams();
    ASSERT_EQ(streams.size(), dump.u32(8));
    // Directory and streams are checked against the file size first, so a cut-off dump is reported
    // as such. The sums are done in 64 bits and cannot wrap.
    EXPECT_LE(dump.u32(12) + 12ull * streams.size(), dump.bytes.size());
    for (const auto& s : streams)
        EXPECT_LE(uint64_t{s.rva} + s.size, dump.bytes.size()) << "stream 0x" << std::hex << s.type;

    const auto client = dump.find(kClientStream);
    ASSERT_TRUE(client);
    // The client stream must be listed even though it holds no data.
    EXPECT_EQ(client->size, 0u);

    const auto sys = dump.find(kSystemInfoStream);
    ASSERT_TRUE(sys);
    ASSERT_GE(sys->size, 56u);
    EXPECT_EQ(dump.u16(sys->rva), 9u);  // AMD64
    EXPECT_GE(dump.at<uint8_t>(sys->rva + 6), 1u);
    EXPECT_EQ(dump.u32(sys->rva + 20), 0x8201u);  // Linux

    const auto misc = dump.find(kMiscInfoStream);
    ASSERT_TRUE(misc);
    EXPECT_EQ(dump.u32(misc->rva + 8), static_cast<uint32_t>(child.pid));

    // The child is single-threaded, so its one thread's id is its pid.
    const auto ex = dump.find(kExceptionStream);
    ASSERT_TRUE(ex);
    // 168 bytes are the thread id and padding (8), the exception record (152) and the context's
    // size and position (8). That puts the last two at 160 and 164, as read below.
    ASSERT_EQ(ex->size, 168u);
    EXPECT_EQ(dump.u32(ex->rva), static_cast<uint32_t>(child.pid));
    EXPECT_EQ(dump.u32(ex->rva + 8), 11u);  // SIGSEGV
    EXPECT_EQ(dump.u64(ex->rva + 24), 0u);  // the null address
    const uint32_t contextSize = dump.u32(ex->rva + 160), contextRva = dump.u32(ex->rva + 164);
    // The size of the AMD64 context record; the fixed offsets of rsp and rip below hold only for
    // that layout.
    ASSERT_EQ(contextSize, 1232u);
    // The flags must name AMD64 and, in the low three bits, the control, integer and
    // floating-point registers as present.
    EXPECT_EQ(dump.u32(contextRva + 0x30) & 0x00100007u, 0x00100007u);
    const uint64_t rsp = dump.u64(contextRva + 0x98);
    const uint64_t rip = dump.u64(contextRva + 0xF8);

    const auto threads = dump.find(kThreadListStream);
    ASSERT_TRUE(threads);
    ASSERT_EQ(dump.u32(threads->rva), 1u);
    // A thread count of 4 bytes comes before the entries, so the first thread starts here.
    const uint64_t t = threads->rva + 4;
    EXPECT_EQ(dump.u32(t), static_cast<uint32_t>(child.pid));
    const uint64_t stackStart = dump.u64(t + 24);
    const uint32_t stackSize = dump.u32(t + 32), stackRva = dump.u32(t + 36);
    // Thread and exception share one context record, so a debugger shows the thread as it was at
    // the crash and not inside the handler.
    EXPECT_EQ(dump.u32(t + 44), contextRva);
    // The captured range must hold rsp itself: the start may equal it, but the end has to lie
    // above it.
    EXPECT_LE(stackStart, rsp);
    EXPECT_GT(stackStart + stackSize, rsp);
    EXPECT_LE(uint64_t{stackRva} + stackSize, dump.bytes.size());

    const auto memory = dump.find(kMemoryListStream);
    ASSERT_TRUE(memory);
    ASSERT_EQ(dump.u32(memory->rva), 1u);
    // The memory list points to the same bytes as the thread's stack, so the stack is found by
    // address as well as by thread.
    EXPECT_EQ(dump.u64(memory->rva + 4), stackStart);
    EXPECT_EQ(dump.u32(memory->rva + 12), stackSize);
    EXPECT_EQ(dump.u32(memory->rva + 16), stackRva);

    // The crash happened in this binary: its module holds rip, and the
    // captured stack holds a return address into it.
    const auto modules = dump.find(kModuleListStream);
    ASSERT_TRUE(modules);
    const uint32_t moduleCount = dump.u32(modules->rva);
    // Each module entry takes 108 bytes after the 4-byte count: three modules give 328.
    ASSERT_EQ(modules->size, 4 + 108 * moduleCount);
    std::optional<std::pair<uint64_t, uint64_t>> self;
    for (uint32_t i = 0; i < moduleCount; ++i) {
        const uint64_t m = modules->rva + 4 + 108ull * i;
        const std::string name = dump.string(dump.u32(m + 20));
        // Module names must be absolute paths, which rules out entries such as "[vdso]" as well as
        // relative names.
        EXPECT_EQ(name.substr(0, 1), "/") << name;
        if (fs::path(name).filename() != "test_os") continue;
        // The address range runs from the base up to, but not including, base plus size.
        self = {dump.u64(m), dump.u64(m) + dump.u32(m + 8)};
        // Its build id, which symbol stores key on, is this binary's own.
        const uint32_t cvSize = dump.u32(m + 76), cvRva = dump.u32(m + 80);
        ASSERT_GT(cvSize, 4u);
        EXPECT_EQ(dump.u32(cvRva), 0x4270454Cu);  // "BpEL"
        // The id is copied straight from the byte vector without the checked reads, so its range
        // has to be proved here first.
        ASSERT_LE(uint64_t{cvRva} + cvSize, dump.bytes.size());
        const auto cv = dump.bytes.begin() + cvRva;
        const std::vector<uint8_t> id(cv + 4, cv + cvSize);
        EXPECT_EQ(id, ownBuildId());
    }
    ASSERT_TRUE(self) << "no module for the test binary";
    EXPECT_GE(rip, self->first);
    EXPECT_LT(rip, self->second);
    bool returnAddress = false;
    // Looks at no more than 1024 bytes above rsp, or fewer if the capture ends sooner. With rsp
    // 128 bytes into the capture, the scan runs from offset 128 to 1152.
    const uint64_t scanEnd = std::min<uint64_t>(stackSize, rsp - stackStart + 1024);
    for (uint64_t off = rsp - stackStart; off + 8 <= scanEnd; off += 8) {
        // The dump keeps the stack in address order, so the word at stackStart + off lies at
        // stackRva + off in the file.
        const uint64_t word = dump.u64(stackRva + off);
        returnAddress = returnAddress || (word >= self->first && word < self->second);
    }
    EXPECT_TRUE(returnAddress) << "no address into test_os in the stack above rsp";
}

TEST(CrashDump, NameUsesTheFirstFreeDigitThenReplacesNine) {
    TempFolder dir;
    // 2023-11-14 22:13:20 UTC, in a zone 5:30 east of UTC.
    const std::time_t when = 1700000000;
    auto setup = [] {
        // POSIX zone strings count westward, so the minus sign means east. 22:13:20 plus 5:30 is
        // 03:43:20 on the next day, which gives the stem below.
        setenv("TZ", "IST-5:30", 1);
        os::setCrashClockForTest(when);
    };
    const std::string stem = "test_os-20231115-034320-";

    // With the clock fixed both children get the same stamp, so only the digit can keep their
    // names apart.
    ASSERT_TRUE(diedOf(crashInChild(dir.path, setup), SIGSEGV));
    ASSERT_TRUE(diedOf(crashInChild(dir.path, setup), SIGSEGV));
    EXPECT_EQ(dir.files(), (std::vector<std::string>{stem + "0.dmp", stem + "1.dmp"}));
    EXPECT_EQ(Dump(dir.path / (stem + "0.dmp")).u32(20), static_cast<uint32_t>(when));

    // With 0..8 taken, "9" is the one that is overwritten, and gets mode 0600.
    for (char d = '2'; d <= '8'; ++d) std::ofstream(dir.path / (stem + d + ".dmp")) << "taken";
    const fs::path nine = dir.path / (stem + "9.dmp");
    // Older content and a wider mode are put in place first, so the checks below show that both
    // were replaced.
    std::ofstream(nine) << "an older dump, longer than its header";
    chmod(nine.c_str(), 0644);
    // The first round replaces the file made here, the second a dump from an earlier crash. Both
    // times the count stays at ten.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(diedOf(crashInChild(dir.path, setup), SIGSEGV));
        EXPECT_EQ(dir.files().size(), 10u);
        EXPECT_EQ(Dump(nine).u32(0), 0x504D444Du);
        struct stat st;
        ASSERT_EQ(stat(nine.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(Dump(dir.path / (stem + "8.dmp")).bytes.size(), 5u) << "digits below 9 are never replaced";
}

TEST(CrashDump, LocalTimeFollowsADaylightSavingChangeAfterInstall) {
    TempFolder dir;
    const ChildResult child = runChild(dir.path, [] {
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        // The handler is installed under winter time and the clock then moves to July. Noon UTC is
        // 08:00 in EDT, but an offset kept from the install would give 07:00 and a different name.
        os::setCrashClockForTest(1894708800);  // 2030-01-15 12:00:00 UTC, EST
        if (!os::installCrashHandler()) _exit(96);
        os::setCrashClockForTest(1910347200);  // 2030-07-15 12:00:00 UTC, EDT
        os::crashForTest();
    });
    ASSERT_TRUE(diedOf(child, SIGSEGV)) << describe(child);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"test_os-20300715-080000-0.dmp"});
}

TEST(CrashDump, UninstalledHandlerWritesNothing) {
    TempFolder dir;
    const ChildResult child = runChild(dir.path, [] {
        if (!os::installCrashHandler()) _exit(96);
        // The child started with the default action for SIGSEGV, so after the uninstall the crash
        // must end it by that signal with no file written.
        os::uninstallCrashHandler();
        os::crashForTest();
    });
    EXPECT_TRUE(diedOf(child, SIGSEGV)) << describe(child);
    EXPECT_TRUE(dir.files().empty());
}

// Runs as a signal handler, so it uses only calls that are permitted there: open, close and _exit.
// The file and the code 42 are two separate signs that it ran.
void markAndExit(int) {
    int fd = open("marker", O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd >= 0) close(fd);
    _exit(42);
}

TEST(CrashDump, PreviousHandlerRunsAfterTheDump) {
    TempFolder dir;
    const ChildResult child = crashInChild(dir.path, [] { signal(SIGSEGV, markAndExit); });
    // The previous handler exits by itself, so the child ends with a code and not by a signal.
    ASSERT_TRUE(WIFEXITED(child.status)) << describe(child);
    EXPECT_EQ(WEXITSTATUS(child.status), 42);
    const auto files = dir.files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "marker");
    EXPECT_TRUE(isDumpName(files[1], '0')) << files[1];
}

TEST(CrashDump, SecondInstallIsANoOpAndUninstallRestoresThePreviousHandler) {
    TempFolder dir;
    const ChildResult child = runChild(dir.path, [] {
        signal(SIGSEGV, markAndExit);
        // If the second install saved the crash handler as the previous one, the uninstall would
        // put that back instead of markAndExit, and a dump would appear in the folder.
        if (!os::installCrashHandler() || !os::installCrashHandler()) _exit(96);
        os::uninstallCrashHandler();
        if (os::crashHandlerInstalled()) _exit(94);
        os::crashForTest();
    });
    ASSERT_TRUE(WIFEXITED(child.status)) << describe(child);
    EXPECT_EQ(WEXITSTATUS(child.status), 42);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"marker"});
}

TEST(CrashDump, AbortIsDumpedAndRaisedAgain) {
    TempFolder dir;
    const ChildResult child = runChild(dir.path, [] {
        if (!os::installCrashHandler()) _exit(96);
        abort();
    });
    // The child must still die of SIGABRT and not exit normally, so its parent sees the true
    // cause.
    ASSERT_TRUE(diedOf(child, SIGABRT)) << describe(child);
    const auto files = dir.files();
    ASSERT_EQ(files.size(), 1u);
    const Dump dump(dir.path / files[0]);
    const auto ex = dump.find(kExceptionStream);
    ASSERT_TRUE(ex);
    EXPECT_EQ(dump.u32(ex->rva + 8), static_cast<uint32_t>(SIGABRT));
    const uint32_t contextRva = dump.u32(ex->rva + 164);
    EXPECT_EQ(dump.u64(ex->rva + 24), dump.u64(contextRva + 0xF8)) << "not a fault: the address is rip";
}

// Infinite recursion under a small stack limit: only the alternate stack lets
// the handler run at all.
__attribute__((noinline)) int recurse(volatile int depth) {
    volatile char frame[256];
    // The volatile array gives each call real stack use of at least 256 bytes.
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return frame[0];  // never: the stack runs out first
    // The addition after the call keeps it from being a tail call, which could be turned into a
    // loop that never uses up the stack.
    return recurse(depth + 1) + frame[0];
}

TEST(CrashDump, StackOverflowIsDumpedFromTheAlternateStack) {
    TempFolder dir;
    const ChildResult child = runChild(dir.path, [] {
        // The limit is 1 MiB. At 256 bytes or more for each call, fewer than 4096 calls reach it,
        // so the overflow comes quickly.
        struct rlimit limit = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_STACK, &limit);
        if (!os::installCrashHandler()) _exit(96);
        _exit(recurse(0));
    });
    ASSERT_TRUE(diedOf(child, SIGSEGV)) << describe(child);
    const auto files = dir.files();
    ASSERT_EQ(files.size(), 1u);
    const Dump dump(dir.path / files[0]);
    const auto ex = dump.find(kExceptionStream);
    ASSERT_TRUE(ex);
    EXPECT_EQ(dump.u32(ex->rva + 8), 11u);
}

TEST(CrashDump, NoDumpWhenTheFileCannotBeCreatedButStillDies) {
    TempFolder dir;
    // The child works in a subfolder, so the outer folder remains for the parent to inspect.
    const fs::path gone = dir.path / "gone";
    fs::create_directory(gone);
    const ChildResult child = runChild(gone, [&] {
        // The current folder no longer exists: every open(O_CREAT) fails.
        if (rmdir(gone.c_str()) != 0) _exit(93);
        if (!os::installCrashHandler()) _exit(96);
        os::crashForTest();
    });
    // Failing to write the dump must not change how the process ends.
    EXPECT_TRUE(diedOf(child, SIGSEGV)) << describe(child);
    EXPECT_TRUE(dir.files().empty());
}

TEST(CrashDump, LldbOpensTheDump) {
    if (system("command -v lldb >/dev/null 2>&1") != 0) GTEST_SKIP() << "lldb is not installed";
    TempFolder dir;
    ASSERT_TRUE(diedOf(crashInChild(dir.path), SIGSEGV));
    const auto files = dir.files();
    ASSERT_EQ(files.size(), 1u);

    // The time limit keeps a stuck debugger from holding up the tests; timeout then exits with a
    // nonzero code, which the "[exit 0]" check catches. Errors are merged into the output because
    // popen reads only standard output.
    const std::string out = run("timeout 60 lldb --batch -c '" + (dir.path / files[0]).string() +
                                "' -o 'thread list' -o 'bt' 2>&1");
    EXPECT_NE(out.find("[exit 0]"), std::string::npos) << out;
    EXPECT_NE(out.find("thread #1"), std::string::npos) << out;
    EXPECT_NE(out.find("SIGSEGV"), std::string::npos) << out;
    // Finding the function's name needs the module list, the registers and the stack to fit
    // together, as the debugger has only the dump and the binary on disk to work from.
    EXPECT_NE(out.find("crashForTest"), std::string::npos) << "frame 0 symbolized\n" << out;
}

}  // namespace
