-- usage: ardour7-lua -- sweep.lua SESSION_DIR NAME KEY VALUE [VALUE ...]
-- The session must already hold the plug-in (first processor on "In"). For each VALUE, sets KEY
-- (a control label such as "Space", or prop:<symbol> for an LV2 property, as in plugutil.apply),
-- lets the engine run, and saves a snapshot "sweep-<i>" so that tools/plugin_state.py can read
-- what the plug-in itself stored. The main snapshot is not touched.
local U = dofile((os.getenv("ZV_LUADIR") or "/work/scratch-ardour/lua") .. "/plugutil.lua")
local s = load_session(arg[1], arg[2])
assert(s, "load_session failed")
local proc, insert, plugin = U.first_plugin(s:route_by_name("In"))
for i = 4, #arg do
  U.apply(proc, insert, plugin, { arg[3] .. "=" .. arg[i] })
  for k = 1, 5 do ARDOUR.LuaAPI.wait_for_process_callback(1, 1000) end
  s:save_state("sweep-" .. (i - 3), false, false, false, false, false)
  print(string.format("SWEEP %d %s=%s", i - 3, arg[3], arg[i]))
end
close_session()
