// objHttpManager: turns the asynchronous HTTP events, which reach every instance, into calls
// addressed by request: a request's id is registered with a listener and a callback, and the
// first reply carrying that id calls the listener once, with the reply's map and the callback.
// One instance at a time: a second one destroys itself in its Create.

#include "game/Game_Names.h"

namespace game::objhttpmanager {

// The "status" of an HTTP event that reports a request's progress.
constexpr int kHttpInProgress = 1;

// register (request id, listener, callback): the handler stored under the id's text, replacing one
// already there; returns the id.
TSL_SCRIPT_IN(game::objhttpmanager, anon_40_1_40_tsl_Object_objHttpManager_Create_0, request_id, listener,
              callback)
    ->Value {
  const Value handler = tsl::NewStruct({{v_asyncCallback, callback}, {v_asyncListener, listener}});
  f_variable_struct_set(self[v_requestHandlers], request_id, handler);
  return request_id;
}

// unregister (request id): the id's handler removed; nothing when there is none.
TSL_SCRIPT_IN(game::objhttpmanager, anon_40_2_40_tsl_Object_objHttpManager_Create_0, request_id) {
  f_variable_struct_remove(self[v_requestHandlers], request_id);
}

TSL_EVENT_IN(game::objhttpmanager, objHttpManager, Create, 0) {
  if (f_instance_number(objHttpManager) > 1 && f_instance_find(objHttpManager, 0) != self[v_id]) {
    f_instance_destroy();
    return;
  }
  self[v_requestHandlers] = tsl::NewStruct();
  self[v_register] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_objHttpManager_Create_0, self);
  self[v_unregister] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_objHttpManager_Create_0, self);
}

// Asynchronous HTTP: the reply's listener, when its id is registered, then the registration goes.
// A progress event of a request still receiving (status 1) is no reply: were it served, the reply
// would find no listener and the listener a map without its result.
TSL_EVENT_IN(game::objhttpmanager, objHttpManager, Other, 62) {
  if (f_ds_map_find_value(self[v_async_load], "status"_s) == kHttpInProgress) return;
  const Value id = f_ds_map_find_value(self[v_async_load], "id"_s);
  if (!f_variable_struct_exists(self[v_requestHandlers], id)) return;
  const Value handler = f_variable_struct_get(self[v_requestHandlers], id);
  handler[v_asyncListener](self[v_async_load], handler[v_asyncCallback]);
  f_variable_struct_remove(self[v_requestHandlers], id);
}

}  // namespace game::objhttpmanager
