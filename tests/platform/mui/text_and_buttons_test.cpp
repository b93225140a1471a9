// Labels, buttons and the toolkit's text escapes: what is shown, the key
// letters, the inline images, and the pressed state of a button.
#include "gadget_fixture.h"

#include "images.h"
#include "text_escapes.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

using TextTest = GadgetTest;

// ---- Text escapes ------------------------------------------------------------

struct EscapeCase
{
	// The name of the generated test.
	const char *ec_name_s;
	// The raw input to MuiParseText, escapes included.
	const char *ec_text_s;
	// When true the parser is given '_' as the key-letter marker, otherwise an empty QChar, so
	// underscores stay plain text.
	bool ec_key_flag;
	const char *ec_plain_s;
	Qt::Alignment ec_align;
	// The expected image name, empty when the text has none.
	const char *ec_image_s;
	// The expected key letter; 0 means the parser must return an empty QChar.
	char ec_key;
	// Whether the result must be marked as rich text; in these cases that comes from bold styling
	// or from a key letter.
	bool ec_rich_flag;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase>
{
};

// The cases also fix the edge rules: an unclosed image escape loses only the escape byte and the
// 'I' and keeps the rest as text, a trailing underscore has nothing to mark and stays, a lone
// escape at the end is dropped, and after the escape-off sequence later escapes are kept
// literally.
TEST_P(EscapeTest, SplitsTheTextIntoWhatIsShownAndHow)
{
	const EscapeCase &c = GetParam();
	MuiTextParts parts = MuiParseText(QString::fromUtf8(c.ec_text_s), c.ec_key_flag ? QLatin1Char('_') : QChar());
	EXPECT_EQ(parts.mtp_plain.toStdString(), c.ec_plain_s);
	EXPECT_EQ(parts.mtp_align, c.ec_align);
	EXPECT_EQ(parts.mtp_image_s.toStdString(), c.ec_image_s);
	EXPECT_EQ(parts.mtp_key, c.ec_key ? QChar(QLatin1Char(c.ec_key)) : QChar());
	EXPECT_EQ(parts.mtp_rich_flag, c.ec_rich_flag);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, EscapeTest,
	::testing::Values(
		EscapeCase{"Plain", "Row:", false, "Row:", Qt::AlignLeft, "", 0, false},
		EscapeCase{"InlineImage", "\33I[5:TBimages:ok] Ok", false, " Ok", Qt::AlignLeft, "TBimages:ok", 0, false},
		EscapeCase{"ImageAndKeyLetter", "\33I[5:TBimages:save] _Save Settings", true, " Save Settings", Qt::AlignLeft, "TBimages:save", 'S', true},
		EscapeCase{"ImageWithoutMode", "\33I[tbimages:open]x", false, "x", Qt::AlignLeft, "tbimages:open", 0, false},
		EscapeCase{"UnclosedImageIsDropped", "\33I[5:TBimages:ok Ok", false, "[5:TBimages:ok Ok", Qt::AlignLeft, "", 0, false},
		EscapeCase{"RightAligned", "\33rNumber of rows:", false, "Number of rows:", Qt::AlignRight, "", 0, false},
		EscapeCase{"CentredBold", "\33c\33bTitle\33n end", false, "Title end", Qt::AlignHCenter, "", 0, true},
		EscapeCase{"EscapesOff", "\33-\33c", false, "\33c", Qt::AlignLeft, "", 0, false},
		EscapeCase{"UnderscoreKept", "snake_case", false, "snake_case", Qt::AlignLeft, "", 0, false},
		EscapeCase{"KeyLetter", "_Ok", true, "Ok", Qt::AlignLeft, "", 'O', true},
		EscapeCase{"TrailingUnderscore", "Ok_", true, "Ok_", Qt::AlignLeft, "", 0, false},
		EscapeCase{"LoneEscape", "a\33", false, "a", Qt::AlignLeft, "", 0, false}),
	[](const ::testing::TestParamInfo<EscapeCase> &info) { return std::string(info.param.ec_name_s); });
// clang-format on

TEST(MnemonicTextTest, MarksTheKeyLetterAndDoublesAmpersands)
{
	// MuiMnemonicText turns the parsed key letter into Qt's '&' marker and doubles every literal
	// '&' so Qt shows it instead of treating it as a shortcut; "Save & _quit" becomes "Save &&
	// &quit".
	EXPECT_EQ(MuiMnemonicText(MuiParseText(QStringLiteral("_Ok"), QLatin1Char('_'))), QStringLiteral("&Ok"));
	EXPECT_EQ(MuiMnemonicText(MuiParseText(QStringLiteral("Save & _quit"), QLatin1Char('_'))), QStringLiteral("Save && &quit"));
	// With no key marker there is no shortcut, yet "R&D" still needs its ampersand doubled.
	EXPECT_EQ(MuiMnemonicText(MuiParseText(QStringLiteral("R&D"), QChar())), QStringLiteral("R&&D"));
}

// ---- Labels and the object factory -----------------------------------------------

TEST_F(TextTest, ALabelStandsRightAlignedAndFollowsItsContents)
{
	// MUIO_Label takes the text and a flags value of 0; the widget must be a QLabel with right
	// alignment.
	Object *label_p = Keep(MUI_MakeObject(MUIO_Label, "Number of rows:", 0));
	QLabel *widget_p = qobject_cast<QLabel *>(Show(label_p));
	ASSERT_NE(widget_p, nullptr);
	EXPECT_EQ(widget_p->text(), QStringLiteral("Number of rows:"));
	EXPECT_TRUE(widget_p->alignment() & Qt::AlignRight);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(Get(label_p, MUIA_Text_Contents))), "Number of rows:");

	// A later MUIA_Text_Contents set updates the QLabel already on screen.
	SetAttrs(label_p, MUIA_Text_Contents, "Column:", TAG_DONE);
	EXPECT_EQ(widget_p->text(), QStringLiteral("Column:"));
}

