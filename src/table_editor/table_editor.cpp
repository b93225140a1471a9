/* The table dialog. Its counts arrive as the text of their fields at every
 * keystroke and are parsed here; Ok builds the whole table text in one buffer
 * of exactly the right size and hands it to the text widget in one call, so
 * the editor sees one insertion and one undo step however large the table. */
#include "table_editor_internal.h"

#include "byte_buffer.h"
#include "debugging_utils.h"
#include "dialog_layout.h"
#include "gui.h"
#include "string_utils.h"

#include <stdio.h>
#include <string.h>

namespace {

const char *const S_ROW_START_S = "|";
const char *const S_ROW_END_S = "\n";
const char *const S_EMPTY_CELL_S = "       |";
const char *const S_LEFT_CELL_S = " :---  |";
const char *const S_CENTRE_CELL_S = " :---: |";
const char *const S_RIGHT_CELL_S = "  ---: |";
/* Every cell, whatever its kind, is this many bytes wide. */
const size_t S_CELL_WIDTH = 8;

TableEditorData *GetTableEditorData(Class *class_p, Object *object_p)
{
	return InstData<TableEditorData>(class_p, object_p);
}

/* Parses a count field's text into *count_p, refusing unreadable texts with
 * the "Number Error" requester; the count then keeps its last readable
 * value. A readable count over the table's bound is kept as typed: the user
 * is still typing, and Ok refuses it once with the bound. */
void UpdateCount(uint32 *count_p, const char *value_s, const char *message_prefix_s, const char *fallback_message_s)
{
	uint32 value = 0;
	if (ConvertStringToUInt32(value_s, &value))
	{
		*count_p = value;
		return;
	}
	DB_LOG("Failed to convert \"%s\" to a number\n", value_s ? value_s : "(null)");
	char *message_s = ConcatenateStrings(message_prefix_s, value_s);
	ShowError("Number Error", message_s ? message_s : fallback_message_s, "_Ok");
	FreeCopiedString(message_s);
}

BOOL BuildTableText(ByteBuffer *buffer_p, const TableEditorData *data_p)
{
	if (!AppendStringToByteBuffer(buffer_p, "\n"))
	{
		DB_LOG("Failed to add the table's leading line feed\n");
		return FALSE;
	}
	if (!GenerateEmptyRow(buffer_p, data_p->ted_num_columns))
	{
		DB_LOG("Failed to add the table's header row\n");
		return FALSE;
	}
	if (!GenerateAlignmentRow(buffer_p, data_p->ted_num_columns, data_p->ted_column_alignments_s))
	{
		DB_LOG("Failed to add the table's alignment row\n");
		return FALSE;
	}
	for (uint32 i = 0; i < data_p->ted_num_rows; ++i)
	{
		if (!GenerateEmptyRow(buffer_p, data_p->ted_num_columns))
		{
			DB_LOG("Failed to add body row %lu of the table\n", (unsigned long) i + 1);
			return FALSE;
		}
	}
	return TRUE;
}

/* Builds the layout, adds it to the dialog and connects it. Returns the
 * added group, or null when any part could not be made (nothing is then left
 * behind). */
Object *GetTableEditorObject(Object *table_editor_p, TableEditorData *data_p)
{
	Object *rows_label_p = MUI_MakeObject(MUIO_Label, "Number of rows:", 0);
	Object *rows_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_String_Accept, "0123456789",
		MUIA_String_Integer, data_p->ted_num_rows,
		MUIA_ShortHelp, "Number of rows in the table.",
		TAG_DONE);
	Object *columns_label_p = MUI_MakeObject(MUIO_Label, "Number of columns:", 0);
	Object *columns_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_String_Accept, "0123456789",
		MUIA_String_Integer, data_p->ted_num_columns,
		MUIA_ShortHelp, "Number of columns in the table",
		TAG_DONE);
	Object *alignments_label_p = MUI_MakeObject(MUIO_Label, "Alignments:", 0);
	Object *alignments_p = MUI_NewObject("BetterString.mcc",
		MUIA_Frame, MUIV_Frame_String,
		MUIA_String_Accept, "lcrLCR",
		MUIA_ShortHelp, "The alignment of each column:\n\n\tl for left-aligned\n\tr for right-aligned\n\tc for central-aligned",
		TAG_DONE);
	Object *parts[] = {rows_label_p, rows_p, columns_label_p, columns_p, alignments_label_p, alignments_p};
	Object *ok_p = AddDialogLayout(table_editor_p, parts, 6, nullptr, "table editor");
	if (!ok_p)
	{
		return nullptr;
	}

	/* Every keystroke reaches the dialog at once. */
	IDoMethod(rows_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, table_editor_p, 3, MUIM_Set, TEA_NumRows, MUIV_TriggerValue);
	IDoMethod(columns_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, table_editor_p, 3, MUIM_Set, TEA_NumColumns, MUIV_TriggerValue);
	IDoMethod(alignments_p, MUIM_Notify, MUIA_String_Contents, MUIV_EveryTime, table_editor_p, 3, MUIM_Set, TEA_ColumnAlignments, MUIV_TriggerValue);
	IDoMethod(ok_p, MUIM_Notify, MUIA_Pressed, FALSE, table_editor_p, 1, TEM_Insert);

	return ok_p;
}

