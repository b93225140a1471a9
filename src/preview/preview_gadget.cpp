// The live preview. The GUI thread only notes that the text changed; a
// worker thread waits for a pause in the typing, asks the GUI thread for a
// snapshot of the text (one copy of its characters per update, not per
// keystroke), exports and converts it exactly as Convert does, cut into its
// top-level blocks, and hands the blocks back with the line of the text each
// one starts at. The view lays out only the blocks in and around its visible
// part, so the GUI thread's share does not grow with the document. Only the
// latest request counts: text that changed again meanwhile is simply
// converted again, and a result nobody asked for any more is dropped.
#include "preview_gadget_internal.h"

#include "convert_file.h"
#include "gui.h"
#include "markdown_editor.h"
#include "md_to_html.h"
#include "prefs.h"

#include "debugging_utils.h"
#include "string_utils.h"

#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/intuition.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using PreviewClock = std::chrono::steady_clock;

struct MarkdownPreviewShared
{
	std::mutex mps_lock;
	std::condition_variable mps_wake;
	std::thread mps_worker;
	Object *mps_object_p = nullptr;      // the preview, for the pushed methods
	Object *mps_application_p = nullptr; // where methods are pushed
	bool mps_stop_flag = false;
	// The text changed and has not been asked for yet.
	bool mps_dirty_flag = false;
	bool mps_export_pushed_flag = false;
	PreviewClock::time_point mps_changed_at;
	std::chrono::milliseconds mps_delay{40};
	// The gap between the last two keystrokes: a writer typing steadily
	// pauses that long between keys, which is no pause to update in;
	// negative after the first keystroke that follows a pause.
	std::chrono::milliseconds mps_rhythm{0};
	// What the last conversion took: documents whose conversion takes
	// longer than a short pause wait that much longer, so that the worker
	// never runs behind the typing.
	std::chrono::milliseconds mps_last_cost{0};
	// The request: the text to convert (a snapshot), with its settings and folder.
	bool mps_request_flag = false;
	APTR mps_snapshot_p = nullptr;
	MDPrefs mps_prefs = {};
	bool mps_have_prefs_flag = false;
	std::string mps_base_folder;
	// The result, until the GUI thread takes it.
	bool mps_result_flag = false;
	APTR mps_blocks_p = nullptr;         // null: the conversion failed
	std::vector<uint32> mps_block_lines; // the line of the text each block starts at
	bool mps_deliver_pushed_flag = false;
};

struct MarkdownPreviewLines
{
	std::vector<uint32> mpl_lines;
};

