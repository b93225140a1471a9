// Helpers over the exec hooks, for the tests of the modules that log and
// allocate through them: capture the diagnostic lines, and make the vector
// allocator fail on purpose.
#ifndef TESTS_SUPPORT_EXEC_HOOKS_SUPPORT_H
#define TESTS_SUPPORT_EXEC_HOOKS_SUPPORT_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/exec.h"
#include "exec_internal.h"

// Collects every diagnostic line written while it lives.
class ScopedLogCapture
{
public:
	ScopedLogCapture()
	{
		SetDebugSink(&ScopedLogCapture::Collect, this);
	}
	~ScopedLogCapture()
	{
		SetDebugSink(nullptr, nullptr);
	}
	ScopedLogCapture(const ScopedLogCapture &) = delete;
	ScopedLogCapture &operator=(const ScopedLogCapture &) = delete;

	const std::vector<std::string> &Lines() const
	{
		return lines_;
	}
	std::string All() const
	{
		std::string all;
		for (const std::string &line : lines_)
		{
			all += line;
		}
		return all;
	}

private:
	static void Collect(const char *text, size_t length, void *user_data)
	{
		static_cast<ScopedLogCapture *>(user_data)->lines_.emplace_back(text, length);
	}

	std::vector<std::string> lines_;
};

// Makes allocations of the vector allocator fail while it lives. The modes:
// every allocation from the n-th on (counting from 1), only the n-th, or every
// allocation of at least a given size. It also counts the allocations asked for.
class ScopedAllocFault
{
public:
	enum Mode
	{
		FAIL_FROM_NTH,
		FAIL_ONLY_NTH,
		FAIL_FROM_SIZE,
		FAIL_NONE
	};

	ScopedAllocFault(Mode mode, size_t value)
	{
		s_mode = mode;
		s_value = value;
		s_count = 0;
		SetAllocFaultHook(&ScopedAllocFault::Decide);
	}
	~ScopedAllocFault()
	{
		SetAllocFaultHook(nullptr);
	}
	ScopedAllocFault(const ScopedAllocFault &) = delete;
	ScopedAllocFault &operator=(const ScopedAllocFault &) = delete;

	static size_t Count()
	{
		return s_count;
	}

private:
	static BOOL Decide(size_t size)
	{
		++s_count;
		switch (s_mode)
		{
		case FAIL_FROM_NTH:
			return s_count >= s_value ? FALSE : TRUE;
		case FAIL_ONLY_NTH:
			return s_count == s_value ? FALSE : TRUE;
		case FAIL_FROM_SIZE:
			return size >= s_value ? FALSE : TRUE;
		default:
			return TRUE;
		}
	}

	static inline Mode s_mode = FAIL_NONE;
	static inline size_t s_value = 0;
	static inline size_t s_count = 0;
};

#endif
