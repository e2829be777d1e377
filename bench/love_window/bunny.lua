-- The bunnymark's scene in LÖVE, the same-run peer of the runner's bunnymark
-- (bench/bunny/Bunnymark_Main.cpp): 32 x 32 bunnies of the same silhouette moving and bouncing
-- in a 1280 x 720 window, one love.graphics.draw each, found with the same search:
--   love bench/love_window bunny find    the count held at 60 frames a second
--   love bench/love_window bunny empty   the median frame of the empty scene
--   love bench/love_window bunny frame N the median frame with N bunnies, measured as the empty one,
--                                        and the main thread's and the whole process's processor
--                                        time a frame over the measured stretches
-- The loop is LÖVE's own without its 1 ms sleep, so that a frame's time is its work, as in the
-- runner (room speed far above the frame rate).
local pump_events = require("events")
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } bunny_timespec;
int clock_gettime(int clock, bunny_timespec* now);
]]
local kThreadClock = 3  -- CLOCK_THREAD_CPUTIME_ID
local kWidth, kHeight, kSide = 1280, 720, 32
local kBudgetMs = 1000 / 60
local kSettle, kMeasured, kTries = 3, 12, 3
local kWarm = 30  -- frames drawn at a new count before its first stretch is timed
local kFirst, kMost, kGrain = 1000, 200000, 50
local kEmptyStretches, kEmptyFrames = 5, 60

local mode = "find"
local bunnies = {}
local image
local seed = 12345

-- The same generator and silhouette as the runner's bunnymark.
local function Random(range)
  seed = (seed * 1664525 + 1013904223) % 4294967296
  return math.floor(seed / 256) / 16777216 * range
end

local function Inside(x, y, cx, cy, rx, ry)
  local dx = (x + 0.5 - cx) / rx
  local dy = (y + 0.5 - cy) / ry
  return dx * dx + dy * dy <= 1
end

local function BunnyImage()
  local data = love.image.newImageData(kSide, kSide)
  data:mapPixel(function(x, y)
    if Inside(x, y, 16, 21, 11, 10) then
      if Inside(x, y, 16, 24, 6, 5) then return 0.94, 0.94, 0.94, 1 end
      return 0.627, 0.376, 0.188, 1
    end
    if Inside(x, y, 11, 8, 3, 8) or Inside(x, y, 21, 8, 3, 8) then return 0.627, 0.376, 0.188, 1 end
    return 0, 0, 0, 0
  end)
  return love.graphics.newImage(data)
end

local untimed = kWarm  -- frames of the next stretch drawn and not timed

