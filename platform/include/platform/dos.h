/* Files, directory locks, paths, console output, argument parsing, name
 * patterns and the "URL:" hand-over to the web browser. */
#ifndef PLATFORM_DOS_H
#define PLATFORM_DOS_H

#include "platform/types.h"
#include "platform/utility.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Handles ----------------------------------------------------------- */

/* One opaque handle type serves for open files and for directory locks.
 * The null handle (ZERO) is "no file" for files; for locks it is the null
 * lock, which stands for the root directory (see SetCurrentDir). */
struct DosHandle;
typedef struct DosHandle *BPTR;
#define ZERO ((BPTR) 0)

/* ---- Errors ------------------------------------------------------------ */

/* Every failing call leaves one of these for IoErr; successful calls leave
 * the last value alone unless they say otherwise. */
#define ERROR_NONE                 0
#define ERROR_NO_FREE_STORE        1 /* out of memory */
#define ERROR_OBJECT_NOT_FOUND     2
#define ERROR_OBJECT_WRONG_TYPE    3 /* e.g. a directory opened as a file */
#define ERROR_READ_PROTECTED       4
#define ERROR_WRITE_PROTECTED      5 /* read-only place or file */
#define ERROR_DISK_FULL            6
#define ERROR_IO                   7 /* any other failure of the system */
#define ERROR_BAD_NUMBER           8 /* bad mode, size or /N value */
#define ERROR_LINE_TOO_LONG        9 /* a result does not fit its buffer */
#define ERROR_INVALID_LOCK         10
#define ERROR_ACTION_NOT_KNOWN     11 /* e.g. FRead on a lock */
#define ERROR_BAD_TEMPLATE         12 /* ReadArgs: template cannot be used */
#define ERROR_REQUIRED_ARG_MISSING 13 /* ReadArgs: an /A item was not given */
#define ERROR_TOO_MANY_ARGS        14 /* ReadArgs: a word fits no item */
#define ERROR_KEY_NEEDS_ARG        15 /* ReadArgs: keyword without its value */
#define ERROR_UNMATCHED_QUOTES     16 /* ReadArgs: a quote is not closed */
#define ERROR_HELP_REQUESTED       17 /* ReadArgs: the line was a lone "?" */
#define ERROR_BAD_PATTERN          18 /* ParsePattern: syntax error */
#define ERROR_BUFFER_OVERFLOW      19 /* ParsePattern: destination too small */
#define ERROR_NO_URL_HANDLER       20 /* no way to reach the web browser */
#define ERROR_NAME_TOO_LONG        21
#define ERROR_OBJECT_IN_USE        22 /* another save of the file holds it */
#define ERROR_OBJECT_TOO_LARGE     23 /* a text of MAX_TEXT_LENGTH bytes or more */
#define ERROR_NOT_TEXT             24 /* a text holds a zero byte */

/* The error of the last failing call in the calling thread: each thread
 * has its own, as each task has. */
int32 IoErr(void);
/* Sets the error that IoErr returns; returns the previous one. */
int32 SetIoErr(int32 error);

/* ---- Files ------------------------------------------------------------- */

#define MODE_READWRITE 1004 /* open for reading and writing; created if missing, not emptied */
#define MODE_OLDFILE   1005 /* open an existing file for reading */
#define MODE_NEWFILE   1006 /* create for writing, emptying an existing file */

/* The longest path the system takes, terminator included. */
#define MAX_PATH_SIZE 4096

/* Opens a file. `buffer_size` is a hint and may be 0 (the default); reads
 * and writes go straight to the system. Directories are refused
 * (ERROR_OBJECT_WRONG_TYPE). A name beginning with "URL:" goes to the
 * browser hand-over (below). Returns ZERO on failure (IoErr tells why).
 * Only for names the program makes itself: see FOpenPath. */
BPTR FOpen(CONST_STRPTR name, int32 mode, int32 buffer_size);
/* FOpen for a name that is a path and nothing else: no device name is
 * looked for, so "URL:file=x.md" is the file x.md in the folder
 * "URL:file=" of the current directory. Every name that comes from the
 * user (command line, file requester, dropped icon, settings) is opened
 * this way: a file name must never start a browser. */
BPTR FOpenPath(CONST_STRPTR name, int32 mode, int32 buffer_size);
/* The program's standard input as an open file for FRead and
 * ReadWholeText. It belongs to the program: FClose leaves it open. */
BPTR Input(void);
/* Closes a file; FALSE when the system reported an error on closing (data
 * may not have been written). ZERO is ignored (TRUE). */
BOOL FClose(BPTR file);
/* The size of an open file in bytes, or -1 on error or for a file whose
 * size the system does not know (pipes, devices). */
int64 GetFileSize(BPTR file);
/* Reads `count` blocks of `block_size` bytes. Returns the number of WHOLE
 * blocks that came in: a block counts only when all its bytes did. Short
 * reads of the system are continued until the end of the file. Blocks of
 * size 0 always count. On a failure IoErr tells why. */
