// The toolkit's text escapes, turned into what Qt shows.
#include "text_escapes.h"

namespace {

constexpr QChar S_ESCAPE(0x1B);

struct TextStyle
{
	bool ts_bold;
	bool ts_italic;
	bool ts_underline;
};

bool SameStyle(const TextStyle &a, const TextStyle &b)
{
	return a.ts_bold == b.ts_bold && a.ts_italic == b.ts_italic && a.ts_underline == b.ts_underline;
}

// Builds the rich text run by run: every change of style closes the open
// tags and opens the new ones, so the tags always nest.
struct HtmlBuilder
{
	QString hb_html;
	TextStyle hb_open = {false, false, false};

	void CloseTags()
	{
		if (hb_open.ts_underline)
		{
			hb_html += QLatin1String("</u>");
		}
		if (hb_open.ts_italic)
		{
			hb_html += QLatin1String("</i>");
		}
		if (hb_open.ts_bold)
		{
			hb_html += QLatin1String("</b>");
		}
		hb_open = {false, false, false};
	}

	void OpenTags(const TextStyle &style)
	{
		if (style.ts_bold)
		{
			hb_html += QLatin1String("<b>");
		}
		if (style.ts_italic)
		{
			hb_html += QLatin1String("<i>");
		}
		if (style.ts_underline)
		{
			hb_html += QLatin1String("<u>");
		}
		hb_open = style;
	}

	void Append(QChar c, const TextStyle &style)
	{
		if (!SameStyle(style, hb_open))
		{
			CloseTags();
			OpenTags(style);
		}
		if (c == QLatin1Char('\n'))
		{
			hb_html += QLatin1String("<br/>");
		}
		else
		{
			hb_html += QString(c).toHtmlEscaped();
		}
	}
};

// "5:TBimages:ok" names the image "TBimages:ok"; the number in front is the
// kind of image and does not matter here.
QString ImageNameFromEscape(const QString &escape)
{
	int colon = escape.indexOf(QLatin1Char(':'));
	if (colon > 0)
	{
		bool number_flag = false;
		escape.left(colon).toInt(&number_flag);
		if (number_flag)
		{
			return escape.mid(colon + 1);
		}
	}
	return escape;
}

} // namespace

MuiTextParts MuiParseText(const QString &text, QChar key_marker)
{
	MuiTextParts parts;
	parts.mtp_rich_flag = false;
	parts.mtp_align = Qt::AlignLeft;
	parts.mtp_key_index = -1;

	TextStyle style = {false, false, false};
	HtmlBuilder html;
	bool escapes_flag = true;
	bool key_pending_flag = false;
	const qsizetype length = text.size();

	for (qsizetype i = 0; i < length; ++i)
	{
		QChar c = text.at(i);
		if (c == S_ESCAPE && escapes_flag)
		{
			if (i + 1 >= length)
			{
				break; // a lone escape at the end shows nothing
			}
			QChar code = text.at(++i);
			switch (code.unicode())
			{
			case 'c':
				parts.mtp_align = Qt::AlignHCenter;
				break;
			case 'l':
				parts.mtp_align = Qt::AlignLeft;
				break;
			case 'r':
				parts.mtp_align = Qt::AlignRight;
				break;
			case 'b':
				style.ts_bold = true;
				parts.mtp_rich_flag = true;
				break;
			case 'i':
				style.ts_italic = true;
				parts.mtp_rich_flag = true;
				break;
			case 'u':
				style.ts_underline = true;
				parts.mtp_rich_flag = true;
				break;
			case 'n':
				style = {false, false, false};
				break;
			case '-':
				escapes_flag = false;
				break;
			case 'I':
			{
				// "I[<mode>:<image>]"; without its closing bracket the
				// sequence is not an image and is dropped like any unknown one.
				qsizetype close = (i + 1 < length && text.at(i + 1) == QLatin1Char('[')) ? text.indexOf(QLatin1Char(']'), i + 2) : -1;
				if (close > 0)
				{
					if (parts.mtp_image_s.isEmpty())
					{
						parts.mtp_image_s = ImageNameFromEscape(text.mid(i + 2, close - i - 2));
					}
					i = close;
				}
				break;
			}
			default:
				// Pens and escapes this toolkit does not know: nothing shown.
				break;
			}
			continue;
		}
		if (!key_marker.isNull() && c == key_marker && parts.mtp_key_index < 0 && !key_pending_flag && i + 1 < length)
		{
			key_pending_flag = true;
			continue;
		}
		if (key_pending_flag)
		{
			key_pending_flag = false;
			parts.mtp_key = c;
			parts.mtp_key_index = static_cast<int>(parts.mtp_plain.size());
			TextStyle key_style = style;
			key_style.ts_underline = true;
			html.Append(c, key_style);
			parts.mtp_plain += c;
			continue;
		}
		html.Append(c, style);
		parts.mtp_plain += c;
	}
	html.CloseTags();
	parts.mtp_html = html.hb_html;
	if (parts.mtp_key_index >= 0)
	{
		parts.mtp_rich_flag = true;
	}
	return parts;
}

QString MuiMnemonicText(const MuiTextParts &parts)
{
	QString text;
	const QString &plain = parts.mtp_plain;
	for (qsizetype i = 0; i < plain.size(); ++i)
	{
		if (i == parts.mtp_key_index)
		{
			text += QLatin1Char('&');
		}
		if (plain.at(i) == QLatin1Char('&'))
		{
			text += QLatin1String("&&");
		}
		else
		{
			text += plain.at(i);
		}
	}
	return text;
}
