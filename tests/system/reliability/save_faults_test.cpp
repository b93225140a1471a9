// Faults injected into the three kinds of save the program makes (the
// Markdown text, the converted HTML and the settings file): writes cut short
// by the file-size limit, a full device, a process killed part-way, a
// directory that may not be written, a symbolic link as the target and
// private file modes. After every case the target holds exactly the old or
// the new text, the save reported success exactly when it holds the new
// text, the mode is kept and no temporary file remains.
#include "gui.h"
#include "md_to_html.h"
#include "prefs.h"
#include "settings_file.h"
#include "string_utils.h"

#include "platform/dos.h"
#include "platform/dos_replace.h"

#include "scratch_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr uid_t S_NOBODY = 65534;

// One kind of save: its file name, the text it replaces, the text it
// writes and the call that writes it.
struct SaveKind
{
	const char *sk_name_s;
	const char *sk_file_s;
	std::string sk_old;
	std::string sk_new;
	std::function<bool(const std::string &path)> sk_save;
};

std::string LongMarkdown(size_t length)
{
	std::string text;
	text.reserve(length + 64);
	for (size_t i = 0; text.size() < length; ++i)
	{
		text += "Line " + std::to_string(i) + " of a *long* document with `code` and [a link](x.md)\n";
	}
	text.resize(length);
	return text;
}

std::string ConvertToHTML(const std::string &markdown)
{
	char *html_s = nullptr;
	if (!ConvertText(markdown.c_str(), &html_s, 0, 5, TRUE))
	{
		return std::string();
	}
	std::string html = html_s;
	FreeCopiedString(html_s);
	return html;
}

// The settings file text for a record, as the program writes it: saved
// once into a scratch directory and read back.
std::string SettingsText(const MDPrefs &prefs)
{
	ScratchDirectory dir;
	const std::string path = dir / "reference.json";
	if (!SaveMDPrefs(&prefs, path.c_str()))
	{
		return std::string();
	}
	return ReadWholeFile(path);
}

std::vector<SaveKind> SaveKinds()
{
	std::vector<SaveKind> kinds;

	const std::string markdown = LongMarkdown(3u * 1024u * 1024u);
	kinds.push_back({"markdown", "notes.md", "# Old notes\n", markdown,
		[markdown](const std::string &path) { return SaveFile(path.c_str(), markdown.c_str()) != FALSE; }});

	const std::string html = ConvertToHTML(markdown);
	kinds.push_back({"html", "notes.md.html", ConvertToHTML("# Old notes\n"), html,
		[html](const std::string &path) { return SaveFile(path.c_str(), html.c_str()) != FALSE; }});

	// The batch converter writes its HTML without waiting for the disk;
	// the replacement must be just as whole.
	kinds.push_back({"html without flush", "notes.md.html", ConvertToHTML("# Old notes\n"), html,
		[html](const std::string &path) {
			const BOOL flush = SetFileReplacementFlush(FALSE);
			const bool saved = SaveFile(path.c_str(), html.c_str()) != FALSE;
			SetFileReplacementFlush(flush);
			return saved;
		}});

	MDPrefs old_prefs = {};
	old_prefs.mdp_task_lists = 1;
	MDPrefs new_prefs = {};
	new_prefs.mdp_dialect = DI_GITHUB;
	new_prefs.mdp_tables = 1;
	new_prefs.mdp_latex_maths = 1;
	kinds.push_back({"settings", "scrivlet.json", SettingsText(old_prefs), SettingsText(new_prefs),
		[new_prefs](const std::string &path) { return SaveMDPrefs(&new_prefs, path.c_str()) != FALSE; }});
	return kinds;
}

const std::vector<SaveKind> &Kinds()
{
	static const std::vector<SaveKind> kinds = SaveKinds();
	return kinds;
}

bool BecomeNobody()
{
	if (geteuid() != 0)
	{
		// Already unprivileged.
		return true;
	}
	return setgroups(0, nullptr) == 0 && setgid(S_NOBODY) == 0 && setuid(S_NOBODY) == 0;
}

