/* The floor for a batch: what replacing each file's page costs the file
 * system alone. For every file given, on JOBS threads: read it whole, write
 * its bytes to a new file beside "<file>.html" and rename that over
 * "<file>.html". No conversion, no lock, no kept mode or attributes: only
 * the system calls any converter that replaces its pages whole must make.
 *	batch_floor JOBS FILE...
 * Files of up to 64 KiB; the script gives it the benchmark's 10 KB files. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static char **s_names;
static int s_count;
static int s_next;
static int s_failed;
static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;

static int ReplaceOne(const char *name_s)
{
	static __thread char buffer[64 * 1024];
	char page_s[4096];
	char temp_s[4096];
	const int in = open(name_s, O_RDONLY | O_CLOEXEC);
	if (in < 0)
	{
		return 0;
	}
	const ssize_t length = read(in, buffer, sizeof buffer);
	close(in);
	if (length < 0 || snprintf(page_s, sizeof page_s, "%s.html", name_s) >= (int) sizeof page_s ||
		snprintf(temp_s, sizeof temp_s, "%s.html.floor-save", name_s) >= (int) sizeof temp_s)
	{
		return 0;
	}
	const int out = open(temp_s, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
	if (out < 0)
	{
		return 0;
	}
	const int written = write(out, buffer, (size_t) length) == length;
	close(out);
	return written && rename(temp_s, page_s) == 0;
}

static void *RunWorker(void *unused_p)
{
	(void) unused_p;
	for (;;)
	{
		pthread_mutex_lock(&s_mutex);
		const int index = s_next++;
		pthread_mutex_unlock(&s_mutex);
		if (index >= s_count)
		{
			return NULL;
		}
		if (!ReplaceOne(s_names[index]))
		{
			pthread_mutex_lock(&s_mutex);
			s_failed = 1;
			pthread_mutex_unlock(&s_mutex);
		}
	}
}

int main(int argc, char **argv)
{
	if (argc < 3 || atoi(argv[1]) < 1)
	{
		fprintf(stderr, "usage: batch_floor JOBS FILE...\n");
		return 2;
	}
	int jobs = atoi(argv[1]);
	if (jobs > 64)
	{
		jobs = 64;
	}
	s_names = argv + 2;
	s_count = argc - 2;
	pthread_t threads[64];
	int started = 0;
	while (started < jobs && pthread_create(&threads[started], NULL, RunWorker, NULL) == 0)
	{
		++started;
	}
	if (started == 0)
	{
		RunWorker(NULL);
	}
	for (int i = 0; i < started; ++i)
	{
		pthread_join(threads[i], NULL);
	}
	if (s_failed)
	{
		fprintf(stderr, "batch_floor: a file could not be replaced\n");
	}
	return s_failed;
}
