#include "os/CrashDump.h"

#include "os/Process.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include <cpuid.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#if !defined(__linux__) || !defined(__x86_64__)
#error "the crash dump writer fills an AMD64 context from a Linux ucontext"
#endif
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "minidumps are little-endian");

// How the handler stays async-signal-safe:
// - install allocates the alternate stack and the buffer for /proc/self/maps
//   (mmap), and computes everything that needs libc's non-reentrant parts:
//   the name prefix, uname, the CPU description and the local-time table;
// - the handler uses only static storage and open/read/write (as a raw system
//   call)/close/fchmod/fstat/sigaction/raise/clock_gettime/nanosleep/gettid/
//   getpid, plus memcpy and memset on memory it owns or has just seen mapped
//   readable;
// - the process's own memory (the stack, ELF notes) goes to the file through
//   write(), so an unreadable page gives EFAULT instead of a second fault;
// - threads that crash at the same time take turns through an atomic flag.
//
// Local time: localtime_r is neither async-signal-safe nor lock-free, so
// install asks it for the UTC offset now and for every daylight-saving change
// in the next two years; the handler picks the offset of the span the crash
// falls in and turns the time into a date with plain arithmetic. A TZ or
// zone-file change after install shows only after the next install.

namespace os {
namespace {

// ---------------------------------------------------------------------------
// Minidump structures (packed, little-endian).

constexpr uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr uint32_t kVersion = 0xA793;
// The dump type that the client's crash tooling asks the platform for. This
// writer captures the crashing thread's stack only; the type is recorded so
// the dumps of every platform carry the same request.
constexpr uint64_t kWithIndirectlyReferencedMemory = 0x40;

constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kMemoryListStream = 5;
constexpr uint32_t kExceptionStream = 6;
constexpr uint32_t kSystemInfoStream = 7;
constexpr uint32_t kMiscInfoStream = 15;
constexpr uint32_t kLinuxMapsStream = 0x47670009;
// The client's own stream, first user type after the reserved range; its
// readers look for the entry, and this writer has no data to put in it.
constexpr uint32_t kClientStream = 0x10001;

constexpr uint16_t kArchAmd64 = 9;
constexpr uint32_t kPlatformLinux = 0x8201;
constexpr uint32_t kMiscProcessId = 1;
constexpr uint32_t kCvElfBuildId = 0x4270454C;  // "BpEL"

constexpr uint32_t kContextAmd64 = 0x00100000;
constexpr uint32_t kContextControl = 0x1;
constexpr uint32_t kContextInteger = 0x2;
constexpr uint32_t kContextSegments = 0x4;
constexpr uint32_t kContextFloatingPoint = 0x8;

#pragma pack(push, 1)
struct MdHeader {
    uint32_t signature;
    uint32_t version;
    uint32_t streamCount;
    uint32_t streamDirectoryRva;
    uint32_t checksum;
    uint32_t timeDateStamp;
    uint64_t flags;
};

struct MdLocation {
    uint32_t dataSize;
    uint32_t rva;
};

struct MdDirectory {
    uint32_t streamType;
    MdLocation location;
};

struct MdMemoryDescriptor {
    uint64_t startOfMemoryRange;
    MdLocation memory;
};

struct MdSystemInfo {
    uint16_t processorArchitecture;
    uint16_t processorLevel;
    uint16_t processorRevision;
    uint8_t numberOfProcessors;
    uint8_t productType;
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t platformId;
    uint32_t csdVersionRva;
    uint16_t suiteMask;
    uint16_t reserved;
    char vendorId[12];
    uint32_t versionInformation;
    uint32_t featureInformation;
    uint32_t amdExtendedCpuFeatures;
};

struct MdExceptionStream {
    uint32_t threadId;
    uint32_t alignment;
    uint32_t exceptionCode;
    uint32_t exceptionFlags;
    uint64_t exceptionRecord;
    uint64_t exceptionAddress;
    uint32_t numberParameters;
    uint32_t unusedAlignment;
    uint64_t exceptionInformation[15];
    MdLocation threadContext;
};

struct MdThread {
    uint32_t threadId;
    uint32_t suspendCount;
    uint32_t priorityClass;
    uint32_t priority;
    uint64_t teb;
    MdMemoryDescriptor stack;
    MdLocation threadContext;
};

struct MdModule {
    uint64_t baseOfImage;
    uint32_t sizeOfImage;
    uint32_t checksum;
    uint32_t timeDateStamp;
    uint32_t moduleNameRva;
    uint32_t versionInfo[13];
    MdLocation cvRecord;
    MdLocation miscRecord;
    uint64_t reserved0;
    uint64_t reserved1;
};

struct MdMiscInfo {
    uint32_t sizeOfInfo;
    uint32_t flags1;
    uint32_t processId;
    uint32_t processCreateTime;
    uint32_t processUserTime;
    uint32_t processKernelTime;
};

struct MdContextAmd64 {
    uint64_t pHome[6];
    uint32_t contextFlags;
    uint32_t mxCsr;
    uint16_t segCs, segDs, segEs, segFs, segGs, segSs;
    uint32_t eFlags;
    uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint64_t rip;
    uint8_t fltSave[512];  // the FXSAVE image, as the kernel saves it
    uint8_t vectorRegister[26 * 16];
    uint64_t vectorControl;
    uint64_t debugControl;
    uint64_t lastBranchToRip, lastBranchFromRip;
    uint64_t lastExceptionToRip, lastExceptionFromRip;
};
#pragma pack(pop)

static_assert(sizeof(MdHeader) == 32);
static_assert(sizeof(MdDirectory) == 12);
static_assert(sizeof(MdMemoryDescriptor) == 16);
static_assert(sizeof(MdSystemInfo) == 56);
static_assert(sizeof(MdExceptionStream) == 168);
static_assert(sizeof(MdThread) == 48);
static_assert(sizeof(MdModule) == 108);
static_assert(sizeof(MdMiscInfo) == 24);
static_assert(sizeof(MdContextAmd64) == 1232);
static_assert(offsetof(MdContextAmd64, contextFlags) == 0x30);
static_assert(offsetof(MdContextAmd64, eFlags) == 0x44);
static_assert(offsetof(MdContextAmd64, rax) == 0x78);
static_assert(offsetof(MdContextAmd64, rip) == 0xF8);
static_assert(offsetof(MdContextAmd64, fltSave) == 0x100);
static_assert(offsetof(MdContextAmd64, vectorControl) == 0x4A0);

// ---------------------------------------------------------------------------
// State prepared at install.

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

constexpr size_t kAltStackSize = 64 * 1024;
constexpr size_t kMapsCapacity = 1024 * 1024;
constexpr size_t kMaxModules = 256;
constexpr size_t kStackAbove = 64 * 1024;  // bytes kept from rsp upwards
constexpr size_t kRedZone = 128;           // leaf functions' locals below rsp
constexpr size_t kMaxBuildId = 64;
constexpr size_t kMaxNameUnits = PATH_MAX;  // UTF-16 units of a module name
// "-YYYYMMDD-HHMMSS-D.dmp" after the prefix, all within one file name.
constexpr size_t kNameTail = 22;
constexpr size_t kMaxPrefix = NAME_MAX - kNameTail;

struct TzSpan {
    int64_t from;  // first second the offset applies to
    long offset;   // seconds east of UTC
};
constexpr int kMaxTzSpans = 8;
constexpr int kTzDaysAhead = 731;

bool g_installed = false;
bool g_resourcesReady = false;
std::atomic<bool> g_active{false};  // read by the handler
std::atomic<int64_t> g_testClock{0};
std::atomic_flag g_writing = ATOMIC_FLAG_INIT;

struct sigaction g_previous[kSignalCount];
stack_t g_previousAltStack;
bool g_altStackSet = false;
void* g_altStackBase = nullptr;  // guard page, then the stack
char* g_mapsBuffer = nullptr;

char g_prefix[kMaxPrefix + 1];
char g_fileName[NAME_MAX + 1];

MdSystemInfo g_systemInfo;
char g_csdVersion[4 * 65 + 4];
TzSpan g_tzSpans[kMaxTzSpans];
int g_tzSpanCount = 0;

// ---------------------------------------------------------------------------
// State filled in the handler (static: nothing is allocated there).

struct Module {
    uint64_t base, end;
    uint64_t headerEnd;  // end of the mapping of file offset 0, when readable
    uint64_t inode;
    const char* name;
    size_t nameLen;
    bool executable;
    const uint8_t* buildId;
    size_t buildIdLen;
};

struct Span {
    uint32_t rva, size;
};

struct Layout {
    Span systemInfo, csdVersion, exception, context, threadList, moduleList, memoryList, misc,
        maps, client, stack;
    Span moduleName[kMaxModules];
    Span moduleCv[kMaxModules];
};

struct Crash {
    int signal;
    const siginfo_t* info;
    int64_t now;
    pid_t tid;
    MdContextAmd64 context;
    size_t mapsLen;
    Module modules[kMaxModules];
    size_t moduleCount;
    uint64_t stackStart;
    size_t stackSize;
};

Crash g_crash;
Layout g_layout;
uint16_t g_units[kMaxNameUnits];
const uint8_t g_zeros[256] = {};

// ---------------------------------------------------------------------------
// Output. A Writer with fd < 0 only counts, so the same emit code measures the
// file first (recording where everything lands) and then writes it.

struct Writer {
    int fd;
    uint32_t offset = 0;
    bool failed = false;

