-- The physics benchmark's peer in LÖVE 11.4's love.physics: the large pyramid of
-- runner_physics_bench (bench/physics/Physics_bench.cpp) -- a static ground 200 metres wide and a
-- pyramid of 64 boxes at its base, boxes of 1 metre spaced as there -- stepped 1/60 s with 10
-- velocity and 10 position iterations, after 60 steps of warm-up. Prints the mean processor time
-- (os.clock) and wall time of a step over each of kRepetitions runs of kSteps steps, each on a new
-- pyramid as the runner's benchmark measures it, then their medians:
--   love bench/love physics    "physicsbench love large_pyramid median cpu X us wall Y us"
local kBase, kWarm, kSteps, kRepetitions = 64, 60, 100, 5

-- A new world holding the pyramid, stepped through its warm-up.
local function pyramid()
  local world = love.physics.newWorld(0, 10, true)
  local ground = love.physics.newBody(world, 0, 1, "static")
  love.physics.newFixture(ground, love.physics.newRectangleShape(200, 2), 0)
  local half = 0.5
  local count = 0
  for row = 0, kBase - 1 do
    for i = 0, kBase - row - 1 do
      local x = (i - (kBase - row) * 0.5) * 2 * half * 1.05
      local y = -half - row * 2 * half * 1.01
      local body = love.physics.newBody(world, x, y, "dynamic")
      local fixture = love.physics.newFixture(body, love.physics.newRectangleShape(2 * half, 2 * half), 1)
      fixture:setFriction(0.2)
      count = count + 1
    end
  end
  for _ = 1, kWarm do world:update(1 / 60, 10, 10) end
  return world, count
end

local function Run(arguments)
  love.physics.setMeter(1)
  local step = 1 / 60
  local cpu, wall = {}, {}
  local count
  for r = 1, kRepetitions do
    local world
    world, count = pyramid()
    local start_cpu, start_wall = os.clock(), love.timer.getTime()
    for _ = 1, kSteps do world:update(step, 10, 10) end
    cpu[r] = (os.clock() - start_cpu) / kSteps * 1e6
    wall[r] = (love.timer.getTime() - start_wall) / kSteps * 1e6
    world:destroy()
    print(string.format("physicsbench love large_pyramid %d bodies run %d cpu %.1f us wall %.1f us", count, r,
                        cpu[r], wall[r]))
  end
  table.sort(cpu)
  table.sort(wall)
  local middle = math.ceil(kRepetitions / 2)
  print(string.format("physicsbench love large_pyramid %d bodies median cpu %.1f us wall %.1f us", count,
                      cpu[middle], wall[middle]))
  io.stdout:flush()
  love.event.quit()
end

return Run
