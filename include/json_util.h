/* Typed accessors over jansson values: each reads or writes one member of a
 * JSON object, or one JSON value, as a C type and reports a plain success
 * flag. On failure the target is left untouched. */
#ifndef JSON_UTIL_H
#define JSON_UTIL_H

#include <jansson.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Readers by key ---------------------------------------------------- */
/* A missing member, or a json_p that is not an object, gives FALSE (null for
 * GetJSONString), leaves the target untouched and logs nothing. */

/* The member's text when it is a JSON string; it belongs to the JSON value. */
const char *GetJSONString(const json_t *json_p, const char *key_s);
BOOL GetJSONInteger(const json_t *json_p, const char *key_s, int32 *value_p);
/* Only an integer of 0 or more; its low 32 bits are stored. */
BOOL GetJSONUnsignedInteger(const json_t *json_p, const char *key_s, uint32 *value_p);
BOOL GetJSONLong(const json_t *json_p, const char *key_s, int64 *value_p);
BOOL GetJSONReal(const json_t *json_p, const char *key_s, double *value_p);
BOOL GetJSONBoolean(const json_t *json_p, const char *key_s, BOOL *value_p);

/* ---- Value converters -------------------------------------------------- */
/* Only the JSON literals true and false count as booleans. */
BOOL SetBooleanFromJSON(const json_t *json_p, BOOL *value_p);
/* The low 32 bits of the integer. */
BOOL SetIntegerFromJSON(const json_t *json_p, int32 *value_p);
BOOL SetLongFromJSON(const json_t *json_p, int64 *value_p);
/* An integer or a real, as a double. */
BOOL SetRealFromJSON(const json_t *json_p, double *value_p);
/* A new copy of the text (release it with FreeCopiedString); a string held
 * at value_ss before is not released. */
BOOL SetStringFromJSON(const json_t *json_p, char **value_ss);

/* ---- Writers by key ---------------------------------------------------- */
/* Each attaches the member key_s, replacing a member of the same name, and
 * gives FALSE when the value cannot be created or attached. */

/* value_p passes to jansson whether or not attaching succeeds. */
BOOL SetJSONValue(json_t *json_p, const char *key_s, json_t *value_p);
/* A null value_s writes JSON null. */
BOOL SetJSONString(json_t *json_p, const char *key_s, const char *value_s);
BOOL SetJSONNull(json_t *json_p, const char *key_s);
BOOL SetJSONInteger(json_t *json_p, const char *key_s, int32 value);
BOOL SetJSONReal(json_t *json_p, const char *key_s, double value);
BOOL SetJSONBoolean(json_t *json_p, const char *key_s, BOOL value);
/* Adds a JSON string only when there is one: a null value_s adds nothing and
 * gives TRUE. */
BOOL AddValidJSONString(json_t *parent_p, const char *key_s, const char *value_s);

/* TRUE for a null pointer, an object or array with no members and a string
 * that IsStringEmpty calls empty; numbers, booleans and null never are. */
BOOL IsJSONEmpty(const json_t *json_p);

#ifdef __cplusplus
}
#endif

#endif
