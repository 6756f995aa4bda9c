-- usage: ardour7-lua -- create.lua SESSION_DIR NAME
-- 48 kHz session, one stereo audio track "In", a 2 s stereo region "input" at timeline 0.
-- The region is made by bouncing the (empty, silent) track: 7.3's ardour7-lua has no import call.
local dir, name = arg[1], arg[2]
local t0 = ARDOUR.LuaAPI.monotonic_time()
local s = create_session(dir, name, 48000)
assert(s, "create_session failed")
print("nominal_sample_rate", s:nominal_sample_rate())
local tl = s:new_audio_track(2, 2, nil, 1, "In", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local t = tl:front()
assert(t and not t:isnil(), "new_audio_track failed")
-- Ardour connects the new track's outputs to the master in its "autoconnect" thread, later:
-- saving too soon stores a track that reaches nothing (measured: silent exports). Wait for it.
local function outputs_connected()
  local io = t:output()
  return io:audio(0):connected_to("Master/audio_in 1") and io:audio(1):connected_to("Master/audio_in 2")
end
local waited = 0
while not outputs_connected() and waited < 5000 do ARDOUR.LuaAPI.usleep(10000); waited = waited + 10 end
if not outputs_connected() then
  print("autoconnect did not happen within 5 s: connecting In -> Master by hand")
  t:output():audio(0):connect("Master/audio_in 1"); t:output():audio(1):connect("Master/audio_in 2")
end
assert(outputs_connected(), "track outputs not connected to the master")
print(string.format("track outputs connected to master after %d ms", waited))
local itt = ARDOUR.InterThreadInfo()
local r = t:bounce_range(0, 96000, itt, ARDOUR.LuaAPI.nil_proc(), false, "input")
assert(r and not r:isnil(), "bounce_range failed")
t:playlist():add_region(r, Temporal.timepos_t(0), 1, false)
print("region", r:name(), "position", r:position():str(), "length", r:length():str())
print("session range after add_region:", s:locations():session_range_location())
s:save_state("", false, false, false, false, false)
close_session()
print(string.format("create.lua done in %.2f s", (ARDOUR.LuaAPI.monotonic_time() - t0) / 1e6))
