/* The editor's recovery journal. While the text differs from what was
 * loaded or saved, a snapshot of what Save would write is handed to the
 * journal's writer thread at most every half second; a successful save
 * discards the journal, a text replaced unsaved (Open, a drop) or a quit
 * keeps it. At start the editor offers the journals that earlier runs kept.
 * Nothing here asks the user anything at Quit or Open. */
#include "editor_commands.h"

#include "debugging_utils.h"
#include "gui.h"
#include "recovery_journal.h"
#include "string_utils.h"

#include "info_gadget.h"

#include "platform/exec.h"
#include "platform/requester.h"

#include <cstdio>
#include <ctime>

namespace
{

const uint32 S_JOURNAL_INTERVAL_MS = 500;

/* A journal that cannot be written is told once per run; editing goes on. */
BOOL s_journal_error_shown_flag = FALSE;

void ShowJournalError(const char *reason_s)
{
	if (s_journal_error_shown_flag)
	{
		return;
	}
	s_journal_error_shown_flag = TRUE;
	char *text_s = ConcatenateStrings("Unsaved text cannot be kept for recovery: ", reason_s);
	ShowError("Recovery Error", text_s ? text_s : reason_s, "_Ok");
	FreeCopiedString(text_s);
}

void ReportJournalFailure(MarkdownEditorData *med_p)
{
	char reason[512];
	if (TakeRecoveryJournalError(med_p->med_journal_p, reason, sizeof reason))
	{
		ShowJournalError(reason);
	}
}

/* What Save would write, as bytes. A Latin-1 document holding a character
 * Latin-1 cannot hold cannot be saved as it is, but what was typed must
 * not be lost: it is kept as UTF-8 then. */
char *ExportJournalBytes(Object *object_p, size_t *length_p, uint32 *flags_p)
{
	IPTR length = 0;
	IPTR encoding = MUIV_TextEditor_Encoding_UTF8;
	GetAttr(MUIA_TextEditor_Encoding, object_p, &encoding);
	*flags_p = encoding == MUIV_TextEditor_Encoding_Latin1 ? RJF_LATIN1 : 0;
	char *bytes_p = reinterpret_cast<char *>(IDoMethod(object_p, MUIM_TextEditor_ExportBytes, &length));
	if (!bytes_p && encoding == MUIV_TextEditor_Encoding_Latin1)
	{
		SetAttrs(object_p, MUIA_TextEditor_Encoding, MUIV_TextEditor_Encoding_UTF8, TAG_DONE);
		bytes_p = reinterpret_cast<char *>(IDoMethod(object_p, MUIM_TextEditor_ExportBytes, &length));
		SetAttrs(object_p, MUIA_TextEditor_Encoding, MUIV_TextEditor_Encoding_Latin1, TAG_DONE);
	}
	*length_p = bytes_p ? static_cast<size_t>(length) : 0;
	return bytes_p;
}

void TakeSnapshot(Object *object_p, MarkdownEditorData *med_p)
{
	med_p->med_journal_due_flag = FALSE;
	if (!med_p->med_journal_p)
	{
		return;
	}
	size_t length = 0;
	uint32 flags = 0;
	char *bytes_p = ExportJournalBytes(object_p, &length, &flags);
	if (!bytes_p)
	{
		DB_LOG("The text could not be exported for the recovery journal\n");
		ShowJournalError("the text could not be exported");
		return;
	}
	SubmitRecoverySnapshot(med_p->med_journal_p, bytes_p, length, med_p->med_filename_s, flags,
		static_cast<int64>(std::time(nullptr)));
}

void ArmTimer(MarkdownEditorData *med_p)
{
	if (med_p->med_timer_p)
	{
		SetAttrs(med_p->med_timer_p, MUIA_Timer_Running, TRUE, TAG_DONE);
	}
}

/* "3 March 2025, 14:07" in the user's local time. */
void FormatJournalTime(int64 time, char *text_s, size_t size)
{
	const time_t seconds = static_cast<time_t>(time);
	struct tm local;
	if (!localtime_r(&seconds, &local) || std::strftime(text_s, size, "%d %B %Y, %H:%M", &local) == 0)
	{
		std::snprintf(text_s, size, "an unknown time");
	}
}

/* Puts a kept journal's text into the editor as unsaved changes. */
BOOL RecoverText(Object *object_p, MarkdownEditorData *med_p, const RecoveredText *text_p)
{
	/* The text now in the editor is given up the same way Open gives it up. */
	KeepEditorJournal(object_p, med_p);
	IDoMethod(object_p, MUIM_TextEditor_ImportBytes, text_p->rt_bytes_p, static_cast<IPTR>(text_p->rt_length));
	if (text_p->rt_flags & RJF_LATIN1)
	{
		SetAttrs(object_p, MUIA_TextEditor_Encoding, MUIV_TextEditor_Encoding_Latin1, TAG_DONE);
	}
	/* A recovered unnamed document stays unnamed: its Save asks for a name. */
	if (text_p->rt_filename_s)
	{
		SetAttrs(object_p, MEA_Filename, text_p->rt_filename_s, TAG_DONE);
	}
	else
	{
		SetAttrs(object_p, MEA_Filename, static_cast<const char *>(nullptr), TAG_DONE);
		if (s_window_p)
		{
			SetAttrs(s_window_p, MUIA_Window_Title, "Scrivlet", TAG_DONE);
		}
	}
	SetAttrs(object_p, MUIA_TextEditor_HasChanged, TRUE, TAG_DONE);
	if (med_p->med_info_p)
	{
		SetAttrs(med_p->med_info_p, IGA_Changed, TRUE, TAG_DONE);
	}
	/* The text is in this editor's own journal before the old one goes. */
	med_p->med_unsaved_flag = TRUE;
	TakeSnapshot(object_p, med_p);
	FlushRecoveryJournal(med_p->med_journal_p);
	return !IsRecoveryJournalFailing(med_p->med_journal_p);
}

} // namespace

