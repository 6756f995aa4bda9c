-- usage: ardour7-lua -- reopen.lua SESSION_DIR NAME [save]
-- Loads the saved session, prints the plug-in's parameters/properties as read back, optionally saves
-- again (a second save/close/reopen round), closes.
local U = dofile((os.getenv("ZV_LUADIR") or "/work/scratch-ardour/lua") .. "/plugutil.lua")
local t0 = U.now()
local s = load_session(arg[1], arg[2])
assert(s, "load_session failed")
local t1 = U.now()
local proc, insert, plugin = U.first_plugin(s:route_by_name("In"))
for i = 1, 5 do ARDOUR.LuaAPI.wait_for_process_callback(1, 1000) end
U.dump(proc, insert, plugin, "REOPEN")
if arg[3] == "save" then s:save_state("", false, false, false, false, false) end
close_session()
print(string.format("reopen.lua: load %.2f s, total %.2f s", t1 - t0, U.now() - t0))
