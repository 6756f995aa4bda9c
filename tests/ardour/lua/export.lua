-- usage: ardour7-lua -- export.lua SESSION_DIR NAME OUT_FOLDER OUT_LABEL START END
-- Loads the saved session and exports samples START..END of the master through Session:simple_export()
-- with the private export preset (32-bit float WAV at the session rate, no dither, normalising, trim
-- or tags); closes without saving.
local U = dofile(assert(os.getenv("ZEVERU_ARDOUR_LUA"), "ZEVERU_ARDOUR_LUA names the scripts folder") .. "/zeveru.lua")
local s = assert(load_session(arg[1], arg[2]), "load_session failed")
local ok = U.export(s, arg[3], arg[4], tonumber(arg[5]), tonumber(arg[6]))
close_session()
assert(ok, "run_export failed")
