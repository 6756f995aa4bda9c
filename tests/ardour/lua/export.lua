-- usage: ardour7-lua -- export.lua SESSION_DIR NAME OUT_FOLDER OUT_LABEL [PRESET_UUID]
-- Loads the saved session, exports the session range through Session:simple_export() with the
-- private export preset (32-bit float WAV, session rate, no dither/normalise/trim/tags), closes
-- without saving.
local U = dofile((os.getenv("ZV_LUADIR") or "/work/scratch-ardour/lua") .. "/plugutil.lua")
local t0 = U.now()
local s = load_session(arg[1], arg[2])
assert(s, "load_session failed")
local t1 = U.now()
print("session range", s:current_start_sample(), s:current_end_sample())
assert(s:current_end_sample() > s:current_start_sample(), "no session range")
local ok = U.export(s, arg[3], arg[4], arg[5])
print("run_export", ok)
local t2 = U.now()
close_session()
print(string.format("export.lua: load %.2f s, export %.2f s", t1 - t0, t2 - t1))
if not ok then os.exit(1) end
