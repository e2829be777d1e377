-- The bunnymark's peer scene for LÖVE: a 1280 x 720 window without vertical sync and without
-- sound, like the runner's bunnymark.
function love.conf(t)
  t.identity = "bunnymark"
  t.window.title = "bunnymark"
  t.window.width = 1280
  t.window.height = 720
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