IPTR TableEditor_New(Class *class_p, Object *object_p, Msg msg_p)
{
	Object *table_editor_p = reinterpret_cast<Object *>(IDoSuperMethodA(class_p, object_p, msg_p));
	if (!table_editor_p)
	{
		DB_LOG("Failed to create the table editor's group\n");
		return 0;
	}
	TableEditorData *data_p = GetTableEditorData(class_p, table_editor_p);
	data_p->ted_text_editor_p = nullptr;
	data_p->ted_num_rows = 1;
	data_p->ted_num_columns = 2;
	data_p->ted_column_alignments_s = nullptr;

	if (!GetTableEditorObject(table_editor_p, data_p))
	{
		ICoerceMethod(class_p, table_editor_p, OM_DISPOSE);
		return 0;
	}
	return reinterpret_cast<IPTR>(table_editor_p);
}

IPTR TableEditor_Dispose(Class *class_p, Object *object_p, Msg msg_p)
{
	/* The fields and buttons belong to the group and go with it. */
	return IDoSuperMethodA(class_p, object_p, msg_p);
}

IPTR TableEditor_Set(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	TableEditorData *data_p = GetTableEditorData(class_p, object_p);
	struct TagItem *state_p = reinterpret_cast<struct opSet *>(msg_p)->ops_AttrList;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case TEA_TextEditor:
			data_p->ted_text_editor_p = reinterpret_cast<Object *>(tag_p->ti_Data);
			break;
		case TEA_NumColumns:
			UpdateCount(&data_p->ted_num_columns, reinterpret_cast<const char *>(tag_p->ti_Data),
				"Failed to convert column count from ", "Failed to convert the columns value to a number");
			break;
		case TEA_NumRows:
			UpdateCount(&data_p->ted_num_rows, reinterpret_cast<const char *>(tag_p->ti_Data),
				"Failed to convert row count from ", "Failed to convert the rows value to a number");
			break;
		case TEA_ColumnAlignments:
			data_p->ted_column_alignments_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		default:
			break;
		}
	}
	return result;
}

/* Counts over the table's bounds are refused at Ok with the bound; the
 * window stays open so the count can be put right. */
BOOL CheckTableBounds(const TableEditorData *data_p)
{
	char text_s[64];
	if (data_p->ted_num_columns > S_TABLE_MAX_COLUMNS)
	{
		snprintf(text_s, sizeof text_s, "At most %lu columns", (unsigned long) S_TABLE_MAX_COLUMNS);
	}
	else if (data_p->ted_num_rows > S_TABLE_MAX_ROWS)
	{
		snprintf(text_s, sizeof text_s, "At most %lu rows", (unsigned long) S_TABLE_MAX_ROWS);
	}
	else
	{
		return TRUE;
	}
	DB_LOG("Refusing a table of %lu rows and %lu columns\n", (unsigned long) data_p->ted_num_rows, (unsigned long) data_p->ted_num_columns);
	ShowError("Number Error", text_s, "_Ok");
	return FALSE;
}

IPTR TableEditor_Insert(Class *class_p, Object *object_p)
{
	TableEditorData *data_p = GetTableEditorData(class_p, object_p);
	IPTR result = 0;
	if (!CheckTableBounds(data_p))
	{
		return 0;
	}
	if (data_p->ted_text_editor_p)
	{
		/* Sized to the exact length of the table (plus the terminator) so
		 * that no append ever has to grow and copy the buffer. */
		const size_t length = GetTableTextLength(data_p->ted_num_rows, data_p->ted_num_columns);
		ByteBuffer *buffer_p = nullptr;
		if (length <= S_TABLE_MAX_TEXT_SIZE)
		{
			buffer_p = AllocateByteBuffer(length + 1);
		}
		else
		{
			DB_LOG("Refusing a table of %lu rows and %lu columns: %lu bytes\n", (unsigned long) data_p->ted_num_rows,
				(unsigned long) data_p->ted_num_columns, (unsigned long) length);
		}
		if (buffer_p)
		{
			if (BuildTableText(buffer_p, data_p))
			{
				result = IDoMethod(data_p->ted_text_editor_p, MUIM_TextEditor_InsertText, GetByteBufferData(buffer_p), MUIV_TextEditor_InsertText_Cursor);
			}
			FreeByteBuffer(buffer_p);
		}
		else
		{
			ShowError("Insert Error", "Failed to insert table", "_Ok");
		}
	}
	else
	{
		DB_LOG("No text editor to insert the table into\n");
	}
	RequestWindowClose(object_p);
	return result;
}

} // namespace