    explicit Writer(int f) : fd(f) {}

    // Returns how much of `data` was consumed: all of it, unless the source
    // turned out unreadable (EFAULT) part way.
    size_t raw(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        size_t consumed = 0;
        while (consumed < n) {
            size_t done = n - consumed;
            if (fd >= 0 && !failed) {
                // The system call itself, not write(): a sanitizer's write()
                // checks the source, and a dump copies the stack's redzones on
                // purpose.
                const ssize_t w = syscall(SYS_write, fd, p + consumed, n - consumed);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    if (errno == EFAULT) break;
                    failed = true;  // keep counting: the layout stays as measured
                } else {
                    done = static_cast<size_t>(w);
                }
            }
            offset += static_cast<uint32_t>(done);
            consumed += done;
        }
        return consumed;
    }

    void zeros(size_t n) {
        while (n > 0) {
            size_t k = n < sizeof(g_zeros) ? n : sizeof(g_zeros);
            raw(g_zeros, k);
            n -= k;
        }
    }

    // Process memory: what cannot be read comes out as zeros.
    void memory(uint64_t address, size_t n) {
        const size_t page = 4096;
        while (n > 0) {
            size_t k = page - (address % page);
            if (k > n) k = n;
            const size_t got = raw(reinterpret_cast<const void*>(address), k);
            if (got < k) zeros(k - got);
            address += k;
            n -= k;
        }
    }

