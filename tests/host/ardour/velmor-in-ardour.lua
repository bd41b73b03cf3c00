-- Velmor in a real host: Ardour 7 headless (ardour7-lua) on its dummy backend, in two runs.
-- Run "play": a music track carries Velmor, a key track feeds Velmor's sidechain through a
-- send; the music's level must drop while the key plays and come back when it stops. Then
-- parameters are set and the session is saved and closed.
-- Run "reload": a new Ardour process loads the session; Velmor, its sidechain input and its
-- parameters must come back. (Ardour 7.3's luasession, with any plug-in, often hangs or crashes
-- when one process closes a session and loads another, so each run has a process of its own.)
--
-- The dummy device "Sine Wave 1K, 1/3 Oct" gives each capture port a sine (-18 dBFS) a third of
-- an octave from its neighbour, 1 kHz in the middle: the music takes the 1 kHz port, the key
-- the one a third of an octave above, so the key sits in the music's band without being the
-- music itself (a sidechain that carries the input is ignored).
--
-- Environment: VELMOR_SESSION_DIR (the session's folder), VELMOR_RUN ("play" or "reload").
-- Prints "RESULT PASS" at the end, or "RESULT FAIL: <reason>".

local session_dir = os.getenv ("VELMOR_SESSION_DIR")
local run = os.getenv ("VELMOR_RUN")
local session_name = "velmor-host-test"
local velmor_class = "ABCDEF019182FAEB566C6D72566C6D31" -- the VST3 class id, from codes Vlmr / Vlm1
local failures = {}

local function fail (text)
	failures[#failures + 1] = text
	print ("FAIL: " .. text)
end

local function log (text) print ("velmor-ardour: " .. text) end

-- Polls cond every 100 ms for at most seconds; true once it holds.
local function wait_for (cond, seconds)
	for _ = 1, math.floor (seconds * 10) do
		if cond () then return true end
		ARDOUR.LuaAPI.usleep (100000)
	end
	return cond ()
end

local function level (route)
	return route:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
end

-- The level once it no longer moves: 1 s within 0.1 dB, within at most seconds.
local function settled_level (route, seconds)
	local last, stable = level (route), 0
	for _ = 1, math.floor (seconds * 10) do
		ARDOUR.LuaAPI.usleep (100000)
		local now = level (route)
		if math.abs (now - last) < 0.1 then stable = stable + 1 else stable = 0 end
		last = now
		if stable >= 10 then break end
	end
	return last
end

local function find_velmor (route)
	local i = 0
	while true do
		local proc = route:nth_plugin (i)
		if proc:isnil () then return nil end
		local insert = proc:to_plugininsert ()
		if not insert:isnil () and insert:plugin (0):name () == "Velmor" then return proc end
		i = i + 1
	end
end

-- Parameter index by its name (Ardour lists the automatable parameters, 0 to 1 each).
local function parameter_index (proc, name)
	local plugin = proc:to_plugininsert ():plugin (0)
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_label (i) == name then return i end
	end
	return nil
end

local function start_engine ()
	assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")
	AudioEngine:set_device_name ("Sine Wave 1K, 1/3 Oct")
	AudioEngine:set_sample_rate (48000)
	AudioEngine:set_buffer_size (256)
	assert (AudioEngine:start (false) == 0, "the dummy backend did not start")
end

local function capture_port (index) return "system:capture_" .. index end

-- Parameters away from their defaults, on their grids so that the plug-in keeps them exactly
-- (Ardour's VST3 values run 0 to 1): 12 dB, 55 %, 12 ms, 320 Hz, +3 dB/oct, Left / Right,
-- -9.6 dB, 20 %.
local wanted = { ["Max Cut"] = 0.5, ["Clarity"] = 0.25, ["Attack"] = 0.5, ["Low Limit"] = 0.4,
                 ["Key Tilt"] = 0.75, ["Stereo"] = 1.0, ["Output"] = 0.4, ["Ignore Noise"] = 0.2 }

local function check_parameters (proc, when)
	for name, value in pairs (wanted) do
		local i = parameter_index (proc, name)
		local now = i and ARDOUR.LuaAPI.get_processor_param (proc, i)
		if now == nil or math.abs (now - value) > 1e-4 then
			fail (string.format ("%s: %s reads %s, should be %.6f", when, name, tostring (now), value))
		else
			log (string.format ("%s: %s reads %.6f", when, name, now))
		end
	end
end

local function finish ()
	if #failures == 0 then print ("RESULT PASS") else print ("RESULT FAIL: " .. table.concat (failures, "; ")) end
end

---------------------------------------------------------------------------------------------
assert (session_dir, "VELMOR_SESSION_DIR is not set")
start_engine ()

if run == "reload" then
	assert (load_session (session_dir, session_name), "cannot load the saved session")
	local music = Session:route_by_name ("Music")
	assert (not music:isnil (), "the reloaded session has no Music track")
	local velmor = find_velmor (music)
	if velmor == nil then
		fail ("Velmor is gone from the reloaded Music track")
	else
		check_parameters (velmor, "after reloading")
		if velmor:to_plugininsert ():sidechain_input ():isnil () then fail ("the sidechain input is gone after reloading") end
	end
	finish ()
	close_session ()
	return
end

assert (run == "play", "VELMOR_RUN must be play or reload")
assert (create_session (session_dir, session_name, 48000), "cannot create a session")

-- Both tracks mono in, stereo out, their inputs left unconnected (connected below).
local tracks = Session:new_audio_track (1, 2, nil, 2, "Track", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, false)
local music, key = tracks:front (), tracks:back ()
music:set_name ("Music")
key:set_name ("Key")
for t in tracks:iter () do
	t:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
	t:input ():disconnect_all (nil)
end
-- With 8 capture ports, port 5 plays 1 kHz and port 6 a third of an octave above.
assert (music:input ():audio (0):connect (capture_port (5)) == 0, "cannot connect the music's input")
assert (key:input ():audio (0):connect (capture_port (6)) == 0, "cannot connect the key's input")

local velmor = ARDOUR.LuaAPI.new_plugin (Session, velmor_class, ARDOUR.PluginType.VST3, "")
if velmor:isnil () then
	-- What Ardour knows instead (listing is safe once a session exists).
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == ARDOUR.PluginType.VST3 then log ("Ardour knows the VST3 plug-in " .. p.name .. " " .. p.unique_id) end
	end
	error ("Ardour cannot make a Velmor instance (class " .. velmor_class .. ")")
end
assert (music:add_processor_by_index (velmor, 0, nil, true) == 0, "cannot insert Velmor on the music track")
assert (music:add_sidechain (velmor), "cannot give Velmor a sidechain input")
local sidechain = velmor:to_plugininsert ():sidechain_input ()
assert (not sidechain:isnil (), "Velmor has no sidechain input")

-- A send from the key track, before its fader, to every port of Velmor's sidechain; silent at first.
local send = ARDOUR.LuaAPI.new_send (Session, key, key:amp ()):to_send ()
assert (not send:isnil (), "cannot make the key's send")
send:gain_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
for i = 0, sidechain:n_ports ():n_audio () - 1 do
	local out = send:output ():audio (math.min (i, send:output ():n_ports ():n_audio () - 1))
	out:connect (sidechain:audio (i):name ())
end

-- Without the key: the music passes (1 kHz at -18 dBFS).
local dry = settled_level (music, 10)
log (string.format ("music without the key: %.2f dBFS", dry))
if math.abs (dry + 18) > 1 then fail (string.format ("the music should pass at -18 dBFS, reads %.2f", dry)) end

-- The key plays, 6 dB below the music, so that the music masks it: the music drops.
send:gain_control ():set_value (0.5, PBD.GroupControlDisposition.NoGroup)
if not wait_for (function () return level (music) < dry - 3 end, 10) then
	fail (string.format ("the music did not drop by 3 dB while the key played (%.2f dBFS)", level (music)))
end
local ducked = settled_level (music, 10)
log (string.format ("music while the key plays: %.2f dBFS (%.2f dB down)", ducked, dry - ducked))

-- The key stops: the music comes back.
send:gain_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
if not wait_for (function () return level (music) > dry - 0.5 end, 10) then
	fail (string.format ("the music did not come back after the key stopped (%.2f dBFS)", level (music)))
end
log (string.format ("music after the key stopped: %.2f dBFS", level (music)))

for name, value in pairs (wanted) do
	local i = parameter_index (velmor, name)
	if i == nil then fail ("Ardour shows no parameter " .. name)
	else ARDOUR.LuaAPI.set_processor_param (velmor, i, value) end
end
check_parameters (velmor, "before saving")

assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
finish ()
close_session ()
