-- The benchmark's workloads in Lua (see workloads.pas).
--   lua5.4 workloads.lua loop|sum|fib|scan|build <page file>
--   lua5.4 workloads.lua compile <Lua script>   (the median of 200 compiles)
--   lua5.4 workloads.lua declarations <count>   (the best of 3 compiles of
--                                                count names and functions)
-- prints "<milliseconds> <checksum>", the time being the process's CPU time.

local function loop(n)
  local s = 0
  for i = 1, n do
    s = (s + i) % 1000003
  end
  return s
end

local function sum(n)
  local s = 0
  for i = 1, n do
    s = s + i % 7
  end
  return s
end

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local function scan(page, times)
  local total, count = 0, 0
  for _ = 1, times do
    local s = page
    count = 0
    local p = string.find(s, '<a href="', 1, true)
    while p do
      s = string.sub(s, p + 9)
      local q = string.find(s, '"', 1, true)
      local link = string.sub(s, 1, q - 1)
      s = string.sub(s, q + 1)
      total = total + #link
      count = count + 1
      p = string.find(s, '<a href="', 1, true)
    end
  end
  return total + count
end

-- The pieces gathered in a table and joined once: Lua's way to build a text.
local function build(page, times)
  local total = 0
  local n = #page // 2000
  for _ = 1, times do
    local parts = {}
    for i = 0, 1999 do
      parts[#parts + 1] = string.sub(page, i * n + 1, (i + 1) * n)
    end
    local s = table.concat(parts)
    total = total + #s + scan(s, 1)
  end
  return total
end

-- The CPU time of one compile of `text`, in milliseconds; raises when it
-- does not compile.
local function compileMs(text)
  local start = os.clock()
  local chunk = load(text)
  local ms = (os.clock() - start) * 1000
  assert(chunk, "does not compile")
  return ms
end

local workload, argument = arg[1], arg[2]

if workload == "compile" then
  local file = assert(io.open(argument, "rb"))
  local text = file:read("a")
  file:close()
  local times = {}
  for i = 1, 200 do times[i] = compileMs(text) end
  table.sort(times)
  local _, lines = text:gsub("\n", "")
  print(string.format("%.4f %d", times[101], lines))
  return
end

if workload == "declarations" then
  -- The shape of the engine's declarations program: a variable and a
  -- procedure that sets it, for each name.
  local count = tonumber(argument)
  local parts = {}
  for i = 0, count - 1 do parts[#parts + 1] = "v" .. i .. " = 0\n" end
  for i = 0, count - 1 do
    parts[#parts + 1] = "function P" .. i .. "() v" .. i .. " = " .. i .. " end\n"
  end
  local text = table.concat(parts)
  local best
  for _ = 1, 3 do
    local ms = compileMs(text)
    if not best or ms < best then best = ms end
  end
  print(string.format("%.3f %d", best, count))
  return
end

local file = assert(io.open(argument, "rb"))
local page = file:read("a")
file:close()

local start = os.clock()
local result
if workload == "loop" then
  result = loop(10000000)
elseif workload == "sum" then
  result = sum(10000000)
elseif workload == "fib" then
  result = fib(30)
elseif workload == "build" then
  result = build(page, 50)
else
  result = scan(page, 50)
end
print(string.format("%.3f %d", (os.clock() - start) * 1000, result))