TEST_F(TextTest, ATextObjectUsesItsPreParseAndStyles)
{
	// The PreParse text is applied before the contents: its escape centres the label, and the bold
	// escape in the contents switches the label to rich text with a <b> element.
	Object *text_p = Keep(MUI_NewObject("Text.mui", MUIA_Text_PreParse, "\33c", MUIA_Text_Contents, "\33bBold", TAG_DONE));
	QLabel *widget_p = qobject_cast<QLabel *>(Show(text_p));
	ASSERT_NE(widget_p, nullptr);
	EXPECT_TRUE(widget_p->alignment() & Qt::AlignHCenter);
	EXPECT_EQ(widget_p->textFormat(), Qt::RichText);
	EXPECT_TRUE(widget_p->text().contains(QStringLiteral("<b>Bold</b>")));

	// Markup in a plain text is shown as it stands.
	SetAttrs(text_p, MUIA_Text_PreParse, static_cast<const char *>(nullptr), MUIA_Text_Contents, "<b>1 < 2</b>", TAG_DONE);
	EXPECT_EQ(widget_p->textFormat(), Qt::PlainText);
	EXPECT_EQ(widget_p->text(), QStringLiteral("<b>1 < 2</b>"));
}

TEST_F(TextTest, TheFactoryMakesLabelsButtonsAndCheckMarksOnly)
{
	Object *label_p = Keep(MUI_MakeObject(MUIO_Label, "Text:", 0));
	Object *button_p = Keep(MUI_MakeObject(MUIO_Button, "_Ok"));
	// A checkmark is made without a label and starts unselected.
	Object *mark_p = Keep(MUI_MakeObject(MUIO_Checkmark, nullptr));
	EXPECT_NE(qobject_cast<QLabel *>(Show(label_p)), nullptr);
	EXPECT_NE(qobject_cast<QPushButton *>(Show(button_p)), nullptr);
	EXPECT_EQ(Get(mark_p, MUIA_Selected), static_cast<IPTR>(FALSE));
	// Any kind other than label, button or checkmark yields nullptr instead of an object.
	EXPECT_EQ(MUI_MakeObject(99, "x"), nullptr);
}

// ---- Buttons -------------------------------------------------------------------

