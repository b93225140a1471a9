// The object model: custom classes, dispatch to the superclass, attribute
// lists in order, notifications and their suppression, requesters.
#include "platform/mui.h"
#include "platform/requester.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Tests the object model through two custom classes built on Notify.mui. CounterDispatcher keeps
// one value per object in CounterData: OM_NEW, OM_SET and OM_UPDATE read kValueAttr after the
// superclass has handled the message, OM_GET answers it directly, kAddMethod changes it through
// SetAttrs, and every other method goes up. The notification tests link objects with MUIM_Notify
// and watch the results through Value and NotifyLog, including freezing and thawing.
// StatefulDispatcher attaches a heap object to each instance and shows it goes away on dispose and
// when OM_NEW fails.
constexpr Tag kValueAttr = 0xF9990001u;
constexpr Tag kOtherAttr = 0xF9990002u;
// kUnknownMethod has no case in CounterDispatcher and falls through to the superclass.
constexpr uint32 kAddMethod = 0xF9990101u;
constexpr uint32 kUnknownMethod = 0xF9990199u;

struct CounterData
{
	IPTR cd_value;
	std::vector<IPTR> *cd_seen_p; // attribute values in the order handled
};

// Objects whose OM_DISPOSE reached CounterDispatcher; cleared in SetUp.
std::vector<Object *> g_disposed;

