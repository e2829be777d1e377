-- The windowed LÖVE peers of the runner's benchmarks (main.lua): a 1280 x 720 window without
-- vertical sync (a scene of another size sets its own mode as it loads), and no sound, joysticks
-- or physics; graphics, video and the timer.
function love.conf(t)
  t.identity = "windowbench"
  t.window.title = "windowbench"
  t.window.width = 1280
  t.window.height = 720
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