extern "C" {

BOOL ConvertStringToUInt32(const char *value_s, uint32 *value_p)
{
	if (!value_s)
	{
		return FALSE;
	}
	const char *c_p = value_s;
	while (*c_p == ' ' || (*c_p >= 9 && *c_p <= 13))
	{
		++c_p;
	}
	/* Numbers too large for 32 bits stop at the largest value, which is
	 * itself refused, so they all fail the same way. */
	uint32 value = 0;
	while (*c_p >= '0' && *c_p <= '9')
	{
		const uint32 digit = static_cast<uint32>(*c_p - '0');
		if (value > (UINT32_MAX - digit) / 10u)
		{
			value = UINT32_MAX;
			break;
		}
		value = value * 10u + digit;
		++c_p;
	}
	if (value == UINT32_MAX)
	{
		return FALSE;
	}
	*value_p = value;
	return TRUE;
}

size_t GetTableTextLength(uint32 num_rows, uint32 num_columns)
{
	/* "|", the cells and "\n" per row; the header and alignment rows come on
	 * top of the body rows; one line feed leads. Saturates instead of
	 * wrapping for counts nobody will ever be allowed to insert. */
	size_t row_length = 0;
	size_t rows = 0;
	size_t length = 0;
	if (__builtin_mul_overflow(static_cast<size_t>(num_columns), S_CELL_WIDTH, &row_length) ||
		__builtin_add_overflow(row_length, static_cast<size_t>(2), &row_length) ||
		__builtin_add_overflow(static_cast<size_t>(num_rows), static_cast<size_t>(2), &rows) ||
		__builtin_mul_overflow(rows, row_length, &length) ||
		__builtin_add_overflow(length, static_cast<size_t>(1), &length))
	{
		return SIZE_MAX;
	}
	return length;
}

BOOL GenerateEmptyRow(ByteBuffer *buffer_p, const uint32 num_columns)
{
	if (!AppendStringToByteBuffer(buffer_p, S_ROW_START_S))
	{
		return FALSE;
	}
	for (uint32 i = 0; i < num_columns; ++i)
	{
		if (!AppendToByteBuffer(buffer_p, S_EMPTY_CELL_S, S_CELL_WIDTH))
		{
			return FALSE;
		}
	}
	return AppendStringToByteBuffer(buffer_p, S_ROW_END_S);
}

BOOL GenerateAlignmentRow(ByteBuffer *buffer_p, const uint32 num_columns, const char *alignments_s)
{
	if (!AppendStringToByteBuffer(buffer_p, S_ROW_START_S))
	{
		return FALSE;
	}
	const char *letter_p = (alignments_s && *alignments_s) ? alignments_s : nullptr;
	for (uint32 i = 0; i < num_columns; ++i)
	{
		const char *cell_s = S_LEFT_CELL_S;
		if (letter_p)
		{
			char letter = *letter_p;
			if (letter >= 'A' && letter <= 'Z')
			{
				letter = static_cast<char>(letter + ('a' - 'A'));
			}
			if (letter == 'c')
			{
				cell_s = S_CENTRE_CELL_S;
			}
			else if (letter == 'r')
			{
				cell_s = S_RIGHT_CELL_S;
			}
			++letter_p;
			if (*letter_p == '\0')
			{
				letter_p = nullptr;
			}
		}
		if (!AppendToByteBuffer(buffer_p, cell_s, S_CELL_WIDTH))
		{
			return FALSE;
		}
	}
	return AppendStringToByteBuffer(buffer_p, S_ROW_END_S);
}

IPTR TableEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return TableEditor_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
		return TableEditor_Dispose(class_p, object_p, msg_p);
	case OM_SET:
	case OM_UPDATE:
		return TableEditor_Set(class_p, object_p, msg_p);
	case TEM_Insert:
		return TableEditor_Insert(class_p, object_p);
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

struct MUI_CustomClass *InitTableEditorClass(void)
{
	struct MUI_CustomClass *mui_class_p = MUI_CreateCustomClass(nullptr, "Group.mui", nullptr, sizeof(TableEditorData), TableEditorDispatcher);
	if (!mui_class_p)
	{
		DB_LOG("Failed to create the table editor class\n");
	}
	return mui_class_p;
}

void FreeTableEditorClass(struct MUI_CustomClass *mui_class_p)
{
	if (mui_class_p && !MUI_DeleteCustomClass(mui_class_p))
	{
		DB_LOG("Failed to delete the table editor class\n");
	}
}

} // extern "C"