namespace {

struct MUI_CustomClass *s_preview_class_p = nullptr;

const char S_URL_PREFIX_S[] = "URL:";
const char S_URL_FILE_PREFIX_S[] = "URL:file=";
const char S_URL_CHECK_S[] = "URL:NIL:";
const char S_NOTICE_HTML_S[] = "<p class=\"notice\">" S_PREVIEW_NOTICE_S "</p>";

void PushMethod(MarkdownPreviewShared *shared_p, uint32 method)
{
	if (shared_p->mps_application_p)
	{
		IDoMethod(shared_p->mps_application_p, MUIM_Application_PushMethod, shared_p->mps_object_p, 1, method);
	}
}

// The folder of a document, for its relative images and links.
std::string FolderOf(const char *filename_s)
{
	if (!filename_s || !*filename_s)
	{
		return std::string();
	}
	std::string path = filename_s;
	if (path[0] != '/')
	{
		char cwd_s[4096];
		if (!getcwd(cwd_s, sizeof cwd_s))
		{
			return std::string();
		}
		std::string absolute = cwd_s;
		if (absolute.empty() || absolute.back() != '/')
		{
			absolute += '/';
		}
		path = absolute + path;
	}
	size_t slash = path.rfind('/');
	return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// How long the text must stay unchanged before an update: the set delay, or
// a little more than the typing rhythm, so that an update does not land
// between two keystrokes of steady typing; never more than the most the
// pane may lag behind a pause.
std::chrono::milliseconds QuietBeforeUpdate(const MarkdownPreviewShared *shared_p)
{
	const std::chrono::milliseconds S_MOST_QUIET{90};
	if (shared_p->mps_rhythm < std::chrono::milliseconds(0))
	{
		// The first keystroke after a pause: whether more follow, and how
		// fast, is not known yet, so the pane waits as for a slow typist.
		return std::max(shared_p->mps_delay, S_MOST_QUIET);
	}
	std::chrono::milliseconds rhythm = shared_p->mps_rhythm * 3 / 2;
	return std::max(shared_p->mps_delay, std::min(rhythm, S_MOST_QUIET));
}

// The end of each block in the body, and the line of the text each block
// starts at (a block that shows none of the text: the line of the one
// before). Lines end in LF, or in CR in a text without any LF.
bool FindBlockLines(const char *text_s, const HTMLBlockList &list, std::vector<size_t> &ends, std::vector<uint32> &lines)
{
	try
	{
		ends.resize(list.hbl_count);
		lines.resize(list.hbl_count);
	}
	catch (const std::bad_alloc &)
	{
		return false;
	}
	const char end_of_line = std::strchr(text_s, '\n') || !std::strchr(text_s, '\r') ? '\n' : '\r';
	size_t counted_to = 0;
	uint32 line = 0;
	for (size_t i = 0; i < list.hbl_count; ++i)
	{
		ends[i] = list.hbl_blocks_p[i].hb_end;
		const size_t source = list.hbl_blocks_p[i].hb_source;
		if (source != HTML_BLOCK_NO_SOURCE && source >= counted_to)
		{
			line += static_cast<uint32>(std::count(text_s + counted_to, text_s + source, end_of_line));
			counted_to = source;
		}
		lines[i] = line;
	}
	return true;
}

// The extra wait of a document whose conversion outlasts a short pause:
// what it takes beyond that pause. Documents that convert quickly follow
// at the set delay.
std::chrono::milliseconds SlowConversionWait(const MarkdownPreviewShared *shared_p)
{
	const std::chrono::milliseconds S_QUICK_CONVERSION{50};
	return std::max(std::chrono::milliseconds(0), shared_p->mps_last_cost - S_QUICK_CONVERSION);
}

void RunWorker(MarkdownPreviewShared *shared_p)
{
	std::unique_lock<std::mutex> lock(shared_p->mps_lock);
	while (!shared_p->mps_stop_flag)
	{
		if (shared_p->mps_request_flag)
		{
			APTR snapshot_p = shared_p->mps_snapshot_p;
			shared_p->mps_snapshot_p = nullptr;
			MDPrefs prefs = shared_p->mps_prefs;
			bool have_prefs = shared_p->mps_have_prefs_flag;
			std::string folder = shared_p->mps_base_folder;
			shared_p->mps_request_flag = false;
			lock.unlock();

			PreviewClock::time_point start = PreviewClock::now();
			uint32 error = 0;
			char *text_s = TextEditorExportSnapshot(snapshot_p, &error);
			TextEditorFreeSnapshot(snapshot_p);
			APTR blocks_p = nullptr;
			std::vector<uint32> block_lines;
			if (text_s)
			{
				HTMLBlockList list;
				if (ConvertMarkdownToBlocks(text_s, have_prefs ? &prefs : nullptr, &list))
				{
					std::vector<size_t> ends;
					if (FindBlockLines(text_s, list, ends, block_lines))
					{
						blocks_p = HTMLViewPrepareBlocks(list.hbl_body_s, ends.data(), ends.size(), folder.empty() ? nullptr : folder.c_str());
					}
					FreeHTMLBlockList(&list);
				}
				else
				{
					DB_LOG("The preview could not convert %lu bytes\n", static_cast<unsigned long>(std::strlen(text_s)));
				}
				FreeVec(text_s);
			}
			std::chrono::milliseconds cost = std::chrono::duration_cast<std::chrono::milliseconds>(PreviewClock::now() - start);

			lock.lock();
			shared_p->mps_last_cost = cost;
			if (!text_s)
			{
				// A text that cannot be exported (a NUL byte) leaves the pane as it is.
				DB_LOG("The preview could not export the text (reason %lu)\n", static_cast<unsigned long>(error));
				continue;
			}
			if (shared_p->mps_result_flag && shared_p->mps_blocks_p)
			{
				// Not taken yet and already old.
				HTMLViewFreeBlocks(shared_p->mps_blocks_p);
			}
			shared_p->mps_result_flag = true;
			shared_p->mps_blocks_p = blocks_p;
			shared_p->mps_block_lines.swap(block_lines);
			if (!shared_p->mps_deliver_pushed_flag)
			{
				shared_p->mps_deliver_pushed_flag = true;
				PushMethod(shared_p, MPM_Deliver);
			}
			continue;
		}
		if (shared_p->mps_dirty_flag && !shared_p->mps_export_pushed_flag)
		{
			PreviewClock::time_point due = shared_p->mps_changed_at + QuietBeforeUpdate(shared_p) + SlowConversionWait(shared_p);
			if (PreviewClock::now() >= due)
			{
				shared_p->mps_export_pushed_flag = true;
				PushMethod(shared_p, MPM_Export);
				continue;
			}
			shared_p->mps_wake.wait_until(lock, due);
			continue;
		}
		shared_p->mps_wake.wait(lock);
	}
}

void StartWorker(Object *object_p, MarkdownPreviewData *mpd_p)
{
	MarkdownPreviewShared *shared_p = mpd_p->mpd_shared_p;
	if (shared_p->mps_worker.joinable())
	{
		return;
	}
	IPTR application = 0;
	GetAttr(MUIA_ApplicationObject, object_p, &application);
	shared_p->mps_application_p = reinterpret_cast<Object *>(application);
	shared_p->mps_object_p = object_p;
	if (!shared_p->mps_application_p)
	{
		DB_LOG("The preview has no application to report to\n");
		return;
	}
	shared_p->mps_worker = std::thread(RunWorker, shared_p);
}

void StopWorker(MarkdownPreviewShared *shared_p)
{
	{
		std::lock_guard<std::mutex> guard(shared_p->mps_lock);
		shared_p->mps_stop_flag = true;
	}
	shared_p->mps_wake.notify_all();
	if (shared_p->mps_worker.joinable())
	{
		shared_p->mps_worker.join();
	}
	if (shared_p->mps_blocks_p)
	{
		HTMLViewFreeBlocks(shared_p->mps_blocks_p);
		shared_p->mps_blocks_p = nullptr;
	}
	if (shared_p->mps_snapshot_p)
	{
		TextEditorFreeSnapshot(shared_p->mps_snapshot_p);
		shared_p->mps_snapshot_p = nullptr;
	}
}

// Notes a change; `now_flag` skips the pause (a new document, new settings).
void NoteChange(Object *object_p, MarkdownPreviewData *mpd_p, bool now_flag)
{
	if (!mpd_p->mpd_active_flag)
	{
		return;
	}
	StartWorker(object_p, mpd_p);
	MarkdownPreviewShared *shared_p = mpd_p->mpd_shared_p;
	{
		std::lock_guard<std::mutex> guard(shared_p->mps_lock);
		PreviewClock::time_point now = PreviewClock::now();
		std::chrono::milliseconds gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - shared_p->mps_changed_at);
		// Only keystrokes close together make a rhythm; after a real pause
		// the pane follows at the set delay again.
		shared_p->mps_rhythm = now_flag            ? std::chrono::milliseconds(0)
			: gap < std::chrono::milliseconds(200) ? gap
												   : std::chrono::milliseconds(-1);
		shared_p->mps_dirty_flag = true;
		shared_p->mps_changed_at = now;
		if (now_flag)
		{
			shared_p->mps_changed_at -= QuietBeforeUpdate(shared_p) + SlowConversionWait(shared_p);
		}
	}
	shared_p->mps_wake.notify_all();
}

IPTR MarkdownPreview_Export(Object *object_p, MarkdownPreviewData *mpd_p)
{
	MarkdownPreviewShared *shared_p = mpd_p->mpd_shared_p;
	{
		std::lock_guard<std::mutex> guard(shared_p->mps_lock);
		shared_p->mps_export_pushed_flag = false;
		if (!shared_p->mps_dirty_flag || !mpd_p->mpd_active_flag)
		{
			return 0;
		}
		shared_p->mps_dirty_flag = false;
	}
	(void) object_p;
	if (!mpd_p->mpd_text_editor_p)
	{
		return 0;
	}
	// Only the characters are copied here; the worker exports them.
	APTR snapshot_p = reinterpret_cast<APTR>(IDoMethod(mpd_p->mpd_text_editor_p, MUIM_TextEditor_ExportSnapshot));
	if (!snapshot_p)
	{
		return 0;
	}
	IPTR filename = 0;
	GetAttr(MEA_Filename, mpd_p->mpd_text_editor_p, &filename);
	std::string folder = FolderOf(reinterpret_cast<const char *>(filename));
	{
		std::lock_guard<std::mutex> guard(shared_p->mps_lock);
		if (shared_p->mps_snapshot_p)
		{
			TextEditorFreeSnapshot(shared_p->mps_snapshot_p);
		}
		shared_p->mps_snapshot_p = snapshot_p;
		shared_p->mps_have_prefs_flag = mpd_p->mpd_prefs_p != nullptr;
		if (mpd_p->mpd_prefs_p)
		{
			shared_p->mps_prefs = *mpd_p->mpd_prefs_p;
		}
		shared_p->mps_base_folder = folder;
		shared_p->mps_request_flag = true;
	}
	shared_p->mps_wake.notify_all();
	return 0;
}

IPTR MarkdownPreview_Deliver(Object *object_p, MarkdownPreviewData *mpd_p)
{
	MarkdownPreviewShared *shared_p = mpd_p->mpd_shared_p;
	APTR blocks_p = nullptr;
	bool result_flag = false;
	{
		std::lock_guard<std::mutex> guard(shared_p->mps_lock);
		shared_p->mps_deliver_pushed_flag = false;
		result_flag = shared_p->mps_result_flag;
		if (result_flag)
		{
			blocks_p = shared_p->mps_blocks_p;
			mpd_p->mpd_block_lines_p->mpl_lines.swap(shared_p->mps_block_lines);
		}
		shared_p->mps_result_flag = false;
		shared_p->mps_blocks_p = nullptr;
	}
	if (!result_flag)
	{
		return 0;
	}
	if (blocks_p)
	{
		SetAttrs(object_p, MUIA_HTMLView_Blocks, blocks_p, TAG_DONE);
	}
	else
	{
		SetAttrs(object_p, MUIA_HTMLView_Contents, S_NOTICE_HTML_S, TAG_DONE);
	}
	return 0;
}

// Shows the block the text's line `line` is in (the last block starting at
// or above that line).
void ShowBlockOfLine(Object *object_p, MarkdownPreviewData *mpd_p, IPTR line)
{
	const std::vector<uint32> &lines = mpd_p->mpd_block_lines_p->mpl_lines;
	auto it = std::upper_bound(lines.begin(), lines.end(), static_cast<uint32>(std::min<IPTR>(line, UINT32_MAX)));
	size_t block = it == lines.begin() ? 0 : static_cast<size_t>(it - lines.begin()) - 1;
	SetAttrs(object_p, MUIA_HTMLView_ShowBlock, block, TAG_DONE);
}

// The pane follows the writing: it shows the block the cursor's line is in.
IPTR MarkdownPreview_FollowCursor(Object *object_p, MarkdownPreviewData *mpd_p)
{
	if (!mpd_p->mpd_active_flag || !mpd_p->mpd_text_editor_p || mpd_p->mpd_block_lines_p->mpl_lines.empty())
	{
		return 0;
	}
	IPTR line = 0;
	GetAttr(MUIA_TextEditor_CursorY, mpd_p->mpd_text_editor_p, &line);
	ShowBlockOfLine(object_p, mpd_p, line);
	return 0;
}

// ... and the reading: text scrolled away from the cursor brings the block
// of its first line in view. While the cursor is in view the pane keeps the
// cursor's block in view, so typing at the foot of the view does not pull
// the pane back to the view's top.
IPTR MarkdownPreview_FollowView(Object *object_p, MarkdownPreviewData *mpd_p)
{
	if (!mpd_p->mpd_active_flag || !mpd_p->mpd_text_editor_p || mpd_p->mpd_block_lines_p->mpl_lines.empty())
	{
		return 0;
	}
	IPTR top = 0;
	IPTR bottom = 0;
	IPTR cursor = 0;
	GetAttr(MUIA_TextEditor_TopLine, mpd_p->mpd_text_editor_p, &top);
	GetAttr(MUIA_TextEditor_BottomLine, mpd_p->mpd_text_editor_p, &bottom);
	GetAttr(MUIA_TextEditor_CursorY, mpd_p->mpd_text_editor_p, &cursor);
	ShowBlockOfLine(object_p, mpd_p, cursor >= top && cursor <= bottom ? cursor : top);
	return 0;
}

// The URL handler is asked first with requesters off, so that a missing
// handler is a plain no, as for Convert.
BOOL HandToBrowser(const char *target_s)
{
	APTR old_window_p = SetProcWindow(PROC_WINDOW_NO_REQUESTERS);
	BPTR check_p = FOpen(S_URL_CHECK_S, MODE_OLDFILE, 0);
	SetProcWindow(old_window_p);
	if (!check_p)
	{
		return FALSE;
	}
	FClose(check_p);
	BPTR file_p = FOpen(target_s, MODE_OLDFILE, 0);
	if (!file_p)
	{
		return FALSE;
	}
	FClose(file_p);
	return TRUE;
}

void FollowLink(Object *object_p, MarkdownPreviewData *mpd_p, const char *url_s)
{
	if (!url_s || !*url_s)
	{
		return;
	}
	if (url_s[0] == '#')
	{
		// A place in the same document: the view scrolls there itself.
		SetAttrs(object_p, MUIA_HTMLView_Anchor, url_s + 1, TAG_DONE);
		return;
	}
	IPTR filename = 0;
	if (mpd_p->mpd_text_editor_p)
	{
		GetAttr(MEA_Filename, mpd_p->mpd_text_editor_p, &filename);
	}
	char *target_s = MakePreviewLinkTarget(url_s, reinterpret_cast<const char *>(filename));
	if (!target_s)
	{
		DB_LOG("The preview does not hand over the link \"%s\"\n", url_s);
		return;
	}
	if (!HandToBrowser(target_s))
	{
		ShowWarning("View Error", "Failed to open browser to view the link", "_Ok");
	}
	FreeCopiedString(target_s);
}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
	{
		return c - '0';
	}
	if (c >= 'a' && c <= 'f')
	{
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F')
	{
		return c - 'A' + 10;
	}
	return -1;
}

// Percent escapes decoded; false for an escaped NUL, which no file name holds.
bool DecodePercent(const std::string &in, std::string &out)
{
	out.clear();
	for (size_t i = 0; i < in.size(); ++i)
	{
		if (in[i] == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0)
		{
			char c = static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2]));
			if (c == '\0')
			{
				return false;
			}
			out += c;
			i += 2;
		}
		else
		{
			out += in[i];
		}
	}
	return true;
}

