// The "URL:" hand-over: files and web pages given to the user's default web
// browser.
//
// The browser is reached through a hook (the toolkit installs one that uses
// its desktop services; tests install a recorder). Without a hook the
// desktop's "xdg-open" is started from PATH with the file URL as its only
// argument. It is never run through a shell, and the URL is fully
// percent-encoded, so no character of the file name can be taken as an
// option or a command.
#include "dos_internal.h"

#include "debugging_utils.h"
#include "platform/exec.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

struct Hook *s_url_hook_p = nullptr;
APTR s_proc_window = nullptr;

const char S_OPENER_S[] = "xdg-open";

bool EqualsNoCase(CONST_STRPTR a_s, CONST_STRPTR b_s, size_t length)
{
	for (size_t i = 0; i < length; ++i)
	{
		char a = a_s[i];
		char b = b_s[i];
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
			return false;
		}
	}
	return true;
}

// Is there an executable "xdg-open" in one of the PATH directories?
bool OpenerOnPath()
{
	const char *path_s = std::getenv("PATH");
	if (!path_s || !*path_s)
	{
		return false;
	}
	std::string path(path_s);
	size_t start = 0;
	for (;;)
	{
		size_t colon = path.find(':', start);
		const size_t end = colon == std::string::npos ? path.size() : colon;
		// An empty entry is the current directory. (Built without assigning
		// a literal to a string: GCC 12 then warns, wrongly, of an
		// overlapping copy when optimising.)
		std::string candidate(end > start ? std::string_view(path).substr(start, end - start) : std::string_view("."));
		candidate.append("/").append(S_OPENER_S);
		struct stat status;
		if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
		{
			return true;
		}
		if (colon == std::string::npos)
		{
			return false;
		}
		start = colon + 1;
	}
}

// Starts the opener with the URL as its one argument, in a session of its
// own (a Ctrl-C meant for us does not reach the browser), with its input
// from /dev/null. A thread waits for it so that no zombie is left; we do
// not wait for the browser.
bool SpawnOpener(CONST_STRPTR url_s)
{
	posix_spawn_file_actions_t actions;
	posix_spawnattr_t attributes;
	if (posix_spawn_file_actions_init(&actions) != 0)
	{
		return false;
	}
	if (posix_spawnattr_init(&attributes) != 0)
	{
		posix_spawn_file_actions_destroy(&actions);
		return false;
	}
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	sigset_t empty_set;
	sigemptyset(&empty_set);
	sigset_t default_set;
	sigemptyset(&default_set);
	sigaddset(&default_set, SIGINT);
	sigaddset(&default_set, SIGTERM);
	sigaddset(&default_set, SIGPIPE);
	sigaddset(&default_set, SIGCHLD);
	// Ignored here so that saves fail cleanly at the size limit; the
	// browser gets the usual behaviour.
	sigaddset(&default_set, SIGXFSZ);
	posix_spawnattr_setsigmask(&attributes, &empty_set);
	posix_spawnattr_setsigdefault(&attributes, &default_set);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

	char opener_s[sizeof S_OPENER_S];
	std::memcpy(opener_s, S_OPENER_S, sizeof S_OPENER_S);
	char *argv[] = {opener_s, const_cast<char *>(url_s), nullptr};
	pid_t pid = -1;
	int error = posix_spawnp(&pid, S_OPENER_S, &actions, &attributes, argv, environ);
	posix_spawnattr_destroy(&attributes);
	posix_spawn_file_actions_destroy(&actions);
	if (error != 0)
	{
		DB_LOG("Failed to start %s: %s\n", S_OPENER_S, std::strerror(error));
		return false;
	}
	try
	{
		std::thread([pid]() {
			int status;
			while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
			{
			}
		}).detach();
	}
	catch (...)
	{
		// Without a thread the child is reaped here, which waits for it.
		int status;
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		{
		}
	}
	return true;
}

bool CallHandler(struct URLHandlerMessage *message_p)
{
	if (s_url_hook_p)
	{
		return CallHookPkt(s_url_hook_p, nullptr, message_p) != 0;
	}
	if (message_p->uhm_Action == URLA_CHECK)
	{
		return OpenerOnPath();
	}
	return SpawnOpener(message_p->uhm_URL);
}

