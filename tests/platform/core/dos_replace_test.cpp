// The file layer's whole-file replacement: its one temporary name per file
// and the lock that guards it, names at the system's length limits, the
// metadata a replacement keeps, writing in place where a rename would lose
// something, links in shared directories, and the file-size limit.
#include "platform/dos.h"
#include "platform/dos_replace.h"
#include "dos_internal.h"
#include "platform/exec.h"

#include "scratch_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>

namespace {

constexpr uid_t S_NOBODY = 65534;
constexpr char S_TEMP_SUFFIX_S[] = ".scrivlet-save";

// Saves `text` to `path` the way the program's saves do.
bool Save(const std::string &path, const std::string &text)
{
	struct FileReplacement *replacement_p = OpenFileReplacement(path.c_str());
	if (!replacement_p)
	{
		return false;
	}
	if (FWrite(GetFileReplacementHandle(replacement_p), text.data(), text.size(), 1) != 1)
	{
		AbortFileReplacement(replacement_p);
		return false;
	}
	return CommitFileReplacement(replacement_p) != FALSE;
}

std::string Text(const std::string &seed, size_t length)
{
	std::string text;
	text.reserve(length + 64);
	for (size_t i = 0; text.size() < length; ++i)
	{
		text += seed + " line " + std::to_string(i) + "\n";
	}
	text.resize(length);
	return text;
}

struct stat StatusOf(const std::string &path)
{
	struct stat status = {};
	EXPECT_EQ(0, lstat(path.c_str(), &status)) << path;
	return status;
}

bool BecomeNobody()
{
	return setgroups(0, nullptr) == 0 && setgid(S_NOBODY) == 0 && setuid(S_NOBODY) == 0;
}

// A killed save, as far as the file system can tell: a child opens the
// replacement, writes part of the text and ends without committing.
void LeaveAKilledSave(const std::string &path, bool as_nobody)
{
	int result = RunInChild([&]() {
		if (as_nobody && !BecomeNobody())
		{
			return 3;
		}
		struct FileReplacement *replacement_p = OpenFileReplacement(path.c_str());
		if (!replacement_p)
		{
			return 4;
		}
		FWrite(GetFileReplacementHandle(replacement_p), "half of it", 10, 1);
		_exit(0);
	});
	ASSERT_EQ(0, result);
}

// ---- One temporary name, found without listing the directory --------------

TEST(FileReplacement, AKilledSaveLeavesOneHiddenFileThatTheNextSaveRemoves)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");

	LeaveAKilledSave(path, false);
	EXPECT_EQ((std::vector<std::string>{std::string(".notes.md") + S_TEMP_SUFFIX_S, "notes.md"}), ListDirectory(dir.Path()));
	EXPECT_EQ("old\n", ReadWholeFile(path));

	ASSERT_TRUE(Save(path, "new\n"));
	EXPECT_EQ("new\n", ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(dir.Path()));
}

// A directory its user may write and pass through but not read: a save
// that had to list it could not find a killed save's leftover.
TEST(FileReplacement, ALeftoverIsFoundInADirectoryThatCannotBeListed)
{
	ScratchDirectory dir;
	const std::string sub = dir / "unlisted";
	ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
	const std::string path = sub + "/notes.md";
	WriteWholeFile(path, "old\n");
	const bool as_nobody = geteuid() == 0;
	if (as_nobody)
	{
		// Root reads every directory; the saves run as another user.
		ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
		ASSERT_EQ(0, chown(sub.c_str(), S_NOBODY, S_NOBODY));
		ASSERT_EQ(0, chown(path.c_str(), S_NOBODY, S_NOBODY));
	}
	ASSERT_EQ(0, chmod(sub.c_str(), 0300));

	LeaveAKilledSave(path, as_nobody);
	int result = RunInChild([&]() {
		if (as_nobody && !BecomeNobody())
		{
			return 3;
		}
		if (opendir(sub.c_str()) != nullptr)
		{
			return 4; // the directory can be listed after all
		}
		return Save(path, "new\n") ? 0 : 1;
	});
	ASSERT_EQ(0, chmod(sub.c_str(), 0700));

	EXPECT_EQ(0, result);
	EXPECT_EQ("new\n", ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(sub));
}

