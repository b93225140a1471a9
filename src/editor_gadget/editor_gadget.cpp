/* The Markdown editor class: creation, attributes, and the formatting
 * commands that wrap, insert or prefix Markdown mark-up around the marked
 * text. The document commands live in editor_document.cpp. */
#include "editor_gadget_internal.h"

#include "editor_commands.h"

#include "debugging_utils.h"
#include "gui.h"
#include "markdown_highlight.h"
#include "string_utils.h"

#include "platform/exec.h"

#include <cstring>

namespace {

/* A marker put before and after the marked text. */
struct SurroundEntry
{
	uint32 se_value;
	const char *se_marker_s;
	BOOL se_trim_flag;
};

const SurroundEntry S_SURROUND_ENTRIES[] =
	{
		{MEV_MDEditor_Bold, "**", TRUE},
		{MEV_MDEditor_Italic, "*", TRUE},
		{MEV_MDEditor_Strikethrough, "~~", TRUE},
		{MEV_MDEditor_Code, "`", TRUE},
		/* Code blocks keep their text exactly, indentation and blank lines included. */
		{MEV_MDEditor_FencedCode, "\n```\n", FALSE},
};

/* The form put before the first marked line, and the one that replaces every
 * line feed inside the marked text (inserted alone when nothing is marked). */
struct PrefixEntry
{
	uint32 pe_value;
	const char *pe_first_line_s;
	const char *pe_newline_s;
};

const PrefixEntry S_PREFIX_ENTRIES[] =
	{
		{MEV_MDEditor_Blockquote, "> ", "\n> "},
		{MEV_MDEditor_H1, "# ", "\n# "},
		{MEV_MDEditor_H2, "## ", "\n## "},
		{MEV_MDEditor_H3, "### ", "\n### "},
		{MEV_MDEditor_H4, "#### ", "\n#### "},
		{MEV_MDEditor_H5, "##### ", "\n##### "},
		{MEV_MDEditor_H6, "###### ", "\n###### "},
};

const char S_HORIZONTAL_RULE_S[] = "\n---\n";

const SurroundEntry *FindSurroundEntry(uint32 value)
{
	for (const SurroundEntry &entry : S_SURROUND_ENTRIES)
	{
		if (entry.se_value == value)
		{
			return &entry;
		}
	}
	return nullptr;
}

const PrefixEntry *FindPrefixEntry(uint32 value)
{
	for (const PrefixEntry &entry : S_PREFIX_ENTRIES)
	{
		if (entry.pe_value == value)
		{
			return &entry;
		}
	}
	return nullptr;
}

/* The marked text as a new string (FreeVec), null or empty when nothing is
 * marked. Only the marked part is exported, never the whole document. */
char *ExportMarkedText(Object *object_p)
{
	return reinterpret_cast<char *>(IDoMethod(object_p, MUIM_TextEditor_ExportBlock, 0));
}

/* Replaces the marked text (or inserts at the cursor when nothing is
 * marked). The widget makes this one undo step. */
void ReplaceMarkedText(Object *object_p, const char *text_s)
{
	IDoMethod(object_p, MUIM_TextEditor_Replace, text_s, 0);
}

void InsertAtCursor(Object *object_p, const char *text_s)
{
	IDoMethod(object_p, MUIM_TextEditor_InsertText, text_s, MUIV_TextEditor_InsertText_Cursor);
}

void SurroundSelection(Object *object_p, uint32 value)
{
	const SurroundEntry *entry_p = FindSurroundEntry(value);
	if (!entry_p)
	{
		return;
	}
	/* The marked text is exported to know it can be saved and where its
	 * whitespace ends; only the markers and that whitespace are edited. */
	char *marked_s = ExportMarkedText(object_p);
	if (!marked_s)
	{
		DB_LOG("No marked text could be exported\n");
		return;
	}
	const size_t length = std::strlen(marked_s);
	size_t first = 0;
	size_t last = 0;
	if (entry_p->se_trim_flag)
	{
		MeasureWhitespaceEnds(marked_s, length, &first, &last);
	}
	FreeVec(marked_s);
	/* A pair of markers around nothing (or only whitespace) is not
	 * mark-up: nothing changes. The whitespace bytes counted are single
	 * characters of the widget, so the counts carry over. */
	if (entry_p->se_trim_flag && first == length)
	{
		return;
	}
	if (!IDoMethod(object_p, MUIM_TextEditor_WrapBlock, entry_p->se_marker_s, entry_p->se_marker_s, first, last))
	{
		DB_LOG("The marked text could not be surrounded\n");
	}
}

void InsertItem(Object *object_p, uint32 value)
{
	if (value == MEV_MDEditor_HorizontalRule)
	{
		InsertAtCursor(object_p, S_HORIZONTAL_RULE_S);
	}
}

void PrefixMarkedLines(Object *object_p, uint32 value)
{
	const PrefixEntry *entry_p = FindPrefixEntry(value);
	if (!entry_p)
	{
		return;
	}
	char *marked_s = ExportMarkedText(object_p);
	if (!marked_s)
	{
		/* Nothing marked exports as an empty text; null means the marked
		 * text cannot be exported (a character a Latin-1 text cannot hold).
		 * A prefix put in its place would break the selection apart. */
		DB_LOG("The marked text could not be exported\n");
		return;
	}
	if (*marked_s == '\0')
	{
		InsertAtCursor(object_p, entry_p->pe_newline_s);
		FreeVec(marked_s);
		return;
	}
	char *replaced_s = nullptr;
	if (!SearchAndReplaceInString(marked_s, &replaced_s, "\n", entry_p->pe_newline_s))
	{
		/* Prefixing only the first line would be a half-made heading or
		 * quote; without the memory for all lines the text stays as it is. */
		DB_LOG("Failed to prefix the marked lines\n");
		FreeVec(marked_s);
		return;
	}
	if (!replaced_s)
	{
		/* Only whitespace is marked. */
		FreeVec(marked_s);
		return;
	}
	char *result_s = ConcatenateStrings(entry_p->pe_first_line_s, replaced_s);
	if (result_s)
	{
		ReplaceMarkedText(object_p, result_s);
		FreeCopiedString(result_s);
	}
	else
	{
		DB_LOG("Failed to build the prefixed text\n");
	}
	FreeCopiedString(replaced_s);
	FreeVec(marked_s);
}

void SetActiveFilename(MarkdownEditorData *med_p, const char *filename_s)
{
	if (!filename_s)
	{
		FreeCopiedString(med_p->med_filename_s);
		med_p->med_filename_s = nullptr;
		return;
	}
	if (med_p->med_filename_s && std::strcmp(med_p->med_filename_s, filename_s) == 0)
	{
		return;
	}
	char *copy_s = EasyCopyToNewString(filename_s);
	if (!copy_s)
	{
		ShowError("Application Error", "Failed to set active filename for editor", "_Ok");
		return;
	}
	FreeCopiedString(med_p->med_filename_s);
	med_p->med_filename_s = copy_s;
	UpdateWindowActiveFilename(med_p->med_filename_s);
}

IPTR MarkdownEditor_New(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	if (result)
	{
		Object *new_p = reinterpret_cast<Object *>(result);
		MarkdownEditorData *med_p = InstData<MarkdownEditorData>(class_p, new_p);
		med_p->med_info_p = nullptr;
		med_p->med_prefs_p = nullptr;
		med_p->med_filename_s = nullptr;
		/* The text widget colours the Markdown after the record the editor
		 * holds at the time it paints: the same record that every
		 * conversion reads, so the colours show what a conversion renders.
		 * The widget copies the highlighter; the slot it reads lives as long
		 * as the editor. */
		struct TextEditorHighlighter highlighter;
		MakeMarkdownHighlighter(&highlighter, &med_p->med_prefs_p);
		SetAttrs(new_p, MUIA_TextEditor_Highlighter, &highlighter, TAG_DONE);
		med_p->med_journal_p = nullptr;
		med_p->med_timer_p = nullptr;
		med_p->med_change_hook = {{nullptr, nullptr}, nullptr, nullptr, nullptr};
		med_p->med_unsaved_flag = FALSE;
		StartEditorJournal(reinterpret_cast<Object *>(result), med_p);
	}
	return result;
}

IPTR MarkdownEditor_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	MarkdownEditorData *med_p = InstData<MarkdownEditorData>(class_p, object_p);
	/* Unsaved text stays in its journal: the program ends without asking. */
	StopEditorJournal(object_p, med_p);
	FreeCopiedString(med_p->med_filename_s);
	med_p->med_filename_s = nullptr;
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

IPTR MarkdownEditor_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	MarkdownEditorData *med_p = InstData<MarkdownEditorData>(class_p, object_p);
	/* New contents replace the text: what was unsaved goes to its journal
	 * (with the last keystrokes) before it is gone. */
	if (FindTagItem(MUIA_TextEditor_Contents, reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList))
	{
		KeepEditorJournal(object_p, med_p);
	}
	/* Widget attributes in the same list take effect first. */
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	struct TagItem *state_p = reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MEA_Prefs:
			/* Another record, or the same one told again after a change:
			 * the colours are worked out anew at the next painting. (A
			 * change that nobody tells is seen there too, since the widget
			 * asks the highlighter whether its rules have changed.) */
			med_p->med_prefs_p = reinterpret_cast<MDPrefs *>(tag_p->ti_Data);
			IDoMethod(object_p, MUIM_TextEditor_Rehighlight);
			break;
		case MEA_InfoGadget:
			med_p->med_info_p = reinterpret_cast<Object *>(tag_p->ti_Data);
			break;
		case MEA_Filename:
			SetActiveFilename(med_p, reinterpret_cast<const char *>(tag_p->ti_Data));
			NoteEditorFilename(med_p);
			break;
		case MEA_SurroundSelection:
			SurroundSelection(object_p, static_cast<uint32>(tag_p->ti_Data));
			break;
		case MEA_InsertItem:
			InsertItem(object_p, static_cast<uint32>(tag_p->ti_Data));
			break;
		case MEA_PrefixMarkedLines:
			PrefixMarkedLines(object_p, static_cast<uint32>(tag_p->ti_Data));
			break;
		case MUIA_TextEditor_HasChanged:
			/* The widget announces every edit; a 0 is the program's own reset. */
			if (tag_p->ti_Data)
			{
				NoteEditorChange(med_p);
			}
			break;
		default:
			break;
		}
	}
	return result;
}

