-- The step benchmark's peer in LÖVE 11.4 (LuaJIT): 10,000 tables with an instance's fields, each
-- moved one pixel right per step, as runner_step_bench's compiled Step event moves its 10,000
-- instances (bench/step/Step_bench.cpp). Prints the mean processor time (os.clock) and wall
-- time of a step over each of kRepetitions runs of kSteps steps (after kWarm steps, so that the
-- trace is compiled), then their medians:
--   love bench/love step    "stepbench love step 10000 tables median cpu X us wall Y us"
local kTables, kWarm, kSteps, kRepetitions = 10000, 200, 1000, 5

local tables = {}

local function Step()
  for i = 1, #tables do
    local t = tables[i]
    t.x = t.x + 1
  end
end

local function Run(arguments)
  for i = 0, kTables - 1 do
    tables[#tables + 1] = {id = 100001 + i, object_index = 0, x = (i % 100) * 40, y = math.floor(i / 100) * 40,
                           visible = true, solid = false, depth = 0}
  end
  for _ = 1, kWarm do Step() end
  local cpu, wall = {}, {}
  for r = 1, kRepetitions do
    local start_cpu, start_wall = os.clock(), love.timer.getTime()
    for _ = 1, kSteps do Step() end
    cpu[r] = (os.clock() - start_cpu) / kSteps * 1e6
    wall[r] = (love.timer.getTime() - start_wall) / kSteps * 1e6
    print(string.format("stepbench love step %d tables run %d cpu %.2f us wall %.2f us", kTables, r, cpu[r], wall[r]))
  end
  table.sort(cpu)
  table.sort(wall)
  local middle = math.ceil(kRepetitions / 2)
  print(string.format("stepbench love step %d tables median cpu %.2f us wall %.2f us", kTables, cpu[middle],
                      wall[middle]))
  io.stdout:flush()
  love.event.quit()
end

return Run
