// The desktop start-up message, dropped files and icon tool types.
#include "dos_internal.h"

#include "debugging_utils.h"
#include "platform/exec.h"
#include "platform/icon.h"
#include "platform/workbench.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Tool types files are small; anything bigger is not one.
const int64 S_MAX_TOOL_TYPES_FILE_SIZE = 64 * 1024;

// Fills `arg_p` with a lock on the directory holding `path_s` and the name
// of the object in it. The name is always set (when memory allows); the
// lock is ZERO when the directory cannot be locked.
bool FillArg(struct WBArg *arg_p, CONST_STRPTR path_s)
{
	std::string path(path_s ? path_s : "");
	// Trailing slashes are dropped, so "/a/b/" names b; a lone "/" is kept.
	while (path.size() > 1 && path.back() == '/')
	{
		path.pop_back();
	}
	std::string directory;
	std::string name;
	size_t slash = path.rfind('/');
	// The root has no parent, so it gets the directory "/" and an empty name.
	if (path == "/")
	{
		directory = "/";
	}
	else if (slash == std::string::npos)
	{
		directory = ""; // the current directory
		name = path;
	}
	else
	{
		// "/file" splits into "/" and "file", and "a/b/c" into "a/b" and "c".
		directory = slash == 0 ? "/" : path.substr(0, slash);
		name = path.substr(slash + 1);
	}
	arg_p->wa_Name = CopyStringVec(name.c_str(), name.size());
	if (!arg_p->wa_Name)
	{
		return false;
	}
	arg_p->wa_Lock = path.empty() ? ZERO : Lock(directory.c_str(), ACCESS_READ);
	// A missing directory lock is only logged and still counts as success; the entry keeps its
	// name with a ZERO lock.
	if (!arg_p->wa_Lock)
	{
		DB_LOG("No lock on the directory of \"%s\"\n", path.c_str());
	}
	return true;
}

// Allocates one zeroed WBArg per path, and one when there are none, so an empty list still gets a
// block. If an entry fails, cleanup runs through entry i inclusive. Entry i is still zero, because
// FillArg fails before it sets the lock.
struct WBArg *BuildArgs(const std::vector<CONST_STRPTR> &paths)
{
	size_t count = paths.size();
	struct WBArg *args_p = static_cast<struct WBArg *>(AllocVecTagList64((count ? count : 1) * sizeof(struct WBArg), nullptr));
	if (!args_p)
	{
		return nullptr;
	}
	std::memset(args_p, 0, (count ? count : 1) * sizeof(struct WBArg));
	for (size_t i = 0; i < count; ++i)
	{
		if (!FillArg(&args_p[i], paths[i]))
		{
			for (size_t j = 0; j <= i; ++j)
			{
				UnLock(args_p[j].wa_Lock);
				FreeVec(args_p[j].wa_Name);
			}
			FreeVec(args_p);
			return nullptr;
		}
	}
	return args_p;
}

// count must equal the number of entries that were built. Entries left zeroed hold a ZERO lock,
// which UnLock ignores.
void FreeArgList(struct WBArg *args_p, int32 count)
{
	if (!args_p)
	{
		return;
	}
	for (int32 i = 0; i < count; ++i)
	{
		UnLock(args_p[i].wa_Lock);
		FreeVec(args_p[i].wa_Name);
	}
	FreeVec(args_p);
}

bool ReadWholeFile(const std::string &path, std::string &content)
{
	BPTR file = FOpenPath(path.c_str(), MODE_OLDFILE, 0);
	if (!file)
	{
		return false;
	}
	bool ok_flag = false;
	int64 size = GetFileSize(file);
	// A size of -1 (pipes, devices) and anything over 64 KiB are refused; a zero-size file counts
	// as empty without any read.
	if (size >= 0 && size <= S_MAX_TOOL_TYPES_FILE_SIZE)
	{
		content.assign(static_cast<size_t>(size), '\0');
		// FRead counts whole blocks, so one block of `size` bytes returns 1 only when every byte
		// arrived.
		ok_flag = size == 0 || FRead(file, content.data(), static_cast<size_t>(size), 1) == 1;
	}
	else
	{
		DB_LOG("Tool types file \"%s\" is not a small regular file\n", path.c_str());
	}
	FClose(file);
	return ok_flag;
}

