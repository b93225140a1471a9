/* Typed accessors over jansson values: each reads or writes one member of a
 * JSON object, or one JSON value, as a C type and reports a plain success
 * flag. On failure the target is left untouched. */
#ifndef JSON_UTIL_H
#define JSON_UTIL_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* jansson's value type; only pointed to here, so its header stays with the
 * modules that work on JSON. */
typedef struct json_t json_t;

/* ---- Readers by key ---------------------------------------------------- */
/* A missing member, or a json_p that is not an object, gives FALSE (null for
 * GetJSONString), leaves the target untouched and logs nothing. */

/* The member's text when it is a JSON string; it belongs to the JSON value. */
const char *GetJSONString(const json_t *json_p, const char *key_s);
BOOL GetJSONBoolean(const json_t *json_p, const char *key_s, BOOL *value_p);

/* ---- Writers by key ---------------------------------------------------- */
/* Each attaches the member key_s, replacing a member of the same name, and
 * gives FALSE when the value cannot be created or attached. */

/* A null value_s writes JSON null. */
BOOL SetJSONString(json_t *json_p, const char *key_s, const char *value_s);
BOOL SetJSONBoolean(json_t *json_p, const char *key_s, BOOL value);

#ifdef __cplusplus
}
#endif

#endif