    template <class T>
    void put(const T& value) {
        raw(&value, sizeof(T));
    }

    void align() {
        if (offset % 8) zeros(8 - offset % 8);
    }

    void begin(Span& s) {
        align();
        s.rva = offset;
    }
    void end(Span& s) { s.size = offset - s.rva; }
};

// Decodes one UTF-8 sequence; malformed input gives U+FFFD for one byte.
uint32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p++;
    if (c < 0x80) return c;
    int extra;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    if (end - p < extra) return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    p += extra;
    return cp;
}

// A MINIDUMP_STRING: byte length (without the terminator), UTF-16LE, NUL.
void putString(Writer& w, const char* s, size_t n) {
    size_t units = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    const auto* end = p + n;
    while (p < end) {
        uint32_t cp = nextCodePoint(p, end);
        size_t need = cp >= 0x10000 ? 2 : 1;
        if (units + need > kMaxNameUnits) break;
        if (need == 2) {
            cp -= 0x10000;
            g_units[units++] = static_cast<uint16_t>(0xD800 + (cp >> 10));
            g_units[units++] = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            g_units[units++] = static_cast<uint16_t>(cp);
        }
    }
    w.put(static_cast<uint32_t>(units * 2));
    w.raw(g_units, units * 2);
    w.put(static_cast<uint16_t>(0));
}

// ---------------------------------------------------------------------------
// /proc/self/maps, parsed in place.

struct MapLine {
    uint64_t start, end, offset, inode;
    char perms[4];
    const char* path;
    size_t pathLen;
};

bool parseHex(const char*& p, const char* end, uint64_t& value) {
    const char* first = p;
    value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return p != first;
}

bool parseDecimal(const char*& p, const char* end, uint64_t& value) {
    const char* first = p;
    value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint64_t>(*p - '0');
    return p != first;
}

bool expect(const char*& p, const char* end, char c) {
    if (p >= end || *p != c) return false;
    ++p;
    return true;
}

void skipSpaces(const char*& p, const char* end) {
    while (p < end && *p == ' ') ++p;
}

// "start-end perms offset major:minor inode   path"
bool parseMapLine(const char* p, const char* end, MapLine& m) {
    uint64_t ignored;
    if (!parseHex(p, end, m.start) || !expect(p, end, '-') || !parseHex(p, end, m.end) ||
        !expect(p, end, ' ') || end - p < 4)
        return false;
    memcpy(m.perms, p, 4);
    p += 4;
    if (!expect(p, end, ' ') || !parseHex(p, end, m.offset) || !expect(p, end, ' ') ||
        !parseHex(p, end, ignored) || !expect(p, end, ':') || !parseHex(p, end, ignored) ||
        !expect(p, end, ' ') || !parseDecimal(p, end, m.inode))
        return false;
    skipSpaces(p, end);
    m.path = p;
    m.pathLen = static_cast<size_t>(end - p);
    return m.start < m.end;
}