TEST_F(TextTest, AClickSetsPressedTrueThenFalseAndTheReleaseActionFiresOncePerClick)
{
	Object *button_object_p = Keep(MUI_MakeObject(MUIO_Button, "Go"));
	QPushButton *button_p = qobject_cast<QPushButton *>(Show(button_object_p));
	ASSERT_NE(button_p, nullptr);
	Observe(button_object_p, MUIA_Pressed);

	// One mouse click is heard as two changes of MUIA_Pressed, TRUE on press and FALSE on release,
	// and the attribute ends FALSE.
	QTest::mouseClick(button_p, Qt::LeftButton);
	ASSERT_EQ(heard_.size(), 2u);
	EXPECT_EQ(heard_[0].h_value, static_cast<IPTR>(TRUE));
	EXPECT_EQ(heard_[1].h_value, static_cast<IPTR>(FALSE));
	EXPECT_EQ(Get(button_object_p, MUIA_Pressed), static_cast<IPTR>(FALSE));

	// The usual way to act on a button: a notification on Pressed FALSE.
	Object *ok_p = Keep(MUI_MakeObject(MUIO_Button, "Ok"));
	QPushButton *ok_button_p = qobject_cast<QPushButton *>(Show(ok_p));
	ASSERT_NE(ok_button_p, nullptr);
	heard_.clear();
	// With only the value FALSE observed, each click, and the space bar, adds exactly one entry,
	// the release.
	ObserveValue(ok_p, MUIA_Pressed, FALSE);
	QTest::mouseClick(ok_button_p, Qt::LeftButton);
	EXPECT_EQ(heard_.size(), 1u);
	QTest::mouseClick(ok_button_p, Qt::LeftButton);
	EXPECT_EQ(heard_.size(), 2u);
	QTest::keyClick(ok_button_p, Qt::Key_Space);
	EXPECT_EQ(heard_.size(), 3u) << "the space bar clicks too";
}

TEST_F(TextTest, APressLetGoOutsideTheButtonIsNoRelease)
{
	Object *button_object_p = Keep(MUI_MakeObject(MUIO_Button, "Go"));
	QPushButton *button_p = qobject_cast<QPushButton *>(Show(button_object_p));
	ASSERT_NE(button_p, nullptr);
	ObserveValue(button_object_p, MUIA_Pressed, FALSE);
	// Both observers feed heard_, so a later real click gives three entries: TRUE and FALSE from
	// the all-values observer and FALSE from the FALSE-only one.
	Observe(button_object_p, MUIA_Pressed);

	QTest::mousePress(button_p, Qt::LeftButton);
	EXPECT_EQ(Get(button_object_p, MUIA_Pressed), static_cast<IPTR>(TRUE));
	// Fifty pixels past the bottom-right corner is outside the button.
	QPoint outside(button_p->width() + 50, button_p->height() + 50);
	QTest::mouseMove(button_p, outside);
	// Releasing out there is no click: Pressed must still drop back to FALSE, yet that reset may
	// not reach either observer as a FALSE entry.
	QTest::mouseRelease(button_p, Qt::LeftButton, Qt::NoModifier, outside);
	for (const Heard &h : heard_)
	{
		EXPECT_NE(h.h_value, static_cast<IPTR>(FALSE)) << "no release action for a press that was not a click";
	}
	EXPECT_EQ(Get(button_object_p, MUIA_Pressed), static_cast<IPTR>(FALSE));

	// The next real click works as usual.
	heard_.clear();
	QTest::mouseClick(button_p, Qt::LeftButton);
	ASSERT_EQ(heard_.size(), 3u);
}

TEST_F(TextTest, TheInlineImageEscapeIsStrippedFromTheButtonText)
{
	Object *ok_p = Keep(MUI_MakeObject(MUIO_Button, "\33I[5:TBimages:ok] Ok"));
	Object *load_p = Keep(MUI_MakeObject(MUIO_Button, "\33I[5:TBimages:open] Load Settings"));
	QPushButton *ok_button_p = qobject_cast<QPushButton *>(Show(ok_p));
	QPushButton *load_button_p = qobject_cast<QPushButton *>(Show(load_p));
	ASSERT_NE(ok_button_p, nullptr);
	ASSERT_NE(load_button_p, nullptr);
	EXPECT_EQ(ok_button_p->text(), QStringLiteral("Ok"));
	EXPECT_EQ(load_button_p->text(), QStringLiteral("Load Settings"));
	// 0x1B is the escape character, and none may be left in the shown text.
	EXPECT_FALSE(ok_button_p->text().contains(QChar(0x1B)));
	// The picture is whatever the desktop's icon theme has for the name.
	EXPECT_EQ(ok_button_p->icon().isNull(), MuiToolbarImageIcon(QStringLiteral("TBimages:ok")).isNull());
	EXPECT_EQ(load_button_p->icon().isNull(), MuiToolbarImageIcon(QStringLiteral("TBimages:open")).isNull());
	// A button without an image shows no icon.
	Object *plain_p = Keep(MUI_MakeObject(MUIO_Button, "Plain"));
	QPushButton *plain_button_p = qobject_cast<QPushButton *>(Show(plain_p));
	ASSERT_NE(plain_button_p, nullptr);
	EXPECT_TRUE(plain_button_p->icon().isNull());
}

