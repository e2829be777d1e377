-- The video benchmark's peer scene for LÖVE: a 640 x 360 window without vertical sync and
-- without sound, like the runner's (bench/media/Media_Video.cpp).
function love.conf(t)
  t.identity = "videobench"
  t.window.title = "videobench"
  t.window.width = 640
  t.window.height = 360
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
end
