-- usage: ardour7-lua -- add_plugin.lua SESSION_DIR NAME vst3|lv2 [SETTING ...]
-- Loads the saved session, adds VE Zeveru (the VST3 by its class id, the LV2 by its URI) as the first
-- processor of track "In", applies the settings (see zeveru.lua), saves and closes.
local U = dofile(assert(os.getenv("ZEVERU_ARDOUR_LUA"), "ZEVERU_ARDOUR_LUA names the scripts folder") .. "/zeveru.lua")
local dir, name, kind = arg[1], arg[2], arg[3]
local settings = {}
for i = 4, #arg do settings[#settings + 1] = arg[i] end
local s = assert(load_session(dir, name), "load_session failed")
local route = s:route_by_name("In")
local proc
if kind == "vst3" then
  proc = ARDOUR.LuaAPI.new_plugin(s, U.VST3_UID, ARDOUR.PluginType.VST3, "")
else
  proc = ARDOUR.LuaAPI.new_plugin(s, U.LV2_URI, ARDOUR.PluginType.LV2, "")
end
assert(proc and not proc:isnil(), "new_plugin failed: Ardour did not find the " .. kind)
assert(route:add_processor_by_index(proc, 0, nil, true) == 0, "add_processor_by_index failed")
local _, insert, plugin = U.first_plugin(route)
U.apply(proc, insert, plugin, settings)
-- a few process cycles, so that the LV2's patch:Set messages reach the plug-in before the save
for i = 1, 5 do ARDOUR.LuaAPI.wait_for_process_callback(1, 1000) end
U.dump(proc, insert, plugin, "SET")
s:save_state("", false, false, false, false, false)
close_session()
