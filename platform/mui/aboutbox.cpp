// The About box ("Aboutbox.mcc"): a window showing the application's name,
// version, description, rights and the credits. Clicking the version shows
// the build date.
#include "area.h"
#include "window.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

#include <string>

namespace {

// Per-box state lives outside the instance data, which holds only a pointer to it; the label
// pointers become null when Qt destroys a label, and FillTexts checks each one before use.
struct AboutboxState
{
	std::string abs_build;
	std::string abs_credits;
	// TRUE when MUIA_Window_Title was given with non-null text; FillTexts then leaves the window
	// title alone.
	BOOL abs_has_title;
	// Flipped on each activation of the version link; while TRUE and abs_build is not empty, the
	// build text follows the version.
	BOOL abs_show_build;
	QPointer<QLabel> abs_title_p;
	QPointer<QLabel> abs_version_p;
	QPointer<QLabel> abs_description_p;
	QPointer<QLabel> abs_rights_p;
	QPointer<QLabel> abs_credits_p;
};

struct AboutboxData
{
	AboutboxState *abd_state_p;
};

// Created once by RegisterAboutboxClass and reused afterwards.
Class *s_aboutbox_class_p = nullptr;

// Gives an empty string when there is no application or GetAttr fails, so callers never see a null
// text.
QString ApplicationText(Object *application_p, uint32 attribute)
{
	IPTR value = 0;
	if (!application_p || !GetAttr(attribute, application_p, &value))
	{
		return QString();
	}
	return MuiText(reinterpret_cast<const char *>(value));
}

// The texts come from the application the box belongs to, read when the box
// opens (the box is made before the application).
void FillTexts(Object *box_p, AboutboxState *state_p)
{
	IPTR application = 0;
	GetAttr(MUIA_ApplicationObject, box_p, &application);
	Object *application_p = reinterpret_cast<Object *>(application);
	QString title = ApplicationText(application_p, MUIA_Application_Title);
	QString version = ApplicationText(application_p, MUIA_Application_Version);
	// mid(5) drops the five characters "$VER:" and trims the rest, so "$VER: Name 1.2" becomes
	// "Name 1.2".
	if (version.startsWith(QLatin1String("$VER:")))
	{
		version = version.mid(5).trimmed();
	}
	if (version.isEmpty())
	{
		version = title;
	}
	QString rights = ApplicationText(application_p, MUIA_Application_Copyright);
	QString author = ApplicationText(application_p, MUIA_Application_Author);
	if (!author.isEmpty())
	{
		rights = rights.isEmpty() ? author : rights + QLatin1Char('\n') + author;
	}
	if (!state_p->abs_has_title && !title.isEmpty())
	{
		QWidget *window_p = MuiWindowWidget(box_p);
		if (window_p)
		{
			window_p->setWindowTitle(QStringLiteral("About %1").arg(title));
		}
	}
	if (state_p->abs_title_p)
	{
		state_p->abs_title_p->setText(title);
	}
	if (state_p->abs_version_p)
	{
		QString shown = version;
		// With version "1.2" and build "b7" the label shows "1.2 (b7)"; clicking again shows
		// "1.2".
		if (state_p->abs_show_build && !state_p->abs_build.empty())
		{
			shown = QStringLiteral("%1 (%2)").arg(version, MuiText(state_p->abs_build.c_str()));
		}
		// The version label is rich text, so the version is escaped; the link target is ignored by
		// the handler, and any activation toggles the build text.
		state_p->abs_version_p->setText(QStringLiteral("<a href=\"build\">%1</a>").arg(shown.toHtmlEscaped()));
	}
	if (state_p->abs_description_p)
	{
		state_p->abs_description_p->setText(ApplicationText(application_p, MUIA_Application_Description));
	}
	if (state_p->abs_rights_p)
	{
		state_p->abs_rights_p->setText(rights);
	}
	if (state_p->abs_credits_p)
	{
		state_p->abs_credits_p->setText(MuiText(state_p->abs_credits.c_str()));
	}
}

QLabel *MakeLabel(const char *name_s, QWidget *parent_p, QVBoxLayout *layout_p)
{
	// Labels are plain text so application texts are not read as markup; only the version label is
	// switched to rich text afterwards.
	QLabel *label_p = new QLabel(parent_p);
	label_p->setObjectName(QString::fromLatin1(name_s));
	label_p->setTextFormat(Qt::PlainText);
	label_p->setAlignment(Qt::AlignHCenter);
	label_p->setWordWrap(true);
	layout_p->addWidget(label_p);
	return label_p;
}

void BuildContents(Object *box_p, AboutboxState *state_p)
{
	// The content widget is made without a parent and handed to the window by MuiWindowSetContent.
	QWidget *content_p = new QWidget();
	QVBoxLayout *layout_p = new QVBoxLayout(content_p);
	state_p->abs_title_p = MakeLabel("aboutbox_title", content_p, layout_p);
	QFont title_font = state_p->abs_title_p->font();
	title_font.setBold(true);
	title_font.setPointSizeF(title_font.pointSizeF() * 1.5);
	state_p->abs_title_p->setFont(title_font);
	state_p->abs_version_p = MakeLabel("aboutbox_version", content_p, layout_p);
	state_p->abs_version_p->setTextFormat(Qt::RichText);
	state_p->abs_version_p->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
	// The label is the connection's context, so the connection ends when the label is destroyed;
	// the lambda holds box_p and state_p as raw pointers.
	QObject::connect(state_p->abs_version_p.data(), &QLabel::linkActivated, state_p->abs_version_p.data(), [box_p, state_p](const QString &) {
		state_p->abs_show_build = !state_p->abs_show_build;
		FillTexts(box_p, state_p);
	});
	state_p->abs_description_p = MakeLabel("aboutbox_description", content_p, layout_p);
	state_p->abs_rights_p = MakeLabel("aboutbox_rights", content_p, layout_p);
	state_p->abs_credits_p = MakeLabel("aboutbox_credits", content_p, layout_p);
	state_p->abs_credits_p->setAlignment(Qt::AlignLeft);
	state_p->abs_credits_p->setTextInteractionFlags(Qt::TextSelectableByMouse);
	// Like every dialog it has a default button: Enter (or a click) closes
	// it, through the window's close request as its close button does.
	QPushButton *ok_p = new QPushButton(QStringLiteral("&Ok"), content_p);
	ok_p->setObjectName(QStringLiteral("aboutbox_ok"));
	ok_p->setDefault(true);
	QObject::connect(ok_p, &QPushButton::clicked, ok_p, [box_p]() {
		SetAttrs(box_p, MUIA_Window_CloseRequest, TRUE, TAG_DONE);
	});
	layout_p->addWidget(ok_p, 0, Qt::AlignRight);
	MuiWindowSetContent(box_p, content_p);
}

void ApplyAboutboxTags(Object *box_p, AboutboxState *state_p, struct TagItem *tags)
{
	// Changes are collected over the whole list so FillTexts runs at most once per call.
	BOOL refill = FALSE;
	struct TagItem *cursor_p = tags;
	struct TagItem *tag_p;
	while ((tag_p = NextTagItem(&cursor_p)) != nullptr)
	{
		const char *text_s = reinterpret_cast<const char *>(tag_p->ti_Data);
		switch (tag_p->ti_Tag)
		{
		case MUIA_Aboutbox_Build:
			state_p->abs_build = text_s ? text_s : "";
			refill = TRUE;
			break;
		case MUIA_Aboutbox_Credits:
			state_p->abs_credits = text_s ? text_s : "";
			refill = TRUE;
			break;
		case MUIA_Window_Title:
			state_p->abs_has_title = text_s ? TRUE : FALSE;
			break;
		case MUIA_Window_Open:
			// Opening the window refills the texts, which is when the application's values are
			// first read.
			refill = refill || tag_p->ti_Data;
			break;
		default:
			break;
		}
	}
	if (refill)
	{
		FillTexts(box_p, state_p);
	}
}

IPTR AboutboxDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		// The window superclass builds the object first; the state and contents are added only
		// when it succeeded.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			Object *box_p = reinterpret_cast<Object *>(result);
			AboutboxState *state_p = NewInstanceState(class_p, box_p, &AboutboxData::abd_state_p);
			if (!state_p)
			{
				// A missing state makes the whole construction fail through FailInstance.
				return FailInstance(class_p, box_p);
			}
			// Contents must exist before the tags are applied, because FillTexts writes into the
			// labels.
			BuildContents(box_p, state_p);
			ApplyAboutboxTags(box_p, state_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		}
		return result;
	}
	case OM_DISPOSE:
	{
		// The state is deleted before the superclass disposes of the window and its widgets.
		DeleteInstanceState(class_p, object_p, &AboutboxData::abd_state_p);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
		// The texts are brought up to date before the window shows them.
		ApplyAboutboxTags(object_p, InstData<AboutboxData>(class_p, object_p)->abd_state_p,
			reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		AboutboxState *state_p = InstData<AboutboxData>(class_p, object_p)->abd_state_p;
		switch (get_p->opg_AttrID)
		{
		case MUIA_Aboutbox_Build:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(state_p->abs_build.c_str());
			return TRUE;
		case MUIA_Aboutbox_Credits:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(state_p->abs_credits.c_str());
			return TRUE;
		default:
			return IDoSuperMethodA(class_p, object_p, msg_p);
		}
	}
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

void RegisterAboutboxClass()
{
	if (!s_aboutbox_class_p)
	{
		// A subclass of the window class whose instance data is only the state pointer; repeated
		// calls register nothing new.
		s_aboutbox_class_p = MuiMakePublicClass("Aboutbox.mcc", GetWindowClass(), sizeof(AboutboxData), AboutboxDispatcher);
	}
}