// Three processes save the same file over and over, as three converters
// started at once would. None may ever fail: one never removes another's
// temporary file; they take turns.
TEST(FileReplacement, ThreeProcessesSavingOneFileNeverFail)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md.html";
	WriteWholeFile(path, "old\n");
	const int rounds = 300;
	const std::vector<std::string> texts = {Text("first", 20000), Text("second", 30000), Text("third", 40000)};

	std::vector<pid_t> children;
	for (const std::string &text : texts)
	{
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0)
		{
			// The converter's way: no wait for the disk.
			SetFileReplacementFlush(FALSE);
			int failures = 0;
			for (int round = 0; round < rounds; ++round)
			{
				if (!Save(path, text))
				{
					std::fprintf(stderr, "round %d failed, error %ld\n", round, (long) IoErr());
					++failures;
				}
			}
			_exit(failures > 100 ? 100 : failures);
		}
		children.push_back(pid);
	}
	for (pid_t pid : children)
	{
		int status = 0;
		ASSERT_EQ(pid, waitpid(pid, &status, 0));
		ASSERT_TRUE(WIFEXITED(status));
		EXPECT_EQ(0, WEXITSTATUS(status)) << "saves that failed in one process";
	}
	const std::string now = ReadWholeFile(path);
	EXPECT_TRUE(now == texts[0] || now == texts[1] || now == texts[2]) << now.size() << " bytes";
	EXPECT_EQ(std::vector<std::string>{"notes.md.html"}, ListDirectory(dir.Path()));
}

TEST(FileReplacement, ASecondSaveOfTheSameFileInOneProcessIsRefusedAtOnce)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	struct FileReplacement *first_p = OpenFileReplacement(path.c_str());
	ASSERT_NE(first_p, nullptr);

	// Waiting for itself would never end.
	EXPECT_EQ(nullptr, OpenFileReplacement(path.c_str()));
	EXPECT_EQ(ERROR_OBJECT_IN_USE, IoErr());

	ASSERT_EQ(1u, FWrite(GetFileReplacementHandle(first_p), "first\n", 6, 1));
	EXPECT_TRUE(CommitFileReplacement(first_p));
	EXPECT_EQ("first\n", ReadWholeFile(path));
	// The file is free again.
	EXPECT_TRUE(Save(path, "second\n"));
	EXPECT_EQ("second\n", ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(dir.Path()));
}

// ---- Names at the system's limits ----------------------------------------

// Makes directories under `base` until the path of a file named `name` in
// the deepest one is exactly `length` bytes long; returns that path.
std::string PathOfLength(const std::string &base, size_t length, const std::string &name)
{
	std::string directory = base;
	while (directory.size() + 1 + name.size() < length)
	{
		size_t room = length - (directory.size() + 1 + name.size());
		// Each directory adds its name and a slash; never leave room for
		// less than a one-letter directory.
		size_t part = std::min<size_t>(200, room - 1);
		if (room - (part + 1) == 1)
		{
			--part;
		}
		directory += "/" + std::string(part, 'd');
		EXPECT_EQ(0, mkdir(directory.c_str(), 0700)) << directory.size();
	}
	return directory + "/" + name;
}

TEST(FileReplacement, NamesAtTheSystemsLimitsSave)
{
	ScratchDirectory dir;
	struct Case
	{
		const char *what_s;
		std::string path;
	};
	const std::string long_name(NAME_MAX, 'n');
	// A name of the longest length whose last character takes two bytes:
	// a cut temporary name must not split it.
	const std::string long_utf8_name = std::string(NAME_MAX - 2, 'u') + "\xC3\xA9";
	for (const char *base_s : {"a", "b", "c", "n", "u"})
	{
		ASSERT_TRUE(std::filesystem::create_directory(dir / base_s));
	}
	const std::vector<Case> cases = {
		{"name of NAME_MAX bytes", dir / ("n/" + long_name)},
		{"name of NAME_MAX bytes ending in a two-byte character", dir / ("u/" + long_utf8_name)},
		{"absolute path of 4085 bytes", PathOfLength(dir / "a", 4085, "notes.md")},
		{"absolute path of PATH_MAX - 1 bytes", PathOfLength(dir / "b", PATH_MAX - 1, "notes.md")},
		{"long name at the end of a path of PATH_MAX - 1 bytes", PathOfLength(dir / "c", PATH_MAX - 1, long_name)},
	};
	for (const Case &one : cases)
	{
		ASSERT_EQ(one.path[0], '/');
		WriteWholeFile(one.path, "old\n");
		ASSERT_EQ("old\n", ReadWholeFile(one.path)) << one.what_s;

		EXPECT_TRUE(Save(one.path, "new\n")) << one.what_s << ", error " << IoErr();
		EXPECT_EQ("new\n", ReadWholeFile(one.path)) << one.what_s;
		const std::string directory = one.path.substr(0, one.path.rfind('/'));
		std::vector<std::string> names = ListDirectory(directory);
		EXPECT_EQ(1u, names.size()) << one.what_s;

		// A killed save's leftover under the cut name is found again.
		LeaveAKilledSave(one.path, false);
		names = ListDirectory(directory);
		ASSERT_EQ(2u, names.size()) << one.what_s;
		for (const std::string &name : names)
		{
			EXPECT_LE(name.size(), static_cast<size_t>(NAME_MAX)) << one.what_s;
		}
		EXPECT_TRUE(Save(one.path, "newer\n")) << one.what_s;
		EXPECT_EQ(1u, ListDirectory(directory).size()) << one.what_s;
	}
}

