// The text widget "TextEditor.mcc" on a QPlainTextEdit.
//
// What the program sees:
// - Text goes in and out in the document's own bytes (see texteditor_codec.h);
//   an unchanged document is exported byte for byte as it was imported.
//   InsertUTF8 alone takes UTF-8 in every document (text from the string
//   fields) and refuses what the document's encoding cannot hold.
// - MUIA_TextEditor_CursorX/Y (zero-based column in characters and line) and
//   MUIA_TextEditor_HasChanged (1 on every edit) are announced with SetAttrs,
//   so notifications on them fire; loading a text (contents, ClearText,
//   ImportBytes) is not an edit: it resets the changed state to 0 silently.
// - Replace and InsertText are one undo step each.
// - Search: forwards from the end of the marked text (or the cursor),
//   backwards to the nearest match that ends at or before the start of the
//   marked text (or the cursor). FromTop starts a forward search at the start
//   of the text and a backward search at its end, so that "from the top"
//   always means "over the whole text, from its far end". The match is marked
//   with the cursor at its far side, so the next search in either direction
//   continues past it.
// - A program's highlighter (MUIA_TextEditor_Highlighter) styles the lines on
//   screen (texteditor_highlight.h); the styles live in the blocks' layouts
//   only, so everything above sees the bare text.
// - Long words: Qt wraps a word wider than the view by measuring the whole
//   rest of the word for every screen line it fills, so a line of a million
//   characters without a space took tens of seconds to lay out, and again
//   for every keystroke in it. A document that holds a word of
//   S_LONG_WORD_LENGTH characters or more is therefore wrapped anywhere
//   (every character a possible break), which lays it out in linear time;
//   other documents keep wrapping at word boundaries. A long word typed or
//   pasted switches the document over at once; it switches back when a text
//   without one is loaded.
// The platform headers come before Qt's: Qt's "signals" keyword would
// otherwise rewrite a parameter name in exec.h.
#include "debugging_utils.h"
#include "platform/exec.h"

#include "texteditor.h"

#include "area.h"
#include "texteditor_codec.h"
#include "texteditor_highlight.h"
#include "texteditor_snapshot.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>
#include <new>

namespace {

// The widget's own clipboard format: the selection in widget form (UTF-16),
// escapes included, so that cutting and pasting inside the editor keeps every
// character exactly.
const char S_RAW_MIME_TYPE[] = "application/x-scrivlet-texteditor";

// Blocks above and below the view that are highlighted with it, so that a
// short scroll shows them coloured at once.
const int S_HIGHLIGHT_MARGIN = 25;
// Painting never walks more blocks than this to find the bottom of the view.
const int S_HIGHLIGHT_MAX_VISIBLE = 2000;

// A run of this many characters without white space makes the document wrap
// anywhere (see the top of this file). Below it, wrapping the run at word
// boundaries costs a few milliseconds at most.
const int S_LONG_WORD_LENGTH = 10000;

class TextEditorWidget;

struct TextEditorState
{
	Object *tes_object_p;
	QPointer<TextEditorWidget> tes_widget_p; // owned through the Area class
	TextCodec tes_codec;
	uint32 tes_cursor_x;
	uint32 tes_cursor_y;
	uint32 tes_top_line; // the lines in view, as last announced
	uint32 tes_bottom_line;
	IPTR tes_changed;
	int tes_quiet_depth; // loading: edits are not announced
	bool tes_import_lossy_flag;
	uint32 tes_export_error;
	uint32 tes_insert_error; // of the last UTF-8 insertion
	char *tes_contents_s;    // the text last read through MUIA_TextEditor_Contents
	Object *tes_slider_object_p;
	QPointer<QScrollBar> tes_slider_p;
	QList<QMetaObject::Connection> tes_slider_links;
	QList<QMetaObject::Connection> tes_links;
	bool tes_slider_sync_flag;
	LineHighlighter *tes_highlighter_p;
	struct Hook *tes_change_hook_p; // told of every change of the text, or null
	size_t tes_change_length;       // units of the text as last told
};

struct TextEditorData
{
	TextEditorState *ted_state_p;
};

Class *s_texteditor_class_p = nullptr;

void SyncSliderFromEditor(TextEditorState *state_p);

class TextEditorWidget : public QPlainTextEdit
{
public:
	explicit TextEditorWidget(TextEditorState *state_p) : tew_state_p(state_p)
	{
	}

	// The first and the last line (block) in view.
	void GetViewLines(uint32 *top_p, uint32 *bottom_p) const
	{
		const QTextBlock top = firstVisibleBlock();
		const QTextBlock bottom = cursorForPosition(QPoint(0, std::max(0, viewport()->height() - 1))).block();
		*top_p = uint32(std::max(0, top.blockNumber()));
		*bottom_p = std::max(*top_p, uint32(std::max(0, bottom.blockNumber())));
	}

	~TextEditorWidget() override
	{
		// Nothing may reach the object while the widget is half destroyed.
		document()->blockSignals(true);
		blockSignals(true);
	}

protected:
	QMimeData *createMimeDataFromSelection() const override
	{
		QString raw = textCursor().selectedText();
		QMimeData *data_p = new QMimeData();
		data_p->setText(WidgetTextToClipboardText(raw));
		data_p->setData(QLatin1String(S_RAW_MIME_TYPE),
			QByteArray(reinterpret_cast<const char *>(raw.constData()), raw.size() * qsizetype(sizeof(QChar))));
		return data_p;
	}

	bool canInsertFromMimeData(const QMimeData *source_p) const override
	{
		return source_p && (source_p->hasFormat(QLatin1String(S_RAW_MIME_TYPE)) || source_p->hasText());
	}

