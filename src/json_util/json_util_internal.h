/* The JSON accessors that only this module and its tests use. */
#ifndef JSON_UTIL_INTERNAL_H
#define JSON_UTIL_INTERNAL_H

#include "json_util.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Readers by key ---------------------------------------------------- */
/* As the readers of json_util.h: a missing member, or a json_p that is not
 * an object, gives FALSE, leaves the target untouched and logs nothing. */

BOOL GetJSONInteger(const json_t *json_p, const char *key_s, int32 *value_p);
/* Only an integer of 0 or more; its low 32 bits are stored. */
BOOL GetJSONUnsignedInteger(const json_t *json_p, const char *key_s, uint32 *value_p);
BOOL GetJSONLong(const json_t *json_p, const char *key_s, int64 *value_p);
BOOL GetJSONReal(const json_t *json_p, const char *key_s, double *value_p);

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
/* As the writers of json_util.h: each attaches the member key_s, replacing
 * a member of the same name, and gives FALSE when the value cannot be
 * created or attached. */

/* value_p passes to jansson whether or not attaching succeeds. */
BOOL SetJSONValue(json_t *json_p, const char *key_s, json_t *value_p);
BOOL SetJSONNull(json_t *json_p, const char *key_s);
BOOL SetJSONInteger(json_t *json_p, const char *key_s, int32 value);
BOOL SetJSONReal(json_t *json_p, const char *key_s, double value);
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