// ---- What a replacement keeps ---------------------------------------------

TEST(FileReplacement, ExtendedAttributesAreKept)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	const std::string value = "a note of the user's";
	if (setxattr(path.c_str(), "user.scrivlet.note", value.data(), value.size(), 0) != 0)
	{
		GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
	}
	ASSERT_EQ(0, setxattr(path.c_str(), "user.empty", "", 0, 0));
	const ino_t old_inode = StatusOf(path).st_ino;

	ASSERT_TRUE(Save(path, "new\n"));

	EXPECT_EQ("new\n", ReadWholeFile(path));
	// Replaced by a new file, which carries the attributes.
	EXPECT_NE(old_inode, StatusOf(path).st_ino);
	char read_back[64] = {};
	ssize_t length = getxattr(path.c_str(), "user.scrivlet.note", read_back, sizeof read_back);
	ASSERT_GE(length, 0) << std::strerror(errno);
	EXPECT_EQ(value, std::string(read_back, static_cast<size_t>(length)));
	EXPECT_EQ(0, getxattr(path.c_str(), "user.empty", read_back, sizeof read_back));
}

// An access list giving one more user read access, as the system stores it.
std::string AccessListGrantingNobody()
{
	std::string list;
	auto put32 = [&list](uint32_t value) {
		for (int i = 0; i < 4; ++i)
		{
			list += static_cast<char>((value >> (8 * i)) & 0xFF);
		}
	};
	auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
		list += static_cast<char>(tag & 0xFF);
		list += static_cast<char>(tag >> 8);
		list += static_cast<char>(perm & 0xFF);
		list += static_cast<char>(perm >> 8);
		put32(id);
	};
	put32(2);                   // version
	entry(0x01, 6, UINT32_MAX); // owner rw
	entry(0x02, 4, S_NOBODY);   // user nobody r
	entry(0x04, 4, UINT32_MAX); // group r
	entry(0x10, 4, UINT32_MAX); // mask r
	entry(0x20, 0, UINT32_MAX); // others nothing
	return list;
}

TEST(FileReplacement, AnAccessListIsKept)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	const std::string list = AccessListGrantingNobody();
	if (setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
	{
		GTEST_SKIP() << "this file system takes no access lists: " << std::strerror(errno);
	}
	const mode_t mode = StatusOf(path).st_mode & 07777;

	ASSERT_TRUE(Save(path, "new\n"));

	char read_back[256] = {};
	ssize_t length = getxattr(path.c_str(), "system.posix_acl_access", read_back, sizeof read_back);
	ASSERT_GE(length, 0) << std::strerror(errno);
	EXPECT_EQ(list, std::string(read_back, static_cast<size_t>(length)));
	EXPECT_EQ(mode, StatusOf(path).st_mode & 07777);
}

