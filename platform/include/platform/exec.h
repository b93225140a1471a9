/* Memory, debug output and signals. */
#ifndef PLATFORM_EXEC_H
#define PLATFORM_EXEC_H

#include "platform/types.h"
#include "platform/utility.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Vector allocator -------------------------------------------------- */

/* Tags of AllocVecTags. */
#define AVT_Type           0x80001001u /* memory type, ignored on Linux */
#define AVT_ClearWithValue 0x80001002u /* fill the block with this byte value */
#define AVT_Lock           0x80001003u /* ignored on Linux */

#define MEMF_ANY     0u
#define MEMF_PRIVATE 0u
#define MEMF_SHARED  0u
#define MEMF_CLEAR   (1u << 16)

/* Allocate a block of `size` bytes; the tag list may ask for a fill value.
 * Returns null when memory is short (or when a test refuses the allocation).
 * A block of size 0 is a valid, releasable block. */
APTR AllocVecTagList(uint32 size, const struct TagItem *tags);
APTR AllocVecTags(uint32 size, ...); /* tags, ended by TAG_DONE */
/* The 64-bit size form, for whole files and big documents. */
APTR AllocVecTagList64(size_t size, const struct TagItem *tags);
/* Release a block of the vector allocator; a null pointer is ignored. */
void FreeVec(APTR memory);

/* ---- Debug output ------------------------------------------------------ */

/* Writes a formatted line to the system's debug output (standard error on
 * Linux, which the desktop routes to the journal). */
void DebugPrintF(CONST_STRPTR format, ...) __attribute__((format(printf, 1, 2)));

/* Debug output goes to a sink instead of stderr: a program that keeps each
 * job's lines together (the converter's workers), or a test capturing it.
 * While a sink is set, nothing is written to stderr. Null restores stderr. */
typedef void (*DebugSink)(const char *text, size_t length, void *user_data);
void SetDebugSink(DebugSink sink, void *user_data);
/* Whether diagnostic lines are asked for on standard error (SCRIVLET_DEBUG=1);
 * for a sink that collects lines and writes them out later. */
BOOL DebugOutputRequested(void);

/* ---- Signals ----------------------------------------------------------- */

#define SIGBREAKB_CTRL_C 12
#define SIGBREAKF_CTRL_C (1u << SIGBREAKB_CTRL_C) /* 0x1000 */
#define SIGBREAKF_CTRL_D (1u << 13)
#define SIGBREAKF_CTRL_E (1u << 14)
#define SIGBREAKF_CTRL_F (1u << 15)
/* The signal that the toolkit raises when window events are waiting. */
#define SIGF_GUI_EVENTS (1u << 20)

/* Blocks until one of the signals in `signal_set` arrives and returns the
 * received ones (clearing them). SIGINT and SIGTERM raise SIGBREAKF_CTRL_C. */
uint32 Wait(uint32 signal_set);
/* Sets signals for this process, waking a pending Wait. */
void Signal(uint32 signal_set);
/* Returns the currently pending signals; those in `mask` take `new_signals`. */
uint32 SetSignal(uint32 new_signals, uint32 mask);

/* The toolkit plugs its event loop in here: Wait then blocks inside the
 * toolkit's event processing and returns SIGF_GUI_EVENTS when it handled
 * some, until a break arrives. `wake` is called from Signal to interrupt. */
typedef uint32 (*WaitProvider)(uint32 signal_set);
typedef void (*WakeProvider)(void);
void SetWaitProvider(WaitProvider wait, WakeProvider wake);

/* Routes SIGINT and SIGTERM to SIGBREAKF_CTRL_C (installed once by start-up).
 * Also makes a write past the file-size limit (ulimit -f) fail with an
 * error, so that the save reports it, instead of ending the process with
 * SIGXFSZ; SetProgramArguments does that too. */
void InstallBreakSignalHandlers(void);
/* The file descriptor that becomes readable when a break arrives (for the
 * toolkit's event loop); -1 before InstallBreakSignalHandlers. */
int GetBreakSignalFd(void);

#ifdef __cplusplus
}
#endif

#endif
