-- The physics benchmark's peer runs without a window or sound.
function love.conf(t)
  t.window = nil
  t.modules.window = false
  t.modules.graphics = false
  t.modules.audio = false
  t.modules.sound = false
end