IPTR MarkdownPreview_New(Class *class_p, Object *object_p, Msg msg_p)
{
	MarkdownPreviewShared *shared_p = new (std::nothrow) MarkdownPreviewShared();
	MarkdownPreviewLines *block_lines_p = new (std::nothrow) MarkdownPreviewLines();
	if (!shared_p || !block_lines_p)
	{
		delete shared_p;
		delete block_lines_p;
		return 0;
	}
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	if (!result)
	{
		delete shared_p;
		delete block_lines_p;
		return 0;
	}
	Object *new_p = reinterpret_cast<Object *>(result);
	MarkdownPreviewData *mpd_p = InstData<MarkdownPreviewData>(class_p, new_p);
	mpd_p->mpd_shared_p = shared_p;
	mpd_p->mpd_text_editor_p = nullptr;
	mpd_p->mpd_prefs_p = nullptr;
	mpd_p->mpd_block_lines_p = block_lines_p;
	IPTR shown = FALSE;
	GetAttr(MUIA_ShowMe, new_p, &shown);
	mpd_p->mpd_active_flag = shown ? TRUE : FALSE;
	return result;
}

IPTR MarkdownPreview_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	MarkdownPreviewData *mpd_p = InstData<MarkdownPreviewData>(class_p, object_p);
	if (mpd_p->mpd_shared_p)
	{
		StopWorker(mpd_p->mpd_shared_p);
		delete mpd_p->mpd_shared_p;
		mpd_p->mpd_shared_p = nullptr;
	}
	delete mpd_p->mpd_block_lines_p;
	mpd_p->mpd_block_lines_p = nullptr;
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

