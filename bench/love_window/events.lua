-- The windowed scenes' event pump, as LÖVE's own loop pumps: every waiting event handed to its
-- handler; the exit code when the window is asked to quit, nil otherwise.
return function()
  love.event.pump()
  for name, a, b, c, d, e, f in love.event.poll() do
    if name == "quit" then return a or 0 end
    love.handlers[name](a, b, c, d, e, f)
  end
end
