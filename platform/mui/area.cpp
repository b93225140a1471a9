// The Area class and the toolkit start-up.
#include "area.h"

#include <QApplication>
#include <QByteArray>

#include <cstring>

namespace {

// The Area class once GetAreaClass has made it; DataOf and AreaGetWidget depend on it being set.
Class *s_area_class_p = nullptr;

// Valid only for objects of Area or a class derived from it, since the instance data is looked up
// through the Area class.
AreaData *DataOf(Object *object_p)
{
	return static_cast<AreaData *>(INST_DATA(s_area_class_p, object_p));
}

// Each tag updates the kept state and, when a widget already exists, the widget too; without a
// widget, AreaSetWidget applies the kept state later. Frame, frame title and weight are only
// stored. Unknown tags are ignored here and left to the superclass.
void ApplyAreaTags(Object *object_p, AreaData *data_p, struct TagItem *tags)
{
	struct TagItem *state_p = tags;
	struct TagItem *tag_p;
	QWidget *widget_p = data_p->ad_widget_pp ? data_p->ad_widget_pp->data() : nullptr;
	while ((tag_p = NextTagItem(&state_p)) != nullptr)
	{
		switch (tag_p->ti_Tag)
		{
		case MUIA_ShortHelp:
			*data_p->ad_help_p = MuiText(reinterpret_cast<const char *>(tag_p->ti_Data));
			if (widget_p)
			{
				widget_p->setToolTip(*data_p->ad_help_p);
			}
			break;
		case MUIA_Disabled:
			data_p->ad_disabled = tag_p->ti_Data ? TRUE : FALSE;
			if (widget_p)
			{
				widget_p->setEnabled(!data_p->ad_disabled);
			}
			break;
		case MUIA_Frame:
			data_p->ad_frame = static_cast<uint32>(tag_p->ti_Data);
			break;
		case MUIA_FrameTitle:
			// Only the pointer is kept, not a copy of the text.
			data_p->ad_frame_title_s = reinterpret_cast<const char *>(tag_p->ti_Data);
			break;
		case MUIA_Weight:
			data_p->ad_weight = tag_p->ti_Data;
			break;
		case MUIA_ShowMe:
			data_p->ad_shown = tag_p->ti_Data ? TRUE : FALSE;
			if (widget_p)
			{
				widget_p->setVisible(data_p->ad_shown);
			}
			break;
		case MUIA_ObjectID:
			data_p->ad_object_id = static_cast<uint32>(tag_p->ti_Data);
			if (widget_p)
			{
				widget_p->setProperty("scrivlet_object_id", QVariant::fromValue(data_p->ad_object_id));
			}
			break;
		default:
			break;
		}
	}
	(void) object_p;
}

IPTR AreaDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		// The superclass makes the object first; its instance data exists only after this
		// succeeds.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			Object *new_p = reinterpret_cast<Object *>(result);
			AreaData *data_p = static_cast<AreaData *>(INST_DATA(class_p, new_p));
			// The Qt members are made with new here and deleted in OM_DISPOSE.
			data_p->ad_widget_pp = new QPointer<QWidget>();
			data_p->ad_help_p = new QString();
			// Defaults are set before the tags, so tags in the list override them.
			data_p->ad_weight = 100;
			data_p->ad_shown = TRUE;
			ApplyAreaTags(new_p, data_p, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		}
		return result;
	}
	case OM_DISPOSE:
	{
		AreaData *data_p = static_cast<AreaData *>(INST_DATA(class_p, object_p));
		if (data_p->ad_widget_pp)
		{
			// If the widget was already destroyed elsewhere, the QPointer gives null and the
			// delete does nothing.
			delete data_p->ad_widget_pp->data();
			delete data_p->ad_widget_pp;
			data_p->ad_widget_pp = nullptr;
		}
		delete data_p->ad_help_p;
		data_p->ad_help_p = nullptr;
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case OM_SET:
	case OM_UPDATE:
		// The state is applied before the superclass runs, so its notifications see the new
		// values.
		ApplyAreaTags(object_p, static_cast<AreaData *>(INST_DATA(class_p, object_p)), reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		AreaData *data_p = static_cast<AreaData *>(INST_DATA(class_p, object_p));
		switch (get_p->opg_AttrID)
		{
		case MUIA_Widget:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(data_p->ad_widget_pp ? data_p->ad_widget_pp->data() : nullptr);
			return TRUE;
		case MUIA_Disabled:
			*get_p->opg_Storage = data_p->ad_disabled;
			return TRUE;
		case MUIA_ShowMe:
			*get_p->opg_Storage = data_p->ad_shown;
			return TRUE;
		case MUIA_ObjectID:
			*get_p->opg_Storage = data_p->ad_object_id;
			return TRUE;
		case MUIA_ShortHelp:
			// The help is kept as Qt text; programs never read it back as bytes.
			*get_p->opg_Storage = 0;
			// FALSE tells the caller that nothing was got.
			return FALSE;
		case MUIA_Frame:
			*get_p->opg_Storage = data_p->ad_frame;
			return TRUE;
		case MUIA_FrameTitle:
			*get_p->opg_Storage = reinterpret_cast<IPTR>(data_p->ad_frame_title_s);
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

// A string that does not survive a UTF-8 round trip is read as Latin-1 instead: "caf\xE9" is
// invalid UTF-8, so it becomes "café".
QString MuiText(const char *text_s)
{
	if (!text_s)
	{
		return QString();
	}
	QByteArray bytes(text_s);
	QString text = QString::fromUtf8(bytes);
	if (text.toUtf8() != bytes)
	{
		text = QString::fromLatin1(bytes);
	}
	return text;
}

// Literal ampersands are doubled first, then only the first underscore becomes the marker: "_Save
// & Quit" gives "&Save && Quit". Later underscores stay as they are.
QString MuiLabelWithMnemonic(const char *text_s)
{
	QString text = MuiText(text_s);
	text.replace(QLatin1Char('&'), QLatin1String("&&"));
	int underscore = text.indexOf(QLatin1Char('_'));
	if (underscore >= 0)
	{
		text.replace(underscore, 1, QLatin1Char('&'));
	}
	return text;
}

// A name that is already registered returns the existing class unchanged; the given superclass,
// size and dispatcher are then ignored.
Class *MuiMakePublicClass(const char *name_s, Class *super_p, uint32 data_size, ClassDispatcher dispatcher)
{
	Class *class_p = FindPublicClass(name_s);
	if (class_p)
	{
		return class_p;
	}
	// A class that cannot be made gives null and is not added.
	class_p = MakeClass(name_s, nullptr, super_p, data_size, 0);
	if (class_p)
	{
		class_p->cl_Dispatcher = dispatcher;
		AddClass(class_p);
	}
	return class_p;
}

Class *GetAreaClass()
{
	if (!s_area_class_p)
	{
		s_area_class_p = MuiMakePublicClass("Area.mui", FindPublicClass("Notify.mui"), sizeof(AreaData), AreaDispatcher);
	}
	return s_area_class_p;
}

// Needs an object whose Area OM_NEW succeeded. A previous widget is replaced without being
// deleted. Help is set only when present, visibility only when hidden, and the object ID only when
// nonzero.
void AreaSetWidget(Object *object_p, QWidget *widget_p)
{
	AreaData *data_p = DataOf(object_p);
	*data_p->ad_widget_pp = widget_p;
	if (widget_p)
	{
		if (!data_p->ad_help_p->isEmpty())
		{
			widget_p->setToolTip(*data_p->ad_help_p);
		}
		widget_p->setEnabled(!data_p->ad_disabled);
		if (!data_p->ad_shown)
		{
			widget_p->setVisible(false);
		}
		if (data_p->ad_object_id)
		{
			widget_p->setProperty("scrivlet_object_id", QVariant::fromValue(data_p->ad_object_id));
		}
		widget_p->setProperty("scrivlet_object", QVariant::fromValue(reinterpret_cast<quintptr>(object_p)));
	}
}

QWidget *AreaGetWidget(Object *object_p)
{
	// Rejects null, anything made before the Area class exists, and objects of other classes.
	if (!object_p || !s_area_class_p || !IsInstanceOf(object_p, s_area_class_p))
	{
		return nullptr;
	}
	AreaData *data_p = DataOf(object_p);
	return data_p->ad_widget_pp ? data_p->ad_widget_pp->data() : nullptr;
}

// Each class module provides its registration; MuiEnsureStarted calls them
// all so that every toolkit class exists before the program asks for one.
void MuiRegisterClasses();

void MuiEnsureStarted()
{
	if (!QApplication::instance())
	{
		// Static, because QApplication requires argc and argv to stay valid for its whole life.
		static int argc = 1;
		static char name[] = "scrivlet";
		static char *argv[] = {name, nullptr};
		new QApplication(argc, argv);
	}
	// Area comes first, because the other classes use it as their superclass.
	GetAreaClass();
	MuiRegisterClasses();
}
