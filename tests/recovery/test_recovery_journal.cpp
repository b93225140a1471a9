// The recovery journal on its own: snapshots written and read back, torn and
// damaged files, the lock that keeps a running editor's journal from being
// offered, the bounds on kept journals, the folder's permissions, and a
// folder that cannot be written.
#include "recovery_journal.h"

#include "platform/exec.h"
#include "string_utils.h"

#include "scratch_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Fixture that points XDG_STATE_HOME at a fresh scratch directory for each test, so every folder,
// journal and lock the journal code creates lands inside it.
class JournalTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		scratch_ = std::make_unique<ScratchDirectory>();
		// Never the user's own state folder.
		setenv("XDG_STATE_HOME", scratch_->Path().c_str(), 1);
		// The folder the journal code is expected to build from XDG_STATE_HOME; listings and
		// permission checks use this path, so it must match what the library derives.
		folder_ = scratch_->Path() + "/scrivlet/recovery";
	}

	// Gives SubmitRecoverySnapshot a NUL-terminated copy from AllocVecTagList64 that the tests
	// never free after submitting; the length is passed separately, so embedded NUL bytes still go
	// through.
	static char *Copy(const std::string &bytes)
	{
		char *copy_p = static_cast<char *>(AllocVecTagList64(bytes.size() + 1, nullptr));
		std::memcpy(copy_p, bytes.data(), bytes.size());
		copy_p[bytes.size()] = '\0';
		return copy_p;
	}

	// Writes one journal and leaves it on the disk as a quit would; its path.
	static std::string WriteKept(const std::string &bytes, const char *filename_s, uint32 flags, int64 time)
	{
		RecoveryJournal *journal_p = CreateRecoveryJournal();
		EXPECT_NE(journal_p, nullptr);
		SubmitRecoverySnapshot(journal_p, Copy(bytes), bytes.size(), filename_s, flags, time);
		// The flush puts the snapshot on disk before the path is asked for and the journal closed.
		FlushRecoveryJournal(journal_p);
		char *path_s = GetRecoveryJournalPath(journal_p);
		// A null path becomes an empty string, which callers reject with
		// ASSERT_FALSE(path.empty()).
		std::string path = path_s ? path_s : "";
		FreeCopiedString(path_s);
		// TRUE leaves the journal on disk; closing with FALSE, as in the next test, leaves the
		// folder empty.
		CloseRecoveryJournal(journal_p, TRUE);
		return path;
	}

	std::unique_ptr<ScratchDirectory> scratch_;
	std::string folder_;
};

struct RoundTripCase
{
	const char *rc_label;
	std::string rc_bytes;
	const char *rc_filename_s;
	uint32 rc_flags;
};

// Builds exactly `size` bytes of numbered lines so that different regions differ, and a misplaced
// record cannot compare equal by accident; the resize cuts the last line mid-way.
std::string MakeBigText(size_t size)
{
	std::string text;
	while (text.size() < size)
	{
		text += "Line " + std::to_string(text.size()) + " of a long document\n";
	}
	text.resize(size);
	return text;
}

TEST_F(JournalTest, WhatIsWrittenIsReadBackByteForByte)
{
	// Rows cover an empty text with no name, CRLF line ends, bytes that are not valid UTF-8
	// flagged RJF_LATIN1, shell-like characters in the name, a text over 3 MiB that spans several
	// records, and an embedded NUL.
	const RoundTripCase cases[] = {
		{"new unnamed document", "", nullptr, 0},
		{"typed text", "# Title\n\nSome *text*.\n", "/home/u/notes.md", 0},
		{"CRLF document", "one\r\ntwo\r\n", "/home/u/crlf.md", 0},
		{"Latin-1 document", "caf\xE9 na\xEFve\n", "/home/u/latin.md", RJF_LATIN1},
		{"name with spaces and quotes", "x", "/home/u/my \"notes\" $(x).md", 0},
		{"text over several records", MakeBigText(3 * 1024 * 1024 + 17), "/home/u/big.md", 0},
		{"NUL byte in the text", std::string("a\0b", 3), "/home/u/nul.md", 0},
	};
	for (const RoundTripCase &c : cases)
	{
		SCOPED_TRACE(c.rc_label);
		const std::string path = WriteKept(c.rc_bytes, c.rc_filename_s, c.rc_flags, 1700000000);
		ASSERT_FALSE(path.empty());
		RecoveredText text;
		char reason[256] = "";
		ASSERT_TRUE(ReadRecoveryJournal(path.c_str(), &text, reason, sizeof reason)) << reason;
		// Built from pointer and length rather than as a C string, so the NUL-byte row compares
		// all three bytes.
		EXPECT_EQ(std::string(text.rt_bytes_p, text.rt_length), c.rc_bytes);
		EXPECT_TRUE(text.rt_complete_flag);
		EXPECT_EQ(text.rt_time, 1700000000);
		EXPECT_EQ(text.rt_flags, c.rc_flags);
		if (c.rc_filename_s)
		{
			ASSERT_NE(text.rt_filename_s, nullptr);
			EXPECT_STREQ(text.rt_filename_s, c.rc_filename_s);
		}
		else
		{
			// A snapshot submitted without a filename reads back with a null name, not an empty
			// one.
			EXPECT_EQ(text.rt_filename_s, nullptr);
		}
		FreeRecoveredText(&text);
	}
}

