-- The windowed LÖVE peers of the runner's benchmarks, sharing one configuration (conf.lua), each
-- drawing on the same offscreen display as the runner:
--   love bench/love_window vector FRAMES          bench/media/versus_peers' vector peer (vector.lua)
--   love bench/love_window video CLIP SECONDS     bench/media/versus_peers' video peer (video.lua)
--   love bench/love_window bunny find|empty|frame N  bench/bunny/versus_love's peer (bunny.lua)
-- The first argument names the scene; the scene sets LÖVE's callbacks (its own love.run among
-- them), and its love.load is handed the arguments after the name.
local kScenes = {vector = true, video = true, bunny = true}

local arguments = love.arg.parseGameArguments(arg)
local name = arguments[1]
if not kScenes[name] then
  print("windowed love peers: the first argument names the scene: vector, video or bunny")
  function love.run() return function() return 2 end end
else
  require(name)
  local load = love.load
  local own = {select(2, unpack(arguments))}
  function love.load() load(own) end
end
