// Memory, debug output and signals of the platform layer.
#include "exec_internal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Every block carries its size in front so that FreeVec needs nothing else.
struct BlockHeader
{
	size_t size;
	size_t pad; // keeps the user block 16-byte aligned; marks a mapped block
};

AllocFaultHook s_alloc_fault_hook = nullptr;
DebugSink s_debug_sink = nullptr;
void *s_debug_sink_data = nullptr;

std::atomic<uint32> s_pending_signals{0};
WaitProvider s_wait_provider = nullptr;
WakeProvider s_wake_provider = nullptr;
int s_break_pipe[2] = {-1, -1};

// Large blocks (a megabyte or more: a document, its HTML) are mapped
// straight from the system, starting on a huge-page boundary and asked to be
// backed by huge pages. The C library maps most blocks of that size anew for
// each allocation, and filling one then takes a page fault for every 4 KiB,
// which on a virtual machine can cost more than producing the bytes (a 1 MB
// document's text and HTML took 5 ms of faults, more than its conversion).
// Smaller blocks stay on the C library's heap, where they are reused without
// faults.
// The mapped pages come zeroed and go back to the system on release. The
// sanitizer build keeps every block on the heap so that the leak checker sees
// them all.
#if defined(__SANITIZE_ADDRESS__)
#define PLATFORM_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLATFORM_HEAP_ONLY 1
#endif
#endif
const size_t S_MAPPED_MARK = 0x4D415050u;

#if !defined(PLATFORM_HEAP_ONLY)
const size_t S_MAPPED_BLOCK_SIZE = static_cast<size_t>(1) << 20;
const size_t S_HUGE_PAGE_SIZE = static_cast<size_t>(2) << 20;

// The length a mapped block of `length` bytes really takes.
size_t MappedLength(size_t length)
{
	return (length + S_HUGE_PAGE_SIZE - 1) & ~(S_HUGE_PAGE_SIZE - 1);
}

// Maps length bytes starting on a huge-page boundary, so that every 2 MiB
// of the block can be one huge page; null when the system refuses.
void *MapLargeBlock(size_t length)
{
	// The length is rounded up to whole huge pages: a tail that only
	// partly covers one would be filled page by 4 KiB page, and on a
	// virtual machine those few hundred faults cost more than the rest of
	// the block. Pages never written are never backed, so the rounding
	// costs address space only.
	if (length > SIZE_MAX - 2 * S_HUGE_PAGE_SIZE)
	{
		return nullptr;
	}
	const size_t mapped_length = MappedLength(length);

	// Map a huge page more than needed and give back the unaligned ends.
	char *raw_p = static_cast<char *>(mmap(nullptr, mapped_length + S_HUGE_PAGE_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
	if (raw_p == MAP_FAILED)
	{
		return nullptr;
	}
	char *start_p = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw_p) + S_HUGE_PAGE_SIZE - 1) & ~(S_HUGE_PAGE_SIZE - 1));
	const size_t head = static_cast<size_t>(start_p - raw_p);
	if (head > 0)
	{
		munmap(raw_p, head);
	}
	const size_t tail = S_HUGE_PAGE_SIZE - head;
	if (tail > 0)
	{
		munmap(start_p + mapped_length, tail);
	}
	madvise(start_p, mapped_length, MADV_HUGEPAGE); // a hint; may be refused
	return start_p;
}
#endif

APTR AllocateBlock(size_t size, const struct TagItem *tags)
{
	if (s_alloc_fault_hook && !s_alloc_fault_hook(size))
	{
		return nullptr;
	}
	if (size > SIZE_MAX - sizeof(BlockHeader))
	{
		return nullptr;
	}
	struct TagItem *fill_p = FindTagItem(AVT_ClearWithValue, tags);
	const bool zero_fill = fill_p && (fill_p->ti_Data & 0xFF) == 0;
	BlockHeader *header_p = nullptr;
	size_t mark = 0;

#if !defined(PLATFORM_HEAP_ONLY)
	if (size >= S_MAPPED_BLOCK_SIZE)
	{
		header_p = static_cast<BlockHeader *>(MapLargeBlock(sizeof(BlockHeader) + size));
		if (!header_p)
		{
			return nullptr;
		}
		mark = S_MAPPED_MARK;
	}
#endif

	if (!header_p)
	{
		// A zero fill comes from calloc, which knows when memory is fresh
		// and zero already.
		header_p = static_cast<BlockHeader *>(zero_fill
				? std::calloc(1, sizeof(BlockHeader) + size)
				: std::malloc(sizeof(BlockHeader) + size));
		if (!header_p)
		{
			return nullptr;
		}
	}
	header_p->size = size;
	header_p->pad = mark;
	void *block_p = header_p + 1;
	if (fill_p && !zero_fill)
	{
		std::memset(block_p, static_cast<int>(fill_p->ti_Data & 0xFF), size);
	}
	return block_p;
}

} // namespace

