-- The headless LÖVE peers of the runner's benchmarks, sharing one configuration (conf.lua):
--   love bench/love step           bench/step/versus_love's peer (step.lua)
--   love bench/love net PORT       bench/net/versus_love's peer (net.lua)
--   love bench/love physics        bench/physics/versus_love's peer (physics.lua)
-- The first argument names the peer; the rest are the peer's own.
local kPeers = {step = true, net = true, physics = true}

function love.load(arguments)
  local name = arguments[1]
  if not kPeers[name] then
    print("love peers: the first argument names the peer: step, net or physics")
    love.event.quit(2)
    return
  end
  require(name)({select(2, unpack(arguments))})
end
