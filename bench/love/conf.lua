-- The step benchmark's peer for LÖVE: no window and no sound, only the timer and Lua (LuaJIT).
function love.conf(t)
  t.identity = "stepbench"
  t.window = nil
  t.modules.window = false
  t.modules.graphics = false
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.keyboard = false
  t.modules.mouse = false
  t.modules.touch = false
end
