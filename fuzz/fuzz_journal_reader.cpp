// The recovery journal's reader: any bytes are either refused with a reason
// and nothing handed out, or give back a terminated text, the same when read
// twice; never a crash, a read out of bounds or a leak.
#include "recovery_journal.h"
#include "recovery_journal_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data_p, size_t size)
{
	RecoveredText text;
	char reason[256];
	reason[0] = '\0';
	if (!ParseRecoveryJournal(data_p, size, &text, reason, sizeof reason))
	{
		// Refused: a reason, and nothing handed out.
		if (reason[0] == '\0' || text.rt_units_p || text.rt_filename_s)
		{
			std::abort();
		}
		return 0;
	}
	if (!text.rt_units_p || text.rt_units_p[text.rt_count] != 0)
	{
		std::abort();
	}
	RecoveredText again;
	if (!ParseRecoveryJournal(data_p, size, &again, reason, sizeof reason) || again.rt_count != text.rt_count ||
		std::memcmp(again.rt_units_p, text.rt_units_p, text.rt_count * sizeof(uint16)) != 0 ||
		again.rt_complete_flag != text.rt_complete_flag)
	{
		std::abort();
	}
	FreeRecoveredText(&again);
	FreeRecoveredText(&text);
	return 0;
}
