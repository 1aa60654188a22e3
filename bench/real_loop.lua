-- iterations: 20000000
local x = 0.0
for i = 1, 20000000 do
  x = x + 1.5
end
print(math.floor(x))
