// The toolkit's text escapes, shared by labels and buttons. A text may carry
// ESC (byte 27) sequences: "c", "l" and "r" align, "b", "i" and "u" switch on
// bold, italic and underline, "n" switches them off, "-" turns off escapes for
// the rest of the text, a digit picks a pen (ignored here), and
// "I[<mode>:<image>]" shows an image beside the text. Internal to the
// platform layer.
#ifndef PLATFORM_MUI_TEXT_ESCAPES_H
#define PLATFORM_MUI_TEXT_ESCAPES_H

#include <QChar>
#include <QString>
#include <Qt>

struct MuiTextParts
{
	QString mtp_plain;       // the visible text, every escape removed
	QString mtp_html;        // the same as rich text (styles, key letter, line breaks)
	bool mtp_rich_flag;      // true when the text needs rich text to show its styles
	Qt::Alignment mtp_align; // from the alignment escapes; left when none
	QString mtp_image_s;     // the image named by the first inline-image escape, or empty
	QChar mtp_key;           // the key letter (only when a marker is given), or null
	int mtp_key_index;       // where the key letter stands in mtp_plain, or -1
};

// Splits a text into what is shown and how. A non-null `key_marker` (usually
// '_') marks the character after its first appearance as the key letter: the
// marker is dropped from the plain text and the letter is underlined in the
// rich text.
MuiTextParts MuiParseText(const QString &text, QChar key_marker);

// The plain text as a Qt mnemonic text: the key letter gets an "&" in front
// ("_Ok" gives "&Ok") and other ampersands are doubled so that they show.
QString MuiMnemonicText(const MuiTextParts &parts);

#endif