size_t readMaps() {
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t len = 0;
    while (len < kMapsCapacity) {
        ssize_t r = ::read(fd, g_mapsBuffer + len, kMapsCapacity - len);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (r == 0) break;
        len += static_cast<size_t>(r);
    }
    ::close(fd);
    while (len > 0 && g_mapsBuffer[len - 1] != '\n') --len;  // a cut-off last line
    return len;
}

// The GNU build id from the ELF notes, when the ELF header, the program
// headers and the notes all lie in the module's first, readable mapping.
void findBuildId(Module& m) {
    if (m.headerEnd <= m.base) return;
    const auto* image = reinterpret_cast<const uint8_t*>(m.base);
    const uint64_t available = m.headerEnd - m.base;
    Elf64_Ehdr eh;
    if (available < sizeof(eh)) return;
    memcpy(&eh, image, sizeof(eh));
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_phentsize != sizeof(Elf64_Phdr) ||
        eh.e_phoff + uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr) > available)
        return;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        memcpy(&ph, image + eh.e_phoff + i * sizeof(Elf64_Phdr), sizeof(ph));
        if (ph.p_type != PT_NOTE || ph.p_offset + ph.p_filesz > available) continue;
        uint64_t at = ph.p_offset;
        const uint64_t notesEnd = ph.p_offset + ph.p_filesz;
        while (at + sizeof(Elf64_Nhdr) <= notesEnd) {
            Elf64_Nhdr nh;
            memcpy(&nh, image + at, sizeof(nh));
            const uint64_t nameAt = at + sizeof(nh);
            const uint64_t descAt = nameAt + ((uint64_t{nh.n_namesz} + 3) & ~uint64_t{3});
            const uint64_t next = descAt + ((uint64_t{nh.n_descsz} + 3) & ~uint64_t{3});
            if (next > notesEnd) break;
            if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 &&
                memcmp(image + nameAt, "GNU", 4) == 0 && nh.n_descsz > 0 &&
                nh.n_descsz <= kMaxBuildId) {
                m.buildId = image + descAt;
                m.buildIdLen = nh.n_descsz;
                return;
            }
            at = next;
        }
    }
}

// One pass over the maps: the mapping that holds the stack pointer, and the
// modules. A module is a run of mappings of one file (anonymous mappings such
// as .bss may sit in between) that maps code; its base is where the run
// starts, which is where the loader put the ELF header.
void scanMaps(Crash& c) {
    c.moduleCount = 0;
    c.stackStart = c.context.rsp;
    c.stackSize = 0;
    Module current{};
    bool open = false;
    auto finish = [&] {
        if (open && current.executable && c.moduleCount < kMaxModules) {
            findBuildId(current);
            c.modules[c.moduleCount++] = current;
        }
        open = false;
    };

    const char* p = g_mapsBuffer;
    const char* const end = g_mapsBuffer + c.mapsLen;
    while (p < end) {
        const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        MapLine m;
        if (parseMapLine(p, eol, m)) {
            const uint64_t sp = c.context.rsp;
            if (m.perms[0] == 'r' && sp >= m.start && sp < m.end) {
                const uint64_t low = sp - m.start >= kRedZone ? sp - kRedZone : m.start;
                const uint64_t high = m.end - sp > kStackAbove ? sp + kStackAbove : m.end;
                c.stackStart = low;
                c.stackSize = static_cast<size_t>(high - low);
            }
            if (m.pathLen > 0 && m.path[0] == '/') {
                const bool sameFile = open && m.inode == current.inode &&
                                      m.pathLen == current.nameLen &&
                                      memcmp(m.path, current.name, m.pathLen) == 0;
                if (!sameFile) {
                    finish();
                    current = Module{};
                    current.base = m.start;
                    current.inode = m.inode;
                    current.name = m.path;
                    current.nameLen = m.pathLen;
                    if (m.offset == 0 && m.perms[0] == 'r') current.headerEnd = m.end;
                    open = true;
                }
                current.end = m.end;
                if (m.perms[2] == 'x') current.executable = true;
            } else if (m.pathLen > 0) {
                finish();  // [heap], [stack], [vdso]...: not part of a file's run
            }
        }
        p = eol + 1;
    }
    finish();
}

// ---------------------------------------------------------------------------
// The register context.