// A directory's default access list goes to every file made in it; the new
// file must not have one that the old file had not.
TEST(FileReplacement, AnAccessListTheOldFileLacksIsNotAdded)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	ASSERT_EQ(0, chmod(path.c_str(), 0640));
	const std::string list = AccessListGrantingNobody();
	if (setxattr(dir.Path().c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0)
	{
		GTEST_SKIP() << "this file system takes no access lists: " << std::strerror(errno);
	}
	char read_back[256] = {};
	ASSERT_LT(getxattr(path.c_str(), "system.posix_acl_access", read_back, sizeof read_back), 0);

	ASSERT_TRUE(Save(path, "new\n"));

	EXPECT_LT(getxattr(path.c_str(), "system.posix_acl_access", read_back, sizeof read_back), 0);
	EXPECT_EQ(ENODATA, errno);
	EXPECT_EQ(0640u, StatusOf(path).st_mode & 07777);
	EXPECT_EQ("new\n", ReadWholeFile(path));
}

// ---- Writing in place --------------------------------------------------------

TEST(FileReplacement, AFileWithTwoNamesIsWrittenInPlaceAndKeepsBoth)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	const std::string other = dir / "same-notes.md";
	WriteWholeFile(path, Text("old", 5000));
	ASSERT_EQ(0, link(path.c_str(), other.c_str()));
	ASSERT_EQ(0, chmod(path.c_str(), 0640));
	const struct stat before = StatusOf(path);

	for (const std::string &text : {Text("longer", 9000), Text("short", 100), std::string()})
	{
		ASSERT_TRUE(Save(path, text));
		EXPECT_TRUE(text == ReadWholeFile(path)) << text.size();
		EXPECT_TRUE(text == ReadWholeFile(other)) << text.size();
		const struct stat after = StatusOf(path);
		EXPECT_EQ(before.st_ino, after.st_ino);
		EXPECT_EQ(2u, after.st_nlink);
		EXPECT_EQ(0640u, after.st_mode & 07777);
		EXPECT_EQ(nullptr, GetFileReplacementCopyName());
		EXPECT_EQ((std::vector<std::string>{"notes.md", "same-notes.md"}), ListDirectory(dir.Path()));
	}
}

TEST(FileReplacement, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner)
{
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "needs root to make a file of another user";
	}
	ScratchDirectory dir;
	ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
	const std::string sub = dir / "shared";
	ASSERT_EQ(0, mkdir(sub.c_str(), 0777));
	ASSERT_EQ(0, chmod(sub.c_str(), 0777));
	const std::string path = sub + "/notes.md";
	WriteWholeFile(path, "root's old text\n");
	ASSERT_EQ(0, chmod(path.c_str(), 0666));
	const struct stat before = StatusOf(path);

	// Nobody may write the file but cannot give a new one root's name.
	int result = RunInChild([&]() {
		if (!BecomeNobody())
		{
			return 3;
		}
		return Save(path, "nobody's new text\n") ? 0 : 1;
	});

	EXPECT_EQ(0, result);
	EXPECT_EQ("nobody's new text\n", ReadWholeFile(path));
	const struct stat after = StatusOf(path);
	EXPECT_EQ(before.st_ino, after.st_ino);
	EXPECT_EQ(0u, after.st_uid);
	EXPECT_EQ(0u, after.st_gid);
	EXPECT_EQ(0666u, after.st_mode & 07777);
	EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(sub));
}

// In a sticky directory only a file's owner may rename over it, and the
// owner the file has is kept by writing in place, even where the saving
// user could have renamed (root) or the file is not his.
TEST(FileReplacement, AnotherUsersFileInAStickyDirectoryIsWrittenInPlace)
{
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "needs root to make files of two users";
	}
	ScratchDirectory dir;
	ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
	const std::string sticky = dir / "sticky";
	ASSERT_EQ(0, mkdir(sticky.c_str(), 0777));
	ASSERT_EQ(0, chmod(sticky.c_str(), 01777));
	struct Case
	{
		const char *what_s;
		uid_t owner;
		bool save_as_nobody;
	};
	for (const Case &one : {Case{"root saves nobody's file", S_NOBODY, false}, Case{"nobody saves root's file", 0, true}})
	{
		const std::string path = sticky + "/notes.md";
		WriteWholeFile(path, "old\n");
		ASSERT_EQ(0, chown(path.c_str(), one.owner, one.owner));
		ASSERT_EQ(0, chmod(path.c_str(), 0666));
		const struct stat before = StatusOf(path);

		int result = RunInChild([&]() {
			if (one.save_as_nobody && !BecomeNobody())
			{
				return 3;
			}
			return Save(path, "new\n") ? 0 : 1;
		});

		EXPECT_EQ(0, result) << one.what_s;
		EXPECT_EQ("new\n", ReadWholeFile(path)) << one.what_s;
		const struct stat after = StatusOf(path);
		EXPECT_EQ(before.st_ino, after.st_ino) << one.what_s;
		EXPECT_EQ(one.owner, after.st_uid) << one.what_s;
		EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(sticky)) << one.what_s;
		ASSERT_EQ(0, unlink(path.c_str()));
	}
}