TEST_F(TextTest, AnUnderscoreGivesTheButtonItsAltKey)
{
	Object *button_object_p = Keep(MUI_MakeObject(MUIO_Button, "_Ok"));
	QPushButton *button_p = qobject_cast<QPushButton *>(Show(button_object_p));
	ASSERT_NE(button_p, nullptr);
	// The parsed "_Ok" becomes Qt's "&Ok", which gives the button the Alt+O shortcut.
	EXPECT_EQ(button_p->text(), QStringLiteral("&Ok"));
	EXPECT_EQ(button_p->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
	ObserveValue(button_object_p, MUIA_Pressed, FALSE);

	// Shortcuts reach only the active window, so the host is activated and waited for before the
	// key is sent.
	host_p_->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(host_p_));
	QTest::keyClick(host_p_, Qt::Key_O, Qt::AltModifier);
	// The key shows the button pressed for a moment before the click.
	EXPECT_TRUE(QTest::qWaitFor([this]() { return !heard_.empty(); }, 5000));
	EXPECT_EQ(heard_.size(), 1u);
}

TEST_F(TextTest, DisabledButtonsDoNotReact)
{
	Object *button_object_p = Keep(MUI_MakeObject(MUIO_Button, "Go"));
	QPushButton *button_p = qobject_cast<QPushButton *>(Show(button_object_p));
	ASSERT_NE(button_p, nullptr);
	// While disabled a click makes no Pressed change at all; once enabled again, one click gives
	// the usual two entries.
	SetAttrs(button_object_p, MUIA_Disabled, TRUE, TAG_DONE);
	Observe(button_object_p, MUIA_Pressed);
	QTest::mouseClick(button_p, Qt::LeftButton);
	EXPECT_TRUE(heard_.empty());
	SetAttrs(button_object_p, MUIA_Disabled, FALSE, TAG_DONE);
	QTest::mouseClick(button_p, Qt::LeftButton);
	EXPECT_EQ(heard_.size(), 2u);
}

// ---- Toolbar image names ---------------------------------------------------------

TEST_F(TextTest, ToolbarImageNamesResolveThroughTheIconTheme)
{
	// Names without the toolbar prefix, or with another prefix, give a null icon on any desktop;
	// the checks that need a real theme come after the skip.
	EXPECT_TRUE(MuiToolbarImageIcon(QStringLiteral("TBimages:nosuchpicture")).isNull());
	EXPECT_TRUE(MuiToolbarImageIcon(QStringLiteral("open")).isNull()) << "only toolbar image names";
	EXPECT_TRUE(MuiToolbarImageIcon(QStringLiteral("images:open")).isNull());
	QIcon open = MuiToolbarImageIcon(QStringLiteral("tbimages:open"));
	// The test skips when the theme has neither document-open nor folder-open, since the lookups
	// below need one of them.
	if (!QIcon::hasThemeIcon(QStringLiteral("document-open")) && !QIcon::hasThemeIcon(QStringLiteral("folder-open")))
	{
		GTEST_SKIP() << "the desktop has no icon theme with document-open";
	}
	EXPECT_FALSE(open.isNull());
	// Neither the case of the name nor the _s and _g suffixes stop the lookup.
	EXPECT_FALSE(MuiToolbarImageIcon(QStringLiteral("TBimages:OPEN")).isNull());
	EXPECT_FALSE(MuiToolbarImageIcon(QStringLiteral("TBimages:open_s")).isNull()) << "the selected form";
	EXPECT_FALSE(MuiToolbarImageIcon(QStringLiteral("TBimages:open_g")).isNull()) << "the disabled form";
}

} // namespace