mode_t ModeOf(const std::string &path)
{
	struct stat status = {};
	return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// What the save left: nothing lost, nothing left over, and a success
// report exactly when the new text arrived.
void ExpectOldOrNew(const SaveKind &kind, const ScratchDirectory &dir, int result, const std::string &what)
{
	const std::string now = ReadWholeFile(dir / kind.sk_file_s);
	const bool is_old = now == kind.sk_old;
	const bool is_new = now == kind.sk_new;
	EXPECT_TRUE(is_old || is_new) << kind.sk_name_s << ", " << what << ": the file holds " << now.size() << " other bytes";
	EXPECT_TRUE(result == 0 || result == 1) << kind.sk_name_s << ", " << what << ": the child ended with " << result;
	EXPECT_EQ(result == 1, is_new) << kind.sk_name_s << ", " << what << ": the save reported " << (result == 1 ? "success" : "failure");
	EXPECT_EQ(std::vector<std::string>{kind.sk_file_s}, ListDirectory(dir.Path())) << kind.sk_name_s << ", " << what;
}

} // namespace

TEST(SaveFaults, TheTextsDifferAndAreNotEmpty)
{
	for (const SaveKind &kind : Kinds())
	{
		EXPECT_FALSE(kind.sk_old.empty()) << kind.sk_name_s;
		EXPECT_FALSE(kind.sk_new.empty()) << kind.sk_name_s;
		EXPECT_NE(kind.sk_old, kind.sk_new) << kind.sk_name_s;
	}
}

// The file-size limit stops the write after 0, 1, 4096 and all but one of
// the new bytes. A limit the new text fits in lets the save through.
TEST(SaveFaults, AWriteCutShortAtAnyOffsetKeepsTheOldFile)
{
	for (const SaveKind &kind : Kinds())
	{
		const size_t size = kind.sk_new.size();
		for (size_t limit_bytes : {size_t{0}, size_t{1}, size_t{4096}, size - 1, size})
		{
			ScratchDirectory dir;
			const std::string path = dir / kind.sk_file_s;
			WriteWholeFile(path, kind.sk_old);
			ASSERT_EQ(0, chmod(path.c_str(), 0640));

			int result = RunInChild([&]() {
				std::signal(SIGXFSZ, SIG_IGN);
				struct rlimit limit = {limit_bytes, limit_bytes};
				if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
				{
					return 3;
				}
				return kind.sk_save(path) ? 1 : 0;
			});

			const std::string what = "limit " + std::to_string(limit_bytes) + " of " + std::to_string(size);
			ExpectOldOrNew(kind, dir, result, what);
			EXPECT_EQ(limit_bytes >= size ? 1 : 0, result) << kind.sk_name_s << ", " << what;
			EXPECT_EQ(0640u, ModeOf(path)) << kind.sk_name_s << ", " << what;
		}
	}
}