// Faults injected into each step of writing in place. Whatever fails, the
// save reports it, the file keeps its two names, and the old text is whole:
// in the file, or in the copy beside it that the failure names.
struct InPlaceFault
{
	const char *if_what_s;
	uint32 if_step;
	uint64 if_offset; // the first write at or past this fails
	int if_error;
	bool if_restore_fails; // writing the old text back fails too
	bool if_copy_kept;     // a copy of the old text stays
};

InPlaceFault s_fault;

int FailAt(uint32 step, uint64 offset)
{
	if (step == s_fault.if_step && offset >= s_fault.if_offset)
	{
		return s_fault.if_error;
	}
	if (step == FRS_RESTORE_OLD && s_fault.if_restore_fails && offset >= 64 * 1024)
	{
		return EIO;
	}
	return 0;
}

TEST(FileReplacement, AFailureWhileWritingInPlaceLeavesTheOldTextWhole)
{
	const std::vector<InPlaceFault> faults = {
		{"copy fails at once", FRS_COPY_OLD, 0, ENOSPC, false, false},
		{"copy fails part-way", FRS_COPY_OLD, 100000, ENOSPC, false, false},
		{"copy cannot be flushed", FRS_FLUSH_COPY, 0, EIO, false, false},
		{"new text fails at once", FRS_WRITE_NEW, 0, ENOSPC, false, true},
		{"new text cut short", FRS_WRITE_NEW, 100000, ENOSPC, false, true},
		{"new text fails at its last part", FRS_WRITE_NEW, 131072, EIO, false, true},
		{"new text cannot be flushed", FRS_FLUSH_NEW, 0, EIO, false, true},
		{"new text cut short, old text cannot be written back", FRS_WRITE_NEW, 100000, ENOSPC, true, true},
	};
	const std::string old_text = Text("old", 200000);
	for (size_t new_length : {size_t{300000}, size_t{150000}})
	{
		const std::string new_text = Text("new", new_length);
		for (const InPlaceFault &fault : faults)
		{
			const std::string what = std::string(fault.if_what_s) + ", new text of " + std::to_string(new_length);
			ScratchDirectory dir;
			const std::string path = dir / "notes.md";
			const std::string other = dir / "linked.md";
			WriteWholeFile(path, old_text);
			ASSERT_EQ(0, link(path.c_str(), other.c_str()));
			const ino_t inode = StatusOf(path).st_ino;

			s_fault = fault;
			SetFileReplacementFaultHook(FailAt);
			const bool saved = Save(path, new_text);
			const int32 error = IoErr();
			SetFileReplacementFaultHook(nullptr);

			EXPECT_FALSE(saved) << what;
			EXPECT_EQ(fault.if_error == ENOSPC ? ERROR_DISK_FULL : ERROR_IO, error) << what;
			EXPECT_EQ(inode, StatusOf(path).st_ino) << what;
			EXPECT_EQ(inode, StatusOf(other).st_ino) << what;
			const std::string now = ReadWholeFile(path);
			if (!fault.if_restore_fails)
			{
				EXPECT_TRUE(old_text == now) << what << ": the file holds " << now.size() << " other bytes";
			}
			else
			{
				EXPECT_FALSE(old_text == now) << what << ": the writing back was to fail";
			}
			std::vector<std::string> expected = {"linked.md", "notes.md"};
			const char *copy_s = GetFileReplacementCopyName();
			if (fault.if_copy_kept)
			{
				ASSERT_NE(copy_s, nullptr) << what;
				EXPECT_EQ(path + "~", copy_s) << what;
				EXPECT_TRUE(old_text == ReadWholeFile(copy_s)) << what;
				expected.push_back("notes.md~");
			}
			else
			{
				EXPECT_EQ(copy_s, nullptr) << what;
			}
			EXPECT_EQ(expected, ListDirectory(dir.Path())) << what;
		}
	}
}

