// The desktop start: the program's "icon" as a lock and a name, its tool
// types, the current-directory switch around reading them; and dropped
// files arriving as lock-and-name pairs.
#include "platform/dos.h"
#include "platform/icon.h"
#include "platform/workbench.h"
#include "platform_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The path that a drop handler rebuilds from one argument, or "" on failure.
std::string RebuildPath(const struct WBArg &arg)
{
	// NameFromLock writes the directory that the lock refers to into the buffer, and AddPart
	// appends the name with a separator. Both calls share the 2048-byte limit. If either call
	// fails, the result is "", which is what the second AppMessage test expects for an argument
	// without a lock.
	char buffer[2048];
	if (!NameFromLock(arg.wa_Lock, buffer, sizeof buffer) || !AddPart(buffer, arg.wa_Name, sizeof buffer))
	{
		return std::string();
	}
	return buffer;
}

TEST(AppMessageTest, DroppedFilesArriveAsLockAndNamePairsInOrder)
{
	TempDir dir;
	ASSERT_EQ(mkdir(dir.Join("sub dir").c_str(), 0755), 0);
	// The third name contains a colon and must come back unchanged. The fourth is the drawer made
	// above, with a trailing slash, and the test expects that slash to be dropped from both the
	// name and the rebuilt path.
	std::vector<std::string> paths = {dir.Join("b.md"), dir.Join("sub dir/a b.md"), dir.Join("10:30 notes.md"), dir.Join("sub dir/")};
	// Only the first three entries are written as files. The fourth already exists as the
	// directory made by mkdir.
	for (size_t i = 0; i < 3; ++i)
	{
		ASSERT_TRUE(WriteWholeFile(paths[i], "x"));
	}
	// These pointers point into the strings in `paths`, which stay unchanged until the test ends.
	std::vector<const char *> names;
	for (const std::string &path : paths)
	{
		names.push_back(path.c_str());
	}
	struct AppMessage *message_p = CreateAppMessage(names.data(), static_cast<int32>(names.size()));
	ASSERT_NE(message_p, nullptr);
	EXPECT_EQ(message_p->am_Type, static_cast<uint32>(AMTYPE_APPWINDOW));
	// There is one argument per input path, in input order, including the drawer.
	ASSERT_EQ(message_p->am_NumArgs, 4);
	EXPECT_STREQ(message_p->am_ArgList[0].wa_Name, "b.md");
	EXPECT_STREQ(message_p->am_ArgList[1].wa_Name, "a b.md");
	EXPECT_EQ(RebuildPath(message_p->am_ArgList[0]), paths[0]);
	EXPECT_EQ(RebuildPath(message_p->am_ArgList[1]), paths[1]);
	EXPECT_EQ(RebuildPath(message_p->am_ArgList[2]), paths[2]);
	// A dropped drawer: its parent and its name.
	EXPECT_STREQ(message_p->am_ArgList[3].wa_Name, "sub dir");
	EXPECT_EQ(RebuildPath(message_p->am_ArgList[3]), dir.Join("sub dir"));
	FreeAppMessage(message_p);
}

TEST(AppMessageTest, RelativeAndUnreachablePathsKeepTheirPlace)
{
	TempDir dir;
	// The guard records the old directory before the chdir. Because it is declared after `dir`, it
	// is destroyed first, so the directory is restored before TempDir deletes the tree.
	CwdGuard cwd;
	ASSERT_EQ(chdir(dir.Path().c_str()), 0);
	const char *names[] = {"here.md", "/no/such/dir/x.md", "/top.md"};
	struct AppMessage *message_p = CreateAppMessage(names, 3);
	ASSERT_NE(message_p, nullptr);
	ASSERT_EQ(message_p->am_NumArgs, 3);
	EXPECT_EQ(RebuildPath(message_p->am_ArgList[0]), dir.Join("here.md"));
	// An unreachable directory still produces an argument with its file part as the name, so later
	// entries keep their indices. The lock is ZERO.
	EXPECT_EQ(message_p->am_ArgList[1].wa_Lock, ZERO);
	EXPECT_STREQ(message_p->am_ArgList[1].wa_Name, "x.md");
	EXPECT_EQ(RebuildPath(message_p->am_ArgList[1]), "") << "no lock, no path: the drop is skipped";
	// "/top.md" need not exist: only its parent directory, the root, has to be locked.
	EXPECT_EQ(RebuildPath(message_p->am_ArgList[2]), "/top.md");
	FreeAppMessage(message_p);

	// An empty list with a null array is still expected to give a message, with zero arguments.
	// Freeing a null message is expected to do nothing.
	message_p = CreateAppMessage(nullptr, 0);
	ASSERT_NE(message_p, nullptr);
	EXPECT_EQ(message_p->am_NumArgs, 0);
	FreeAppMessage(message_p);
	FreeAppMessage(nullptr);
}

