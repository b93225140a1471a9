// "HTMLView.mcc": a read-only view of an HTML document on a QTextBrowser.
//
// What the program sees:
// - MUIA_HTMLView_Contents shows a document at once; HTMLViewPrepare builds
//   one on any thread (parsing a large document is the slow part) and
//   MUIA_HTMLView_Prepared swaps it in on the GUI thread. Either way the
//   view keeps its scroll place.
// - MUIA_HTMLView_Blocks shows a document given as a list of HTML blocks
//   (HTMLViewPrepareBlocks, on any thread). Only the blocks in and around
//   the visible part are laid out, in a small document; the space of the
//   others is kept by the document's top and bottom margins, at their height
//   as last laid out or as estimated. Scrolling towards that space lays out
//   the blocks there instead, and a new list keeps the view's place by the
//   block at its top. MUIA_HTMLView_ShowBlock brings a block into view.
// - A click on a link sets MUIA_HTMLView_ClickedURL to the link as written
//   (percent-encoded); the view itself never follows a link.
// - Resources: only images in files inside the base folder are loaded.
//   Anything on the network, and any file outside that folder, is left out.
// - The look comes from our style sheet, made from the application's
//   palette so that it follows a light or a dark scheme.
#include "area.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextFrame>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// ---- The document and its resources ---------------------------------------

class HTMLViewDocument : public QTextDocument
{
public:
	explicit HTMLViewDocument(const QString &base_folder) : hvd_base_folder(base_folder)
	{
	}

	// Only images, and only from files inside the base folder: a document
	// must not reach the network or read files the user did not put beside it.
	QVariant loadResource(int type, const QUrl &name) override
	{
		if (type != QTextDocument::ImageResource || hvd_base_folder.isEmpty())
		{
			return QVariant();
		}
		QString path;
		if (name.scheme().isEmpty() && name.host().isEmpty())
		{
			path = name.path();
			if (!path.startsWith(QLatin1Char('/')))
			{
				path = hvd_base_folder + QLatin1Char('/') + path;
			}
		}
		else if (name.isLocalFile())
		{
			path = name.toLocalFile();
		}
		else
		{
			return QVariant();
		}
		const QString real = QFileInfo(path).canonicalFilePath();
		const QString base = QFileInfo(hvd_base_folder).canonicalFilePath();
		if (real.isEmpty() || base.isEmpty() || !real.startsWith(base + QLatin1Char('/')))
		{
			return QVariant();
		}
		QImage image(real);
		return image.isNull() ? QVariant() : QVariant(image);
	}

	QString hvd_base_folder;
};

// The style sheet and font every new document starts with; documents are
// built on any thread, so the GUI thread keeps a copy under a lock.
QMutex s_style_lock;
QString s_style_sheet;
QFont s_document_font;

QString StyleSheetFor(const QPalette &palette)
{
	const QColor text = palette.color(QPalette::Text);
	const QColor base = palette.color(QPalette::Base);
	const bool dark = base.lightness() < 128;
	// Code and quotes stand out a little from the page in either scheme.
	const QColor code_back = dark ? base.lighter(140) : base.darker(106);
	const QColor border = dark ? base.lighter(190) : base.darker(130);
	const QColor quiet = dark ? text.darker(130) : text.lighter(160);
	const QColor link = palette.color(QPalette::Link);
	return QStringLiteral(
		"body { color: %1; background-color: %2; }\n"
		"h1 { font-size: xx-large; font-weight: 600; margin-top: 12px; margin-bottom: 8px; }\n"
		"h2 { font-size: x-large; font-weight: 600; margin-top: 12px; margin-bottom: 6px; }\n"
		"h3 { font-size: large; font-weight: 600; margin-top: 10px; margin-bottom: 4px; }\n"
		"h4, h5, h6 { font-size: medium; font-weight: 600; margin-top: 8px; margin-bottom: 4px; }\n"
		"p { margin-top: 4px; margin-bottom: 8px; }\n"
		"a { color: %6; }\n"
		"code { font-family: monospace; background-color: %3; }\n"
		"pre { font-family: monospace; background-color: %3; margin-top: 4px; margin-bottom: 8px; padding: 6px; }\n"
		"table { border-collapse: collapse; margin-top: 4px; margin-bottom: 8px; }\n"
		"th, td { border: 1px solid %4; padding: 3px 6px; }\n"
		"th { font-weight: 600; background-color: %3; }\n"
		"blockquote { color: %5; margin-left: 16px; margin-right: 8px; }\n"
		"hr { height: 1px; background-color: %4; }\n"
		"del { text-decoration: line-through; }\n"
		"p.notice { color: %5; font-style: italic; }\n")
		.arg(text.name(), base.name(), code_back.name(), border.name(), quiet.name(), link.name());
}