void fillContext(MdContextAmd64& ctx, const ucontext_t* uc) {
    memset(&ctx, 0, sizeof(ctx));
    const greg_t* g = uc->uc_mcontext.gregs;
    auto reg = [g](int r) { return static_cast<uint64_t>(g[r]); };
    ctx.contextFlags = kContextAmd64 | kContextControl | kContextInteger | kContextSegments;
    ctx.rax = reg(REG_RAX);
    ctx.rcx = reg(REG_RCX);
    ctx.rdx = reg(REG_RDX);
    ctx.rbx = reg(REG_RBX);
    ctx.rsp = reg(REG_RSP);
    ctx.rbp = reg(REG_RBP);
    ctx.rsi = reg(REG_RSI);
    ctx.rdi = reg(REG_RDI);
    ctx.r8 = reg(REG_R8);
    ctx.r9 = reg(REG_R9);
    ctx.r10 = reg(REG_R10);
    ctx.r11 = reg(REG_R11);
    ctx.r12 = reg(REG_R12);
    ctx.r13 = reg(REG_R13);
    ctx.r14 = reg(REG_R14);
    ctx.r15 = reg(REG_R15);
    ctx.rip = reg(REG_RIP);
    ctx.eFlags = static_cast<uint32_t>(reg(REG_EFL));
    // The kernel packs cs, gs, fs and (when UC_SIGCONTEXT_SS is set) ss into
    // one word; 64-bit code runs with null ds/es.
    const uint64_t segments = reg(REG_CSGSFS);
    constexpr unsigned long kUcSigcontextSs = 0x2;
    constexpr uint16_t kUserSs = 0x2B;
    ctx.segCs = static_cast<uint16_t>(segments);
    ctx.segGs = static_cast<uint16_t>(segments >> 16);
    ctx.segFs = static_cast<uint16_t>(segments >> 32);
    ctx.segSs = (uc->uc_flags & kUcSigcontextSs) ? static_cast<uint16_t>(segments >> 48) : kUserSs;
    if (uc->uc_mcontext.fpregs) {
        static_assert(sizeof(*uc->uc_mcontext.fpregs) == sizeof(ctx.fltSave));
        memcpy(ctx.fltSave, uc->uc_mcontext.fpregs, sizeof(ctx.fltSave));
        ctx.mxCsr = uc->uc_mcontext.fpregs->mxcsr;
        ctx.contextFlags |= kContextFloatingPoint;
    }
}

// ---------------------------------------------------------------------------
// The file.

constexpr uint32_t kStreamCount = 8;

void putDirectoryEntry(Writer& w, uint32_t type, const Span& s) {
    MdDirectory d{};
    d.streamType = type;
    d.location.dataSize = s.size;
    d.location.rva = s.rva;
    w.put(d);
}

MdLocation location(const Span& s) {
    MdLocation l{};
    l.dataSize = s.size;
    l.rva = s.rva;
    return l;
}

