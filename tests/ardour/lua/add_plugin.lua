-- usage: ardour7-lua -- add_plugin.lua SESSION_DIR NAME vst3|lv2 [newpreset=LABEL] [setting ...] [export=FOLDER:LABEL]
-- Loads the saved session, adds VE Zeveru (VST3 by its uid, or LV2 by URI) as the first (pre-fader)
-- processor of track "In", applies the settings (see plugutil.lua), optionally exports in this same
-- process, saves and closes.
local U = dofile((os.getenv("ZV_LUADIR") or "/work/scratch-ardour/lua") .. "/plugutil.lua")
local dir, name, kind = arg[1], arg[2], arg[3]
local settings, exp, newpreset = {}, nil, ""
for i = 4, #arg do
  if arg[i]:match("^export=") then exp = arg[i]:sub(8)
  elseif arg[i]:match("^newpreset=") then newpreset = arg[i]:sub(11) -- preset name given to new_plugin
  else settings[#settings + 1] = arg[i] end
end
local t0 = U.now()
local s = load_session(dir, name)
assert(s, "load_session failed")
local t1 = U.now()
local route = s:route_by_name("In")
local proc
if kind == "vst3" then
  proc = ARDOUR.LuaAPI.new_plugin(s, U.VST3_UID, ARDOUR.PluginType.VST3, newpreset)
else
  proc = ARDOUR.LuaAPI.new_plugin(s, U.LV2_URI, ARDOUR.PluginType.LV2, newpreset)
end
assert(proc and not proc:isnil(), "new_plugin failed (is the plug-in discovered?)")
local rv = route:add_processor_by_index(proc, 0, nil, true)
assert(rv == 0, "add_processor_by_index returned " .. tostring(rv))
local _, insert, plugin = U.first_plugin(route)
U.dump(proc, insert, plugin, "BEFORE")
U.apply(proc, insert, plugin, settings)
-- let a few process cycles run so that LV2 patch:Set messages reach the plug-in
for i = 1, 5 do ARDOUR.LuaAPI.wait_for_process_callback(1, 1000) end
U.dump(proc, insert, plugin, "SET")
local t2 = U.now()
if exp then
  local folder, label = exp:match("^(.*):([^:]+)$")
  print("in-process export", U.export(s, folder, label))
end
local t3 = U.now()
s:save_state("", false, false, false, false, false)
close_session()
print(string.format("add_plugin.lua: load %.2f s, add+set %.2f s, export %.2f s, save+close %.2f s",
  t1 - t0, t2 - t1, t3 - t2, U.now() - t3))