void UpdateStyleFromApplication()
{
	QMutexLocker locker(&s_style_lock);
	s_style_sheet = StyleSheetFor(QApplication::palette());
	s_document_font = QApplication::font();
}

// Task-list boxes come as input elements, which rich text does not draw:
// they become ballot-box characters.
QString WithTaskBoxes(const QString &html)
{
	if (!html.contains(QLatin1String("<input"), Qt::CaseInsensitive))
	{
		return html;
	}
	static const QRegularExpression s_box(QStringLiteral("<input[^>]*type=\"checkbox\"[^>]*>"), QRegularExpression::CaseInsensitiveOption);
	QString result;
	result.reserve(html.size());
	qsizetype from = 0;
	QRegularExpressionMatchIterator it = s_box.globalMatch(html);
	while (it.hasNext())
	{
		QRegularExpressionMatch match = it.next();
		result += QStringView(html).mid(from, match.capturedStart() - from);
		const bool checked = match.captured().contains(QLatin1String("checked"), Qt::CaseInsensitive);
		result += checked ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 ");
		from = match.capturedEnd();
	}
	result += QStringView(html).mid(from);
	return result;
}

HTMLViewDocument *BuildDocument(const char *html_s, const QString &base_folder)
{
	HTMLViewDocument *document_p = new HTMLViewDocument(base_folder);
	{
		QMutexLocker locker(&s_style_lock);
		document_p->setDefaultStyleSheet(s_style_sheet);
		document_p->setDefaultFont(s_document_font);
	}
	document_p->setDocumentMargin(8);
	document_p->setHtml(WithTaskBoxes(QString::fromUtf8(html_s ? html_s : "")));
	return document_p;
}

// Freeing a large laid-out document (every block's layout) takes longer
// than a frame: the old document leaves the GUI thread first. Without a
// thread it takes no events or timers any more; a pool thread pulls it over
// and deletes it there.
void FreeOffThread(QTextDocument *document_p)
{
	document_p->setParent(nullptr);
	document_p->moveToThread(nullptr);
	QThreadPool::globalInstance()->start([document_p]() {
		document_p->moveToThread(QThread::currentThread());
		delete document_p;
	});
}

// ---- Documents given as blocks ------------------------------------------------

// What HTMLViewPrepareBlocks makes on its thread: each block's HTML as the
// view takes it, and what estimates its height before it was laid out.
struct HTMLViewBlockList
{
	QString hvbl_base_folder;
	std::vector<QString> hvbl_html;
	std::vector<size_t> hvbl_hash;
	// Characters outside tags and line ends in the HTML: roughly the lines
	// of text a block wraps into, and the lines it starts.
	std::vector<uint32> hvbl_characters;
	std::vector<uint32> hvbl_breaks;
};

void MeasureBlockHTML(const QString &html, uint32 *characters_p, uint32 *breaks_p)
{
	uint32 characters = 0;
	uint32 breaks = 0;
	bool tag_flag = false;
	for (QChar c : html)
	{
		if (c == QLatin1Char('\n'))
		{
			++breaks;
		}
		else if (tag_flag)
		{
			tag_flag = c != QLatin1Char('>');
		}
		else if (c == QLatin1Char('<'))
		{
			tag_flag = true;
		}
		else
		{
			++characters;
		}
	}
	*characters_p = characters;
	*breaks_p = breaks;
}

// The name of the empty anchor put before a block's first text, so that the
// laid-out document tells where each block begins.
QString BlockMarkName(size_t index)
{
	return QStringLiteral("hvblock-%1").arg(index);
}

