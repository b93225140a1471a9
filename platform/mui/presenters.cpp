// Message requesters as modal message boxes and the file requester as a
// file dialog.
#include "presenters.h"

#include "area.h"

#include "platform/exec.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstring>
#include <vector>

namespace {

// The presenters in place before installation, with their user data; a run without a QApplication
// falls back to them, and removal puts them back.
RequesterPresenter s_saved_message_presenter = nullptr;
void *s_saved_message_data = nullptr;
FileRequestPresenter s_saved_file_presenter = nullptr;
void *s_saved_file_data = nullptr;
// Guards against a second install, which would save this file's own presenters as the ones to
// restore.
BOOL s_installed = FALSE;

// The parent is the system window the program found for its main window;
// it is used only while it is one of this application's windows.
QWidget *ParentWindow(struct Window *window_p)
{
	// The pointer is compared with the application's top-level widgets before it is used, so a
	// pointer that matches none of them is never treated as a widget; a hidden match also gives no
	// parent.
	QWidget *candidate_p = reinterpret_cast<QWidget *>(window_p);
	if (!candidate_p)
	{
		return nullptr;
	}
	for (QWidget *top_p : QApplication::topLevelWidgets())
	{
		if (top_p == candidate_p)
		{
			return candidate_p->isVisible() ? candidate_p : nullptr;
		}
	}
	return nullptr;
}

// Any image kind not listed here shows no icon.
QMessageBox::Icon IconFor(uint32 image)
{
	switch (image)
	{
	case REQIMAGE_INFO:
		return QMessageBox::Information;
	case REQIMAGE_WARNING:
		return QMessageBox::Warning;
	case REQIMAGE_ERROR:
		return QMessageBox::Critical;
	case REQIMAGE_QUESTION:
		return QMessageBox::Question;
	default:
		return QMessageBox::NoIcon;
	}
}

// While a modal requester is open the keyboard is its own; when it closes,
// the window and the widget that had the keyboard (the editing area, a
// dialog's field) get it back, as on any desktop.
class KeyboardReturn
{
public:
	// Both widgets are held in QPointer fields, so if either is deleted while the requester is
	// open it reads as null and the destructor skips it.
	KeyboardReturn() : kr_window_p(QApplication::activeWindow()),
					   kr_focus_p(QApplication::focusWidget())
	{
	}

	~KeyboardReturn()
	{
		if (kr_window_p && kr_window_p->isVisible())
		{
			kr_window_p->activateWindow();
		}
		if (kr_focus_p && kr_focus_p->isVisible())
		{
			kr_focus_p->setFocus(Qt::ActiveWindowFocusReason);
		}
	}

	KeyboardReturn(const KeyboardReturn &) = delete;
	KeyboardReturn &operator=(const KeyboardReturn &) = delete;

private:
	QPointer<QWidget> kr_window_p;
	QPointer<QWidget> kr_focus_p;
};

// Returns a zero-terminated copy in an AllocVecTags block, which the caller releases with FreeVec,
// or null when the allocation fails.
char *CopyBytes(const QByteArray &bytes)
{
	char *copy_s = static_cast<char *>(AllocVecTags(static_cast<uint32>(bytes.size()) + 1, TAG_DONE));
	if (copy_s)
	{
		std::memcpy(copy_s, bytes.constData(), static_cast<size_t>(bytes.size()));
		copy_s[bytes.size()] = '\0';
	}
	return copy_s;
}

} // namespace

int32 MuiPresentMessage(const struct RequesterMessage *message_p, void *user_data)
{
	(void) user_data;
	// Without a QApplication no widgets can be made, so the request goes to the presenter that was
	// in place before; if there was none, the answer is 0.
	if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
	{
		return s_saved_message_presenter ? s_saved_message_presenter(message_p, s_saved_message_data) : 0;
	}
	KeyboardReturn keyboard_return;
	QMessageBox box(ParentWindow(message_p->rm_window_p));
	box.setWindowTitle(MuiText(message_p->rm_title_s));
	// Texts name files and carry the user's data: never read as markup.
	box.setTextFormat(Qt::PlainText);
	box.setText(MuiText(message_p->rm_body_s));
	box.setIcon(IconFor(message_p->rm_image));
	// Buttons are separated by '|'; the last one answers 0, the others
	// 1, 2, ... from the left.
	QString gadgets = MuiText(message_p->rm_gadgets_s ? message_p->rm_gadgets_s : "_Ok");
	// Example: "_Save|_Discard|_Cancel" gives three buttons, answering 1, 2 and 0; split always
	// returns at least one label, so buttons is never empty.
	const QStringList labels = gadgets.split(QLatin1Char('|'));
	std::vector<QPushButton *> buttons;
	for (const QString &label : labels)
	{
		QByteArray bytes = label.toUtf8();
		buttons.push_back(box.addButton(MuiLabelWithMnemonic(bytes.constData()), QMessageBox::AcceptRole));
	}
	// The first button is the default and the last is the Escape button, so Escape answers 0, the
	// same as clicking the last button.
	box.setDefaultButton(buttons.front());
	box.setEscapeButton(buttons.back());
	box.exec();
	QAbstractButton *clicked_p = box.clickedButton();
	for (size_t i = 0; i < buttons.size(); ++i)
	{
		if (buttons[i] == clicked_p)
		{
			return i + 1 == buttons.size() ? 0 : static_cast<int32>(i + 1);
		}
	}
	// A close that matches none of the buttons also answers 0.
	return 0;
}

