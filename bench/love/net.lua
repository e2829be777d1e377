-- The HTTP benchmark's peer in LÖVE 11.4: 1,000 GETs of /hello with 8 in flight, each of 8
-- love.thread workers asking LuaSocket's socket.http for the next request until all are taken, as
-- runner_http_bench's transport keeps 8 requests running (bench/net/Http_Gets_bench.cpp). The
-- server is Python's http.server on the loopback (the port is the first argument). Prints the
-- process's processor time (os.clock, every thread) and the wall time per request for each of
-- kRepetitions runs, the process's threads before and after each, then the medians:
--   love bench/love net PORT   "httpbench love gets 1000 median cpu X us wall Y us"
local kRequests, kInFlight, kRepetitions = 1000, 8, 5

local kWorker = [[
local url, requests, replies = ...
local http = require("socket.http")
while true do
  local ticket = requests:demand()
  if ticket == "stop" then break end
  local body, code = http.request(url)
  replies:push((code == 200 and body == "hello world") and 1 or 0)
end
]]

local function Threads()
  for line in io.lines("/proc/self/status") do
    local count = line:match("^Threads:%s+(%d+)")
    if count then return tonumber(count) end
  end
  return -1
end

local function Run(arguments)
  local port = tonumber(arguments[1])
  if not port then
    print("httpbench love: the server's port is the first argument")
    love.event.quit(2)
    return
  end
  local url = string.format("http://127.0.0.1:%d/hello", port)
  local cpu, wall = {}, {}
  local failed = 0
  for r = 1, kRepetitions do
    local threads = Threads()
    local requests, replies = love.thread.newChannel(), love.thread.newChannel()
    local start_cpu, start_wall = os.clock(), love.timer.getTime()
    local workers = {}
    for w = 1, kInFlight do
      workers[w] = love.thread.newThread(kWorker)
      workers[w]:start(url, requests, replies)
    end
    for _ = 1, kRequests do requests:push(true) end
    for _ = 1, kRequests do
      if replies:demand() ~= 1 then failed = failed + 1 end
    end
    for _ = 1, kInFlight do requests:push("stop") end
    for w = 1, kInFlight do workers[w]:wait() end
    cpu[r] = (os.clock() - start_cpu) / kRequests * 1e6
    wall[r] = (love.timer.getTime() - start_wall) / kRequests * 1e6
    print(string.format("httpbench love gets %d run %d cpu %.2f us wall %.2f us threads %d -> %d", kRequests, r,
                        cpu[r], wall[r], threads, Threads()))
  end
  table.sort(cpu)
  table.sort(wall)
  local middle = math.ceil(kRepetitions / 2)
  print(string.format("httpbench love gets %d median cpu %.2f us wall %.2f us failed %d", kRequests, cpu[middle],
                      wall[middle], failed))
  io.stdout:flush()
  love.event.quit(failed == 0 and 0 or 1)
end

return Run
