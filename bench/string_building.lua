local s = ""
local size = 2000000 -- size
for i = 1, size do
  s = s .. "x"
  if #s >= 1000 then s = "" end
end
print(#s)