	void insertFromMimeData(const QMimeData *source_p) override
	{
		if (!source_p || isReadOnly())
		{
			return;
		}
		QString decoded;
		if (source_p->hasFormat(QLatin1String(S_RAW_MIME_TYPE)))
		{
			QByteArray bytes = source_p->data(QLatin1String(S_RAW_MIME_TYPE));
			QString raw(bytes.size() / qsizetype(sizeof(QChar)), Qt::Uninitialized);
			std::memcpy(raw.data(), bytes.constData(), size_t(raw.size()) * sizeof(QChar));
			decoded = WidgetTextToDecodedText(raw);
		}
		else if (source_p->hasText())
		{
			decoded = ClipboardTextToDecodedText(source_p->text());
		}
		if (decoded.isEmpty())
		{
			return;
		}
		QTextCursor cursor = textCursor();
		cursor.insertText(decoded);
		setTextCursor(cursor);
		ensureCursorVisible();
	}

	void paintEvent(QPaintEvent *event_p) override
	{
		HighlightVisibleBlocks();
		QPlainTextEdit::paintEvent(event_p);
	}

	void changeEvent(QEvent *event_p) override
	{
		QPlainTextEdit::changeEvent(event_p);
		if (event_p->type() == QEvent::PaletteChange && tew_state_p->tes_highlighter_p)
		{
			RefreshLineStyles(tew_state_p->tes_highlighter_p);
		}
	}

	void resizeEvent(QResizeEvent *event_p) override
	{
		QPlainTextEdit::resizeEvent(event_p);
		// The page step of the scroll bar follows the height of the view.
		SyncSliderFromEditor(tew_state_p);
	}

private:
	// Only what is about to be painted is highlighted, so that a document of
	// any size costs the same. Each visible block is styled before its
	// geometry is asked for, which lays it out: styled afterwards, it would
	// be laid out twice.
	void HighlightVisibleBlocks()
	{
		LineHighlighter *highlighter_p = tew_state_p->tes_highlighter_p;
		if (!highlighter_p)
		{
			return;
		}
		QTextBlock block = firstVisibleBlock();
		if (!block.isValid())
		{
			return;
		}
		const int first = block.blockNumber();
		HighlightBlocks(highlighter_p, first - S_HIGHLIGHT_MARGIN, first - 1);
		int number = first;
		int last = first;
		const qreal bottom = viewport()->height();
		HighlightBlock(highlighter_p, block, number);
		qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
		for (int count = 0; block.isValid() && top <= bottom && count < S_HIGHLIGHT_MAX_VISIBLE; ++count)
		{
			last = number;
			top += blockBoundingRect(block).height();
			block = block.next();
			++number;
			if (block.isValid() && top <= bottom)
			{
				HighlightBlock(highlighter_p, block, number);
			}
		}
		HighlightBlocks(highlighter_p, last + 1, last + S_HIGHLIGHT_MARGIN);
	}

	TextEditorState *tew_state_p;
};

TextEditorState *GetTextEditorState(Class *class_p, Object *object_p)
{
	return InstData<TextEditorData>(class_p, object_p)->ted_state_p;
}

// ---- Announcements ----------------------------------------------------------

// The cursor's column in characters: a character outside the Basic
// Multilingual Plane is one column, although Qt counts two positions.
uint32 CountCursorColumn(const QTextCursor &cursor, const QTextBlock &block)
{
	int position = cursor.positionInBlock();
	if (position <= 0)
	{
		return 0;
	}
	QString text = block.text();
	const QChar *p = text.constData();
	int end = qMin(position, int(text.size()));
	int pairs = 0;
	for (int i = 1; i < end; ++i)
	{
		if (p[i].isLowSurrogate() && p[i - 1].isHighSurrogate())
		{
			++pairs;
		}
	}
	return uint32(position - pairs);
}

void AnnounceCursor(TextEditorState *state_p)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!widget_p)
	{
		return;
	}
	QTextCursor cursor = widget_p->textCursor();
	QTextBlock block = cursor.block();
	uint32 y = uint32(qMax(0, block.blockNumber()));
	uint32 x = CountCursorColumn(cursor, block);
	Object *object_p = state_p->tes_object_p;
	if (y != state_p->tes_cursor_y)
	{
		state_p->tes_cursor_y = y;
		SetAttrs(object_p, MUIA_TextEditor_CursorY, y, TAG_DONE);
		if (!IsObjectAlive(object_p))
		{
			return;
		}
	}
	if (x != state_p->tes_cursor_x)
	{
		state_p->tes_cursor_x = x;
		SetAttrs(object_p, MUIA_TextEditor_CursorX, x, TAG_DONE);
	}
}

// ---- Change log ------------------------------------------------------------------

void CallChangeHook(TextEditorState *state_p, struct TextEditorChange *change_p)
{
	change_p->tec_encoding = state_p->tes_codec.tc_encoding;
	change_p->tec_line_ends = state_p->tes_codec.tc_line_ends;
	change_p->tec_bom_flag = state_p->tes_codec.tc_bom_flag;
	CallHookPkt(state_p->tes_change_hook_p, state_p->tes_object_p, change_p);
}

// Hands the whole text to the change hook: `decoded_p`, the decoded form
// just loaded ("\n" between lines, which the hook may keep without a copy),
// or else the document's own.
void ReportWholeText(TextEditorState *state_p, const QString *decoded_p = nullptr)
{
	if (!state_p->tes_change_hook_p || !state_p->tes_widget_p)
	{
		return;
	}
	const QString text = decoded_p ? *decoded_p : state_p->tes_widget_p->document()->toRawText();
	state_p->tes_change_length = size_t(text.size());
	struct TextEditorChange change = {};
	change.tec_kind = MUIV_TextEditor_Change_Text;
	change.tec_units_p = reinterpret_cast<const uint16 *>(text.constData());
	change.tec_count = size_t(text.size());
	change.tec_line_feeds_flag = decoded_p ? TRUE : FALSE;
	change.tec_private_p = const_cast<QString *>(&text);
	CallChangeHook(state_p, &change);
}