TEST_F(JournalTest, ANewerSnapshotReplacesTheOlderOne)
{
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	// Twenty snapshots are submitted before a single flush; only the last, "version 19" at time
	// 1700000019, may reach the file.
	for (int i = 0; i < 20; ++i)
	{
		const std::string text = "version " + std::to_string(i);
		SubmitRecoverySnapshot(journal_p, Copy(text), text.size(), "/a.md", 0, 1700000000 + i);
	}
	FlushRecoveryJournal(journal_p);
	char *path_s = GetRecoveryJournalPath(journal_p);
	ASSERT_NE(path_s, nullptr);
	RecoveredText text;
	char reason[256] = "";
	ASSERT_TRUE(ReadRecoveryJournal(path_s, &text, reason, sizeof reason)) << reason;
	EXPECT_STREQ(text.rt_bytes_p, "version 19");
	EXPECT_EQ(text.rt_time, 1700000019);
	FreeRecoveredText(&text);
	// One journal, no temporary file left.
	EXPECT_EQ(ListDirectory(folder_).size(), 2u);
	FreeCopiedString(path_s);
	// Closing with FALSE removes both the journal and its lock.
	CloseRecoveryJournal(journal_p, FALSE);
	EXPECT_TRUE(ListDirectory(folder_).empty());
}

TEST_F(JournalTest, ATornJournalGivesBackEverythingBeforeTheTear)
{
	const std::string bytes = MakeBigText(2 * 1024 * 1024 + 100);
	const std::string path = WriteKept(bytes, "/t.md", 0, 1700000000);
	const std::string whole = ReadWholeFile(path);
	struct TearCase
	{
		size_t tc_cut;          // bytes cut off the end
		size_t tc_expected;     // text bytes still read
	};
	// Records: 1 MiB, 1 MiB, 100 bytes, end (8 bytes of payload, 17 in all).
	const TearCase tears[] = {
		{1, 2 * 1024 * 1024 + 100},               // end record torn
		{17 + 3, 2 * 1024 * 1024},                 // last text record torn
		{17 + 109 + 1, 1024 * 1024},             // second record torn too
	};
	// Each record costs 9 bytes beyond its payload (an 8-byte end payload, 17 bytes in all), so
	// the 100-byte record takes 109. Cutting 17+3 removes the end record and part of that record,
	// which is dropped whole, leaving 2 MiB; cutting 17+109+1 reaches into the second 1 MiB
	// record, leaving 1 MiB.
	for (const TearCase &tear : tears)
	{
		SCOPED_TRACE(tear.tc_cut);
		RecoveredText text;
		char reason[256] = "";
		const std::string torn = whole.substr(0, whole.size() - tear.tc_cut);
		// Parses from memory, so the torn contents never need writing back to disk.
		ASSERT_TRUE(ParseRecoveryJournal(reinterpret_cast<const unsigned char *>(torn.data()), torn.size(), &text, reason, sizeof reason)) << reason;
		// Any tear, even one byte of the end record, marks the text incomplete while keeping every
		// whole text record before it.
		EXPECT_FALSE(text.rt_complete_flag);
		ASSERT_EQ(text.rt_length, tear.tc_expected);
		EXPECT_EQ(std::string(text.rt_bytes_p, text.rt_length), bytes.substr(0, tear.tc_expected));
		FreeRecoveredText(&text);
	}
}