size_t FRead(BPTR file, APTR buffer, size_t block_size, size_t count);
/* Writes `count` blocks of `block_size` bytes; returns the number of whole
 * blocks written. A short write (disk full) leaves a smaller count. */
size_t FWrite(BPTR file, const void *buffer, size_t block_size, size_t count);

/* ---- Whole texts and file stamps --------------------------------------- */

/* Texts of this many bytes (4 GiB) or more are refused. */
#define MAX_TEXT_LENGTH ((uint64) 1 << 32)

/* Reads an open file from where it stands to its end into a new block
 * (FreeVec) with a zero byte after the data, and stores the data's length
 * in *length_p. The end of the file is where reading ends, not the size the
 * system reports (files of /proc report 0). Memory stays bounded whatever
 * the input: null with IoErr ERROR_NOT_TEXT as soon as a zero byte arrives
 * (the text could not be handled as a string), ERROR_OBJECT_TOO_LARGE when
 * the text reaches MAX_TEXT_LENGTH bytes (a file whose size already says so
 * is not read at all), or the error of a failed read or allocation. */
STRPTR ReadWholeText(BPTR file, size_t *length_p);

/* What identifies a file's contents on disk without reading them: any
 * change by another program changes at least one of these. */
struct FileStamp
{
	uint64 fs_device;
	uint64 fs_inode;
	int64 fs_size;
	int64 fs_seconds; /* last modification */
	int64 fs_nanoseconds;
};

/* Opens the path with FOpenPath, refuses anything but a regular file
 * (ERROR_OBJECT_WRONG_TYPE; a pipe or device could block or never end) and
 * reads it with ReadWholeText. With `stamp_p`, stores the stamp the file
 * had when it was opened. */
STRPTR ReadTextFile(CONST_STRPTR path, size_t *length_p, struct FileStamp *stamp_p);
/* The stamp of an open file; FALSE (IoErr set) on failure. */
BOOL GetFileStamp(BPTR file, struct FileStamp *stamp_p);
/* The stamp of the file a path names now (links followed, no device
 * names); FALSE with ERROR_OBJECT_NOT_FOUND when there is none. */
BOOL ExamineFileStamp(CONST_STRPTR path, struct FileStamp *stamp_p);
/* TRUE when both stamps describe the same contents of the same file. */
BOOL SameFileStamp(const struct FileStamp *a_p, const struct FileStamp *b_p);

/* ---- Locks and the current directory ---------------------------------- */

#define ACCESS_READ  1
#define ACCESS_WRITE 2 /* accepted like ACCESS_READ: locks are never exclusive here */

/* A lock on a file or directory (relative names resolve against the
 * current directory). ZERO when it does not exist. */
BPTR Lock(CONST_STRPTR name, int32 access_mode);
/* Releases a lock; ZERO is ignored. The lock that is the current directory
 * (and the program's start directory) cannot be released and is kept. */
void UnLock(BPTR lock);
/* A second lock on the same object; ZERO for ZERO or on failure. */
BPTR DupLock(BPTR lock);
/* Makes the directory of `lock` the process's current directory and
 * returns the previous current-directory lock, which the caller later
 * passes back to restore it. The first call returns the lock of the
 * directory the program was started in (or ZERO when that directory no
 * longer exists). SetCurrentDir(ZERO) makes the root directory current.
 * When the switch fails, nothing changes and the current lock is returned. */
BPTR SetCurrentDir(BPTR lock);
/* Writes the full path of the locked object into `buffer` (at most `size`
 * bytes with the terminator). FALSE (buffer empty) when it does not fit or
 * the lock is ZERO, which names no object. */
BOOL NameFromLock(BPTR lock, STRPTR buffer, uint32 size);

/* ---- Path helpers ----------------------------------------------------- */

/* Appends `file_s` to the drawer path in `dir_buffer` (of `size` bytes):
 * 'Work:docs' + 'a.md' = 'Work:docs/a.md', 'Work:' + 'a.md' = 'Work:a.md',
 * '/home/u' + 'a.md' = '/home/u/a.md', '/' + 'a.md' = '/a.md'. An empty
 * name leaves the drawer as it is; a name beginning with '/' replaces the
 * drawer, and so does a name with a volume (':') when the drawer itself is
 * a volume path. In a Linux directory ('/home/u') a ':' is an ordinary
 * character of a file name. Returns FALSE and leaves the buffer untouched
 * when the result does not fit. */
BOOL AddPart(STRPTR dir_buffer, CONST_STRPTR file_s, uint32 size);
/* The last component of a path (points into `path`): "a.md" for
 * "Work:docs/a.md", "/home/u/a.md" and "Work:a.md"; "" for "Work:" and "/". */
STRPTR FilePart(CONST_STRPTR path);
/* Where the last component begins, without a separator before it: cutting
 * the path there leaves its drawer ("Work:docs", "Work:", "/home/u", "/"). */
STRPTR PathPart(CONST_STRPTR path);

