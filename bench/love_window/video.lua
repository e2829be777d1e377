-- The video benchmark's scene in LÖVE, the same-run peer of runner_media_bench's video mode
-- (bench/media/Media_Video.cpp): the same Theora clip played by love.graphics.newVideo in real
-- time and drawn over the window each 60th of a second, to its end; the processor time of the
-- whole process (its decoding thread included) over the frames the clip shows:
--   love bench/love_window video CLIP SECONDS
-- LÖVE reads only inside its own folders, so the clip is copied into its save folder first. The
-- window is the clip's size, as the runner's.
local pump_events = require("events")
local kTick, kFps = 1 / 60, 30
local kWidth, kHeight = 640, 360

local video
local seconds = 1
local wall_start, cpu_start
local ticks = 0

function love.load(args)
  local clip = assert(args[1], "usage: love bench/love_window video CLIP SECONDS")
  seconds = tonumber(args[2]) or seconds
  assert(love.window.setMode(kWidth, kHeight, {vsync = 0}))
  local file = assert(io.open(clip, "rb"))
  local bytes = file:read("*a")
  file:close()
  assert(love.filesystem.write("clip.ogv", bytes))
  video = love.graphics.newVideo("clip.ogv")
  video:play()
end

function love.run()
  if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
  love.timer.step()
  wall_start, cpu_start = love.timer.getTime(), os.clock()
  local next_tick = wall_start
  return function()
    local quit = pump_events()
    if quit then return quit end
    love.graphics.origin()
    love.graphics.clear(0, 0, 0)
    love.graphics.draw(video, 0, 0)
    love.graphics.present()
    ticks = ticks + 1
    if not video:isPlaying() then
      local wall, cpu = love.timer.getTime() - wall_start, os.clock() - cpu_start
      local shown = seconds * kFps
      print(string.format("video love cpu %.3f ms a shown frame (%d frames of 640 x 360 over %.2f s, %d display frames)",
                          cpu * 1000 / shown, shown, wall, ticks))
      return 0
    end
    next_tick = next_tick + kTick
    local wait = next_tick - love.timer.getTime()
    if wait > 0 then love.timer.sleep(wait) end
  end
end