local function SetCount(count)
  if #bunnies ~= count then untimed = kWarm end
  while #bunnies < count do
    bunnies[#bunnies + 1] = {x = Random(kWidth - kSide), y = Random(kHeight / 2), vx = Random(10) - 5, vy = Random(10) - 5}
  end
  while #bunnies > count do bunnies[#bunnies] = nil end
end

-- The search: double from kFirst while a count holds, bisect to kGrain (or 2%), confirm.
-- A count holds when one of up to kTries stretches has its median frame within the budget; a
-- count whose confirmation fails is never the result (the search goes on from 3/4 of it). Each
-- count is timed on steady frames: kWarm frames are drawn at a new count before its first stretch.
local search = {lo = 0, hi = nil, probe = kFirst, tries = 0, phase = "bracket"}

local function Round(n) return math.floor(n / kGrain + 0.5) * kGrain end

local function NextProbe(s)
  if s.hi == nil then return end
  if s.hi - s.lo <= math.max(kGrain, s.lo / 50) then
    s.phase = "confirm"
    s.probe = s.lo
  else
    s.phase = "bisect"
    s.probe = Round((s.lo + s.hi) / 2)
    if s.probe <= s.lo or s.probe >= s.hi then s.probe = math.floor((s.lo + s.hi) / 2) end
  end
end

-- Returns the count held when the search ends, nil while it goes on.
local function Record(s, held)
  if not held then
    s.tries = s.tries + 1
    if s.tries < kTries then return nil end
  end
  s.tries = 0
  if s.phase == "confirm" then
    if held or s.lo == 0 then return s.lo end
    s.hi = s.lo
    s.lo = Round(s.lo * 3 / 4)
  elseif held then
    s.lo = s.probe
    if s.hi == nil then
      if s.probe >= kMost then return s.lo end
      s.probe = s.probe * 2
      return nil
    end
  else
    s.hi = s.probe
    if s.lo == 0 and s.probe <= kGrain then return 0 end
  end
  NextProbe(s)
  if s.phase == "confirm" and s.lo == 0 then return 0 end
  return nil
end

local frame, frames, last = 0, {}, nil
local empties = {}

-- The main thread's processor time in seconds.
local now_spec = ffi.new("bunny_timespec")
local function ThreadSeconds()
  ffi.C.clock_gettime(kThreadClock, now_spec)
  return tonumber(now_spec.tv_sec) + tonumber(now_spec.tv_nsec) * 1e-9
end

-- The frame mode's processor time: the clocks start at the first measured frame, and each frame
-- after it counts one.
local cpu = {frames = -1, thread = 0, process = 0}
local function CountFrameCpu()
  if mode ~= "frame" then return end
  if cpu.frames >= 0 then
    cpu.frames = cpu.frames + 1
  elseif frame > untimed then
    cpu.frames, cpu.thread, cpu.process = 0, ThreadSeconds(), os.clock()
  end
end

local function FrameCpuLine()
  local frames = math.max(cpu.frames, 1)
  local main_us = (ThreadSeconds() - cpu.thread) / frames * 1e6
  return string.format("bunnymark frame cpu %d bunnies main thread %.1f us a frame %.4f us a bunny process %.1f us a frame",
    #bunnies, main_us, main_us / math.max(#bunnies, 1), (os.clock() - cpu.process) / frames * 1e6)
end

local function Median(list)
  table.sort(list)
  return list[math.floor(#list / 2) + 1]
end

local function Say(text)
  io.stdout:write(text .. "\n")
  io.stdout:flush()
end

function love.load(args)
  mode = args[1] or "find"
  image = BunnyImage()
  local fixed = mode == "frame" and (tonumber(args[2]) or 0) or 0
  SetCount(mode == "find" and search.probe or fixed)
end

local function Stretch(ms)
  frame = frame + 1
  CountFrameCpu()
  if frame <= untimed then return end
  frames[#frames + 1] = ms
  local fixed = mode == "empty" or mode == "frame"
  local wanted = fixed and kEmptyFrames or kMeasured
  if #frames < wanted then return end
  local median = Median(frames)
  frames, frame, untimed = {}, 0, kSettle
  if fixed then
    empties[#empties + 1] = median
    Say(string.format("bunnymark empty stretch median %.3f ms", median))
    if #empties == kEmptyStretches then
      if mode == "frame" then
        Say(string.format("bunnymark frame %d bunnies %.3f ms", #bunnies, Median(empties)))
        Say(FrameCpuLine())
      else
        Say(string.format("bunnymark empty frame %.3f ms", Median(empties)))
      end
      love.event.quit()
    end
    return
  end
  Say(string.format("bunnymark stretch %d bunnies median %.2f ms", #bunnies, median))
  local held = Record(search, median <= kBudgetMs)
  if held ~= nil then
    Say(string.format("bunnymark held %d", held))
    love.event.quit()
    return
  end
  SetCount(search.probe)
end

function love.update()
  local now = love.timer.getTime()
  if last ~= nil then Stretch((now - last) * 1000) end
  last = now
  for i = 1, #bunnies do
    local b = bunnies[i]
    local x = b.x + b.vx
    local y = b.y + b.vy
    local vy = b.vy + 0.5
    if x > kWidth - kSide or x < 0 then
      b.vx = -b.vx
      x = math.min(math.max(x, 0), kWidth - kSide)
    end
    if y > kHeight - kSide then
      vy = vy * -0.85
      y = kHeight - kSide
    elseif y < 0 then
      vy = 0
      y = 0
    end
    b.x, b.y, b.vy = x, y, vy
  end
end

function love.draw()
  for i = 1, #bunnies do
    local b = bunnies[i]
    love.graphics.draw(image, b.x, b.y)
  end
end

-- LÖVE's own loop without the sleep at its end.
function love.run()
  if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
  love.timer.step()
  return function()
    local quit = pump_events()
    if quit then return quit end
    love.timer.step()
    love.update(0)
    love.graphics.origin()
    love.graphics.clear(love.graphics.getBackgroundColor())
    love.draw()
    love.graphics.present()
  end
end