// Writes the whole dump. Each span is recorded as its bytes go out; references
// to data further on use the spans of the previous (measuring) pass.
void emit(Writer& w, const Crash& c, Layout& L) {
    MdHeader header{};
    header.signature = kSignature;
    header.version = kVersion;
    header.streamCount = kStreamCount;
    header.streamDirectoryRva = sizeof(MdHeader);
    header.checksum = 0;
    header.timeDateStamp = static_cast<uint32_t>(c.now);
    header.flags = kWithIndirectlyReferencedMemory;
    w.put(header);

    putDirectoryEntry(w, kSystemInfoStream, L.systemInfo);
    putDirectoryEntry(w, kExceptionStream, L.exception);
    putDirectoryEntry(w, kThreadListStream, L.threadList);
    putDirectoryEntry(w, kModuleListStream, L.moduleList);
    putDirectoryEntry(w, kMemoryListStream, L.memoryList);
    putDirectoryEntry(w, kMiscInfoStream, L.misc);
    putDirectoryEntry(w, kLinuxMapsStream, L.maps);
    putDirectoryEntry(w, kClientStream, L.client);

    w.begin(L.systemInfo);
    MdSystemInfo sys = g_systemInfo;
    sys.csdVersionRva = L.csdVersion.rva;
    w.put(sys);
    w.end(L.systemInfo);
    w.begin(L.csdVersion);
    putString(w, g_csdVersion, strlen(g_csdVersion));
    w.end(L.csdVersion);

    w.begin(L.exception);
    MdExceptionStream ex{};
    ex.threadId = static_cast<uint32_t>(c.tid);
    ex.exceptionCode = static_cast<uint32_t>(c.signal);
    // si_code tells apart, say, a missing page from a protection fault.
    ex.exceptionFlags = c.info ? static_cast<uint32_t>(c.info->si_code) : 0;
    const bool faultAddress = c.info && (c.signal == SIGSEGV || c.signal == SIGBUS);
    ex.exceptionAddress = faultAddress ? reinterpret_cast<uint64_t>(c.info->si_addr) : c.context.rip;
    ex.threadContext = location(L.context);
    w.put(ex);
    w.end(L.exception);

    w.begin(L.context);
    w.put(c.context);
    w.end(L.context);

    MdMemoryDescriptor stack{};
    stack.startOfMemoryRange = c.stackStart;
    stack.memory = location(L.stack);

    w.begin(L.threadList);
    w.put(uint32_t{1});
    MdThread thread{};
    thread.threadId = static_cast<uint32_t>(c.tid);
    thread.stack = stack;
    thread.threadContext = location(L.context);
    w.put(thread);
    w.end(L.threadList);

    w.begin(L.moduleList);
    w.put(static_cast<uint32_t>(c.moduleCount));
    for (size_t i = 0; i < c.moduleCount; ++i) {
        const Module& m = c.modules[i];
        MdModule md{};
        md.baseOfImage = m.base;
        const uint64_t size = m.end - m.base;
        md.sizeOfImage = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
        md.moduleNameRva = L.moduleName[i].rva;
        if (m.buildIdLen > 0) md.cvRecord = location(L.moduleCv[i]);
        w.put(md);
    }
    w.end(L.moduleList);
    for (size_t i = 0; i < c.moduleCount; ++i) {
        const Module& m = c.modules[i];
        w.begin(L.moduleName[i]);
        putString(w, m.name, m.nameLen);
        w.end(L.moduleName[i]);
        if (m.buildIdLen > 0) {
            w.begin(L.moduleCv[i]);
            w.put(kCvElfBuildId);
            w.memory(reinterpret_cast<uint64_t>(m.buildId), m.buildIdLen);
            w.end(L.moduleCv[i]);
        }
    }

    w.begin(L.memoryList);
    w.put(uint32_t{1});
    w.put(stack);
    w.end(L.memoryList);

    w.begin(L.misc);
    MdMiscInfo misc{};
    misc.sizeOfInfo = sizeof(MdMiscInfo);
    misc.flags1 = kMiscProcessId;
    misc.processId = static_cast<uint32_t>(getpid());
    w.put(misc);
    w.end(L.misc);

    w.begin(L.maps);
    w.raw(g_mapsBuffer, c.mapsLen);
    w.end(L.maps);

    w.begin(L.client);
    w.end(L.client);

    w.begin(L.stack);
    w.memory(c.stackStart, c.stackSize);
    w.end(L.stack);
}

// ---------------------------------------------------------------------------
// Time and name.