// A copy kept by an earlier failure is never overwritten: the next one
// goes beside it under a numbered name.
TEST(FileReplacement, AKeptCopyIsNeverOverwritten)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	ASSERT_EQ(0, link(path.c_str(), (dir / "linked.md").c_str()));
	WriteWholeFile(dir / "notes.md~", "the user's own backup\n");

	s_fault = {"", FRS_WRITE_NEW, 0, EIO, false, true};
	SetFileReplacementFaultHook(FailAt);
	EXPECT_FALSE(Save(path, "new\n"));
	SetFileReplacementFaultHook(nullptr);

	ASSERT_NE(GetFileReplacementCopyName(), nullptr);
	EXPECT_EQ(dir / "notes.md.~1~", GetFileReplacementCopyName());
	EXPECT_EQ("old\n", ReadWholeFile(dir / "notes.md.~1~"));
	EXPECT_EQ("the user's own backup\n", ReadWholeFile(dir / "notes.md~"));
	EXPECT_EQ("old\n", ReadWholeFile(path));

	// A later save that succeeds clears the name of the failure.
	EXPECT_TRUE(Save(path, "new\n"));
	EXPECT_EQ(nullptr, GetFileReplacementCopyName());
	EXPECT_EQ("new\n", ReadWholeFile(dir / "linked.md"));
}

// ---- Links in shared directories ------------------------------------------

// Runs `body` as the user nobody in a forked child; TRUE when it returned 0.
bool AsNobody(const std::function<int()> &body)
{
	return RunInChild([&]() { return BecomeNobody() ? body() : 3; }) == 0;
}

TEST(FileReplacement, LinksOfOtherUsersInStickyDirectoriesAreNotFollowed)
{
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "needs root to plant a link as another user";
	}
	struct Case
	{
		const char *what_s;
		mode_t dir_mode;
		uid_t dir_owner;
		bool link_by_nobody;
		bool followed;
	};
	const std::vector<Case> cases = {
		{"another user's link in a sticky directory open to all", 01777, 0, true, false},
		{"one's own link there", 01777, 0, false, true},
		{"the link of the directory's owner", 01777, S_NOBODY, true, true},
		{"another user's link in a directory open to all but not sticky", 0777, 0, true, true},
		{"another user's link in a sticky directory for its group only", 01775, 0, true, true},
	};
	for (const Case &one : cases)
	{
		ScratchDirectory dir;
		ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
		const std::string victim = dir / "victim.md";
		WriteWholeFile(victim, "root's text\n");
		const std::string shared = dir / "shared";
		ASSERT_EQ(0, mkdir(shared.c_str(), 0700));
		ASSERT_EQ(0, chown(shared.c_str(), one.dir_owner, one.dir_owner));
		ASSERT_EQ(0, chmod(shared.c_str(), one.dir_mode));
		if (one.dir_mode == 01775)
		{
			ASSERT_EQ(0, chown(shared.c_str(), 0, S_NOBODY));
		}
		const std::string link_path = shared + "/notes.md";
		if (one.link_by_nobody)
		{
			ASSERT_TRUE(AsNobody([&]() { return symlink(victim.c_str(), link_path.c_str()); })) << one.what_s;
		}
		else
		{
			ASSERT_EQ(0, symlink(victim.c_str(), link_path.c_str()));
		}

		const bool saved = Save(link_path, "new\n");

		EXPECT_EQ(one.followed, saved) << one.what_s;
		EXPECT_EQ(one.followed ? "new\n" : "root's text\n", ReadWholeFile(victim)) << one.what_s;
		EXPECT_TRUE(S_ISLNK(StatusOf(link_path).st_mode)) << one.what_s;
		if (!one.followed)
		{
			EXPECT_EQ(ERROR_WRITE_PROTECTED, IoErr()) << one.what_s;
		}
		EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(shared)) << one.what_s;
	}
}