void StartEditorJournal(Object *object_p, MarkdownEditorData *med_p)
{
	med_p->med_journal_p = CreateRecoveryJournal();
	if (!med_p->med_journal_p)
	{
		DB_LOG("No recovery journal for the editor\n");
		return;
	}
	med_p->med_timer_p = MUI_NewObject("Timer.mui", MUIA_Timer_Interval, S_JOURNAL_INTERVAL_MS, TAG_DONE);
	if (!med_p->med_timer_p)
	{
		DB_LOG("No timer for the recovery journal\n");
		return;
	}
	IDoMethod(med_p->med_timer_p, MUIM_Notify, MUIA_Timer_Elapsed, MUIV_EveryTime, object_p, 1, MEM_JournalTick);
}

void StopEditorJournal(Object *object_p, MarkdownEditorData *med_p)
{
	if (med_p->med_timer_p)
	{
		MUI_DisposeObject(med_p->med_timer_p);
		med_p->med_timer_p = nullptr;
	}
	if (med_p->med_unsaved_flag && med_p->med_journal_due_flag)
	{
		TakeSnapshot(object_p, med_p);
	}
	CloseRecoveryJournal(med_p->med_journal_p, med_p->med_unsaved_flag);
	med_p->med_journal_p = nullptr;
}

void NoteEditorChange(MarkdownEditorData *med_p)
{
	med_p->med_unsaved_flag = TRUE;
	med_p->med_journal_due_flag = TRUE;
	ArmTimer(med_p);
}

void KeepEditorJournal(Object *object_p, MarkdownEditorData *med_p)
{
	if (med_p->med_unsaved_flag)
	{
		if (med_p->med_journal_due_flag)
		{
			TakeSnapshot(object_p, med_p);
		}
		KeepRecoveryJournal(med_p->med_journal_p);
		ReportJournalFailure(med_p);
	}
	med_p->med_unsaved_flag = FALSE;
	med_p->med_journal_due_flag = FALSE;
}

void DiscardEditorJournal(MarkdownEditorData *med_p)
{
	DiscardRecoveryJournal(med_p->med_journal_p);
	med_p->med_unsaved_flag = FALSE;
	med_p->med_journal_due_flag = FALSE;
}

IPTR MarkdownEditor_JournalTick(Class *class_p, Object *object_p, MarkdownEditorData *med_p)
{
	(void) class_p;
	/* A write handed over at the last tick has ended by now, mostly. */
	ReportJournalFailure(med_p);
	if (med_p->med_journal_due_flag && med_p->med_unsaved_flag)
	{
		TakeSnapshot(object_p, med_p);
		/* Once more, to tell whether that write worked. */
		ArmTimer(med_p);
	}
	return 0;
}

IPTR MarkdownEditor_OfferRecovery(Class *class_p, Object *object_p, MarkdownEditorData *med_p)
{
	(void) class_p;
	JournalEntry *entries_p = nullptr;
	const size_t count = ListKeptJournals(&entries_p);
	for (size_t i = 0; i < count; ++i)
	{
		int claim = -1;
		if (!ClaimKeptJournal(entries_p[i].je_path_s, &claim))
		{
			continue; /* another instance offers it just now */
		}
		RecoveredText text;
		char reason[512];
		if (!ReadRecoveryJournal(entries_p[i].je_path_s, &text, reason, sizeof reason))
		{
			char *message_s = ConcatenateVarargsStrings("The unsaved text kept in ", entries_p[i].je_path_s,
				" cannot be read: ", reason, static_cast<const char *>(nullptr));
			ShowError("Recovery Error", message_s ? message_s : reason, "_Ok");
			FreeCopiedString(message_s);
			ReleaseJournalClaim(claim);
			continue;
		}
		char when[96];
		FormatJournalTime(text.rt_time, when, sizeof when);
		const char *name_s = text.rt_filename_s ? text.rt_filename_s : "an unnamed document";
		char *message_s = ConcatenateVarargsStrings("Scrivlet ended without saving changes to ", name_s,
			".\nLast change: ", when,
			text.rt_complete_flag ? "" : "\nThe end of the text was damaged and is missing.",
			"\n\nRecover the unsaved text?", static_cast<const char *>(nullptr));
		const int32 answer = ShowRequester("Recover Unsaved Text", message_s ? message_s : name_s,
			"_Recover|_Later|_Discard", REQIMAGE_QUESTION);
		FreeCopiedString(message_s);
		if (answer == 1)
		{
			if (RecoverText(object_p, med_p, &text))
			{
				DeleteKeptJournal(entries_p[i].je_path_s, claim);
			}
			else
			{
				/* Not yet in this editor's journal: the old one stays. */
				ReleaseJournalClaim(claim);
			}
			FreeRecoveredText(&text);
			/* One text fits the editor; the others wait for the next offer. */
			break;
		}
		if (answer == 0)
		{
			DeleteKeptJournal(entries_p[i].je_path_s, claim);
		}
		else
		{
			ReleaseJournalClaim(claim);
		}
		FreeRecoveredText(&text);
	}
	FreeJournalEntries(entries_p, count);
	return 0;
}