// Gives "<config>/<base>/tooltypes", where base is the last component of name and config is an
// absolute XDG_CONFIG_HOME or else "$HOME/.config". For example, "/usr/bin/ed" with HOME "/home/u"
// gives "/home/u/.config/ed/tooltypes". The result is empty when there is no base or no absolute
// home.
std::string UserToolTypesPath(CONST_STRPTR name)
{
	std::string base(FilePart(name));
	if (base.empty())
	{
		return std::string();
	}
	const char *config_s = std::getenv("XDG_CONFIG_HOME");
	std::string config;
	if (config_s && config_s[0] == '/')
	{
		config = config_s;
	}
	else
	{
		const char *home_s = std::getenv("HOME");
		if (!home_s || home_s[0] != '/')
		{
			return std::string();
		}
		config = std::string(home_s) + "/.config";
	}
	return config + "/" + base + "/tooltypes";
}

struct DiskObject *BuildDiskObject(const std::vector<std::string> &lines, const std::string &source)
{
	// Everything goes into one block: the DiskObject, the null-terminated pointer array, each
	// line's text and the source path. Lines "A" and "B=1" with source "x" need sizeof(DiskObject)
	// + 3 pointers + 2 + 4 + 2 bytes. FreeDiskObject then needs only one FreeVec.
	size_t bytes = sizeof(struct DiskObject) + (lines.size() + 1) * sizeof(STRPTR) + source.size() + 1;
	for (const std::string &line : lines)
	{
		bytes += line.size() + 1;
	}
	char *block_p = static_cast<char *>(AllocVecTagList64(bytes, nullptr));
	if (!block_p)
	{
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	struct DiskObject *object_p = reinterpret_cast<struct DiskObject *>(block_p);
	STRPTR *types_p = reinterpret_cast<STRPTR *>(block_p + sizeof(struct DiskObject));
	char *text_p = reinterpret_cast<char *>(types_p + lines.size() + 1);
	for (size_t i = 0; i < lines.size(); ++i)
	{
		std::memcpy(text_p, lines[i].c_str(), lines[i].size() + 1);
		types_p[i] = text_p;
		text_p += lines[i].size() + 1;
	}
	types_p[lines.size()] = nullptr;
	object_p->do_ToolTypes = types_p;
	object_p->do_ToolTypesFile = nullptr;
	if (!source.empty())
	{
		std::memcpy(text_p, source.c_str(), source.size() + 1);
		object_p->do_ToolTypesFile = text_p;
	}
	return object_p;
}

// Splits on '\n', strips one trailing '\r', and drops empty lines and lines starting with '#'.
// "A\r\n#c\n\nB" gives "A" and "B".
std::vector<std::string> SplitToolTypes(const std::string &content)
{
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < content.size())
	{
		size_t end = content.find('\n', start);
		if (end == std::string::npos)
		{
			end = content.size();
		}
		std::string line = content.substr(start, end - start);
		if (!line.empty() && line.back() == '\r')
		{
			line.pop_back();
		}
		// A NUL would cut the entry short; such a line is no tool type.
		if (!line.empty() && line[0] != '#' && line.find('\0') == std::string::npos)
		{
			lines.push_back(line);
		}
		start = end + 1;
	}
	return lines;
}

} // namespace

