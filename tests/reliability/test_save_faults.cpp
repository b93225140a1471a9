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
// leftover: a second save of the same file leaves it alone.
TEST(SaveFaults, ASaveInProgressKeepsItsTemporaryFile)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	struct FileReplacement *first_p = OpenFileReplacement(path.c_str());
	ASSERT_NE(first_p, nullptr);
	ASSERT_EQ(2u, ListDirectory(dir.Path()).size());

	ASSERT_TRUE(SaveFile(path.c_str(), "second\n"));
	EXPECT_EQ(2u, ListDirectory(dir.Path()).size());

	ASSERT_EQ(1u, FWrite(GetFileReplacementHandle(first_p), "first\n", 6, 1));
	EXPECT_TRUE(CommitFileReplacement(first_p));
	EXPECT_EQ("first\n", ReadWholeFile(path));
	EXPECT_EQ(std::vector<std::string>{"notes.md"}, ListDirectory(dir.Path()));
}

// Only our own leftovers go: files that merely look alike stay.
TEST(SaveFaults, FilesThatAreNotLeftoversStay)
{
	ScratchDirectory dir;
	const std::string path = dir / "notes.md";
	WriteWholeFile(path, "old\n");
	const std::vector<std::string> others = {".notes.md.backup", ".notes.md.scrivlet-save-", ".notes.md.scrivlet-save-abc",
		".notes.md.scrivlet-save-abcdefg", ".other.md.scrivlet-save-abcdef", "notes.md.scrivlet-save-abcdef", ".notes.md.scrivlet-save-ab-def"};
	for (const std::string &name : others)
	{
		WriteWholeFile(dir / name, "keep");
	}
	// A leftover of our own naming, and a link of that name that must not
	// be followed or removed.
	WriteWholeFile(dir / ".notes.md.scrivlet-save-Ab3xY9", "partial");
	ASSERT_EQ(0, symlink("notes.md", (dir / ".notes.md.scrivlet-save-LINK00").c_str()));

	ASSERT_TRUE(SaveFile(path.c_str(), "new\n"));

	std::vector<std::string> expected = others;
	expected.push_back(".notes.md.scrivlet-save-LINK00");
	expected.push_back("notes.md");
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(expected, ListDirectory(dir.Path()));
	EXPECT_EQ("new\n", ReadWholeFile(path));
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
