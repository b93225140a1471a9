// Small helpers of the platform tests: a temporary directory that removes
// itself, whole-file reading and writing with the C library (so that the
// dos calls are checked against something independent), environment
// variables restored after a test.
#ifndef TESTS_PLATFORM_CORE_PLATFORM_TEST_SUPPORT_H
#define TESTS_PLATFORM_CORE_PLATFORM_TEST_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TempDir
{
public:
	TempDir()
	{
		char pattern_s[] = "/tmp/scrivlet-test-XXXXXX";
		char *made_s = mkdtemp(pattern_s);
		if (made_s)
		{
			char *real_s = realpath(made_s, nullptr);
			td_path = real_s ? real_s : made_s;
			std::free(real_s);
		}
	}
	~TempDir()
	{
		if (!td_path.empty())
		{
			nftw(td_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
		}
	}
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	const std::string &Path() const
	{
		return td_path;
	}
	std::string Join(const std::string &name) const
	{
		return td_path + "/" + name;
	}

private:
	static int RemoveEntry(const char *path_s, const struct stat *, int, struct FTW *)
	{
		chmod(path_s, 0700);
		std::remove(path_s);
		return 0;
	}
	std::string td_path;
};

inline bool WriteWholeFile(const std::string &path, const std::string &content)
{
	FILE *file_p = std::fopen(path.c_str(), "wb");
	if (!file_p)
	{
		return false;
	}
	bool ok_flag = std::fwrite(content.data(), 1, content.size(), file_p) == content.size();
	return std::fclose(file_p) == 0 && ok_flag;
}

inline std::optional<std::string> ReadWholeFile(const std::string &path)
{
	FILE *file_p = std::fopen(path.c_str(), "rb");
	if (!file_p)
	{
		return std::nullopt;
	}
	std::string content;
	char buffer[65536];
	size_t got;
	while ((got = std::fread(buffer, 1, sizeof buffer, file_p)) > 0)
	{
		content.append(buffer, got);
	}
	std::fclose(file_p);
	return content;
}

inline bool PathExists(const std::string &path)
{
	struct stat status;
	return lstat(path.c_str(), &status) == 0;
}

// Sets (or with nullptr unsets) an environment variable for one scope.
class EnvGuard
{
public:
	EnvGuard(const char *name_s, const char *value_s) : eg_name(name_s)
	{
		const char *old_s = std::getenv(name_s);
		if (old_s)
		{
			eg_old = old_s;
		}
		if (value_s)
		{
			setenv(name_s, value_s, 1);
		}
		else
		{
			unsetenv(name_s);
		}
	}
	~EnvGuard()
	{
		if (eg_old)
		{
			setenv(eg_name.c_str(), eg_old->c_str(), 1);
		}
		else
		{
			unsetenv(eg_name.c_str());
		}
	}
	EnvGuard(const EnvGuard &) = delete;
	EnvGuard &operator=(const EnvGuard &) = delete;

private:
	std::string eg_name;
	std::optional<std::string> eg_old;
};

// Changes the working directory for one scope.
class CwdGuard
{
public:
	CwdGuard()
	{
		char buffer_s[4096];
		if (getcwd(buffer_s, sizeof buffer_s))
		{
			cg_old = buffer_s;
		}
	}
	~CwdGuard()
	{
		if (!cg_old.empty() && chdir(cg_old.c_str()) != 0)
		{
			std::perror("chdir");
		}
	}
	CwdGuard(const CwdGuard &) = delete;
	CwdGuard &operator=(const CwdGuard &) = delete;

	const std::string &Old() const
	{
		return cg_old;
	}

private:
	std::string cg_old;
};

inline std::string CurrentDirectory()
{
	char buffer_s[4096];
	return getcwd(buffer_s, sizeof buffer_s) ? std::string(buffer_s) : std::string();
}

// A test-name-safe picture of a value for parameterised tests: bytes that
// test runners or CMake treat specially are shown as \xNN.
inline std::string NameSafe(const std::string &text)
{
	static const char S_HEX[] = "0123456789ABCDEF";
	std::string safe;
	for (unsigned char c : text)
	{
		bool plain_flag = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
			std::string("._-:/#?=()|~%*'!,+@^&<>_").find(static_cast<char>(c)) != std::string::npos;
		if (plain_flag)
		{
			safe += static_cast<char>(c);
		}
		else
		{
			safe += "\\x";
			safe += S_HEX[c >> 4];
			safe += S_HEX[c & 0x0F];
		}
	}
	return safe;
}

#endif
