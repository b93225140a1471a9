// The requesters the toolkit shows in windows: a modal message box with the
// title, the text on its lines, the picture and the one button, over the
// program's window when it gives one; a file dialog that hands back the
// drawer and the file. Tests that answer requesters themselves replace both.
#include "toolkit_fixture.h"

#include "platform/asl.h"
#include "platform/exec.h"
#include "platform/requester.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `inspect` on the modal dialog as soon as it shows; the function
// must close the dialog. Gives up (and fails) after five seconds.
void WhenModalShows(std::function<void(QWidget *)> inspect)
{
	// The timer and the counter live on the heap because the polling runs after this function has
	// returned, inside the modal loop that the caller starts next.
	auto *timer_p = new QTimer();
	auto *waited_p = new int(0);
	timer_p->setInterval(10);
	// Polls every 10 ms for a visible modal widget; 500 polls of 10 ms give the five seconds
	// before the wait gives up.
	QObject::connect(timer_p, &QTimer::timeout, [timer_p, waited_p, inspect]() {
		QWidget *modal_p = QApplication::activeModalWidget();
		if (modal_p && modal_p->isVisible())
		{
			// The timer is stopped and freed before inspect runs, so no further poll can fire
			// while inspect closes the dialog.
			timer_p->stop();
			timer_p->deleteLater();
			delete waited_p;
			inspect(modal_p);
			return;
		}
		if (++*waited_p > 500)
		{
			timer_p->stop();
			timer_p->deleteLater();
			delete waited_p;
			ADD_FAILURE() << "no modal dialog appeared";
		}
	});
	timer_p->start();
}

// Shows an info requester with one "_Ok" gadget, returns what RM_OPENREQ gave and disposes of the
// requester.
int32 OpenRequester(const char *title_s, const char *body_s, uint32 image, struct Window *window_p)
{
	Object *requester_p = NewObject(nullptr, "requester.class", REQ_Type, REQTYPE_INFO, REQ_TitleText, title_s,
		REQ_BodyText, body_s, REQ_GadgetText, "_Ok", REQ_Image, image, TAG_DONE);
	EXPECT_NE(requester_p, nullptr);
	int32 result = static_cast<int32>(IDoMethod(requester_p, RM_OPENREQ, nullptr, window_p, nullptr));
	DisposeObject(requester_p);
	return result;
}

class PresenterTest : public ToolkitTest
{
};

TEST_F(PresenterTest, MessageBoxShowsTitleLinesPictureAndOneButton)
{
	// Each REQIMAGE value must be shown with its matching QMessageBox icon.
	const struct
	{
		uint32 image;
		QMessageBox::Icon icon;
	} pictures[] = {
		{REQIMAGE_INFO, QMessageBox::Information},
		{REQIMAGE_WARNING, QMessageBox::Warning},
		{REQIMAGE_ERROR, QMessageBox::Critical},
		{REQIMAGE_QUESTION, QMessageBox::Question},
	};
	for (const auto &picture : pictures)
	{
		bool seen = false;
		// Armed before the requester opens, because OpenRequester returns only once the box has
		// been closed by the click in the lambda.
		WhenModalShows([&](QWidget *modal_p) {
			QMessageBox *box_p = qobject_cast<QMessageBox *>(modal_p);
			ASSERT_NE(box_p, nullptr);
			seen = true;
			EXPECT_EQ(box_p->windowTitle(), QStringLiteral("Launch Error"));
			// The newline in the body is kept and the text is shown as plain text.
			EXPECT_EQ(box_p->text(), QStringLiteral("Failed to create the user interface:\n Could not start the application"));
			EXPECT_EQ(box_p->textFormat(), Qt::PlainText);
			EXPECT_EQ(box_p->icon(), picture.icon);
			// With no window given, the box has no parent.
			EXPECT_EQ(box_p->parentWidget(), nullptr);
			ASSERT_EQ(box_p->buttons().size(), 1);
			QAbstractButton *button_p = box_p->buttons().front();
			// The underscore of "_Ok" becomes the & that marks the key letter.
			EXPECT_EQ(button_p->text(), QStringLiteral("&Ok"));
			QTest::mouseClick(button_p, Qt::LeftButton);
		});
		// Closing through the single button makes the requester return 0.
		EXPECT_EQ(OpenRequester("Launch Error", "Failed to create the user interface:\n Could not start the application", picture.image, nullptr), 0);
		EXPECT_TRUE(seen);
	}
}

