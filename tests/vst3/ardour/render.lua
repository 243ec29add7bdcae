-- Creates a session with a noise source feeding the plug-in on a stereo track, sets every NAME=VALUE,
-- renders the master bus to set.wav and saves the session. Usage: render.lua <dir> <plugin name> NAME=VALUE...
local dir, pname = arg[1], arg[2]
local function die(msg) print("RENDER FAIL: " .. msg); os.exit(1) end

local settings = {}
for i = 3, #arg do
  local name, value = string.match(arg[i], "^(.-)=(.*)$")
  settings[#settings + 1] = { name = name, value = tonumber(value) }
end

AudioEngine:set_backend("None (Dummy)", "", "")
if AudioEngine:start(false) ~= 0 then die("engine start") end
if not create_session(dir, "t", 48000) then die("create_session") end
local tr = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                                   ARDOUR.TrackMode.Normal, false, false):front()
local gen = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Noise")
if gen:isnil() then die("no ACE Noise") end
tr:add_processor_by_index(gen, 0, nil, true)
local proc = ARDOUR.LuaAPI.new_plugin(Session, pname, ARDOUR.PluginType.VST3, "")
if proc:isnil() then die("plugin not found: " .. pname) end
tr:add_processor_by_index(proc, 1, nil, true)
local plug = proc:to_insert():plugin(0)
print("plugin:", plug:name(), "parameters", plug:parameter_count())

local function index_of(name)
  for i = 0, plug:parameter_count() - 1 do
    if plug:parameter_label(i) == name then return i end
  end
  die("no parameter " .. name)
end

local function render(name)
  local ex = Session:simple_export()
  ex:set_name(name); ex:set_folder(dir); ex:set_range(0, 2 * 48000)
  if not ex:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") then die("set_preset") end
  if not ex:run_export() then die("run_export " .. name) end
end

for _, s in ipairs(settings) do
  local i = index_of(s.name)
  if not ARDOUR.LuaAPI.set_processor_param(proc, i, s.value) then die("set " .. s.name) end
  print(string.format("set %s (%d) = %g, reads %g", s.name, i, s.value,
                      ARDOUR.LuaAPI.get_processor_param(proc, i, true)))
end
render("set")

Session:save_state("", false, false, false, false, false)
print("RENDER OK")
