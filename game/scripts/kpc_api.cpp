// kpc_api: the client of the games portal's web API. kpc_get_query_param reads the launch
// parameters ("key=value", or "key" alone for true); the request functions ask the portal for the
// player's profile, the game's challenges, a score submission and the score tables, each one
// asynchronous HTTP request registered with the HTTP manager. A reply reaches the caller's
// callback as (http status, the reply's JSON struct with `success`), or without a callback as a
// Social asynchronous event whose map holds the reply.
//
// The portal's address is global.kpc_api_address, set from one constant at start; tests point it
// at a loopback server (with -global where the runner runs the game).

#include "game/Game_Names.h"

namespace game::kpc_api {

// The portal API's scheme and host.
constexpr char kPortalApiAddress[] = "https://api.kp.games";
// The Social asynchronous event (an Other event's subtype).
constexpr int32_t kSocialEvent = 70;

// The struct of a function's static variables.
Value Statics(script::CompiledFunction p_function) {
  return f_static_get(tsl::Method(p_function, nullptr));
}

// `value == pointer_null`.
bool IsNullPointer(const Value& p_value) {
  return script::IsKind(p_value, script::ValueKind::Ptr) && p_value.ptr == nullptr;
}

Value ProfileAddress() {
  return global[v_kpc_api_address] + "/kp/profile"_s;
}
Value GamesAddress() {
  return global[v_kpc_api_address] + "/kp/games/"_s;
}
Value SubmitAddress() {
  return global[v_kpc_api_address] + "/kp/v2"_s;
}

// A request function's step 1: a callback must be a method when it is given.
void CheckCallback(const Value& p_callback, const Value& p_message) {
  if (p_callback != undefined && !f_is_method(p_callback)) tsl::Throw(p_message);
}

// The function's `_defaultOptions`, built from p_members on its first call and kept for the run.
template <typename Build>
Value DefaultOptions(script::CompiledFunction p_function, Build&& p_build) {
  Value statics = Statics(p_function);
  if (f_variable_struct_get(statics, "_defaultOptions"_s) == undefined)
    f_variable_struct_set(statics, "_defaultOptions"_s, p_build());
  return f_variable_struct_get(statics, "_defaultOptions"_s);
}

// The asset's own function does nothing.
TSL_SCRIPT_IN(game::kpc_api, kpc_api) {
  return undefined;
}

// keyValueSplit (text, delimiter): [before, after] the first delimiter, or [text, true] without one.
TSL_SCRIPT_IN(game::kpc_api, anon_40_1_40_tsl_Script_kpc_get_query_param, text, delimiter) {
  const Value pos = f_string_pos(delimiter, text);
  if (pos == 0) return tsl::NewArray({text, true});
  return tsl::NewArray(
      {f_string_copy(text, 1, pos - 1), f_string_copy(text, pos + 1, f_string_length(text) - 1)});
}

TSL_SCRIPT_IN(game::kpc_api, kpc_get_query_param, key) {
  Value statics = Statics(tsl_Script_kpc_get_query_param);
  if (f_variable_struct_get(statics, "keyValueSplit"_s) == undefined)
    statics[v_keyValueSplit] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_kpc_get_query_param, nullptr);
  if (f_variable_struct_get(statics, "_cachedParams"_s) == undefined) {
    Value params = tsl::NewStruct();
    for (Value i = 0; i < f_parameter_count(); ++i) {
      const Value pair = statics[v_keyValueSplit](f_parameter_string(i), "="_s);
      f_variable_struct_set(params, pair[0], pair[1]);
    }
    statics[v__cachedParams] = params;
  }
  return f_variable_struct_get(statics[v__cachedParams], key);
}

// A new struct of the defaults' members, each taken from p_struct where it is neither undefined
// nor pointer_null; members the defaults lack are left out.
TSL_SCRIPT_IN(game::kpc_api, __kpc_struct_from_default, defaults, struct_) {
  const Value source = struct_ == undefined ? tsl::NewStruct() : struct_;
  Value result = tsl::NewStruct();
  const Value names = f_variable_struct_get_names(defaults);
  for (Value i = f_array_length(names) - 1; i >= 0; --i) {
    const Value name = names[i];
    Value value = f_variable_struct_get(source, name);
    if (value == undefined || IsNullPointer(value)) value = f_variable_struct_get(defaults, name);
    f_variable_struct_set(result, name, value);
  }
  return result;
}

// "?" and "key=value&" for each defined key, the keys from the last to the first; not encoded.
TSL_SCRIPT_IN(game::kpc_api, __kpc_struct_to_params, struct_, keys) {
  Value text = "?"_s;
  const Value count = f_is_array(keys) ? f_array_length(keys) : Value(0);
  for (Value i = count - 1; i >= 0; --i) {
    const Value key = keys[i];
    const Value value = f_variable_struct_get(struct_, key);
    if (value != undefined) text += key + "="_s + f_string(value) + "&"_s;
  }
  return text;
}