IPTR CounterDispatcher(Class *class_p, Object *object_p, Msg msg_p)
{
	switch (msg_p->MethodID)
	{
	case OM_NEW:
	{
		// The superclass creates the object first; only a non-null result has instance data to
		// fill.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		if (result)
		{
			CounterData *data_p = InstData<CounterData>(class_p, reinterpret_cast<Object *>(result));
			// An absent kValueAttr gives 0, which is what a plain NewObject yields.
			data_p->cd_value = GetTagData(kValueAttr, 0, reinterpret_cast<opSet *>(msg_p)->ops_AttrList);
		}
		return result;
	}
	case OM_SET:
	case OM_UPDATE:
	{
		// The list is walked with NextTagItem, so TAG_IGNORE and TAG_MORE are honoured and each
		// kValueAttr is applied in order, the last one winning.
		IPTR result = IDoSuperMethodA(class_p, object_p, msg_p);
		CounterData *data_p = InstData<CounterData>(class_p, object_p);
		struct TagItem *state_p = reinterpret_cast<opSet *>(msg_p)->ops_AttrList;
		struct TagItem *tag_p;
		while ((tag_p = NextTagItem(&state_p)) != nullptr)
		{
			if (tag_p->ti_Tag == kValueAttr)
			{
				data_p->cd_value = tag_p->ti_Data;
				// Null unless a test sets it, as AttributeListsApplyInOrder does.
				if (data_p->cd_seen_p)
				{
					data_p->cd_seen_p->push_back(tag_p->ti_Data);
				}
			}
		}
		return result;
	}
	case OM_GET:
	{
		opGet *get_p = reinterpret_cast<opGet *>(msg_p);
		// Only kValueAttr is answered here, with TRUE for found; any other attribute goes to the
		// superclass.
		if (get_p->opg_AttrID == kValueAttr)
		{
			*get_p->opg_Storage = InstData<CounterData>(class_p, object_p)->cd_value;
			return TRUE;
		}
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
	case kAddMethod:
	{
		// The argument words follow MethodID, so args[0] is the first value after the method id in
		// IDoMethod, e.g. 5.
		IPTR *args = reinterpret_cast<IPTR *>(msg_p) + 1;
		CounterData *data_p = InstData<CounterData>(class_p, object_p);
		// Going through SetAttrs instead of writing cd_value directly lets the change notify like
		// any other set.
		SetAttrs(object_p, kValueAttr, data_p->cd_value + args[0], TAG_DONE);
		// Returns the new value, e.g. 42 + 5 = 47.
		return data_p->cd_value;
	}
	case OM_DISPOSE:
		g_disposed.push_back(object_p);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

class ObjectModelTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A fresh class for each test, with Notify.mui as superclass and room for one CounterData
		// per object.
		mcc_p = MUI_CreateCustomClass(nullptr, "Notify.mui", nullptr, sizeof(CounterData), CounterDispatcher);
		ASSERT_NE(mcc_p, nullptr);
		g_disposed.clear();
	}
	void TearDown() override
	{
		// Succeeds only if the test has disposed of all its objects.
		EXPECT_TRUE(MUI_DeleteCustomClass(mcc_p));
	}
	// Reads kValueAttr through GetAttr; a failed read fails the test and gives 0.
	IPTR Value(Object *o)
	{
		IPTR v = 0;
		EXPECT_TRUE(GetAttr(kValueAttr, o, &v));
		return v;
	}
	struct MUI_CustomClass *mcc_p = nullptr;
};

TEST_F(ObjectModelTest, CreationAttributesAndInstanceDataArePerObject)
{
	Object *a = NewObject(mcc_p->mcc_Class, nullptr, kValueAttr, 7, TAG_DONE);
	Object *b = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(Value(a), 7u);
	EXPECT_EQ(Value(b), 0u);
	// Deleting fails while a and b are alive; TearDown deletes the class after they are gone.
	EXPECT_FALSE(MUI_DeleteCustomClass(mcc_p)) << "a class with live objects must not be deleted";
	DisposeObject(a);
	DisposeObject(b);
	EXPECT_FALSE(IsObjectAlive(a));
}

TEST_F(ObjectModelTest, AttributeListsApplyInOrder)
{
	std::vector<IPTR> seen;
	Object *o = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	// cd_seen_p is set after creation, so only SetAttrsA's values are recorded.
	InstData<CounterData>(mcc_p->mcc_Class, o)->cd_seen_p = &seen;
	struct TagItem more[] = {{kValueAttr, 3}, {TAG_DONE, 0}};
	struct TagItem tags[] = {{kValueAttr, 1}, {TAG_IGNORE, 99}, {kValueAttr, 2}, {TAG_MORE, reinterpret_cast<IPTR>(more)}};
	SetAttrsA(o, tags);
	// 1 and 2 from the list with the ignored entry between them, then 3 through TAG_MORE.
	EXPECT_EQ(seen, (std::vector<IPTR>{1, 2, 3}));
	EXPECT_EQ(Value(o), 3u);
	DisposeObject(o);
}

TEST_F(ObjectModelTest, UnknownMethodsReachTheSuperclass)
{
	Object *o = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	// MUIM_Set is handled by the notification class above ours.
	IDoMethod(o, MUIM_Set, kValueAttr, 42);
	EXPECT_EQ(Value(o), 42u);
	// Neither class knows kUnknownMethod, and the result is 0.
	EXPECT_EQ(IDoMethod(o, kUnknownMethod, 1), 0u);
	// The value is 42 from the MUIM_Set above, so adding 5 gives 47.
	EXPECT_EQ(IDoMethod(o, kAddMethod, 5), 47u);
	DisposeObject(o);
}

TEST_F(ObjectModelTest, NotificationsFireWithTriggerValueAndCanBeSuppressed)
{
	Object *source = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	Object *target = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	Object *every = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	// Only when the value becomes 5: add 100 to the target.
	IDoMethod(source, MUIM_Notify, kValueAttr, 5, target, 2, kAddMethod, 100);
	// Every change: copy the new value to "every".
	IDoMethod(source, MUIM_Notify, kValueAttr, MUIV_EveryTime, every, 3, MUIM_Set, kValueAttr, MUIV_TriggerValue);

	// 4 matches only the every-time notification: the target stays 0 and every gets the trigger
	// value 4.
	SetAttrs(source, kValueAttr, 4, TAG_DONE);
	EXPECT_EQ(Value(target), 0u);
	EXPECT_EQ(Value(every), 4u);

	// 5 fires both: kAddMethod adds 100 to the target's 0.
	SetAttrs(source, kValueAttr, 5, TAG_DONE);
	EXPECT_EQ(Value(target), 100u);
	EXPECT_EQ(Value(every), 5u);

	// MUIA_NoNotify in the same list silences every notification for that set.
	SetAttrs(source, kValueAttr, 5, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_EQ(Value(target), 100u) << "MUIA_NoNotify suppresses the notification";
	SetAttrs(source, kValueAttr, 9, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_EQ(Value(every), 5u);
	EXPECT_EQ(Value(source), 9u) << "the value itself is still set";

	// A set through MUIM_Set notifies as well.
	IDoMethod(source, MUIM_Set, kValueAttr, 5);
	// The value-5 notification fires a second time: 100 + 100.
	EXPECT_EQ(Value(target), 200u);

	DisposeObject(source);
	DisposeObject(target);
	DisposeObject(every);
}

TEST_F(ObjectModelTest, NotifySelfAndDisposedTargetsAreSafe)
{
	Object *source = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	Object *target = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	// MUIV_Notify_Self sends the action to the source itself; the second notification's target is
	// disposed of before it could fire.
	IDoMethod(source, MUIM_Notify, kOtherAttr, TRUE, MUIV_Notify_Self, 3, MUIM_Set, kValueAttr, 77);
	IDoMethod(source, MUIM_Notify, kOtherAttr, TRUE, target, 3, MUIM_Set, kValueAttr, 1);
	DisposeObject(target);
	SetAttrs(source, kOtherAttr, TRUE, TAG_DONE);
	// 77 arrives from the self notification though the other target is gone.
	EXPECT_EQ(Value(source), 77u);
	DisposeObject(source);
}

TEST_F(ObjectModelTest, HooksReceiveTheObjectAndArguments)
{
	struct Seen
	{
		Object *object_p = nullptr;
		IPTR arg = 0;
	} seen;
	struct Hook hook = {};
	// A captureless lambda converts to the hook entry; msg points at the words after the hook in
	// MUIM_CallHook, here the trigger value.
	hook.h_Entry = [](struct Hook *h, APTR obj, APTR msg) -> IPTR {
		Seen *s = static_cast<Seen *>(h->h_Data);
		s->object_p = static_cast<Object *>(obj);
		s->arg = *static_cast<IPTR *>(msg);
		return 0;
	};
	hook.h_Data = &seen;
	Object *o = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	// The three words after the count are MUIM_CallHook, the hook and MUIV_TriggerValue, which is
	// replaced by the new value.
	IDoMethod(o, MUIM_Notify, kValueAttr, MUIV_EveryTime, MUIV_Notify_Self, 3, MUIM_CallHook, &hook, MUIV_TriggerValue);
	SetAttrs(o, kValueAttr, 1234, TAG_DONE);
	EXPECT_EQ(seen.object_p, o);
	EXPECT_EQ(seen.arg, 1234u);
	DisposeObject(o);
}

// Records (attribute, value) pairs as notifications deliver them.
struct NotifyLog
{
	std::vector<std::pair<IPTR, IPTR>> nl_seen;
	bool nl_dispose_flag = false; // the first notification disposes of the source
	struct Hook nl_hook = {};

	// h_Data points at this NotifyLog, so a log must stay where it is while notifications can
	// reach it; a copy would still point at the original.
	NotifyLog()
	{
		nl_hook.h_Entry = [](struct Hook *h, APTR obj, APTR msg) -> IPTR {
			NotifyLog *log_p = static_cast<NotifyLog *>(h->h_Data);
			// args[0] is the attribute and args[1] the trigger value, in the order Listen passes
			// them after the hook.
			const IPTR *args = static_cast<IPTR *>(msg);
			log_p->nl_seen.emplace_back(args[0], args[1]);
			if (log_p->nl_dispose_flag)
			{
				// obj is the notifying object, because Listen targets MUIV_Notify_Self.
				DisposeObject(static_cast<Object *>(obj));
			}
			return 0;
		};
		nl_hook.h_Data = this;
	}
	void Listen(Object *o, Tag attribute)
	{
		// Four words follow the count: MUIM_CallHook, the hook, the attribute and the trigger
		// value.
		IDoMethod(o, MUIM_Notify, attribute, MUIV_EveryTime, MUIV_Notify_Self, 4, MUIM_CallHook, &nl_hook, attribute, MUIV_TriggerValue);
	}
};

TEST_F(ObjectModelTest, FrozenNotificationsFireOnceEachWithTheLatestValueAtTheLastThaw)
{
	Object *o = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	NotifyLog log;
	log.Listen(o, kValueAttr);
	log.Listen(o, kOtherAttr);

	// A thaw with nothing frozen returns false.
	EXPECT_FALSE(IDoMethod(o, MUIM_Notify_Thaw)) << "thawing what is not frozen";
	ASSERT_TRUE(IDoMethod(o, MUIM_Notify_Freeze));
	SetAttrs(o, kValueAttr, 1, TAG_DONE);
	// kOtherAttr is first set here, after kValueAttr, so its notification comes second.
	SetAttrs(o, kOtherAttr, 10, kValueAttr, 2, TAG_DONE);
	// Freezing nests: a second freeze needs two thaws.
	ASSERT_TRUE(IDoMethod(o, MUIM_Notify_Freeze));
	SetAttrs(o, kValueAttr, 3, TAG_DONE);
	// A set with MUIA_NoNotify changes the value but is not kept for the thaw, so kOtherAttr is
	// delivered as 10, not 99.
	SetAttrs(o, kOtherAttr, 99, MUIA_NoNotify, TRUE, TAG_DONE);
	EXPECT_EQ(Value(o), 3u) << "values are set at once; only notifying waits";
	EXPECT_TRUE(IDoMethod(o, MUIM_Notify_Thaw));
	EXPECT_TRUE(log.nl_seen.empty()) << "an inner thaw keeps the object frozen";

	EXPECT_TRUE(IDoMethod(o, MUIM_Notify_Thaw));
	// Each attribute fires once, in the order first set while frozen, with its latest noted value.
	const std::vector<std::pair<IPTR, IPTR>> expected = {{kValueAttr, 3}, {kOtherAttr, 10}};
	EXPECT_EQ(log.nl_seen, expected) << "first-set order, latest values, a quiet set not remembered";

	log.nl_seen.clear();
	SetAttrs(o, kValueAttr, 4, TAG_DONE);
	EXPECT_EQ(log.nl_seen, (std::vector<std::pair<IPTR, IPTR>>{{kValueAttr, 4}})) << "thawed: notified at once";
	// Back at depth zero, a further thaw returns false again.
	EXPECT_FALSE(IDoMethod(o, MUIM_Notify_Thaw));
	DisposeObject(o);
}

TEST_F(ObjectModelTest, FrozenTriggersMatchTheFinalValue)
{
	Object *source = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	Object *target = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	IDoMethod(source, MUIM_Notify, kValueAttr, 5, target, 2, kAddMethod, 100);

	IDoMethod(source, MUIM_Notify_Freeze);
	SetAttrs(source, kValueAttr, 5, TAG_DONE);
	SetAttrs(source, kValueAttr, 6, TAG_DONE);
	IDoMethod(source, MUIM_Notify_Thaw);
	// Passing through 5 and ending at 6 fires nothing: the trigger is compared only with the value
	// at thaw.
	EXPECT_EQ(Value(target), 0u) << "5 was passed through, not where the source ended";

	IDoMethod(source, MUIM_Notify_Freeze);
	SetAttrs(source, kValueAttr, 6, TAG_DONE);
	SetAttrs(source, kValueAttr, 5, TAG_DONE);
	SetAttrs(source, kValueAttr, 5, TAG_DONE);
	IDoMethod(source, MUIM_Notify_Thaw);
	// Setting 6, 5, 5 ends at 5: one notification, so the target becomes 100.
	EXPECT_EQ(Value(target), 100u) << "one notification for the value it ended at";

	DisposeObject(source);
	DisposeObject(target);
}

TEST_F(ObjectModelTest, ObjectDisposedWhileFrozenOrByItsThawIsSafe)
{
	// Disposed of while frozen: what it remembered goes with it.
	Object *frozen = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	NotifyLog quiet;
	quiet.Listen(frozen, kValueAttr);
	IDoMethod(frozen, MUIM_Notify_Freeze);
	SetAttrs(frozen, kValueAttr, 1, TAG_DONE);
	// Disposing while frozen drops the pending notification, and nothing arrives.
	DisposeObject(frozen);
	EXPECT_TRUE(quiet.nl_seen.empty());

	// The first notification of a thaw disposes of the object: the rest are
	// dropped, not delivered to a dead object.
	Object *o = NewObject(mcc_p->mcc_Class, nullptr, TAG_DONE);
	NotifyLog log;
	// The hook disposes of o on its first call.
	log.nl_dispose_flag = true;
	log.Listen(o, kValueAttr);
	log.Listen(o, kOtherAttr);
	IDoMethod(o, MUIM_Notify_Freeze);
	// Both attributes are pending, kValueAttr first by list order.
	SetAttrs(o, kValueAttr, 1, kOtherAttr, 2, TAG_DONE);
	IDoMethod(o, MUIM_Notify_Thaw);
	EXPECT_FALSE(IsObjectAlive(o));
	// Only the first notification ran; kOtherAttr's was dropped once the object was gone.
	EXPECT_EQ(log.nl_seen, (std::vector<std::pair<IPTR, IPTR>>{{kValueAttr, 1}}));
}

TEST(RequesterClass, PresenterReceivesTheMessageAndResult)
{
	struct Record
	{
		std::string title, body, gadgets;
		uint32 image = 0;
	} record;
	void *previous_data = nullptr;
	// Installs a presenter and returns the previous one, with its data through the last argument,
	// so both can be put back.
	RequesterPresenter previous = SetRequesterPresenter(
		[](const struct RequesterMessage *m, void *data) -> int32 {
			Record *r = static_cast<Record *>(data);
			r->title = m->rm_title_s;
			r->body = m->rm_body_s;
			r->gadgets = m->rm_gadgets_s;
			r->image = m->rm_image;
			return 1;
		},
		&record, &previous_data);
	Object *req = NewObject(nullptr, "requester.class", REQ_Type, REQTYPE_INFO, REQ_Image, REQIMAGE_ERROR,
		REQ_TitleText, "Load Error", REQ_BodyText, "line one\nline two", REQ_GadgetText, "_Ok", TAG_DONE);
	ASSERT_NE(req, nullptr);
	// RM_OPENREQ returns the presenter's answer, here 1.
	EXPECT_EQ(IDoMethod(req, RM_OPENREQ, nullptr, nullptr, nullptr), 1u);
	DisposeObject(req);
	// The old presenter goes back before the checks, so a failed check leaves nothing installed.
	SetRequesterPresenter(previous, previous_data, nullptr);
	EXPECT_EQ(record.title, "Load Error");
	EXPECT_EQ(record.body, "line one\nline two");
	EXPECT_EQ(record.gadgets, "_Ok");
	EXPECT_EQ(record.image, static_cast<uint32>(REQIMAGE_ERROR));
}

} // namespace

// ---- State kept by a class ---------------------------------------------------

namespace {

// When TRUE in the creation list, StatefulDispatcher fails OM_NEW after making the state.
constexpr Tag kFailStateAttr = 0xF9990003u;

// Number of KeptState objects alive, kept by the constructor and destructor.
int g_live_states = 0;

struct KeptState
{
	KeptState() { ++g_live_states; }
	~KeptState() { --g_live_states; }
	std::string ks_text = "kept";
};

struct StatefulData
{
	// Filled by NewInstanceState in OM_NEW and emptied by DeleteInstanceState in OM_DISPOSE.
	KeptState *sd_state_p;
};

IPTR StatefulDispatcher(Class *class_p, Object *object_p, Msg msg_p)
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
		// Makes a KeptState and stores it in the new object's sd_state_p, as the "kept" check
		// below reads it back.
		KeptState *state_p = NewInstanceState(class_p, new_p, &StatefulData::sd_state_p);
		// The test stands in for an allocation that fails after the state.
		if (!state_p || GetTagData(kFailStateAttr, FALSE, reinterpret_cast<opSet *>(msg_p)->ops_AttrList))
		{
			// FailInstance gives OM_NEW's result for a failed creation; the test shows both the
			// state and the object gone again.
			return FailInstance(class_p, new_p);
		}
		return result;
	}
	case OM_DISPOSE:
		// The state is deleted before the superclass call, while the instance data that holds its
		// pointer still exists.
		DeleteInstanceState(class_p, object_p, &StatefulData::sd_state_p);
		return IDoSuperMethodA(class_p, object_p, msg_p);
	default:
		return IDoSuperMethodA(class_p, object_p, msg_p);
	}
}

} // namespace

