// "HTMLView.mcc": a read-only view of an HTML document on a QTextBrowser.
//
// What the program sees:
// - MUIA_HTMLView_Contents shows a document at once; HTMLViewPrepare builds
//   one on any thread (parsing a large document is the slow part) and
//   MUIA_HTMLView_Prepared swaps it in on the GUI thread. Either way the
//   view keeps its scroll place.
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
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstring>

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

	Object *hvb_object_p;
	int hvb_pending_top = -1;
	QString hvb_base_folder;

protected:
	void changeEvent(QEvent *event_p) override
	{
		if (event_p->type() == QEvent::PaletteChange || event_p->type() == QEvent::ApplicationPaletteChange)
		{
			UpdateStyleFromApplication();
		}
		QTextBrowser::changeEvent(event_p);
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
			browser_p->ShowDocument(BuildDocument(reinterpret_cast<const char *>(tag_p->ti_Data), browser_p->hvb_base_folder));
			break;
		case MUIA_HTMLView_Prepared:
		{
			HTMLViewDocument *document_p = static_cast<HTMLViewDocument *>(reinterpret_cast<QTextDocument *>(tag_p->ti_Data));
			if (document_p)
			{
				browser_p->ShowDocument(document_p);
			}
			break;
		}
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
		HTMLViewData *data_p = static_cast<HTMLViewData *>(INST_DATA(class_p, new_p));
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
		HTMLViewData *data_p = static_cast<HTMLViewData *>(INST_DATA(class_p, object_p));
		delete[] data_p->hvd_base_folder_s;
		data_p->hvd_base_folder_s = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
		ApplyHTMLViewTags(object_p, static_cast<HTMLViewData *>(INST_DATA(class_p, object_p)), reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		HTMLViewData *data_p = static_cast<HTMLViewData *>(INST_DATA(class_p, object_p));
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
