-- usage: ardour7-lua -- create.lua SESSION_DIR NAME [REGION_SAMPLES]
-- A 48 kHz session with one stereo track "In". With REGION_SAMPLES, a stereo region "input" of that
-- length at timeline 0, made by bouncing the silent track (7.3's ardour7-lua has no import call): the
-- test then writes its own samples into the bounced files.
local dir, name, length = arg[1], arg[2], tonumber(arg[3] or "0")
local s = assert(create_session(dir, name, 48000), "create_session failed")
local t = s:new_audio_track(2, 2, nil, 1, "In", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
assert(t and not t:isnil(), "new_audio_track failed")
-- Ardour connects a new track to the master later, in its own thread: a session saved before that
-- exports silence (measured), so wait, and connect by hand after 5 s.
local function connected()
  local io = t:output()
  return io:audio(0):connected_to("Master/audio_in 1") and io:audio(1):connected_to("Master/audio_in 2")
end
local waited = 0
while not connected() and waited < 5000 do ARDOUR.LuaAPI.usleep(10000); waited = waited + 10 end
if not connected() then
  t:output():audio(0):connect("Master/audio_in 1"); t:output():audio(1):connect("Master/audio_in 2")
end
assert(connected(), "the track's outputs do not reach the master")
if length > 0 then
  local r = t:bounce_range(0, length, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "input")
  assert(r and not r:isnil(), "bounce_range failed")
  t:playlist():add_region(r, Temporal.timepos_t(0), 1, false)
end
s:save_state("", false, false, false, false, false)
close_session()