// Tells the change hook what replaced what. The document counts its final
// block separator in some changes at its end; that unit is no part of the
// text. A change that does not add up with the length told before is
// handed over as a whole new text, so the hook never holds a wrong one.
void ReportEdit(TextEditorState *state_p, int position, int removed, int added)
{
	if (!state_p->tes_change_hook_p || !state_p->tes_widget_p)
	{
		return;
	}
	QTextDocument *document_p = state_p->tes_widget_p->document();
	const size_t length = size_t(qMax(0, document_p->characterCount() - 1));
	size_t at = size_t(qMax(0, position));
	size_t gone = size_t(qMax(0, removed));
	size_t come = size_t(qMax(0, added));
	if (at + come > length)
	{
		const size_t excess = at + come - length;
		come -= qMin(excess, come);
		gone -= qMin(excess, gone);
	}
	if (at > state_p->tes_change_length || gone > state_p->tes_change_length - at ||
		state_p->tes_change_length - gone + come != length)
	{
		ReportWholeText(state_p);
		return;
	}
	QString inserted;
	if (come > 0)
	{
		QTextCursor cursor(document_p);
		cursor.setPosition(int(at));
		cursor.setPosition(int(at + come), QTextCursor::KeepAnchor);
		inserted = cursor.selectedText();
		if (size_t(inserted.size()) != come)
		{
			ReportWholeText(state_p);
			return;
		}
	}
	state_p->tes_change_length = length;
	struct TextEditorChange change = {};
	change.tec_kind = MUIV_TextEditor_Change_Edit;
	change.tec_position = at;
	change.tec_removed = gone;
	change.tec_units_p = reinterpret_cast<const uint16 *>(inserted.constData());
	change.tec_count = come;
	CallChangeHook(state_p, &change);
}

// Tells which lines are in view when the view has scrolled or changed its
// height: the last line first, so that whoever hears of the first can ask
// for both.
void AnnounceViewLines(TextEditorState *state_p)
{
	if (!state_p->tes_widget_p)
	{
		return;
	}
	uint32 top = 0;
	uint32 bottom = 0;
	state_p->tes_widget_p->GetViewLines(&top, &bottom);
	state_p->tes_bottom_line = bottom;
	if (top != state_p->tes_top_line)
	{
		state_p->tes_top_line = top;
		SetAttrs(state_p->tes_object_p, MUIA_TextEditor_TopLine, top, TAG_DONE);
	}
}

void AnnounceChanged(TextEditorState *state_p)
{
	state_p->tes_changed = 1;
	SetAttrs(state_p->tes_object_p, MUIA_TextEditor_HasChanged, 1, TAG_DONE);
}

void HandleContentsChange(TextEditorState *state_p, int position, int removed, int added)
{
	// Highlighting re-lays out blocks, which the document reports as a
	// change of the characters it formats: no edit.
	if ((removed == 0 && added == 0) || state_p->tes_quiet_depth > 0 || IsLineHighlighting(state_p->tes_highlighter_p))
	{
		return;
	}
	ReportEdit(state_p, position, removed, added);
	Object *object_p = state_p->tes_object_p;
	AnnounceChanged(state_p);
	// A line break typed before the cursor can change its line without
	// moving its position.
	if (IsObjectAlive(object_p))
	{
		AnnounceCursor(state_p);
	}
}

// A program command edits in several steps; its listeners hear of it once,
// at its end: the object's notifications are frozen meanwhile, so each
// attribute is notified once with its final value.
void BeginCommand(TextEditorState *state_p)
{
	IDoMethod(state_p->tes_object_p, MUIM_Notify_Freeze);
}

void EndCommand(TextEditorState *state_p)
{
	Object *object_p = state_p->tes_object_p;
	AnnounceCursor(state_p);
	IDoMethod(object_p, MUIM_Notify_Thaw);
}

// Ends a program command's edit block. Qt would merge text typed right after
// the block into the block's undo step; a (no-op) block format change as the
// block's last step keeps the command an undo step of its own.
void SealUndoStep(QTextCursor *cursor_p)
{
	cursor_p->setBlockFormat(cursor_p->blockFormat());
	cursor_p->endEditBlock();
}

// ---- Scroll bar -------------------------------------------------------------

void SyncSliderFromEditor(TextEditorState *state_p)
{
	if (!state_p || !state_p->tes_slider_p || !state_p->tes_widget_p || state_p->tes_slider_sync_flag)
	{
		return;
	}
	QScrollBar *own_p = state_p->tes_widget_p->verticalScrollBar();
	QScrollBar *slider_p = state_p->tes_slider_p;
	state_p->tes_slider_sync_flag = true;
	slider_p->setRange(own_p->minimum(), own_p->maximum());
	slider_p->setPageStep(own_p->pageStep());
	slider_p->setSingleStep(own_p->singleStep());
	slider_p->setValue(own_p->value());
	state_p->tes_slider_sync_flag = false;
}

void DetachSlider(TextEditorState *state_p)
{
	for (const QMetaObject::Connection &link : state_p->tes_slider_links)
	{
		QObject::disconnect(link);
	}
	state_p->tes_slider_links.clear();
	state_p->tes_slider_p = nullptr;
	state_p->tes_slider_object_p = nullptr;
	if (state_p->tes_widget_p)
	{
		state_p->tes_widget_p->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
	}
}

