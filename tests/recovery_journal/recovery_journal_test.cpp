// The recovery journal on its own: a base copy and a log of edits written and
// replayed, torn and damaged files, the lock that keeps a running editor's
// journal from being offered, the bounds on kept journals, the folder's
// permissions, and a folder that cannot be written.
#include "recovery_journal.h"
#include "recovery_journal_internal.h"

#include "platform/exec.h"
#include "string_utils.h"

#include "scratch_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ASCII (and Latin-1) text as units.
std::u16string U(const std::string &text)
{
	// Each byte becomes one UTF-16 unit of the same value, read as unsigned char so that bytes
	// 0x80 to 0xFF give U+0080 to U+00FF; "caf\xE9" becomes four units ending in U+00E9.
	// Multi-byte UTF-8 is not decoded.
	std::u16string units;
	for (unsigned char c : text)
	{
		units.push_back(c);
	}
	return units;
}

// One replacement as the journal takes it: e_removed units from e_position are replaced by
// e_units. An insert removes 0 units and a deletion inserts none.
struct Edit
{
	size_t e_position;
	size_t e_removed;
	std::u16string e_units;
};

// Builds the text the journal should give back. Edits apply in order, each to the text the one
// before left, so positions are relative to that text. std::u16string::replace throws if
// e_position is past the end.
void Apply(std::u16string *text_p, const Edit &edit)
{
	text_p->replace(edit.e_position, edit.e_removed, edit.e_units);
}

const uint16 *Units(const std::u16string &text)
{
	// The journal's interface takes uint16 units, and char16_t data has the same 16-bit layout, so
	// the units are passed without copying.
	return reinterpret_cast<const uint16 *>(text.data());
}

// Numbered lines joined by U+2029 until at least size units, then cut to exactly size, so the last
// line may be partial.
std::u16string MakeBigText(size_t size)
{
	std::u16string text;
	while (text.size() < size)
	{
		text += U("Line " + std::to_string(text.size()) + " of a long document") + u'\u2029';
	}
	text.resize(size);
	return text;
}

class JournalTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A fresh scratch directory per test keeps journals from one test out of the next.
		scratch_ = std::make_unique<ScratchDirectory>();
		// Never the user's own state folder.
		setenv("XDG_STATE_HOME", scratch_->Path().c_str(), 1);
		// Where the tests expect the journal's files; FolderAndFilesAreTheUsersAlone checks that a
		// kept journal's path starts with it.
		folder_ = scratch_->Path() + "/scrivlet/recovery";
	}

	static void Record(RecoveryJournal *journal_p, const Edit &edit, const JournalCodec &codec)
	{
		// The unit count is e_units.size(), so an empty e_units records a pure deletion.
		RecordJournalEdit(journal_p, edit.e_position, edit.e_removed, Units(edit.e_units), edit.e_units.size(), &codec);
	}

	static std::string PathOf(RecoveryJournal *journal_p)
	{
		// The copied path is freed here. A null path becomes "", which the tests take to mean no
		// journal file has been written yet.
		char *path_s = GetRecoveryJournalPath(journal_p);
		std::string path = path_s ? path_s : "";
		FreeCopiedString(path_s);
		return path;
	}

	// A journal of `base` changed by `batches` (each batch flushed to the disk
	// on its own), left on the disk as a quit would; its path.
	static std::string WriteKept(const std::u16string &base, const std::vector<std::vector<Edit>> &batches,
		const char *filename_s, const JournalCodec &codec = {0, 0, FALSE})
	{
		// The order is text, then name, then the batches. The path is read before
		// CloseRecoveryJournal with TRUE, which leaves the file on the disk for ListKeptJournals
		// to offer later.
		RecoveryJournal *journal_p = CreateRecoveryJournal();
		EXPECT_NE(journal_p, nullptr);
		SetJournalText(journal_p, Units(base), base.size(), &codec);
		SetJournalFilename(journal_p, filename_s);
		for (const std::vector<Edit> &batch : batches)
		{
			for (const Edit &edit : batch)
			{
				Record(journal_p, edit, codec);
			}
			FlushRecoveryJournal(journal_p);
		}
		const std::string path = PathOf(journal_p);
		CloseRecoveryJournal(journal_p, TRUE);
		return path;
	}

	static std::u16string TextOf(const RecoveredText &text)
	{
		// Copies rt_count units, so the comparison with the expected text is by value and stays
		// valid after FreeRecoveredText.
		return std::u16string(reinterpret_cast<const char16_t *>(text.rt_units_p), text.rt_count);
	}

	static BOOL Parse(const std::string &bytes, RecoveredText *text_p, char *reason_s, size_t size)
	{
		// Parses bytes in memory, so a test can cut or flip bytes of a file read with
		// ReadWholeFile without writing them back.
		return ParseRecoveryJournal(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), text_p, reason_s, size);
	}

	// Sets a kept journal's time of last change (its file's time).
	static void SetChangeTime(const std::string &path, int64 time)
	{
		// Access and change time both get the value with zero nanoseconds; flag 0 makes utimensat
		// follow a symbolic link.
		decltype(stat::st_atim) times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
		ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	}

	std::unique_ptr<ScratchDirectory> scratch_;
	std::string folder_;
};