std::string RunningProgram()
{
	char buffer[PATH_MAX + 1];
	// readlink adds no terminating NUL, so the string is built from the returned length. A result
	// of -1 or 0 gives "".
	ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
	return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// With DESKTOP_START_ARGUMENT after the program name, the flag itself is not an argument. Argument
// 0 is the running executable, found through its lock and file part, and the dropped file follows.
// So argc 3 gives two arguments.
TEST(DesktopStartTest, DesktopStartArgumentGivesTheProgramsOwnIconFirst)
{
	char program[] = "scrivlet";
	char flag[] = DESKTOP_START_ARGUMENT;
	char file[] = "/tmp/dropped.md";
	char *argv[] = {program, flag, file, nullptr};
	struct WBStartup *startup_p = ReadDesktopStartup(3, argv);
	ASSERT_NE(startup_p, nullptr);
	ASSERT_EQ(startup_p->sm_NumArgs, 2);
	std::string exe = RunningProgram();
	EXPECT_STREQ(startup_p->sm_ArgList[0].wa_Name, FilePart(exe.c_str()));
	EXPECT_EQ(RebuildPath(startup_p->sm_ArgList[0]), exe);
	EXPECT_EQ(RebuildPath(startup_p->sm_ArgList[1]), "/tmp/dropped.md");
	FreeDesktopStartup(startup_p);

	char *shell_argv[] = {program, file, nullptr};
	// Without the flag there is no startup, and the same holds when argc is 1 and only the program
	// name is counted.
	EXPECT_EQ(ReadDesktopStartup(2, shell_argv), nullptr) << "a shell start is no desktop start";
	EXPECT_EQ(ReadDesktopStartup(1, shell_argv), nullptr);
}

// The start-up steps with an icon: switch to the icon's directory, read its
// SETTINGS tool type by the icon's name, switch back.
std::string SettingsFromDesktopStart(const std::string &program_path)
{
	struct WBStartup *startup_p = CreateDesktopStartup(program_path.c_str(), 0, nullptr);
	if (!startup_p)
	{
		return "<no startup>";
	}
	// The two placeholders tell apart "startup failed" and "no SETTINGS tool type".
	std::string settings = "<none>";
	struct WBArg *icon_p = &startup_p->sm_ArgList[0];
	if (icon_p->wa_Lock)
	{
		BPTR previous = SetCurrentDir(icon_p->wa_Lock);
		if (previous)
		{
			// Only the icon's name is passed, so the lookup works only because the current
			// directory is now the icon's drawer.
			struct DiskObject *object_p = GetDiskObjectNew(icon_p->wa_Name);
			if (object_p)
			{
				STRPTR value_s = FindToolType(object_p->do_ToolTypes, "SETTINGS");
				if (value_s)
				{
					settings = value_s;
				}
				// The value has already been copied into `settings`, because it may point into the
				// object that is freed here.
				FreeDiskObject(object_p);
			}
			SetCurrentDir(previous);
		}
	}
	FreeDesktopStartup(startup_p);
	return settings;
}

// Each test gets a fresh tree with bin/scrivlet as the program and an empty config directory.
// tt_cwd is declared last, so it is destroyed first and restores the working directory before
// tt_dir removes the tree.
class ToolTypesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(mkdir(tt_dir.Join("bin").c_str(), 0755), 0);
		ASSERT_EQ(mkdir(tt_dir.Join("config").c_str(), 0755), 0);
		tt_program = tt_dir.Join("bin/scrivlet");
		ASSERT_TRUE(WriteWholeFile(tt_program, "#!/bin/sh\n"));
	}

	TempDir tt_dir;
	std::string tt_program;
	CwdGuard tt_cwd;
};

TEST_F(ToolTypesTest, ToolTypesBesideTheProgramAreReadAfterTheDirectorySwitch)
{
	// Pointing XDG_CONFIG_HOME at the empty config directory keeps the real user configuration
	// out. The file beside the program has CRLF endings, a comment, a blank line and a bare flag,
	// and SETTINGS must still be found.
	EnvGuard config("XDG_CONFIG_HOME", tt_dir.Join("config").c_str());
	ASSERT_TRUE(WriteWholeFile(tt_program + ".tooltypes", "# tool types of Scrivlet\r\n\r\nDONOTWAIT\r\nSETTINGS=my.settings\r\n"));
	std::string before = CurrentDirectory();
	EXPECT_EQ(SettingsFromDesktopStart(tt_program), "my.settings");
	EXPECT_EQ(CurrentDirectory(), before) << "the previous directory is restored";
}

