-- The engine-like script (engine_like.pas) in Lua, function for function:
-- the Lua peer compiles it to set the engine's compile time beside Lua's.
-- AddLink and DownloadURL stand for the host's functions.

local BaseURL = "http://www.example-search.com/search?hl=en&q="
local PerPage = 10
local MaxPages = 10
local AnchorMark = '<a href="'
local EntityAmp = "&amp;"
local EntityQuot = "&quot;"
local EntityLt = "&lt;"
local EntityGt = "&gt;"

local EngineName
local Found, Pages = 0, 0
local LastError = ""

-- Replaces every occurrence of old in s by new.
local function ReplaceAll(s, old, new)
  local result = ""
  local p = string.find(s, old, 1, true)
  while p do
    result = result .. string.sub(s, 1, p - 1) .. new
    s = string.sub(s, p + #old)
    p = string.find(s, old, 1, true)
  end
  return result .. s
end

-- The text between the first start after from and the next stop.
local function Between(s, start, stop, from)
  local rest = string.sub(s, from)
  local p = string.find(rest, start, 1, true)
  if not p then
    return ""
  end
  rest = string.sub(rest, p + #start)
  local q = string.find(rest, stop, 1, true)
  if not q then
    return ""
  end
  return string.sub(rest, 1, q - 1)
end

-- Drops tags and decodes the common entities.
local function ClearText(s)
  local parts = {}
  local inTag = false
  for i = 1, #s do
    local c = string.sub(s, i, i)
    if c == "<" then
      inTag = true
    elseif c == ">" then
      inTag = false
    elseif not inTag then
      parts[#parts + 1] = c
    end
  end
  local result = table.concat(parts)
  result = ReplaceAll(result, EntityAmp, "&")
  result = ReplaceAll(result, EntityQuot, '"')
  result = ReplaceAll(result, EntityLt, "<")
  result = ReplaceAll(result, EntityGt, ">")
  return (string.gsub(result, "^%s*(.-)%s*$", "%1"))
end

-- Percent-encodes a keyword for a query string.
local function EncodeURL(s)
  local result = ""
  for i = 1, #s do
    local c = string.sub(s, i, i)
    local code = string.byte(c)
    if (code >= 48 and code <= 57) or (code >= 65 and code <= 90) or
        (code >= 97 and code <= 122) then
      result = result .. c
    elseif code == 32 then
      result = result .. "+"
    else
      result = result .. "%" .. string.format("%.2x", code)
    end
  end
  return result
end

-- True when the URL belongs to the engine itself rather than to a result.
local function IsOwnLink(url)
  return string.find(url, "webcache.", 1, true) ~= nil or
    string.find(url, "/search?", 1, true) == 1 or
    string.find(url, "javascript:", 1, true) == 1 or url == "" or url == "#"
end

-- Result layout 0: results in '<div class="g">' blocks.
local function ParseLayout0(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="g">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 14 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="g">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="g">', 1, true)
    end
  end
  return result, position
end

-- Result layout 1: results in '<div class="result">' blocks.
local function ParseLayout1(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="result">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 19 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="result">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="result">', 1, true)
    end
  end
  return result, position
end

-- Result layout 2: results in '<div class="res">' blocks.
local function ParseLayout2(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="res">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 16 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="res">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="res">', 1, true)
    end
  end
  return result, position
end

-- Result layout 3: results in '<div class="sr">' blocks.
local function ParseLayout3(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="sr">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 15 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="sr">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="sr">', 1, true)
    end
  end
  return result, position
end

-- Result layout 4: results in '<div class="web-result">' blocks.
local function ParseLayout4(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="web-result">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 23 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="web-result">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="web-result">', 1, true)
    end
  end
  return result, position
end

-- Result layout 5: results in '<div class="algo">' blocks.
local function ParseLayout5(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="algo">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 17 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="algo">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="algo">', 1, true)
    end
  end
  return result, position
end

-- Result layout 6: results in '<div class="rc">' blocks.
local function ParseLayout6(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="rc">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 15 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="rc">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="rc">', 1, true)
    end
  end
  return result, position
end

-- Result layout 7: results in '<div class="hit">' blocks.
local function ParseLayout7(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="hit">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 16 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="hit">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="hit">', 1, true)
    end
  end
  return result, position
end

-- Result layout 8: results in '<div class="item">' blocks.
local function ParseLayout8(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="item">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 17 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="item">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="item">', 1, true)
    end
  end
  return result, position
end

-- Result layout 9: results in '<div class="entry">' blocks.
local function ParseLayout9(page, position)
  local result, depth = 0, 0
  local p = string.find(page, '<div class="entry">', 1, true)
  while p and depth < PerPage * 2 do
    page = string.sub(page, p + 18 + 1)
    local q = string.find(page, "</div>", 1, true)
    if not q then
      break
    end
    local block = string.sub(page, 1, q - 1)
    local url = Between(block, AnchorMark, '"', 1)
    if IsOwnLink(url) then
      p = string.find(page, '<div class="entry">', 1, true)
    else
      url = ReplaceAll(url, EntityAmp, "&")
      local title = ClearText(Between(block, ">", "</a>",
        string.find(block, AnchorMark, 1, true) or 0))
      local desc = ClearText(Between(block, '<span class="st">', "</span>", 1))
      if #desc > 300 then
        desc = string.sub(desc, 1, 297) .. "..."
      end
      position = position + 1
      AddLink(url, title, desc, position)
      result = result + 1
      depth = depth + 1
      p = string.find(page, '<div class="entry">', 1, true)
    end
  end
  return result, position
end

local layouts = {
  ParseLayout0, ParseLayout1, ParseLayout2, ParseLayout3, ParseLayout4,
  ParseLayout5, ParseLayout6, ParseLayout7, ParseLayout8, ParseLayout9,
}

-- Runs a search: fetches result pages until depth results are found or a
-- page has none.
function Search(keyword, depth)
  local result, position = 0, 0
  Pages = 0
  LastError = ""
  for i = 0, MaxPages - 1 do
    if position >= depth then
      break
    end
    local url = BaseURL .. EncodeURL(keyword) .. "&start=" .. tostring(i * PerPage)
    local ok, page = pcall(DownloadURL, url)
    if not ok then
      LastError = tostring(page)
      return result
    end
    if page == "" then
      return result
    end
    Pages = Pages + 1
    local added
    added, position = layouts[i % 10 + 1](page, position)
    if added == 0 then
      added, position = ParseLayout0(page, position)
    end
    if added == 0 then
      break
    end
    result = result + added
  end
  Found = result
  return result
end

EngineName = "Example"
Found = 0