// The state lives exactly as long as its object, and an OM_NEW that fails
// after making it leaves neither the object nor the state behind.
TEST(InstanceState, LivesWithItsObjectAndGoesWithAFailedCreation)
{
	struct MUI_CustomClass *class_p = MUI_CreateCustomClass(nullptr, "Notify.mui", nullptr, sizeof(StatefulData),
		StatefulDispatcher);
	ASSERT_NE(class_p, nullptr);

	Object *object_p = NewObject(class_p->mcc_Class, nullptr, TAG_DONE);
	ASSERT_NE(object_p, nullptr);
	EXPECT_EQ(1, g_live_states);
	EXPECT_EQ("kept", InstData<StatefulData>(class_p->mcc_Class, object_p)->sd_state_p->ks_text);
	// cl_ObjectCount counts the class's live objects.
	EXPECT_EQ(1u, class_p->mcc_Class->cl_ObjectCount);

	EXPECT_EQ(nullptr, NewObject(class_p->mcc_Class, nullptr, kFailStateAttr, TRUE, TAG_DONE));
	// The failed creation left no extra state and no extra object.
	EXPECT_EQ(1, g_live_states);
	EXPECT_EQ(1u, class_p->mcc_Class->cl_ObjectCount);

	DisposeObject(object_p);
	EXPECT_EQ(0, g_live_states);
	EXPECT_EQ(0u, class_p->mcc_Class->cl_ObjectCount);
	// Deleting the class succeeds once its last object is disposed of.
	EXPECT_TRUE(MUI_DeleteCustomClass(class_p));
}

// The object model's own classes are found by name like every other.
TEST(InstanceState, CoreClassesAreFoundByName)
{
	for (const char *name_s : {"rootclass", "Notify.mui", "requester.class"})
	{
		Class *class_p = FindPublicClass(name_s);
		ASSERT_NE(class_p, nullptr) << name_s;
		// Each class's cl_ID matches the name it was found by.
		EXPECT_STREQ(name_s, class_p->cl_ID);
	}
}