TEST_F(JournalTest, ADamagedRecordEndsTheTextThere)
{
	const std::string bytes = MakeBigText(2 * 1024 * 1024);
	const std::string path = WriteKept(bytes, nullptr, 0, 1700000000);
	std::string damaged = ReadWholeFile(path);
	// A bit flipped in the second record's text.
	damaged[damaged.size() - 17 - 4 - 10] ^= 0x01;
	RecoveredText text;
	char reason[256] = "";
	// Damage inside a record is not a refusal: the parse succeeds, marks the text incomplete and
	// returns only the records before the damaged one, here the first 1 MiB.
	ASSERT_TRUE(ParseRecoveryJournal(reinterpret_cast<const unsigned char *>(damaged.data()), damaged.size(), &text, reason, sizeof reason));
	EXPECT_FALSE(text.rt_complete_flag);
	EXPECT_EQ(std::string(text.rt_bytes_p, text.rt_length), bytes.substr(0, 1024 * 1024));
	FreeRecoveredText(&text);
}

TEST_F(JournalTest, ADamagedHeaderIsRefusedWithAReason)
{
	const std::string path = WriteKept("text", "/name.md", 0, 1700000000);
	const std::string good = ReadWholeFile(path);
	struct DamageCase
	{
		const char *dc_label;
		std::string dc_bytes;
		const char *dc_reason_part;
	};
	// These copies change single bytes at fixed offsets in the header as it is written now, so any
	// change to the header layout means revising these offsets.
	std::string flipped_name = good;
	flipped_name[30] ^= 0x20;
	std::string huge_name = good;
	huge_name[27] = '\x7F';
	std::string other_version = good;
	other_version[8] = 9;
	const DamageCase cases[] = {
		{"empty file", "", "not a recovery journal"},
		{"other file", "# Just Markdown\n", "not a recovery journal"},
		{"name damaged", flipped_name, "damaged"},
		{"name length absurd", huge_name, "damaged"},
		{"header cut", good.substr(0, 20), "not a recovery journal"},
		{"header cut after the name", good.substr(0, 38), "damaged"},
		{"another version", other_version, "another version"},
	};
	for (const DamageCase &c : cases)
	{
		SCOPED_TRACE(c.dc_label);
		RecoveredText text;
		char reason[256] = "";
		// Each refusal returns FALSE, puts the expected phrase in the reason and leaves both
		// output pointers null; the test frees nothing after a refusal.
		EXPECT_FALSE(ParseRecoveryJournal(reinterpret_cast<const unsigned char *>(c.dc_bytes.data()), c.dc_bytes.size(), &text, reason, sizeof reason));
		EXPECT_NE(std::string(reason).find(c.dc_reason_part), std::string::npos) << reason;
		EXPECT_EQ(text.rt_bytes_p, nullptr);
		EXPECT_EQ(text.rt_filename_s, nullptr);
	}
}

TEST_F(JournalTest, FolderAndFilesAreTheUsersAlone)
{
	const std::string path = WriteKept("secret", "/s.md", 0, std::time(nullptr));
	struct stat info;
	ASSERT_EQ(stat(folder_.c_str(), &info), 0);
	// The folder must carry mode 0700 and the journal 0600, with no group or other bits.
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	// rfind at position 0 is a prefix test: the journal must lie under the recovery folder.
	EXPECT_EQ(path.rfind(folder_ + "/", 0), 0u);
}

TEST_F(JournalTest, ASymbolicLinkInPlaceOfTheFolderIsNotFollowed)
{
	ScratchDirectory elsewhere;
	// The parent is made by hand, so only the last component, the recovery folder, is a symbolic
	// link to another directory.
	ASSERT_EQ(mkdir((scratch_->Path() + "/scrivlet").c_str(), 0700), 0);
	ASSERT_EQ(symlink(elsewhere.Path().c_str(), folder_.c_str()), 0);
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	SubmitRecoverySnapshot(journal_p, Copy("text"), 4, nullptr, 0, 1);
	FlushRecoveryJournal(journal_p);
	char reason[512] = "";
	// The journal must refuse to write through the link, report an error and stay failing, while
	// the link's target stays empty.
	EXPECT_TRUE(TakeRecoveryJournalError(journal_p, reason, sizeof reason));
	EXPECT_TRUE(IsRecoveryJournalFailing(journal_p));
	CloseRecoveryJournal(journal_p, TRUE);
	EXPECT_TRUE(ListDirectory(elsewhere.Path()).empty());
}

