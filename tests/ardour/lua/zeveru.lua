-- Shared helpers, loaded with dofile() by the other scripts.
local U = {}

U.VST3_UID = "ABCDEF019182FAEB54736C7952617631" -- from the VST3 cache (ardour-vst3-scanner)
U.LV2_URI  = "urn:tessaly:ve-zeveru"

-- the first plug-in insert on the route
function U.first_plugin(route)
  local proc = route:nth_plugin(0)
  assert(proc and not proc:isnil(), "no plug-in on route " .. route:name())
  return proc, proc:to_insert(), proc:to_insert():plugin(0)
end

-- Control-port parameters (for the VST3: all 14 JUCE parameters; for the LV2: Free Wheeling, Enabled).
-- Returns a list of {n = control index for set/get_processor_param, id = parameter id, label = ...}
function U.controls(plugin)
  local r, n = {}, 0
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(j) and plugin:parameter_is_input(j) then
      r[#r + 1] = { n = n, id = j, label = plugin:parameter_label(j) }
      n = n + 1
    end
  end
  return r
end

-- LV2 patch properties: automation controls of type PluginPropertyAutomation (8) on the insert.
-- Returns a list of {param = Evoral.Parameter, ac = AutomationControl, sym = "space", name = ...}
function U.properties(insert)
  local au, r = insert:to_automatable(), {}
  for e in au:all_automatable_params():iter() do
    if e:type() == (ARDOUR.AutomationType.PluginPropertyAutomation or 8) then -- the enum value is not bound in 7.3
      local ac = au:automation_control(e, false)
      local name = ac:name()
      r[#r + 1] = { param = e, ac = ac, name = name, sym = name:match(":([^:]+)$") or name }
    end
  end
  return r
end

-- "PARAM <label> <value>" lines, easy to diff from the shell
function U.dump(proc, insert, plugin, tag)
  local lp = plugin:last_preset()
  print(string.format("%s plugin=%q type=%d uid=%s last_preset=%q valid=%s", tag, plugin:name(),
    insert:type(), plugin:unique_id(), lp.label, tostring(lp.valid)))
  for _, c in ipairs(U.controls(plugin)) do
    print(string.format("%s PARAM %-18s %.9g", tag, c.label:gsub(" ", "_"), ARDOUR.LuaAPI.get_processor_param(proc, c.n, true)))
  end
  for _, p in ipairs(U.properties(insert)) do
    print(string.format("%s PROP  %-18s %.9g", tag, p.sym, p.ac:get_value()))
  end
end

-- Apply "key=value" settings.
--   preset=<label>     : Plugin:preset_by_label + Plugin:load_preset
--   <Label>=<number>   : control parameter by label (VST3: normalised 0..1) via LuaAPI.set_processor_param
--   prop:<sym>=<number>: LV2 patch property by symbol (plain units) via AutomationControl:set_value
function U.apply(proc, insert, plugin, settings)
  for _, kv in ipairs(settings) do
    local k, v = kv:match("^([^=]+)=(.*)$")
    assert(k, "bad setting " .. kv)
    if k == "preset" then
      local ps = plugin:preset_by_label(v)
      assert(ps and ps.valid, "no preset " .. v)
      print("load_preset", v, ps.uri, plugin:load_preset(ps))
    elseif k:match("^prop:") then
      local sym, done = k:sub(6), false
      for _, p in ipairs(U.properties(insert)) do
        if p.sym == sym then
          p.ac:set_value(tonumber(v), PBD.GroupControlDisposition.NoGroup)
          print(string.format("set property %s = %s -> reads %.9g", sym, v, p.ac:get_value()))
          done = true
        end
      end
      assert(done, "no property " .. sym)
    else
      local done = false
      for _, c in ipairs(U.controls(plugin)) do
        if c.label == k then
          local ok = ARDOUR.LuaAPI.set_processor_param(proc, c.n, tonumber(v))
          print(string.format("set_processor_param %s (n=%d) = %s -> %s, reads %.9g", k, c.n, v, tostring(ok),
            ARDOUR.LuaAPI.get_processor_param(proc, c.n, true)))
          done = true
        end
      end
      assert(done, "no parameter " .. k)
    end
  end
end

-- guard against a track that does not reach the master (would export silence)
function U.check_routing(session)
  local io = session:route_by_name("In"):output()
  local ok = io:audio(0):connected_to("Master/audio_in 1") and io:audio(1):connected_to("Master/audio_in 2")
  assert(ok, "track In is not connected to Master: the export would be silent")
end

function U.export(session, folder, label, first, last)
  U.check_routing(session)
  local e = session:simple_export()
  -- the preset first: setting it resets the name, the folder and the range
  assert(e:set_preset("5e1f32aa-0000-4000-8000-0000000f32ee"), "set_preset failed: the export preset is missing")
  e:set_name(label) -- the file's name: the preset enables only the timespan's name
  e:set_folder(folder)
  e:set_range(first, last)
  assert(e:check_outputs(), "check_outputs failed")
  return e:run_export()
end

return U