// The block's HTML with that anchor before its first text. Only blocks that
// begin with an ordinary block tag get one: raw HTML (comments, style
// sheets, scripts) is left exactly as it is, and so is a block without text
// (a rule); those are measured together with the block before them.
QString MarkedBlockHTML(const QString &html, size_t index)
{
	static const char *const S_MARKABLE[] = {"<p>", "<h", "<ul>", "<ol", "<blockquote>", "<table>", "<pre>"};
	bool markable_flag = false;
	for (const char *start_s : S_MARKABLE)
	{
		if (html.startsWith(QLatin1String(start_s)))
		{
			markable_flag = true;
			break;
		}
	}
	if (!markable_flag || html.startsWith(QLatin1String("<hr")))
	{
		return html;
	}
	bool tag_flag = false;
	for (qsizetype i = 0; i < html.size(); ++i)
	{
		const QChar c = html[i];
		if (tag_flag)
		{
			tag_flag = c != QLatin1Char('>');
			continue;
		}
		if (c == QLatin1Char('<'))
		{
			const QStringView rest = QStringView(html).mid(i);
			if (rest.startsWith(QLatin1String("<!--")) || rest.startsWith(QLatin1String("<style"), Qt::CaseInsensitive) ||
				rest.startsWith(QLatin1String("<script"), Qt::CaseInsensitive) || rest.startsWith(QLatin1String("<img"), Qt::CaseInsensitive))
			{
				return html;
			}
			tag_flag = true;
			continue;
		}
		if (c == QLatin1Char('\n'))
		{
			continue;
		}
		return html.left(i) + QStringLiteral("<a name=\"") + BlockMarkName(index) + QStringLiteral("\"></a>") + html.mid(i);
	}
	return html;
}

// Freeing the lists of a large document takes a while: on a pool thread.
void FreeBlockListOffThread(HTMLViewBlockList *list_p)
{
	if (!list_p)
	{
		return;
	}
	if (list_p->hvbl_html.size() < 1000)
	{
		delete list_p;
		return;
	}
	QThreadPool::globalInstance()->start([list_p]() { delete list_p; });
}

// ---- The widget --------------------------------------------------------------

