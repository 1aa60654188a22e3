local size = 200000 -- size
local count = 0
for i = 0, size - 1 do
  local x = i * 1.25 + 0.125
  io.write(x, "\n")
  count = count + 1
end
print(count)
