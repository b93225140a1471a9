// The live preview beside the editor, in the whole object tree: the View
// menu's check item, what the pane shows under each setting, link clicks,
// resources, the conversion bound, the scroll place and the stored state.
#include "tree_fixture.h"

#include "preview_gadget.h"
#include "preview_gadget_internal.h"
#include "string_utils.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QSplitter>

#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace app_test {
namespace {

::testing::Environment *const s_environment_p = ::testing::AddGlobalTestEnvironment(new TreeEnvironment);

class PreviewTest : public TreeTest
{
protected:
	QTextBrowser *Browser()
	{
		QWidget *window_p = MainWindowWidget();
		return window_p ? window_p->findChild<QTextBrowser *>() : nullptr;
	}

	Object *Preview()
	{
		QTextBrowser *browser_p = Browser();
		return browser_p ? reinterpret_cast<Object *>(browser_p->property("scrivlet_object").value<quintptr>()) : nullptr;
	}

	void ShowPreview()
	{
		QAction *action_p = MenuAction({"View", "Preview"});
		ASSERT_NE(action_p, nullptr);
		ASSERT_TRUE(action_p->isCheckable());
		if (!action_p->isChecked())
		{
			action_p->trigger();
		}
		ASSERT_TRUE(Browser()->isVisible());
	}

	// Replaces the text as a load does, and waits for the pane to show it.
	void ShowText(const std::string &text)
	{
		SetAttrs(s_editor_p, MUIA_TextEditor_Contents, text.c_str(), TAG_DONE);
		IDoMethod(Preview(), MPM_Refresh);
		WaitForUpdate();
	}

	// Waits until the pane took a new document.
	void WaitForUpdate()
	{
		QTextDocument *before_p = Browser()->document();
		EXPECT_TRUE(QTest::qWaitFor([&]() { return Browser()->document() != before_p; }, 5000));
	}

	bool HasTable()
	{
		QTextFrame *root_p = Browser()->document()->rootFrame();
		for (QTextFrame *frame_p : root_p->childFrames())
		{
			if (qobject_cast<QTextTable *>(frame_p))
			{
				return true;
			}
		}
		return false;
	}