IPTR MarkdownEditor_Get(Class *class_p, Object *object_p, Msg msg_p)
{
	struct opGet *get_p = reinterpret_cast<struct opGet *>(msg_p);
	MarkdownEditorData *med_p = InstData<MarkdownEditorData>(class_p, object_p);
	switch (get_p->opg_AttrID)
	{
	case MEA_Filename:
		*get_p->opg_Storage = reinterpret_cast<IPTR>(med_p->med_filename_s);
		return TRUE;
	case MEA_Prefs:
		*get_p->opg_Storage = reinterpret_cast<IPTR>(med_p->med_prefs_p);
		return TRUE;
	case MEA_InfoGadget:
		*get_p->opg_Storage = reinterpret_cast<IPTR>(med_p->med_info_p);
		return TRUE;
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

extern "C" {

IPTR MarkdownEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return MarkdownEditor_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
		return MarkdownEditor_Dispose(class_p, object_p, msg_p);
	case OM_SET:
	case OM_UPDATE:
		return MarkdownEditor_Set(class_p, object_p, msg_p);
	case OM_GET:
		return MarkdownEditor_Get(class_p, object_p, msg_p);
	case MEM_Convert:
		return MarkdownEditor_ConvertDocument(class_p, object_p, InstData<MarkdownEditorData>(class_p, object_p));
	case MEM_OfferRecovery:
		return MarkdownEditor_OfferRecovery(class_p, object_p, InstData<MarkdownEditorData>(class_p, object_p));
	case MEM_JournalTick:
		return MarkdownEditor_JournalTick(class_p, object_p, InstData<MarkdownEditorData>(class_p, object_p));
	case MEM_RecoverJournal:
		return MarkdownEditor_RecoverJournal(class_p, object_p, InstData<MarkdownEditorData>(class_p, object_p),
			reinterpret_cast<const char *>(reinterpret_cast<IPTR *>(msg_p)[1]));
	case MUIM_TextEditor_ClearText:
	case MUIM_TextEditor_ImportBytes:
	case MUIM_TextEditor_ImportUnits:
		KeepEditorJournal(object_p, InstData<MarkdownEditorData>(class_p, object_p));
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case MEM_Load:
		return MarkdownEditor_Load(class_p, object_p, InstData<MarkdownEditorData>(class_p, object_p));
	case MEM_Save:
	{
		MarkdownEditorData *med_p = InstData<MarkdownEditorData>(class_p, object_p);
		IPTR mode = reinterpret_cast<IPTR *>(msg_p)[1];
		/* Save writes to the active file; anything else asks for a name. */
		MarkdownEditor_Save(class_p, object_p, med_p, mode == MEV_MDEditor_Save ? med_p->med_filename_s : nullptr);
		return 0;
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitMarkdownEditorClass(void)
{
	struct MUI_CustomClass *mcc_p = MUI_CreateCustomClass(nullptr, "TextEditor.mcc", nullptr,
		sizeof(MarkdownEditorData), MarkdownEditorDispatcher);
	if (!mcc_p)
	{
		DB_LOG("Failed to create the Markdown editor class\n");
	}
	return mcc_p;
}

void FreeMarkdownEditorClass(struct MUI_CustomClass *mcc_p)
{
	if (mcc_p && !MUI_DeleteCustomClass(mcc_p))
	{
		DB_LOG("Failed to delete the Markdown editor class\n");
	}
}

} // extern "C"