// One replay scenario. A null rc_filename_s stands for an unnamed document and must come back as a
// null rt_filename_s.
struct ReplayCase
{
	const char *rc_label;
	std::u16string rc_base;
	std::vector<std::vector<Edit>> rc_batches;
	const char *rc_filename_s;
	JournalCodec rc_codec;
};

TEST_F(JournalTest, TheBaseAndItsEditsAreReplayedExactly)
{
	const std::u16string megabyte = MakeBigText(1024 * 1024);
	std::vector<Edit> typing;
	// "# Notes" is 7 units, so the 40 letters go in at positions 7 to 46, each after the last,
	// cycling through a to z. The five backspaces then remove positions 46 down to 42, which are
	// the last five letters typed.
	for (size_t i = 0; i < 40; ++i)
	{
		typing.push_back({7 + i, 0, std::u16string(1, static_cast<char16_t>('a' + i % 26))});
	}
	std::vector<Edit> backspaces;
	for (size_t i = 0; i < 5; ++i)
	{
		backspaces.push_back({46 - i, 1, u""});
	}
	std::vector<std::vector<Edit>> many;
	// Batch i is one edit at (i*37)%200 that removes i%3 units and inserts i in decimal; for i = 5
	// that is position 185, 2 units removed, "5" inserted.
	for (size_t i = 0; i < 700; ++i)
	{
		// Far apart, so that no two merge: more edits than one log holds.
		many.push_back({{(i * 37) % 200, i % 3, U(std::to_string(i))}});
	}
	// Codecs are {jc_encoding, jc_line_ends, jc_bom_flag}. The 1 MB case replaces everything
	// between "head" and "tail" with "X". The byte order mark case holds unpaired surrogate units,
	// which must come back unchanged.
	const ReplayCase cases[] = {
		{"a new unnamed document typed", u"", {{{0, 0, U("fresh")}}, {{5, 0, u"\u2029text"}}}, nullptr, {0, 0, FALSE}},
		{"typing and backspace in one batch", U("# Notes") + u'\u2029', {typing, backspaces}, "/home/u/notes.md", {0, 0, FALSE}},
		{"deleting", U("abcdef"), {{{4, 2, u""}}, {{0, 1, u""}}}, "/d.md", {0, 0, FALSE}},
		{"a 1 MB selection replaced", U("head") + u'\u2029' + megabyte + u'\u2029' + U("tail"),
			{{{5, megabyte.size(), U("X")}}}, "/big.md", {0, 0, FALSE}},
		{"a CRLF document keeps its codec", U("one") + u'\u2029' + U("two"), {{{7, 0, u"\u2029three"}}}, "/crlf.md", {0, 1, FALSE}},
		{"a Latin-1 document with a character it cannot hold", U("caf\xE9"), {{{4, 0, u"\u20AC"}}}, "/latin.md", {1, 0, FALSE}},
		{"UTF-8 with a byte order mark and escapes", u"a\xDC0D"
													 u"b",
			{{{1, 1, u"\xDE29"}}}, "/bom.md", {0, 3, TRUE}},
		{"a name with spaces and quotes", U("x"), {{{1, 0, U("y")}}}, "/home/u/my \"notes\" $(x).md", {0, 0, FALSE}},
		{"more edits than one log holds", MakeBigText(300), many, "/many.md", {0, 0, FALSE}},
	};
	for (const ReplayCase &c : cases)
	{
		SCOPED_TRACE(c.rc_label);
		std::u16string expected = c.rc_base;
		for (const std::vector<Edit> &batch : c.rc_batches)
		{
			for (const Edit &edit : batch)
			{
				Apply(&expected, edit);
			}
		}
		// Taken before writing, so rt_time must be no earlier than the moment the case began.
		const int64 before = std::time(nullptr);
		const std::string path = WriteKept(c.rc_base, c.rc_batches, c.rc_filename_s, c.rc_codec);
		ASSERT_FALSE(path.empty());
		RecoveredText text;
		char reason[256] = "";
		ASSERT_TRUE(ReadRecoveryJournal(path.c_str(), &text, reason, sizeof reason)) << reason;
		// Compared with == so that a failure prints only the two lengths, not a megabyte of text.
		EXPECT_TRUE(TextOf(text) == expected) << "length " << text.rt_count << ", expected " << expected.size();
		EXPECT_TRUE(text.rt_complete_flag);
		EXPECT_GE(text.rt_time, before);
		EXPECT_EQ(text.rt_codec.jc_encoding, c.rc_codec.jc_encoding);
		EXPECT_EQ(text.rt_codec.jc_line_ends, c.rc_codec.jc_line_ends);
		EXPECT_EQ(text.rt_codec.jc_bom_flag, c.rc_codec.jc_bom_flag);
		if (c.rc_filename_s)
		{
			ASSERT_NE(text.rt_filename_s, nullptr);
			EXPECT_STREQ(text.rt_filename_s, c.rc_filename_s);
		}
		else
		{
			EXPECT_EQ(text.rt_filename_s, nullptr);
		}
		FreeRecoveredText(&text);
		// Removing the folder gives the next case an empty folder.
		std::filesystem::remove_all(folder_);
	}
}