// The rule holds for a link anywhere on the way, and a link at the
// temporary name is never followed either.
TEST(FileReplacement, NoLinkOfAnotherUserLeadsASaveAstray)
{
	if (geteuid() != 0)
	{
		GTEST_SKIP() << "needs root to plant a link as another user";
	}
	ScratchDirectory dir;
	ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
	const std::string real = dir / "real";
	ASSERT_EQ(0, mkdir(real.c_str(), 0755));
	const std::string victim = real + "/notes.md";
	WriteWholeFile(victim, "root's text\n");
	const std::string shared = dir / "shared";
	ASSERT_EQ(0, mkdir(shared.c_str(), 0777));
	ASSERT_EQ(0, chmod(shared.c_str(), 01777));

	// A directory link on the way.
	ASSERT_TRUE(AsNobody([&]() { return symlink(real.c_str(), (shared + "/docs").c_str()); }));
	EXPECT_FALSE(Save(shared + "/docs/notes.md", "new\n"));
	EXPECT_EQ(ERROR_WRITE_PROTECTED, IoErr());
	EXPECT_EQ("root's text\n", ReadWholeFile(victim));

	// A link at the temporary name of a file of root's own.
	const std::string path = shared + "/mine.md";
	WriteWholeFile(path, "mine\n");
	const std::string temp = shared + "/.mine.md" + S_TEMP_SUFFIX_S;
	ASSERT_TRUE(AsNobody([&]() { return symlink(victim.c_str(), temp.c_str()); }));
	EXPECT_FALSE(Save(path, "new\n"));
	EXPECT_EQ(ERROR_OBJECT_IN_USE, IoErr());
	EXPECT_EQ("root's text\n", ReadWholeFile(victim));
	EXPECT_EQ("mine\n", ReadWholeFile(path));
	EXPECT_TRUE(S_ISLNK(StatusOf(temp).st_mode));
}

// A second name of another file at the temporary name (which another user
// could make in a shared directory) loses that name, not the file.
TEST(FileReplacement, ASecondNameAtTheTemporaryNameIsNotWrittenThrough)
{
	ScratchDirectory dir;
	const std::string precious = dir / "precious.txt";
	WriteWholeFile(precious, "keep me\n");
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	ASSERT_EQ(0, link(precious.c_str(), (dir / (std::string(".notes.md") + S_TEMP_SUFFIX_S)).c_str()));

	ASSERT_TRUE(Save(path, "new\n"));

	EXPECT_EQ("new\n", ReadWholeFile(path));
	EXPECT_EQ("keep me\n", ReadWholeFile(precious));
	EXPECT_EQ((std::vector<std::string>{"notes.md", "precious.txt"}), ListDirectory(dir.Path()));
}

// ---- Files that already hold the new text ----------------------------------

// A file made again from the same source is only touched: same file, same
// bytes, a new modification time. Anything else is left for a real save.
TEST(FileReplacement, OnlyAWritableFileWithTheSameBytesIsTouchedInstead)
{
	const std::string text = Text("html", 40000);
	std::string one_byte_off = text;
	one_byte_off[30000] = '#';
	struct Case
	{
		const char *what_s;
		std::function<void(const ScratchDirectory &)> plant; // makes "out.html" (or not)
		std::string contents;
		bool touched;
	};
	const auto plain = [&](const ScratchDirectory &dir) { WriteWholeFile(dir / "out.html", text); };
	// clang-format off
	const std::vector<Case> cases = {
		{"the same bytes", plain, text, true},
		{"an empty file and no text", [](const ScratchDirectory &dir) { WriteWholeFile(dir / "out.html", ""); }, "", true},
		{"one byte different", plain, one_byte_off, false},
		{"one byte more", plain, text + "\n", false},
		{"one byte less", plain, text.substr(1), false},
		{"no file yet", [](const ScratchDirectory &) {}, text, false},
		{"a directory by that name", [](const ScratchDirectory &dir) { ASSERT_EQ(0, mkdir((dir / "out.html").c_str(), 0755)); }, "", false},
		// Its leftover is a real save's to clear.
		{"a killed save beside it", [&](const ScratchDirectory &dir) { plain(dir); LeaveAKilledSave(dir / "out.html", false); }, text, false},
		{"a link to a file with the same bytes", [&](const ScratchDirectory &dir) {
			 WriteWholeFile(dir / "real.html", text);
			 ASSERT_EQ(0, symlink("real.html", (dir / "out.html").c_str()));
		 }, text, true},
	};
	// clang-format on
	for (const Case &one : cases)
	{
		ScratchDirectory dir;
		one.plant(dir);
		const std::string path = dir / "out.html";
		struct stat before = {};
		const bool existed = stat(path.c_str(), &before) == 0;
		if (existed && S_ISREG(before.st_mode))
		{
			ASSERT_TRUE(SetTimesLongAgo(path)) << one.what_s;
		}
		const std::string old_bytes = existed && S_ISREG(before.st_mode) ? ReadWholeFile(path) : "";
		const std::vector<std::string> names = ListDirectory(dir.Path());
		SetIoErr(ERROR_DISK_FULL);

		EXPECT_EQ(one.touched, TouchFileIfSame(path.c_str(), one.contents.data(), one.contents.size()) != FALSE) << one.what_s;

		EXPECT_EQ(ERROR_DISK_FULL, IoErr()) << one.what_s;
		EXPECT_EQ(names, ListDirectory(dir.Path())) << one.what_s;
		struct stat after = {};
		if (!existed)
		{
			EXPECT_NE(0, stat(path.c_str(), &after)) << one.what_s;
			continue;
		}
		ASSERT_EQ(0, stat(path.c_str(), &after)) << one.what_s;
		EXPECT_EQ(before.st_ino, after.st_ino) << one.what_s;
		if (S_ISREG(after.st_mode))
		{
			EXPECT_EQ(one.touched, after.st_mtim.tv_sec > S_LONG_AGO_SECONDS) << one.what_s;
			EXPECT_EQ(old_bytes, ReadWholeFile(path)) << one.what_s;
		}
	}
}