	std::string Shown()
	{
		return Browser()->toPlainText().trimmed().toStdString();
	}
};

// "Paragraph 0" to "Paragraph <count - 1>", each followed by `tail_s`.
std::string Paragraphs(int count, const char *tail_s)
{
	std::string text;
	for (int i = 0; i < count; ++i)
	{
		text += "Paragraph " + std::to_string(i) + tail_s;
	}
	return text;
}

TEST_F(PreviewTest, TheMenuItemShowsAndHidesThePane)
{
	ASSERT_NE(Browser(), nullptr);
	IPTR shown = 7;
	GetAttr(MUIA_ShowMe, Preview(), &shown);
	EXPECT_EQ(shown, 0u);
	EXPECT_FALSE(Browser()->isVisible()) << "off by default" << Browser()->isHidden() << Browser()->testAttribute(Qt::WA_WState_ExplicitShowHide);
	QAction *action_p = MenuAction({"View", "Preview"});
	ASSERT_NE(action_p, nullptr);
	EXPECT_EQ(action_p->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
	EXPECT_FALSE(action_p->isChecked());
	SetAttrs(s_editor_p, MUIA_TextEditor_Contents, "# Title\n\nSome *words*.\n", TAG_DONE);
	QTextDocument *before_p = Browser()->document();
	action_p->trigger();
	EXPECT_TRUE(action_p->isChecked());
	EXPECT_TRUE(Browser()->isVisible());
	ASSERT_TRUE(QTest::qWaitFor([&]() { return Browser()->document() != before_p; }, 5000));
	EXPECT_EQ(Shown(), "Title\nSome words.");
	action_p->trigger();
	EXPECT_FALSE(Browser()->isVisible());
}

TEST_F(PreviewTest, ThePaneShowsTheTextUnderEachSetting)
{
	ShowPreview();
	struct Case
	{
		const char *c_text_s;
		BOOL c_github_flag;
		const char *c_shown_s;
		bool c_table_flag;
	} cases[] = {
		{"| a | b |\n|---|---|\n| 1 | 2 |\n", FALSE, "| a | b | |---|---| | 1 | 2 |", false},
		{"| a | b |\n|---|---|\n| 1 | 2 |\n", TRUE, "a\nb\n1\n2", true},
		{"~~gone~~ kept\n", FALSE, "~~gone~~ kept", false},
		{"~~gone~~ kept\n", TRUE, "gone kept", false},
		{"- [x] done\n- [ ] open\n", TRUE, "\u2611 done\n\u2610 open", false},
		{"> quoted\n\n---\n\n`code`\n", FALSE, "quoted\n\ncode", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.c_text_s);
		SetAttrs(s_settings_p, MSA_Dialect, c.c_github_flag ? 1 : 0, TAG_DONE);
		ShowText(c.c_text_s);
		EXPECT_EQ(HasTable(), c.c_table_flag);
		if (!c.c_table_flag)
		{
			EXPECT_EQ(Shown(), c.c_shown_s);
		}
		else
		{
			EXPECT_NE(Shown().find("a"), std::string::npos);
			EXPECT_NE(Shown().find("2"), std::string::npos);
		}
	}
}

TEST_F(PreviewTest, ASettingsChangeRendersAgainAtOnce)
{
	ShowPreview();
	SetAttrs(s_settings_p, MSA_Dialect, 0, TAG_DONE);
	ShowText("| a | b |\n|---|---|\n| 1 | 2 |\n");
	EXPECT_FALSE(HasTable());
	QTextDocument *before_p = Browser()->document();
	SetAttrs(s_settings_p, MSA_Tables, 1, TAG_DONE);
	ASSERT_TRUE(QTest::qWaitFor([&]() { return Browser()->document() != before_p; }, 5000));
	EXPECT_TRUE(HasTable());
}

TEST_F(PreviewTest, TypingUpdatesThePane)
{
	ShowPreview();
	ShowText("Start\n");
	QWidget *editor_p = AreaGetWidget(s_editor_p);
	ASSERT_NE(editor_p, nullptr);
	editor_p->setFocus();
	QTest::keyClick(editor_p, Qt::Key_End, Qt::ControlModifier);
	QTest::keyClicks(editor_p, "more words");
	EXPECT_TRUE(QTest::qWaitFor([&]() { return Shown().find("more words") != std::string::npos; }, 5000)) << Shown();
}

TEST_F(PreviewTest, ALinkClickHandsTheFileOrPageToTheBrowserAndNothingElse)
{
	const std::string document = scratch.Path() + "/notes.md";
	SetAttrs(s_editor_p, MEA_Filename, document.c_str(), TAG_DONE);
	ShowPreview();
	ShowText("[other](other%20file.md#part) and [web](https://example.com/)\n");
	auto click = [&](const QString &word) {
		QTextCursor cursor = Browser()->document()->find(word);
		ASSERT_FALSE(cursor.isNull());
		cursor.setPosition(cursor.selectionStart() + 1);
		QPoint point = Browser()->cursorRect(cursor).center();
		QTest::mouseClick(Browser()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
	};
	click(QStringLiteral("other"));
	ASSERT_EQ(urls->ur_urls.size(), 1u);
	EXPECT_EQ(urls->ur_urls[0], "file://" + scratch.Path() + "/other%20file.md");
	EXPECT_EQ(urls->ur_paths[0], scratch.Path() + "/other file.md");
	EXPECT_EQ(urls->ur_calls.size(), 2u) << "one check, one hand-over";
	// The view itself stays where it was: it does not follow links.
	EXPECT_NE(Shown().find("web"), std::string::npos);
	// A web page goes through the same hand-over, as the address itself.
	click(QStringLiteral("web"));
	ASSERT_EQ(urls->ur_urls.size(), 2u);
	EXPECT_EQ(urls->ur_urls[1], "https://example.com/");
	EXPECT_EQ(urls->ur_paths[1], "");
	EXPECT_EQ(urls->ur_calls.size(), 4u) << "one check, one hand-over each";
	EXPECT_NE(Shown().find("other"), std::string::npos);
}

TEST(PreviewLinkTarget, LinksBecomeFileTargets)
{
	struct Case
	{
		const char *c_url_s;
		const char *c_document_s;
		const char *c_target_s; // null: not handed over
	} cases[] = {
		{"b.md", "/d/a.md", "URL:file=/d/b.md"},
		{"sub/c%20d.md?x=1#y", "/d/a.md", "URL:file=/d/sub/c d.md"},
		{"/abs/e.md", "/d/a.md", "URL:file=/abs/e.md"},
		{"file:///f/g.html", nullptr, "URL:file=/f/g.html"},
		{"file://localhost/f/h.html", nullptr, "URL:file=/f/h.html"},
		{"b.md", nullptr, nullptr},
		{"https://example.com/a?b=1#c", "/d/a.md", "URL:https://example.com/a?b=1#c"},
		{"HTTP://example.com/", nullptr, "URL:HTTP://example.com/"},
		{"http://", "/d/a.md", nullptr},
		{"ftp://example.com/f", "/d/a.md", nullptr},
		{"mailto:a@b.c", "/d/a.md", nullptr},
		{"a%00b.md", "/d/a.md", nullptr},
		{"", "/d/a.md", nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.c_url_s);
		char *target_s = MakePreviewLinkTarget(c.c_url_s, c.c_document_s);
		if (c.c_target_s)
		{
			ASSERT_NE(target_s, nullptr);
			EXPECT_STREQ(target_s, c.c_target_s);
		}
		else
		{
			EXPECT_EQ(target_s, nullptr);
		}
		FreeCopiedString(target_s);
	}
}

TEST_F(PreviewTest, ImagesComeOnlyFromTheDocumentsFolder)
{
	// A listener on the loopback: any fetch of the remote image would knock.
	int server = socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_GE(server, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
	ASSERT_EQ(listen(server, 4), 0);
	socklen_t length = sizeof address;
	ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr *>(&address), &length), 0);
	const std::string folder = scratch.Path() + "/doc";
	std::filesystem::create_directories(folder);
	QImage picture(4, 3, QImage::Format_RGB32);
	picture.fill(Qt::red);
	ASSERT_TRUE(picture.save(QString::fromStdString(folder + "/pic.png")));
	ASSERT_TRUE(picture.save(QString::fromStdString(scratch.Path() + "/outside.png")));
	SetAttrs(s_editor_p, MEA_Filename, (folder + "/notes.md").c_str(), TAG_DONE);
	ShowPreview();
	const std::string remote = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.png";
	ShowText("![here](pic.png) ![out](../outside.png) ![remote](" + remote + ")\n");
	QTextDocument *document_p = Browser()->document();
	// Drawing the page asks for every image.
	Browser()->viewport()->repaint();
	QVariant here = document_p->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")));
	ASSERT_TRUE(here.isValid());
	EXPECT_EQ(here.value<QImage>().size(), QSize(4, 3));
	EXPECT_FALSE(document_p->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("../outside.png"))).isValid());
	EXPECT_FALSE(document_p->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(remote))).isValid());
	QTest::qWait(100);
	pollfd waiting = {server, POLLIN, 0};
	EXPECT_EQ(poll(&waiting, 1, 200), 0) << "nothing reached the network";
	close(server);
}