TEST_F(JournalTest, TheLogIsFoldedIntoANewBaseSoItStaysShort)
{
	// With a 100000-unit base, positions (i*7919)%90000 spread the edits out; i = 12 gives 95028 %
	// 90000 = 5028.
	const std::u16string base = MakeBigText(100000);
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	const JournalCodec codec = {0, 0, FALSE};
	SetJournalText(journal_p, Units(base), base.size(), &codec);
	std::u16string expected = base;
	for (size_t i = 0; i < 1200; ++i)
	{
		const Edit edit = {(i * 7919) % 90000, 1, U("z")};
		Apply(&expected, edit);
		Record(journal_p, edit, codec);
		FlushRecoveryJournal(journal_p);
	}
	// The bound is 200000 bytes of base plus 36000 of log, half of what the unfolded log would
	// take, so the log must have been folded into the base at least once.
	const std::string path = PathOf(journal_p);
	// 1200 entries of about 60 bytes would be 72 KB of log on a 200 KB base.
	EXPECT_LT(std::filesystem::file_size(path), 2 * base.size() + 600 * 60);
	RecoveredText text;
	char reason[256] = "";
	ASSERT_TRUE(ReadRecoveryJournal(path.c_str(), &text, reason, sizeof reason)) << reason;
	EXPECT_TRUE(TextOf(text) == expected);
	FreeRecoveredText(&text);
	// One journal and its lock, no base copy left half-way.
	EXPECT_EQ(ListDirectory(folder_).size(), 2u);
	// Closing with FALSE deletes both the journal and its lock.
	CloseRecoveryJournal(journal_p, FALSE);
	EXPECT_TRUE(ListDirectory(folder_).empty());
}