extern "C" {

APTR AllocVecTagList(uint32 size, const struct TagItem *tags)
{
	return AllocateBlock(size, tags);
}

APTR AllocVecTagList64(size_t size, const struct TagItem *tags)
{
	return AllocateBlock(size, tags);
}

APTR AllocVecTags(uint32 size, ...)
{
	struct TagItem tags[8];
	size_t n = 0;
	va_list args;
	va_start(args, size);
	for (;;)
	{
		Tag tag = va_arg(args, Tag);
		if (tag == TAG_DONE || n == 7)
		{
			break;
		}
		tags[n].ti_Tag = tag;
		tags[n].ti_Data = va_arg(args, IPTR);
		++n;
	}
	va_end(args);
	tags[n].ti_Tag = TAG_DONE;
	tags[n].ti_Data = 0;
	return AllocateBlock(size, tags);
}

void FreeVec(APTR memory)
{
	if (memory)
	{
		BlockHeader *header_p = static_cast<BlockHeader *>(memory) - 1;
		if (header_p->pad == S_MAPPED_MARK)
		{
#if !defined(PLATFORM_HEAP_ONLY)
			munmap(header_p, MappedLength(sizeof(BlockHeader) + header_p->size));
#endif
		}
		else
		{
			std::free(header_p);
		}
	}
}

void SetAllocFaultHook(AllocFaultHook hook)
{
	s_alloc_fault_hook = hook;
}

namespace {

// Without a sink, diagnostic lines reach standard error only when asked
// for with SCRIVLET_DEBUG=1: a desktop program keeps its terminal quiet.
bool DebugOutputWanted()
{
	if (s_debug_sink)
	{
		return true;
	}
	return DebugOutputRequested();
}

} // namespace

BOOL DebugOutputRequested(void)
{
	const char *value_s = std::getenv("SCRIVLET_DEBUG");
	return value_s && std::strcmp(value_s, "1") == 0;
}

void DebugPrintF(CONST_STRPTR format, ...)
{
	if (!DebugOutputWanted())
	{
		return;
	}
	char small[512];
	va_list args;
	va_start(args, format);
	va_list copy;
	va_copy(copy, args);
	int length = std::vsnprintf(small, sizeof small, format, args);
	va_end(args);
	if (length < 0)
	{
		va_end(copy);
		return;
	}
	char *text = small;
	char *big = nullptr;
	if (static_cast<size_t>(length) >= sizeof small)
	{
		big = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
		if (big)
		{
			std::vsnprintf(big, static_cast<size_t>(length) + 1, format, copy);
			text = big;
		}
		else
		{
			length = sizeof small - 1;
		}
	}
	va_end(copy);
	if (s_debug_sink)
	{
		s_debug_sink(text, static_cast<size_t>(length), s_debug_sink_data);
	}
	else
	{
		std::fwrite(text, 1, static_cast<size_t>(length), stderr);
		if (length == 0 || text[length - 1] != '\n')
		{
			std::fputc('\n', stderr);
		}
	}
	std::free(big);
}

void SetDebugSink(DebugSink sink, void *user_data)
{
	s_debug_sink = sink;
	s_debug_sink_data = user_data;
}

uint32 SetSignal(uint32 new_signals, uint32 mask)
{
	uint32 old = s_pending_signals.load();
	while (!s_pending_signals.compare_exchange_weak(old, (old & ~mask) | (new_signals & mask)))
	{
	}
	return old;
}

void Signal(uint32 signals)
{
	s_pending_signals.fetch_or(signals);
	if (s_wake_provider)
	{
		s_wake_provider();
	}
	else if (s_break_pipe[1] >= 0)
	{
		// Wake a Wait that sleeps on the break pipe.
		const char byte = 's';
		ssize_t ignored = write(s_break_pipe[1], &byte, 1);
		(void) ignored;
	}
}

void SetWaitProvider(WaitProvider wait, WakeProvider wake)
{
	s_wait_provider = wait;
	s_wake_provider = wake;
}

uint32 Wait(uint32 signal_set)
{
	for (;;)
	{
		uint32 pending = s_pending_signals.load();
		if (s_break_pipe[0] >= 0)
		{
			char drain[64];
			while (read(s_break_pipe[0], drain, sizeof drain) > 0)
			{
			}
		}
		pending = s_pending_signals.load();
		uint32 hit = pending & signal_set;
		if (hit)
		{
			s_pending_signals.fetch_and(~hit);
			return hit;
		}
		if (s_wait_provider)
		{
			uint32 received = s_wait_provider(signal_set);
			if (received & signal_set & ~SIGBREAKF_CTRL_C)
			{
				uint32 extra = s_pending_signals.load() & signal_set;
				s_pending_signals.fetch_and(~extra);
				return (received & signal_set) | extra;
			}
			continue;
		}
		if (s_break_pipe[0] >= 0)
		{
			fd_set fds;
			FD_ZERO(&fds);
			FD_SET(s_break_pipe[0], &fds);
			select(s_break_pipe[0] + 1, &fds, nullptr, nullptr, nullptr);
		}
		else
		{
			usleep(10000);
		}
	}
}

} // extern "C"

namespace {

void BreakHandler(int)
{
	s_pending_signals.fetch_or(SIGBREAKF_CTRL_C);
	if (s_break_pipe[1] >= 0)
	{
		const char byte = 'b';
		ssize_t ignored = write(s_break_pipe[1], &byte, 1);
		(void) ignored;
	}
}

} // namespace

extern "C" {

void InstallBreakSignalHandlers(void)
{
	if (s_break_pipe[0] < 0)
	{
		if (pipe(s_break_pipe) == 0)
		{
			for (int fd : s_break_pipe)
			{
				fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
				fcntl(fd, F_SETFD, FD_CLOEXEC);
			}
		}
	}
	struct sigaction action;
	std::memset(&action, 0, sizeof action);
	action.sa_handler = BreakHandler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGINT, &action, nullptr);
	sigaction(SIGTERM, &action, nullptr);
	IgnoreFileSizeSignal();
}

void IgnoreFileSizeSignal(void)
{
	// By default a write past the file-size limit ends the process before
	// the write can fail: a save would die instead of reporting that the
	// disk would not take the file, and the editor would lose the text.
	// Ignored, the write fails with EFBIG like a full disk.
	struct sigaction action;
	std::memset(&action, 0, sizeof action);
	action.sa_handler = SIG_IGN;
	sigemptyset(&action.sa_mask);
	sigaction(SIGXFSZ, &action, nullptr);
}

int GetBreakSignalFd(void)
{
	return s_break_pipe[0];
}

} // extern "C"
