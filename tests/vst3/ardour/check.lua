-- Loads the saved session in a new process, compares the plug-in's parameters with the saved values and
-- renders once more. Usage: check.lua <dir> NAME=VALUE...
local dir = arg[1]
local function die(msg) print("CHECK FAIL: " .. msg); os.exit(1) end

AudioEngine:set_backend("None (Dummy)", "", "")
if AudioEngine:start(false) ~= 0 then die("engine start") end
if not load_session(dir, "t") then die("load_session") end
local proc = Session:route_by_name("T"):nth_plugin(1)
if proc:isnil() then die("plugin missing after reload") end
local plug = proc:to_insert():plugin(0)

for i = 2, #arg do
  local name, value = string.match(arg[i], "^(.-)=(.*)$")
  local found = false
  for p = 0, plug:parameter_count() - 1 do
    if plug:parameter_label(p) == name then
      local v = ARDOUR.LuaAPI.get_processor_param(proc, p, true)
      print(string.format("after reload: %s = %g", name, v))
      if math.abs(v - tonumber(value)) > 1e-3 * math.max(1, math.abs(tonumber(value))) then
        die(name .. " not restored")
      end
      found = true
    end
  end
  if not found then die("no parameter " .. name) end
end

local ex = Session:simple_export()
ex:set_name("reloaded"); ex:set_folder(dir); ex:set_range(0, 2 * 48000)
if not ex:set_preset("75969a1c-3133-4694-864b-a1fa50e43348") then die("set_preset") end
if not ex:run_export() then die("run_export") end
print("CHECK OK")