TEST_F(JournalTest, ATornLastEntryGivesBackEverythingBeforeIt)
{
	const std::u16string base = U("base text");
	const std::vector<std::vector<Edit>> batches = {{{9, 0, U(" one")}}, {{13, 0, U(" two")}}, {{17, 0, U(" three")}}};
	const std::string path = WriteKept(base, batches, "/t.md");
	// The first batch goes into the base copy, so the log holds " two" and " three"; the " three"
	// entry is 69 bytes and each cut removes 1 to 68 of them.
	const std::string whole = ReadWholeFile(path);
	// Each batch record: 5 + codec 12 + time 8 + count 4 + edit 24 + units, + 4.
	const size_t last = 5 + 12 + 8 + 4 + 24 + 2 * 6 + 4;
	// Cut anywhere inside the last entry (cut whole, the journal simply ends
	// one entry earlier).
	for (size_t cut = 1; cut < last; ++cut)
	{
		SCOPED_TRACE(cut);
		RecoveredText text;
		char reason[256] = "";
		ASSERT_TRUE(Parse(whole.substr(0, whole.size() - cut), &text, reason, sizeof reason)) << reason;
		EXPECT_FALSE(text.rt_complete_flag);
		EXPECT_TRUE(TextOf(text) == U("base text one two"));
		FreeRecoveredText(&text);
	}
}

TEST_F(JournalTest, ADamagedEntryEndsTheTextThere)
{
	const std::u16string base = U("base");
	const std::vector<std::vector<Edit>> batches = {{{4, 0, U("1")}}, {{5, 0, U("2")}}, {{6, 0, U("3")}}};
	const std::string path = WriteKept(base, batches, nullptr);
	const std::string good = ReadWholeFile(path);
	// The first edit went into the base copy ("base1"); "2" and "3" are the
	// two entries of the log, each of this size.
	const size_t record = 5 + 12 + 8 + 4 + 24 + 2 + 4;
	// Both log entries are 59 bytes, so an offset counted back from the end lands at a known
	// place. 2 * record - 53 is 65 bytes back, byte 53 of the first entry, which is its unit; 2 *
	// record - 1 is byte 1 of the first entry; record is byte 0 of the last; 1 is the last byte of
	// the file.
	struct DamageCase
	{
		const char *dc_label;
		size_t dc_at; // byte changed, counted back from the end
		char dc_value;
		const char *dc_expected;
	};
	const DamageCase cases[] = {
		{"a unit of the first entry", 2 * record - 53, 'X', "base1"},
		{"the length of the first entry", 2 * record - 1, 0x70, "base1"},
		{"the kind of the last entry", record, 9, "base12"},
		{"the check sum of the last entry", 1, 0x01, "base12"},
	};
	for (const DamageCase &c : cases)
	{
		SCOPED_TRACE(c.dc_label);
		std::string damaged = good;
		// XOR flips bits in the byte at that offset and leaves the file's length unchanged.
		damaged[damaged.size() - c.dc_at] ^= c.dc_value;
		RecoveredText text;
		char reason[256] = "";
		// Damage in the log still parses: the text stops before the damaged entry and is marked
		// incomplete, instead of being refused.
		ASSERT_TRUE(Parse(damaged, &text, reason, sizeof reason)) << reason;
		EXPECT_FALSE(text.rt_complete_flag);
		EXPECT_TRUE(TextOf(text) == U(c.dc_expected));
		FreeRecoveredText(&text);
	}
}

TEST_F(JournalTest, ADamagedHeaderOrBaseIsRefusedWithAReason)
{
	const std::string path = WriteKept(U("text"), {{{4, 0, U("!")}}}, "/name.md");
	const std::string good = ReadWholeFile(path);
	struct DamageCase
	{
		const char *dc_label;
		std::string dc_bytes;
		const char *dc_reason_part;
	};
	// Offsets 44 and 46 lie past the 16-byte header, in the part the reasons report as the base
	// copy; byte 44 is set to 0x7F and byte 46 has one bit flipped.
	std::string flipped_name = good;
	flipped_name[16 + 5 + 12 + 8 + 4 + 1] ^= 0x20;
	std::string huge_name = good;
	huge_name[16 + 5 + 12 + 8 + 3] = '\x7F';
	std::string other_version = good;
	// Setting byte 8 to 9 is reported the same as the bit flip at byte 13, as a damaged header.
	other_version[8] = 9;
	std::string header_flipped = good;
	header_flipped[13] ^= 0x01;
	const DamageCase cases[] = {
		{"empty file", "", "not a recovery journal"},
		{"other file", "# Just Markdown\n", "not a recovery journal"},
		{"header damaged", header_flipped, "header is damaged"},
		{"name damaged", flipped_name, "base copy"},
		{"name length absurd", huge_name, "base copy"},
		{"base cut", good.substr(0, 40), "base copy"},
		{"header only", good.substr(0, 16), "base copy"},
		{"another version", other_version, "header is damaged"},
	};
	for (const DamageCase &c : cases)
	{
		SCOPED_TRACE(c.dc_label);
		RecoveredText text;
		char reason[256] = "";
		// A refused file must give a reason and leave both output pointers null, so nothing needs
		// freeing.
		EXPECT_FALSE(Parse(c.dc_bytes, &text, reason, sizeof reason));
		EXPECT_NE(std::string(reason).find(c.dc_reason_part), std::string::npos) << reason;
		EXPECT_EQ(text.rt_units_p, nullptr);
		EXPECT_EQ(text.rt_filename_s, nullptr);
	}
}