class HTMLViewBrowser : public QTextBrowser
{
public:
	explicit HTMLViewBrowser(Object *object_p) : hvb_object_p(object_p)
	{
		setOpenLinks(false);
		setOpenExternalLinks(false);
		setReadOnly(true);
		connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
			const QByteArray text = url.toEncoded();
			SetAttrs(hvb_object_p, MUIA_HTMLView_ClickedURL, text.constData(), TAG_DONE);
		});
		ConnectWindowCheck();
		connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
			// A document is laid out bit by bit: the place to keep is
			// reached once the layout got that far.
			if (hvb_pending_top >= 0)
			{
				verticalScrollBar()->setValue(std::min(hvb_pending_top, maximum));
				if (maximum >= hvb_pending_top)
				{
					hvb_pending_top = -1;
				}
			}
		});
	}

	// Resources come from the document (HTMLViewDocument), never from here.
	QVariant loadResource(int, const QUrl &) override
	{
		return QVariant();
	}

	// Shows a document of ours, keeping the scroll place. The old
	// document goes away with the call.
	void ShowDocument(HTMLViewDocument *document_p)
	{
		const int top = verticalScrollBar()->value();
		// The widget deletes only the document it made itself; ours (children
		// of this view) go when the next one comes.
		QPointer<QTextDocument> old_p = document();
		const bool ours_flag = old_p && old_p->parent() == this && old_p.data() != document_p;
		document_p->setParent(this);
		setDocument(document_p);
		if (ours_flag && old_p)
		{
			FreeOffThread(old_p.data());
		}
		hvb_pending_top = top;
		verticalScrollBar()->setValue(std::min(top, verticalScrollBar()->maximum()));
		if (verticalScrollBar()->value() == top)
		{
			hvb_pending_top = -1;
		}
	}

	void SetTop(int top)
	{
		hvb_pending_top = top;
		verticalScrollBar()->setValue(std::min(top, verticalScrollBar()->maximum()));
		if (verticalScrollBar()->value() == top)
		{
			hvb_pending_top = -1;
		}
	}

	// ---- Blocks ----

	// Takes over `list_p`'s blocks (the list itself is freed), keeping the
	// place: the block at the top of the view stays there, unless it is gone.
	void ShowBlocks(HTMLViewBlockList *list_p)
	{
		size_t anchor = 0;
		double offset = 0;
		const bool had_blocks_flag = hvb_block_flag && !hvb_blocks.hvbl_html.empty();
		if (had_blocks_flag)
		{
			TopOfView(&anchor, &offset);
		}
		const size_t old_count = hvb_blocks.hvbl_html.size();
		const size_t new_count = list_p->hvbl_html.size();
		// The blocks before and after the change keep their heights.
		size_t prefix = 0;
		if (had_blocks_flag)
		{
			while (prefix < old_count && prefix < new_count && hvb_blocks.hvbl_hash[prefix] == list_p->hvbl_hash[prefix])
			{
				++prefix;
			}
		}
		size_t suffix = 0;
		if (had_blocks_flag)
		{
			while (suffix < old_count - prefix && suffix < new_count - prefix &&
				hvb_blocks.hvbl_hash[old_count - 1 - suffix] == list_p->hvbl_hash[new_count - 1 - suffix])
			{
				++suffix;
			}
		}
		std::vector<double> heights(new_count, -1.0);
		for (size_t i = 0; i < prefix; ++i)
		{
			heights[i] = hvb_heights[i];
		}
		for (size_t i = 0; i < suffix; ++i)
		{
			heights[new_count - 1 - i] = hvb_heights[old_count - 1 - i];
		}
		if (anchor >= prefix && anchor >= old_count - suffix)
		{
			// After the change: it moved by the blocks added or removed.
			anchor = anchor - (old_count - suffix) + (new_count - suffix);
		}
		// Before the change it stays; a changed block keeps its place.
		std::swap(hvb_blocks, *list_p);
		FreeBlockListOffThread(list_p);
		hvb_heights.swap(heights);
		hvb_block_flag = true;
		RenderAround(std::min(anchor, new_count ? new_count - 1 : 0), offset);
	}

	// Brings block `index` into view, unless its top is in view already.
	void ShowBlock(size_t index)
	{
		if (!hvb_block_flag || index >= hvb_blocks.hvbl_html.size())
		{
			return;
		}
		const double top = BlockTop(index);
		const int view_top = verticalScrollBar()->value();
		const int view_height = viewport()->height();
		if (index >= hvb_first && index < hvb_last && top >= view_top && top < view_top + view_height * 3 / 4)
		{
			return;
		}
		const double offset = -view_height / 4.0;
		if (index >= hvb_first && index < hvb_last && NearWindow(index))
		{
			SetValueQuietly(static_cast<int>(std::lround(top + offset)));
			CheckWindow();
			return;
		}
		RenderAround(index, offset);
	}

	void LeaveBlocks()
	{
		if (!hvb_block_flag)
		{
			return;
		}
		hvb_block_flag = false;
		HTMLViewBlockList *old_p = new (std::nothrow) HTMLViewBlockList();
		if (old_p)
		{
			std::swap(*old_p, hvb_blocks);
			FreeBlockListOffThread(old_p);
		}
		else
		{
			hvb_blocks = HTMLViewBlockList();
		}
		hvb_heights.clear();
		hvb_positions.clear();
		hvb_first = hvb_last = 0;
	}

	Object *hvb_object_p;
	int hvb_pending_top = -1;
	QString hvb_base_folder;

protected:
	void resizeEvent(QResizeEvent *event_p) override
	{
		QTextBrowser::resizeEvent(event_p);
		if (hvb_block_flag && event_p->oldSize().width() != event_p->size().width() && !hvb_relayout_pending_flag)
		{
			// Every height laid out so far was for the old width.
			hvb_relayout_pending_flag = true;
			QTimer::singleShot(0, this, [this]() {
				hvb_relayout_pending_flag = false;
				if (!hvb_block_flag || hvb_blocks.hvbl_html.empty())
				{
					return;
				}
				size_t anchor = 0;
				double offset = 0;
				TopOfView(&anchor, &offset);
				std::fill(hvb_heights.begin(), hvb_heights.end(), -1.0);
				RenderAround(anchor, offset);
			});
		}
	}

	void changeEvent(QEvent *event_p) override
	{
		if (event_p->type() == QEvent::PaletteChange || event_p->type() == QEvent::ApplicationPaletteChange)
		{
			UpdateStyleFromApplication();
		}
		QTextBrowser::changeEvent(event_p);
	}

