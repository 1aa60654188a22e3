-- iterations: 2000000
local s = ""
for i = 1, 2000000 do
  s = s .. "x"
  if #s >= 1000 then s = "" end
end
print(#s)