// The editor's own vertical scroll bar is hidden and the given one takes its
// place; each follows the other.
void AttachSlider(TextEditorState *state_p, Object *slider_object_p)
{
	DetachSlider(state_p);
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!slider_object_p || !widget_p)
	{
		return;
	}
	QScrollBar *slider_p = qobject_cast<QScrollBar *>(AreaGetWidget(slider_object_p));
	if (!slider_p)
	{
		DB_LOG("The text editor's slider object has no scroll bar\n");
		return;
	}
	state_p->tes_slider_object_p = slider_object_p;
	state_p->tes_slider_p = slider_p;
	widget_p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	QScrollBar *own_p = widget_p->verticalScrollBar();
	state_p->tes_slider_links.append(QObject::connect(own_p, &QScrollBar::rangeChanged, slider_p,
		[state_p]() { SyncSliderFromEditor(state_p); }));
	state_p->tes_slider_links.append(QObject::connect(own_p, &QScrollBar::valueChanged, slider_p,
		[state_p]() { SyncSliderFromEditor(state_p); }));
	// When the view follows the cursor, Qt moves its scroll bar with the
	// bar's signals blocked; the view's update request still tells.
	state_p->tes_slider_links.append(QObject::connect(widget_p, &QPlainTextEdit::updateRequest, slider_p,
		[state_p](const QRect &, int dy) {
			if (dy != 0)
			{
				SyncSliderFromEditor(state_p);
			}
		}));
	state_p->tes_slider_links.append(QObject::connect(slider_p, &QScrollBar::valueChanged, own_p,
		[state_p, own_p](int value) {
			if (!state_p->tes_slider_sync_flag)
			{
				state_p->tes_slider_sync_flag = true;
				own_p->setValue(value);
				state_p->tes_slider_sync_flag = false;
			}
		}));
	SyncSliderFromEditor(state_p);
}

// ---- Long words --------------------------------------------------------------

bool IsBreakingSpace(QChar c)
{
	const char16_t u = c.unicode();
	if (u <= 0x20)
	{
		return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
	}
	return u >= 0x80 && (c.isSpace() || u == QChar::ParagraphSeparator);
}

// Whether text[from, to) holds a run of S_LONG_WORD_LENGTH characters
// without white space.
bool HoldsLongWord(const QChar *text_p, qsizetype from, qsizetype to)
{
	qsizetype run = 0;
	for (qsizetype i = from; i < to; ++i)
	{
		if (IsBreakingSpace(text_p[i]))
		{
			run = 0;
		}
		else if (++run >= S_LONG_WORD_LENGTH)
		{
			return true;
		}
	}
	return false;
}

// Only lines of S_LONG_WORD_LENGTH characters or more are read through.
bool TextHoldsLongWord(const QString &text)
{
	const QStringView view(text);
	qsizetype start = 0;
	while (start < view.size())
	{
		qsizetype end = view.indexOf(u'\n', start);
		if (end < 0)
		{
			end = view.size();
		}
		if (end - start >= S_LONG_WORD_LENGTH && HoldsLongWord(view.data(), start, end))
		{
			return true;
		}
		start = end + 1;
	}
	return false;
}

QTextOption::WrapMode WrapModeFor(bool long_word_flag)
{
	return long_word_flag ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// An edit that makes a long word (by typing or pasting it, or by taking out
// the space between two halves) switches the document over before Qt lays
// the edited lines out. Only lines long enough to hold one are read.
void CheckEditForLongWord(TextEditorState *state_p, int position, int added)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!widget_p || widget_p->wordWrapMode() == QTextOption::WrapAnywhere)
	{
		return;
	}
	QTextDocument *document_p = widget_p->document();
	QTextBlock block = document_p->findBlock(position);
	QTextBlock last = document_p->findBlock(position + added);
	if (!last.isValid())
	{
		last = document_p->lastBlock();
	}
	for (; block.isValid(); block = block.next())
	{
		if (block.length() > S_LONG_WORD_LENGTH)
		{
			const QString text = block.text();
			if (HoldsLongWord(text.constData(), 0, text.size()))
			{
				widget_p->setWordWrapMode(QTextOption::WrapAnywhere);
				return;
			}
		}
		if (block == last)
		{
			break;
		}
	}
}

// ---- Text in and out ----------------------------------------------------------

// Replaces the whole text; the wrap mode is chosen for the new text, and set
// while the document is empty, since setting it lays out all there is.
void ReplaceWholeText(TextEditorState *state_p, const QString &text)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	const QTextOption::WrapMode mode = WrapModeFor(TextHoldsLongWord(text));
	++state_p->tes_quiet_depth;
	if (widget_p->wordWrapMode() != mode)
	{
		widget_p->clear();
		widget_p->setWordWrapMode(mode);
	}
	widget_p->setPlainText(text);
	--state_p->tes_quiet_depth;
}

void LoadDocument(TextEditorState *state_p, const char *bytes_p, size_t length)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!widget_p)
	{
		return;
	}
	BOOL nul_flag = FALSE;
	QString text = DecodeDocumentBytes(bytes_p, length, &state_p->tes_codec, &nul_flag);
	state_p->tes_import_lossy_flag = nul_flag != FALSE;
	ReplaceWholeText(state_p, text);
	state_p->tes_changed = 0;
	widget_p->document()->setModified(false);
	ReportWholeText(state_p, &text);
	AnnounceCursor(state_p);
}

