-- The headless LÖVE peers of the runner's benchmarks (main.lua): no window, no graphics, no sound
-- and no input; the timer, threads, physics and Lua (LuaJIT) only.
function love.conf(t)
  t.identity = "runnerbench"
  t.window = nil
  t.modules.window = false
  t.modules.graphics = false
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.keyboard = false
  t.modules.mouse = false
  t.modules.touch = false
end