BOOL MuiPresentFileRequest(const struct FileRequestOptions *options_p, char **drawer_ss, char **file_ss, void *user_data)
{
	(void) user_data;
	if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
	{
		return s_saved_file_presenter ? s_saved_file_presenter(options_p, drawer_ss, file_ss, s_saved_file_data) : FALSE;
	}
	KeyboardReturn keyboard_return;
	QFileDialog dialog(ParentWindow(options_p->fro_window_p), MuiText(options_p->fro_title_s));
	// In save mode a name that does not exist yet is accepted; in open mode only an existing file
	// is.
	dialog.setAcceptMode(options_p->fro_save_mode ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
	dialog.setFileMode(options_p->fro_save_mode ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
	if (options_p->fro_initial_drawer_s && *options_p->fro_initial_drawer_s)
	{
		dialog.setDirectory(QFile::decodeName(options_p->fro_initial_drawer_s));
	}
	if (options_p->fro_pattern_s)
	{
		// The program's only pattern selects Markdown documents.
		dialog.setNameFilters({QStringLiteral("Markdown files (*.md *.markdown)"), QStringLiteral("All files (*)")});
	}
	if (options_p->fro_initial_file_s && *options_p->fro_initial_file_s)
	{
		dialog.selectFile(QFile::decodeName(options_p->fro_initial_file_s));
	}
	if (dialog.exec() != QDialog::Accepted)
	{
		return FALSE;
	}
	const QStringList chosen = dialog.selectedFiles();
	// A cancelled or empty choice returns FALSE and leaves both outputs untouched.
	if (chosen.isEmpty() || chosen.front().isEmpty())
	{
		return FALSE;
	}
	// The path is split into its absolute directory and its file name, each encoded with the local
	// file-name encoding.
	QFileInfo info(chosen.front());
	char *drawer_s = CopyBytes(QFile::encodeName(info.absolutePath()));
	char *file_s = CopyBytes(QFile::encodeName(info.fileName()));
	// The two outputs are set together or not at all: if either copy fails, both copies are passed
	// to FreeVec and FALSE is returned.
	if (!drawer_s || !file_s)
	{
		FreeVec(drawer_s);
		FreeVec(file_s);
		return FALSE;
	}
	*drawer_ss = drawer_s;
	*file_ss = file_s;
	return TRUE;
}

void MuiInstallPresenters()
{
	if (s_installed)
	{
		return;
	}
	// The presenter that is replaced comes back as the result, and its data is written through the
	// last argument; both are kept for MuiRemovePresenters.
	s_saved_message_presenter = SetRequesterPresenter(MuiPresentMessage, nullptr, &s_saved_message_data);
	s_saved_file_presenter = SetFileRequestPresenter(MuiPresentFileRequest, nullptr, &s_saved_file_data);
	s_installed = TRUE;
}

void MuiRemovePresenters()
{
	if (!s_installed)
	{
		return;
	}
	void *current_data = nullptr;
	// If the presenter this replaced is not ours, another one was installed in the meantime, so it
	// is put straight back and stays in place.
	RequesterPresenter current_message = SetRequesterPresenter(s_saved_message_presenter, s_saved_message_data, &current_data);
	if (current_message != MuiPresentMessage)
	{
		SetRequesterPresenter(current_message, current_data, nullptr);
	}
	// current_data is reused here to receive the file presenter's data.
	FileRequestPresenter current_file = SetFileRequestPresenter(s_saved_file_presenter, s_saved_file_data, &current_data);
	if (current_file != MuiPresentFileRequest)
	{
		SetFileRequestPresenter(current_file, current_data, nullptr);
	}
	s_installed = FALSE;
}