// A text in units with its codec (what the change hook was told), as if it
// had been loaded.
void LoadUnits(TextEditorState *state_p, const TextEditorUnits *units_p)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!widget_p || !units_p || (!units_p->teu_units_p && units_p->teu_count))
	{
		return;
	}
	ResetTextCodec(&state_p->tes_codec);
	if (units_p->teu_encoding == MUIV_TextEditor_Encoding_Latin1)
	{
		state_p->tes_codec.tc_encoding = MUIV_TextEditor_Encoding_Latin1;
	}
	if (units_p->teu_line_ends <= MUIV_TextEditor_LineEnds_Mixed)
	{
		state_p->tes_codec.tc_line_ends = units_p->teu_line_ends;
	}
	state_p->tes_codec.tc_bom_flag = units_p->teu_bom_flag && state_p->tes_codec.tc_encoding == MUIV_TextEditor_Encoding_UTF8 ? TRUE : FALSE;
	state_p->tes_import_lossy_flag = false;
	// The decoded form has "\n" where the widget form separates blocks.
	QString text(reinterpret_cast<const QChar *>(units_p->teu_units_p), qsizetype(units_p->teu_count));
	text.replace(QChar(0x2029), QLatin1Char('\n'));
	++state_p->tes_quiet_depth;
	widget_p->setPlainText(text);
	--state_p->tes_quiet_depth;
	state_p->tes_changed = 0;
	widget_p->document()->setModified(false);
	ReportWholeText(state_p, &text);
	AnnounceCursor(state_p);
}

void ClearDocument(TextEditorState *state_p)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	ResetTextCodec(&state_p->tes_codec);
	state_p->tes_import_lossy_flag = false;
	if (!widget_p)
	{
		return;
	}
	ReplaceWholeText(state_p, QString());
	state_p->tes_changed = 0;
	widget_p->document()->setModified(false);
	ReportWholeText(state_p);
	AnnounceCursor(state_p);
}

char *ExportWidgetText(TextEditorState *state_p, const QString &raw, BOOL program_form_flag,
	BOOL allow_nul_flag, size_t *length_p)
{
	uint32 error = MUIV_TextEditor_ExportError_None;
	char *text_s = EncodeWidgetText(&state_p->tes_codec, raw.constData(), size_t(raw.size()),
		program_form_flag, allow_nul_flag, length_p, &error);
	state_p->tes_export_error = error;
	if (!text_s)
	{
		DB_LOG("Text export failed (reason %lu)\n", (unsigned long) error);
	}
	return text_s;
}

char *ExportWholeText(TextEditorState *state_p, BOOL allow_nul_flag, size_t *length_p)
{
	if (!state_p->tes_widget_p)
	{
		state_p->tes_export_error = MUIV_TextEditor_ExportError_NoMemory;
		return nullptr;
	}
	return ExportWidgetText(state_p, state_p->tes_widget_p->document()->toRawText(), FALSE, allow_nul_flag, length_p);
}

IPTR ExportMarkedText(TextEditorState *state_p)
{
	if (!state_p->tes_widget_p)
	{
		return 0;
	}
	QString raw = state_p->tes_widget_p->textCursor().selectedText();
	return reinterpret_cast<IPTR>(ExportWidgetText(state_p, raw, TRUE, FALSE, nullptr));
}

IPTR ReplaceMarked(TextEditorState *state_p, const char *text_s)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!text_s || !widget_p)
	{
		return FALSE;
	}
	QString decoded = DecodeProgramText(&state_p->tes_codec, text_s, std::strlen(text_s));
	QTextCursor cursor = widget_p->textCursor();
	if (!cursor.hasSelection() && decoded.isEmpty())
	{
		return TRUE;
	}
	BeginCommand(state_p);
	cursor.beginEditBlock();
	cursor.insertText(decoded); // replaces the marked text
	SealUndoStep(&cursor);
	widget_p->setTextCursor(cursor);
	widget_p->ensureCursorVisible();
	EndCommand(state_p);
	return TRUE;
}

// Two edits joined into one undo step, each announced on its own: one edit
// spanning the marked text would have every line in it replaced, laid out,
// highlighted and logged again, which on a long marked text costs more than
// the user can wait for.
IPTR WrapMarked(TextEditorState *state_p, const char *before_s, const char *after_s, IPTR drop_first, IPTR drop_last)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!before_s || !after_s || !widget_p)
	{
		return FALSE;
	}
	QTextCursor cursor = widget_p->textCursor();
	const int start = cursor.selectionStart();
	const int end = cursor.selectionEnd();
	const IPTR marked = IPTR(end - start);
	if (drop_first > marked || drop_last > marked - drop_first)
	{
		return FALSE;
	}
	const QString before = DecodeProgramText(&state_p->tes_codec, before_s, std::strlen(before_s));
	const QString after = DecodeProgramText(&state_p->tes_codec, after_s, std::strlen(after_s));
	BeginCommand(state_p);
	cursor.beginEditBlock();
	cursor.setPosition(start);
	cursor.setPosition(start + int(drop_first), QTextCursor::KeepAnchor);
	cursor.insertText(before);
	cursor.endEditBlock();
	const int shift = int(before.size()) - int(drop_first);
	cursor.joinPreviousEditBlock();
	cursor.setPosition(end + shift - int(drop_last));
	cursor.setPosition(end + shift, QTextCursor::KeepAnchor);
	cursor.insertText(after);
	SealUndoStep(&cursor);
	widget_p->setTextCursor(cursor);
	widget_p->ensureCursorVisible();
	EndCommand(state_p);
	return TRUE;
}

IPTR InsertDecodedText(TextEditorState *state_p, const QString &decoded, IPTR position)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (decoded.isEmpty())
	{
		return TRUE;
	}
	QTextCursor cursor = widget_p->textCursor();
	// Inserting never replaces the marked text.
	cursor.clearSelection();
	if (position == MUIV_TextEditor_InsertText_Top)
	{
		cursor.movePosition(QTextCursor::Start);
	}
	else if (position == MUIV_TextEditor_InsertText_Bottom)
	{
		cursor.movePosition(QTextCursor::End);
	}
	BeginCommand(state_p);
	cursor.beginEditBlock();
	cursor.insertText(decoded);
	SealUndoStep(&cursor);
	if (position == MUIV_TextEditor_InsertText_Cursor)
	{
		widget_p->setTextCursor(cursor);
		widget_p->ensureCursorVisible();
	}
	EndCommand(state_p);
	return TRUE;
}