TEST_F(JournalTest, AFailedWriteIsReportedOnceAndWritingResumesLater)
{
	// A file where the program's folder belongs makes every write fail.
	WriteWholeFile(scratch_->Path() + "/scrivlet", "in the way");
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	char reason[512] = "";
	for (int i = 0; i < 3; ++i)
	{
		SubmitRecoverySnapshot(journal_p, Copy("text"), 4, nullptr, 0, 1);
		FlushRecoveryJournal(journal_p);
		// The first failed flush yields an error to take; later failures while still failing
		// return FALSE, so the user hears of it once.
		EXPECT_EQ(TakeRecoveryJournalError(journal_p, reason, sizeof reason), i == 0 ? TRUE : FALSE);
	}
	EXPECT_NE(std::string(reason).find("scrivlet"), std::string::npos) << reason;
	EXPECT_TRUE(IsRecoveryJournalFailing(journal_p));

	// Once the blocking file is gone, the next flush succeeds and clears the failing state without
	// any reset call.
	std::filesystem::remove(scratch_->Path() + "/scrivlet");
	SubmitRecoverySnapshot(journal_p, Copy("written now"), 11, nullptr, 0, 2);
	FlushRecoveryJournal(journal_p);
	EXPECT_FALSE(IsRecoveryJournalFailing(journal_p));
	char *path_s = GetRecoveryJournalPath(journal_p);
	ASSERT_NE(path_s, nullptr);
	RecoveredText text;
	ASSERT_TRUE(ReadRecoveryJournal(path_s, &text, reason, sizeof reason));
	EXPECT_STREQ(text.rt_bytes_p, "written now");
	FreeRecoveredText(&text);
	FreeCopiedString(path_s);
	CloseRecoveryJournal(journal_p, FALSE);
}

TEST_F(JournalTest, DiscardDeletesAndKeepLeavesTheJournalForLater)
{
	// Recent: older journals are removed, not offered.
	const int64 now = std::time(nullptr);
	RecoveryJournal *journal_p = CreateRecoveryJournal();
	SubmitRecoverySnapshot(journal_p, Copy("first"), 5, "/a.md", 0, now);
	FlushRecoveryJournal(journal_p);
	// Discarding deletes the journal from disk, but the handle stays usable for later snapshots.
	DiscardRecoveryJournal(journal_p);
	EXPECT_TRUE(ListDirectory(folder_).empty());

	SubmitRecoverySnapshot(journal_p, Copy("second"), 6, "/a.md", 0, now + 1);
	// Keeping leaves the "/a.md" snapshot as a finished journal; the next submission starts
	// another journal that this handle still holds.
	KeepRecoveryJournal(journal_p);
	SubmitRecoverySnapshot(journal_p, Copy("third"), 5, "/b.md", 0, now + 2);
	FlushRecoveryJournal(journal_p);

	// The kept one is offered; the one still being written is not.
	JournalEntry *entries_p = nullptr;
	// The journal this handle still holds is skipped, so only the kept one is listed.
	size_t count = ListKeptJournals(&entries_p);
	ASSERT_EQ(count, 1u);
	EXPECT_STREQ(entries_p[0].je_filename_s, "/a.md");
	RecoveredText text;
	char reason[256] = "";
	ASSERT_TRUE(ReadRecoveryJournal(entries_p[0].je_path_s, &text, reason, sizeof reason));
	EXPECT_STREQ(text.rt_bytes_p, "second");
	FreeRecoveredText(&text);
	FreeJournalEntries(entries_p, count);
	CloseRecoveryJournal(journal_p, TRUE);

	// The close with TRUE released the "/b.md" journal too, so two are offered now.
	count = ListKeptJournals(&entries_p);
	EXPECT_EQ(count, 2u);
	FreeJournalEntries(entries_p, count);
}