int64_t crashTime() {
    if (int64_t fixed = g_testClock.load(std::memory_order_relaxed)) return fixed;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

long utcOffsetAt(int64_t t) {
    long offset = g_tzSpans[0].offset;
    for (int i = 1; i < g_tzSpanCount && g_tzSpans[i].from <= t; ++i) offset = g_tzSpans[i].offset;
    return offset;
}

struct CivilTime {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's method).
CivilTime civilFromUnix(int64_t t) {
    int64_t days = t / 86400;
    int64_t secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime ct{};
    ct.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    ct.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    ct.year = yoe + era * 400 + (ct.month <= 2 ? 1 : 0);
    ct.hour = static_cast<unsigned>(secs / 3600);
    ct.minute = static_cast<unsigned>(secs / 60 % 60);
    ct.second = static_cast<unsigned>(secs % 60);
    return ct;
}

char* putDigits(char* p, int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

// Fills g_fileName with "<prefix>-YYYYMMDD-HHMMSS-0.dmp"; returns where the
// digit is.
size_t formatFileName(int64_t now) {
    CivilTime ct = civilFromUnix(now + utcOffsetAt(now));
    if (ct.year < 0) ct.year = 0;
    if (ct.year > 9999) ct.year = 9999;
    const size_t prefixLen = strlen(g_prefix);
    char* p = g_fileName;
    memcpy(p, g_prefix, prefixLen);
    p += prefixLen;
    *p++ = '-';
    p = putDigits(p, ct.year, 4);
    p = putDigits(p, ct.month, 2);
    p = putDigits(p, ct.day, 2);
    *p++ = '-';
    p = putDigits(p, ct.hour, 2);
    p = putDigits(p, ct.minute, 2);
    p = putDigits(p, ct.second, 2);
    *p++ = '-';
    const size_t digit = static_cast<size_t>(p - g_fileName);
    *p++ = '0';
    memcpy(p, ".dmp", 5);
    return digit;
}

int openDumpFile(size_t digit) {
    for (char d = '0'; d <= '8'; ++d) {
        g_fileName[digit] = d;
        int fd = ::open(g_fileName, O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    g_fileName[digit] = '9';
    // O_NONBLOCK keeps a FIFO planted under that name from blocking the open.
    int fd = ::open(g_fileName, O_CREAT | O_TRUNC | O_NOFOLLOW | O_WRONLY | O_CLOEXEC | O_NONBLOCK,
                    0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void writeDump(int sig, const siginfo_t* info, const ucontext_t* uc) {
    Crash& c = g_crash;
    c.signal = sig;
    c.info = info;
    c.now = crashTime();
    c.tid = gettid();

    int fd = openDumpFile(formatFileName(c.now));
    if (fd < 0) return;
    // The umask may have taken bits away, and a replaced file keeps its mode.
    ::fchmod(fd, 0600);

    fillContext(c.context, uc);
    c.mapsLen = readMaps();
    scanMaps(c);

    Writer measure(-1);
    emit(measure, c, g_layout);
    Writer out(fd);
    emit(out, c, g_layout);
    ::close(fd);
}

int signalSlot(int sig) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig) return i;
    return -1;
}

void onFatalSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (g_active.load(std::memory_order_acquire)) {
        while (g_writing.test_and_set(std::memory_order_acquire)) {
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
        writeDump(sig, info, static_cast<const ucontext_t*>(context));
        g_writing.clear(std::memory_order_release);
    }

    const int slot = signalSlot(sig);
    if (slot >= 0) sigaction(sig, &g_previous[slot], nullptr);
    // A fault happens again when the instruction reruns on return, and reaches
    // the restored handler with its own siginfo. A sent signal (kill, raise,
    // abort) does not, so send it again: it stays blocked, hence pending,
    // until this handler returns.
    if (!info || info->si_code <= 0 || sig == SIGABRT) raise(sig);
    errno = savedErrno;
}

// ---------------------------------------------------------------------------
// Install-time preparation.

long utcOffsetFromLibc(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm parts;
    if (!localtime_r(&tt, &parts)) return 0;
    return parts.tm_gmtoff;
}

void buildTzTable(int64_t from) {
    tzset();
    long offset = utcOffsetFromLibc(from);
    g_tzSpans[0] = {INT64_MIN, offset};
    g_tzSpanCount = 1;
    int64_t previous = from;
    for (int day = 1; day <= kTzDaysAhead && g_tzSpanCount < kMaxTzSpans; ++day) {
        const int64_t t = from + int64_t{day} * 86400;
        const long next = utcOffsetFromLibc(t);
        if (next != offset) {
            int64_t lo = previous, hi = t;  // lo has the old offset, hi the new
            while (hi - lo > 1) {
                const int64_t mid = lo + (hi - lo) / 2;
                if (utcOffsetFromLibc(mid) == offset)
                    lo = mid;
                else
                    hi = mid;
            }
            g_tzSpans[g_tzSpanCount++] = {hi, next};
            offset = next;
        }
        previous = t;
    }
}

void readSystemInfo() {
    MdSystemInfo& s = g_systemInfo;
    memset(&s, 0, sizeof(s));
    s.processorArchitecture = kArchAmd64;
    s.platformId = kPlatformLinux;
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    s.numberOfProcessors = static_cast<uint8_t>(cpus < 1 ? 1 : cpus > 255 ? 255 : cpus);

    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        memcpy(s.vendorId, &ebx, 4);
        memcpy(s.vendorId + 4, &edx, 4);
        memcpy(s.vendorId + 8, &ecx, 4);
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        s.versionInformation = eax;
        s.featureInformation = edx;
        unsigned family = (eax >> 8) & 0xF;
        unsigned model = (eax >> 4) & 0xF;
        if (family == 0xF || family == 0x6) model |= ((eax >> 16) & 0xF) << 4;
        if (family == 0xF) family += (eax >> 20) & 0xFF;
        s.processorLevel = static_cast<uint16_t>(family);
        s.processorRevision = static_cast<uint16_t>((model << 8) | (eax & 0xF));
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx)) s.amdExtendedCpuFeatures = ebx;

    g_csdVersion[0] = '\0';
    struct utsname u;
    if (uname(&u) == 0) {
        // "6.1.0-18-amd64" gives 6, 1, 0.
        uint32_t parts[3] = {0, 0, 0};
        const char* p = u.release;
        for (int i = 0; i < 3; ++i) {
            while (*p >= '0' && *p <= '9') parts[i] = parts[i] * 10 + static_cast<uint32_t>(*p++ - '0');
            if (*p != '.') break;
            ++p;
        }
        s.majorVersion = parts[0];
        s.minorVersion = parts[1];
        s.buildNumber = parts[2];
        const char* fields[] = {u.sysname, u.release, u.version, u.machine};
        size_t len = 0;
        for (const char* field : fields) {
            if (len > 0 && len + 1 < sizeof(g_csdVersion)) g_csdVersion[len++] = ' ';
            for (const char* q = field; *q && len + 1 < sizeof(g_csdVersion); ++q)
                g_csdVersion[len++] = *q;
        }
        g_csdVersion[len] = '\0';
    }
}

void computePrefix() {
    const std::string& exe = executablePath();
    size_t len = dumpNamePrefix(exe.c_str(), g_prefix, sizeof(g_prefix));
    if (len == 0) {
        memcpy(g_prefix, "crash", 6);
        return;
    }
    if (len > kMaxPrefix) {
        // Cut where a UTF-8 character starts, not inside one.
        len = kMaxPrefix;
        while (len > 0 && (static_cast<unsigned char>(g_prefix[len]) & 0xC0) == 0x80) --len;
        g_prefix[len] = '\0';
    }
}

bool allocateResources() {
    if (g_resourcesReady) return true;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* stack = mmap(nullptr, page + kAltStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) return false;
    // A guard page below, so an overflow of the handler's stack faults at once.
    mprotect(stack, page, PROT_NONE);
    void* maps =
        mmap(nullptr, kMapsCapacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (maps == MAP_FAILED) {
        munmap(stack, page + kAltStackSize);
        return false;
    }
    g_altStackBase = stack;
    g_mapsBuffer = static_cast<char*>(maps);
    g_resourcesReady = true;
    return true;
}

void restoreHandlers(int count) {
    for (int i = 0; i < count; ++i) {
        struct sigaction current;
        // Only ours: a handler installed after ours stays where it is.
        if (sigaction(kSignals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
            current.sa_sigaction == onFatalSignal)
            sigaction(kSignals[i], &g_previous[i], nullptr);
    }
}

}  // namespace

size_t dumpNamePrefix(const char* exePath, char* out, size_t outSize) {
    const char* name = exePath ? exePath : "";
    if (const char* slash = strrchr(name, '/')) name = slash + 1;
    size_t len = strlen(name);
    const char* dot = strrchr(name, '.');
    if (dot && dot != name) len = static_cast<size_t>(dot - name);
    if (outSize > 0) {
        const size_t n = len < outSize - 1 ? len : outSize - 1;
        memcpy(out, name, n);
        out[n] = '\0';
    }
    return len;
}

bool installCrashHandler() {
    if (g_installed) return true;
    if (!allocateResources()) return false;

    computePrefix();
    readSystemInfo();
    const int64_t fixed = g_testClock.load();
    buildTzTable(fixed ? fixed : static_cast<int64_t>(time(nullptr)));

    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    stack_t ours{};
    ours.ss_sp = static_cast<char*>(g_altStackBase) + page;
    ours.ss_size = kAltStackSize;
    ours.ss_flags = 0;
    if (sigaltstack(&ours, &g_previousAltStack) != 0) return false;
    g_altStackSet = true;

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Another fatal signal while a dump is being written kills the process
    // outright instead of re-entering the writer.
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaddset(&action.sa_mask, sig);

    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            restoreHandlers(i);
            sigaltstack(&g_previousAltStack, nullptr);
            g_altStackSet = false;
            return false;
        }
    }
    g_installed = true;
    g_active.store(true, std::memory_order_release);
    return true;
}

void uninstallCrashHandler() {
    if (!g_installed) return;
    g_active.store(false, std::memory_order_release);
    restoreHandlers(kSignalCount);
    if (g_altStackSet) {
        stack_t current;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        if (sigaltstack(nullptr, &current) == 0 &&
            current.ss_sp == static_cast<char*>(g_altStackBase) + page) {
            stack_t previous = g_previousAltStack;
            if (previous.ss_flags & SS_DISABLE) {
                previous.ss_sp = nullptr;
                previous.ss_size = 0;
                previous.ss_flags = SS_DISABLE;
            }
            sigaltstack(&previous, nullptr);
        }
        g_altStackSet = false;
    }
    // The stack and the buffers stay mapped: another thread may still have
    // the stack set, and a later install reuses them.
    g_installed = false;
}

bool crashHandlerInstalled() { return g_installed; }

const char* crashDumpPrefix() { return g_prefix; }

void setCrashClockForTest(std::time_t t) { g_testClock.store(static_cast<int64_t>(t)); }

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashForTest() {
    // The address comes from a volatile so the compiler can neither prove it
    // null (and emit a trap, which raises SIGILL) nor drop the store.
    static volatile std::uintptr_t target = 0;
    *reinterpret_cast<volatile int*>(target) = 0;
}

}  // namespace os