TEST_F(PresenterTest, MessageBoxSitsOverTheProgramsOpenWindowAndTakesTextLiterally)
{
	Object *window_p = MUI_NewObject("Window.mui", MUIA_Window_Title, "Scrivlet", MUIA_Window_RootObject, MUI_NewObject("Group.mui", TAG_DONE), TAG_DONE);
	Object *application_p = MUI_NewObject("Application.mui", MUIA_Application_Window, window_p, TAG_DONE);
	ASSERT_NE(application_p, nullptr);
	// The window has to be open for MUIA_Window_Window to give a widget for the box to sit over.
	SetAttrs(window_p, MUIA_Window_Open, TRUE, TAG_DONE);
	QWidget *system_window_p = reinterpret_cast<QWidget *>(Get(window_p, MUIA_Window_Window));
	ASSERT_NE(system_window_p, nullptr);
	WhenModalShows([&](QWidget *modal_p) {
		EXPECT_EQ(modal_p->parentWidget(), system_window_p);
		QMessageBox *box_p = qobject_cast<QMessageBox *>(modal_p);
		ASSERT_NE(box_p, nullptr);
		// Because the text is plain, the tags and the ampersand appear literally.
		EXPECT_EQ(box_p->text(), QStringLiteral("Failed to load input file: <b>a&b</b>.md"));
		box_p->buttons().front()->click();
	});
	OpenRequester("Load Error", "Failed to load input file: <b>a&b</b>.md", REQIMAGE_ERROR, reinterpret_cast<struct Window *>(system_window_p));

	// A pointer that is not one of the program's windows is not used.
	QWidget stranger;
	WhenModalShows([&](QWidget *modal_p) {
		EXPECT_EQ(modal_p->parentWidget(), nullptr);
		qobject_cast<QMessageBox *>(modal_p)->buttons().front()->click();
	});
	// The stranger is a widget but not one of the program's windows, so the box gets no parent.
	OpenRequester("Search", "Not found", REQIMAGE_INFO, reinterpret_cast<struct Window *>(&stranger));
	MUI_DisposeObject(application_p);
}

// The user confirms the file dialog with its Save or Open button.
void ClickAcceptButton(QFileDialog *dialog_p, QDialogButtonBox::StandardButton which)
{
	// If the button is missing or the dialog stays open after the click, the test fails and
	// rejects the dialog, so the modal loop ends instead of waiting.
	QDialogButtonBox *buttons_p = dialog_p->findChild<QDialogButtonBox *>();
	QPushButton *button_p = buttons_p ? buttons_p->button(which) : nullptr;
	if (!button_p)
	{
		ADD_FAILURE() << "the dialog has no such button";
		static_cast<QDialog *>(dialog_p)->reject();
		return;
	}
	EXPECT_TRUE(button_p->isEnabled());
	QTest::mouseClick(button_p, Qt::LeftButton);
	if (dialog_p->isVisible())
	{
		ADD_FAILURE() << "the dialog did not accept";
		static_cast<QDialog *>(dialog_p)->reject();
	}
}

// Gives each test a temporary directory holding an existing notes.md and a file requester, which
// TearDown frees.
class FileRequestTest : public ToolkitTest
{
protected:
	void SetUp() override
	{
		ToolkitTest::SetUp();
		ASSERT_TRUE(ft_dir.isValid());
		QFile existing(ft_dir.filePath(QStringLiteral("notes.md")));
		ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
		existing.write("# Notes\n");
		existing.close();
		ft_requester_p = AllocAslRequest(ASL_FileRequest, nullptr);
		ASSERT_NE(ft_requester_p, nullptr);
	}
	void TearDown() override
	{
		FreeAslRequest(ft_requester_p);
		ToolkitTest::TearDown();
	}
	QTemporaryDir ft_dir;
	struct FileRequester *ft_requester_p = nullptr;
};

