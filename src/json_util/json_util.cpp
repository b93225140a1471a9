// Typed accessors over jansson values.
#include "json_util_internal.h"

#include <jansson.h>

#include "debugging_utils.h"
#include "string_utils.h"

namespace {

// The type number printed by the diagnostics; a missing value has none.
int GetLoggedType(const json_t *json_p)
{
	return json_p ? static_cast<int>(json_typeof(json_p)) : -1;
}

} // namespace

extern "C" {

const char *GetJSONString(const json_t *json_p, const char *key_s)
{
	// json_object_get gives null both for a missing key and when json_p is not an object, so one
	// check covers both cases and nothing is logged.
	const json_t *value_p = json_object_get(json_p, key_s);
	if (value_p && json_is_string(value_p))
	{
		// The text is not copied: it belongs to the member and lives only as long as the member
		// stays in json_p.
		return json_string_value(value_p);
	}
	return nullptr;
}

BOOL GetJSONInteger(const json_t *json_p, const char *key_s, int32 *value_p)
{
	const json_t *member_p = json_object_get(json_p, key_s);
	// A missing member gives FALSE quietly; only a member of the wrong type reaches
	// SetIntegerFromJSON's log line.
	return member_p ? SetIntegerFromJSON(member_p, value_p) : FALSE;
}

BOOL GetJSONUnsignedInteger(const json_t *json_p, const char *key_s, uint32 *value_p)
{
	const json_t *member_p = json_object_get(json_p, key_s);
	if (member_p && json_is_integer(member_p))
	{
		// Larger values keep only their low 32 bits: 5000000000 (0x12A05F200) is stored as
		// 705032704 (0x2A05F200).
		const json_int_t value = json_integer_value(member_p);
		// Negatives are refused before masking, so -1 is not stored as 4294967295.
		if (value >= 0)
		{
			*value_p = static_cast<uint32>(static_cast<uint64>(value) & 0xFFFFFFFFu);
			return TRUE;
		}
	}
	return FALSE;
}

BOOL GetJSONLong(const json_t *json_p, const char *key_s, int64 *value_p)
{
	const json_t *member_p = json_object_get(json_p, key_s);
	return member_p ? SetLongFromJSON(member_p, value_p) : FALSE;
}

BOOL GetJSONReal(const json_t *json_p, const char *key_s, double *value_p)
{
	const json_t *member_p = json_object_get(json_p, key_s);
	return member_p ? SetRealFromJSON(member_p, value_p) : FALSE;
}

BOOL GetJSONBoolean(const json_t *json_p, const char *key_s, BOOL *value_p)
{
	const json_t *member_p = json_object_get(json_p, key_s);
	return member_p ? SetBooleanFromJSON(member_p, value_p) : FALSE;
}

BOOL SetBooleanFromJSON(const json_t *json_p, BOOL *value_p)
{
	/* By identity with the two literals, so 1 or "true" are not booleans. */
	if (json_p && json_p == json_true())
	{
		*value_p = TRUE;
		return TRUE;
	}
	if (json_p && json_p == json_false())
	{
		*value_p = FALSE;
		return TRUE;
	}
	return FALSE;
}

BOOL SetIntegerFromJSON(const json_t *json_p, int32 *value_p)
{
	// Only the low 32 bits survive, so 4294967297 stores 1 and still returns TRUE.
	if (json_p && json_is_integer(json_p))
	{
		*value_p = static_cast<int32>(static_cast<uint32>(static_cast<uint64>(json_integer_value(json_p)) & 0xFFFFFFFFu));
		return TRUE;
	}
	DB_LOG("JSON value is of the wrong type, %d not integer  json_p -> type\n", GetLoggedType(json_p));
	return FALSE;
}

BOOL SetLongFromJSON(const json_t *json_p, int64 *value_p)
{
	if (json_p && json_is_integer(json_p))
	{
		*value_p = json_integer_value(json_p);
		return TRUE;
	}
	DB_LOG("JSON value is of the wrong type, %d not integer\n", GetLoggedType(json_p));
	return FALSE;
}

BOOL SetRealFromJSON(const json_t *json_p, double *value_p)
{
	// json_is_number accepts integers as well as reals, and json_number_value turns an integer
	// such as 3 into 3.0.
	if (json_p && json_is_number(json_p))
	{
		*value_p = json_number_value(json_p);
		return TRUE;
	}
	DB_LOG("JSON value is of the wrong type, %d not real\n", GetLoggedType(json_p));
	return FALSE;
}

BOOL SetStringFromJSON(const json_t *json_p, char **value_ss)
{
	if (!json_p || !json_is_string(json_p))
	{
		DB_LOG("JSON value is of the wrong type, %d not string\n", GetLoggedType(json_p));
		return FALSE;
	}

	const char *text_s = json_string_value(json_p);
	// The copy is owned by the caller, which is why the header says to release it with
	// FreeCopiedString.
	char *copy_s = CopyToNewString(text_s, 0, FALSE);
	// On a failed copy *value_ss is left as it was, so the caller's earlier pointer is neither
	// replaced nor lost.
	if (!copy_s)
	{
		DB_LOG("Failed to copy \"%s\"", text_s);
		return FALSE;
	}
	*value_ss = copy_s;
	return TRUE;
}

BOOL SetJSONValue(json_t *json_p, const char *key_s, json_t *value_p)
{
	// jansson's constructors give null when they cannot build the value (json_string also does so
	// for invalid UTF-8), so each writer ends here with FALSE and json_p unchanged.
	if (!value_p)
	{
		return FALSE;
	}
	/* json_object_set_new takes the value over even when it fails. */
	return json_object_set_new(json_p, key_s, value_p) == 0 ? TRUE : FALSE;
}

BOOL SetJSONString(json_t *json_p, const char *key_s, const char *value_s)
{
	if (!value_s)
	{
		// A null C string is written as JSON null rather than treated as a failure.
		return SetJSONNull(json_p, key_s);
	}
	return SetJSONValue(json_p, key_s, json_string(value_s));
}

BOOL SetJSONNull(json_t *json_p, const char *key_s)
{
	// json_object_set adds its own reference to the json_null singleton instead of taking one
	// over.
	return json_object_set(json_p, key_s, json_null()) == 0 ? TRUE : FALSE;
}

BOOL SetJSONInteger(json_t *json_p, const char *key_s, int32 value)
{
	return SetJSONValue(json_p, key_s, json_integer(static_cast<json_int_t>(value)));
}

BOOL SetJSONReal(json_t *json_p, const char *key_s, double value)
{
	return SetJSONValue(json_p, key_s, json_real(value));
}

BOOL SetJSONBoolean(json_t *json_p, const char *key_s, BOOL value)
{
	return SetJSONValue(json_p, key_s, value ? json_true() : json_false());
}

BOOL AddValidJSONString(json_t *parent_p, const char *key_s, const char *value_s)
{
	if (!value_s)
	{
		// Skipping counts as success, so a caller adding several optional strings fails only on a
		// real error.
		return TRUE;
	}
	// When json_string gives null, json_object_set_new refuses it and this returns FALSE.
	return json_object_set_new(parent_p, key_s, json_string(value_s)) == 0 ? TRUE : FALSE;
}

BOOL IsJSONEmpty(const json_t *json_p)
{
	if (!json_p)
	{
		// A missing value counts as empty.
		return TRUE;
	}
	switch (json_typeof(json_p))
	{
	case JSON_OBJECT:
		return json_object_size(json_p) == 0 ? TRUE : FALSE;
	case JSON_ARRAY:
		return json_array_size(json_p) == 0 ? TRUE : FALSE;
	case JSON_STRING:
		return IsStringEmpty(json_string_value(json_p));
	default:
		// A JSON null value counts as not empty here, unlike a null pointer.
		return FALSE;
	}
}

} // extern "C"