// The request with the JSON headers, registered with the manager under its id.
TSL_SCRIPT_IN(game::kpc_api, __kpc_http_request, url, method, listener, callback, body) {
  const Value sent = body == undefined ? Value(""_s) : body;
  const Value headers = f_ds_map_create();
  f_ds_map_set(headers, "Content-Type"_s, "application/json"_s);
  f_ds_map_set(headers, "Access-Control-Allow-Credentials"_s, "true"_s);
  const Value id = f_http_request(url, method, headers, sent);
  f_ds_map_destroy(headers);
  return HttpManagerInstance()[v_register](id, listener, callback);
}

// The reply's JSON (an empty struct for an empty body) with `success`, handed to the callback.
TSL_SCRIPT_IN(game::kpc_api, __kpc_callback_asyncListener, asyncLoad, callback) {
  const Value text = f_ds_map_find_value(asyncLoad, "result"_s);
  Value result = text != ""_s ? f_json_parse(text) : tsl::NewStruct();
  const Value status = f_ds_map_find_value(asyncLoad, "http_status"_s);
  result[v_success] = status == 200;
  callback(status, result);
}

// structToMap (struct, map): every member of the struct set in the map, the last name first.
TSL_SCRIPT_IN(game::kpc_api, anon_40_1_40_tsl_Script___kpc_event_asyncListener, struct_, map) {
  const Value names = f_variable_struct_get_names(struct_);
  for (Value i = f_array_length(names) - 1; i >= 0; --i) {
    const Value name = names[i];
    f_ds_map_set(map, name, f_variable_struct_get(struct_, name));
  }
  return map;
}

// The reply as a Social event: its id, status and success, then the members of its JSON.
TSL_SCRIPT_IN(game::kpc_api, __kpc_event_asyncListener, asyncLoad) {
  Value statics = Statics(tsl_Script___kpc_event_asyncListener);
  if (f_variable_struct_get(statics, "structToMap"_s) == undefined)
    statics[v_structToMap] =
        tsl::Method(tsl_Script_anon_40_1_40_tsl_Script___kpc_event_asyncListener, nullptr);
  const Value map = f_ds_map_create();
  f_ds_map_set(map, "id"_s, f_ds_map_find_value(asyncLoad, "id"_s));
  const Value status = f_ds_map_find_value(asyncLoad, "http_status"_s);
  f_ds_map_set(map, "httpStatus"_s, status);
  f_ds_map_set(map, "success"_s, status == 200);
  const Value text = f_ds_map_find_value(asyncLoad, "result"_s);
  if (text != ""_s) statics[v_structToMap](f_json_parse(text), map);
  f_event_perform_async(kSocialEvent, map);
}

// The listener a request function registers: the callback's, or the Social event's without one.
static Value ListenerFor(const Value& p_callback) {
  return p_callback != undefined ? tsl::Method(tsl_Script___kpc_callback_asyncListener, nullptr)
                                 : tsl::Method(tsl_Script___kpc_event_asyncListener, nullptr);
}

TSL_SCRIPT_IN(game::kpc_api, kpc_profile_get_info, callback) {
  CheckCallback(callback, "[ERROR] kpc_profile_get_info, param 'callback' must be of type method."_s);
  const Value listener = callback ? tsl::Method(tsl_Script___kpc_callback_asyncListener, nullptr)
                                  : tsl::Method(tsl_Script___kpc_event_asyncListener, nullptr);
  return __kpc_http_request(ProfileAddress(), "GET"_s, listener, callback, undefined);
}

TSL_SCRIPT_IN(game::kpc_api, kpc_challenge_get_challenges, callback, options) {
  CheckCallback(callback, "[ERROR] kpc_challenge_get_challenges, param 'callback' must be of type method."_s);
  const Value listener = ListenerFor(callback);
  const Value defaults = DefaultOptions(tsl_Script_kpc_challenge_get_challenges, [] {
    return tsl::NewStruct(
        {{v_trackId, kpc_get_query_param("track"_s)}, {v_pageSize, undefined}, {v_page, undefined}});
  });
  const Value chosen = __kpc_struct_from_default(defaults, options);
  const Value game = kpc_get_query_param("game"_s);
  const Value track = chosen[v_trackId];
  if (game == undefined || track == undefined)
    tsl::Throw("[ERROR] kpc_challenge_get_challenges, required query params not found."_s);
  const Value url = GamesAddress() + game + "/challenges"_s +
                    __kpc_struct_to_params(chosen, tsl::NewArray({"page"_s, "pageSize"_s, "trackId"_s}));
  return __kpc_http_request(url, "GET"_s, listener, callback, undefined);
}