TEST_F(JournalTest, NothingIsWrittenUntilTheTextIsUnsaved)
{
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	const JournalCodec codec = {0, 0, FALSE};
	const std::u16string loaded = U("as loaded");
	SetJournalText(journal_p, Units(loaded), loaded.size(), &codec);
	SetJournalFilename(journal_p, "/loaded.md");
	// A codec change alone is no edit.
	RecordJournalEdit(journal_p, 0, 0, nullptr, 0, &codec);
	FlushRecoveryJournal(journal_p);
	// The text as loaded is not yet unsaved, so flushing writes no file.
	EXPECT_EQ(PathOf(journal_p), "");
	// Once marked, a flush writes a journal even with no edit since loading, and it replays to the
	// loaded text.
	MarkJournalUnsaved(journal_p);
	FlushRecoveryJournal(journal_p);
	const std::string path = PathOf(journal_p);
	ASSERT_FALSE(path.empty());
	RecoveredText text;
	char reason[256] = "";
	ASSERT_TRUE(ReadRecoveryJournal(path.c_str(), &text, reason, sizeof reason)) << reason;
	EXPECT_TRUE(TextOf(text) == loaded);
	FreeRecoveredText(&text);
	CloseRecoveryJournal(journal_p, FALSE);
	EXPECT_TRUE(ListDirectory(folder_).empty());
}

TEST_F(JournalTest, FolderAndFilesAreTheUsersAlone)
{
	const std::string path = WriteKept(U("secret"), {{{0, 0, U("x")}}}, "/s.md");
	struct stat info;
	ASSERT_EQ(stat(folder_.c_str(), &info), 0);
	// The folder allows only its owner (0700) and the journal only read and write for its owner
	// (0600).
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	EXPECT_EQ(path.rfind(folder_ + "/", 0), 0u);
}

TEST_F(JournalTest, ASymbolicLinkInPlaceOfTheFolderIsNotFollowed)
{
	ScratchDirectory elsewhere;
	ASSERT_EQ(mkdir((scratch_->Path() + "/scrivlet").c_str(), 0700), 0);
	// The recovery folder is replaced by a link to another directory; creating the journal there
	// must fail, not write through the link.
	ASSERT_EQ(symlink(elsewhere.Path().c_str(), folder_.c_str()), 0);
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	const JournalCodec codec = {0, 0, FALSE};
	// Without SetJournalText the journal starts from an empty text, so the first edit inserts at
	// 0.
	Record(journal_p, {0, 0, U("text")}, codec);
	FlushRecoveryJournal(journal_p);
	char reason[512] = "";
	// The failure is both reported as an error and shown as a failing state.
	EXPECT_TRUE(TakeRecoveryJournalError(journal_p, reason, sizeof reason));
	EXPECT_TRUE(IsRecoveryJournalFailing(journal_p));
	CloseRecoveryJournal(journal_p, TRUE);
	EXPECT_TRUE(ListDirectory(elsewhere.Path()).empty());
}