private:
	// The documents around the text, as setDocumentMargin(8) gives them.
	static constexpr double S_MARGIN = 8.0;
	// Up to this many characters of HTML a document is laid out whole.
	static constexpr qsizetype S_WHOLE_CHARACTERS = 8 * 1024;
	// The most HTML laid out around the visible part.
	static constexpr qsizetype S_MOST_CHARACTERS = 96 * 1024;

	// The font's measures for the estimates, taken once per layout.
	void TakeMeasures()
	{
		QFont font;
		{
			QMutexLocker locker(&s_style_lock);
			font = s_document_font;
		}
		const QFontMetricsF metrics(font);
		hvb_character_width = std::max(1.0, metrics.averageCharWidth());
		hvb_line_height = std::max(1.0, metrics.lineSpacing());
		hvb_text_width = std::max(100.0, viewport()->width() - 2 * S_MARGIN);
	}

	double Estimate(size_t index) const
	{
		const double lines = hvb_blocks.hvbl_breaks[index] + std::floor(hvb_blocks.hvbl_characters[index] * hvb_character_width / hvb_text_width);
		return std::max(1.0, lines) * hvb_line_height * hvb_scale;
	}

	double HeightOf(size_t index) const
	{
		return hvb_heights[index] >= 0 ? hvb_heights[index] : Estimate(index);
	}

	void ComputePositions()
	{
		const size_t count = hvb_blocks.hvbl_html.size();
		hvb_positions.assign(count + 1, 0.0);
		for (size_t i = 0; i < count; ++i)
		{
			hvb_positions[i + 1] = hvb_positions[i] + HeightOf(i);
		}
	}

	double BlockTop(size_t index) const
	{
		return S_MARGIN + hvb_positions[std::min(index, hvb_positions.size() - 1)];
	}

	// The block at document height y.
	size_t BlockAt(double y) const
	{
		if (hvb_positions.size() < 2)
		{
			return 0;
		}
		auto it = std::upper_bound(hvb_positions.begin(), hvb_positions.end(), y - S_MARGIN);
		size_t index = it == hvb_positions.begin() ? 0 : static_cast<size_t>(it - hvb_positions.begin()) - 1;
		return std::min(index, hvb_positions.size() - 2);
	}

	void TopOfView(size_t *anchor_p, double *offset_p) const
	{
		const double top = verticalScrollBar()->value();
		*anchor_p = BlockAt(top);
		*offset_p = top - BlockTop(*anchor_p);
	}

	bool NearWindow(size_t index) const
	{
		return index >= hvb_first && index < hvb_last;
	}

	void SetValueQuietly(int value)
	{
		hvb_quiet_flag = true;
		verticalScrollBar()->setValue(std::max(0, value));
		hvb_quiet_flag = false;
	}

	// Lays out the blocks around `anchor` and puts `offset` pixels below its
	// top at the top of the view.
	void RenderAround(size_t anchor, double offset)
	{
		const size_t count = hvb_blocks.hvbl_html.size();
		TakeMeasures();
		hvb_scale = hvb_next_scale;
		ComputePositions();
		size_t first = 0;
		size_t last = count;
		qsizetype total = 0;
		for (const QString &html : hvb_blocks.hvbl_html)
		{
			total += html.size();
			if (total > S_WHOLE_CHARACTERS)
			{
				break;
			}
		}
		if (total > S_WHOLE_CHARACTERS)
		{
			const double height = std::max(100, viewport()->height());
			first = anchor;
			last = anchor + 1;
			qsizetype characters = hvb_blocks.hvbl_html[anchor].size();
			double above = 0;
			// Half a view above the place and one and a half below it: what
			// a short scroll reaches is there already.
			while (first > 0 && (above < height / 2 || above < -offset + height / 4) && characters < S_MOST_CHARACTERS / 3)
			{
				--first;
				above += HeightOf(first);
				characters += hvb_blocks.hvbl_html[first].size();
			}
			double below = HeightOf(anchor) - offset;
			while (last < count && below < 1.5 * height && characters < S_MOST_CHARACTERS)
			{
				below += HeightOf(last);
				characters += hvb_blocks.hvbl_html[last].size();
				++last;
			}
		}
		QString html;
		for (size_t i = first; i < last; ++i)
		{
			html += MarkedBlockHTML(hvb_blocks.hvbl_html[i], i);
		}
		HTMLViewDocument *document_p = new HTMLViewDocument(hvb_blocks.hvbl_base_folder);
		{
			QMutexLocker locker(&s_style_lock);
			document_p->setDefaultStyleSheet(s_style_sheet);
			document_p->setDefaultFont(s_document_font);
		}
		document_p->setDocumentMargin(S_MARGIN);
		document_p->setHtml(html);
		QTextFrameFormat frame = document_p->rootFrame()->frameFormat();
		frame.setTopMargin(S_MARGIN + hvb_positions[first]);
		frame.setBottomMargin(S_MARGIN + hvb_positions[count] - hvb_positions[last]);
		document_p->rootFrame()->setFrameFormat(frame);
		hvb_first = first;
		hvb_last = last;
		hvb_quiet_flag = true;
		ShowDocument(document_p);
		hvb_pending_top = -1;
		MeasureWindow(document_p);
		SetValueQuietly(static_cast<int>(std::lround(BlockTop(anchor) + offset)));
		hvb_quiet_flag = false;
		// Blocks taller than estimated may leave the view uncovered; laid
		// out once more with their real heights they cover it.
		const double view_top = verticalScrollBar()->value();
		const bool short_flag = (first > 0 && view_top < BlockTop(first)) ||
			(last < count && view_top + viewport()->height() > BlockTop(last));
		if (short_flag && hvb_render_depth < 2)
		{
			++hvb_render_depth;
			RenderAround(anchor, offset);
			--hvb_render_depth;
		}
	}

	// Takes the heights of the blocks just laid out from the places of
	// their anchors.
	void MeasureWindow(QTextDocument *document_p)
	{
		QAbstractTextDocumentLayout *layout_p = document_p->documentLayout();
		// The whole (small) document laid out now, not bit by bit later.
		layout_p->blockBoundingRect(document_p->lastBlock());
		const size_t span = hvb_last - hvb_first;
		if (span == 0)
		{
			ComputePositions();
			return;
		}
		std::vector<double> tops(span, -1.0);
		const QString prefix = QStringLiteral("hvblock-");
		for (QTextBlock block = document_p->begin(); block.isValid(); block = block.next())
		{
			for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
			{
				const QStringList names = it.fragment().charFormat().anchorNames();
				for (const QString &name : names)
				{
					if (!name.startsWith(prefix))
					{
						continue;
					}
					bool ok_flag = false;
					const qulonglong index = QStringView(name).mid(prefix.size()).toULongLong(&ok_flag);
					if (ok_flag && index >= hvb_first && index < hvb_last)
					{
						tops[index - hvb_first] = layout_p->blockBoundingRect(block).top();
					}
				}
			}
		}
		const QTextFrameFormat frame = document_p->rootFrame()->frameFormat();
		const double start = frame.topMargin();
		const double end = layout_p->documentSize().height() - frame.bottomMargin();
		tops[0] = start;
		double estimated = 0;
		double measured = 0;
		size_t i = 0;
		while (i < span)
		{
			size_t next = i + 1;
			while (next < span && tops[next] < tops[i])
			{
				// No anchor (or out of order): measured with the block before.
				hvb_heights[hvb_first + next] = 0;
				++next;
			}
			const double bottom = next < span ? tops[next] : end;
			const double height = std::max(0.0, bottom - tops[i]);
			for (size_t j = i; j < next; ++j)
			{
				estimated += hvb_heights[hvb_first + j] < 0 ? Estimate(hvb_first + j) / hvb_scale : 0;
			}
			if (hvb_heights[hvb_first + i] < 0)
			{
				measured += height;
			}
			hvb_heights[hvb_first + i] = height;
			i = next;
		}
		// Estimates learn from what was laid out, from the next layout on:
		// the blocks above this document must keep the height its top
		// margin gave them.
		if (estimated > 0 && measured > 0)
		{
			hvb_next_scale = std::clamp(0.5 * hvb_scale + 0.5 * (measured / estimated), 0.25, 4.0);
		}
		ComputePositions();
	}

	// After a scroll: lays out the blocks now in view if they are not.
	void CheckWindow()
	{
		if (!hvb_block_flag || hvb_quiet_flag || hvb_blocks.hvbl_html.empty())
		{
			return;
		}
		const double top = verticalScrollBar()->value();
		const double bottom = top + viewport()->height();
		const bool above_flag = hvb_first > 0 && top < BlockTop(hvb_first);
		const bool below_flag = hvb_last < hvb_blocks.hvbl_html.size() && bottom > BlockTop(hvb_last);
		if (above_flag || below_flag)
		{
			size_t anchor = BlockAt(top);
			RenderAround(anchor, top - BlockTop(anchor));
		}
	}

	bool hvb_block_flag = false;
	bool hvb_quiet_flag = false;
	bool hvb_relayout_pending_flag = false;
	int hvb_render_depth = 0;
	HTMLViewBlockList hvb_blocks;
	std::vector<double> hvb_heights;   // as laid out, or -1: not yet
	std::vector<double> hvb_positions; // top of each block below the margin, and the end
	size_t hvb_first = 0;              // the blocks laid out: [first, last)
	size_t hvb_last = 0;
	double hvb_scale = 1.0; // laid-out heights against the estimates
	double hvb_next_scale = 1.0;
	double hvb_character_width = 8.0;
	double hvb_line_height = 16.0;
	double hvb_text_width = 400.0;

