-- usage: ardour7-lua -- reopen.lua SESSION_DIR NAME
-- Loads the saved session, prints the plug-in's parameters as Ardour reads them back, lets the
-- plug-in run a few cycles, saves again and closes.
local U = dofile(assert(os.getenv("ZEVERU_ARDOUR_LUA"), "ZEVERU_ARDOUR_LUA names the scripts folder") .. "/zeveru.lua")
local s = assert(load_session(arg[1], arg[2]), "load_session failed")
local proc, insert, plugin = U.first_plugin(s:route_by_name("In"))
for i = 1, 5 do ARDOUR.LuaAPI.wait_for_process_callback(1, 1000) end
U.dump(proc, insert, plugin, "REOPEN")
s:save_state("", false, false, false, false, false)
close_session()
