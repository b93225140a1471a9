/* The editor's recovery journal. The text widget tells the editor every
 * change of its text (what replaced which characters); each change goes to
 * the journal's writer thread as it is, so a keystroke costs the same in a
 * small and a huge document. The writer keeps the unsaved text on disk; a
 * successful save discards the journal, a text replaced unsaved (Open, a
 * drop) or the editor's end keeps it. At start, and from the Project menu,
 * the editor offers the journals that earlier runs kept. Nothing here asks
 * the user anything at Quit or Open. */
#include "editor_commands.h"

#include "debugging_utils.h"
#include "gui.h"
#include "recovery_journal.h"
#include "string_utils.h"

#include "info_gadget.h"

#include "platform/exec.h"
#include "platform/requester.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

/* How soon a failed write is told, and how often it is looked for while
 * writing fails. */
const uint32 S_JOURNAL_CHECK_MS = 1000;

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

void ArmTimer(MarkdownEditorData *med_p)
{
	if (med_p->med_timer_p)
	{
		IPTR running = FALSE;
		GetAttr(MUIA_Timer_Running, med_p->med_timer_p, &running);
		if (!running)
		{
			SetAttrs(med_p->med_timer_p, MUIA_Timer_Running, TRUE, TAG_DONE);
		}
	}
}

/* The text widget's change hook: every change goes to the journal. */
IPTR JournalChangeHook(struct Hook *hook_p, APTR object_p, APTR message_p)
{
	(void) object_p;
	MarkdownEditorData *med_p = static_cast<MarkdownEditorData *>(hook_p->h_Data);
	const struct TextEditorChange *change_p = static_cast<const struct TextEditorChange *>(message_p);
	const JournalCodec codec = {change_p->tec_encoding, change_p->tec_line_ends, change_p->tec_bom_flag};
	if (change_p->tec_kind == MUIV_TextEditor_Change_Text)
	{
		/* A whole text (a load) is copied by the writer, not here: the GUI
		 * thread only keeps the widget's characters alive for it. */
		APTR kept_p = KeepTextEditorUnits(change_p);
		if (kept_p)
		{
			SetJournalKeptText(med_p->med_journal_p, change_p->tec_units_p, change_p->tec_count,
				change_p->tec_line_feeds_flag, &codec, ReleaseTextEditorUnits, kept_p);
		}
		else
		{
			std::u16string units(reinterpret_cast<const char16_t *>(change_p->tec_units_p), change_p->tec_count);
			if (change_p->tec_line_feeds_flag)
			{
				std::replace(units.begin(), units.end(), u'\n', u'\u2029');
			}
			SetJournalText(med_p->med_journal_p, reinterpret_cast<const uint16 *>(units.data()), units.size(), &codec);
		}
	}
	else
	{
		RecordJournalEdit(med_p->med_journal_p, change_p->tec_position, change_p->tec_removed,
			change_p->tec_units_p, change_p->tec_count, &codec);
		if (change_p->tec_removed || change_p->tec_count)
		{
			ArmTimer(med_p);
		}
	}
	return 0;
}

/* "03 March 2025, 14:07" in the user's local time. */
void FormatJournalTime(int64 time, char *text_s, size_t size)
{
	const time_t seconds = static_cast<time_t>(time);
	struct tm local;
	if (!localtime_r(&seconds, &local) || std::strftime(text_s, size, "%d %B %Y, %H:%M", &local) == 0)
	{
		std::snprintf(text_s, size, "an unknown time");
	}
}

/* Puts a kept journal's text into the editor as unsaved changes. TRUE once
 * the text is in this editor's own journal on the disk. */
BOOL RecoverText(Object *object_p, MarkdownEditorData *med_p, const RecoveredText *text_p)
{
	/* The text now in the editor is given up the way Open gives it up. */
	KeepEditorJournal(object_p, med_p);
	TextEditorUnits units = {text_p->rt_units_p, text_p->rt_count, text_p->rt_codec.jc_encoding,
		text_p->rt_codec.jc_line_ends, text_p->rt_codec.jc_bom_flag};
	IDoMethod(object_p, MUIM_TextEditor_ImportUnits, &units);
	/* A recovered unnamed document stays unnamed: its Save asks for a name. */
	SetAttrs(object_p, MEA_Filename, text_p->rt_filename_s, TAG_DONE);
	if (!text_p->rt_filename_s && s_window_p)
	{
		SetAttrs(s_window_p, MUIA_Window_Title, "Scrivlet", TAG_DONE);
	}
	SetAttrs(object_p, MUIA_TextEditor_HasChanged, TRUE, TAG_DONE);
	if (med_p->med_info_p)
	{
		SetAttrs(med_p->med_info_p, IGA_Changed, TRUE, TAG_DONE);
	}
	med_p->med_unsaved_flag = TRUE;
	/* The text is in this editor's journal before the old one goes. */
	MarkJournalUnsaved(med_p->med_journal_p);
	FlushRecoveryJournal(med_p->med_journal_p);
	return med_p->med_journal_p && !IsRecoveryJournalFailing(med_p->med_journal_p);
}