// A small memory file system mounted in a private namespace (no root
// needed where the system allows unprivileged user namespaces) and filled
// to the last byte: every write fails with "no space left".
TEST(SaveFaults, AFullDeviceKeepsTheOldFile)
{
	for (const SaveKind &kind : Kinds())
	{
		ScratchDirectory dir;
		const std::string mount_point = dir / "full";
		ASSERT_TRUE(std::filesystem::create_directory(mount_point));

		// The child reports: 0 save failed and all is well, 1 save claimed
		// success, 10+ a check failed, 77 no namespace to mount in.
		int result = RunInChild([&]() {
			const uid_t uid = geteuid();
			const gid_t gid = getegid();
			if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
			{
				return 77;
			}
			auto write_proc = [](const char *file_s, const std::string &text) {
				int fd = open(file_s, O_WRONLY);
				bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
				if (fd >= 0)
				{
					close(fd);
				}
				return ok;
			};
			if (!write_proc("/proc/self/setgroups", "deny") ||
				!write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
				!write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
				mount("none", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0)
			{
				return 77;
			}
			const std::string path = mount_point + "/" + kind.sk_file_s;
			WriteWholeFile(path, kind.sk_old);
			if (ReadWholeFile(path) != kind.sk_old)
			{
				return 10;
			}
			// Fill the device.
			int fd = open((mount_point + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
			std::vector<char> block(4096, 'x');
			while (write(fd, block.data(), block.size()) > 0)
			{
			}
			while (write(fd, block.data(), 1) > 0)
			{
			}
			close(fd);
			const bool saved = kind.sk_save(path);
			if (ReadWholeFile(path) != (saved ? kind.sk_new : kind.sk_old))
			{
				return 11;
			}
			std::vector<std::string> expected = {"filler", kind.sk_file_s};
			std::sort(expected.begin(), expected.end());
			if (ListDirectory(mount_point) != expected)
			{
				return 12;
			}
			return saved ? 1 : 0;
		});

		if (result == 77)
		{
			GTEST_SKIP() << "no private mount namespace on this system";
		}
		EXPECT_EQ(0, result) << kind.sk_name_s;
	}
}

// Mounts a memory file system of `size` on `mount_point` in a private
// namespace of this (forked) process; FALSE where the system allows none.
bool MountPrivateMemoryDisk(const std::string &mount_point, const char *size_s)
{
	const uid_t uid = geteuid();
	const gid_t gid = getegid();
	if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
	{
		return false;
	}
	auto write_proc = [](const char *file_s, const std::string &text) {
		int fd = open(file_s, O_WRONLY);
		bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
		if (fd >= 0)
		{
			close(fd);
		}
		return ok;
	};
	return write_proc("/proc/self/setgroups", "deny") && write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
		write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
		mount("none", mount_point.c_str(), "tmpfs", 0, (std::string("size=") + size_s).c_str()) == 0;
}

// A file with a second name is written over in place; the device is
// filled up to leave only so many bytes free: none, less than the new
// text, room for the temporary file but not for the file to grow, and
// plenty. The file keeps both names and holds the old or the new text
// whole, the save reports which, and nothing is left beside it.
TEST(SaveFaults, AFullDeviceWhileWritingInPlaceKeepsAWholeText)
{
	for (const SaveKind &kind : Kinds())
	{
		const size_t size = kind.sk_new.size();
		struct Level
		{
			size_t lv_free;
			int lv_expected; // 0 fails, 1 saves, -1 either
		};
		const std::vector<Level> levels = {
			{0, 0},
			{size / 2, size > 64 * 1024 ? 0 : -1},
			{size + 64 * 1024, size > 128 * 1024 ? 0 : -1},
			{2 * size + 1024 * 1024, 1},
		};
		for (const Level &level : levels)
		{
			ScratchDirectory dir;
			const std::string mount_point = dir / "full";
			ASSERT_TRUE(std::filesystem::create_directory(mount_point));

			// 0 save failed, 1 saved, 10+ a check failed, 77 no namespace.
			int result = RunInChild([&]() {
				if (!MountPrivateMemoryDisk(mount_point, "16m"))
				{
					return 77;
				}
				const std::string path = mount_point + "/" + kind.sk_file_s;
				const std::string linked = mount_point + "/linked";
				WriteWholeFile(path, kind.sk_old);
				if (ReadWholeFile(path) != kind.sk_old || link(path.c_str(), linked.c_str()) != 0)
				{
					return 10;
				}
				const std::string filler = mount_point + "/filler";
				int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
				std::vector<char> block(64 * 1024, 'x');
				while (write(fd, block.data(), block.size()) > 0)
				{
				}
				while (write(fd, block.data(), 1) > 0)
				{
				}
				struct stat filled = {};
				fstat(fd, &filled);
				const off_t keep = filled.st_size > static_cast<off_t>(level.lv_free) ? filled.st_size - static_cast<off_t>(level.lv_free) : 0;
				if (ftruncate(fd, keep) != 0)
				{
					return 15;
				}
				close(fd);

				const bool saved = kind.sk_save(path);
				struct stat one = {};
				struct stat other = {};
				if (stat(path.c_str(), &one) != 0 || stat(linked.c_str(), &other) != 0 || one.st_ino != other.st_ino)
				{
					return 13;
				}
				if (ReadWholeFile(path) != (saved ? kind.sk_new : kind.sk_old))
				{
					return saved ? 11 : 12;
				}
				std::vector<std::string> expected = {"filler", "linked", kind.sk_file_s};
				std::sort(expected.begin(), expected.end());
				if (ListDirectory(mount_point) != expected)
				{
					return 14;
				}
				return saved ? 1 : 0;
			});

			if (result == 77)
			{
				GTEST_SKIP() << "no private mount namespace on this system";
			}
			const std::string what = std::string(kind.sk_name_s) + ", " + std::to_string(level.lv_free) + " bytes free";
			EXPECT_TRUE(result == 0 || result == 1) << what << ": check " << result << " failed";
			if (level.lv_expected >= 0)
			{
				EXPECT_EQ(level.lv_expected, result) << what;
			}
		}
	}
}

// A child saves a large text over and over, alternating two versions, and
// is killed at a random moment; at least a hundred times per kind of file.
// The target must always be one of the versions whole. A temporary file the
// killed save left behind is removed by the next save of that file.
TEST(SaveFaults, AProcessKilledDuringTheSaveLosesNothing)
{
	std::mt19937 random(20260101u);
	for (const SaveKind &kind : Kinds())
	{
		ScratchDirectory dir;
		const std::string path = dir / kind.sk_file_s;
		WriteWholeFile(path, kind.sk_old);
		ASSERT_EQ(0, chmod(path.c_str(), 0600));

		// How long one save takes here, to spread the kills across it.
		auto start = std::chrono::steady_clock::now();
		ASSERT_TRUE(kind.sk_save(path));
		auto one_save = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
		WriteWholeFile(path, kind.sk_old);
		std::uniform_int_distribution<long> delay(0, 3 * one_save + 2000);

		int temp_files_left = 0;
		const int trials = 100;
		for (int trial = 0; trial < trials; ++trial)
		{
			pid_t pid = fork();
			ASSERT_GE(pid, 0);
			if (pid == 0)
			{
				for (;;)
				{
					(void) kind.sk_save(path);
					(void) SaveFile(path.c_str(), kind.sk_old.c_str());
				}
			}
			std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
			kill(pid, SIGKILL);
			int status = 0;
			ASSERT_EQ(pid, waitpid(pid, &status, 0));

			const std::string now = ReadWholeFile(path);
			ASSERT_TRUE(now == kind.sk_old || now == kind.sk_new)
				<< kind.sk_name_s << ", trial " << trial << ": the file holds " << now.size() << " other bytes";
			ASSERT_EQ(0600u, ModeOf(path)) << kind.sk_name_s << ", trial " << trial;
			if (ListDirectory(dir.Path()).size() > 1)
			{
				++temp_files_left;
			}
			// The next save (of the old text, so each trial starts alike)
			// clears what the killed one left.
			ASSERT_TRUE(SaveFile(path.c_str(), kind.sk_old.c_str()));
			ASSERT_EQ(std::vector<std::string>{kind.sk_file_s}, ListDirectory(dir.Path())) << kind.sk_name_s << ", trial " << trial;
		}
		RecordProperty(std::string(kind.sk_name_s) + "_temp_files_cleared", temp_files_left);
		std::printf("%s: %d kills, %d of them left a temporary file that the next save removed\n",
			kind.sk_name_s, trials, temp_files_left);
	}
}

// A temporary file of a save still in progress is never taken for a
// leftover: a save of the same file from another process waits for it and
// then goes through.
TEST(SaveFaults, ASaveInProgressKeepsItsTemporaryFile)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");

	// The other process starts its save when told to through a pipe.
	int go[2];
	ASSERT_EQ(0, pipe(go));
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0)
	{
		close(go[1]);
		char byte = 0;
		if (read(go[0], &byte, 1) != 1)
		{
			_exit(3);
		}
		_exit(SaveFile(path.c_str(), "second\n") ? 1 : 0);
	}
	close(go[0]);

	struct FileReplacement *first_p = OpenFileReplacement(path.c_str());
	ASSERT_NE(first_p, nullptr);
	const std::vector<std::string> while_saving = ListDirectory(dir.Path());
	ASSERT_EQ(2u, while_saving.size());
	ASSERT_EQ(1, write(go[1], "g", 1));
	close(go[1]);
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	int status = 0;
	EXPECT_EQ(0, waitpid(pid, &status, WNOHANG)) << "the second save did not wait";
	EXPECT_EQ(while_saving, ListDirectory(dir.Path()));
	EXPECT_EQ("old\n", ReadWholeFile(path));

	ASSERT_EQ(1u, FWrite(GetFileReplacementHandle(first_p), "first\n", 6, 1));
	EXPECT_TRUE(CommitFileReplacement(first_p));
	ASSERT_EQ(pid, waitpid(pid, &status, 0));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the second save failed, status " << status;
	EXPECT_EQ("second\n", ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(dir.Path()));
}

// Only our own leftover goes: files that merely look alike stay, and so
// does a link at our temporary name, which is never followed.
TEST(SaveFaults, FilesThatAreNotLeftoversStay)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	const std::vector<std::string> others = {".notes.md.backup", ".notes.md.scrivlet-save-", ".notes.md.scrivlet-save-Ab3xY9",
		".notes.md.scrivlet-sav", ".other.md.scrivlet-save", "notes.md.scrivlet-save", ".notes.md.scrivlet-save~", "notes.md~"};
	for (const std::string &name : others)
	{
		WriteWholeFile(dir / name, "keep");
	}
	// A leftover under the temporary name of this file.
	WriteWholeFile(dir / ".notes.md.scrivlet-save", "partial");

	ASSERT_TRUE(SaveFile(path.c_str(), "new\n"));

	std::vector<std::string> expected = others;
	expected.push_back("notes.md");
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(expected, ListDirectory(dir.Path()));
	EXPECT_EQ("new\n", ReadWholeFile(path));
	for (const std::string &name : others)
	{
		EXPECT_EQ("keep", ReadWholeFile(dir / name)) << name;
	}

	// A link at the temporary name refuses the save rather than be followed.
	WriteWholeFile(dir / "elsewhere.md", "elsewhere\n");
	ASSERT_EQ(0, symlink("elsewhere.md", (dir / ".notes.md.scrivlet-save").c_str()));
	EXPECT_FALSE(SaveFile(path.c_str(), "newer\n"));
	EXPECT_EQ("new\n", ReadWholeFile(path));
	EXPECT_EQ("elsewhere\n", ReadWholeFile(dir / "elsewhere.md"));
	EXPECT_TRUE(std::filesystem::is_symlink(dir / ".notes.md.scrivlet-save"));
}