TEST_F(JournalTest, AFailedWriteIsReportedOnceAndWritingResumesOnItsOwn)
{
	// A file where the program's folder belongs makes every write fail.
	WriteWholeFile(scratch_->Path() + "/scrivlet", "in the way");
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	const JournalCodec codec = {0, 0, FALSE};
	char reason[512] = "";
	std::u16string expected;
	// Each round appends "text" at the end, so the expected text grows to "texttexttext".
	for (int i = 0; i < 3; ++i)
	{
		const Edit edit = {expected.size(), 0, U("text")};
		Apply(&expected, edit);
		Record(journal_p, edit, codec);
		FlushRecoveryJournal(journal_p);
		// TakeRecoveryJournalError returns TRUE only for the first failed flush; reason keeps that
		// first message, which must name the blocked folder.
		EXPECT_EQ(TakeRecoveryJournalError(journal_p, reason, sizeof reason), i == 0 ? TRUE : FALSE);
	}
	EXPECT_NE(std::string(reason).find("scrivlet"), std::string::npos) << reason;
	EXPECT_TRUE(IsRecoveryJournalFailing(journal_p));

	// Without another edit, the writer tries again and catches up.
	std::filesystem::remove(scratch_->Path() + "/scrivlet");
	// Waits up to 50 times 100 ms, five seconds in all, with no further flush call.
	for (int i = 0; i < 50 && IsRecoveryJournalFailing(journal_p); ++i)
	{
		usleep(100 * 1000);
	}
	EXPECT_FALSE(IsRecoveryJournalFailing(journal_p));
	const std::string path = PathOf(journal_p);
	ASSERT_FALSE(path.empty());
	RecoveredText text;
	ASSERT_TRUE(ReadRecoveryJournal(path.c_str(), &text, reason, sizeof reason)) << reason;
	EXPECT_TRUE(TextOf(text) == expected);
	FreeRecoveredText(&text);
	CloseRecoveryJournal(journal_p, FALSE);
}

TEST_F(JournalTest, DiscardDeletesAndKeepLeavesTheJournalForLater)
{
	// After Discard and a flush, both the journal and its lock are gone from the folder.
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	const JournalCodec codec = {0, 0, FALSE};
	SetJournalFilename(journal_p, "/a.md");
	Record(journal_p, {0, 0, U("first")}, codec);
	FlushRecoveryJournal(journal_p);
	DiscardRecoveryJournal(journal_p);
	FlushRecoveryJournal(journal_p);
	EXPECT_TRUE(ListDirectory(folder_).empty());

	// The saved text stays the base of the next journal.
	Record(journal_p, {5, 0, U(" second")}, codec);
	// The kept journal holds " second", although no flush came between Record and Keep, so Keep
	// writes the pending edit.
	KeepRecoveryJournal(journal_p);
	const std::u16string other = U("other");
	SetJournalText(journal_p, Units(other), other.size(), &codec);
	SetJournalFilename(journal_p, "/b.md");
	Record(journal_p, {5, 0, U("!")}, codec);
	FlushRecoveryJournal(journal_p);

	// The kept one is offered; the one still being written is not.
	JournalEntry *entries_p = nullptr;
	size_t count = ListKeptJournals(&entries_p);
	ASSERT_EQ(count, 1u);
	EXPECT_STREQ(entries_p[0].je_filename_s, "/a.md");
	EXPECT_GT(entries_p[0].je_size, 0u);
	RecoveredText text;
	char reason[256] = "";
	ASSERT_TRUE(ReadRecoveryJournal(entries_p[0].je_path_s, &text, reason, sizeof reason));
	EXPECT_TRUE(TextOf(text) == U("first second"));
	FreeRecoveredText(&text);
	FreeJournalEntries(entries_p, count);
	CloseRecoveryJournal(journal_p, TRUE);

	// Once closed with TRUE, the second journal is offered too.
	count = ListKeptJournals(&entries_p);
	EXPECT_EQ(count, 2u);
	FreeJournalEntries(entries_p, count);
}