void ShowUnreadableJournal(const char *path_s, const char *reason_s)
{
	char *message_s = ConcatenateVarargsStrings("The unsaved text kept in ", path_s,
		" cannot be read: ", reason_s, static_cast<const char *>(nullptr));
	ShowError("Recovery Error", message_s ? message_s : reason_s, "_Ok");
	FreeCopiedString(message_s);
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
	med_p->med_change_hook.h_Entry = JournalChangeHook;
	med_p->med_change_hook.h_Data = med_p;
	SetAttrs(object_p, MUIA_TextEditor_ChangeHook, &med_p->med_change_hook, TAG_DONE);
	med_p->med_timer_p = MUI_NewObject("Timer.mui", MUIA_Timer_Interval, S_JOURNAL_CHECK_MS, TAG_DONE);
	if (!med_p->med_timer_p)
	{
		DB_LOG("No timer for the recovery journal\n");
		return;
	}
	IDoMethod(med_p->med_timer_p, MUIM_Notify, MUIA_Timer_Elapsed, MUIV_EveryTime, object_p, 1, MEM_JournalTick);
}

void StopEditorJournal(Object *object_p, MarkdownEditorData *med_p)
{
	SetAttrs(object_p, MUIA_TextEditor_ChangeHook, static_cast<struct Hook *>(nullptr), TAG_DONE);
	if (med_p->med_timer_p)
	{
		MUI_DisposeObject(med_p->med_timer_p);
		med_p->med_timer_p = nullptr;
	}
	/* Unsaved text stays on the disk; a saved text has no journal. */
	CloseRecoveryJournal(med_p->med_journal_p, TRUE);
	med_p->med_journal_p = nullptr;
}

void NoteEditorChange(MarkdownEditorData *med_p)
{
	med_p->med_unsaved_flag = TRUE;
}

void KeepEditorJournal(Object *object_p, MarkdownEditorData *med_p)
{
	(void) object_p;
	if (med_p->med_unsaved_flag)
	{
		KeepRecoveryJournal(med_p->med_journal_p);
	}
	med_p->med_unsaved_flag = FALSE;
}

void DiscardEditorJournal(MarkdownEditorData *med_p)
{
	DiscardRecoveryJournal(med_p->med_journal_p);
	med_p->med_unsaved_flag = FALSE;
}

void NoteEditorFilename(MarkdownEditorData *med_p)
{
	SetJournalFilename(med_p->med_journal_p, med_p->med_filename_s);
}

IPTR MarkdownEditor_JournalTick(Class *class_p, Object *object_p, MarkdownEditorData *med_p)
{
	(void) class_p;
	(void) object_p;
	ReportJournalFailure(med_p);
	/* While writing fails, look again: the writer tries on its own. */
	if (IsRecoveryJournalFailing(med_p->med_journal_p) && med_p->med_unsaved_flag)
	{
		ArmTimer(med_p);
	}
	return 0;
}

IPTR MarkdownEditor_RecoverJournal(Class *class_p, Object *object_p, MarkdownEditorData *med_p, const char *path_s)
{
	(void) class_p;
	int claim = -1;
	if (!path_s || !ClaimKeptJournal(path_s, &claim))
	{
		ShowError("Recovery Error", "The unsaved text is being recovered or edited elsewhere", "_Ok");
		return FALSE;
	}
	RecoveredText text;
	char reason[512];
	if (!ReadRecoveryJournal(path_s, &text, reason, sizeof reason))
	{
		ShowUnreadableJournal(path_s, reason);
		ReleaseJournalClaim(claim);
		return FALSE;
	}
	BOOL ok_flag = RecoverText(object_p, med_p, &text);
	if (ok_flag)
	{
		DeleteKeptJournal(path_s, claim);
	}
	else
	{
		/* Not yet in this editor's journal: the old one stays. */
		ReleaseJournalClaim(claim);
		ReportJournalFailure(med_p);
	}
	FreeRecoveredText(&text);
	return ok_flag;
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
			ShowUnreadableJournal(entries_p[i].je_path_s, reason);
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
		/* Later takes the last place, the one Escape, the close button and
		 * a requester that cannot be shown answer (0): only the user's own
		 * choice of Discard deletes unsaved text. */
		const int32 answer = ShowRequester("Recover Unsaved Text", message_s ? message_s : name_s,
			"_Recover|_Discard|_Later", REQIMAGE_QUESTION);
		FreeCopiedString(message_s);
		if (answer == 1)
		{
			if (RecoverText(object_p, med_p, &text))
			{
				DeleteKeptJournal(entries_p[i].je_path_s, claim);
			}
			else
			{
				ReleaseJournalClaim(claim);
				ReportJournalFailure(med_p);
			}
			FreeRecoveredText(&text);
			/* One text fits the editor; the others wait for the next offer. */
			break;
		}
		if (answer == 2)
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