TEST_F(FileRequestTest, SaveDialogHandsBackTheDrawerAndTheFile)
{
	// Used only as the initial pattern handed to the requester; the filters checked below come
	// with ASLFR_DoPatterns.
	static const char pattern[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}; // a parsed pattern's bytes
	QByteArray initial = QFile::encodeName(ft_dir.filePath(QStringLiteral("new file.md")));
	WhenModalShows([&](QWidget *modal_p) {
		QFileDialog *dialog_p = qobject_cast<QFileDialog *>(modal_p);
		ASSERT_NE(dialog_p, nullptr);
		EXPECT_EQ(dialog_p->windowTitle(), QStringLiteral("Save Markdown file"));
		EXPECT_EQ(dialog_p->acceptMode(), QFileDialog::AcceptSave);
		EXPECT_EQ(dialog_p->nameFilters(), (QStringList{QStringLiteral("Markdown files (*.md *.markdown)"), QStringLiteral("All files (*)")}));
		ClickAcceptButton(dialog_p, QDialogButtonBox::Save);
	});
	// The initial file is a full path, which comes back split into its absolute drawer and its
	// bare file name.
	ASSERT_TRUE(AslRequestTags(ft_requester_p, ASLFR_RejectIcons, TRUE, ASLFR_TitleText, "Save Markdown file",
		ASLFR_DoSaveMode, TRUE, ASLFR_DoPatterns, TRUE, ASLFR_InitialPattern, pattern, ASLFR_InitialFile, initial.constData(), TAG_DONE));
	EXPECT_EQ(QFile::decodeName(ft_requester_p->fr_Drawer), QDir(ft_dir.path()).absolutePath());
	EXPECT_STREQ(ft_requester_p->fr_File, "new file.md");
}

TEST_F(FileRequestTest, OpenDialogWithoutPatternListsEverythingAndCanBeCancelled)
{
	QByteArray initial = QFile::encodeName(ft_dir.filePath(QStringLiteral("notes.md")));
	WhenModalShows([&](QWidget *modal_p) {
		QFileDialog *dialog_p = qobject_cast<QFileDialog *>(modal_p);
		ASSERT_NE(dialog_p, nullptr);
		EXPECT_EQ(dialog_p->acceptMode(), QFileDialog::AcceptOpen);
		EXPECT_EQ(dialog_p->windowTitle(), QStringLiteral("Load conversion settings"));
		// Without ASLFR_DoPatterns, no Markdown filter is offered.
		EXPECT_FALSE(dialog_p->nameFilters().join(QLatin1Char(' ')).contains(QStringLiteral("Markdown")));
		ClickAcceptButton(dialog_p, QDialogButtonBox::Open);
	});
	ASSERT_TRUE(AslRequestTags(ft_requester_p, ASLFR_TitleText, "Load conversion settings", ASLFR_DoSaveMode, FALSE,
		ASLFR_InitialFile, initial.constData(), TAG_DONE));
	EXPECT_STREQ(ft_requester_p->fr_File, "notes.md");

	// A rejected dialog makes AslRequestTags return false.
	WhenModalShows([](QWidget *modal_p) { qobject_cast<QDialog *>(modal_p)->reject(); });
	EXPECT_FALSE(AslRequestTags(ft_requester_p, ASLFR_TitleText, "Load Markdown file", TAG_DONE));
}

// ---- Replacing the presenters ---------------------------------------------------

struct Shown
{
	// Counts the messages that the test's presenter receives.
	int sh_count = 0;
};

// Counts each message instead of showing it and answers with 1.
int32 RecordMessage(const struct RequesterMessage *, void *user_data)
{
	static_cast<Shown *>(user_data)->sh_count++;
	return 1;
}

TEST_F(PresenterTest, TestsPresentersStayWhenTheToolkitCloses)
{
	Shown shown;
	// From here on, requesters go to RecordMessage instead of a window.
	SetRequesterPresenter(RecordMessage, &shown, nullptr);
	OpenRequester("Search", "Found", REQIMAGE_INFO, nullptr);
	EXPECT_EQ(shown.sh_count, 1);

	// The toolkit is closed and the pointer cleared, while the test's presenter must keep
	// receiving requesters.
	CloseLibrary(tt_toolkit_p);
	tt_toolkit_p = nullptr;
	OpenRequester("Search", "Found again", REQIMAGE_INFO, nullptr);
	EXPECT_EQ(shown.sh_count, 2) << "closing the toolkit must not take a test's presenter away";

	// Reopened, the toolkit shows its windows again once the test's one is gone.
	SetRequesterPresenter(nullptr, nullptr, nullptr);
	// Reopened after the test's presenter was removed, the toolkit must show a real message box
	// again.
	tt_toolkit_p = OpenLibrary("muimaster.library", 19);
	ASSERT_NE(tt_toolkit_p, nullptr);
	bool seen = false;
	WhenModalShows([&](QWidget *modal_p) {
		seen = qobject_cast<QMessageBox *>(modal_p) != nullptr;
		qobject_cast<QDialog *>(modal_p)->reject();
	});
	OpenRequester("Search", "Shown in a window", REQIMAGE_INFO, nullptr);
	EXPECT_TRUE(seen);
}

} // namespace
