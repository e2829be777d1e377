-- The vector benchmark's scene in LÖVE, the same-run peer of runner_media_bench's vector mode
-- (bench/media/Media_Vector.cpp): the same grid of 50 x 50 cells of two triangles, each point
-- coloured by its place by the same formula, as one Mesh with a vertex map, drawn eight times a
-- frame in 4 columns and 2 rows; the mean frame in wall and processor time over FRAMES empty
-- frames, then over FRAMES frames of the meshes, each after five unmeasured ones:
--   love bench/love_window vector FRAMES
-- The loop is LÖVE's own without its 1 ms sleep, so that a frame's time is its work.
local pump_events = require("events")
local kSide, kStep, kCopies, kColumns = 50, 6, 8, 4
local kPitchX, kPitchY, kWarm = 320, 360, 5

local mesh
local frames, drawn, copies = 100, 0, 0
local wall_start, cpu_start
local empty

local function GridMesh()
  local vertices, map = {}, {}
  for j = 0, kSide do
    for i = 0, kSide do
      local red, green, blue = i * 5, j * 5, math.floor((i + j) * 5 / 2)
      vertices[#vertices + 1] = {i * kStep, j * kStep, 0, 0, red / 255, green / 255, blue / 255, 1}
    end
  end
  local row = kSide + 1
  for j = 0, kSide - 1 do
    for i = 0, kSide - 1 do
      local a = j * row + i + 1
      local b, c, d = a + 1, a + row + 1, a + row
      for _, index in ipairs({a, b, c, a, c, d}) do map[#map + 1] = index end
    end
  end
  local made = love.graphics.newMesh(vertices, "triangles", "static")
  made:setVertexMap(map)
  return made
end

function love.load(args)
  frames = tonumber(args[1]) or frames
  mesh = GridMesh()
  love.graphics.setBackgroundColor(0x10 / 255, 0x20 / 255, 0x30 / 255)
end

function love.draw()
  for copy = 0, copies - 1 do
    love.graphics.draw(mesh, 10 + (copy % kColumns) * kPitchX, 20 + math.floor(copy / kColumns) * kPitchY)
  end
end

function love.run()
  if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
  love.timer.step()
  return function()
    local quit = pump_events()
    if quit then return quit end
    love.graphics.origin()
    love.graphics.clear(love.graphics.getBackgroundColor())
    love.draw()
    love.graphics.present()
    drawn = drawn + 1
    if drawn == kWarm then
      wall_start, cpu_start = love.timer.getTime(), os.clock()
    elseif drawn == kWarm + frames then
      local wall, cpu = love.timer.getTime() - wall_start, os.clock() - cpu_start
      if copies == 0 then
        empty = {wall * 1000 / frames, cpu * 1000 / frames}
        copies, drawn = kCopies, 0
        return
      end
      print(string.format("vector love frame %.3f ms cpu %.3f ms; empty frame %.3f ms cpu %.3f ms " ..
                          "(%d meshes of %d triangles, 1280 x 720, %d frames)",
                          wall * 1000 / frames, cpu * 1000 / frames, empty[1], empty[2], kCopies,
                          2 * kSide * kSide, frames))
      return 0
    end
  end
end
