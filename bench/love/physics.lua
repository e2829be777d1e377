-- The physics benchmark's peer in LÖVE 11.4's love.physics: the large pyramid of
-- runner_physics_bench (bench/physics/Physics_bench.cpp) -- a static ground 200 metres wide and a
-- pyramid of 64 boxes at its base, boxes of 1 metre spaced as there -- stepped 1/60 s with 10
-- velocity and 10 position iterations, after 60 steps of warm-up. Prints the mean processor time
-- (os.clock) and wall time of a step over each of kRepetitions runs of kSteps steps, each on a new
-- pyramid as the runner's benchmark measures it, then their medians:
--   love bench/love physics    "physicsbench love large_pyramid B bodies C contacts median cpu X us wall Y us"
-- (B and C count the world's bodies, the ground with them, and its contacts after the last run, as
-- the runner's counters do). With "steps N" it builds one pyramid and steps it N times untimed, for
-- counting the instructions of N steps under valgrind beside the runner's raw Box2D:
--   love bench/love physics steps N
local kBase, kWarm, kSteps, kRepetitions = 64, 60, 100, 5

-- A new world holding the pyramid.
local function build()
  local world = love.physics.newWorld(0, 10, true)
  local ground = love.physics.newBody(world, 0, 1, "static")
  love.physics.newFixture(ground, love.physics.newRectangleShape(200, 2), 0)
  local half = 0.5
  for row = 0, kBase - 1 do
    for i = 0, kBase - row - 1 do
      local x = (i - (kBase - row) * 0.5) * 2 * half * 1.05
      local y = -half - row * 2 * half * 1.01
      local body = love.physics.newBody(world, x, y, "dynamic")
      local fixture = love.physics.newFixture(body, love.physics.newRectangleShape(2 * half, 2 * half), 1)
      fixture:setFriction(0.2)
    end
  end
  return world
end

-- A new pyramid stepped through its warm-up.
local function pyramid()
  local world = build()
  for _ = 1, kWarm do world:update(1 / 60, 10, 10) end
  return world
end

local function Run(arguments)
  love.physics.setMeter(1)
  local step = 1 / 60
  if arguments[1] == "steps" then
    local world = build()
    for _ = 1, tonumber(arguments[2]) or 0 do world:update(step, 10, 10) end
    print(string.format("physicsbench love large_pyramid stepped %s", arguments[2]))
    world:destroy()
    love.event.quit()
    return
  end
  local cpu, wall = {}, {}
  local bodies, contacts
  for r = 1, kRepetitions do
    local world = pyramid()
    local start_cpu, start_wall = os.clock(), love.timer.getTime()
    for _ = 1, kSteps do world:update(step, 10, 10) end
    cpu[r] = (os.clock() - start_cpu) / kSteps * 1e6
    wall[r] = (love.timer.getTime() - start_wall) / kSteps * 1e6
    bodies, contacts = world:getBodyCount(), world:getContactCount()
    world:destroy()
    print(string.format("physicsbench love large_pyramid %d bodies run %d cpu %.1f us wall %.1f us", bodies, r,
                        cpu[r], wall[r]))
  end
  table.sort(cpu)
  table.sort(wall)
  local middle = math.ceil(kRepetitions / 2)
  print(string.format("physicsbench love large_pyramid %d bodies %d contacts median cpu %.1f us wall %.1f us",
                      bodies, contacts, cpu[middle], wall[middle]))
  io.stdout:flush()
  love.event.quit()
end

return Run
