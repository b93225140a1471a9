// The JSON helpers: type refusals, truncation, ownership and the writers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <jansson.h>

#include "exec_hooks_support.h"
#include "json_util.h"
#include "json_util_internal.h"
#include "string_utils.h"

namespace {

// An object parsed from JSON text, released at the end of the test.
class JsonObject
{
public:
	// A failed parse is recorded as a test failure with jansson's error text, but the object is
	// still built, holding null.
	explicit JsonObject(const char *text)
	{
		json_error_t error;
		json_p_ = json_loads(text, 0, &error);
		EXPECT_NE(json_p_, nullptr) << error.text;
	}
	~JsonObject()
	{
		json_decref(json_p_);
	}
	// Copying is removed so that exactly one owner releases the reference, exactly once.
	JsonObject(const JsonObject &) = delete;
	JsonObject &operator=(const JsonObject &) = delete;

	json_t *get() const
	{
		return json_p_;
	}

private:
	json_t *json_p_;
};

// json_dumps returns a malloc'd string, which is freed with free; a null result gives "".
std::string Dump(const json_t *json_p)
{
	char *text = json_dumps(json_p, JSON_COMPACT);
	std::string dumped = text ? text : "";
	free(text);
	return dumped;
}

// ---- Booleans ----------------------------------------------------------------

struct BooleanCase
{
	const char *name;
	const char *json;
	BOOL result;
	BOOL stored; // the target starts at 7, which no success stores
};

class GetJSONBooleanTest : public ::testing::TestWithParam<BooleanCase>
{
};

// Only the JSON literals true and false count. The value is written only on success, and no
// refusal is logged, not even for a wrong type.
TEST_P(GetJSONBooleanTest, OnlyTheLiteralsCount)
{
	const BooleanCase &c = GetParam();
	JsonObject object(c.json);
	ScopedLogCapture log;
	BOOL value = 7;
	EXPECT_EQ(GetJSONBoolean(object.get(), "v", &value), c.result);
	EXPECT_EQ(value, c.stored);
	EXPECT_TRUE(log.Lines().empty()) << log.All();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, GetJSONBooleanTest, ::testing::Values(
	BooleanCase{ "True", "{\"v\": true}", TRUE, TRUE },
	BooleanCase{ "False", "{\"v\": false}", TRUE, FALSE },
	BooleanCase{ "OneIsNotABoolean", "{\"v\": 1}", FALSE, 7 },
	BooleanCase{ "ZeroIsNotABoolean", "{\"v\": 0}", FALSE, 7 },
	BooleanCase{ "TextIsNotABoolean", "{\"v\": \"true\"}", FALSE, 7 },
	BooleanCase{ "NullIsNotABoolean", "{\"v\": null}", FALSE, 7 },
	BooleanCase{ "Missing", "{\"w\": true}", FALSE, 7 },
	BooleanCase{ "NotAnObject", "[true]", FALSE, 7 }),
	[](const ::testing::TestParamInfo<BooleanCase> &info) { return std::string(info.param.name); });
// clang-format on

// ---- Numbers -----------------------------------------------------------------

TEST(JsonUtilTest, IntegerTakesTheLow32BitsAndLongTheWholeValue)
{
	// GetJSONInteger keeps the low 32 bits: 4294967296 (2^32) gives 0, 2^32+1 gives 1, 2^31 gives
	// INT32_MIN, and INT64_MAX, whose low 32 bits are all ones, gives -1. GetJSONLong keeps the
	// whole value.
	const struct
	{
		const char *json;
		int32 as_int32;
		int64 as_int64;
	} cases[] = {
		{"{\"v\": 4294967296}", 0, INT64_C(4294967296)},
		{"{\"v\": 4294967297}", 1, INT64_C(4294967297)},
		{"{\"v\": 2147483648}", INT32_MIN, INT64_C(2147483648)},
		{"{\"v\": -1}", -1, -1},
		{"{\"v\": 9223372036854775807}", -1, INT64_MAX},
		{"{\"v\": 42}", 42, 42},
	};

	for (const auto &c : cases)
	{
		JsonObject object(c.json);
		int32 as_int32 = 99;
		int64 as_int64 = 99;
		EXPECT_EQ(GetJSONInteger(object.get(), "v", &as_int32), TRUE) << c.json;
		EXPECT_EQ(as_int32, c.as_int32) << c.json;
		EXPECT_EQ(GetJSONLong(object.get(), "v", &as_int64), TRUE) << c.json;
		EXPECT_EQ(as_int64, c.as_int64) << c.json;
	}
}

// Negatives, reals, strings and missing members are refused, and nothing is logged. A value above
// 32 bits is accepted and wraps: 4294967297 stores 1.
TEST(JsonUtilTest, UnsignedIntegerRefusesNegativesAndOtherTypesSilently)
{
	const struct
	{
		const char *json;
		BOOL result;
		uint32 stored;
	} cases[] = {
		{"{\"v\": -1}", FALSE, 77u},
		{"{\"v\": 0}", TRUE, 0u},
		{"{\"v\": 4294967295}", TRUE, 4294967295u},
		{"{\"v\": 4294967297}", TRUE, 1u},
		{"{\"v\": 1.0}", FALSE, 77u},
		{"{\"v\": \"5\"}", FALSE, 77u},
		{"{}", FALSE, 77u},
	};

	for (const auto &c : cases)
	{
		JsonObject object(c.json);
		ScopedLogCapture log;
		uint32 value = 77u;
		EXPECT_EQ(GetJSONUnsignedInteger(object.get(), "v", &value), c.result) << c.json;
		EXPECT_EQ(value, c.stored) << c.json;
		EXPECT_TRUE(log.Lines().empty()) << log.All();
	}
}

// Integers are accepted as reals, so 3 reads as 3.0. Strings and booleans are refused and leave
// the last value (2.5) in place.
TEST(JsonUtilTest, RealAcceptsIntegersAndReals)
{
	JsonObject object("{\"i\": 3, \"r\": 2.5, \"s\": \"2.5\", \"t\": true}");
	double value = -1.0;
	EXPECT_EQ(GetJSONReal(object.get(), "i", &value), TRUE);
	EXPECT_DOUBLE_EQ(value, 3.0);
	EXPECT_EQ(GetJSONReal(object.get(), "r", &value), TRUE);
	EXPECT_DOUBLE_EQ(value, 2.5);

	ScopedLogCapture log;
	EXPECT_EQ(GetJSONReal(object.get(), "s", &value), FALSE);
	EXPECT_EQ(GetJSONReal(object.get(), "t", &value), FALSE);
	EXPECT_DOUBLE_EQ(value, 2.5);
	ASSERT_EQ(log.Lines().size(), 2u);
	// The numbers are jansson's type codes: 2 is a string and 5 is true.
	EXPECT_NE(log.Lines()[0].find(" - JSON value is of the wrong type, 2 not real\n"), std::string::npos) << log.Lines()[0];
	EXPECT_NE(log.Lines()[1].find(" - JSON value is of the wrong type, 5 not real\n"), std::string::npos) << log.Lines()[1];
}

struct WrongTypeCase
{
	const char *name;
	const char *json; // the member "v"
	int type;         // jansson's type number of the member
};

class WrongTypeDiagnosticTest : public ::testing::TestWithParam<WrongTypeCase>
{
};

// Integer and Long each refuse a non-integer, leave their target alone and log one line, Integer
// first. The two messages differ: only the Integer line carries the extra " json_p -> type" text
// and names the source file. find lets each line carry other text around these parts.
TEST_P(WrongTypeDiagnosticTest, NamesTheTypeNumberAndStoresNothing)
{
	const WrongTypeCase &c = GetParam();
	JsonObject object(c.json);
	ScopedLogCapture log;
	int32 as_int32 = 5;
	int64 as_int64 = 5;
	EXPECT_EQ(GetJSONInteger(object.get(), "v", &as_int32), FALSE);
	EXPECT_EQ(GetJSONLong(object.get(), "v", &as_int64), FALSE);
	EXPECT_EQ(as_int32, 5);
	EXPECT_EQ(as_int64, 5);

	const std::string type = std::to_string(c.type);
	const std::string integer_message = " - JSON value is of the wrong type, " + type + " not integer  json_p -> type\n";
	const std::string long_message = " - JSON value is of the wrong type, " + type + " not integer\n";
	ASSERT_EQ(log.Lines().size(), 2u);
	EXPECT_NE(log.Lines()[0].find(integer_message), std::string::npos) << log.Lines()[0];
	EXPECT_NE(log.Lines()[0].find("json_util.cpp "), std::string::npos) << log.Lines()[0];
	EXPECT_NE(log.Lines()[1].find(long_message), std::string::npos) << log.Lines()[1];
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WrongTypeDiagnosticTest, ::testing::Values(
	WrongTypeCase{ "Object", "{\"v\": {}}", 0 },
	WrongTypeCase{ "String", "{\"v\": \"1\"}", 2 },
	WrongTypeCase{ "Real", "{\"v\": 1.5}", 4 },
	WrongTypeCase{ "True", "{\"v\": true}", 5 },
	WrongTypeCase{ "Null", "{\"v\": null}", 7 }),
	[](const ::testing::TestParamInfo<WrongTypeCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(JsonUtilTest, MissingMembersAndNonObjectsAreNotLogged)
{
	// A missing member, an array in place of an object, or a null object is refused without any
	// log line; GetJSONString gives null for an array.
	JsonObject object("{\"v\": 1}");
	JsonObject array("[1, 2]");
	ScopedLogCapture log;
	int32 value = 3;
	double real = 3.0;
	EXPECT_EQ(GetJSONInteger(object.get(), "missing", &value), FALSE);
	EXPECT_EQ(GetJSONInteger(array.get(), "v", &value), FALSE);
	EXPECT_EQ(GetJSONInteger(nullptr, "v", &value), FALSE);
	EXPECT_EQ(GetJSONReal(object.get(), "missing", &real), FALSE);
	EXPECT_EQ(GetJSONString(array.get(), "v"), nullptr);
	EXPECT_EQ(value, 3);
	EXPECT_TRUE(log.Lines().empty()) << log.All();
}

// Each converter returns FALSE for a null value and leaves its target as it was.
TEST(JsonUtilTest, ConvertersRefuseANullValue)
{
	ScopedLogCapture log;
	BOOL flag = 3;
	int32 value = 3;
	char *text_s = nullptr;
	EXPECT_EQ(SetBooleanFromJSON(nullptr, &flag), FALSE);
	EXPECT_EQ(SetIntegerFromJSON(nullptr, &value), FALSE);
	EXPECT_EQ(SetStringFromJSON(nullptr, &text_s), FALSE);
	EXPECT_EQ(flag, 3);
	EXPECT_EQ(value, 3);
	EXPECT_EQ(text_s, nullptr);
}

// ---- Strings -----------------------------------------------------------------

TEST(JsonUtilTest, StringsAreBorrowedOrCopied)
{
	// GetJSONString hands back the text held in the object; SetStringFromJSON makes a separate
	// copy, which must be released with FreeCopiedString. Neither one trims spaces.
	JsonObject object("{\"s\": \"  text  \", \"n\": 1}");
	const char *borrowed = GetJSONString(object.get(), "s");
	ASSERT_NE(borrowed, nullptr);
	EXPECT_STREQ(borrowed, "  text  ");
	EXPECT_EQ(GetJSONString(object.get(), "n"), nullptr);

	char *copy_s = nullptr;
	ASSERT_EQ(SetStringFromJSON(json_object_get(object.get(), "s"), &copy_s), TRUE);
	ASSERT_NE(copy_s, nullptr);
	EXPECT_STREQ(copy_s, "  text  "); // never trimmed
	EXPECT_NE(copy_s, borrowed);
	FreeCopiedString(copy_s);

	ScopedLogCapture log;
	char sentinel[] = "kept";
	char *target_s = sentinel;
	// On a wrong type the target keeps its old pointer and one line is logged; 3 is jansson's
	// integer type code.
	EXPECT_EQ(SetStringFromJSON(json_object_get(object.get(), "n"), &target_s), FALSE);
	EXPECT_EQ(target_s, sentinel);
	ASSERT_EQ(log.Lines().size(), 1u);
	EXPECT_NE(log.Lines()[0].find("JSON value is of the wrong type, 3 not string\n"), std::string::npos) << log.Lines()[0];
}

TEST(JsonUtilTest, StringCopyFailureIsLoggedAndStoresNothing)
{
	JsonObject object("{\"s\": \"abc\"}");
	ScopedLogCapture log;
	char sentinel[] = "kept";
	char *target_s = sentinel;
	{
		// Within this scope the copy's allocation fails: the target keeps the sentinel and the
		// string is named in the log.
		ScopedAllocFault fault(ScopedAllocFault::FAIL_FROM_NTH, 1);
		EXPECT_EQ(SetStringFromJSON(json_object_get(object.get(), "s"), &target_s), FALSE);
	}
	EXPECT_EQ(target_s, sentinel);
	ASSERT_EQ(log.Lines().size(), 1u);
	EXPECT_NE(log.Lines()[0].find("Failed to copy \"abc\""), std::string::npos) << log.Lines()[0];
}

// ---- Writers -----------------------------------------------------------------

TEST(JsonUtilTest, WritersReplaceMembersAndKeepTheOrder)
{
	JsonObject object("{}");
	json_t *json_p = object.get();

	// Members keep the order of their first write. A null string is written as JSON null, a
	// boolean of 2 as true, and AddValidJSONString with null adds nothing but still returns TRUE.
	// This is why "absent" is missing from the dump.
	EXPECT_EQ(SetJSONString(json_p, "name", "x"), TRUE);
	EXPECT_EQ(SetJSONString(json_p, "none", nullptr), TRUE);
	EXPECT_EQ(SetJSONInteger(json_p, "count", -5), TRUE);
	EXPECT_EQ(SetJSONInteger(json_p, "min", INT32_MIN), TRUE);
	EXPECT_EQ(SetJSONReal(json_p, "ratio", 0.5), TRUE);
	EXPECT_EQ(SetJSONBoolean(json_p, "on", 2), TRUE);
	EXPECT_EQ(SetJSONBoolean(json_p, "off", FALSE), TRUE);
	EXPECT_EQ(SetJSONNull(json_p, "nothing"), TRUE);
	EXPECT_EQ(AddValidJSONString(json_p, "absent", nullptr), TRUE);
	EXPECT_EQ(AddValidJSONString(json_p, "present", "y"), TRUE);
	EXPECT_EQ(Dump(json_p),
		"{\"name\":\"x\",\"none\":null,\"count\":-5,\"min\":-2147483648,\"ratio\":0.5,"
		"\"on\":true,\"off\":false,\"nothing\":null,\"present\":\"y\"}");

	// Writing a key that is present replaces its value in place.
	EXPECT_EQ(SetJSONBoolean(json_p, "name", TRUE), TRUE);
	EXPECT_EQ(SetJSONString(json_p, "on", "z"), TRUE);
	// Ten writes, less the one that added nothing, leave 9 members; replacing a value adds none.
	EXPECT_EQ(json_object_size(json_p), 9u);
	EXPECT_EQ(Dump(json_p),
		"{\"name\":true,\"none\":null,\"count\":-5,\"min\":-2147483648,\"ratio\":0.5,"
		"\"on\":\"z\",\"off\":false,\"nothing\":null,\"present\":\"y\"}");
}

// Run under the leak checker, these also show that a value handed over is
// released by the failed attach.
TEST(JsonUtilTest, WritersReportWhatCannotBeWritten)
{
	JsonObject object("{}");
	JsonObject array("[]");
	// A null value, or an array as the target, is refused.
	EXPECT_EQ(SetJSONValue(object.get(), "v", nullptr), FALSE);
	EXPECT_EQ(SetJSONValue(array.get(), "v", json_integer(1)), FALSE);
	EXPECT_EQ(SetJSONInteger(array.get(), "v", 1), FALSE);
	EXPECT_EQ(SetJSONNull(array.get(), "v"), FALSE);
	// Byte strings that are not valid UTF-8 are refused by both string writers, and the size
	// checks below show that nothing was added.
	EXPECT_EQ(SetJSONString(object.get(), "bad", "\xFF\xFE"), FALSE);
	EXPECT_EQ(AddValidJSONString(object.get(), "bad", "\xC3"), FALSE);
	EXPECT_EQ(json_object_size(object.get()), 0u);
	EXPECT_EQ(json_array_size(array.get()), 0u);
}

// ---- IsJSONEmpty -------------------------------------------------------------

struct EmptyCase
{
	const char *name;
	const char *json; // the member "v" is tested
	BOOL expected;
};

class IsJSONEmptyTest : public ::testing::TestWithParam<EmptyCase>
{
};

// A missing member (json_object_get gives null) counts as empty, as do empty containers and
// strings made only of spaces. Numbers, false and null never count as empty, even when they are
// zero.
TEST_P(IsJSONEmptyTest, OnlyContainersAndTextCanBeEmpty)
{
	const EmptyCase &c = GetParam();
	JsonObject object(c.json);
	EXPECT_EQ(IsJSONEmpty(json_object_get(object.get(), "v")), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, IsJSONEmptyTest, ::testing::Values(
	EmptyCase{ "Missing", "{}", TRUE },
	EmptyCase{ "EmptyObject", "{\"v\": {}}", TRUE },
	EmptyCase{ "Object", "{\"v\": {\"a\": 1}}", FALSE },
	EmptyCase{ "EmptyArray", "{\"v\": []}", TRUE },
	EmptyCase{ "Array", "{\"v\": [0]}", FALSE },
	EmptyCase{ "ThreeSpaces", "{\"v\": \"   \"}", TRUE },
	EmptyCase{ "EmptyString", "{\"v\": \"\"}", TRUE },
	EmptyCase{ "Text", "{\"v\": \" a \"}", FALSE },
	EmptyCase{ "Zero", "{\"v\": 0}", FALSE },
	EmptyCase{ "RealZero", "{\"v\": 0.0}", FALSE },
	EmptyCase{ "False", "{\"v\": false}", FALSE },
	EmptyCase{ "Null", "{\"v\": null}", FALSE }),
	[](const ::testing::TestParamInfo<EmptyCase> &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