TSL_SCRIPT_IN(game::kpc_api, kpc_challenge_submit_score, score, callback, options) {
  CheckCallback(callback, "[ERROR] kpc_challenge_submit_score, param 'callback' must be of type method."_s);
  const Value listener = ListenerFor(callback);
  const Value rounded = f_round(score);
  const Value defaults = DefaultOptions(tsl_Script_kpc_challenge_submit_score, [] {
    return tsl::NewStruct({{v_challengeId, kpc_get_query_param("challenge"_s)}});
  });
  const Value chosen = __kpc_struct_from_default(defaults, options);
  const Value game = kpc_get_query_param("game"_s);
  const Value track = kpc_get_query_param("track"_s);
  const Value challenge = chosen[v_challengeId];
  if (game == undefined || track == undefined || challenge == undefined)
    tsl::Throw("[ERROR] kpc_challenge_submit_score, required query params not found."_s);
  const Value hash = f_sha1_string_utf8(game + challenge + track + f_string(rounded));
  const Value body =
      f_json_stringify(tsl::NewStruct({{v_releaseTrackId, track}, {v_score, rounded}, {v_hash, hash}}));
  const Value url = SubmitAddress() + "/games/"_s + game + "/challenges/"_s + challenge + "/scores"_s;
  return __kpc_http_request(url, "POST"_s, listener, callback, body);
}

// The two score tables' requests: the challenge's path followed by p_table and the query.
Value ScoreTableRequest(script::CompiledFunction p_function, const Value& p_callback, const Value& p_options,
                        const char* p_name, const Value& p_table) {
  CheckCallback(p_callback,
                f_string("[ERROR] {0}, param 'callback' must be of type method."_s, Value(p_name)));
  const Value listener = ListenerFor(p_callback);
  const Value defaults = DefaultOptions(p_function, [] {
    return tsl::NewStruct({{v_trackId, kpc_get_query_param("track"_s)},
                           {v_challengeId, kpc_get_query_param("challenge"_s)},
                           {v_pageSize, undefined},
                           {v_page, undefined}});
  });
  const Value chosen = __kpc_struct_from_default(defaults, p_options);
  const Value game = kpc_get_query_param("game"_s);
  const Value track = chosen[v_trackId];
  const Value challenge = chosen[v_challengeId];
  if (game == undefined || track == undefined || challenge == undefined)
    tsl::Throw(f_string("[ERROR] {0}, required query params not found."_s, Value(p_name)));
  const Value url = GamesAddress() + game + "/challenges/"_s + challenge + p_table +
                    __kpc_struct_to_params(chosen, tsl::NewArray({"page"_s, "pageSize"_s, "trackId"_s}));
  return __kpc_http_request(url, "GET"_s, listener, p_callback, undefined);
}

TSL_SCRIPT_IN(game::kpc_api, kpc_challenge_get_global_scores, callback, options) {
  return ScoreTableRequest(tsl_Script_kpc_challenge_get_global_scores, callback, options,
                           "kpc_challenge_get_global_scores", "/scores"_s);
}

TSL_SCRIPT_IN(game::kpc_api, kpc_challenge_get_user_scores, callback, options) {
  return ScoreTableRequest(tsl_Script_kpc_challenge_get_user_scores, callback, options,
                           "kpc_challenge_get_user_scores", "/user-scores"_s);
}

TSL_SCRIPT_IN(game::kpc_api, kpc_get_profile, callback) {
  f_show_debug_message(
      "[WARNING] kpc_get_profile, function is deprecated and will be removed in the future; use "
      "'kpc_profile_get_info' instead."_s);
  kpc_profile_get_info(callback);
}

TSL_SCRIPT_IN(game::kpc_api, kpc_submit_challenge_score, score, callback) {
  f_show_debug_message(
      "[WARNING] kpc_submit_challenge_score, function is deprecated and will be removed in the future; use "
      "'kpc_challenge_submit_score' instead."_s);
  kpc_challenge_submit_score(score, callback, undefined);
}

// The asset's top level: its functions as global methods, and the portal's address.
TSL_GLOBAL_SCRIPT_IN(game::kpc_api, kpc_api) {
  global[v_kpc_api_address] = Value(kPortalApiAddress);
  global[v_kpc_get_query_param] = tsl::Method(tsl_Script_kpc_get_query_param, nullptr);
  global[v_kpc_profile_get_info] = tsl::Method(tsl_Script_kpc_profile_get_info, nullptr);
  global[v_kpc_challenge_get_challenges] = tsl::Method(tsl_Script_kpc_challenge_get_challenges, nullptr);
  global[v_kpc_challenge_submit_score] = tsl::Method(tsl_Script_kpc_challenge_submit_score, nullptr);
  global[v_kpc_challenge_get_global_scores] =
      tsl::Method(tsl_Script_kpc_challenge_get_global_scores, nullptr);
  global[v_kpc_challenge_get_user_scores] = tsl::Method(tsl_Script_kpc_challenge_get_user_scores, nullptr);
  global[v_kpc_get_profile] = tsl::Method(tsl_Script_kpc_get_profile, nullptr);
  global[v_kpc_submit_challenge_score] = tsl::Method(tsl_Script_kpc_submit_challenge_score, nullptr);
}

}  // namespace game::kpc_api
