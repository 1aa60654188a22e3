local x = 0.0
local size = 20000000 -- size
for i = 1, size do
  x = x + 1.5
end
print(math.floor(x))