// The permission cases run as an unprivileged user: root may write
// anywhere, which would prove nothing.
TEST(SaveFaults, AReadOnlyDirectoryRefusesTheSave)
{
	for (const SaveKind &kind : Kinds())
	{
		ScratchDirectory dir;
		const std::string path = dir / kind.sk_file_s;
		WriteWholeFile(path, kind.sk_old);
		// The file may be written by anyone, the directory only read.
		ASSERT_EQ(0, chmod(path.c_str(), 0666));
		ASSERT_EQ(0, chmod(dir.Path().c_str(), 0555));

		int result = RunInChild([&]() {
			if (!BecomeNobody())
			{
				return 3;
			}
			return kind.sk_save(path) ? 1 : 0;
		});
		ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));

		ExpectOldOrNew(kind, dir, result, "read-only directory");
		EXPECT_EQ(0, result) << kind.sk_name_s;
		EXPECT_EQ(0666u, ModeOf(path)) << kind.sk_name_s;
	}
}

TEST(SaveFaults, PrivateModesAreKeptForTheirOwner)
{
	for (const SaveKind &kind : Kinds())
	{
		for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0400}})
		{
			ScratchDirectory dir;
			const std::string path = dir / kind.sk_file_s;
			WriteWholeFile(path, kind.sk_old);
			if (geteuid() == 0)
			{
				ASSERT_EQ(0, chown(dir.Path().c_str(), S_NOBODY, S_NOBODY));
				ASSERT_EQ(0, chown(path.c_str(), S_NOBODY, S_NOBODY));
			}
			ASSERT_EQ(0, chmod(path.c_str(), mode));

			int result = RunInChild([&]() {
				if (!BecomeNobody())
				{
					return 3;
				}
				return kind.sk_save(path) ? 1 : 0;
			});

			char mode_text[8];
			std::snprintf(mode_text, sizeof mode_text, "%04o", static_cast<unsigned>(mode));
			ExpectOldOrNew(kind, dir, result, std::string("mode ") + mode_text);
			// A file its owner may not write is refused as writing into it
			// would be; the others are replaced with their mode.
			EXPECT_EQ((mode & 0200) ? 1 : 0, result) << kind.sk_name_s << ", mode " << mode_text;
			EXPECT_EQ(mode, ModeOf(path)) << kind.sk_name_s << ", mode " << mode_text;
			struct stat status = {};
			ASSERT_EQ(0, stat(path.c_str(), &status));
			EXPECT_EQ(geteuid() == 0 ? S_NOBODY : geteuid(), status.st_uid) << kind.sk_name_s;
		}
	}
}

TEST(SaveFaults, ASymbolicLinkStaysALinkToTheNewText)
{
	for (const SaveKind &kind : Kinds())
	{
		ScratchDirectory dir;
		std::filesystem::create_directory(dir / "real");
		const std::string real = dir / ("real/" + std::string(kind.sk_file_s));
		WriteWholeFile(real, kind.sk_old);
		ASSERT_EQ(0, chmod(real.c_str(), 0640));
		const std::string link = dir / kind.sk_file_s;
		ASSERT_EQ(0, symlink(("real/" + std::string(kind.sk_file_s)).c_str(), link.c_str()));

		ASSERT_TRUE(kind.sk_save(link)) << kind.sk_name_s;

		struct stat status = {};
		ASSERT_EQ(0, lstat(link.c_str(), &status));
		EXPECT_TRUE(S_ISLNK(status.st_mode)) << kind.sk_name_s;
		EXPECT_EQ(kind.sk_new, ReadWholeFile(real)) << kind.sk_name_s;
		EXPECT_EQ(0640u, ModeOf(real)) << kind.sk_name_s;
		EXPECT_EQ(std::vector<std::string>{kind.sk_file_s}, ListDirectory(dir / "real")) << kind.sk_name_s;
	}
}