TEST_F(JournalTest, ARunningInstancesJournalIsNotOfferedToAnother)
{
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	// The pipe lets the parent wait until the child has flushed its journal before it lists.
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		close(ready[0]);
		RecoveryJournal *journal_p = CreateRecoveryJournal();
		const JournalCodec codec = {0, 0, FALSE};
		SetJournalFilename(journal_p, "/live.md");
		RecordJournalEdit(journal_p, 0, 0, Units(U("live")), 4, &codec);
		FlushRecoveryJournal(journal_p);
		(void) !write(ready[1], "r", 1);
		pause();
		_exit(0);
	}
	close(ready[1]);
	char signal_byte = 0;
	ASSERT_EQ(read(ready[0], &signal_byte, 1), 1);
	close(ready[0]);

	JournalEntry *entries_p = nullptr;
	// A journal whose lock a live process holds is neither listed nor deleted, and cannot be
	// claimed.
	EXPECT_EQ(ListKeptJournals(&entries_p), 0u);
	EXPECT_EQ(ListDirectory(folder_).size(), 2u) << "the live journal must not be removed";
	int claim = -1;
	const std::vector<std::string> names = ListDirectory(folder_);
	// Of the two files, the one whose name contains ".journal" is the journal; the other is its
	// lock.
	const std::string journal = folder_ + "/" + (names[0].find(".journal") != std::string::npos ? names[0] : names[1]);
	EXPECT_FALSE(ClaimKeptJournal(journal.c_str(), &claim));

	// Killed: nothing let go of the journal, yet its lock ended with it.
	kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	// SIGKILL ran no cleanup, yet the lock ended with the process, so the journal is offered
	// again.
	size_t count = ListKeptJournals(&entries_p);
	ASSERT_EQ(count, 1u);
	EXPECT_STREQ(entries_p[0].je_filename_s, "/live.md");
	ASSERT_TRUE(ClaimKeptJournal(entries_p[0].je_path_s, &claim));
	// While one instance offers it, another does not.
	JournalEntry *others_p = nullptr;
	// A held claim hides the journal from other listings until DeleteKeptJournal removes it and
	// its lock.
	EXPECT_EQ(ListKeptJournals(&others_p), 0u);
	EXPECT_TRUE(DeleteKeptJournal(entries_p[0].je_path_s, claim));
	FreeJournalEntries(entries_p, count);
	EXPECT_TRUE(ListDirectory(folder_).empty());
}

TEST_F(JournalTest, OnlyTheNewestFiftyAndNoneOlderThanThirtyDaysAreKept)
{
	const int64 now = std::time(nullptr);
	const std::string old_path = WriteKept(U("old"), {{{3, 0, U("!")}}}, "/old.md");
	// Set 60 seconds past the maximum age, so listing must delete it.
	SetChangeTime(old_path, now - RJ_MAX_AGE_SECONDS - 60);
	// Journal i gets time now - 1000 + i, so the highest index is newest. Three more than
	// RJ_MAX_JOURNALS are written, and the listing keeps the newest RJ_MAX_JOURNALS, dropping
	// doc0, doc1 and doc2.
	for (int i = 0; i < RJ_MAX_JOURNALS + 3; ++i)
	{
		const std::string name = "/doc" + std::to_string(i) + ".md";
		SetChangeTime(WriteKept(U("text"), {{{4, 0, U("!")}}}, name.c_str()), now - 1000 + i);
	}
	JournalEntry *entries_p = nullptr;
	const size_t count = ListKeptJournals(&entries_p);
	ASSERT_EQ(count, static_cast<size_t>(RJ_MAX_JOURNALS));
	// Newest first; the three oldest of the recent ones went first.
	EXPECT_EQ(std::string(entries_p[0].je_filename_s), "/doc" + std::to_string(RJ_MAX_JOURNALS + 2) + ".md");
	EXPECT_EQ(entries_p[0].je_time, now - 1000 + RJ_MAX_JOURNALS + 2);
	EXPECT_STREQ(entries_p[count - 1].je_filename_s, "/doc3.md");
	FreeJournalEntries(entries_p, count);
	// Listing deletes what it drops, locks included, as the count of files below shows.
	EXPECT_FALSE(std::filesystem::exists(old_path));
	// Journal and lock for each, nothing else.
	EXPECT_EQ(ListDirectory(folder_).size(), 2u * RJ_MAX_JOURNALS);
}

TEST(JournalCRC, MatchesTheCommonCheckValue)
{
	// 0xCBF43926 is the standard CRC-32 check value for the nine ASCII digits "123456789", with 0
	// as the starting value.
	EXPECT_EQ(ComputeCRC32(0, "123456789", 9), 0xCBF43926u);
}

} // namespace