public:
	void ConnectWindowCheck()
	{
		connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { CheckWindow(); });
	}
};

struct HTMLViewData
{
	char *hvd_base_folder_s; // as given, copied
};

Class *s_htmlview_class_p = nullptr;

HTMLViewBrowser *BrowserOf(Object *object_p)
{
	return dynamic_cast<HTMLViewBrowser *>(AreaGetWidget(object_p));
}

void ApplyHTMLViewTags(Object *object_p, HTMLViewData *data_p, struct TagItem *tags)
{
	HTMLViewBrowser *browser_p = BrowserOf(object_p);
	if (!browser_p)
	{
		return;
	}
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_HTMLView_BaseFolder:
		{
			const char *folder_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			delete[] data_p->hvd_base_folder_s;
			data_p->hvd_base_folder_s = nullptr;
			if (folder_s)
			{
				size_t length = std::strlen(folder_s);
				data_p->hvd_base_folder_s = new char[length + 1];
				std::memcpy(data_p->hvd_base_folder_s, folder_s, length + 1);
			}
			browser_p->hvb_base_folder = folder_s ? QString::fromUtf8(folder_s) : QString();
			break;
		}
		case MUIA_HTMLView_Contents:
			browser_p->LeaveBlocks();
			browser_p->ShowDocument(BuildDocument(reinterpret_cast<const char *>(tag_p->ti_Data), browser_p->hvb_base_folder));
			break;
		case MUIA_HTMLView_Prepared:
		{
			HTMLViewDocument *document_p = static_cast<HTMLViewDocument *>(reinterpret_cast<QTextDocument *>(tag_p->ti_Data));
			if (document_p)
			{
				browser_p->LeaveBlocks();
				browser_p->ShowDocument(document_p);
			}
			break;
		}
		case MUIA_HTMLView_Blocks:
		{
			HTMLViewBlockList *list_p = static_cast<HTMLViewBlockList *>(reinterpret_cast<APTR>(tag_p->ti_Data));
			if (list_p)
			{
				browser_p->ShowBlocks(list_p);
			}
			break;
		}
		case MUIA_HTMLView_ShowBlock:
			browser_p->ShowBlock(static_cast<size_t>(tag_p->ti_Data));
			break;
		case MUIA_HTMLView_ScrollTop:
			browser_p->SetTop(static_cast<int>(std::min<IPTR>(tag_p->ti_Data, INT_MAX)));
			break;
		case MUIA_HTMLView_ScrollFraction:
		{
			QScrollBar *bar_p = browser_p->verticalScrollBar();
			IPTR fraction = std::min<IPTR>(tag_p->ti_Data, 10000);
			browser_p->SetTop(static_cast<int>(static_cast<int64>(bar_p->maximum()) * static_cast<int64>(fraction) / 10000));
			break;
		}
		case MUIA_HTMLView_Anchor:
		{
			const char *anchor_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			if (anchor_s)
			{
				browser_p->hvb_pending_top = -1;
				browser_p->scrollToAnchor(QString::fromUtf8(anchor_s));
			}
			break;
		}
		default:
			break;
		}
	}
}