// Touching needs the same right as writing: a file its user may not write
// stays as it is (and a save then says why), though its owner could set
// its time.
TEST(FileReplacement, AFileThatMayNotBeWrittenIsNotTouched)
{
	ScratchDirectory dir;
	ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
	const std::string path = dir / "out.html";
	WriteWholeFile(path, "<p>same</p>\n");
	ASSERT_EQ(0, chmod(path.c_str(), 0444));
	const bool root_flag = geteuid() == 0;
	if (root_flag)
	{
		ASSERT_EQ(0, chown(path.c_str(), S_NOBODY, S_NOBODY));
	}
	ASSERT_TRUE(SetTimesLongAgo(path));

	auto touch = [&]() { return TouchFileIfSame(path.c_str(), "<p>same</p>\n", 12) ? 1 : 0; };
	EXPECT_EQ(0, root_flag ? RunInChild([&]() { return BecomeNobody() ? touch() : 3; }) : touch());

	EXPECT_EQ(S_LONG_AGO_SECONDS, StatusOf(path).st_mtim.tv_sec);
	EXPECT_EQ("<p>same</p>\n", ReadWholeFile(path));
}

// ---- The file-size limit -----------------------------------------------------

// Each program's start makes a write past the size limit fail: the save
// reports the failure and the process lives on.
TEST(FileReplacement, AWritePastTheSizeLimitFailsTheSaveAndNotTheProcess)
{
	struct Start
	{
		const char *what_s;
		std::function<void()> start;
	};
	const std::vector<Start> starts = {
		{"the editor's start", []() { InstallBreakSignalHandlers(); }},
		{"the converter's start", []() {
			 static char program_s[] = "scrivlet-convert";
			 static char *argv[] = {program_s, nullptr};
			 SetProgramArguments(1, argv);
		 }},
	};
	for (const Start &start : starts)
	{
		ScratchDirectory dir;
		const std::string path = dir / "notes.md";
		WriteWholeFile(path, "old\n");

		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0)
		{
			start.start();
			struct sigaction action = {};
			if (sigaction(SIGXFSZ, nullptr, &action) != 0 || action.sa_handler != SIG_IGN)
			{
				_exit(4);
			}
			struct rlimit limit = {4096, 4096};
			if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
			{
				_exit(3);
			}
			if (Save(path, Text("new", 100000)))
			{
				_exit(1);
			}
			_exit(IoErr() == ERROR_DISK_FULL ? 0 : 2);
		}
		int status = 0;
		ASSERT_EQ(pid, waitpid(pid, &status, 0));
		EXPECT_FALSE(WIFSIGNALED(status)) << start.what_s << ": ended by signal " << WTERMSIG(status);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << start.what_s << ", status " << status;
		EXPECT_EQ("old\n", ReadWholeFile(path)) << start.what_s;
		EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(dir.Path())) << start.what_s;
	}
}

} // namespace