IPTR InsertProgramText(TextEditorState *state_p, const char *text_s, IPTR position)
{
	if (!text_s || !state_p->tes_widget_p)
	{
		return FALSE;
	}
	return InsertDecodedText(state_p, DecodeProgramText(&state_p->tes_codec, text_s, std::strlen(text_s)), position);
}

// Text from the string fields is UTF-8 also in a Latin-1 document: read as
// the document's bytes, an "\xC3\xA9" typed as one letter would become two.
// A character the document cannot hold is refused whole, so that the text
// never holds what it cannot save.
IPTR InsertUtf8Text(TextEditorState *state_p, const char *text_s, IPTR position)
{
	state_p->tes_insert_error = MUIV_TextEditor_InsertError_None;
	if (!text_s || !state_p->tes_widget_p)
	{
		return FALSE;
	}
	QString decoded;
	if (!DecodeUtf8ProgramText(&state_p->tes_codec, text_s, std::strlen(text_s), &decoded))
	{
		state_p->tes_insert_error = MUIV_TextEditor_InsertError_Unencodable;
		return FALSE;
	}
	return InsertDecodedText(state_p, decoded, position);
}

IPTR SearchText(TextEditorState *state_p, const char *text_s, IPTR flags)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!text_s || !widget_p)
	{
		return 0;
	}
	QString needle = DecodeSearchText(&state_p->tes_codec, text_s);
	if (needle.isEmpty())
	{
		return 0;
	}
	QTextDocument *document_p = widget_p->document();
	QTextDocument::FindFlags find_flags;
	if (flags & MUIF_TextEditor_Search_CaseSensitive)
	{
		find_flags |= QTextDocument::FindCaseSensitively;
	}
	QTextCursor cursor = widget_p->textCursor();
	QTextCursor found;
	const bool backwards_flag = (flags & MUIF_TextEditor_Search_Backwards) != 0;
	if (backwards_flag)
	{
		int origin = (flags & MUIF_TextEditor_Search_FromTop) ? document_p->characterCount() - 1 : cursor.selectionStart();
		// Qt's backward search takes matches that start before the position
		// it is given; only those that end at or before the origin count.
		int limit = origin - int(needle.size()) + 1;
		if (limit >= 1)
		{
			found = document_p->find(needle, limit, find_flags | QTextDocument::FindBackward);
		}
	}
	else
	{
		int origin = (flags & MUIF_TextEditor_Search_FromTop) ? 0 : cursor.selectionEnd();
		found = document_p->find(needle, origin, find_flags);
	}
	if (found.isNull() || !found.hasSelection())
	{
		return 0;
	}
	if (backwards_flag)
	{
		// The cursor goes to the match's start, where the next backward
		// search continues.
		int start = found.selectionStart();
		int end = found.selectionEnd();
		found.setPosition(end);
		found.setPosition(start, QTextCursor::KeepAnchor);
	}
	widget_p->setTextCursor(found);
	widget_p->ensureCursorVisible();
	return 1;
}

IPTR RunCommand(TextEditorState *state_p, const char *command_s)
{
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	if (!command_s || !widget_p)
	{
		return FALSE;
	}
	QByteArray command = QByteArray(command_s).trimmed();
	if (qstricmp(command.constData(), "Undo") == 0)
	{
		widget_p->undo();
	}
	else if (qstricmp(command.constData(), "Redo") == 0)
	{
		widget_p->redo();
	}
	else if (qstricmp(command.constData(), "Cut") == 0)
	{
		widget_p->cut();
	}
	else if (qstricmp(command.constData(), "Copy") == 0)
	{
		widget_p->copy();
	}
	else if (qstricmp(command.constData(), "Paste") == 0)
	{
		widget_p->paste();
	}
	else
	{
		DB_LOG("Unknown text editor command \"%s\"\n", command_s);
		return FALSE;
	}
	return TRUE;
}

// ---- Attributes ---------------------------------------------------------------

void TextEditor_Set(TextEditorState *state_p, struct TagItem *tags)
{
	struct TagItem *walk_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&walk_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_TextEditor_Contents:
		{
			const char *text_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			LoadDocument(state_p, text_s ? text_s : "", text_s ? std::strlen(text_s) : 0);
			break;
		}
		case MUIA_TextEditor_HasChanged:
			// The program's own reset (after a save): no effect on the text.
			state_p->tes_changed = tag_p->ti_Data ? 1 : 0;
			if (!tag_p->ti_Data && state_p->tes_widget_p)
			{
				state_p->tes_widget_p->document()->setModified(false);
			}
			break;
		case MUIA_TextEditor_ReadOnly:
			if (state_p->tes_widget_p)
			{
				state_p->tes_widget_p->setReadOnly(tag_p->ti_Data != 0);
			}
			break;
		case MUIA_TextEditor_Slider:
			AttachSlider(state_p, reinterpret_cast<Object *>(tag_p->ti_Data));
			break;
		case MUIA_TextEditor_Encoding:
			if (tag_p->ti_Data == MUIV_TextEditor_Encoding_UTF8 || tag_p->ti_Data == MUIV_TextEditor_Encoding_Latin1)
			{
				state_p->tes_codec.tc_encoding = uint32(tag_p->ti_Data);
				// What the text exports as changed: an empty edit carries the codec.
				if (state_p->tes_change_hook_p)
				{
					struct TextEditorChange change = {};
					change.tec_kind = MUIV_TextEditor_Change_Edit;
					CallChangeHook(state_p, &change);
				}
			}
			break;
		case MUIA_TextEditor_Highlighter:
			FreeLineHighlighter(state_p->tes_highlighter_p, false);
			state_p->tes_highlighter_p = nullptr;
			if (state_p->tes_widget_p)
			{
				state_p->tes_highlighter_p = CreateLineHighlighter(state_p->tes_widget_p,
					reinterpret_cast<const struct TextEditorHighlighter *>(tag_p->ti_Data));
			}
			break;
		case MUIA_TextEditor_ChangeHook:
			state_p->tes_change_hook_p = reinterpret_cast<struct Hook *>(tag_p->ti_Data);
			// The hook starts from the text as it is.
			ReportWholeText(state_p);
			break;
		default:
			break;
		}
	}
}