bool IsUnreserved(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

// The absolute form of `path_s` (relative paths against the current
// directory), without touching the file system otherwise.
bool MakeAbsolute(CONST_STRPTR path_s, std::string &absolute)
{
	if (path_s[0] == '/')
	{
		absolute = path_s;
		return true;
	}
	char cwd_s[PATH_MAX + 1];
	if (!getcwd(cwd_s, sizeof cwd_s))
	{
		return false;
	}
	absolute = cwd_s;
	if (absolute.empty() || absolute.back() != '/')
	{
		absolute += '/';
	}
	absolute += path_s;
	return true;
}

std::string FileURLFromPath(const std::string &absolute)
{
	static const char S_HEX[] = "0123456789ABCDEF";
	std::string url = "file://";
	for (unsigned char c : absolute)
	{
		if (IsUnreserved(c))
		{
			url += static_cast<char>(c);
		}
		else
		{
			url += '%';
			url += S_HEX[c >> 4];
			url += S_HEX[c & 0x0F];
		}
	}
	return url;
}

// A web address ("http://" or "https://", any case, and a host) as one
// well-formed URL: the characters a URL holds as they are stay (a '%' too,
// so escapes already in it are kept), every other byte is percent-encoded.
bool MakeWebURL(CONST_STRPTR name_s, std::string &url)
{
	static const char S_HTTP_S[] = "http://";
	static const char S_HTTPS_S[] = "https://";
	static const char S_KEPT_S[] = "-._~:/?#[]@!$&'()*+,;=%";
	size_t scheme = 0;
	if (std::strlen(name_s) > sizeof S_HTTP_S - 1 && EqualsNoCase(name_s, S_HTTP_S, sizeof S_HTTP_S - 1))
	{
		scheme = sizeof S_HTTP_S - 1;
	}
	else if (std::strlen(name_s) > sizeof S_HTTPS_S - 1 && EqualsNoCase(name_s, S_HTTPS_S, sizeof S_HTTPS_S - 1))
	{
		scheme = sizeof S_HTTPS_S - 1;
	}
	if (scheme == 0 || name_s[scheme] == '/')
	{
		return false;
	}
	static const char S_HEX[] = "0123456789ABCDEF";
	url.clear();
	for (const char *p = name_s; *p; ++p)
	{
		const unsigned char c = static_cast<unsigned char>(*p);
		if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c && std::strchr(S_KEPT_S, c)))
		{
			url += static_cast<char>(c);
		}
		else
		{
			url += '%';
			url += S_HEX[c >> 4];
			url += S_HEX[c & 0x0F];
		}
	}
	return true;
}

} // namespace

BPTR OpenURLHandle(CONST_STRPTR name_s, int32 mode)
{
	if (mode != MODE_OLDFILE)
	{
		SetIoErr(ERROR_ACTION_NOT_KNOWN);
		return ZERO;
	}
	struct URLHandlerMessage message;
	std::memset(&message, 0, sizeof message);
	std::string absolute;
	std::string url;
	static const char S_NIL_S[] = "NIL:";
	static const char S_FILE_S[] = "file=";
	if (std::strlen(name_s) == sizeof S_NIL_S - 1 && EqualsNoCase(name_s, S_NIL_S, sizeof S_NIL_S - 1))
	{
		message.uhm_Action = URLA_CHECK;
	}
	else if (std::strncmp(name_s, S_FILE_S, sizeof S_FILE_S - 1) == 0 && name_s[sizeof S_FILE_S - 1])
	{
		if (!MakeAbsolute(name_s + sizeof S_FILE_S - 1, absolute))
		{
			SetIoErr(ERROR_OBJECT_NOT_FOUND);
			return ZERO;
		}
		url = FileURLFromPath(absolute);
		message.uhm_Action = URLA_OPEN;
		message.uhm_URL = url.c_str();
		message.uhm_Path = absolute.c_str();
	}
	else if (MakeWebURL(name_s, url))
	{
		// A web page: no file behind it.
		message.uhm_Action = URLA_OPEN;
		message.uhm_URL = url.c_str();
		message.uhm_Path = nullptr;
	}
	else
	{
		SetIoErr(ERROR_OBJECT_NOT_FOUND);
		return ZERO;
	}
	if (!CallHandler(&message))
	{
		SetIoErr(ERROR_NO_URL_HANDLER);
		return ZERO;
	}
	return AllocateDosHandle(DHK_URL, -1);
}

extern "C" {

struct Hook *SetURLHandlerHook(struct Hook *hook)
{
	struct Hook *previous_p = s_url_hook_p;
	s_url_hook_p = hook;
	return previous_p;
}

APTR SetProcWindow(APTR window)
{
	APTR previous = s_proc_window;
	s_proc_window = window;
	return previous;
}

APTR GetProcWindow(void)
{
	return s_proc_window;
}

} // extern "C"