IPTR HTMLViewDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (!result)
		{
			return 0;
		}
		Object *new_p = reinterpret_cast<Object *>(result);
		HTMLViewData *data_p = InstData<HTMLViewData>(class_p, new_p);
		data_p->hvd_base_folder_s = nullptr;
		UpdateStyleFromApplication();
		HTMLViewBrowser *browser_p = new HTMLViewBrowser(new_p);
		AreaSetWidget(new_p, browser_p);
		browser_p->ShowDocument(BuildDocument("", QString()));
		ApplyHTMLViewTags(new_p, data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return result;
	}
	case OM_DISPOSE:
	{
		HTMLViewData *data_p = InstData<HTMLViewData>(class_p, object_p);
		delete[] data_p->hvd_base_folder_s;
		data_p->hvd_base_folder_s = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
		ApplyHTMLViewTags(object_p, InstData<HTMLViewData>(class_p, object_p), reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		HTMLViewData *data_p = InstData<HTMLViewData>(class_p, object_p);
		HTMLViewBrowser *browser_p = BrowserOf(object_p);
		switch (get_p->opg_AttrID)
		{
		case MUIA_HTMLView_BaseFolder:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(data_p->hvd_base_folder_s);
			return TRUE;
		case MUIA_HTMLView_ScrollTop:
			*get_p->opg_Storage = browser_p ? static_cast<IPTR>(std::max(0, browser_p->verticalScrollBar()->value())) : 0;
			return TRUE;
		case MUIA_HTMLView_ScrollFraction:
		{
			IPTR fraction = 0;
			if (browser_p && browser_p->verticalScrollBar()->maximum() > 0)
			{
				QScrollBar *bar_p = browser_p->verticalScrollBar();
				fraction = static_cast<IPTR>(static_cast<int64>(std::max(0, bar_p->value())) * 10000 / bar_p->maximum());
			}
			*get_p->opg_Storage = fraction;
			return TRUE;
		}
		default:
			return IDoSuperMethodA(class_p, object_p, msg_p);
		}
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

extern "C" APTR HTMLViewPrepare(const char *html_s, const char *base_folder_s)
{
	HTMLViewDocument *document_p = BuildDocument(html_s, base_folder_s ? QString::fromUtf8(base_folder_s) : QString());
	// The view lives on the GUI thread; the document goes there now, while
	// this thread still owns it.
	if (QCoreApplication::instance())
	{
		document_p->moveToThread(QCoreApplication::instance()->thread());
	}
	return static_cast<QTextDocument *>(document_p);
}

extern "C" APTR HTMLViewPrepareBlocks(const char *html_s, const size_t *ends_p, size_t count, const char *base_folder_s)
{
	HTMLViewBlockList *list_p = new (std::nothrow) HTMLViewBlockList();
	if (!list_p)
	{
		return nullptr;
	}
	try
	{
		list_p->hvbl_base_folder = base_folder_s ? QString::fromUtf8(base_folder_s) : QString();
		list_p->hvbl_html.reserve(count);
		list_p->hvbl_hash.reserve(count);
		list_p->hvbl_characters.reserve(count);
		list_p->hvbl_breaks.reserve(count);
		size_t start = 0;
		for (size_t i = 0; i < count; ++i)
		{
			const size_t end = std::max(start, ends_p[i]);
			QString html = WithTaskBoxes(QString::fromUtf8(html_s + start, static_cast<qsizetype>(end - start)));
			uint32 characters = 0;
			uint32 breaks = 0;
			MeasureBlockHTML(html, &characters, &breaks);
			list_p->hvbl_hash.push_back(qHash(html));
			list_p->hvbl_characters.push_back(characters);
			list_p->hvbl_breaks.push_back(breaks);
			list_p->hvbl_html.push_back(std::move(html));
			start = end;
		}
	}
	catch (const std::bad_alloc &)
	{
		delete list_p;
		return nullptr;
	}
	return list_p;
}

extern "C" void HTMLViewFreeBlocks(APTR blocks_p)
{
	delete static_cast<HTMLViewBlockList *>(blocks_p);
}

extern "C" void HTMLViewFreePrepared(APTR prepared_p)
{
	QTextDocument *document_p = static_cast<QTextDocument *>(prepared_p);
	if (!document_p)
	{
		return;
	}
	if (document_p->thread() == QThread::currentThread())
	{
		delete document_p;
	}
	else
	{
		document_p->deleteLater();
	}
}

void RegisterHTMLViewClass()
{
	if (!s_htmlview_class_p)
	{
		s_htmlview_class_p = MuiMakePublicClass("HTMLView.mcc", GetAreaClass(), sizeof(HTMLViewData), HTMLViewDispatcher);
	}
}
