/* Inside the table dialog's class: the attributes its fields set, the method
 * its Ok button calls, the bounds of a table, its instance data, its
 * dispatcher and the building of the table's text. */
#ifndef TABLE_EDITOR_INTERNAL_H
#define TABLE_EDITOR_INTERNAL_H

#include "platform/mui.h"

#include "table_editor.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ByteBuffer ByteBuffer;

/* Attributes (set only) and the method of the class. */
#define TEA_NumColumns       0xF9440402u /* the column field's text */
#define TEA_NumRows          0xF9440403u /* the row field's text */
#define TEA_ColumnAlignments 0xF9440404u /* the alignment field's text */

#define TEM_Insert 0xF9440401u /* no arguments: build, insert, close */

/* The largest counts the dialog takes. Anything above is refused like an
 * unreadable number, so that a slip of the finger cannot make the editor
 * build and lay out a table of gigabytes. */
#define S_TABLE_MAX_ROWS    10000u
#define S_TABLE_MAX_COLUMNS 1000u
/* The largest table text inserted at once, in bytes. The per-count limits
 * alone would still allow 80 MB (10,000 rows of 1,000 columns). */
#define S_TABLE_MAX_TEXT_SIZE (8u * 1024u * 1024u)

typedef struct TableEditorData
{
	Object *ted_text_editor_p; /* not owned */
	uint32 ted_num_rows;       /* body rows, header and alignment rows not counted */
	uint32 ted_num_columns;
	const char *ted_column_alignments_s; /* the alignment field's own text, or null */
} TableEditorData;

IPTR TableEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p);

/* Reads value_s as an unsigned decimal number: leading whitespace skipped,
 * reading stops at the first byte that is not a digit, no digits read as 0.
 * Fails for a null text and for 4294967295, which is also what any number too
 * large for 32 bits reads as. *value_p is written only on success. */
BOOL ConvertStringToUInt32(const char *value_s, uint32 *value_p);

/* The exact length in bytes of the table text for these counts (the leading
 * line feed, the header row, the alignment row and the body rows). */
size_t GetTableTextLength(uint32 num_rows, uint32 num_columns);

/* Appends "|", one empty cell per column and a line feed. */
BOOL GenerateEmptyRow(ByteBuffer *buffer_p, const uint32 num_columns);

/* Appends the alignment row: one cell per column, taken from the letters
 * 'l', 'c', 'r' (either case) in order; any other letter and a column
 * without a letter give a left-aligned cell. Letters beyond the columns are
 * ignored; null or "" means no letters. */
BOOL GenerateAlignmentRow(ByteBuffer *buffer_p, const uint32 num_columns, const char *alignments_s);

#ifdef __cplusplus
}
#endif

#endif
