// One whole-file save (the file layer's replacement: temporary file, write,
// rename) of a 10 KB text in a folder of its own and in a folder holding
// 100,000 other files. A save touches only the names it uses, so the two
// should take the same time; the goal is the crowded folder within 1.1 times
// the empty one. The saves do not wait for the disk (as the converter's), so
// that the figure is the file layer's own work and not the disk's. The same
// done with bare system calls is the floor.
// Run: bench_save --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include "platform/dos.h"
#include "platform/dos_replace.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t S_TEXT_SIZE = 10 * 1024;

class Folder
{
public:
	explicit Folder(long other_files)
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "scrivlet-bench-save-XXXXXX").string();
		const char *made_s = mkdtemp(pattern.data());
		path_ = made_s ? made_s : "";
		for (long i = 0; i < other_files && !path_.empty(); ++i)
		{
			char name[64];
			std::snprintf(name, sizeof name, "/note-%06ld.md", i);
			int fd = open((path_ + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
			if (fd >= 0)
			{
				close(fd);
			}
		}
	}
	~Folder()
	{
		std::error_code error;
		std::filesystem::remove_all(path_, error);
	}
	Folder(const Folder &) = delete;
	Folder &operator=(const Folder &) = delete;

	const std::string &Path() const { return path_; }

private:
	std::string path_;
};

bool SaveText(const std::string &path, const std::string &text)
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

void BM_SaveInFolder(benchmark::State &state)
{
	Folder folder(state.range(0));
	const std::string path = folder.Path() + "/notes.md";
	std::string text(S_TEXT_SIZE, 'x');
	for (size_t i = 0; i < text.size(); i += 64)
	{
		text[i] = '\n';
	}
	const BOOL flush = SetFileReplacementFlush(FALSE);
	if (!SaveText(path, text))
	{
		state.SkipWithError("the first save failed");
	}
	for (auto _ : state)
	{
		if (!SaveText(path, text))
		{
			state.SkipWithError("a save failed");
			break;
		}
	}
	SetFileReplacementFlush(flush);
}
BENCHMARK(BM_SaveInFolder)->ArgName("other_files")->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor: the same text written to a fixed name and renamed over the
// file with bare system calls, which shows what the folder's size costs the
// file system itself.
void BM_BareRenameInFolder(benchmark::State &state)
{
	Folder folder(state.range(0));
	const std::string path = folder.Path() + "/notes.md";
	const std::string temp = folder.Path() + "/.notes.md.tmp";
	const std::string text(S_TEXT_SIZE, 'x');
	for (auto _ : state)
	{
		int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || close(fd) != 0 ||
			rename(temp.c_str(), path.c_str()) != 0)
		{
			state.SkipWithError("a bare save failed");
			break;
		}
	}
}
BENCHMARK(BM_BareRenameInFolder)->ArgName("other_files")->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
