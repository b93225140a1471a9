// Small helpers for tests that work on real files: a scratch directory that
// is removed afterwards, reading and writing whole files, listing a
// directory, and running a piece of code in a forked child (to lower its
// limits or change its user without touching the test process).
#ifndef TESTS_SUPPORT_SCRATCH_FILES_H
#define TESTS_SUPPORT_SCRATCH_FILES_H

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class ScratchDirectory
{
public:
	ScratchDirectory()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "scrivlet-test-XXXXXX").string();
		char *made = mkdtemp(pattern.data());
		path_ = made ? made : "";
	}
	~ScratchDirectory()
	{
		if (!path_.empty())
		{
			std::error_code error;
			// Make everything removable again, whatever a test left.
			for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
				 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
			{
				std::error_code type_error;
				if (!it->is_symlink(type_error) && it->is_directory(type_error))
				{
					std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
						std::filesystem::perm_options::add, error);
				}
			}
			std::filesystem::remove_all(path_, error);
		}
	}
	ScratchDirectory(const ScratchDirectory &) = delete;
	ScratchDirectory &operator=(const ScratchDirectory &) = delete;

	const std::string &Path() const { return path_; }
	std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
	std::string path_;
};

inline void WriteWholeFile(const std::string &path, const std::string &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A modification (and access) time well in the past, the year 2001, for
// tests that check whether a file was touched since.
constexpr time_t S_LONG_AGO_SECONDS = 1000 * 1000 * 1000;

// Sets the times of `path` (a link followed) to S_LONG_AGO_SECONDS; TRUE
// when that worked.
inline bool SetTimesLongAgo(const std::string &path)
{
	const struct timeval times[2] = {{S_LONG_AGO_SECONDS, 0}, {S_LONG_AGO_SECONDS, 0}};
	return utimes(path.c_str(), times) == 0;
}

inline std::string ReadWholeFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

// The names in a directory, sorted.
inline std::vector<std::string> ListDirectory(const std::string &path)
{
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::directory_iterator(path))
	{
		names.push_back(entry.path().filename().string());
	}
	std::sort(names.begin(), names.end());
	return names;
}

// Runs `body` in a forked child and returns its exit status (its result),
// or -1 when the child did not exit normally.
inline int RunInChild(const std::function<int()> &body)
{
	pid_t pid = fork();
	if (pid == 0)
	{
		_exit(body());
	}
	if (pid < 0)
	{
		return -1;
	}
	int status = 0;
	if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
	{
		return -1;
	}
	return WEXITSTATUS(status);
}

#endif