TEST_F(PreviewTest, ATextOverTheOutputBoundShowsTheNotice)
{
	ShowPreview();
	SetAttrs(s_settings_p, MSA_Tables, 1, TAG_DONE);
	std::string text = "|";
	for (int i = 0; i < 8000; ++i)
	{
		text += "a|";
	}
	text += "\n|";
	for (int i = 0; i < 8000; ++i)
	{
		text += "---|";
	}
	text += "\n";
	for (int r = 0; r < 2000; ++r)
	{
		text += "|\n";
	}
	ShowText(text);
	EXPECT_TRUE(Shown() == S_PREVIEW_NOTICE_S) << Shown().substr(0, 80);
	// A text that fits shows again.
	ShowText("fine\n");
	EXPECT_EQ(Shown(), "fine");
}

TEST_F(PreviewTest, ThePaneKeepsItsPlaceAcrossUpdates)
{
	ShowPreview();
	const std::string text = Paragraphs(300, "\n\n");
	ShowText(text);
	QScrollBar *bar_p = Browser()->verticalScrollBar();
	ASSERT_TRUE(QTest::qWaitFor([&]() { return bar_p->maximum() > 400; }, 5000));
	bar_p->setValue(400);
	ShowText(text + "More\n");
	QTest::qWait(50);
	EXPECT_EQ(bar_p->value(), 400);
}