bool TextEditor_Get(TextEditorState *state_p, opGet *get_p)
{
	IPTR *storage_p = get_p->opg_Storage;
	TextEditorWidget *widget_p = state_p->tes_widget_p;
	switch (get_p->opg_AttrID)
	{
	case MUIA_TextEditor_Contents:
		// The string stays the widget's own until the next read or disposal.
		FreeVec(state_p->tes_contents_s);
		state_p->tes_contents_s = ExportWholeText(state_p, FALSE, nullptr);
		*storage_p = reinterpret_cast<IPTR>(state_p->tes_contents_s);
		return true;
	case MUIA_TextEditor_CursorX:
		*storage_p = state_p->tes_cursor_x;
		return true;
	case MUIA_TextEditor_CursorY:
		*storage_p = state_p->tes_cursor_y;
		return true;
	case MUIA_TextEditor_TopLine:
	case MUIA_TextEditor_BottomLine:
	{
		uint32 top = state_p->tes_top_line;
		uint32 bottom = state_p->tes_bottom_line;
		if (state_p->tes_widget_p)
		{
			state_p->tes_widget_p->GetViewLines(&top, &bottom);
		}
		*storage_p = get_p->opg_AttrID == MUIA_TextEditor_TopLine ? top : bottom;
		return true;
	}
	case MUIA_TextEditor_HasChanged:
		*storage_p = state_p->tes_changed;
		return true;
	case MUIA_TextEditor_AreaMarked:
		*storage_p = widget_p && widget_p->textCursor().hasSelection() ? TRUE : FALSE;
		return true;
	case MUIA_TextEditor_ReadOnly:
		*storage_p = widget_p && widget_p->isReadOnly() ? TRUE : FALSE;
		return true;
	case MUIA_TextEditor_Slider:
		*storage_p = reinterpret_cast<IPTR>(state_p->tes_slider_p ? state_p->tes_slider_object_p : nullptr);
		return true;
	case MUIA_TextEditor_ImportLossy:
		*storage_p = state_p->tes_import_lossy_flag ? TRUE : FALSE;
		return true;
	case MUIA_TextEditor_LineEnds:
		*storage_p = state_p->tes_codec.tc_line_ends;
		return true;
	case MUIA_TextEditor_Encoding:
		*storage_p = state_p->tes_codec.tc_encoding;
		return true;
	case MUIA_TextEditor_ByteOrderMark:
		*storage_p = state_p->tes_codec.tc_bom_flag;
		return true;
	case MUIA_TextEditor_ExportError:
		*storage_p = state_p->tes_export_error;
		return true;
	case MUIA_TextEditor_Highlighter:
		*storage_p = reinterpret_cast<IPTR>(GetLineHighlighterHook(state_p->tes_highlighter_p));
		return true;
	case MUIA_TextEditor_InsertError:
		*storage_p = state_p->tes_insert_error;
		return true;
	case MUIA_TextEditor_ChangeHook:
		*storage_p = reinterpret_cast<IPTR>(state_p->tes_change_hook_p);
		return true;
	default:
		return false;
	}
}

// ---- Life cycle -----------------------------------------------------------------

void TextEditor_Dispose(TextEditorState *state_p)
{
	DetachSlider(state_p);
	// The widget goes with its text: its styles need not come off.
	FreeLineHighlighter(state_p->tes_highlighter_p, true);
	state_p->tes_highlighter_p = nullptr;
	for (const QMetaObject::Connection &link : state_p->tes_links)
	{
		QObject::disconnect(link);
	}
	delete state_p->tes_widget_p.data();
	FreeVec(state_p->tes_contents_s);
	delete state_p;
}

IPTR TextEditor_New(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
	if (!result)
	{
		return 0;
	}
	Object *new_p = reinterpret_cast<Object *>(result);
	TextEditorState *state_p = NewInstanceState(class_p, new_p, &TextEditorData::ted_state_p);
	if (!state_p)
	{
		DB_LOG("No memory for a text editor\n");
		return FailInstance(class_p, new_p);
	}
	state_p->tes_object_p = new_p;
	ResetTextCodec(&state_p->tes_codec);

	TextEditorWidget *widget_p = new TextEditorWidget(state_p);
	state_p->tes_widget_p = widget_p;
	QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
	widget_p->setFont(font);
	widget_p->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 4);
	AreaSetWidget(new_p, widget_p);

	// Qt may move the scroll bar with its signals blocked (when the view
	// follows the cursor); the view's update request still tells.
	state_p->tes_links.append(QObject::connect(widget_p, &QPlainTextEdit::updateRequest, widget_p,
		[state_p](const QRect &, int dy) {
			if (dy != 0)
			{
				AnnounceViewLines(state_p);
			}
		}));
	state_p->tes_links.append(QObject::connect(widget_p->verticalScrollBar(), &QScrollBar::valueChanged, widget_p,
		[state_p]() { AnnounceViewLines(state_p); }));
	state_p->tes_links.append(QObject::connect(widget_p, &QPlainTextEdit::cursorPositionChanged, widget_p,
		[state_p]() { AnnounceCursor(state_p); }));
	// Connected before any highlighter's own: a long word switches the wrap
	// mode before the highlighter styles the edited lines.
	state_p->tes_links.append(QObject::connect(widget_p->document(), &QTextDocument::contentsChange, widget_p,
		[state_p](int position, int removed, int added) {
			if (state_p->tes_quiet_depth == 0 && !IsLineHighlighting(state_p->tes_highlighter_p))
			{
				CheckEditForLongWord(state_p, position, added);
			}
			HandleContentsChange(state_p, position, removed, added);
		}));

	TextEditor_Set(state_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
	return result;
}