IPTR MarkdownPreview_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	MarkdownPreviewData *mpd_p = InstData<MarkdownPreviewData>(class_p, object_p);
	struct TagItem *state_p = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MPA_TextEditor:
			mpd_p->mpd_text_editor_p = reinterpret_cast<Object *>(tag_p->ti_Data);
			if (mpd_p->mpd_text_editor_p)
			{
				IDoMethod(mpd_p->mpd_text_editor_p, MUIM_Notify, MUIA_TextEditor_HasChanged, MUIV_EveryTime, object_p, 1, MPM_TextChanged);
				IDoMethod(mpd_p->mpd_text_editor_p, MUIM_Notify, MEA_Filename, MUIV_EveryTime, object_p, 1, MPM_Refresh);
				IDoMethod(mpd_p->mpd_text_editor_p, MUIM_Notify, MUIA_TextEditor_CursorY, MUIV_EveryTime, object_p, 1, MPM_FollowCursor);
				IDoMethod(mpd_p->mpd_text_editor_p, MUIM_Notify, MUIA_TextEditor_TopLine, MUIV_EveryTime, object_p, 1, MPM_FollowView);
			}
			NoteChange(object_p, mpd_p, true);
			break;
		case MPA_Prefs:
			mpd_p->mpd_prefs_p = reinterpret_cast<const MDPrefs *>(tag_p->ti_Data);
			NoteChange(object_p, mpd_p, true);
			break;
		case MPA_Delay:
		{
			std::lock_guard<std::mutex> guard(mpd_p->mpd_shared_p->mps_lock);
			mpd_p->mpd_shared_p->mps_delay = std::chrono::milliseconds(tag_p->ti_Data);
			break;
		}
		case MUIA_ShowMe:
			mpd_p->mpd_active_flag = tag_p->ti_Data ? TRUE : FALSE;
			NoteChange(object_p, mpd_p, true);
			break;
		case MUIA_HTMLView_ClickedURL:
			FollowLink(object_p, mpd_p, reinterpret_cast<const char *>(tag_p->ti_Data));
			break;
		default:
			break;
		}
	}
	return result;
}

} // namespace