// Moving the cursor to another line scrolls the pane to the same share of the
// rendered document; a move within a line leaves a place the user scrolled to.
TEST_F(PreviewTest, ThePaneFollowsTheCursorsLine)
{
	ShowPreview();
	const std::string text = Paragraphs(300, "\n\n");
	ShowText(text);
	QScrollBar *bar_p = Browser()->verticalScrollBar();
	ASSERT_TRUE(QTest::qWaitFor([&]() { return bar_p->maximum() > 400; }, 5000));
	QPlainTextEdit *edit_p = TextWidgetOf(s_editor_p);
	ASSERT_NE(edit_p, nullptr);
	struct Case
	{
		int c_line;
		int c_lowest; // share of the scroll range, per 10000
		int c_highest;
	} cases[] = {{600, 9500, 10000}, {300, 4000, 6000}, {0, 0, 0}};
	for (const Case &c : cases)
	{
		QTextCursor cursor(edit_p->document()->findBlockByNumber(c.c_line));
		edit_p->setTextCursor(cursor);
		QApplication::processEvents();
		ASSERT_TRUE(QTest::qWaitFor([&]() { return bar_p->maximum() > 0; }, 5000));
		const long long share = static_cast<long long>(bar_p->value()) * 10000 / bar_p->maximum();
		EXPECT_GE(share, c.c_lowest) << "line " << c.c_line;
		EXPECT_LE(share, c.c_highest) << "line " << c.c_line;
	}
	bar_p->setValue(bar_p->maximum() / 3);
	edit_p->moveCursor(QTextCursor::EndOfBlock);
	QApplication::processEvents();
	EXPECT_EQ(bar_p->value(), bar_p->maximum() / 3) << "the same line: the pane stays";
}

// A long document is laid out only in and around the view, yet scrolls as
// a whole: scrolling, the cursor and updates bring the right blocks.
TEST_F(PreviewTest, ALongDocumentIsLaidOutAroundTheViewAndScrollsAsAWhole)
{
	ShowPreview();
	const std::string text = Paragraphs(3000, " with *some* words.\n\n");
	ShowText(text);
	QScrollBar *bar_p = Browser()->verticalScrollBar();
	ASSERT_TRUE(QTest::qWaitFor([&]() { return bar_p->maximum() > 0; }, 5000));
	EXPECT_LT(Browser()->document()->blockCount(), 1000) << "only a part is laid out";
	EXPECT_GT(bar_p->maximum(), 3000 * 10) << "the scroll range covers the whole";
	// The text at the top of the view, and whether a paragraph is in view.
	auto top_text = [&]() {
		QTextCursor cursor = Browser()->cursorForPosition(QPoint(20, 20));
		return cursor.block().text().toStdString();
	};
	auto in_view = [&](const std::string &words) {
		QTextCursor cursor = Browser()->document()->find(QString::fromStdString(words));
		if (cursor.isNull())
		{
			return false;
		}
		const QRect rect = Browser()->cursorRect(cursor);
		return rect.bottom() > 0 && rect.top() < Browser()->viewport()->height();
	};
	// The range settles as the blocks near the end are laid out with their
	// real heights: a second move to the end reaches it.
	EXPECT_TRUE(QTest::qWaitFor([&]() {
		bar_p->setValue(bar_p->maximum());
		QApplication::processEvents();
		return in_view("Paragraph 2999 ");
	},
		2000))
		<< top_text();
	bar_p->setValue(0);
	QApplication::processEvents();
	EXPECT_TRUE(in_view("Paragraph 0 ")) << top_text();

	// The cursor's line brings its paragraph into view.
	QPlainTextEdit *edit_p = TextWidgetOf(s_editor_p);
	ASSERT_NE(edit_p, nullptr);
	for (int paragraph : {2000, 1500, 10})
	{
		edit_p->setTextCursor(QTextCursor(edit_p->document()->findBlockByNumber(2 * paragraph)));
		QApplication::processEvents();
		EXPECT_TRUE(in_view("Paragraph " + std::to_string(paragraph) + " ")) << paragraph << ": " << top_text();
	}

	// An update elsewhere keeps the paragraph at the top where it is.
	edit_p->setTextCursor(QTextCursor(edit_p->document()->findBlockByNumber(2 * 1200)));
	QApplication::processEvents();
	bar_p->setValue(bar_p->value() + 7);
	QApplication::processEvents();
	const std::string before = top_text();
	const QPoint place = Browser()->cursorRect(Browser()->cursorForPosition(QPoint(20, 20))).topLeft();
	QTextDocument *document_p = Browser()->document();
	QTextCursor end(edit_p->document());
	end.movePosition(QTextCursor::End);
	end.insertText("An added paragraph.\n");
	ASSERT_TRUE(QTest::qWaitFor([&]() { return Browser()->document() != document_p; }, 5000));
	// The same line at the same height of the view (the scroll bar's value
	// may move a little: the parts not laid out are estimated).
	EXPECT_EQ(top_text(), before);
	EXPECT_EQ(Browser()->cursorRect(Browser()->cursorForPosition(QPoint(20, 20))).topLeft(), place);
}