IPTR TextEditorDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
	switch (msg_p->MethodID)
	{
	case OM_NEW:
		return TextEditor_New(class_p, object_p, msg_p);
	case OM_DISPOSE:
	{
		TextEditorData *data_p = InstData<TextEditorData>(class_p, object_p);
		if (data_p->ted_state_p)
		{
			TextEditor_Dispose(data_p->ted_state_p);
			data_p->ted_state_p = nullptr;
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
	{
		// The widget first, so that observers notified by the superclass
		// see the new state.
		TextEditor_Set(GetTextEditorState(class_p, object_p), reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_GET:
		if (TextEditor_Get(GetTextEditorState(class_p, object_p), reinterpret_cast<opGet *>(msg_p)))
		{
			return TRUE;
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case MUIM_TextEditor_ExportText:
		return reinterpret_cast<IPTR>(ExportWholeText(GetTextEditorState(class_p, object_p), FALSE, nullptr));
	case MUIM_TextEditor_ExportSnapshot:
	{
		// A copy of the characters only: the export itself runs wherever
		// the snapshot goes.
		TextEditorState *state_p = GetTextEditorState(class_p, object_p);
		return state_p->tes_widget_p ? reinterpret_cast<IPTR>(MakeTextEditorSnapshot(state_p->tes_widget_p->document()->toRawText(), &state_p->tes_codec)) : 0;
	}
	case MUIM_TextEditor_ExportBytes:
	{
		size_t length = 0;
		char *bytes_p = ExportWholeText(GetTextEditorState(class_p, object_p), TRUE, &length);
		IPTR *length_p = reinterpret_cast<IPTR *>(args[0]);
		if (length_p)
		{
			*length_p = bytes_p ? IPTR(length) : 0;
		}
		return reinterpret_cast<IPTR>(bytes_p);
	}
	case MUIM_TextEditor_ExportBlock:
		return ExportMarkedText(GetTextEditorState(class_p, object_p));
	case MUIM_TextEditor_Replace:
		return ReplaceMarked(GetTextEditorState(class_p, object_p), reinterpret_cast<const char *>(args[0]));
	case MUIM_TextEditor_WrapBlock:
		return WrapMarked(GetTextEditorState(class_p, object_p), reinterpret_cast<const char *>(args[0]),
			reinterpret_cast<const char *>(args[1]), args[2], args[3]);
	case MUIM_TextEditor_InsertText:
		return InsertProgramText(GetTextEditorState(class_p, object_p), reinterpret_cast<const char *>(args[0]), args[1]);
	case MUIM_TextEditor_InsertUTF8:
		return InsertUtf8Text(GetTextEditorState(class_p, object_p), reinterpret_cast<const char *>(args[0]), args[1]);
	case MUIM_TextEditor_ClearText:
		ClearDocument(GetTextEditorState(class_p, object_p));
		return TRUE;
	case MUIM_TextEditor_ImportBytes:
	{
		const char *bytes_p = reinterpret_cast<const char *>(args[0]);
		size_t length = size_t(args[1]);
		if (!bytes_p && length)
		{
			return FALSE;
		}
		LoadDocument(GetTextEditorState(class_p, object_p), bytes_p ? bytes_p : "", length);
		return TRUE;
	}
	case MUIM_TextEditor_ImportUnits:
		if (!args[0])
		{
			return FALSE;
		}
		LoadUnits(GetTextEditorState(class_p, object_p), reinterpret_cast<const TextEditorUnits *>(args[0]));
		return TRUE;
	case MUIM_TextEditor_Search:
		return SearchText(GetTextEditorState(class_p, object_p), reinterpret_cast<const char *>(args[0]), args[1]);
	case MUIM_TextEditor_ARexxCmd:
		return RunCommand(GetTextEditorState(class_p, object_p), reinterpret_cast<const char *>(args[0]));
	case MUIM_TextEditor_Rehighlight:
		RehighlightLines(GetTextEditorState(class_p, object_p)->tes_highlighter_p);
		return TRUE;
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

APTR KeepTextEditorUnits(const struct TextEditorChange *change_p)
{
	if (!change_p || change_p->tec_kind != MUIV_TextEditor_Change_Text || !change_p->tec_private_p)
	{
		return nullptr;
	}
	// A second reference to the same characters: they stay as they are
	// while it lives, whatever the widget does meanwhile.
	return new (std::nothrow) QString(*static_cast<const QString *>(change_p->tec_private_p));
}

void ReleaseTextEditorUnits(APTR kept_p)
{
	delete static_cast<QString *>(kept_p);
}

Class *RegisterTextEditorClass()
{
	if (!s_texteditor_class_p)
	{
		s_texteditor_class_p = MuiMakePublicClass("TextEditor.mcc", GetAreaClass(), sizeof(TextEditorData), TextEditorDispatcher);
	}
	return s_texteditor_class_p;
}