TEST_F(ToolTypesTest, UserConfigurationWinsOverTheFileBesideTheProgram)
{
	EnvGuard config("XDG_CONFIG_HOME", tt_dir.Join("config").c_str());
	ASSERT_TRUE(WriteWholeFile(tt_program + ".tooltypes", "SETTINGS=beside.settings\n"));
	ASSERT_EQ(mkdir(tt_dir.Join("config/scrivlet").c_str(), 0755), 0);
	// A lower-case key with no trailing newline in $XDG_CONFIG_HOME/scrivlet/tooltypes is expected
	// to take precedence over the program's .tooltypes file.
	ASSERT_TRUE(WriteWholeFile(tt_dir.Join("config/scrivlet/tooltypes"), "settings=/home/u/user.settings"));
	EXPECT_EQ(SettingsFromDesktopStart(tt_program), "/home/u/user.settings");
}

TEST_F(ToolTypesTest, HomeConfigIsUsedWithoutXdgConfigHome)
{
	// With XDG_CONFIG_HOME unset, the lookup is expected to fall back to
	// $HOME/.config/scrivlet/tooltypes.
	EnvGuard config("XDG_CONFIG_HOME", nullptr);
	EnvGuard home("HOME", tt_dir.Path().c_str());
	ASSERT_EQ(mkdir(tt_dir.Join(".config").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(tt_dir.Join(".config/scrivlet").c_str(), 0755), 0);
	ASSERT_TRUE(WriteWholeFile(tt_dir.Join(".config/scrivlet/tooltypes"), "SETTINGS=home.settings\n"));
	EXPECT_EQ(SettingsFromDesktopStart(tt_program), "home.settings");
}

TEST_F(ToolTypesTest, WithoutToolTypesTheDefaultIconHasNone)
{
	EnvGuard config("XDG_CONFIG_HOME", tt_dir.Join("config").c_str());
	EXPECT_EQ(SettingsFromDesktopStart(tt_program), "<none>");
	// With no tool types, GetDiskObject gives nothing, while GetDiskObjectNew gives a default
	// object. That object has a non-null, empty, null-terminated tool type array and no tool types
	// file.
	EXPECT_EQ(GetDiskObject(tt_program.c_str()), nullptr);
	struct DiskObject *object_p = GetDiskObjectNew(tt_program.c_str());
	ASSERT_NE(object_p, nullptr);
	ASSERT_NE(object_p->do_ToolTypes, nullptr);
	EXPECT_EQ(object_p->do_ToolTypes[0], nullptr);
	EXPECT_EQ(object_p->do_ToolTypesFile, nullptr);
	FreeDiskObject(object_p);
}

TEST_F(ToolTypesTest, OversizedToolTypesFileIsIgnored)
{
	EnvGuard config("XDG_CONFIG_HOME", tt_dir.Join("config").c_str());
	// The SETTINGS line comes first, but 70 KiB of padding makes the whole file too large, so none
	// of it is used.
	ASSERT_TRUE(WriteWholeFile(tt_program + ".tooltypes", "SETTINGS=big.settings\n" + std::string(70 * 1024, '#')));
	EXPECT_EQ(SettingsFromDesktopStart(tt_program), "<none>");
}

TEST(FindToolTypeTest, KeysMatchInAnyCaseAndWholly)
{
	// Expected results: the match must be the whole key, ignoring case, so "SETTINGSX" is not a
	// match for SETTINGS, and neither is the parenthesised entry. The first match wins, so
	// "settings=a=b" comes before "SETTINGS=second". The value is everything after the first '='.
	// A key with no '=' gives "", and a prefix such as "SETTING" gives nullptr.
	const char *types[] = {"SETTINGSX=1", "(SETTINGS=off)", "Flag", "settings=a=b", "SETTINGS=second", nullptr};
	EXPECT_STREQ(FindToolType(types, "SETTINGS"), "a=b");
	EXPECT_STREQ(FindToolType(types, "settingsx"), "1");
	EXPECT_STREQ(FindToolType(types, "FLAG"), "");
	EXPECT_EQ(FindToolType(types, "SETTING"), nullptr);
	EXPECT_EQ(FindToolType(types, "MISSING"), nullptr);
	EXPECT_EQ(FindToolType(nullptr, "SETTINGS"), nullptr);
}

} // namespace