/* ---- Console ---------------------------------------------------------- */

/* Writes a string to standard output; 0 on success, -1 on failure. */
int32 PutStr(CONST_STRPTR string_s);
/* printf to standard output; the number of bytes written or -1. */
int32 Printf(CONST_STRPTR format, ...) __attribute__((format(printf, 1, 2)));

/* ---- Arguments -------------------------------------------------------- */

/* Parse state of ReadArgs. A caller may pass its own record (zeroed) to
 * give a line to parse in rda_Line; then FreeArgs releases the values but
 * not the record. */
struct RDArgs
{
	CONST_STRPTR rda_Line; /* when set: parse this line instead of the program's arguments */
	APTR rda_Values;       /* private: memory that holds the parsed values */
	uint32 rda_Flags;      /* private */
};

/* Registers the program's command line (start-up calls this once with
 * main's arguments; argv[0] is the program and is skipped). The words are
 * taken as the shell left them: quoting was already done by the shell.
 * Being the start of every program, it also makes a write past the
 * file-size limit fail instead of ending the process, as
 * InstallBreakSignalHandlers in exec does. */
void SetProgramArguments(int argc, char **argv);

/* Parses the program's arguments (or rdargs->rda_Line) against `template_s`
 * and fills one slot of `array` per template item. Template: items split by
 * ',', each "NAME" or "NAME=ALIAS", with modifiers /A (required), /K (must be
 * given with its keyword), /S (a switch: slot becomes non-zero), /N (a
 * number: slot points to an int32), /M (many: slot points to a
 * null-terminated array of strings; only one per template). Keywords match
 * in any letter case; a value follows its keyword as the next word or after
 * '='; a positional item may also be given with its keyword; double quotes
 * keep spaces ("*\"" is a quote inside quotes, "**" a star, "*n" a line
 * end) and a quoted word is never a keyword. Slots of items that were not
 * given keep their previous content. Returns null when the line does not
 * fit (array untouched, IoErr says why: a lone "?" gives
 * ERROR_HELP_REQUESTED so that the caller can show the template). The
 * values stay valid until FreeArgs. */
struct RDArgs *ReadArgs(CONST_STRPTR template_s, IPTR *array, struct RDArgs *rdargs);
/* Releases what ReadArgs allocated; null is ignored. */
void FreeArgs(struct RDArgs *rdargs);

/* ---- Patterns --------------------------------------------------------- */

/* Tokenises a name pattern for MatchPattern. Wildcards: '?' one character,
 * '#x' any number of x (so "#?" is anything), '(a|b)' alternatives, '~x'
 * anything that does not match the rest of the pattern (to the next '|' or
 * ')'), '[abc]' and '[a-z]' one character of a set ('[~abc]' not of it),
 * '%' the empty string, "'" makes the next character literal. The
 * destination needs at most (strlen(source) + 1) * 2 bytes. Returns 1 when
 * the pattern has wildcards, 0 when it is plain text, -1 on a syntax error
 * or when the destination is too small (IoErr tells which). Groups,
 * negations and repeated '#' may nest 64 levels deep. */
int32 ParsePattern(CONST_STRPTR source, STRPTR dest_buffer, int32 dest_size);
/* The same for matching without regard to letter case (ASCII letters). */
int32 ParsePatternNoCase(CONST_STRPTR source, STRPTR dest_buffer, int32 dest_size);
/* TRUE when the whole `name` matches the tokenised pattern. A pattern
 * tokenised by ParsePatternNoCase always matches without regard to case.
 * Time grows linearly with the name for patterns without '~'; each
 * negation costs up to the square of the name's length (names, not
 * documents, are what patterns are for). */
BOOL MatchPattern(CONST_STRPTR tokenised, CONST_STRPTR name);
BOOL MatchPatternNoCase(CONST_STRPTR tokenised, CONST_STRPTR name);

/* ---- Browser hand-over ("URL:") ------------------------------------- */

/* FOpen("URL:NIL:", MODE_OLDFILE, 0) succeeds when a file can be handed to
 * the default web browser; FOpen("URL:file=" + path, MODE_OLDFILE, 0) hands
 * that file over (as a percent-encoded file:// URL; relative paths are made
 * absolute), FOpen("URL:" + an http:// or https:// address) hands that web
 * page over (bytes a URL cannot hold percent-encoded), and neither waits for
 * the browser. Both return a handle that
 * only FClose accepts. The hand-over starts "xdg-open" from PATH with the
 * URL as its one argument (never through a shell), in a session of its
 * own, and reaps it when it ends. */

/* The process's requester window: system requesters (e.g. "insert volume")
 * would open over it; (APTR) -1 switches them off. The file layer here never
 * shows such requesters, but callers switch them off around checks that must
 * stay silent and restore the previous value afterwards. */
#define PROC_WINDOW_NO_REQUESTERS ((APTR) -1)
APTR SetProcWindow(APTR window);
APTR GetProcWindow(void);

#ifdef __cplusplus
}
#endif

#endif