// Reading without moving the cursor: text scrolled away from the cursor
// brings the paragraph at the top of the text's view into the pane; while
// the cursor is in view, scrolling leaves the pane with the cursor.
TEST_F(PreviewTest, TheTextScrolledAwayFromTheCursorBringsItsFirstLineIntoView)
{
	ShowPreview();
	const std::string text = Paragraphs(3000, " with *some* words.\n\n");
	ShowText(text);
	QScrollBar *bar_p = Browser()->verticalScrollBar();
	ASSERT_TRUE(QTest::qWaitFor([&]() { return bar_p->maximum() > 0; }, 5000));
	auto in_view = [&](const std::string &words) {
		QTextCursor cursor = Browser()->document()->find(QString::fromStdString(words));
		if (cursor.isNull())
		{
			return false;
		}
		const QRect rect = Browser()->cursorRect(cursor);
		return rect.bottom() > 0 && rect.top() < Browser()->viewport()->height();
	};
	QPlainTextEdit *edit_p = TextWidgetOf(s_editor_p);
	ASSERT_NE(edit_p, nullptr);
	edit_p->setTextCursor(QTextCursor(edit_p->document()->findBlockByNumber(0)));
	QApplication::processEvents();

	for (int paragraph : {1000, 2500, 40})
	{
		edit_p->verticalScrollBar()->setValue(2 * paragraph);
		QApplication::processEvents();
		IPTR top = 0;
		GetAttr(MUIA_TextEditor_TopLine, s_editor_p, &top);
		EXPECT_EQ(static_cast<IPTR>(2 * paragraph), top);
		EXPECT_TRUE(in_view("Paragraph " + std::to_string(paragraph) + " ")) << paragraph;
		EXPECT_EQ(0u, edit_p->textCursor().blockNumber()) << "the cursor stays where it was";
	}

	// Back to the cursor's part of the text: a small scroll with the cursor
	// in view does not move the pane.
	edit_p->verticalScrollBar()->setValue(0);
	QApplication::processEvents();
	ASSERT_TRUE(in_view("Paragraph 0 "));
	const int place = bar_p->value();
	edit_p->verticalScrollBar()->setValue(1);
	QApplication::processEvents();
	EXPECT_EQ(place, bar_p->value());
}

TEST_F(PreviewTest, ShownStateAndDivisionAreKeptWithTheWindowPlace)
{
	ShowPreview();
	QSplitter *splitter_p = qobject_cast<QSplitter *>(Browser()->parentWidget());
	ASSERT_NE(splitter_p, nullptr);
	splitter_p->setSizes({300, 200});
	QList<int> sizes = splitter_p->sizes();
	IDoMethod(app_p, MUIM_Application_Save, MUIV_Application_Save_ENV);
	QAction *action_p = MenuAction({"View", "Preview"});
	action_p->trigger();
	ASSERT_FALSE(Browser()->isVisible());
	splitter_p->setSizes({450, 50});
	IDoMethod(app_p, MUIM_Application_Load, MUIV_Application_Load_ENV);
	EXPECT_TRUE(Browser()->isVisible());
	EXPECT_TRUE(action_p->isChecked()) << "the check mark follows the restored pane";
	EXPECT_EQ(splitter_p->sizes(), sizes);
	// Hidden, then stored: the next start has it hidden.
	action_p->trigger();
	IDoMethod(app_p, MUIM_Application_Save, MUIV_Application_Save_ENV);
	action_p->trigger();
	IDoMethod(app_p, MUIM_Application_Load, MUIV_Application_Load_ENV);
	EXPECT_FALSE(Browser()->isVisible());
	EXPECT_FALSE(action_p->isChecked());
}

} // namespace
} // namespace app_test