extern "C" {

// The program is always argument 0 and the files follow it; a null files_ss adds no files. Without
// program_path_s the path comes from /proc/self/exe. readlink does not terminate its result, so
// the returned length is used.
struct WBStartup *CreateDesktopStartup(CONST_STRPTR program_path_s, int32 num_files, CONST_STRPTR const *files_ss)
{
	std::string program;
	if (program_path_s)
	{
		program = program_path_s;
	}
	else
	{
		char exe_s[PATH_MAX + 1];
		ssize_t length = readlink("/proc/self/exe", exe_s, PATH_MAX);
		if (length <= 0)
		{
			DB_LOG("Cannot find the running program's file\n");
			SetIoErr(ERROR_OBJECT_NOT_FOUND);
			return nullptr;
		}
		program.assign(exe_s, static_cast<size_t>(length));
	}
	std::vector<CONST_STRPTR> paths;
	// The pointer into `program` stays valid because `program` lives until the end of this
	// function, after BuildArgs has copied the names.
	paths.push_back(program.c_str());
	for (int32 i = 0; i < num_files && files_ss; ++i)
	{
		paths.push_back(files_ss[i]);
	}
	struct WBStartup *startup_p = static_cast<struct WBStartup *>(AllocVecTags(sizeof(struct WBStartup), AVT_ClearWithValue, (IPTR) 0, TAG_DONE));
	if (!startup_p)
	{
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	startup_p->sm_ArgList = BuildArgs(paths);
	if (!startup_p->sm_ArgList)
	{
		FreeVec(startup_p);
		return nullptr;
	}
	// The count is set only after BuildArgs succeeds, so FreeDesktopStartup frees exactly the
	// entries that were built.
	startup_p->sm_NumArgs = static_cast<int32>(paths.size());
	return startup_p;
}

struct WBStartup *ReadDesktopStartup(int argc, char **argv)
{
	// Only a start whose first argument is the marker counts; the arguments after it become the
	// files.
	if (argc < 2 || !argv || !argv[1] || std::strcmp(argv[1], DESKTOP_START_ARGUMENT) != 0)
	{
		return nullptr;
	}
	return CreateDesktopStartup(nullptr, argc - 2, const_cast<CONST_STRPTR const *>(argv + 2));
}

void FreeDesktopStartup(struct WBStartup *startup_p)
{
	if (!startup_p)
	{
		return;
	}
	FreeArgList(startup_p->sm_ArgList, startup_p->sm_NumArgs);
	FreeVec(startup_p);
}

struct AppMessage *CreateAppMessage(CONST_STRPTR const *paths_ss, int32 count)
{
	// A negative count, or a positive count with a null array, is refused. Count 0 gives a message
	// with one zeroed entry and am_NumArgs 0.
	if (count < 0 || (count > 0 && !paths_ss))
	{
		return nullptr;
	}
	std::vector<CONST_STRPTR> paths(paths_ss, paths_ss + count);
	struct AppMessage *message_p = static_cast<struct AppMessage *>(AllocVecTags(sizeof(struct AppMessage), AVT_ClearWithValue, (IPTR) 0, TAG_DONE));
	if (!message_p)
	{
		SetIoErr(ERROR_NO_FREE_STORE);
		return nullptr;
	}
	message_p->am_Type = AMTYPE_APPWINDOW;
	message_p->am_ArgList = BuildArgs(paths);
	if (!message_p->am_ArgList)
	{
		FreeVec(message_p);
		return nullptr;
	}
	message_p->am_NumArgs = count;
	return message_p;
}

void FreeAppMessage(struct AppMessage *message_p)
{
	if (!message_p)
	{
		return;
	}
	FreeArgList(message_p->am_ArgList, message_p->am_NumArgs);
	FreeVec(message_p);
}

struct DiskObject *GetDiskObject(CONST_STRPTR name)
{
	if (!name || !name[0])
	{
		SetIoErr(ERROR_OBJECT_NOT_FOUND);
		return nullptr;
	}
	// The per-user file is tried first, then "<name>.tooltypes" beside the object, and the first
	// readable one wins. A missing, oversized or unreadable user file falls through to the second.
	std::string candidates[2] = {UserToolTypesPath(name), std::string(name) + ".tooltypes"};
	for (const std::string &path : candidates)
	{
		std::string content;
		if (!path.empty() && ReadWholeFile(path, content))
		{
			// do_ToolTypesFile records which file supplied the entries.
			return BuildDiskObject(SplitToolTypes(content), path);
		}
	}
	SetIoErr(ERROR_OBJECT_NOT_FOUND);
	return nullptr;
}

// With no tool types file, an empty list is returned, so null here means only that the allocation
// failed.
struct DiskObject *GetDiskObjectNew(CONST_STRPTR name)
{
	struct DiskObject *object_p = GetDiskObject(name);
	if (object_p)
	{
		return object_p;
	}
	return BuildDiskObject(std::vector<std::string>(), std::string());
}

// Everything lives in the single block built by BuildDiskObject.
void FreeDiskObject(struct DiskObject *disk_object_p)
{
	FreeVec(disk_object_p);
}

// Compares names without regard to ASCII letter case. "NAME=value" returns the value, and a bare
// "NAME" returns a pointer to its terminating zero, an empty string. "NAMES" does not match
// "NAME". For example, the entry "Width=80" looked up as "WIDTH" gives "80".
STRPTR FindToolType(CONST_STRPTR const *tool_types, CONST_STRPTR type_name)
{
	if (!tool_types || !type_name)
	{
		return nullptr;
	}
	size_t name_length = std::strlen(type_name);
	for (CONST_STRPTR const *entry_p = tool_types; *entry_p; ++entry_p)
	{
		CONST_STRPTR entry_s = *entry_p;
		size_t i = 0;
		while (i < name_length && entry_s[i])
		{
			char a = entry_s[i];
			char b = type_name[i];
			if (a >= 'a' && a <= 'z')
			{
				a = static_cast<char>(a - 'a' + 'A');
			}
			if (b >= 'a' && b <= 'z')
			{
				b = static_cast<char>(b - 'a' + 'A');
			}
			if (a != b)
			{
				break;
			}
			++i;
		}
		// The entry ended or differed before the whole name had matched.
		if (i != name_length)
		{
			continue;
		}
		if (entry_s[i] == '=')
		{
			return const_cast<STRPTR>(entry_s + i + 1);
		}
		if (entry_s[i] == '\0')
		{
			return const_cast<STRPTR>(entry_s + i);
		}
	}
	return nullptr;
}

} // extern "C"