TEST_F(JournalTest, ARunningInstancesJournalIsNotOfferedToAnother)
{
	const int64 now = std::time(nullptr);
	// The pipe makes the parent wait until the child has flushed its journal, so the listing below
	// can see it.
	int ready[2];
	ASSERT_EQ(pipe(ready), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0)
	{
		close(ready[0]);
		RecoveryJournal *journal_p = CreateRecoveryJournal();
		SubmitRecoverySnapshot(journal_p, Copy("live"), 4, "/live.md", 0, now);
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
	// The live journal is neither offered nor removed by the listing, and it cannot be claimed.
	EXPECT_EQ(ListKeptJournals(&entries_p), 0u);
	EXPECT_EQ(ListDirectory(folder_).size(), 2u) << "the live journal must not be removed";
	int claim = -1;
	const std::vector<std::string> names = ListDirectory(folder_);
	// The folder holds the journal and its lock; the name containing ".journal" is the journal.
	const std::string journal = folder_ + "/" + (names[0].find(".journal") != std::string::npos ? names[0] : names[1]);
	EXPECT_FALSE(ClaimKeptJournal(journal.c_str(), &claim));

	// Killed: nothing let go of the journal, yet its lock ended with it.
	kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	// With the child killed its lock is gone, so the same journal is now offered.
	size_t count = ListKeptJournals(&entries_p);
	ASSERT_EQ(count, 1u);
	EXPECT_STREQ(entries_p[0].je_filename_s, "/live.md");
	// A successful claim hides the journal from other listings, and DeleteKeptJournal needs this
	// claim to delete both of its files.
	ASSERT_TRUE(ClaimKeptJournal(entries_p[0].je_path_s, &claim));
	// While one instance offers it, another does not.
	JournalEntry *others_p = nullptr;
	EXPECT_EQ(ListKeptJournals(&others_p), 0u);
	EXPECT_TRUE(DeleteKeptJournal(entries_p[0].je_path_s, claim));
	FreeJournalEntries(entries_p, count);
	EXPECT_TRUE(ListDirectory(folder_).empty());
}

TEST_F(JournalTest, OnlyTheNewestFiftyAndNoneOlderThanThirtyDaysAreKept)
{
	const int64 now = std::time(nullptr);
	// Dated 60 seconds past RJ_MAX_AGE_SECONDS, so it is over the limit by a clear margin.
	const std::string old_path = WriteKept("old", "/old.md", 0, now - RJ_MAX_AGE_SECONDS - 60);
	// Each journal is one second newer than the one before; three more than RJ_MAX_JOURNALS makes
	// doc0 to doc2 the oldest of the recent ones.
	for (int i = 0; i < RJ_MAX_JOURNALS + 3; ++i)
	{
		const std::string name = "/doc" + std::to_string(i) + ".md";
		WriteKept("text", name.c_str(), 0, now - 1000 + i);
	}
	JournalEntry *entries_p = nullptr;
	const size_t count = ListKeptJournals(&entries_p);
	ASSERT_EQ(count, static_cast<size_t>(RJ_MAX_JOURNALS));
	// Newest first; the three oldest of the recent ones went first.
	EXPECT_EQ(std::string(entries_p[0].je_filename_s), "/doc" + std::to_string(RJ_MAX_JOURNALS + 2) + ".md");
	// With RJ_MAX_JOURNALS at 50, as the test name says, journals doc0 to doc52 leave doc52 first
	// and doc3 last.
	EXPECT_STREQ(entries_p[count - 1].je_filename_s, "/doc3.md");
	FreeJournalEntries(entries_p, count);
	// A journal past the age limit is deleted from disk, not just left out of the list.
	EXPECT_FALSE(std::filesystem::exists(old_path));
	// Journal and lock for each, nothing else.
	EXPECT_EQ(ListDirectory(folder_).size(), 2u * RJ_MAX_JOURNALS);
}

TEST(JournalCRC, MatchesTheCommonCheckValue)
{
	// The standard CRC-32 check value for the ASCII digits "123456789", computed from a starting
	// value of zero.
	EXPECT_EQ(ComputeCRC32(0, "123456789", 9), 0xCBF43926u);
}

} // namespace
