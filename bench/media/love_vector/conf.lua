-- The vector benchmark's peer scene for LÖVE: a 1280 x 720 window without vertical sync and
-- without sound, like the runner's (bench/media/Media_Vector.cpp).
function love.conf(t)
  t.identity = "vectorbench"
  t.window.title = "vectorbench"
  t.window.width = 1280
  t.window.height = 720
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
end