extern "C" {

char *MakePreviewLinkTarget(const char *url_s, const char *markdown_filename_s)
{
	if (!url_s)
	{
		return nullptr;
	}
	std::string url = url_s;
	// A web page goes to the browser as it is written, place and query too.
	static const char S_WEB_SCHEMES[][9] = {"http://", "https://"};
	for (const char *scheme_s : S_WEB_SCHEMES)
	{
		const size_t length = std::strlen(scheme_s);
		if (url.size() > length && strncasecmp(url.c_str(), scheme_s, length) == 0)
		{
			return ConcatenateStrings(S_URL_PREFIX_S, url_s);
		}
	}
	// Query and fragment name places inside a file, not the file.
	size_t end = url.find_first_of("?#");
	if (end != std::string::npos)
	{
		url.resize(end);
	}
	size_t colon = url.find(':');
	size_t slash = url.find('/');
	bool has_scheme = colon != std::string::npos && (slash == std::string::npos || colon < slash);
	std::string path;
	if (has_scheme)
	{
		static const char S_FILE_SCHEME_S[] = "file://";
		if (url.compare(0, sizeof S_FILE_SCHEME_S - 1, S_FILE_SCHEME_S) != 0)
		{
			return nullptr;
		}
		std::string rest = url.substr(sizeof S_FILE_SCHEME_S - 1);
		if (rest.compare(0, 9, "localhost") == 0)
		{
			rest.erase(0, 9);
		}
		if (rest.empty() || rest[0] != '/' || !DecodePercent(rest, path))
		{
			return nullptr;
		}
	}
	else
	{
		std::string relative;
		if (url.empty() || !DecodePercent(url, relative))
		{
			return nullptr;
		}
		if (relative[0] == '/')
		{
			path = relative;
		}
		else
		{
			std::string folder = FolderOf(markdown_filename_s);
			if (folder.empty())
			{
				return nullptr;
			}
			path = folder + (folder.back() == '/' ? "" : "/") + relative;
		}
	}
	return ConcatenateStrings(S_URL_FILE_PREFIX_S, path.c_str());
}

IPTR MarkdownPreviewDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	MarkdownPreviewData *mpd_p = nullptr;
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return MarkdownPreview_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
		return MarkdownPreview_Dispose(class_p, object_p, msg_p);
	case OM_SET:
	case OM_UPDATE:
		return MarkdownPreview_Set(class_p, object_p, msg_p);
	case MPM_Refresh:
		mpd_p = InstData<MarkdownPreviewData>(class_p, object_p);
		NoteChange(object_p, mpd_p, true);
		return 0;
	case MPM_TextChanged:
		mpd_p = InstData<MarkdownPreviewData>(class_p, object_p);
		NoteChange(object_p, mpd_p, false);
		return 0;
	case MPM_Export:
		return MarkdownPreview_Export(object_p, InstData<MarkdownPreviewData>(class_p, object_p));
	case MPM_FollowCursor:
		return MarkdownPreview_FollowCursor(object_p, InstData<MarkdownPreviewData>(class_p, object_p));
	case MPM_FollowView:
		return MarkdownPreview_FollowView(object_p, InstData<MarkdownPreviewData>(class_p, object_p));
	case MPM_Deliver:
		return MarkdownPreview_Deliver(object_p, InstData<MarkdownPreviewData>(class_p, object_p));
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitMarkdownPreviewClass(void)
{
	s_preview_class_p = MUI_CreateCustomClass(nullptr, "HTMLView.mcc", nullptr, sizeof(MarkdownPreviewData), MarkdownPreviewDispatcher);
	return s_preview_class_p;
}

void FreeMarkdownPreviewClass(struct MUI_CustomClass *mcc_p)
{
	if (mcc_p)
	{
		MUI_DeleteCustomClass(mcc_p);
	}
	if (mcc_p == s_preview_class_p)
	{
		s_preview_class_p = nullptr;
	}
}

} // extern "C"
